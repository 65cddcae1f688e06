// The service's pure rules: the settings clamps and derived values, the command line, the listener
// list, the cellular-system index and the power messages as the queue delivers them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "service/exceptions.h"
#include "service/incoming_call.h"
#include "service/power_api.h"
#include "service/settings.h"
#include "service/startup.h"
#include "service/window_proc.h"
#include "common/settings_store_values.h"

namespace {

// The values go by position: HTC long End key, proximity sensor, Pondle program, OS major version.
// Each case that needs a poorer device changes one of them.
SettingProbes DeviceWithEverything() { return SettingProbes{true, true, true, 5}; }

// One row of the table: stored changes a set of defaults, the rules run with probes, and expected
// judges the result. As expected gives just a bool, the name is all that a failure shows.
struct RuleCase {
  const char* name;
  std::function<void(ServiceSettings&)> stored;
  SettingProbes probes;
  std::function<bool(const ServiceSettings&)> expected;
};

TEST(ServiceSettings, ClampsAndDerivedValues) {
  const RuleCase cases[] = {
      {"WakeUpDelayMS 100 is used as 300", [](ServiceSettings& s) { s.WakeUpDelayMS = 100; },
       DeviceWithEverything(), [](const ServiceSettings& s) { return s.WakeUpDelayMS == 300; }},
      {"WakeUpDelayMS 300 stays", [](ServiceSettings& s) { s.WakeUpDelayMS = 300; },
       DeviceWithEverything(), [](const ServiceSettings& s) { return s.WakeUpDelayMS == 300; }},
      {"BlankOnTalkDelayMS 199 is 200", [](ServiceSettings& s) { s.BlankOnTalkDelayMS = 199; },
       DeviceWithEverything(),
       [](const ServiceSettings& s) { return s.BlankOnTalkDelayMS == 200; }},
      {"DelayBootUpMS 4000 is 5000", [](ServiceSettings& s) { s.DelayBootUpMS = 4000; },
       DeviceWithEverything(), [](const ServiceSettings& s) { return s.DelayBootUpMS == 5000; }},
      {"DelayUnknownCallerMS 0 is 4000", [](ServiceSettings& s) { s.DelayUnknownCallerMS = 0; },
       DeviceWithEverything(),
       [](const ServiceSettings& s) { return s.DelayUnknownCallerMS == 4000; }},
      {"RemindSnooze 0 is one minute", [](ServiceSettings& s) { s.RemindSnooze = 0; },
       DeviceWithEverything(), [](const ServiceSettings& s) { return s.RemindSnooze == 1; }},
      {"RemindSnooze 200 is 60", [](ServiceSettings& s) { s.RemindSnooze = 200; },
       DeviceWithEverything(), [](const ServiceSettings& s) { return s.RemindSnooze == 60; }},
      {"RemindRepeatHour 13 is 12", [](ServiceSettings& s) { s.RemindRepeatHour = 13; },
       DeviceWithEverything(), [](const ServiceSettings& s) { return s.RemindRepeatHour == 12; }},
      {"RemindMode 0 switches every kind off",
       [](ServiceSettings& s) {
         // The three kinds are switched on first, so that finding them at 0 shows the rule at work
         // and not a default.
         s.RemindMode = 0;
         s.RemindReminder = s.RemindUnreadSMS = s.RemindUnreadVmail = 1;
       },
       DeviceWithEverything(),
       [](const ServiceSettings& s) {
         return s.RemindReminder == 0 && s.RemindUnreadSMS == 0 && s.RemindUnreadVmail == 0;
       }},
      {"RemindMode 7 is 2 and keeps the kinds",
       [](ServiceSettings& s) {
         // 7 is brought down to the top value 2 and not to 0, so the rule that clears the kinds
         // does not apply.
         s.RemindMode = 7;
         s.RemindMissedCall = 1;
       },
       DeviceWithEverything(),
       [](const ServiceSettings& s) { return s.RemindMode == 2 && s.RemindMissedCall == 1; }},
      {"ShowAppointment 9 is 6, AppointmentDays 200 is 100",
       [](ServiceSettings& s) {
         // Each number stops at its own upper limit: 9 becomes 6 and 200 becomes 100.
         s.ShowAppointment = 9;
         s.AppointmentDays = 200;
       },
       DeviceWithEverything(),
       [](const ServiceSettings& s) { return s.ShowAppointment == 6 && s.AppointmentDays == 100; }},
      {"numbers outside the store's range take its default, after the clamps",
       [](ServiceSettings& s) {
         // WakeUpDelayMS 5000 passes its clamp, which just raises values below 300, and is then
         // caught by the store's range.
         s.InCallLock = 4;
         s.WakeUpDelayMS = 5000;
         s.RemindSnooze = 200;
         s.PasswordTime = 50000;
       },
       DeviceWithEverything(),
       [](const ServiceSettings& s) {
         // InCallLock and WakeUpDelayMS fall back to their defaults 0 and 500. RemindSnooze is 60
         // and not its default 5, because the clamp had brought 200 into range before the store's
         // check. PasswordTime 50000 is within its range and stays.
         return s.InCallLock == 0 && s.WakeUpDelayMS == 500 && s.RemindSnooze == 60 &&
                s.PasswordTime == 50000;
       }},
      {"CallerIDKeyDelay 10 is 70", [](ServiceSettings& s) { s.CallerIDKeyDelay = 10; },
       DeviceWithEverything(), [](const ServiceSettings& s) { return s.CallerIDKeyDelay == 70; }},
      {"no volume control: no keyboard hook",
       [](ServiceSettings& s) {
         // The second switch is a negative one: 1 means no hook, so the rule sets it although 0
         // was stored.
         s.VolumeControl = 0;
         s.NoKeyBoardHook = 0;
       },
       DeviceWithEverything(), [](const ServiceSettings& s) { return s.NoKeyBoardHook == 1; }},
      {"previews only with notifications and no message preview",
       [](ServiceSettings& s) {
         // Notifications are on here, so it is LockMsgPreview alone that clears the three
         // previews.
         s.LockNotification = 1;
         s.LockMsgPreview = 1;
         s.ShowSMSPreview = s.ShowMMSPreview = s.ShowEmailPreview = 1;
       },
       DeviceWithEverything(),
       [](const ServiceSettings& s) {
         return s.ShowSMSPreview == 0 && s.ShowMMSPreview == 0 && s.ShowEmailPreview == 0;
       }},
      {"previews kept with notifications on",
       [](ServiceSettings& s) {
         // LockMsgPreview keeps its default here, in contrast to the case before, and the SMS
         // preview survives.
         s.LockNotification = 1;
         s.ShowSMSPreview = 1;
       },
       DeviceWithEverything(), [](const ServiceSettings& s) { return s.ShowSMSPreview == 1; }},
      {"HPstartPondle off closes nothing",
       [](ServiceSettings& s) {
         // The Pondle program is present in this case; the close action goes because the start
         // action is off.
         s.HPstartPondle = 0;
         s.HPclosePondle = 2;
       },
       DeviceWithEverything(), [](const ServiceSettings& s) { return s.HPclosePondle == 0; }},
      {"no Pondle program: neither headphone action",
       [](ServiceSettings& s) {
         // Both actions are on, so the rule of the previous case does not apply and the missing
         // program is what clears them.
         s.HPstartPondle = 1;
         s.HPclosePondle = 1;
       },
       SettingProbes{true, true, false, 5},
       [](const ServiceSettings& s) { return s.HPstartPondle == 0 && s.HPclosePondle == 0; }},
      {"no HTC long End key: its lock is off", [](ServiceSettings& s) { s.NoHTCLongEndLock = 0; },
       SettingProbes{false, true, true, 5},
       [](const ServiceSettings& s) { return s.NoHTCLongEndLock == 1; }},
      {"no proximity sensor: all six proximity values off",
       [](ServiceSettings& s) {
         s.ProximityOff = s.ACProximityOff = s.ProximityUnlock = 1;
         s.ACProximityUnlock = s.ProximityUnlockCheck = s.ACProximityUnlockCheck = 1;
       },
       SettingProbes{true, false, true, 5},
       [](const ServiceSettings& s) {
         // All six were stored as 1, so one that the rule missed would make the sum differ from 0.
         return s.ProximityOff + s.ACProximityOff + s.ProximityUnlock + s.ACProximityUnlock +
                    s.ProximityUnlockCheck + s.ACProximityUnlockCheck ==
                0;
       }},
      {"proximity unlock needs proximity off, per power source",
       [](ServiceSettings& s) {
         // The two power sources get opposite values. Without ProximityOff its unlock drops to 0,
         // while the AC pair keeps 1; a rule that mixed up the pairs would give the reverse.
         s.ProximityOff = 0;
         s.ProximityUnlock = 1;
         s.ACProximityOff = 1;
         s.ACProximityUnlock = 1;
       },
       DeviceWithEverything(),
       [](const ServiceSettings& s) { return s.ProximityUnlock == 0 && s.ACProximityUnlock == 1; }},
      {"OS 4: no idle start",
       [](ServiceSettings& s) {
         // The fourth probe is 4 instead of 5, and both idle starts are cleared, on battery and on
         // AC.
         s.IdleStart = 1;
         s.ACIdleStart = 1;
       },
       SettingProbes{true, true, true, 4},
       [](const ServiceSettings& s) { return s.IdleStart == 0 && s.ACIdleStart == 0; }},
      {"two picture files stop the wallpaper cycling",
       [](ServiceSettings& s) {
         s.WallpaperChangeTime = 5;
         // sizeof of a char16_t literal is in bytes and includes the terminator, so the copied
         // path ends properly. The capital .JPG also shows that the extension's case is ignored.
         std::memcpy(s.Wallpaper, u"\\My Pictures\\a.JPG", sizeof(u"\\My Pictures\\a.JPG"));
         std::memcpy(s.WallpaperL, u"\\My Pictures\\b.png", sizeof(u"\\My Pictures\\b.png"));
       },
       DeviceWithEverything(), [](const ServiceSettings& s) { return s.WallpaperChangeTime == 0; }},
      {"a folder and a picture keep it cycling",
       [](ServiceSettings& s) {
         s.WallpaperChangeTime = 5;
         // The trailing backslash makes this a folder and not a picture name. Cycling stops when
         // both paths name pictures, so one folder is enough to keep the 5.
         std::memcpy(s.Wallpaper, u"\\My Pictures\\", sizeof(u"\\My Pictures\\"));
         std::memcpy(s.WallpaperL, u"\\My Pictures\\b.jpg", sizeof(u"\\My Pictures\\b.jpg"));
       },
       DeviceWithEverything(), [](const ServiceSettings& s) { return s.WallpaperChangeTime == 5; }},
      {"empty wallpapers are no pictures", [](ServiceSettings& s) { s.WallpaperChangeTime = 5; },
       DeviceWithEverything(), [](const ServiceSettings& s) { return s.WallpaperChangeTime == 5; }},
  };
  for (const RuleCase& c : cases) {
    // Each case gets fresh settings, so a change made by one row cannot leak into the next.
    ServiceSettings s;
    SetDefaultSettings(&s, 255);
    // The order matters: the defaults come first so that the case can override them, and the rules
    // last because they judge the stored values together.
    c.stored(s);
    ApplySettingRules(&s, c.probes);
    EXPECT_TRUE(c.expected(s)) << c.name;
  }
}

TEST(ServiceSettings, DefaultsComeFromTheStore) {
  ServiceSettings s;
  // The second argument comes back as VibrationLED below. ApplySettingRules is not called, so
  // these are the defaults before any rule.
  SetDefaultSettings(&s, 3);
  EXPECT_EQ(s.AutoStart, 1);
  EXPECT_EQ(s.WakeUpDelayMS, 500u);
  EXPECT_EQ(s.DelayBootUpMS, 5000u);
  EXPECT_EQ(s.RemindSnooze, 5);
  EXPECT_EQ(s.ActionOnAC, 1);
  EXPECT_EQ(s.ResetTAPI, 1);
  EXPECT_EQ(s.CallerIDKeyDelay, 70u);
  EXPECT_EQ(s.VibrationLED, 3);
  // The exceptions are fixed slots of text. Building a string reads up to the terminator, so the
  // unused slot 7 compares equal to an empty string.
  EXPECT_EQ(std::u16string(s.Exceptions[3]), u"SDDialer.exe");
  EXPECT_EQ(std::u16string(s.Exceptions[7]), u"");
}

TEST(ServiceSettings, EveryValueTheServiceKeepsIsInTheStore) {
  // NAME turns each entry of the service's lists into a string and a comma, so AutoStart becomes
  // u"AutoStart". A setting added to one of these lists is therefore checked here without touching
  // the test.
  std::vector<const char16_t*> names = {
#define NAME(name) u"" #name,
      SERVICE_SWITCHES(NAME) SERVICE_DWORDS(NAME) SERVICE_READ_ONLY_SWITCHES(NAME)
          SERVICE_READ_ONLY_DWORDS(NAME)
#undef NAME
  };
  for (const char16_t* name : names) {
    const SettingValue* value = FindSettingValue(name);
    // ASSERT stops at the first name the store lacks, since the next line would follow the null
    // pointer. Copying the name character by character is enough for the message, as setting names
    // are plain ASCII.
    ASSERT_NE(value, nullptr) << std::string(name, name + std::char_traits<char16_t>::length(name));
    // A REG_DWORD takes four bytes; the other values are single bytes.
    EXPECT_EQ(value->size, value->type == REG_DWORD ? 4u : 1u);
  }
}

// The name's ending decides, in either case, and the dot is part of it: ".bmp" passes with nothing
// before the dot, while "gif" fails. "jpeg" is not among the accepted endings.
TEST(ServiceSettings, PictureNames) {
  EXPECT_TRUE(IsPictureFileName(u"a.GIF"));
  EXPECT_TRUE(IsPictureFileName(u".bmp"));
  EXPECT_FALSE(IsPictureFileName(u""));
  EXPECT_FALSE(IsPictureFileName(u"gif"));
  EXPECT_FALSE(IsPictureFileName(u"\\My Pictures\\"));
  EXPECT_FALSE(IsPictureFileName(u"a.jpeg"));
}

TEST(ServiceCommandLine, OptionsByPrefixFirstMatchWins) {
  struct Case {
    const char16_t* line;
    bool running;
    ServiceOption option;
  };
  // Options match by prefix with case ignored, so "-btx" still means Bluetooth. What matches
  // nothing, the empty line included, gives CloseAll when the service is running and Start when it
  // is not. "-password" counts just with a running service and otherwise gives Start.
  const Case cases[] = {
      {u"-slide", true, ServiceOption::Slide},
      {u"-Unlock", true, ServiceOption::Unlock},
      {u"-UNLOCK", false, ServiceOption::Unlock},
      {u"-unlockandmore", true, ServiceOption::Unlock},
      {u"-reset", true, ServiceOption::Reset},
      {u"-remindreset", true, ServiceOption::RemindReset},  // "-reset" is no prefix of it
      {u"-bt", true, ServiceOption::Bluetooth},
      {u"-btx", false, ServiceOption::Bluetooth},
      {u"-wifi", true, ServiceOption::Wifi},
      {u"-offscreen", true, ServiceOption::OffScreen},
      {u"-password", true, ServiceOption::Password},
      {u"-password", false, ServiceOption::Start},
      {u"-show", true, ServiceOption::CloseAll},
      {u"-show", false, ServiceOption::Start},
      {u"", true, ServiceOption::CloseAll},
      {u"", false, ServiceOption::Start},
      {u"-nomsg", true, ServiceOption::CloseAll},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseServiceOption(c.line, c.running), c.option)
        << std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)) << " running "
        << c.running;
  }
  // The parameter is 0 when the line begins with "-nomsg", in either case and with more text after
  // it, and 1 for an empty line.
  EXPECT_EQ(CloseMessageParameter(u"-nomsg"), 0u);
  EXPECT_EQ(CloseMessageParameter(u"-NOMSG now"), 0u);
  EXPECT_EQ(CloseMessageParameter(u""), 1u);
}

