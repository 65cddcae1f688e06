// Frame composition and the theme's pictures.
#pragma once

#include "graphics/brush.h"
#include "graphics/screen.h"
#include "graphics/surface.h"
#include "lockscreen/panels/notice_icons.h"
#include "platform/platform.h"

// The program's one display.
extern Screen Display;

// The theme's pictures and the brushes, loaded by LoadGfx.
struct FramePictures {
  Surface SystemPicture, TopBarPicture, FullTopBarPicture, CurtainPicture, PressedPicture,
      NoticePicture, BadgePicture, TrianglePicture, TrackPicture, ConnectionPicture,
      BottomCurtainPicture, CreditLinePicture;
  Brush BlackBrush, GreyBrush, RedBrush;
};
extern FramePictures Pictures;

// A counted notification icon fades in to this; a tap on it shows it at 32.
constexpr BYTE kNoticeIconFade = 24;

// The frame's fades and animations.
struct FrameState {
  int BadgeWidth, ConnectionIconWidth;
  BYTE ClockFade, PromptZoom;
  BYTE NoticeFade[NOTIFY_KINDS], CounterFade[NOTIFY_KINDS];
  double CreditLinePos = 100.0;
  DWORD LastCreditTick = GetTickCount();
  int LastCallOpacity = 32;  // the last-call block: 32 down to below 0
  BYTE LastCallFadeStep;     // 0 while it stays, 2 once it fades (timer 1035)
};
extern FrameState Frame;

// The pictures CheckThemeFiles requires in the gfx folder, in the order they are checked.
constexpr int kThemeCoreImageCount = 44;
extern const LPCWSTR ThemeCoreImages[kThemeCoreImageCount];

// Files of the theme's gfx folder by their names there ("system.png", "clock\0.png"): the full
// path (MAX_PATH characters) and whether it exists.
void ThemePath(LPCWSTR name, LPWSTR path);
bool ThemeFileExists(LPCWSTR name);
// The first pixel column of `source` scaled to 1 x height (released when that fails): a strip that
// Surface::Draw stretches across the screen.
void ColumnPicture(Surface& out, const Surface& source, int height);
// The install's pristine copy of the default theme in the program folder, which no theme package
// writes to: it stands in for a picture of the theme that cannot be loaded.
constexpr LPCWSTR DefaultThemeFolder = u"DefaultTheme";
// "<program folder>\DefaultTheme\gfx\<name>", MAX_PATH characters.
void DefaultThemePath(LPCWSTR name, LPWSTR path);
// A picture of the theme's gfx folder. One that is there but does not load, and a missing core
// picture, come from the default theme instead (logged); a missing optional picture stays missing.
// False, with the picture released, when neither loads.
bool LoadPicture(Surface& picture, LPCWSTR name);
// The default theme's own copy of a picture (logged); false, with the picture released, when it
// does not load.
bool LoadDefaultThemePicture(Surface& picture, LPCWSTR name);

// One frame of the current screen, presented; nothing while a relock after a call is pending.
BOOL DrawScreen(BYTE bodyOpacity, BYTE backgroundOpacity);
// false when a picture is missing or of the wrong resolution (the box has been shown).
bool LoadGfx();
// The per-frame animation values (charging, ActiveSync) move on by one frame.
void AdvanceFrameAnimations();
// Something of the frame still moves: the clock, prompt or appointment fade-in, the charging
// animation, the credit line.
bool FrameAnimating();

void DrawLockBody(BYTE opacity);
// The incoming and outgoing call screens.
void DrawCallScreen(BYTE opacity);
void DrawBackground(BYTE opacity);
void DrawPrompt(BYTE opacity);
void DrawLastCallBlock(BYTE opacity);
void DrawCreditLine();
// gfx\<name> of the theme: its device path; false when there is no such file.
bool ThemePicturePath(LPCWSTR name, LPWSTR path);
// The top curtain and the status bar, as an overlay draws them over its own background.
void DrawCurtainAndTopBar(BYTE opacity);
// The curtain picture (the top of topbar.png) rescaled to `height`.
void ScaleCurtainPicture(int height);
// system.png's width fits the resolution shift: (17 + 206) shifted, or one less.
bool SystemPictureWidthFits(LONG width, BYTE shift);
