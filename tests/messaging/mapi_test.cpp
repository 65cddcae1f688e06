// The device's message stores through CE MAPI, filled by the phone command as the network would:
// the stores table, a receive folder's contents sorted and read row by row, opening and marking
// messages, the messaging program's view, and the counters and notifications the device keeps.
// The test process is a program of the device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace {

// Drives the device's message stores through the MAPI calls a program would use, and checks them
// against what the phone command delivered. The fixture logs on one session for each test; a store
// is found by its display name and opened by its entry id, and its receive folder gives a sorted
// contents table. Names and ids are copied out of the row sets, which are freed at once, so the
// copies can open messages later. Results are then compared with the registry counters, the
// notifications and the trace. The caller releases each store, table and message the helpers
// return.
struct Row {
  std::u16string name;      // PR_DISPLAY_NAME or PR_SENDER_NAME
  std::vector<BYTE> entry;  // PR_ENTRYID
};

DWORD ReadCount(HKEY hive, const WCHAR* key) {
  // Starts from a value no test expects, so that a read that sets nothing can't pass for a count
  // of 0.
  DWORD count = 0xFFFFFFFF;
  RegistryGetDWORD(hive, key, u"Count", &count);
  return count;
}

bool SetDword(HKEY hive, const WCHAR* key, const WCHAR* name, DWORD value) {
  HKEY k = nullptr;
  DWORD disposition = 0;
  // Opens the key if it is there and creates it if not, so a test can set a value in either case.
  if (RegCreateKeyEx(hive, key, 0, nullptr, 0, 0, nullptr, &k, &disposition) != ERROR_SUCCESS)
    return false;
  LONG error = RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  // Closed before the result is looked at, so that a failed write does not leak the key.
  RegCloseKey(k);
  return error == ERROR_SUCCESS;
}

