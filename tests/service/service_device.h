// The service's end-to-end fixtures: Kestrin laid down on a device with the stand-in lock screen
// (or the real one), started as the system would, and what the tests read back (posts in the
// trace, the lock screen's window, the panel).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace service_test {

constexpr const char* KestrinPath = "\\Program Files\\Varnel\\Kestrin.exe";
constexpr const char* LockScreenPath = "\\Program Files\\Varnel\\varnel.exe";
constexpr const char* LockScreenStarted = "\"ev\":\"start\".*varnel\\.exe\",\"args\":\"";
constexpr const char* SettingsKey = "HKCU\\Software\\Tolvane\\Varnel";
constexpr uint32_t StandInColour = 0x00FF00;  // the stand-in lock screen fills the panel green

std::string StandIn();
// The trace's text of a post from one window to another (the start of the line's members).
std::string Post(const char* from, const char* to, unsigned message);

// Kestrin and the stand-in lock screen laid down; with `settings` the settings key exists already,
// so that the service starts without the first-start notices.
void Provision(const harness::Device& device, bool settings);
// Kestrin and the real lock screen Varnel of the default theme.
void ProvisionVarnel(const harness::Device& device);
bool SetSetting(const harness::Device& device, const char* name, const char* type,
                const char* data);

// Runs Kestrin and waits until it has started the lock screen; its process id.
uint32_t StartService(const harness::Device& device);
// The process id in a trace line's "pid", 0 without one.
uint32_t TracePid(const std::string& line);
// The lock screen's window as `phone windows` shows it: `state` is a piece of its line, such as
// "\"visible\":true".
bool LockScreenWindowIs(const harness::Device& device, const std::string& state);
// The lock screen is the visible foreground window.
bool LockScreenInFront(const harness::Device& device);
// The colour at (x, y) of the panel; 0xFFFFFFFF when there is no picture.
uint32_t PanelColour(const harness::Device& device, int x, int y);
// The power button twice: the lock screen shown, then the display on again with the lock screen
// told of it (the wake-up delay has run) and in front.
void LockWithPowerButton(const harness::Device& device);
// Drags the stand-in's knob to its end and waits for its WM_Unlock and the service's answer (the
// service has put everything back).
bool UnlockStandIn(const harness::Device& device);
// The service's log as the device keeps it (UTF-16), in plain ASCII.
std::string ServiceLog(const harness::Device& device);
// The service's log contains `text`; waits up to `timeout_ms` for it.
bool ServiceLogHas(const harness::Device& device, const std::string& text, int timeout_ms = 2000);
// The trace's start of a stand-in program's (or the home screen's) line: `event` of its window of
// class `window_class`, e.g. ("Manila", "key").
std::string AppEvent(const std::string& window_class, const std::string& event);

}  // namespace service_test
