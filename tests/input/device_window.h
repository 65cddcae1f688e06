// A booted device with windows of the test process that record what they receive, and the peer
// input_program. Shared by the input and power tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window.h"
#include "tests/harness/harness.h"
#include "tests/programs/input_peer.h"

namespace device_window {

struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

inline std::vector<Received>& Log() {
  static std::vector<Received> log;
  return log;
}

inline LRESULT RecordingProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Log().push_back(Received{hwnd, message, wparam, lparam});
  return DefWindowProc(hwnd, message, wparam, lparam);
}

// The point of a pen message's lParam, each word signed.
inline POINT PointOf(LPARAM lparam) {
  return POINT{int16_t(uint16_t(lparam & 0xFFFF)), int16_t(uint16_t((lparam >> 16) & 0xFFFF))};
}

class DeviceTest : public ::testing::Test {
 protected:
  static harness::BootOptions Stepped() {
    harness::BootOptions o;
    o.stepped = true;
    return o;
  }
  explicit DeviceTest(harness::BootOptions options = Stepped()) : device_(options) {}

  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    Log().clear();
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = RecordingProcedure;
      wc.lpszClassName = input_peer::kTestClass;
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
  }

  void TearDown() override {
    for (HWND hwnd : windows_) DestroyWindow(hwnd);
    if (peer_) StopPeer();
  }

  // A shown window of the test process, activated (it gets the keys).
  HWND MakeWindow(int x, int y, int width, int height) {
    HWND hwnd = CreateWindowEx(0, input_peer::kTestClass, u"", WS_POPUP | WS_VISIBLE, x, y, width,
                               height, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    windows_.push_back(hwnd);
    return hwnd;
  }

  // The messages in [first, last] received so far, in order.
  static std::vector<Received> Only(UINT first, UINT last) {
    std::vector<Received> out;
    for (const Received& r : Log())
      if (r.message >= first && r.message <= last) out.push_back(r);
    return out;
  }

  bool PumpUntil(UINT message, size_t count = 1) {
    return harness::Pump([&] { return Only(message, message).size() >= count; });
  }

  void Phone(const std::vector<std::string>& args) { ASSERT_EQ(device_.Phone(args), 0) << args[0]; }
  void Advance(uint64_t ms) { Phone({"clock", "advance", std::to_string(ms)}); }

  // Starts input_program in the mode and waits until its hook or request is in place.
  void StartPeer(const std::string& mode) {
    const std::string path = "\\Program Files\\Test\\input.exe";
    ASSERT_TRUE(device_.InstallProgram(path, harness::TestProgram("input_program")));
    uint32_t pid = device_.Run(path, {mode});
    ASSERT_NE(pid, 0u);
    peer_ = pid;
    ASSERT_TRUE(PumpUntil(input_peer::kReady));
  }

  void StopPeer() {
    PostMessage(FindWindow(u"InputPeer", nullptr), WM_CLOSE, 0, 0);
    EXPECT_TRUE(device_.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(peer_) + ","));
    peer_ = 0;
  }

  harness::Device device_;
  std::vector<HWND> windows_;
  uint32_t peer_ = 0;
};

}  // namespace device_window
