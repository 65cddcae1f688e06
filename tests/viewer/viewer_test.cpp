// phone view under a virtual X server: the window shows what `phone shot` saves, scaled, and
// black while the panel is off, and follows the device when it is halted and booted again.
// Skipped where there is no Xvfb.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/harness.h"

namespace {

using harness::Picture;
using harness::ReadPng;

bool HaveXvfb() {
  return std::system("command -v xvfb-run >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1") == 0;
}

class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() : device_(Options()) {}
  static harness::BootOptions Options() {
    harness::BootOptions o;
    o.stepped = true;  // the clock on the panel stands still between the pictures
    return o;
  }

  void SetUp() override {
    if (!HaveXvfb()) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(device_.booted());
  }

  // The viewer's window after a few frames, as it rendered it.
  Picture View(const std::string& scale) {
    std::string file = device_.folder() + "/view-" + scale + ".png";
    std::string cmd = "VARNEL_DEVICE='" + device_.folder() +
                      "' xvfb-run -a -s '-screen 0 1024x900x24' '" + harness::BuildDir() +
                      "/phone/phone' view --scale " + scale + " --snapshot '" + file +
                      "' --frames 3 >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return ReadPng(file);
  }

  harness::Device device_;
};

TEST_F(ViewerTest, TheWindowShowsWhatAPersonSeesScaledAndBlackWhileThePanelIsOff) {
  std::string shot = device_.folder() + "/shot.png";
  ASSERT_EQ(device_.Phone({"shot", shot}), 0);
  Picture seen = ReadPng(shot);
  Picture shown = View("1");
  ASSERT_EQ(shown.width, 480);
  ASSERT_EQ(shown.height, 800);
  EXPECT_TRUE(shown.rgb == seen.rgb);

  ASSERT_EQ(device_.Phone({"power"}), 0);  // the power button: the device suspends
  ASSERT_TRUE(device_.WaitTrace(R"("ev":"panel","on":false)"));
  Picture off = View("0.5");
  ASSERT_EQ(off.width, 240);
  ASSERT_EQ(off.height, 400);
  EXPECT_EQ(off.rgb, std::vector<uint8_t>(off.rgb.size(), 0));
}

// The viewer runs while the device is halted and booted anew; its window, saved when asked,
// shows what the new boot's panel shows (a program's pattern), not the old boot's home screen.
TEST_F(ViewerTest, TheWindowFollowsTheDeviceWhenItIsHaltedAndBootedAgain) {
  const std::string pid_file = device_.folder() + "/viewer.pid";
  const std::string file = device_.folder() + "/view-reboot.png";
  std::string phone = harness::BuildDir() + "/phone/phone";
  std::string cmd = "VARNEL_DEVICE='" + device_.folder() +
                    "' xvfb-run -a -s '-screen 0 1024x900x24' sh -c 'echo $$ > \"" + pid_file +
                    "\"; exec \"" + phone + "\" view --scale 1 --snapshot \"" + file + "\"'";
  FILE* viewer = ::popen(cmd.c_str(), "r");
  ASSERT_NE(viewer, nullptr);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, viewer), nullptr) << "the viewer did not open";
  ASSERT_NE(std::string(line).find("\"viewing\": true"), std::string::npos) << line;
  int pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  Picture old_boot = device_.Panel();

  device_.Halt();
  ASSERT_TRUE(device_.Boot(Options()));
  const std::string program = "\\Windows\\display.exe";
  ASSERT_TRUE(device_.InstallProgram(program, harness::TestProgram("display_program")));
  ASSERT_NE(device_.Run(program, {"gdi", "0"}), 0u);
  ASSERT_TRUE(device_.WaitTrace("\"how\":\"gdi\""));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a few of the viewer's frames

  ASSERT_EQ(::kill(pid, SIGUSR1), 0);
  while (std::fgets(line, sizeof line, viewer)) {
  }
  EXPECT_EQ(::pclose(viewer), 0);
  Picture shown = ReadPng(file), seen = device_.Panel();
  ASSERT_EQ(shown.width, 480);
  ASSERT_EQ(shown.height, 800);
  EXPECT_TRUE(seen.rgb != old_boot.rgb) << "the new boot shows something else";
  EXPECT_TRUE(shown.rgb == seen.rgb) << "the window shows the new boot's panel";
}

}  // namespace
