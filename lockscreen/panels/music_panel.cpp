/*
 * Shows the music player on the lock screen and turns taps and keys into commands for it. The
 * player's texts and play state are read from its registry key, and commands go the other way as
 * window messages. UpdateMusicTitle handles a change of title: it loads the controls, decides
 * whether they are open, renders the title block into the date line's picture and lays it out.
 * DrawMusicPanel then paints the controls frame by frame, and the pen functions test the same
 * rectangles it draws in. The globals Music and MusicImages hold the state these functions share.
 */
#include "lockscreen/panels/music_panel.h"

#include <algorithm>

#include "common/log.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "graphics/blit.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/clock.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/panel_text.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/timers.h"

// Static storage starts as zeros, so the panel begins hidden, with its controls closed and not
// loaded.
MusicPanelState Music;
MusicPictures MusicImages;

namespace {

constexpr LPCWSTR kPlayerKey = u"Software\\Tolvane\\Pondle";
constexpr int kTitleChars = 260, kAlbumPathChars = 200;
constexpr COLORREF kWhite = RGB(255, 255, 255), kGrey = RGB(200, 200, 200);
constexpr DWORD kFirstRepeatMs = 1300, kNextRepeatMs = 300;
constexpr int kVolumeUpStep = 6, kVolumeDownStep = 4;

int Shifted(int base) { return base << LayoutShift(); }
BYTE Min(BYTE a, BYTE b) { return a < b ? a : b; }

// An empty value counts as missing: false means that there is no text to show, whether the read
// failed or found an empty string.
bool ReadPlayerText(LPCWSTR name, LPWSTR text, UINT chars) {
  return SUCCEEDED(RegistryGetString(HKEY_CURRENT_USER, kPlayerKey, name, text, chars)) &&
         text[0] != 0;
}

void ReadPlayStatus() {
  DWORD status = 0;
  // A failed read keeps the last known state, so the button does not change its picture when the
  // value is missing.
  if (SUCCEEDED(RegistryGetDWORD(HKEY_CURRENT_USER, kPlayerKey, u"Status", &status)))
    Music.MusicPlayState = status != 0;
}

// The room for one title line: the width of the top bar picture when that curtain is chosen and
// its picture has a width, else the width of the screen, less a small margin.
int TextWidth() {
  const int curtain = Settings.TopCurtain == 2 && Pictures.FullTopBarPicture.width != 0
                          ? Pictures.FullTopBarPicture.width
                          : Layout.ScreenWidth;
  return curtain - Shifted(6);
}

// One line of the title block: single line, cut with an ellipsis when wider than `width`.
void RenderLine(Surface& line, LPCWSTR text, COLORREF colour, int width) {
  RenderPanelText(line, Settings.TextHeight, 500, colour, text, DT_SINGLELINE | DT_NOPREFIX);
  if (line.width <= width) return;
  // The height is saved first because the second rendering replaces the same surface, this time
  // with a fixed width that gives the ellipsis an edge to cut at.
  const int height = line.height;
  RenderPanelText(line, Settings.TextHeight, 500, colour, text,
                  DT_SINGLELINE | DT_NOPREFIX | DT_WORD_ELLIPSIS, width, height);
}

int AlignedX(int lineWidth, int width) {
  switch (Settings.AlignClock) {
    case 0:
      return 0;
    case 1:
      return (width - lineWidth) / 2;
    default:
      return width - lineWidth;
  }
}

// Artist on top, the title, the album name, each line a little over the one before.
void ComposeTitleBlock(const Surface& artist, const Surface& title, const Surface& album) {
  // Lines overlap only with a text shadow. With shadow 2, a title 40 high and no layout shift the
  // overlap is 0 + 10, so lines of 30, 40 and 30 start at 0, 20 and 50 and the block is 80 high.
  // The loop that measures and the loop that draws must apply the overlap alike.
  const int overlap =
      Settings.TextShadow ? Shifted(2) * (Settings.TextShadow - 2) + title.height / 4 : 0;
  const Surface* lines[3] = {&artist, &title, &album};
  int width = 0, height = 0;
  for (const Surface* line : lines) {
    // An absent artist or album comes as a surface of width 0 and takes neither room nor overlap.
    if (line->width == 0) continue;
    width = std::max(width, int(line->width));
    height += line->height - (height ? overlap : 0);
  }
  const COLORREF shadow = Settings.ShadowColour;
  Surface& out = ClockImages.Date;
  // Clear between the lines: even an alpha of 1 takes a step of each colour off a dark wallpaper.
  if (height <= 0 ||
      !out.Fill(Display, width, height,
                Display.MakeColor(GetRValue(shadow), GetGValue(shadow), GetBValue(shadow)), true,
                0))
    return;
  int y = 0;
  for (const Surface* line : lines) {
    if (line->width == 0) continue;
    if (y) y -= overlap;
    Surface::Compose(out, Display, *line, AlignedX(line->width, width), y, 0, 0, 0, 0,
                     DRAW_COLORKEY, 32);
    y += line->height;
  }
}

void HideAppointments() {
  // Without this check a second call would overwrite the saved setting with 0 and the rows could
  // not be brought back. ShowHiddenAppointments clears the saved value for a like reason: a
  // repeated call then does nothing.
  if (Settings.ShowAppointment == 0) return;
  Music.HiddenAppointments = Settings.ShowAppointment;
  Settings.ShowAppointment = 0;
}

void ShowHiddenAppointments() {
  if (Music.HiddenAppointments == 0) return;
  Settings.ShowAppointment = Music.HiddenAppointments;
  Music.HiddenAppointments = 0;
}

void ReleaseControls() {
  for (Surface* s :
       {&MusicImages.Play, &MusicImages.Pause, &MusicImages.Next, &MusicImages.Previous,
        &MusicImages.BarKnob, &MusicImages.BarOn, &MusicImages.BarOff})
    s->Release(true);
  // With the flag down the button and bar rectangles are empty, and the next LoadMusicControls
  // loads the pictures again.
  Music.ControlsLoaded = 0;
}

void TitleGone() {
  ReleaseControls();
  // Both flags drop before UpdateDateOnly runs, so MusicTitleShown is already false by then.
  Music.PanelShown = 0;
  Music.TitleIsBlank = 0;
  ClockImages.Date.Release(false);
  UpdateDateOnly();
  // Written before the flag is cleared, so the stored byte is the state on entry, which
  // ShowWMPControl reads back at a later title.
  WriteSettingByte(HKEY_CURRENT_USER, SettingsKeyPath, u"LastPondleControl", Music.ControlsOpen);
  Music.ControlsOpen = 0;
  if (Settings.PondleControl) ShowHiddenAppointments();
}

// The title (with the artist and album while the controls are open) in the date line's place,
// or the date line for a title of one blank.
void RenderTitleBlock(LPCWSTR title) {
  // Set before UpdateDateOnly, so that MusicTitleShown already answers for the new title.
  Music.TitleIsBlank = wcscmp(title, u" ") == 0;
  if (Music.TitleIsBlank) {
    UpdateDateOnly();
  } else {
    const int width = TextWidth();
    Surface titleLine, artist, album;
    RenderLine(titleLine, title, kWhite, width);
    WCHAR text[kTitleChars];
    if (Music.ControlsOpen) {
      if (ReadPlayerText(u"CurrentArtist", text, kTitleChars))
        RenderLine(artist, text, kGrey, width);
      if (ReadPlayerText(u"CurrentAlbumName", text, kTitleChars))
        RenderLine(album, text, kGrey, width);
    }
    ComposeTitleBlock(artist, titleLine, album);
  }
  if (Music.ControlsOpen) {
    HideAppointments();
  } else {
    ShowHiddenAppointments();
  }
}

// Takes the size of whatever the date picture now holds, title block or date line. It must run
// after the picture is rendered, since LayoutDateX comes after the new sizes.
void PlaceTitleBlock() {
  Sizes.dateWidth = ClockImages.Date.width;
  Sizes.dateHeight = ClockImages.Date.height;
  LayoutDateX();
}

Surface& PlayButtonPicture() { return Music.MusicPlayState ? MusicImages.Play : MusicImages.Pause; }

int ButtonTop() { return Layout.MusicPanelTop; }
// The bar is centred on a line one margin below the buttons. With the panel at 100, buttons 48
// high, a margin of 20 and a bar 8 high, its top is 100 + 48 + 20 - 4 = 164 and its centre 168.
int BarTop() {
  return Layout.MusicPanelTop + Sizes.musicButtonHeight + Sizes.musicMargin -
         MusicImages.BarOff.height / 2;
}

void DrawGlow(const RECT& r, BYTE opacity) {
  Surface& glow = Pictures.PressedPicture;
  glow.DrawPart(Display, (r.left + r.right - glow.width) / 2, (r.top + r.bottom - glow.height) / 2,
                0, 0, 0, 0, DRAW_OPACITY, opacity);
}

void DrawButton(Surface& picture, int button, BYTE pressed, BYTE o) {
  const RECT r = MusicButtonRect(button);
  picture.DrawPart(Display, r.left, r.top, 0, 0, 0, 0, DRAW_OPACITY, o);
  if (pressed) DrawGlow(r, o);
}

void DrawVolumeBar(BYTE o) {
  const RECT bar = MusicBarRect();
  const int width = bar.right - bar.left;
  // The bar's two layers are capped at 20 and 30, below the knob's full 32, yet still follow the
  // panel's fade when that is lower.
  MusicImages.BarOff.DrawPart(Display, bar.left, bar.top, 0, 0, 0, 0, DRAW_OPACITY, Min(o, 20));
  const int filled = Music.MusicVolume * width / 100;
  // At volume 0 the call must be left out: a width of 0 is what the other DrawPart calls pass for
  // the whole picture.
  if (filled > 0)
    MusicImages.BarOn.DrawPart(Display, bar.left, bar.top, filled, 0, 0, 0, DRAW_OPACITY,
                               Min(o, 30));
  Surface& knob = MusicImages.BarKnob;
  const int centreY = (bar.top + bar.bottom) / 2;
  // The two halves are rounded differently so that an odd size is kept: a knob 15 wide reaches 7
  // to the left and 8 to the right.
  const RECT knobRect = {bar.left + filled - knob.width / 2, centreY - knob.height / 2,
                         bar.left + filled + (knob.width + 1) / 2, centreY + (knob.height + 1) / 2};
  knob.DrawPart(Display, knobRect.left, knobRect.top, 0, 0, 0, 0, DRAW_OPACITY, o);
  if (Pressed.MusicBarGrabbed) DrawGlow(knobRect, o);
}

bool InsideGrown(const RECT& r, int grow) {
  return Input.PenX >= r.left - grow && Input.PenX < r.right + grow && Input.PenY >= r.top - grow &&
         Input.PenY < r.bottom + grow;
}

// A pressed button's release: its command when the pen stayed near it.
bool ReleaseButtons() {
  const int grow = Shifted(10);
  bool acted = false;
  if (Pressed.MusicPlayPressed) {
    if (InsideGrown(MusicButtonRect(1), grow)) PlayerCommand(PLAYER_PLAY_PAUSE);
    acted = true;
  }
  // A hold that has already sent seek steps must not also skip to another track on release. The
  // release is still the panel's, so `acted` is set either way, as it is when the pen has slid off
  // the button.
  const bool repeated = Pressed.MusicHoldCount > 0;
  if (Pressed.MusicNextPressed) {
    if (!repeated && InsideGrown(MusicButtonRect(2), grow)) PlayerCommand(PLAYER_NEXT);
    acted = true;
  }
  if (Pressed.MusicPrevPressed) {
    if (!repeated && InsideGrown(MusicButtonRect(0), grow)) PlayerCommand(PLAYER_PREVIOUS);
    acted = true;
  }
  if (Pressed.MusicBarGrabbed) {
    PostToPlayer(WM_COMMAND, PLAYER_VOLUME_DONE, 0);
    acted = true;
  }
  Pressed.MusicPlayPressed = Pressed.MusicNextPressed = Pressed.MusicPrevPressed =
      Pressed.MusicBarGrabbed = 0;
  return acted;
}

// The row's height follows the same formula as Sizes.musicPanelHeight in LoadMusicControls; the
// two should change together.
bool OnControlRow() {
  const int rowHeight =
      std::max(Sizes.musicPressedHeight, Sizes.musicButtonHeight + 2 * Sizes.musicMargin);
  return Input.PenY >= Layout.MusicPanelTop && Input.PenY < Layout.MusicPanelTop + rowHeight;
}

bool NoticeIconPressed() {
  return std::any_of(std::begin(Pressed.NoticePressed), std::end(Pressed.NoticePressed),
                     [](BYTE p) { return p != 0; });
}

void ToggleControls() {
  Music.ControlsOpen = !Music.ControlsOpen;
  if (Music.ControlsOpen) ReadPlayStatus();
  // Must be stored before UpdateMusicTitle, which goes through ShowWMPControl and sets
  // ControlsOpen again from this value; otherwise the toggle would be undone.
  WriteSettingByte(HKEY_CURRENT_USER, SettingsKeyPath, u"LastPondleControl", Music.ControlsOpen);
  UpdateMusicTitle();
  // The curtain moves halfway to its new height in one frame, then the rest.
  const int before = Layout.CurtainHeight;
  // This first call finds the final height, from which the midpoint is taken: going from 100 to
  // 180, one frame is drawn at 140. The later call lays out the final height again.
  LayoutTopBar();
  SetTopBarHeight((before + Layout.CurtainHeight) / 2);
  DrawScreen(32, 32);
  LayoutTopBar();
  SetScreenTimer(0);
  SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
}

void ChangeVolumeBy(int step) {
  SetPlayerVolume(Music.MusicVolume + step);
  // Key repeat can change the volume many times; this flag lets MusicKeyUp close the whole run
  // with a single PLAYER_VOLUME_DONE.
  Music.VolumeKeyDown = 1;
}

bool IsVolumeKey(UINT key) {
  return key == VK_UP || key == VK_F6 || key == VK_DOWN || key == VK_F7;
}

}  // namespace

