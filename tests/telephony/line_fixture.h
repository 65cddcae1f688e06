// A booted device (its clock stepped) whose test process opens lines: the callback's messages
// are recorded, and `phone call ...` drives the network and the phone program.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace line_test {

// One call of the line callback, its arguments in order. What they mean depends on `message`: for
// LINE_CALLSTATE, `device` is the call, p1 the state, p2 a detail such as the disconnect mode, and
// p3 the privilege.
struct LineMessage {
  DWORD device;
  DWORD message;
  DWORD_PTR instance;
  DWORD_PTR p1, p2, p3;
};

// A static in an inline function is one vector for the whole program, reachable from the plain
// callback function.
inline std::vector<LineMessage>& Received() {
  static std::vector<LineMessage> received;
  return received;
}

inline void Record(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2,
                   DWORD_PTR p3) {
  Received().push_back({device, message, instance, p1, p2, p3});
}

class LineTest : public ::testing::Test {
 protected:
  // Static, since the constructor needs it before `device_` exists.
  static harness::BootOptions Options(const std::string& profile) {
    harness::BootOptions o;
    o.stepped = true;
    o.profile = profile;
    return o;
  }
  explicit LineTest(const std::string& profile = "default") : device_(Options(profile)) {}

  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    // The vector outlives the test, so messages of an earlier one are dropped here.
    Received().clear();
  }
  void TearDown() override {
    // Zero means that Init was not called or gave no handle, and then there is nothing to shut
    // down.
    if (app_) lineShutdown(app_);
  }

  void Phone(const std::vector<std::string>& args) {
    ASSERT_EQ(device_.Phone(args), 0) << args[0] << " " << (args.size() > 1 ? args[1] : "");
  }
  void Advance(uint64_t ms) { Phone({"clock", "advance", std::to_string(ms)}); }

  // `phone call ...`: the call it names.
  HCALL Call(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"call"};
    all.insert(all.end(), args.begin(), args.end());
    std::string out;
    EXPECT_EQ(device_.Phone(all, &out), 0) << args[0];
    std::smatch m;
    // Takes the number after "call": in the command's output, or 0 if there is none, so callers
    // can test for it.
    return std::regex_search(out, m, std::regex("\"call\":(\\d+)")) ? HCALL(std::stoul(m[1])) : 0;
  }

  HLINEAPP Init() {
    DWORD devices = 0, version = TAPI_CURRENT_VERSION;
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof params;
    // With a hidden window the callback runs while this thread dispatches messages. Nothing is
    // recorded until a test pumps, and the vector needs no lock.
    params.dwOptions = LINEINITIALIZEEXOPTION_USEHIDDENWINDOW;
    EXPECT_EQ(lineInitializeEx(&app_, nullptr, Record, u"test", &devices, &version, &params), 0);
    EXPECT_EQ(devices, 2u);
    return app_;
  }

  HLINE Open(DWORD privileges, DWORD_PTR instance, DWORD media = 0x14) {
    HLINE line = 0;
    EXPECT_EQ(lineOpen(app_, 0, &line, TAPI_CURRENT_VERSION, 0, instance, privileges,
                       privileges == LINECALLPRIVILEGE_NONE ? 0 : media, nullptr),
              0);
    return line;
  }

  // The next call-state message of the call (from `from` on); false after a while without one.
  bool WaitState(HCALL call, DWORD state, size_t from = 0, LineMessage* got = nullptr) {
    // Searches what was recorded before as well as what arrives while pumping. To wait for a state
    // the call has already been in, pass the earlier size of Received() as `from`.
    return harness::Pump([&] {
      for (size_t i = from; i < Received().size(); ++i) {
        const LineMessage& m = Received()[i];
        if (m.message == LINE_CALLSTATE && m.device == call && m.p1 == state) {
          if (got) *got = m;
          return true;
        }
      }
      return false;
    });
  }

  bool WaitMessage(DWORD message, LineMessage* got = nullptr) {
    return harness::Pump([&] {
      // Finds the earliest such message, whichever line or call it is for.
      for (const LineMessage& m : Received())
        if (m.message == message) {
          if (got) *got = m;
          return true;
        }
      return false;
    });
  }

  // Asks the line for the state at this moment, independently of the recorded messages.
  DWORD State(HCALL call, DWORD* privilege = nullptr) {
    LINECALLSTATUS status{};
    status.dwTotalSize = sizeof status;
    EXPECT_EQ(lineGetCallStatus(call, &status), 0);
    if (privilege) *privilege = status.dwCallPrivilege;
    return status.dwCallState;
  }

  harness::Device device_;
  HLINEAPP app_ = 0;
};

// A string at an offset of a variable-sized structure.
inline std::u16string TextAt(const void* base, DWORD size, DWORD offset) {
  // Size 0 means that the string is absent and its offset is not used. Otherwise the text is read
  // up to its terminating zero.
  if (size == 0) return u"";
  return std::u16string(reinterpret_cast<const WCHAR*>(static_cast<const BYTE*>(base) + offset));
}

}  // namespace line_test
