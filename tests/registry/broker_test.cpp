// The broker over a real store, with a hand-driven clock: conditions, masks, batching, closing.
#include <gtest/gtest.h>

#include <map>

#include "common/protocol.h"
#include "phone/phoned/registry_broker.h"
#include "tests/registry/store_fixture.h"

namespace {

using regbroker::Condition;
using regstore::State;

// One notification as the fixture's delivery hook saw it: the target's message, the value handed
// over (empty if it was deleted) and the time on the test's own clock.
struct Delivered {
  uint32_t message;
  State value;
  uint64_t at;
};

// Joins the store to the broker: each change in the store reaches regbroker::OnChange, and what
// the broker sends, the time it reads and the timers it sets all come back to the static members
// here. Nothing waits on real time; timers run only inside Advance. The members are static because
// the hooks capture nothing, so SetUp has to reset them for every test.
class BrokerFixture : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    now = 0;
    delivered.clear();
    timers.clear();
    regstore::SetObserver(regbroker::OnChange);
    regbroker::SetHooks(
        {[](const regbroker::Target& t, const State& v) {
           delivered.push_back({t.message, v, now});
         },
         [] { return now; },
         [](uint64_t due, std::function<void()> fn) { timers.emplace(due, std::move(fn)); }});
  }
  void TearDown() override {
    // The broker's notifications outlive a test unless closed, so both owners are cleared before
    // the store's fixture is taken down.
    regbroker::CloseAllOf(kOwner);
    regbroker::CloseAllOf(kOther);
    StoreFixture::TearDown();
  }
  // Moves the clock, running the timers that fall due on the way.
  void Advance(uint64_t ms) {
    uint64_t end = now + ms;
    // Looks at the earliest timer afresh on each pass, because a timer may set another; one that
    // falls due within the same span still runs in this call.
    while (!timers.empty() && timers.begin()->first <= end) {
      // The clock stands at the timer's due time while it runs, so a delivery records when it was
      // due and not the end of the span.
      now = timers.begin()->first;
      // Taken out of the map before it is called, since the call may add timers to the same map.
      auto fn = std::move(timers.begin()->second);
      timers.erase(timers.begin());
      fn();
    }
    now = end;
  }
  // Registers a watcher on one value and returns its id. The value's present state goes along as
  // the starting point for later comparisons, empty if it does not exist yet. Path and name are
  // folded, so the spelling used here need not match that of later writes.
  uint32_t Watch(uint64_t key, const std::u16string& name, uint32_t message,
                 std::optional<Condition> condition = std::nullopt, uint32_t owner = kOwner) {
    regstore::Value v;
    State current;
    if (regstore::QueryValue(key, name, &v) == 0) current = v;
    regbroker::Target target{owner, true, 0x100, message, 0, 0};
    return regbroker::Register(regstore::Fold(regstore::KeyPath(key)), regstore::Fold(name),
                               current, condition, target);
  }

  static constexpr uint32_t kOwner = 41, kOther = 42;
  static inline uint64_t now = 0;
  static inline std::vector<Delivered> delivered;
  // Sorted by due time, so the first entry is the next to run; timers due at the same moment are
  // all kept, in the order they were set.
  static inline std::multimap<uint64_t, std::function<void()>> timers;
};