class Mapi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    // A failure here skips the test body, so the tests can use session_ without a check.
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session_), S_OK);
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that failed, and then there may be no session to end.
    if (session_) {
      session_->Logoff(0, 0, 0);
      session_->Release();
    }
  }

  // The fatal assertion only leaves this helper: the test is marked as failed but runs on.
  void Phone(const std::vector<std::string>& args) { ASSERT_EQ(device_.Phone(args), 0); }

  // Reads the table one row at a time, in the table's own order, which one of the tests relies on.
  std::vector<Row> Stores() {
    std::vector<Row> out;
    LPMAPITABLE table = nullptr;
    EXPECT_EQ(session_->GetMsgStoresTable(0, &table), S_OK);
    // The order of the tags fixes the order of the values: v[0] is the name and v[1] the entry id.
    // The macro makes an array of fixed size with the layout of SPropTagArray, hence the cast.
    SizedSPropTagArray(2, columns) = {2, {PR_DISPLAY_NAME, PR_ENTRYID}};
    EXPECT_EQ(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
    for (;;) {
      LPSRowSet rows = nullptr;
      EXPECT_EQ(table->QueryRows(1, 0, &rows), S_OK);
      // The end of the table is S_OK with no rows, not an error. The empty row set is still an
      // allocation and has to be freed.
      if (rows->cRows == 0) {
        FreeProws(rows);
        break;
      }
      const SPropValue* v = rows->aRow[0].lpProps;
      const BYTE* entry = v[1].Value.bin.lpb;
      // Copies the name and the id bytes, since both point into the row set that the next line
      // frees.
      out.push_back({v[0].Value.lpszW, {entry, entry + v[1].Value.bin.cb}});
      FreeProws(rows);
    }
    table->Release();
    return out;
  }

  // Looks the name up afresh in the stores table and opens the first match. Null means that no
  // store has that name, so a caller that can't be sure must check.
  LPMDB OpenStore(const std::u16string& name) {
    // The row is not const because OpenMsgStore takes a pointer to a changeable entry id.
    for (Row& row : Stores()) {
      if (row.name != name) continue;
      LPMDB store = nullptr;
      EXPECT_EQ(
          session_->OpenMsgStore(0, ULONG(row.entry.size()),
                                 reinterpret_cast<LPENTRYID>(row.entry.data()), nullptr, 0, &store),
          S_OK);
      return store;
    }
    return nullptr;
  }

  // The receive folder's contents table of a store, sorted newest first.
  LPMAPITABLE Contents(LPMDB store, LPSPropTagArray columns) {
    ULONG bytes = 0;
    LPENTRYID folder_id = nullptr;
    // With no message class given, this asks for the store's default receive folder.
    EXPECT_EQ(store->GetReceiveFolder(nullptr, MAPI_UNICODE, &bytes, &folder_id, nullptr), S_OK);
    ULONG type = 0;
    LPUNKNOWN object = nullptr;
    EXPECT_EQ(store->OpenEntry(bytes, folder_id, nullptr, 0, &type, &object), S_OK);
    // MAPI allocated the id, so it goes back through MAPIFreeBuffer, and only after OpenEntry has
    // used it.
    MAPIFreeBuffer(folder_id);
    EXPECT_EQ(type, MAPI_FOLDER);
    // OpenEntry gives a plain IUnknown; the cast holds only because the type was reported as a
    // folder.
    auto* folder = static_cast<LPMAPIFOLDER>(object);
    LPMAPITABLE table = nullptr;
    EXPECT_EQ(folder->GetContentsTable(MAPI_UNICODE, &table), S_OK);
    // The table is used after this, so it must not depend on the caller's reference to the folder.
    folder->Release();
    // One sort key and no categories: delivery time, falling.
    SizedSSortOrderSet(1, order) = {1, 0, 0, {{PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND}}};
    EXPECT_EQ(table->SortTable(reinterpret_cast<LPSSortOrderSet>(&order), 0), S_OK);
    // The caller's tags decide which value stands at which index of a row.
    EXPECT_EQ(table->SetColumns(columns, 0), S_OK);
    return table;
  }

  // Sender and entry id of each message of a store, newest first.
  std::vector<Row> Messages(const std::u16string& store_name) {
    std::vector<Row> out;
    LPMDB store = OpenStore(store_name);
    // A store that does not exist gives an empty list, the same as one without messages.
    if (!store) return out;
    SizedSPropTagArray(2, columns) = {2, {PR_SENDER_NAME, PR_ENTRYID}};
    LPMAPITABLE table = Contents(store, reinterpret_cast<LPSPropTagArray>(&columns));
    LPSRowSet rows = nullptr;
    // Up to 100 rows in one call; messages beyond that would be left out.
    EXPECT_EQ(table->QueryRows(100, 0, &rows), S_OK);
    for (ULONG i = 0; i < rows->cRows; ++i) {
      const SPropValue* v = rows->aRow[i].lpProps;
      out.push_back(
          {v[0].Value.lpszW, {v[1].Value.bin.lpb, v[1].Value.bin.lpb + v[1].Value.bin.cb}});
    }
    // Safe to free now, because the loop has copied each name and id.
    FreeProws(rows);
    table->Release();
    store->Release();
    return out;
  }

  // Flags of 0 open the message for reading only, and MAPI_MODIFY allows changes. The checks here
  // are not fatal, so the result can be null after a failure.
  LPMESSAGE Open(LPMDB store, Row& message, ULONG flags) {
    ULONG type = 0;
    LPUNKNOWN object = nullptr;
    HRESULT result = store->OpenEntry(ULONG(message.entry.size()),
                                      reinterpret_cast<LPENTRYID>(message.entry.data()), nullptr,
                                      flags, &type, &object);
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(type, MAPI_MESSAGE);
    return static_cast<LPMESSAGE>(object);
  }

  harness::Device device_;
  LPMAPISESSION session_ = nullptr;
};