void UpdateMusicTitle() {
  WCHAR title[kTitleChars];
  if (!ReadPlayerText(u"CurrentTitle", title, kTitleChars)) {
    TitleGone();
  } else {
    // The order matters: ShowWMPControl settles ControlsOpen, and RenderTitleBlock reads it to
    // choose between the title alone and the title with artist and album.
    LoadMusicControls();
    ShowWMPControl();
    Music.PanelShown = 1;
    RenderTitleBlock(title);
  }
  PlaceTitleBlock();
  DebugLog(u"UpdateMusicTitle");
  DrawScreen(32, 32);
}

void UpdateMusicAlbum() {
  WCHAR path[kAlbumPathChars];
  const int side = std::min(Layout.ScreenWidth, Layout.ScreenHeight);
  Music.AlbumShown = 0;
  // The conditions run in order and stop at the first that fails, so a switched-off setting, a
  // missing path or a picture that does not load all end in the ordinary wallpaper.
  if (Settings.PondleAlbum && ReadPlayerText(u"CurrentAlbum", path, kAlbumPathChars) &&
      MusicImages.Album.LoadFile(Display, path, 4, side, side) &&
      Surface::Reflection(MusicImages.AlbumReflection, MusicImages.Album, 0)) {
    Display.Clear(0);
    const int x = (Layout.ScreenWidth - MusicImages.Album.width) / 2;
    // The album's lower edge stays 60 units above the bottom, with the reflection below it. On a
    // 480 by 800 screen without layout shift an album 480 high starts at 260 and its reflection at
    // 740; on 800 by 480 the result would be -60 and is held at 0.
    const int y = std::max(0, Layout.ScreenHeight - Shifted(60) - int(MusicImages.Album.height));
    MusicImages.Album.DrawPart(Display, x, y, 0, 0, 0, 0, DRAW_OPACITY, 32);
    MusicImages.AlbumReflection.DrawPart(Display, x, y + MusicImages.Album.height, 0, 0, 0, 0,
                                         DRAW_OPACITY, 32);
    TakeBackBufferAsWallpaper();
    Music.AlbumShown = 1;
  } else {
    LoadWallpaper();
  }
  // The pictures serve only to paint the back buffer, so both are released on either path, also
  // when the album loaded but its reflection failed.
  MusicImages.Album.Release(true);
  MusicImages.AlbumReflection.Release(true);
  UpdateMusicRunning(Music.AlbumShown);
  DebugLog(u"UpdateMusicAlbum %d", int(Music.AlbumShown));
  DrawScreen(32, 32);
}