TEST(BrokerConditions, FiresOnlyAsTheConditionSays) {
  const State missing;
  const State text = Text(u"Vodafone"), other_text = Text(u"O2");
  // The conditions read as comparison, mask, value. Mask 0x14 is bits 0x04 and 0x10: going from
  // 0x01 to 0x03 changes only 0x02 and stays silent, going to 0x05 changes 0x04 and fires. A
  // comparison looks at the new value after masking: 0x12 under 0xF0 is 0x10, so it equals 0x10.
  // On a text or a deleted value a comparison does not fire, even against 0.
  struct Case {
    const char* what;
    std::optional<Condition> condition;
    State before, after;
    bool fires;
  } cases[] = {
      {"any change, none", std::nullopt, Dword(1), Dword(1), false},
      {"any change", std::nullopt, Dword(1), Dword(2), true},
      {"value appears", std::nullopt, missing, Dword(0), true},
      {"value deleted", std::nullopt, Dword(0), missing, true},
      {"text changes", std::nullopt, text, other_text, true},
      {"type changes", std::nullopt, Dword(0), State(regstore::Value{REG_BINARY, {0, 0, 0, 0}}),
       true},
      {"mask: bits outside", Condition{REG_CT_ANYCHANGE, 0x14, 0}, Dword(0x01), Dword(0x03), false},
      {"mask: bit inside", Condition{REG_CT_ANYCHANGE, 0x14, 0}, Dword(0x01), Dword(0x05), true},
      {"mask: bit 16 of Status", Condition{REG_CT_ANYCHANGE, 16, 0}, Dword(0x4000), Dword(0x4010),
       true},
      {"mask: missing counts as 0", Condition{REG_CT_ANYCHANGE, 1, 0}, missing, Dword(2), false},
      {"mask: deleted while set", Condition{REG_CT_ANYCHANGE, 1, 0}, Dword(1), missing, true},
      {"mask 0 is every bit", Condition{REG_CT_ANYCHANGE, 0, 0}, Dword(1), Dword(2), true},
      {"mask on a text: any change", Condition{REG_CT_ANYCHANGE, 1, 0}, text, other_text, true},
      {"equal, now met", Condition{REG_CT_EQUAL, 0, 5}, Dword(4), Dword(5), true},
      {"equal, not met", Condition{REG_CT_EQUAL, 0, 5}, Dword(5), Dword(6), false},
      {"equal under a mask", Condition{REG_CT_EQUAL, 0xF0, 0x10}, Dword(0x01), Dword(0x12), true},
      {"not equal", Condition{REG_CT_NOT_EQUAL, 0, 5}, Dword(5), Dword(6), true},
      {"greater", Condition{REG_CT_GREATER, 0, 5}, Dword(1), Dword(6), true},
      {"greater, equal is not", Condition{REG_CT_GREATER, 0, 5}, Dword(1), Dword(5), false},
      {"greater or equal", Condition{REG_CT_GREATER_OR_EQUAL, 0, 5}, Dword(1), Dword(5), true},
      {"less", Condition{REG_CT_LESS, 0, 5}, Dword(9), Dword(4), true},
      {"less or equal", Condition{REG_CT_LESS_OR_EQUAL, 0, 5}, Dword(9), Dword(6), false},
      {"comparison on a text", Condition{REG_CT_EQUAL, 0, 0}, text, other_text, false},
      {"comparison when deleted", Condition{REG_CT_EQUAL, 0, 0}, Dword(1), missing, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(regbroker::Fires(c.condition, c.before, c.after), c.fires) << c.what;
}

TEST_F(BrokerFixture, WritesOfAnyKindReachTheWatchers) {
  uint64_t hardware = Key(u"System\\State\\Hardware");
  Watch(hardware, u"Bluetooth", WM_CHANGE_BLUETOOTHHW, Condition{REG_CT_ANYCHANGE, 0x14, 0});
  // The same value as the line above, in another spelling and under another mask, so one write can
  // reach either watcher, both or none.
  Watch(hardware, u"bluetooth", WM_CHANGE_SN_BLUETOOTH, Condition{REG_CT_ANYCHANGE, 1, 0});
  Watch(hardware, u"Wifi", WM_CHANGE_SN_WIFI);
  // From missing, which counts as 0, to 1: only the watcher with mask 1 sees a change.
  ASSERT_EQ(regstore::SetValue(hardware, u"BLUETOOTH", Dword(1)), 0u);  // bit 0 only
  ASSERT_EQ(regstore::SetValue(hardware, u"Bluetooth", Dword(1)), 0u);  // the same again
  // From 1 to 5 changes only the bit 0x04, which lies in mask 0x14 and not in mask 1.
  ASSERT_EQ(regstore::SetValue(hardware, u"Bluetooth", Dword(5)), 0u);  // the headset bit
  ASSERT_EQ(regstore::SetValue(hardware, u"Wifi", Dword(2)), 0u);
  // Bluetooth goes from 5 to missing, which clears bits under both masks, so both of its watchers
  // fire along with the one on Wifi.
  ASSERT_EQ(regstore::DeleteKey(Key(u"System\\State"), u"Hardware"), 0u);
  // One delivery for each of the three writes that changed something, none for the repeated one,
  // and three for the deletion.
  ASSERT_EQ(delivered.size(), 6u);
  EXPECT_EQ(delivered[0].message, WM_CHANGE_SN_BLUETOOTH);
  EXPECT_EQ(delivered[1].message, WM_CHANGE_BLUETOOTHHW);
  EXPECT_EQ(delivered[1].value, Dword(5));
  EXPECT_EQ(delivered[2].message, WM_CHANGE_SN_WIFI);
  // The key's deletion removes both values: each watcher hears of its own.
  EXPECT_EQ(delivered[3].message, WM_CHANGE_BLUETOOTHHW);
  EXPECT_FALSE(delivered[3].value.has_value());
  EXPECT_EQ(delivered[4].message, WM_CHANGE_SN_BLUETOOTH);
  EXPECT_EQ(delivered[5].message, WM_CHANGE_SN_WIFI);

  // A notification outlives its key: the key made again is watched again.
  uint64_t again = Key(u"System\\State\\Hardware");
  // The value had been deleted, so 2 is a change again although it was 2 before.
  ASSERT_EQ(regstore::SetValue(again, u"Wifi", Dword(2)), 0u);
  EXPECT_EQ(delivered.size(), 7u);
}

TEST_F(BrokerFixture, BatchingCoalescesABurstUntilIdleOrTheMaximum) {
  uint64_t pondle = Key(u"Software\\Tolvane\\Pondle");
  uint32_t id = Watch(pondle, u"CurrentAlbum", WM_CHANGE_PONDLEALBUM);
  // The arguments after the owner are the quiet time and the maximum, in ms.
  ASSERT_EQ(regbroker::Batch(id, kOwner, 500, 500), 0u);
  uint64_t hardware = Key(u"System\\State\\Hardware");
  uint32_t bt = Watch(hardware, u"Bluetooth", WM_CHANGE_BLUETOOTHHW);
  ASSERT_EQ(regbroker::Batch(bt, kOwner, 100, 1000), 0u);

  // A burst of writes 50 ms apart: one delivery, when the burst has been quiet for 100 ms.
  for (uint32_t v = 1; v <= 5; ++v) {
    // Writes fall at 0, 50, 100, 150 and 200, each pushing the quiet deadline back. The loop ends
    // at 250, short of 300, so nothing has been delivered yet.
    ASSERT_EQ(regstore::SetValue(hardware, u"Bluetooth", Dword(v)), 0u);
    Advance(50);
  }
  EXPECT_TRUE(delivered.empty());
  // Moves the clock to 310, past the deadline at 300.
  Advance(60);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].value, Dword(5));
  EXPECT_EQ(delivered[0].at, 300u);  // 100 ms after the last write at 200

  // Writes that never pause are delivered at the maximum after the first one.
  delivered.clear();
  uint64_t start = now;
  // Thirty writes 40 ms apart cover 1200 ms and never leave a pause of 500 ms, so only the maximum
  // can cause a delivery: the first at 500, and the next one 500 ms after the write that opens a
  // new burst.
  for (int i = 0; i < 30; ++i) {
    // A different name each time, so every write is a real change.
    ASSERT_EQ(regstore::SetValue(pondle, u"CurrentAlbum",
                                 Text(u"Album " + std::u16string(1, char16_t(u'a' + i)))),
              0u);
    Advance(40);
  }
  ASSERT_GE(delivered.size(), 2u);
  EXPECT_EQ(delivered[0].at - start, 500u);
  EXPECT_LE(delivered.size(), 3u);

  // A burst that ends where it began delivers nothing.
  Advance(2000);
  // The long pause before this lets the last album burst be delivered, so the list starts out
  // empty for the next check.
  delivered.clear();
  // Bluetooth was last delivered as 5. It goes to 9 and back to 5 within one burst, so there is no
  // difference left to report.
  ASSERT_EQ(regstore::SetValue(hardware, u"Bluetooth", Dword(9)), 0u);
  ASSERT_EQ(regstore::SetValue(hardware, u"Bluetooth", Dword(5)), 0u);
  Advance(2000);
  EXPECT_TRUE(delivered.empty());
}