// The second message for Work adds no second store, and SMS and MMS are listed though nothing was
// sent to them.
TEST_F(Mapi, TheStoresAreSmsMmsAndOneAnAccountInTheOrderTheyAppeared) {
  Phone({"mail", "in", "Work", "bob@example.org", "Lunch"});
  Phone({"mail", "in", "ActiveSync", "ann@example.org", "Minutes"});
  Phone({"mail", "in", "Work", "bob@example.org", "Again"});
  std::vector<std::u16string> names;
  for (const Row& row : Stores()) names.push_back(row.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"SMS", u"MMS", u"Work", u"ActiveSync"}));

  // An id of plausible length that belongs to no store must be refused, not taken for the nearest
  // one.
  std::vector<BYTE> bogus(16, 0x5A);
  LPMDB store = nullptr;
  EXPECT_EQ(session_->OpenMsgStore(0, ULONG(bogus.size()),
                                   reinterpret_cast<LPENTRYID>(bogus.data()), nullptr, 0, &store),
            MAPI_E_NOT_FOUND);
}

TEST_F(Mapi, TheContentsTableGivesTheNewestFirstInTheColumnsAskedFor) {
  Phone({"sms", "in", "+441111", "first"});
  Phone({"sms", "in", "+442222", "second"});
  Phone({"sms", "in", "+443333", "third"});
  LPMDB store = OpenStore(u"SMS");
  ASSERT_NE(store, nullptr);
  // PR_DISPLAY_NAME is not a message's: it comes as an error value.
  SizedSPropTagArray(6, columns) = {
      6,
      {PR_SUBJECT, PR_MESSAGE_FLAGS, PR_DISPLAY_NAME, PR_SENDER_EMAIL_ADDRESS,
       PR_MESSAGE_DELIVERY_TIME, PR_SENDER_NAME}};
  LPMAPITABLE table = Contents(store, reinterpret_cast<LPSPropTagArray>(&columns));
  std::vector<std::u16string> subjects;
  // The largest value, so that the first row passes the comparison whatever its time.
  uint64_t previous = ~0ull;
  for (;;) {
    LPSRowSet rows = nullptr;
    ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
    if (rows->cRows == 0) {
      FreeProws(rows);
      break;
    }
    const SRow& row = rows->aRow[0];
    // A column without a value still takes its place, so the indexes below hold for each row.
    ASSERT_EQ(row.cValues, 6u);
    EXPECT_EQ(row.lpProps[0].ulPropTag, PR_SUBJECT);
    subjects.push_back(row.lpProps[0].Value.lpszW);
    EXPECT_EQ(row.lpProps[1].Value.ul, 0u);  // unread
    // The tag keeps the property's id but changes its type to PT_ERROR, and the value then holds
    // the error code. A reader must check the tag before it uses the string.
    EXPECT_EQ(row.lpProps[2].ulPropTag, CHANGE_PROP_TYPE(PR_DISPLAY_NAME, PT_ERROR));
    EXPECT_EQ(row.lpProps[2].Value.err, MAPI_E_NOT_FOUND);
    // The sender was asked for last, so it is value 5.
    std::u16string sender = row.lpProps[5].Value.lpszW;
    // The address holds the number between angle brackets, as the lock screen reads it.
    EXPECT_EQ(std::u16string(row.lpProps[3].Value.lpszW), u"\"" + sender + u"\" <" + sender + u">");
    const FILETIME& t = row.lpProps[4].Value.ft;
    // The high half is widened before the shift; shifting 32 bits within a 32-bit value would be
    // undefined.
    uint64_t time = uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime;
    // Equal times are allowed, since messages sent this quickly may share one. The subjects
    // checked below still have to come in strict order.
    EXPECT_LE(time, previous);
    previous = time;
    FreeProws(rows);
  }
  EXPECT_EQ(subjects, (std::vector<std::u16string>{u"third", u"second", u"first"}));
  table->Release();
  store->Release();
}