// Runs at each title: the pictures load once and stay until ReleaseControls, while the play state,
// the sizes and the layout are refreshed on every call.
void LoadMusicControls() {
  ReadPlayStatus();
  if (!Music.ControlsLoaded) {
    LoadPicture(MusicImages.Play, u"pplay.png");
    LoadPicture(MusicImages.Pause, u"ppause.png");
    LoadPicture(MusicImages.Next, u"pforward.png");
    LoadPicture(MusicImages.Previous, u"pbackward.png");
    LoadPicture(MusicImages.BarKnob, u"pbarbutton.png");
    LoadPicture(MusicImages.BarOn, u"pbaron.png");
    LoadPicture(MusicImages.BarOff, u"pbaroff.png");
    Music.ControlsLoaded = 1;
  }
  Sizes.musicPlayWidth = MusicImages.Play.width;
  Sizes.musicButtonHeight = MusicImages.Play.height;
  Sizes.musicBarWidth = MusicImages.BarOff.width;
  // Room below the buttons for the volume bar and its knob.
  Sizes.musicMargin = MusicImages.BarKnob.height;
  Sizes.musicPressedHeight = Pictures.PressedPicture.height;
  Sizes.musicPanelHeight =
      std::max(Sizes.musicPressedHeight, Sizes.musicButtonHeight + 2 * Sizes.musicMargin);
  LayoutMusicPanel();
}