TEST(ServiceListeners, TenSlotsDuplicatesAndRemoval) {
  // Service is a global that the other tests in this program share, so it is cleared here and
  // again at the end.
  Service = {};
  // Made-up handles: the list stores and compares them, and no such windows need to exist.
  HWND a = reinterpret_cast<HWND>(uintptr_t(0x100));
  HWND b = reinterpret_cast<HWND>(uintptr_t(0x200));
  AddListener(a);
  AddListener(a);  // two slots
  RemoveListener(a);
  // Removing clears the first matching slot and does not move the others up, so the second a stays
  // in slot 1.
  EXPECT_EQ(Service.ListenerWindows[0], nullptr);
  EXPECT_EQ(Service.ListenerWindows[1], a);
  // Ten additions meet nine free slots: slot 0 is filled again, slot 1 still holds a, and the
  // tenth b is dropped without replacing anything.
  for (int i = 0; i < ListenerSlots; ++i)
    AddListener(b);  // fills the other nine and one is ignored
  int bs = 0;
  for (HWND slot : Service.ListenerWindows) bs += slot == b;
  EXPECT_EQ(bs, ListenerSlots - 1);
  RemoveListener(reinterpret_cast<HWND>(uintptr_t(0x300)));  // not there: nothing
  EXPECT_EQ(Service.ListenerWindows[1], a);
  Service = {};
}