TEST_F(Mapi, AContactsMessageCarriesTheContactsNameAndTheNumber) {
  // Added before the message, so the sender can be matched to a contact by number.
  Phone({"contact", "add", "Ann Smith", "+441111"});
  Phone({"sms", "in", "+441111", "hello"});
  LPMDB store = OpenStore(u"SMS");
  SizedSPropTagArray(2, columns) = {2, {PR_SENDER_NAME, PR_SENDER_EMAIL_ADDRESS}};
  LPMAPITABLE table = Contents(store, reinterpret_cast<LPSPropTagArray>(&columns));
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 1u);
  EXPECT_EQ(std::u16string(rows->aRow[0].lpProps[0].Value.lpszW), u"Ann Smith");
  // The name takes the number's place between the quotes, but the number stays between the angle
  // brackets for a reader to find.
  EXPECT_EQ(std::u16string(rows->aRow[0].lpProps[1].Value.lpszW), u"\"Ann Smith\" <+441111>");
  FreeProws(rows);
  table->Release();
  store->Release();
}

TEST_F(Mapi, MarkingAMessageReadNeedsWriteAccessAndLowersTheCounts) {
  Phone({"sms", "in", "+441111", "one"});
  Phone({"sms", "in", "+442222", "two"});
  const WCHAR* sms = u"System\\State\\Messages\\SMS\\Unread";
  // The count is kept in both hives, and both must move together when a message is read.
  EXPECT_EQ(ReadCount(HKEY_CURRENT_USER, sms), 2u);
  EXPECT_EQ(ReadCount(HKEY_LOCAL_MACHINE, sms), 2u);
  // Newest first, so messages[0] is "two" from +442222, the sender the trace line below names.
  std::vector<Row> messages = Messages(u"SMS");
  ASSERT_EQ(messages.size(), 2u);
  LPMDB store = OpenStore(u"SMS");

  SPropValue read{};
  read.ulPropTag = PR_MESSAGE_FLAGS;
  read.Value.ul = MSGFLAG_READ;
  LPMESSAGE look = Open(store, messages[0], 0);
  // The message was opened without MAPI_MODIFY, so the change must be refused.
  EXPECT_EQ(look->SetProps(1, &read, nullptr), MAPI_E_NO_ACCESS);
  look->Release();

  LPMESSAGE message = Open(store, messages[0], MAPI_MODIFY);
  SizedSPropTagArray(2, tags) = {2, {PR_MESSAGE_FLAGS, PR_DISPLAY_NAME}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  // One property is missing, so the call returns a warning and not S_OK. It still fills both
  // values, and the array must be freed.
  EXPECT_EQ(message->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &values),
            MAPI_W_ERRORS_RETURNED);
  EXPECT_EQ(count, 2u);
  // Still 0, which also shows that the refused SetProps changed nothing.
  EXPECT_EQ(values[0].Value.ul, 0u);
  MAPIFreeBuffer(values);
  EXPECT_EQ(message->SetProps(1, &read, nullptr), S_OK);
  message->Release();
  store->Release();
  // The count falls from 2 to 1 on SetProps alone; no SaveChanges is called.
  EXPECT_EQ(ReadCount(HKEY_CURRENT_USER, sms), 1u);
  EXPECT_EQ(ReadCount(HKEY_LOCAL_MACHINE, sms), 1u);
  // The pattern is a regular expression, so the plus sign is escaped and the message id is left
  // open.
  EXPECT_TRUE(device_.WaitTrace(
      R"("ev":"message","op":"flags","store":"SMS","id":\d+,"from":"\+442222","flags":1)"));
}