// Opens the controls when the setting allows them and the stored choice is 1. A choice never
// stored reads as 1, so they start open.
void ShowWMPControl() {
  const BYTE last = ReadSettingByte(u"LastPondleControl", 1);
  Music.ControlsOpen = Settings.PondleControl && last == 1;
  DebugLog(u"ShowWMPControl %d(%d)", int(Music.ControlsOpen), int(last));
}

void DrawMusicPanel(BYTE a) {
  if (!Music.ControlsOpen && Music.ControlsFade == 0) return;
  const BYTE o = Min(a, Music.ControlsFade);
  DrawButton(MusicImages.Next, 2, Pressed.MusicNextPressed, o);
  DrawButton(MusicImages.Previous, 0, Pressed.MusicPrevPressed, o);
  DrawButton(PlayButtonPicture(), 1, Pressed.MusicPlayPressed, o);
  DrawVolumeBar(o);
  // The fade moves once a drawn frame, after the drawing: up by 4, eight frames from 0 to 32, and
  // down by 8, four frames back to 0. The subtraction is done in int, so it stops at 0 instead of
  // wrapping round as a byte.
  Music.ControlsFade = Music.ControlsOpen ? Min(BYTE(Music.ControlsFade + 4), 32)
                                          : BYTE(std::max(Music.ControlsFade - 8, 0));
}

