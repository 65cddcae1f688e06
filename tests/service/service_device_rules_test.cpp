// The service's rules around the device's parts, without a device: the choices of the power
// source (proximity, in-call lock), the radio library's results and the keyboard hook's skip
// rules, each over small fakes of the library entries.
#include <gtest/gtest.h>

#include <vector>

#include "service/keyboard_hook.h"
#include "service/power_thread.h"
#include "service/sensors.h"
#include "service/settings.h"
#include "service/window_proc.h"

namespace {

// One row of the in-call lock's inputs and the answer expected; `name` is printed when the row
// fails.
struct ChoiceCase {
  const char* name;
  BYTE battery, ac;  // InCallLock, ACInCallLock
  bool on_ac;
  BYTE bluetooth_on, headset;
  bool wanted;
};

TEST(ServiceInCallLock, TheChoiceOfThePowerSource) {
  // The rows set the input that must not count against the one that must: "never" has 1 for AC
  // while on battery, and "with Bluetooth, off" has a headset state of 4. Any headset state other
  // than 0 counts, as 1 and 0x10 show, and 9 is treated as never.
  const ChoiceCase cases[] = {
      {"never", 0, 1, false, 1, 1, false},
      {"always on battery", 1, 0, false, 0, 0, true},
      {"AC decides on AC", 1, 0, true, 0, 0, false},
      {"with Bluetooth, off", 2, 0, false, 0, 4, false},
      {"with Bluetooth, on", 2, 0, false, 1, 0, true},
      {"with a headset, none", 3, 0, false, 1, 0, false},
      {"with a headset, wired", 3, 0, false, 0, 1, true},
      {"on AC with a headset", 0, 3, true, 0, 0x10, true},
      {"a value beyond the choices", 9, 9, false, 1, 1, false},
  };
  for (const ChoiceCase& c : cases) {
    // Both globals are cleared for each row, so no row inherits a value from the one before.
    Settings = {};
    Service = {};
    Settings.InCallLock = c.battery;
    Settings.ACInCallLock = c.ac;
    Power.OnAC = c.on_ac ? 1 : 0;
    Service.BluetoothOn = c.bluetooth_on;
    Service.HeadsetState = c.headset;
    EXPECT_EQ(InCallLockWanted(), c.wanted) << c.name;
  }
  // Power isn't cleared at the start of the tests as Settings is, so the value is put back by
  // hand.
  Power.OnAC = 0;
}

TEST(ServiceProximity, TheSettingOfThePowerSourceDecides) {
  Settings = {};
  Settings.ProximityOff = 1;
  Settings.ProximityUnlock = 1;
  // Set for AC only, while the two above are set for battery only, so each answer has to flip when
  // OnAC changes.
  Settings.ACProximityUnlockCheck = 1;
  Power.OnAC = 0;
  EXPECT_TRUE(ProximityOffWanted());
  EXPECT_TRUE(ProximityUnlockWanted());
  EXPECT_FALSE(ProximityUnlockCheckWanted());
  Power.OnAC = 1;
  EXPECT_FALSE(ProximityOffWanted());
  EXPECT_FALSE(ProximityUnlockWanted());
  EXPECT_TRUE(ProximityUnlockCheckWanted());
  // Still in use on AC although ACProximityOff is 0: this check looks at both settings, whatever
  // the power source.
  EXPECT_FALSE(ProximityUnused());
  Settings.ProximityOff = 0;
  EXPECT_TRUE(ProximityUnused()) << "neither ProximityOff nor ACProximityOff";
  // Starts as true so that the false below proves GetProximity clears it even when it returns
  // false.
  bool near = true;
  EXPECT_FALSE(GetProximity(&near)) << "not used: never read";
  EXPECT_FALSE(near);
  Power.OnAC = 0;
}

// ---- the radio library, faked

std::vector<RDD> g_devices;
std::vector<std::pair<DWORD, DWORD>> g_changes;  // type, state
HRESULT g_list_result = S_OK;
HRESULT g_change_result = S_OK;

// Links the vector's elements into a list afresh on each call, because assigning g_devices can
// move them. With two devices the first points to the second and the second to null; an empty
// vector gives a null list with S_OK.
HRESULT FakeList(RDD** devices, DWORD) {
  *devices = nullptr;
  if (FAILED(g_list_result)) return g_list_result;
  for (size_t i = 0; i < g_devices.size(); ++i)
    g_devices[i].pNext = i + 1 < g_devices.size() ? &g_devices[i + 1] : nullptr;
  *devices = g_devices.empty() ? nullptr : g_devices.data();
  return S_OK;
}

// Records the call before returning the result, so a change that fails is in g_changes as well.
HRESULT FakeChange(RDD* device, DWORD state, DWORD save) {
  EXPECT_EQ(save, 1u);
  g_changes.push_back({DWORD(device->DeviceType), state});
  return g_change_result;
}

// Nothing to release: the list's nodes belong to g_devices.
HRESULT FakeFree(RDD*) { return S_OK; }

// Both state fields get the same value, and the last null is the link that FakeList fills in.
RDD Radio(RADIODEVTYPE type, DWORD state) {
  return RDD{nullptr, nullptr, state, state, type, nullptr};
}

TEST(ServiceRadios, StatesAndChangesOverTheLibrarysList) {
  Sensors = {};
  Sensors.GetDevices = FakeList;
  Sensors.ChangeState = FakeChange;
  Sensors.FreeDevices = FakeFree;
  g_devices = {Radio(RADIODEVICES_MANAGED, 1), Radio(RADIODEVICES_PHONE, 1),
               Radio(RADIODEVICES_BLUETOOTH, 0), Radio(RADIODEVICES_BLUETOOTH, 1)};
  // 9 is no state of the listed radios, so a 1 afterwards must have been written by
  // GetRadioStates.
  DWORD wifi = 9, phone = 9, bluetooth = 9;
  ASSERT_TRUE(GetRadioStates(&wifi, &phone, &bluetooth));
  EXPECT_EQ(wifi, 1u);
  EXPECT_EQ(phone, 1u);
  EXPECT_EQ(bluetooth, 1u) << "of several of a type, the last listed";

  g_changes.clear();
  // The first Bluetooth device is at 0 already and is still set, hence two equal entries of type
  // 3.
  EXPECT_EQ(SetRadioState(RadioBluetooth, 0), 0);
  EXPECT_EQ(g_changes, (std::vector<std::pair<DWORD, DWORD>>{{3, 0}, {3, 0}}))
      << "every device of the type";
  g_change_result = E_FAIL;
  // A refused change gives -2; a list that can't be had, or no library at all, gives -1.
  EXPECT_EQ(SetRadioState(RadioWifi, 0), -2);
  g_change_result = S_OK;
  g_list_result = E_FAIL;
  EXPECT_EQ(SetRadioState(RadioWifi, 1), -1);
  EXPECT_FALSE(GetRadioStates(&wifi, &phone, &bluetooth));
  g_list_result = S_OK;
  Sensors = {};
  EXPECT_EQ(SetRadioState(RadioWifi, 1), -1) << "no library";
  // Drops what the calls above recorded, or the check for no changes would fail.
  g_changes.clear();
  ToggleRadio(RadioBluetooth);  // no device here: the library does not load
  EXPECT_TRUE(g_changes.empty());
}

// ---- the keyboard hook's key rules, with the system's next-hook call faked

int g_passed = 0;
LRESULT FakeCallNext(HHOOK, int, WPARAM, LPARAM) {
  ++g_passed;
  return 0;
}

// The hook's answer for one key event: 1 swallowed, 0 handed on.
LRESULT Key(DWORD vk) {
  KBDLLHOOKSTRUCT record{};
  record.vkCode = vk;
  // The counter is compared around the call: an answer of 0 must raise it by exactly one, a
  // swallowed key must leave it alone.
  int before = g_passed;
  LRESULT answer = KeyHookProc(0, WM_KEYDOWN, reinterpret_cast<LPARAM>(&record));
  EXPECT_EQ(g_passed, before + (answer ? 0 : 1)) << "a key not swallowed is handed on";
  return answer;
}

TEST(ServiceKeyHook, SkipsAndTheLastKeyWithoutALockScreen) {
  Settings = {};
  Service = {};
  // With volume control on, a volume key that passes does so because of the rule under test and
  // not because the feature is off.
  Settings.VolumeControl = 1;
  KeyHook = {};
  KeyHook.CallNextHook = FakeCallNext;
  EXPECT_EQ(Key(0xC8), 1) << "0xC8 is swallowed";
  EXPECT_EQ(KeyHook.SkipCounter, 1);
  // This key uses up the one skip that 0xC8 left, and neither of the two is stored as the last
  // key.
  EXPECT_EQ(Key(0x75), 0) << "and the key after it comes through";
  EXPECT_EQ(KeyHook.LastKey, 0);

  EXPECT_EQ(Key(0x5C), 0);
  EXPECT_EQ(KeyHook.LastKey, 0x5C);
  // The key passes and leaves two more skips; the two 0x76 below take the counter from 2 to 0.
  EXPECT_EQ(Key(0x75), 0) << "volume up right after 0x5C is no volume key";
  EXPECT_EQ(KeyHook.SkipCounter, 2);
  EXPECT_EQ(Key(0x76), 0);
  EXPECT_EQ(Key(0x76), 0);
  EXPECT_EQ(KeyHook.SkipCounter, 0);

  EXPECT_EQ(Key(0x41), 0);
  EXPECT_EQ(Key(VK_UP), 0);
  EXPECT_EQ(KeyHook.LastKey, 0x41) << "the D-pad and power keys leave the last key";
  // No lock-screen window to open the control: the volume key goes on to the phone.
  EXPECT_EQ(Key(0x76), 0);
  // The last key is 0x41 and no skip was left, so the 0x5C rule isn't what let this key through,
  // and it adds no skips.
  EXPECT_EQ(KeyHook.SkipCounter, 0);

  Power.DisplayOff = 1;
  EXPECT_EQ(Key(0xC8), 0) << "the display off: everything passes";
  Power.DisplayOff = 0;
  // Key() passes code 0 only, so the hook is called directly here. 0xC8 would be swallowed at code
  // 0 with the display on, so the 0 can only come from the code.
  KBDLLHOOKSTRUCT record{};
  record.vkCode = 0xC8;
  EXPECT_EQ(KeyHookProc(1, WM_KEYDOWN, reinterpret_cast<LPARAM>(&record)), 0)
      << "a code other than 0";
  // Takes the fake next-hook entry out of the shared state again.
  KeyHook = {};
  Settings = {};
}

}  // namespace
