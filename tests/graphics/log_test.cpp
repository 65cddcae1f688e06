/*
 * Checks what the log writes to its file: the line format of each program, the cut of long lines,
 * formatted messages and the renumbering of older logs. Most tests write through OpenLog,
 * WriteLogLine or LogMessage and CloseLog, then read the file back with Text. Closing matters to
 * the expected content, since it adds a last "quit" line. WithoutTimes takes out the clock times,
 * which differ from run to run. The rotation tests work on raw one-byte files instead, so that
 * each file's content tells which number it had before.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "common/log.h"
#include "platform/base/utf.h"
#include "platform/kernel/system_info.h"
#include "tests/graphics/common_fixture.h"

using namespace common_test;

namespace {

std::u16string Folder() { return std::u16string(kProgramFolder) + u"\\"; }

// The file's text; `mark` tells whether it began with 0xFEFF.
std::string Text(const std::u16string& name, bool* mark) {
  std::vector<uint8_t> bytes = ReadDeviceFile(Folder() + name);
  std::u16string text;
  // Two bytes make one character, low byte first: 0xFF 0xFE becomes 0xFEFF. An odd byte at the end
  // is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += char16_t(bytes[i] | bytes[i + 1] << 8);
  *mark = !text.empty() && text[0] == 0xFEFF;
  if (*mark) text.erase(0, 1);
  return utf::ToUtf8(text);
}

// The text with each line's "HH:MM:SS" replaced by "T"; "?" where a line starts otherwise.
std::string WithoutTimes(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const std::string t = text.substr(at, 8);
    const bool time = t.size() == 8 && t[2] == ':' && t[5] == ':' && std::isdigit(t[0]) &&
                      std::isdigit(t[1]) && std::isdigit(t[3]) && std::isdigit(t[4]) &&
                      std::isdigit(t[6]) && std::isdigit(t[7]);
    out += time ? "T" : "?";
    // Without a valid time nothing is skipped, so the whole line stays behind the "?" and shows up
    // in the failed comparison.
    if (time) at += 8;
    const size_t end = text.find('\n', at);
    // A last line with no line feed runs to the end of the text, which also ends the loop.
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    out += text.substr(at, next - at);
    at = next;
  }
  return out;
}

class LogTest : public ::testing::Test {
 protected:
  // Runs even when an assertion has left the test early. It may also follow the test's own
  // CloseLog, so closing must be harmless on a log that is no longer open.
  void TearDown() override { CloseLog(log); }
  LogFile log;
};

TEST_F(LogTest, EachProgramWritesItsOwnLineFormat) {
  MEMORYSTATUS memory = {};
  GlobalMemoryStatus(&memory);
  // The figure is read once, before any log is opened, and has to match the one written in the
  // lines, so the test relies on the free memory reported staying the same throughout.
  const std::string free = std::to_string(int(memory.dwAvailPhys)) + " \t";
  struct Case {
    const LogKind& kind;
    LPCWSTR name;
    bool mark;
    std::string memory;  // the field between the time and the text
  };
  const Case cases[] = {
      {LOG_LOCKSCREEN, LOG_NAME_LOCKSCREEN, true, free},
      {LOG_SETTINGS, LOG_NAME_SETTINGS, false, ""},
      {LOG_BROWSER, LOG_NAME_BROWSER, false, free},
      {LOG_SERVICE, LOG_NAME_SERVICE, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf::ToUtf8(c.name));
    LogFile one;
    OpenLog(one, c.name, c.kind);
    WriteLogLine(one, u"started");
    CloseLog(one);
    bool mark = false;
    const std::string text = Text(c.name, &mark);
    EXPECT_EQ(mark, c.mark);
    // For a program that logs memory, a line reads as time, " \t", the free bytes, " \t" and the
    // text. The "quit" line comes from CloseLog and has the same layout as the others.
    EXPECT_EQ(WithoutTimes(text), "T \t" + c.memory + "started\r\nT \t" + c.memory + "quit\r\n");
  }
}

// The limit kLogLineChars counts the time, the separator and the closing "\r\n", so the 400
// characters are shortened until all of these fit.
TEST_F(LogTest, ALongLineIsCutButKeepsItsEnd) {
  OpenLog(log, LOG_NAME_SERVICE, LOG_SERVICE);
  WriteLogLine(log, std::u16string(400, u'x').c_str());
  WriteLogLine(log, u"next");
  CloseLog(log);
  bool mark;
  const std::string text = Text(LOG_NAME_SERVICE, &mark);
  const size_t end = text.find("\r\n");
  EXPECT_EQ(end + 2, size_t(kLogLineChars));
  // The text starts at index 10, after eight characters of time and the two of " \t".
  EXPECT_EQ(text.substr(0, end).find_first_not_of("x", 10), std::string::npos);
  EXPECT_NE(text.find("\r\n", end + 2), std::string::npos);
  // The next line starts right behind the cut line's "\r\n"; eight more characters skip its time.
  EXPECT_EQ(text.substr(end + 2 + 8, 6), " \tnext");
}

// LogMessage takes no log argument and writes to g_Log, so this test opens that one instead of the
// fixture's log.
TEST_F(LogTest, MessagesAreFormattedAndCut) {
  OpenLog(g_Log, LOG_NAME_SETTINGS, LOG_SETTINGS);
  LogMessage(u"%s=%d", u"Angle", 4);
  LogMessage(u"%s", std::u16string(300, u'y').c_str());
  CloseLog(g_Log);
  // With g_Log closed this message must vanish; the last check looks for it in the file.
  LogMessage(u"after close");
  bool mark;
  const std::string text = Text(LOG_NAME_SETTINGS, &mark);
  EXPECT_NE(text.find(" \tAngle=4\r\n"), std::string::npos);
  // The second message is the long one, so its line begins after the first "\r\n" and is measured
  // from there, line ending included.
  const size_t line = text.find("\r\n") + 2, end = text.find("\r\n", line);
  EXPECT_EQ(end + 2 - line, size_t(kLogLineChars));  // the line's limit comes first
  EXPECT_EQ(text.substr(end - 3, 3), "yyy");
  EXPECT_EQ(text.find("after"), std::string::npos);
}

TEST_F(LogTest, RotationKeepsNineOlderLogs) {
  const std::u16string base = Folder() + u"varnel.log";
  for (int n = 0; n <= 9; ++n) {
    const std::u16string name = n ? base + u"." + utf::ToUtf16(std::to_string(n)) : base;
    // Each file holds its own number as a digit, with '0' in the unnumbered log, so after one
    // rotation file .n must hold n - 1.
    WriteDeviceFile(name, {uint8_t('0' + n)});
  }
  RotateLogs(base.c_str());
  EXPECT_FALSE(DeviceFileExists(base));
  for (int n = 1; n <= 9; ++n) {
    const auto bytes = ReadDeviceFile(base + u"." + utf::ToUtf16(std::to_string(n)));
    ASSERT_EQ(bytes.size(), 1u);
    EXPECT_EQ(bytes[0], uint8_t('0' + n - 1)) << n;  // the old .9 is gone
  }
  EXPECT_FALSE(DeviceFileExists(base + u".10"));

  RemoveDeviceFile(base + u".3");  // a gap: the numbers below it still move
  RotateLogs(base.c_str());
  EXPECT_FALSE(DeviceFileExists(base + u".1"));
  // After the first rotation .2 held '1', .3 held '2' and .4 held '3'. With .3 removed, the second
  // rotation moves '1' to .3, leaves .4 missing and moves '3' to .5. There is no .1, as there was
  // no current log to move.
  EXPECT_EQ(ReadDeviceFile(base + u".3"), std::vector<uint8_t>{'1'});
  EXPECT_FALSE(DeviceFileExists(base + u".4"));
  EXPECT_EQ(ReadDeviceFile(base + u".5"), std::vector<uint8_t>{'3'});
}

TEST_F(LogTest, WithoutDebugOnTheLogIsOnlyEmptied) {
  const std::u16string base = Folder() + u"varnel.log";
  WriteDeviceFile(base, {'o', 0, 'l', 0, 'd', 0});
  // Another test may have left a .1 behind, which would be mistaken for a rotation.
  RemoveDeviceFile(base + u".1");
  OpenLog(log, LOG_NAME_LOCKSCREEN, LOG_LOCKSCREEN);  // no device: DebugOn reads as off
  EXPECT_FALSE(DeviceFileExists(base + u".1"));
  // The old text is gone and only the mark that this program's log starts with is there, before
  // any line is written.
  EXPECT_EQ(ReadDeviceFile(base), (std::vector<uint8_t>{0xFF, 0xFE}));
}

TEST_F(LogTest, ALogThatIsNotOpenTakesNoLines) {
  // A log that was never opened has a null file, and both calls must leave it so.
  LogFile never;
  WriteLogLine(never, u"nowhere");
  CloseLog(never);
  EXPECT_EQ(never.file, nullptr);
}

}  // namespace