void PostToPlayer(UINT message, WPARAM wParam, LPARAM lParam) {
  if (HWND player = FindWindow(PondleWindowName, nullptr))
    PostMessage(player, message, wParam, lParam);
}

// Waits for the player to answer, unlike PostToPlayer. A result of 0 can mean that no window was
// found or that the player answered 0.
LRESULT SendToPlayer(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND player = FindWindow(PondleWindowName, nullptr);
  return player ? SendMessage(player, message, wParam, lParam) : 0;
}

void PlayerCommand(WPARAM id) {
  PostToPlayer(WM_COMMAND, id, 0);
  SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
  // A negative PenDownX makes IsStillPress false, so the same touch is not taken for a tap as
  // well.
  Input.PenDownX = Input.PenDownY = -1;
}

void SetPlayerVolume(int volume) {
  // Clamped as an int before it becomes a byte: 2 - 4 gives 0 rather than 254, and 98 + 6 gives
  // 100.
  Music.MusicVolume = BYTE(std::clamp(volume, 0, 100));
  PostToPlayer(WM_COMMAND, PLAYER_SET_VOLUME, Music.MusicVolume);
}

bool MusicKeyDown(UINT key) {
  if (IsVolumeKey(key)) {
    ChangeVolumeBy(key == VK_UP || key == VK_F6 ? kVolumeUpStep : -kVolumeDownStep);
    return true;
  }
  // These keys are only claimed here. Their commands go out in MusicKeyUp, so holding one down
  // does not repeat them, while the volume keys act on every key-down.
  return key == VK_LEFT || key == VK_RIGHT || key == VK_RETURN;
}