TEST_F(Mapi, TheMessagingProgramShowsAMessageAndTheUserHasReadIt) {
  Phone({"mms", "in", "+445555", "a picture"});
  const WCHAR* mms = u"System\\State\\Messages\\MMS\\Unread";
  EXPECT_EQ(ReadCount(HKEY_CURRENT_USER, mms), 1u);
  EXPECT_NE(device_.PhoneOut({"notifications"}).find(R"("title":"MMS","html":"+445555")"),
            std::string::npos);
  std::vector<Row> messages = Messages(u"MMS");
  ASSERT_EQ(messages.size(), 1u);
  // Only the entry id is passed, without a store or a session, so the id itself must lead to the
  // right store.
  EXPECT_EQ(MailDisplayMessage(reinterpret_cast<LPENTRYID>(messages[0].entry.data()),
                               ULONG(messages[0].entry.size())),
            S_OK);
  // Showing the message marks it as read. The flags in the trace below are 17, which is 1 for read
  // and 16 for attachments.
  EXPECT_EQ(ReadCount(HKEY_CURRENT_USER, mms), 0u);
  // An MMS keeps its parts as attachments: reading it keeps that flag.
  EXPECT_TRUE(device_.WaitTrace(
      R"("ev":"message","op":"display","store":"MMS","id":\d+,"from":"\+445555","flags":17)"));
  // Reading the message also takes its notification away, leaving an empty list.
  EXPECT_EQ(device_.PhoneOut({"notifications"}), "[]\n");
  std::vector<BYTE> gone = messages[0].entry;
  // Flips one bit of the last byte, which gives an id of the right length that names no message.
  gone.back() ^= 0x40;
  EXPECT_EQ(MailDisplayMessage(reinterpret_cast<LPENTRYID>(gone.data()), ULONG(gone.size())),
            MAPI_E_NOT_FOUND);
}

TEST_F(Mapi, TheDeviceCountsUnreadMessagesOfEveryKind) {
  Phone({"mail", "in", "Work", "Bob Smith <bob@example.org>", "Lunch"});
  Phone({"mail", "in", "ActiveSync", "ann@example.org", "Minutes"});
  Phone({"mail", "in", "Home", "cat@example.org", "Hello"});
  // The number is a count of waiting voicemails, not a message.
  Phone({"voicemail", "3"});
  const std::u16string root = u"System\\State\\Messages\\";
  // All three mails count in the total. The other count leaves out the one for ActiveSync and so
  // is 2.
  EXPECT_EQ(ReadCount(HKEY_CURRENT_USER, (root + u"TotalEmail\\Unread").c_str()), 3u);
  EXPECT_EQ(ReadCount(HKEY_CURRENT_USER, (root + u"OtherEmail\\Unread").c_str()), 2u);
  EXPECT_EQ(ReadCount(HKEY_CURRENT_USER, (root + u"VMail\\Total\\Unread").c_str()), 3u);
  WCHAR account[32] = {};
  RegistryGetString(HKEY_CURRENT_USER, u"System\\State\\Messages", u"Last Received Account",
                    account, 32);
  // Home was the last account to receive a mail.
  EXPECT_EQ(std::u16string(account), u"Home");
  std::vector<Row> work = Messages(u"Work");
  ASSERT_EQ(work.size(), 1u);
  EXPECT_EQ(work[0].name, u"Bob Smith");

  EXPECT_EQ(device_.PhoneOut({"read", "mail"}), "{\"read\":3}\n");
  EXPECT_EQ(ReadCount(HKEY_CURRENT_USER, (root + u"TotalEmail\\Unread").c_str()), 0u);
  EXPECT_EQ(ReadCount(HKEY_CURRENT_USER, (root + u"OtherEmail\\Unread").c_str()), 0u);
  // The mails are already read, and the three voicemails are not counted here, so nothing is left
  // to mark.
  EXPECT_EQ(device_.PhoneOut({"read", "all"}), "{\"read\":0}\n");
}