TEST(ServiceBroadcast, CellSystemIndexIsTheHighestBitOfSeven) {
  // The index counts bits from one. 0x41 has the first and seventh set and gives 7; 0x06 has the
  // second and third and gives 3. With no bit set the result is 0.
  EXPECT_EQ(CellSystemIndexOf(0x41), 7);
  EXPECT_EQ(CellSystemIndexOf(0), 0);
  EXPECT_EQ(CellSystemIndexOf(1), 1);
  EXPECT_EQ(CellSystemIndexOf(0x06), 3);
  EXPECT_EQ(CellSystemIndexOf(0x80), 0);  // only the low seven bits count
}

TEST(ServicePower, MessagesAsTheQueueHoldsThem) {
  BYTE bytes[PowerMessageBytes] = {};
  // The header is three DWORDs, 12 bytes in all, and its last one is the length of the data that
  // follows, here 25 bytes.
  DWORD header[3] = {PowerInfoChange, 0, 25};
  std::memcpy(bytes, header, sizeof(header));
  // 12 steps over the header; 20 and 22 are offsets within the data.
  bytes[12 + 20] = 1;   // on AC
  bytes[12 + 22] = 64;  // percent
  PowerMessage message{};
  ASSERT_TRUE(ParsePowerMessage(bytes, 12 + 25, &message));
  BYTE ac = 0, percent = 0;
  ASSERT_TRUE(PowerInfoStatus(message, &ac, &percent));
  EXPECT_EQ(ac, 1);
  EXPECT_EQ(percent, 64);
  // A short block is refused, not read past its end.
  ASSERT_TRUE(ParsePowerMessage(bytes, 12 + 10, &message));
  // The header still says 25, but 10 bytes of data were passed, so offsets 20 and 22 lie outside
  // them. The block parses, and it is reading the status that fails.
  EXPECT_FALSE(PowerInfoStatus(message, &ac, &percent));
  // Eight bytes do not hold the 12-byte header, so here the parsing itself fails.
  EXPECT_FALSE(ParsePowerMessage(bytes, 8, &message));
}

}  // namespace

