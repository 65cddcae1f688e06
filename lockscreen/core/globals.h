// The lock screen's globals: one header for the whole program. Each value is defined in the
// source of the module that owns it.
#pragma once

#include <cwchar>  // before the platform's WCHAR overloads of the same names

#include <atomic>
#include <cstdint>

#include "graphics/screen.h"
#include "platform/platform.h"

// ---- Program and start-up (startup.cpp)

extern Screen Display;                // the program's one display
extern HANDLE SingleInstanceMutex;    // "Varnel", closed by CloseSingleInstance at exit
extern BYTE StartHidden;              // started with "-hide"
extern BYTE Starting;                 // 1 until InitInstance ends
extern int ScreenWidth;               // GetSystemMetrics at start
extern int ScreenHeight;
extern BYTE ScreenOrientation;        // rotation code of the display orientation last seen
extern HINSTANCE AppInstance;
extern HWND LockWindow;
extern WCHAR ProgramFolder[MAX_PATH];  // the module path cut at its last backslash
extern WCHAR PondleFolder[MAX_PATH];   // where the music player is installed
extern HANDLE WeatherQuitEvent;
extern HANDLE WeatherThread;
extern HWND TaskBarWindow;
extern UINT ZoomBeginMessage;  // registered "HTC_Zoom_Begin", "HTC_Zoom_End", "HTC_Zooming"
extern UINT ZoomEndMessage;
extern UINT ZoomingMessage;

// ---- Settings read at start (settings.cpp). Names are the values' names in the settings key.

extern BYTE DebugOn, OffLCD, BlankScreen, ACOffLCD, ACBlankScreen, DpadOn, ShowTask,
    ShowAppointment, AppointmentLine, AlignAppointment, AlignClock, ShowAlarm, ShowWeather,
    CurrentWeather, CallerID, Slide2Answer, Slide2End, S2AEndKey, S2AAnsKey, Slide2Ring,
    SendBusySMS, DisplayMode, GifSpeed, GifEndless, CacheGIF, WallpaperRandom, TopmostCurtain,
    TopCurtain, BottomCurtain, VolumeControl, TransparentVC, AutoSnooze, NoPondle, PondleControl,
    PondleAlbum, ShowMMS, ShowBattery, Unlock2Home, IgnoreScreenRotation, ShufflePassword,
    DigitalBattery, SliderInertia, SliderPosition, SlideTextMirror, HapticFeedback,
    LockNotification, LockMsgPreview, ShowOwnerInfo, CanonicalFormat, TextShadow, TextSize,
    SlideTextSize, CurtainAlpha, BatteryOnTop, NoSystemLock, SlideUpUnlock, ShowLunarDate,
    SnoozeTime;
extern DWORD WakeupDelayMS;
extern DWORD CanonicalPrefix;
extern uint64_t PasswordTime;  // seconds of PIN grace
extern WCHAR DateFormat[50], AppointmentTimeFormat[20], AppointmentDateFormat[50];
extern WCHAR Wallpaper[MAX_PATH], WallpaperL[MAX_PATH];
extern WCHAR ClockPath[30], Clock2Path[30], TimeFormat[20], Time2Format[20];
// Derived at start.
extern WCHAR ClockFormat[20], Clock2Format[20];  // the two clocks' formats (TimeFormat)
extern BYTE ShadowShown;      // TextShadow on and resolution shift 1
extern int TextHeight;    // (TextSize + 12) << shift
extern int SlideTextHeight;   // (SlideTextSize + 17) << shift
extern double GifDelayFactor;  // GifSpeed x 0.1
extern UINT SnoozeCommand;     // the reminder's snooze command id
extern COLORREF TextColour;    // every rendered text
extern COLORREF ShadowColour;

// ---- Screen state (screen_state.cpp)

extern BYTE ScreenState;     // which screen is up (SCREEN_* in screen_state.h)
extern BYTE LockMode;        // the notification whose action runs at unlock
extern BYTE CallBlockMode;   // 1 last-call block shown, 2 in-call lock shown
extern BYTE LockScreenUp;    // the lock screen is meant to be up
extern BYTE LabelSweepCount;  // light sweeps already run over the slider label
extern BYTE CallTalking;     // WM_CallActive
extern BYTE CallDialing;     // WM_OutgoingCall
extern BYTE LastCallKind;    // low byte of WM_RunCaller's lParam; 0 no call
extern BYTE BusySmsFlag;     // the rejected call gets the busy SMS
extern BYTE ServiceLocked;   // the last WM_LockState said locked
extern BYTE ActiveSyncFlag;
extern BYTE MessageKind;     // the message prompt's kind: 0 SMS, 1 MMS, 2 e-mail

// ---- Timers (timers.cpp)

extern DWORD LastActivityTick;
extern BYTE RenderTimerOn;
extern BYTE RepeatCounter;       // timers 1048 and 1049
extern BYTE PromptTickCounter;   // timer 1044
extern BYTE MessageTickCounter;  // timer 1046
extern BYTE EndActionGuard;
extern BYTE BatteryOnAC;         // the power source of the last battery message

// ---- Showing and unlocking (show_unlock.cpp)

extern DWORD UnlockTick;      // GetTickCount at the last unlock, 0 before the first
extern BYTE PinAccepted;      // the PIN keypad took the right PIN
extern BYTE RelockPending;    // a call's end keeps the device locked; nothing is drawn
extern double GifFramePosition;

