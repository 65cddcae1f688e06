// phone view under a virtual X server: the window shows what `phone shot` saves, scaled, and
// black while the panel is off. Skipped where there is no Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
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

}  // namespace