namespace {

TEST(ServiceCallerName, ASimNumberMatchesTheEndOfTheCallersWhenSevenCharactersAgree) {
  struct Case {
    const WCHAR* entry;
    const WCHAR* incoming;
    bool match;
  } cases[] = {
      {u"5551234", u"+15551234", true},  // the SIM's entry without the country code
      {u"+15551234", u"5551234", true},  // and the other way round
      {u"5551234567", u"15551234567", true},
      {u"5551234", u"5551235", false},
      {u"123", u"9123", false},     // three digits never match by their end
      {u"1234", u"991234", false},  // nor do four, five or six (anyone's number)
      {u"123456", u"9123456", false},
      {u"", u"5551234", false},
      {u"5551234", u"", false},
  };
  for (const Case& c : cases) {
    std::u16string entry = c.entry, incoming = c.incoming;
    // The shorter number has to be the end of the longer one, whichever side it is on, and at
    // least seven characters long. "5551234" is the end of "+15551234" and matches; "123456" is
    // the end of "9123456" but has six characters. An empty number matches nothing.
    EXPECT_EQ(NumberSuffixMatch(c.entry, c.incoming), c.match)
        << std::string(entry.begin(), entry.end()) << " / "
        << std::string(incoming.begin(), incoming.end());
  }
}

}  // namespace
