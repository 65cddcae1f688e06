/*
 * Checks the tables of window messages that pass between programs, both against general rules
 * (number range, uniqueness) and against rows written out by hand. The tables are grouped once by
 * receiving window, because a number has a meaning only together with the window that gets it;
 * tests then pick a window with Receiver and a message with Find. One test calls
 * FindProtocolMessage instead, the protocol's own lookup by class and number. The service's
 * private messages are kept out of the grouping and have their numbers checked separately.
 */
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "platform/base/utf.h"

namespace {

using Table = std::span<const ProtocolMessage>;

// Holds views, not copies: each Table points into the protocol's own arrays.
struct ReceivingWindow {
  std::string window;
  std::vector<Table> tables;  // everything the window receives from other programs
};

// Built on the first call and kept for the whole run, so the references and entry pointers that
// Receiver and Find hand out stay valid.
const std::vector<ReceivingWindow>& ReceivingWindows() {
  static const std::vector<ReceivingWindow> windows = [] {
    std::vector<ReceivingWindow> out;
    for (const ProtocolWindow& w : ProtocolWindows) {
      // Compares addresses, not contents, to leave out the service's private table. Its numbers
      // start at 1055, far below WM_APP, and would fail the range check on cross-program messages.
      if (w.messages == ServiceOwnMessages) continue;
      out.push_back({utf::ToUtf8(w.windowClass), {Table(w.messages, w.count)}});
    }
    return out;
  }();
  return windows;
}

// The match is exact, case included. An unknown name throws, so a misspelt window in a test row
// fails the test instead of passing for a window without messages.
const ReceivingWindow& Receiver(const std::string& window) {
  for (const ReceivingWindow& receiver : ReceivingWindows()) {
    if (receiver.window == window) return receiver;
  }
  throw std::invalid_argument(window);
}

// Returns the first entry with that number, or null if the window does not receive it. The
// uniqueness test below is what makes the first match the only one.
const ProtocolMessage* Find(const ReceivingWindow& receiver, UINT message) {
  for (Table table : receiver.tables) {
    for (const ProtocolMessage& entry : table) {
      if (entry.message == message) return &entry;
    }
  }
  return nullptr;
}

TEST(ProtocolTest, EveryCrossProgramNumberIsAppPlusN) {
  for (const ReceivingWindow& receiver : ReceivingWindows()) {
    for (Table table : receiver.tables) {
      for (const ProtocolMessage& entry : table) {
        // WM_APP itself is excluded, so N starts at 1. The upper bound is the end of the
        // application range; from 0xC000 on, numbers belong to RegisterWindowMessage.
        EXPECT_GT(entry.message, UINT{WM_APP}) << receiver.window << " " << entry.name;
        EXPECT_LE(entry.message, UINT{0xBFFF}) << receiver.window << " " << entry.name;
      }
    }
  }
  // The service's reminder checks stay in its private WM_USER range.
  UINT next = 1055;
  // The rows must be consecutive and in ascending order. Ending at 1061 also fixes their number:
  // six rows, 1055 to 1060, so a row added or removed at the end fails here.
  for (const ProtocolMessage& entry : ServiceOwnMessages)
    EXPECT_EQ(entry.message, next++) << entry.name;
  EXPECT_EQ(next, 1061u);
}

TEST(ProtocolTest, NumbersAndNamesAreUniquePerReceivingWindow) {
  for (const ReceivingWindow& receiver : ReceivingWindows()) {
    // Fresh sets for each window: two windows may share a number or a name, one window may not use
    // either twice.
    std::set<UINT> numbers;
    std::set<std::string> names;
    for (Table table : receiver.tables) {
      for (const ProtocolMessage& entry : table) {
        EXPECT_TRUE(numbers.insert(entry.message).second)
            << receiver.window << " receives 0x" << std::hex << entry.message << " twice";
        EXPECT_TRUE(names.insert(entry.name).second) << receiver.window << " " << entry.name;
      }
    }
  }
}

// One number, a different request at each window: rows read from the protocol's tables.
TEST(ProtocolTest, NumberMeansWhatTheReceivingWindowSays) {
  struct Row {
    const char* window;
    // The distance from WM_APP, so 98 is looked up as WM_APP + 98.
    UINT n;
    const char* name;
  };
  const Row rows[] = {
      {"Kestrin", 98, "WM_MarkReadMessage"},
      {"VarnelC", 98, "WM_BrowseRequest"},
      {"VarnelSettings", 98, "WM_ThemeChosen"},
      {"Kestrin", 46, "WM_CHANGE_PONDLEALBUM"},
      {"VarnelSettings", 46, "WM_AddException"},
      {"Kestrin", 40, "WM_RimbleBattery"},
      {"VarnelSettings", 40, "WM_LockSoundChanged"},
      {"Varnel", 60, "WM_InCall"},
      {"VarnelC", 60, "WM_GSensorChanged"},
      {"Varnel", 3, "WM_Battery"},
      {"MSCprog", 3, "WM_PhoneDialKey"},
      {"Kestrin", 25, "WM_Locked"},
      {"Varnel", 73, "WM_LockState"},
      {"Kestrin", 263, "PIM_ITEM_CHANGED_REMOTE"},
      {"Varnel", 103, "WM_RemindAlert"},
      {"Kestrin", 103, "WM_RemindAlert"},
      {"Rimble", 3, "WM_Battery"},
      {"VarnelSettings", 3, "WM_Battery"},
  };
  for (const Row& row : rows) {
    const ProtocolMessage* entry = Find(Receiver(row.window), WM_APP + row.n);
    // ASSERT leaves the test here, before the next line would read a name through a null pointer.
    ASSERT_NE(entry, nullptr) << row.window << " +" << row.n;
    EXPECT_STREQ(entry->name, row.name) << row.window << " +" << row.n;
  }
  // The settings window has no meaning for the service's requests.
  EXPECT_EQ(Find(Receiver("VarnelSettings"), WM_Unlock), nullptr);
  EXPECT_EQ(Find(Receiver("VarnelSettings"), WM_Dial), nullptr);
}

// The check runs one way: each broadcast row must exist at "Varnel" with the same number and name,
// while that window may receive other messages besides.
TEST(ProtocolTest, ListenerBroadcastAlsoReachesTheLockScreen) {
  for (const ProtocolMessage& entry : ListenerBroadcastMessages) {
    const ProtocolMessage* at_lock_screen = Find(Receiver("Varnel"), entry.message);
    ASSERT_NE(at_lock_screen, nullptr) << entry.name;
    EXPECT_STREQ(at_lock_screen->name, entry.name);
  }
}

// The trace's names: the receiving window's class without regard to case, the number as it
// knows it; nothing for a window or number outside the protocol.
TEST(ProtocolTest, NamesFollowTheReceivingWindowsClass) {
  struct Row {
    const WCHAR* window;
    UINT message;
    const char* name;  // null: no name
  };
  // WM_MarkReadMessage sent to "varnelc" must come back as WM_BrowseRequest: the window decides
  // the name, not the constant the caller used. "Kestrin2" makes sure that a class which merely
  // begins with a known one is not matched.
  const Row rows[] = {
      {u"Kestrin", WM_MarkReadMessage, "WM_MarkReadMessage"},
      {u"varnelc", WM_MarkReadMessage, "WM_BrowseRequest"},
      {u"Kestrin", WM_REMIND_REMINDER, "WM_REMIND_REMINDER"},
      {u"Varnel", WM_Unlock, "WM_Unlock"},
      {u"Varnel", WM_Dial, nullptr},
      {u"Peer", WM_Unlock, nullptr},
      {u"Kestrin2", WM_Unlock, nullptr},
  };
  for (const Row& row : rows) {
    const ProtocolMessage* found = FindProtocolMessage(row.window, row.message);
    SCOPED_TRACE(utf::ToUtf8(row.window) + " " + std::to_string(row.message));
    if (!row.name) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found->name, row.name);
    }
  }
}

// Only these go with SendMessage between the programs; everything else is posted.
TEST(ProtocolTest, OnlyTheKnownMessagesAreSent) {
  struct Row {
    const char* window;
    // A set, so the order of rows in the protocol's tables does not matter. An empty one states
    // that the window gets nothing by SendMessage.
    std::set<std::string> sent;
  };
  const Row rows[] = {
      {"Kestrin", {"WM_PowerDown", "WM_RemindAlert"}},
      {"Varnel", {"WM_StopAllTimer", "WM_VolumeControl", "WM_CloseOverlays", "WM_ShutDown"}},
      {"VarnelSettings", {}},
      {"VarnelC", {}},
      {"MSCprog", {}},
      {"Rimble", {}},
  };
  for (const Row& row : rows) {
    std::set<std::string> sent;
    for (Table table : Receiver(row.window).tables) {
      for (const ProtocolMessage& entry : table) {
        // Anything other than Post counts as sent, so a row with any other kind of delivery must
        // be listed above too.
        if (entry.delivery != Delivery::Post) sent.insert(entry.name);
      }
    }
    EXPECT_EQ(sent, row.sent) << row.window;
  }
}

}  // namespace