TEST_F(Mapi, LongTextsAndOddSendersArriveWholeAndStayOutOfTheTrace) {
  std::string text(100000, 'x');
  // Quotes, a control character and angle brackets: characters that would upset the trace or the
  // address if they were not escaped.
  std::string sender = "\"Bob\" \x01<+44>";
  Phone({"sms", "in", sender, text});
  LPMDB store = OpenStore(u"SMS");
  SizedSPropTagArray(2, columns) = {2, {PR_SUBJECT, PR_SENDER_NAME}};
  LPMAPITABLE table = Contents(store, reinterpret_cast<LPSPropTagArray>(&columns));
  LPSRowSet rows = nullptr;
  ASSERT_EQ(table->QueryRows(1, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 1u);
  // Compares lengths only; a text cut short on its way through the store would show here.
  EXPECT_EQ(std::u16string(rows->aRow[0].lpProps[0].Value.lpszW).size(), text.size());
  EXPECT_EQ(std::u16string(rows->aRow[0].lpProps[1].Value.lpszW), utf::ToUtf16(sender));
  FreeProws(rows);
  table->Release();
  store->Release();
  // Four of the letters in a row would mean that message text had reached the trace.
  for (const std::string& line : device_.Trace()) EXPECT_EQ(line.find("xxxx"), std::string::npos);
  EXPECT_TRUE(device_.WaitTrace(R"("from":"\\"Bob\\" \\u0001<\+44>")"));

  // 100000 characters were taken above, but 1100000 are refused, as are an account name with a
  // line break and an empty sender.
  EXPECT_NE(device_.Phone({"sms", "in", "+44", std::string(1100000, 'y')}), 0);
  EXPECT_NE(device_.Phone({"mail", "in", "Bad\naccount", "a@b", "x"}), 0);
  EXPECT_NE(device_.Phone({"sms", "in", "", "no sender"}), 0);
}

TEST_F(Mapi, TheScreenNotificationFollowsItsClassOptions) {
  const WCHAR* sms_class = u"ControlPanel\\Notifications\\{A877D65B-239C-47a7-9304-0D347F580408}";
  DWORD options = 0;
  ASSERT_EQ(RegistryGetDWORD(HKEY_CURRENT_USER, sms_class, u"Options", &options), S_OK);
  // This bit has to be set to begin with, or clearing it below would prove nothing.
  EXPECT_TRUE(options & 8);
  // Clears that one bit and keeps the others, so a change in behaviour can only come from it.
  ASSERT_TRUE(SetDword(HKEY_CURRENT_USER, sms_class, u"Options", options & ~8u));
  Phone({"sms", "in", "+441111", "quiet"});
  EXPECT_EQ(device_.PhoneOut({"notifications"}), "[]\n");
  ASSERT_TRUE(SetDword(HKEY_CURRENT_USER, sms_class, u"Options", options));
  Phone({"sms", "in", "+442222", "shown"});
  // With the options put back, the next message is announced again.
  EXPECT_NE(device_.PhoneOut({"notifications"}).find(R"("title":"Text Message","html":"+442222")"),
            std::string::npos);
}

// Does not use the fixture, whose SetUp demands a logon that succeeds.
TEST(MapiStore, AStoreThatCannotBeOpenedRefusesTheLogonAndTheDeviceRunsOn) {
  harness::Device device;
  // The device must be stopped before its files are changed under it.
  device.Halt();
  // The log and shared memory files go too, so that nothing of the old database remains beside the
  // overwritten one.
  std::filesystem::remove(device.folder() + "/data.db-wal");
  std::filesystem::remove(device.folder() + "/data.db-shm");
  // The temporary stream truncates the file and closes it at the end of the statement, before the
  // device boots.
  std::ofstream(device.folder() + "/data.db") << std::string(4096, '\x7f');
  ASSERT_TRUE(device.Boot({}));
  LPMAPISESSION session = nullptr;
  EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session), MAPI_E_LOGON_FAILED);
  EXPECT_EQ(session, nullptr);
  EXPECT_NE(device.Phone({"sms", "in", "+44", "lost?"}), 0);
  // The refused message must not be counted. This is a real 0, as a read that sets nothing would
  // leave the helper's preset.
  EXPECT_EQ(ReadCount(HKEY_CURRENT_USER, u"System\\State\\Messages\\SMS\\Unread"), 0u);
  // The registry still answers, so the loss stays within the message stores.
  EXPECT_EQ(device.Phone({"reg", "get", "HKLM\\System\\State\\Phone"}), 0);
}

}  // namespace
