// The one knob on the one track that serves every slider: its motion (pen, D-pad, inertia,
// spring-back), the actions at its ends and the slider labels.
#pragma once

#include "platform/base/types.h"

// Sweep position that lies past the last sweep picture: the label shows no light.
constexpr int kSweepPastEnd = 3360;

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
void SetTwoWayText(LPCWSTR leftText, LPCWSTR rightText);
void LoadSliderArrows();
void LoadKnobPicture();

void UpdateLabelAlpha();
void UpdateCallLabelAlpha();
