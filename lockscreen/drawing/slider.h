// The one knob on the one track that serves every slider: its motion (pen, D-pad, inertia,
// spring-back), the actions at its ends and the slider labels.
#pragma once

#include "graphics/surface.h"
#include "lockscreen/drawing/label_sweep.h"
#include "platform/base/types.h"

struct SliderState {
  int KnobX;
  BYTE KnobWidth;     // one knob image: half the knob picture's width, at most 127
  BYTE TwoWaySlider;  // a prompt's slider with a left and a right label is up
  BYTE AnswerStarted;
  BYTE LabelOpacity = 32;  // 0..32, from the knob's distance to its rest
  BYTE LabelFade;          // 0..32, the knob and labels fading in after a label change
  int LabelSweepPos;       // the light sweep: 0..3248 in steps of 112; past the end 3360
};
extern SliderState Slider;

// The knob picture (two knob images side by side) and the two labels, rendered as they change.
struct SliderPictures {
  Surface KnobPicture;
  TextReveal LeftLabel, RightLabel;
};
extern SliderPictures SliderImages;

// Sweep position that lies past the last sweep picture: the label shows no light.
constexpr int kSweepPastEnd = 3360;

// The call is answered by the slider rather than by buttons: Slide2Answer 2 for an incoming call
// (locked or not), any other non-zero Slide2Answer for a locked one only.
bool IsAnswerSlider();

void MoveKnob(int x);
void StepKnob();
// One render tick of inertia while the knob is not grabbed.
void InertiaStep();

void AnswerCall();
void ResetKnobAndAnswer(int rest);
void EndCallKey();
void EndCall();

// Where the knob rests now, and where it springs back to.
int KnobRest();
int KnobSpringRest();
// The knob's position when the layout is computed.
int KnobRestForLayout();
// Drops the pen's hold and the accumulated motion.
void ClearDragState();

void SetSliderTextByMode();
void SetSliderText(LPCWSTR text);
void SetCallSliderText();
// Both slider labels at once (the call screens' texts).
void SetSliderLabels(LPCWSTR leftText, LPCWSTR rightText);
void SetTwoWayText(LPCWSTR leftText, LPCWSTR rightText);
void LoadSliderArrows();
void LoadKnobPicture();
// A knob picture of the theme by name (the call slider's); false when it is missing or too small.
bool LoadKnobNamed(LPCWSTR name);

void UpdateLabelAlpha();
void UpdateCallLabelAlpha();
