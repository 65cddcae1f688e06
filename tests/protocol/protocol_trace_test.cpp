// The device's trace names each message of the programs' protocol as its receiving window knows it.
#include <gtest/gtest.h>

#include <string>

#include "common/protocol.h"
#include "tests/harness/harness.h"

namespace {

// One installed program plays all three windows; only the class on its command line differs.
constexpr const char* kPeer = "\\Windows\\peer.exe";

// Builds the run of fields exactly as the trace orders them. The closing comma matters: without
// it, wParam 2 would also match 20. An empty name drops the whole field, so the expected text then
// has "wParam" directly after "msg".
std::string Line(const std::string& ev, const std::string& to, UINT message,
                 const std::string& name, WPARAM wParam) {
  return "\"ev\":\"" + ev + "\",\"from\":\"@test\",\"to\":\"" + to +
         "\",\"msg\":" + std::to_string(message) + "," +
         (name.empty() ? "" : "\"name\":\"" + name + "\",") +
         "\"wParam\":" + std::to_string(wParam) + ",";
}

TEST(ProtocolTraceTest, PostsAndSendsCarryTheReceivingWindowsName) {
  harness::Device device;
  ASSERT_TRUE(device.booted());
  ASSERT_TRUE(device.InstallProgram(kPeer, harness::TestProgram("window_program")));
  HWND service = nullptr, browser = nullptr, other = nullptr;
  for (const char* cls : {"Kestrin", "VarnelC", "Peer"}) ASSERT_NE(device.Run(kPeer, {cls}), 0u);
  // The programs start on their own time, so the test waits until all three windows exist before
  // it uses their handles.
  ASSERT_TRUE(harness::Pump([&] {
    service = FindWindow(u"Kestrin", nullptr);
    browser = FindWindow(u"VarnelC", nullptr);
    other = FindWindow(u"Peer", nullptr);
    return service && browser && other;
  }));

  // One number, three meanings: the service's, the browser's, and none for a foreign window.
  static_assert(WM_MarkReadMessage == WM_BrowseRequest);
  // Each message has its own wParam, 2 to 5, which keeps the expected trace lines apart although
  // three of them share a number.
  PostMessage(service, WM_MarkReadMessage, 2, 0);
  PostMessage(browser, WM_BrowseRequest, 3, 0);
  PostMessage(other, WM_BrowseRequest, 4, 0);
  SendMessage(service, WM_PowerDown, 5, 0);
  EXPECT_TRUE(
      device.WaitTrace(Line("post", "Kestrin", WM_MarkReadMessage, "WM_MarkReadMessage", 2)));
  EXPECT_TRUE(device.WaitTrace(Line("post", "VarnelC", WM_BrowseRequest, "WM_BrowseRequest", 3)));
  // Matches only if the line has no name field at all, since "Peer" is no window of the protocol.
  EXPECT_TRUE(device.WaitTrace(Line("post", "Peer", WM_BrowseRequest, "", 4)));
  EXPECT_TRUE(device.WaitTrace(Line("send", "Kestrin", WM_PowerDown, "WM_PowerDown", 5)));
}

}  // namespace