// ---- Drawing and input (input, hit testing, slider, layout, frames, label sweep)
#include "graphics/brush.h"
#include "graphics/surface.h"
#include "lockscreen/core/label_sweep.h"

// Base lengths shifted by the resolution shift (layout.cpp).
extern int Len132, Len140, Len16, Len1, Len32, Len24, Len8, Len11, Len13, Len12, Len18, Len22;

// Fixed positions (layout.cpp, CalcLayout).
// The orientation the screen width and height belong to; unset until the first layout.
constexpr BYTE kOrientationUnset = 0xFF;
extern BYTE LayoutOrientation;
extern int SliderBandTop;
extern int IconRowTop, IconRowBottom, FirstIconX;
extern int SliderRowTop, TrackLeft;
extern int KnobLeftEnd, KnobRightEnd, KnobMiddle, KnobTop;
extern int LabelCentreY, LeftLabelX, RightLabelPairX, RightLabelSingleX;
extern int CallMarkerX, CallMarkerY;
extern int BottomTextY;
extern int RightColumnX[3];
extern int MusicPlayX, MusicNextX, MusicPrevX, MusicBarX;
extern int DateTop, DateX, AlarmX;
extern int WeatherTop, CurrentWeatherY;
extern int ChargingX, ChargingY;
extern int KeypadBottomRowTop;
extern int OwnerX, OwnerY;
extern int PromptBoxX, PromptBoxY, PromptIconX, PromptIconY;
// LayoutTopBar.
extern int CurtainHeight, AppointmentTop, AppointmentBottom, MusicPanelTop;
// The curtain's top: 16 shifted, moved only by the fly-in and fly-out (the clock block hangs 7
// shifted below it).
extern int CurtainTop;

// Picture sizes the layout reads: the slider's and the icons' are set by LoadGfx, the others by
// the panels that load those pictures.
struct LayoutSizes {
  int trackWidth, trackHeight;
  int knobHeight;
  int iconWidth, iconHeight;
  int promptBoxWidth, promptBoxHeight, promptIconWidth, promptIconRowHeight;
  int keyWidth, keyHeight;
  int clockHeight, dateWidth, dateHeight, belowDateHeight;
  int appointmentLineHeight, callBlockLineHeight;
  int weatherHeight, weatherLineHeight, currentWeatherTextHeight;
  int musicPlayWidth, musicBarWidth, musicPanelHeight, musicButtonHeight, musicMargin,
      musicPressedHeight;
  int chargingWidth, chargingHeight;
  int ownerWidth, ownerHeight;
  int alarmTextWidth;
};
extern LayoutSizes Sizes;

// The knob and the slider (slider.cpp).
extern int KnobX;
extern BYTE KnobWidth;       // one knob image: half the knob picture's width, at most 127
extern Surface KnobPicture;  // two knob images side by side
extern BYTE TwoWaySlider;    // a prompt's slider with a left and a right label is up
extern BYTE AnswerStarted;
extern BYTE LabelOpacity;    // 0..32, from the knob's distance to its rest
extern BYTE LabelFade;       // 0..32, the knob and labels fading in after a label change
extern int LabelSweepPos;    // the light sweep: 0..3248 in steps of 112; past the end 3360
extern TextReveal LeftLabel, RightLabel;

// Pen and keys (input.cpp).
extern int PenX, PenY;
extern int PenDownX, PenDownY;  // -1 when forgotten
extern DWORD TapTick;
extern BYTE KnobGrabbed;
extern int LastKnobX, LastKnobY;
extern BYTE HeldKey;
extern BYTE KnobLatched;
extern BYTE ListDrag;
extern double InertiaD;  // pixels
extern DWORD InertiaT;   // ms
extern double InertiaDy;
extern DWORD InertiaTy;
extern DWORD LastMoveStep;  // ms between the two newest moves
extern double SpeedX[2];    // newest first, pixels per second
extern double SpeedY[2];
extern DWORD LastMoveTick;
constexpr int kNoticeKinds = 9;
extern BYTE NoticePressed[kNoticeKinds];
extern BYTE AnswerPressed, EndPressed, ThirdCallPressed, HangUpPressed;
extern BYTE MusicPrevPressed, MusicPlayPressed, MusicNextPressed, MusicBarGrabbed;
extern int MusicHoldCount;
extern int TappedAppointmentRow;  // -1 none
constexpr int kPadKeys = 12;
extern BYTE KeyPressed[kPadKeys];

// Theme pictures and frame values (frame.cpp).
extern Surface SystemPicture, TopBarPicture, FullTopBarPicture, CurtainPicture, PressedPicture,
    NoticePicture, BadgePicture, TrianglePicture, TrackPicture, ConnectionPicture,
    BottomCurtainPicture, CreditLinePicture;
extern int BadgeWidth, ConnectionIconWidth;
extern int SignalBars;
extern BYTE ClockFade, WeatherFade, PromptZoom;
extern BYTE NoticeFade[kNoticeKinds], CounterFade[kNoticeKinds];
extern double CreditLinePos;
extern DWORD LastCreditTick;
extern double ChargingPulse;
extern BYTE SyncCounter;
extern int LastCallOpacity;   // the last-call block: 32 down to below 0
extern BYTE LastCallFadeStep;  // 0 while it stays, 2 once it fades (timer 1035)
extern Brush BlackBrush, GreyBrush, RedBrush;

