// The call screens (incoming, outgoing, waiting): the caller's picture and lines, the answer
// slider or buttons, their entry and end, and the last-call and in-call blocks of the locked
// screen.
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

// The call screens' pictures. The caller's lines take the slots the clock's digits lend (name 0,
// number 1, the caller's property 2, the plate 3, "dialing" 4); EndCaller gives them back.
struct CallPictures {
  Surface CallerPicture;
  Surface NameText, NumberText, PropertyText, Plate, DialingText;
  Surface ButtonStrip;  // buttons.png: answer, answer pressed, end, end pressed
  Surface RedButton;    // buttonR.png, call waiting's ignore button: normal, pressed
  Surface WideButton;   // buttonL.png, call waiting's answer buttons: normal, pressed
  Surface IgnoreLabel, HoldAnswerLabel, EndAnswerLabel;
  Surface CallerText;   // the locked screen's caller line (the phone's caller values)
  Surface ElapsedText;  // the call's time from the phone program
  Surface LastCallLabel;
};
extern CallPictures CallImages;

struct CallScreenState {
  BYTE CallerNameKnown;  // a caller name was rendered; the number no longer replaces it
  BYTE NumberWithheld;   // "unknown" or "outofarea"
  HWND ElapsedWindow;    // the phone program's elapsed-time child
  int TextWidth;         // the caller lines' width (less the picture's for layout 2)
  // The positions LayoutCallScreen gives.
  int PictureX, PictureY, NameX, NameY, NumberX, NumberY, PropertyX, DialingX, DialingY;
  // How far the upper and the lower call elements stand off their places (the transitions).
  int UpperShift, LowerShift;
};
extern CallScreenState CallScreen;

// The end key's action: hang up or ignore, by the call's state.
void EndKey(UINT key);
void MuteRing();
// The call buttons' rectangles on the incoming-call screen (empty while none is loaded).
RECT AnswerButtonRect();
RECT EndButtonRect();
RECT ThirdCallButtonRect();

void ShowCallerScreen(BYTE previousState);
void RunDialing(HWND phoneWindow);
void EndCaller(BYTE stayLocked);
void AwakeCallerID();
// Formats a number in place in the North American way with the country prefix (`size`
// characters at most, with the end).
void CanonicalFormat(LPWSTR number, int size);
void LoadCallButtons();
void LoadCallSliderKnob();
void LoadCallerPictureFile(LPCWSTR name);
void LayoutCallScreen();
void SetCallSliderTexts();
// A call is up or ringing: HKLM System\State\Phone "Status" has 0x10000.
bool IsCallUp();
// The caller's number is withheld ("unknown" or "outofarea").
bool CallerWithheld();
void UpdateIncomingProperty();
void UpdateIncomingCaller();
void RenderCallerText(LPCWSTR text);
void RenderLastCallLabel(LPCWSTR text);
void FindElapsedTime(HWND phoneWindow);
void UpdateElapsedTime();
// The last call's and the current call's details from the phone program's window.
bool ReadLastCallDetails(HWND phoneWindow);
void ReleaseLastCallPictures();
bool ReadInCallDetails(HWND phoneWindow);
// The last-call block starts fading back (timer 1035).
void StartLastCallFade();

// Drawn by the frame: the caller's picture and lines, the buttons, the last-call block's lines.
void DrawCallerRows(BYTE opacity);
void DrawCallButtons(BYTE opacity);
void DrawLastCallRows(BYTE opacity);