TEST_F(BrokerFixture, OnlyTheOwnerClosesAndAProgramsNotificationsEndWithIt) {
  uint64_t phone = Key(u"System\\State\\Phone");
  uint32_t mine = Watch(phone, u"Status", WM_CHANGE_SN_PHONEOPERATORNAME);
  Watch(phone, u"Status", 0x8014, std::nullopt, kOther);
  EXPECT_TRUE(regbroker::Watches(u"hkcu\\system\\state\\phone"));
  // Another owner gets the same error as for an id that no longer exists, and the notification
  // stays open: its owner can still close it below.
  EXPECT_EQ(regbroker::Close(mine, kOther), uint32_t(ERROR_INVALID_HANDLE));
  EXPECT_EQ(regbroker::Batch(mine, kOther, 1, 1), uint32_t(ERROR_INVALID_HANDLE));
  EXPECT_EQ(regbroker::Close(mine, kOwner), 0u);
  EXPECT_EQ(regbroker::Close(mine, kOwner), uint32_t(ERROR_INVALID_HANDLE));
  ASSERT_EQ(regstore::SetValue(phone, u"Status", Dword(16)), 0u);
  // Of the two watchers on Status only the other program's is left.
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].message, 0x8014u);
  regbroker::CloseAllOf(kOther);
  // With its last watcher gone the key no longer counts as watched, and the write below delivers
  // nothing.
  EXPECT_FALSE(regbroker::Watches(u"hkcu\\system\\state\\phone"));
  ASSERT_EQ(regstore::SetValue(phone, u"Status", Dword(0)), 0u);
  EXPECT_EQ(delivered.size(), 1u);
}

}  // namespace
