// The volume control's rules with the lock window in this process: the keys in each sound profile,
// the pen on the bars, the in-call volume at its ends, the bar's rows, and the way back to the
// screen that was in front.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/protocol.h"
#include "graphics/blit.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/input.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/sounds.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/screens/volume_control.h"
#include "tests/lockscreen/program_fixture.h"

namespace lockscreen_test {
namespace {

void SetProfile(SND_SOUNDTYPE type) {
  SNDFILEINFO info{};
  info.sstType = type;
  ASSERT_EQ(SndSetSound(SND_EVENT_ALL, &info, TRUE), S_OK);
}

SND_SOUNDTYPE Profile() {
  SNDFILEINFO info{};
  SndGetSound(SND_EVENT_ALL, &info);
  return info.sstType;
}

DWORD Wave() {
  DWORD wave = 0;
  waveOutGetVolume(nullptr, &wave);
  return wave;
}

void SetWave(DWORD v) {
  ASSERT_EQ(waveOutSetVolume(nullptr, v | v << 16), MMRESULT(MMSYSERR_NOERROR));
}

bool BeepedSince(int64_t since) {
  return TheDevice().WaitTrace("\"ev\":\"sound\",\"beep\":1", 300, nullptr, since);
}

class VolumeControlTest : public ProgramTest {
 protected:
  void TearDown() override {
    VolumeControl2Normal();
    SetProfile(SND_SOUNDTYPE_ON);
    SetWave(0xFFFF);
  }
  // The control opened over whatever is in front, as the service's request does.
  void Open() {
    LoadVolumeControl();
    ASSERT_EQ(State.ScreenState, SCREEN_VOLUME);
  }
  // A point on a bar's row (negative rows lie above its top).
  int RowY(int row) {
    return Volume.BarTop + row * Volume.SegmentHeight + Volume.SegmentHeight / 2;
  }
  int BarCentre(int barX) { return barX + Volume.BarWidth / 2; }
};

struct KeyCase {
  const char* name;
  SND_SOUNDTYPE profile;
  DWORD wave;
  UINT key;
  SND_SOUNDTYPE profile_after;
  DWORD wave_after;
  bool beeps;
  bool vibrates;  // WM_Vibrate(150) to the service
};

TEST_F(VolumeControlTest, TheKeysInEachSoundProfile) {
  const KeyCase cases[] = {
      {"normal, up", SND_SOUNDTYPE_ON, 0x3333, VK_F6, SND_SOUNDTYPE_ON, 0x6666, true, false},
      {"normal, up at the top", SND_SOUNDTYPE_ON, 0xEEEE, VK_UP, SND_SOUNDTYPE_ON, 0xFFFF, true,
       false},
      {"normal, down", SND_SOUNDTYPE_ON, 0x6666, VK_F7, SND_SOUNDTYPE_ON, 0x3333, true, false},
      {"normal, down at a fifth: silent", SND_SOUNDTYPE_ON, 0x3333, VK_NEXT, SND_SOUNDTYPE_NONE,
       0x3333, false, false},
      {"silent, up: the sound on and up", SND_SOUNDTYPE_NONE, 0x3333, VK_PRIOR, SND_SOUNDTYPE_ON,
       0x6666, true, false},
      {"silent at 0, up", SND_SOUNDTYPE_NONE, 0, VK_F6, SND_SOUNDTYPE_ON, 0x3333, true, false},
      {"silent, down: vibrate at 0", SND_SOUNDTYPE_NONE, 0x6666, VK_DOWN, SND_SOUNDTYPE_VIBRATE, 0,
       false, true},
      {"vibrate, up: silent", SND_SOUNDTYPE_VIBRATE, 0x3333, VK_F6, SND_SOUNDTYPE_NONE, 0x3333,
       false, false},
      {"vibrate, down: nothing", SND_SOUNDTYPE_VIBRATE, 0x3333, VK_F7, SND_SOUNDTYPE_VIBRATE,
       0x3333, false, false},
  };
  for (const KeyCase& c : cases) {
    SetProfile(c.profile);
    SetWave(c.wave);
    State.ScreenState = SCREEN_VOLUME;
    ServiceLog().clear();
    int64_t since = TheDevice().LastTraceTime();
    VolumeControlKey(c.key);
    EXPECT_EQ(Profile(), c.profile_after) << c.name;
    EXPECT_EQ(Wave(), c.wave_after | c.wave_after << 16) << c.name;
    EXPECT_EQ(BeepedSince(since), c.beeps) << c.name;
    PumpFor(20);
    auto vibrations = ServiceMessages(WM_Vibrate);
    ASSERT_EQ(vibrations.size(), c.vibrates ? 1u : 0u) << c.name;
    for (const Posted& vibration : vibrations) EXPECT_EQ(vibration.wParam, 150u);
  }
}

TEST_F(VolumeControlTest, OpenedOverAProgramItTellsTheServiceAndClosesBackToIt) {
  Open();
  EXPECT_TRUE(IsWindowVisible(Program.LockWindow));
  EXPECT_EQ(GetForegroundWindow(), Program.LockWindow);
  ASSERT_TRUE(Pump([] { return ServiceMessages(WM_VolumeControl).size() == 1; }));
  EXPECT_EQ(ServiceMessages(WM_VolumeControl)[0].wParam, 1u);
  // Nothing happens for 3 s: back to the screen that was in front, the lock window hidden again.
  ASSERT_TRUE(Pump([] { return State.ScreenState == SCREEN_LOCK; }, 5000));
  EXPECT_FALSE(IsWindowVisible(Program.LockWindow));
  EXPECT_EQ(ServiceMessages(WM_VolumeControl).back().wParam, 0u);
}

// Over a locked screen (with something of another program in front of it) the lock window stays.
TEST_F(VolumeControlTest, ClosingOverALockedScreenKeepsTheLockScreen) {
  State.LockScreenUp = 1;
  ShowWindow(Program.LockWindow, SW_SHOW);
  Open();
  Volume.FrontWindow = GetDesktopWindow();
  VolumeControl2Normal();
  EXPECT_EQ(State.ScreenState, SCREEN_LOCK);
  EXPECT_TRUE(IsWindowVisible(Program.LockWindow));
}

TEST_F(VolumeControlTest, ThePensLastStepDownGoesSilentOnceAndTheBarsStayInTheirRanges) {
  SetWave(kVolumeStep);  // level 1
  Open();
  const int x = BarCentre(Volume.SystemBarX);
  for (int move = 0; move < 4; ++move) VolumeControlPenMove(x, RowY(kBarRows - 1 + 3));
  EXPECT_EQ(Profile(), SND_SOUNDTYPE_NONE) << "four moves below: silent, not toggled back";
  EXPECT_EQ(Wave(), kVolumeStep | kVolumeStep << 16);
  SetProfile(SND_SOUNDTYPE_ON);
  VolumeControlPenMove(x, RowY(0));
  EXPECT_EQ(Wave(), 2 * kVolumeStep | (2 * kVolumeStep) << 16) << "one step a move";

  const int ring = BarCentre(Volume.RingBarX);
  for (int move = 0; move < 8; ++move) VolumeControlPenMove(ring, RowY(-3));
  EXPECT_EQ(RingLevel(), kRingLevels);
  for (int move = 0; move < 8; ++move) VolumeControlPenMove(ring, RowY(kBarRows + 3));
  EXPECT_EQ(RingLevel(), 0u);
  // A pen-down sets the level under it at once; outside every bar and button the control closes.
  ASSERT_TRUE(VolumeControlPenDown(x, RowY(-2)));
  EXPECT_EQ(Wave(), 0xFFFFFFFFu);
  ASSERT_TRUE(VolumeControlPenDown(x, RowY(kBarRows + 2)));
  EXPECT_EQ(Wave(), 0u);
  VolumeControlPenUp();
  EXPECT_FALSE(VolumeControlPenDown(2, 2));
  Input.PenX = Input.PenY = 2;
  VolumeControlPenUp();
  ASSERT_TRUE(Pump([] { return State.ScreenState == SCREEN_LOCK; }, 1000)) << "closed at once";
}

TEST_F(VolumeControlTest, TheButtonsSwitchTheProfileOnRelease) {
  Open();
  const int x = Volume.ButtonX + Volume.ButtonWidth / 2;
  const int silent = Volume.SilentButtonY + Volume.ButtonHeight / 2;
  const int vibrate = Volume.VibrateButtonY + Volume.ButtonHeight / 2;
  ASSERT_TRUE(VolumeControlPenDown(x, silent));
  VolumeControlPenMove(BarCentre(Volume.SystemBarX), RowY(0));  // no bar follows a held button
  EXPECT_EQ(Wave(), 0xFFFFFFFFu);
  Input.PenX = x;
  Input.PenY = silent;
  int64_t since = TheDevice().LastTraceTime();
  VolumeControlPenUp();
  EXPECT_EQ(Profile(), SND_SOUNDTYPE_NONE);
  EXPECT_FALSE(BeepedSince(since)) << "no sound in the silent profile";
  ASSERT_TRUE(VolumeControlPenDown(x, vibrate));
  Input.PenY = vibrate;
  VolumeControlPenUp();
  EXPECT_EQ(Profile(), SND_SOUNDTYPE_VIBRATE);
  ASSERT_TRUE(VolumeControlPenDown(x, vibrate));
  Input.PenY = silent;  // released elsewhere: nothing
  VolumeControlPenUp();
  EXPECT_EQ(Profile(), SND_SOUNDTYPE_VIBRATE);
  ChangeVibrate();
  EXPECT_EQ(Profile(), SND_SOUNDTYPE_ON) << "vibrate and on, the slider's ring end too";
}

// The slider's ring end: vibrate and back to on (a silent phone to vibrate), with the service
// asked to vibrate whenever vibrate comes on.
TEST_F(VolumeControlTest, TheRingEndCyclesTheProfile) {
  struct Case {
    SND_SOUNDTYPE from, to;
    bool vibrates;
  };
  for (const Case& c : {Case{SND_SOUNDTYPE_ON, SND_SOUNDTYPE_VIBRATE, true},
                        Case{SND_SOUNDTYPE_VIBRATE, SND_SOUNDTYPE_ON, false},
                        Case{SND_SOUNDTYPE_NONE, SND_SOUNDTYPE_VIBRATE, true}}) {
    SetProfile(c.from);
    ServiceLog().clear();
    ChangeVibrate();
    EXPECT_EQ(Profile(), c.to) << int(c.from);
    PumpFor(20);
    EXPECT_EQ(ServiceMessages(WM_Vibrate).size(), c.vibrates ? 1u : 0u) << int(c.from);
  }
  // Switched on with the volume at 0, the device gets a fifth of its volume.
  SetProfile(SND_SOUNDTYPE_VIBRATE);
  SetWave(0);
  ChangeVibrate();
  EXPECT_EQ(Wave(), 0x33333333u);
}

TEST_F(VolumeControlTest, TheInCallVolumeStopsAtItsEnds) {
  ASSERT_TRUE(InitInCallVolume());
  EXPECT_EQ(Volume.HookSwitch, DWORD(PHONEHOOKSWITCHDEV_HANDSET)) << "no call: the handset";
  SetInCallVolume(2000);
  InCallVolumeDown(GetInCallVolume(), kVolumeStep);
  EXPECT_EQ(GetInCallVolume(), 0u);
  SetInCallVolume(kVolumeMax - 100);
  InCallVolumeUp(GetInCallVolume(), kVolumeStep);
  EXPECT_EQ(GetInCallVolume(), kVolumeMax);
  InCallVolumeDown(GetInCallVolume(), kVolumeKeyStep);
  EXPECT_EQ(GetInCallVolume(), kVolumeMax - kVolumeKeyStep);
  phoneClose(Volume.Phone);
  phoneShutdown(Volume.PhoneApp);
}

// Each row of the bar from the picture's segments: empty rows, the end cap over the last empty
// row and the first filled one, filled rows.
TEST_F(VolumeControlTest, TheBarsRowsComeFromThePicturesSegments) {
  Open();
  const int s = Volume.SegmentHeight, w = Volume.BarWidth, x = Volume.SystemBarX, ref = x + w + 4;
  ASSERT_GT(s, 0);
  for (int level : {0, 1, 7, 13, 14, 15}) {
    Display.Clear(0);
    DrawVolumeBar(x, level);
    const int cap = kBarRows - level - 1;
    for (int row = 0; row < kBarRows; ++row) {
      int segment = level == 0          ? 0
                    : level == kBarRows ? 3
                    : row < cap         ? 0
                    : row == cap        ? 1
                    : row == cap + 1    ? 2
                                        : 3;
      VolumePictures.Bar.DrawPart(Display, ref, Volume.BarTop + row * s, w, s, 0, segment * s,
                                  DRAW_OPACITY, 29);
      for (int y = Volume.BarTop + row * s; y < Volume.BarTop + (row + 1) * s; ++y) {
        const WORD* line = Display.backBuffer + ptrdiff_t(y) * Display.viewWidth;
        ASSERT_TRUE(std::equal(line + x, line + x + w, line + ref))
            << "level " << level << " row " << row;
      }
    }
  }
}

}  // namespace
}  // namespace lockscreen_test