void MusicKeyUp(UINT key) {
  if (IsVolumeKey(key)) {
    if (Music.VolumeKeyDown) PostToPlayer(WM_COMMAND, PLAYER_VOLUME_DONE, 0);
    Music.VolumeKeyDown = 0;
  } else if (key == VK_LEFT) {
    PostToPlayer(WM_COMMAND, PLAYER_PREVIOUS, 0);
  } else if (key == VK_RIGHT) {
    PostToPlayer(WM_COMMAND, PLAYER_NEXT, 0);
  } else if (key == VK_RETURN) {
    PostToPlayer(WM_COMMAND, PLAYER_PLAY_PAUSE, 0);
  }
}

bool PlayerSeekRepeat() {
  const bool next = Pressed.MusicNextPressed != 0;
  if (!next && !Pressed.MusicPrevPressed) return false;
  const DWORD wait = Pressed.MusicHoldCount == 0 ? kFirstRepeatMs : kNextRepeatMs;
  // TapTick restarts at each step, so a button held for 2 seconds seeks after about 1.3, 1.6 and
  // 1.9 seconds. The unsigned subtraction also holds when the tick count wraps round.
  if (GetTickCount() - Input.TapTick <= wait) return false;
  ++Pressed.MusicHoldCount;
  Input.TapTick = GetTickCount();
  PostToPlayer(WM_COMMAND, next ? PLAYER_SEEK_FORWARD : PLAYER_SEEK_BACK, 0);
  SetOffLCD(Settings.OffLCD, Settings.ACOffLCD);
  return true;
}

bool MusicPanelPenUp() {
  // Taps on the clock are the clock's.
  if (!Music.PanelShown || Input.PenY < Layout.DateTop) return false;
  // Comes before the still-press test, because the release of a button counts even when the pen
  // has moved.
  if (Settings.PondleControl && Music.ControlsOpen && ReleaseButtons()) return true;
  if (!IsStillPress() || State.CallBlockMode == 2 || NoticeIconPressed()) return false;
  // A tap between the buttons is taken without effect, so a near miss does not close the controls.
  if (Music.ControlsOpen && OnControlRow()) return true;
  ToggleControls();
  return true;
}

// Does not store the closed state, so a later UpdateMusicTitle can open the controls again from
// the saved choice. It draws no frame either; that is left to the caller. Without a title nothing
// changes.
void CloseMusicPanel() {
  WCHAR title[kTitleChars];
  if (!Music.ControlsOpen || !ReadPlayerText(u"CurrentTitle", title, kTitleChars)) return;
  Music.ControlsOpen = 0;
  RenderTitleBlock(title);
  PlaceTitleBlock();
}

bool MusicPanelShown() { return Music.PanelShown != 0; }
bool MusicControlsOpen() { return Music.PanelShown && Music.ControlsOpen; }
bool MusicTitleShown() { return Music.PanelShown && !Music.TitleIsBlank; }
bool MusicAlbumShown() { return Music.AlbumShown != 0; }

// Stays true until the fade reaches its end, because DrawMusicPanel advances it only when a frame
// is drawn; a held button needs frames for its repeat steps.
bool MusicPanelHoldsRender() {
  if (!Music.PanelShown) return false;
  const bool fading = Music.ControlsOpen ? Music.ControlsFade < 32 : Music.ControlsFade > 0;
  return fading || Pressed.MusicNextPressed || Pressed.MusicPrevPressed || Pressed.MusicBarGrabbed;
}

// Any number other than 0 and 2 means the play button, whose size follows the picture now shown,
// play or pause. Drawing and pen-up both use this rectangle, so they agree.
RECT MusicButtonRect(int button) {
  if (!Music.ControlsLoaded) return RECT{};
  const Surface& picture = button == 0   ? MusicImages.Previous
                           : button == 2 ? MusicImages.Next
                                         : PlayButtonPicture();
  const int x = button == 0   ? Layout.MusicPrevX
                : button == 2 ? Layout.MusicNextX
                              : Layout.MusicPlayX;
  return RECT{x, ButtonTop(), x + picture.width, ButtonTop() + picture.height};
}

RECT MusicBarRect() {
  if (!Music.ControlsLoaded) return RECT{};
  return RECT{Layout.MusicBarX, BarTop(), Layout.MusicBarX + MusicImages.BarOff.width,
              BarTop() + MusicImages.BarOff.height};
}

int MusicBarKnobWidth() { return MusicImages.BarKnob.width; }
int MusicBarKnobHeight() { return MusicImages.BarKnob.height; }
