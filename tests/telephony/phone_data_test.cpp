// The phone's data as programs read it: contacts through Pocket Outlook, the SIM phone book with
// its notifications, the call log database, wave-out tones and the emergency numbers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/harness/harness.h"
#include "tests/imaging/encoders.h"

namespace {

// Checks the phone's data through the Windows Mobile calls a program would make, against a device
// the fixture boots with a stepped clock. Tests set things up from the host side with Phone()
// commands (contacts, SIM entries, calls, clock) and read the result back in-process through the
// API. ContactsTest adds a small address book and a Pocket Outlook object that still has to be
// logged on. The SIM and wave-out callbacks report through file-level globals, so those tests wait
// with harness::Pump before they look at what arrived.
class PhoneDataTest : public ::testing::Test {
 protected:
  // Static because the options are needed in the constructor's initializer list, before device_
  // exists. The wave-out test depends on stepped time: it moves 499 ms, sees nothing, then moves
  // the last one.
  static harness::BootOptions Stepped() {
    harness::BootOptions o;
    o.stepped = true;
    return o;
  }
  PhoneDataTest() : device_(Stepped()) {}
  // The boot is checked here and not in the constructor because a fatal ASSERT needs a void
  // function; failing here also skips the test body.
  void SetUp() override { ASSERT_TRUE(device_.booted()); }

  // For commands that must succeed. The ASSERT returns from this helper and not from the test, so
  // the test body runs on after a failure. Commands expected to be refused go to device_.Phone
  // directly. args must not be empty, since args[0] names the failure.
  void Phone(const std::vector<std::string>& args) { ASSERT_EQ(device_.Phone(args), 0) << args[0]; }
  void Advance(uint64_t ms) { Phone({"clock", "advance", std::to_string(ms)}); }
  std::string HostFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = device_.folder() + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to a command that reads the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path;
  }

  harness::Device device_;
};

// ---- contacts

class ContactsTest : public PhoneDataTest {
 protected:
  // Leaves app_ created but not logged on, because one test checks what a search does in that
  // state; tests call Logon themselves. Bob's number is stored with spaces and a plus sign so that
  // matching has to look past the formatting.
  void SetUp() override {
    PhoneDataTest::SetUp();
    picture_ = fixtures::Jpeg(40, 20, 200, 40, 40);
    Phone({"contact", "add", "Alice", "5551234567", "--email", "alice@example.com", "--picture",
           HostFile("alice.jpg", picture_)});
    Phone({"contact", "add", "Bob", "+44 20 7946 0958"});
    Phone({"contact", "add", "Rescue", "112"});
    ASSERT_EQ(CoInitializeEx(nullptr, 0), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp2,
                               reinterpret_cast<LPVOID*>(&app_)),
              S_OK);
  }
  // Runs even when SetUp failed part way, hence the null check. The object has to be released
  // before COM is shut down.
  void TearDown() override {
    if (app_) app_->Release();
    CoUninitialize();
  }

  // The file-as name of what the search finds, "" for nothing.
  std::u16string Found(const char16_t* text, DWORD flags, CEPROPID* property = nullptr) {
    // A successful search hands over a reference and QueryInterface adds another, so both pointers
    // are released. The BSTR belongs to the caller and is copied into out before it is freed.
    IItem* item = nullptr;
    if (FindMatchingContact(app_, text, flags, &item, property) != S_OK) return u"";
    IContact* contact = nullptr;
    EXPECT_EQ(item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact)), S_OK);
    BSTR name = nullptr;
    EXPECT_EQ(contact->get_FileAs(&name), S_OK);
    std::u16string out = name;
    SysFreeString(name);
    contact->Release();
    item->Release();
    return out;
  }

  std::vector<uint8_t> picture_;
  IPOutlookApp2* app_ = nullptr;
};

TEST_F(ContactsTest, ANumberAddressOrNameFindsItsContact) {
  IItem* item = nullptr;
  EXPECT_EQ(FindMatchingContact(app_, u"5551234567", FMCF_FINDPHONE, &item, nullptr),
            E_FAIL);  // not logged on
  ASSERT_EQ(app_->Logon(0), S_OK);
  // Long numbers compare by their ending: "1234567" has seven digits and matches the end of
  // 5551234567, while "234567" has six and finds nothing. Short numbers must be equal, so "9112"
  // misses although it ends in 112. The flags choose the fields searched: an address finds nothing
  // under FMCF_FINDPHONE, and flags of 0 find nothing at all.
  struct Case {
    const char16_t* text;
    DWORD flags;
    const char16_t* found;
  } cases[] = {
      {u"5551234567", FMCF_FINDPHONE, u"Alice"},
      {u"+15551234567", FMCF_FINDPHONE, u"Alice"},    // with the country code
      {u"(555) 123-4567", FMCF_FINDPHONE, u"Alice"},  // written otherwise
      {u"1234567", FMCF_FINDPHONE, u"Alice"},         // the last seven digits
      {u"234567", FMCF_FINDPHONE, u""},               // too few to be sure
      {u"+442079460958", FMCF_FINDPHONE, u"Bob"},
      {u"112", FMCF_FINDPHONE, u"Rescue"},  // short numbers match exactly
      {u"9112", FMCF_FINDPHONE, u""},
      {u"unknown", FMCF_FINDPHONE, u""},
      {u"", FMCF_FINDPHONE, u""},
      {u"ALICE@example.com", FMCF_FINDEMAIL, u"Alice"},
      {u"alice@example.com", FMCF_FINDPHONE, u""},
      {u"bob", FMCF_FINDFILEAS, u"Bob"},
      {u"5551234567", 0, u""},
  };
  for (const Case& c : cases) {
    // Narrowed one character at a time for the failure message, which works because the texts in
    // the table are plain ASCII.
    std::u16string text = c.text;
    EXPECT_EQ(Found(c.text, c.flags), c.found) << std::string(text.begin(), text.end());
  }
  CEPROPID property = 0;
  // With two kinds of search allowed, the property tells which field matched. It is the mobile
  // number, so that is where "contact add" files the number it is given.
  EXPECT_EQ(Found(u"5551234567", FMCF_FINDPHONE | FMCF_FINDEMAIL, &property), u"Alice");
  EXPECT_EQ(property, PIMPR_MOBILE_TELEPHONE_NUMBER);
}

TEST_F(ContactsTest, AContactGivesItsPropertiesAndItsPicture) {
  ASSERT_EQ(app_->Logon(0), S_OK);
  IItem* item = nullptr;
  ASSERT_EQ(FindMatchingContact(app_, u"5551234567", FMCF_FINDPHONE, &item, nullptr), S_OK);
  // The last id is one the contact does not have. The call as a whole still succeeds and marks the
  // gap in that value's wFlags, so a caller must check the flag before using a value.
  const CEPROPID ids[] = {PIMPR_FILEAS, PIMPR_MOBILE_TELEPHONE_NUMBER, PIMPR_EMAIL1_ADDRESS,
                          0x7777001F};
  CEPROPVAL* values = nullptr;
  ULONG size = 0;
  // Starting from a null buffer, CEDB_ALLOWREALLOC lets the call allocate from the heap passed in.
  // The caller frees the block from that same heap, after the last use of the strings.
  ASSERT_EQ(item->GetProps(ids, CEDB_ALLOWREALLOC, 4, &values, &size, GetProcessHeap()), S_OK);
  EXPECT_EQ(std::u16string(values[0].val.lpwstr), u"Alice");
  EXPECT_EQ(std::u16string(values[1].val.lpwstr), u"5551234567");
  EXPECT_EQ(std::u16string(values[2].val.lpwstr), u"alice@example.com");
  EXPECT_EQ(values[3].wFlags & CEDB_PROPNOTFOUND, CEDB_PROPNOTFOUND);
  HeapFree(GetProcessHeap(), 0, values);

  IStream* stream = nullptr;
  ASSERT_EQ(item->OpenProperty(PIMPR_PICTURE, GENERIC_READ, &stream), S_OK);
  std::span<const BYTE> bytes = stream->Bytes();
  // The picture must come back byte for byte as the JPEG that was added, not decoded and encoded
  // again.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), picture_);
  stream->Release();

  IContact* contact = nullptr;
  ASSERT_EQ(item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact)), S_OK);
  // The id is taken before the item is released and then used to open the contact afresh, which
  // shows that it stands for the contact and not for the object that gave it.
  LONG oid = 0;
  ASSERT_EQ(contact->get_Oid(&oid), S_OK);
  contact->Release();
  item->Release();

  IItem* again = nullptr;
  ASSERT_EQ(app_->GetItemFromOidEx(CEOID(oid), 0, &again), S_OK);
  again->Release();
  EXPECT_EQ(app_->GetItemFromOidEx(0x12345, 0, &again), E_INVALIDARG);
  // Rescue was added without a picture, so opening that property fails. The refused QueryInterface
  // after it gives out no reference, so the item is all that needs releasing.
  ASSERT_EQ(FindMatchingContact(app_, u"112", FMCF_FINDPHONE, &item, nullptr), S_OK);
  EXPECT_EQ(item->OpenProperty(PIMPR_PICTURE, GENERIC_READ, &stream), E_FAIL);  // none
  EXPECT_EQ(item->QueryInterface(IID_IPOutlookApp2, reinterpret_cast<void**>(&contact)),
            E_NOINTERFACE);
  item->Release();
}

TEST_F(PhoneDataTest, AContactsPictureIsBoundedAndItsNameNeeded) {
  // 8 << 20 is 8,388,608, so the file is 8,388,609 bytes, one byte over 8 MiB.
  std::vector<uint8_t> huge((8u << 20) + 1, 0xFF);
  EXPECT_NE(device_.Phone(
                {"contact", "add", "Huge", "5551234567", "--picture", HostFile("huge.jpg", huge)}),
            0);
  EXPECT_NE(device_.Phone({"contact", "add", "", "5551234567"}), 0);
}

// ---- the SIM

std::mutex g_sim_lock;
// Filled by the callback and polled by the test's Pump condition, both under g_sim_lock. Arrival
// order matters, because the test checks the notes by index.
std::vector<std::pair<DWORD, DWORD>> g_sim_notes;  // code, entry

// param must be the 42 given to SimInitialize. The entry number is copied out, so nothing holds on
// to data after the callback returns.
void SimNoted(DWORD code, const void* data, DWORD size, DWORD param) {
  std::lock_guard<std::mutex> guard(g_sim_lock);
  EXPECT_EQ(size, sizeof(SIMPBECHANGE));
  EXPECT_EQ(param, 42u);
  g_sim_notes.push_back({code, static_cast<const SIMPBECHANGE*>(data)->dwEntry});
}

TEST_F(PhoneDataTest, TheSimPhoneBookIsReadByEntryAndTellsOfChanges) {
  HSIM sim = nullptr;
  ASSERT_EQ(SimInitialize(SIM_INIT_SIMCARD_NOTIFICATIONS, SimNoted, 42, &sim), S_OK);
  // No entry is named, so the command picks one: the notification reports 1. Dave's is placed at
  // 200 to leave a gap between them.
  Phone({"sim", "add", "5551234", "Carol"});
  Phone({"sim", "add", "+15557654321", "Dave", "--entry", "200"});
  ASSERT_TRUE(harness::Pump([] {
    std::lock_guard<std::mutex> guard(g_sim_lock);
    return g_sim_notes.size() == 2;
  }));
  EXPECT_EQ(g_sim_notes[0], std::make_pair(DWORD(SIM_NOTIFY_PBE_STORED), DWORD(1)));
  EXPECT_EQ(g_sim_notes[1], std::make_pair(DWORD(SIM_NOTIFY_PBE_STORED), DWORD(200)));

  DWORD used = 0, total = 0;
  ASSERT_EQ(SimGetPhonebookStatus(sim, SIM_PBSTORAGE_SIM, &used, &total), S_OK);
  EXPECT_EQ(used, 2u);
  EXPECT_EQ(total, 250u);
  // cbSize must be set before the read, as the call checks it.
  SIMPHONEBOOKENTRY entry{};
  entry.cbSize = sizeof entry;
  ASSERT_EQ(SimReadPhonebookEntry(sim, SIM_PBSTORAGE_SIM, 200, &entry), S_OK);
  EXPECT_EQ(std::u16string(entry.lpszAddress), u"+15557654321");
  EXPECT_EQ(std::u16string(entry.lpszText), u"Dave");
  // Valid entries run from 1 to the total of 250. Entry 2 is in range but empty and gives "not
  // found"; 0 and 251 lie outside and give "invalid index".
  EXPECT_EQ(SimReadPhonebookEntry(sim, SIM_PBSTORAGE_SIM, 2, &entry), SIM_E_NOTFOUND);  // sparse
  EXPECT_EQ(SimReadPhonebookEntry(sim, SIM_PBSTORAGE_SIM, 0, &entry), SIM_E_INVALIDINDEX);
  EXPECT_EQ(SimReadPhonebookEntry(sim, SIM_PBSTORAGE_SIM, 251, &entry), SIM_E_INVALIDINDEX);
  // Entry 1 exists, so the wrong structure size is what gets this read refused.
  entry.cbSize = 4;
  EXPECT_EQ(SimReadPhonebookEntry(sim, SIM_PBSTORAGE_SIM, 1, &entry), E_INVALIDARG);

  // The number has 41 digits and the command must turn it down.
  EXPECT_NE(device_.Phone({"sim", "add", std::string(41, '5'), "Long"}), 0);
  ASSERT_EQ(SimDeinitialize(sim), S_OK);
  // Once closed, the handle is refused by a second close and by other calls alike.
  EXPECT_EQ(SimDeinitialize(sim), E_INVALIDARG);
  EXPECT_EQ(SimGetPhonebookStatus(sim, SIM_PBSTORAGE_SIM, &used, &total), E_INVALIDARG);
}

// ---- the call log

struct Logged {
  // The two halves of the FILETIME joined into one number, so that start times compare directly.
  uint64_t start = 0;
  // A missed call has flags of 0, so -1 keeps a record with no flags property from passing as one.
  LONG flags = -1;
  std::u16string number, name, tag;
  WORD properties = 0;
};

// Reads the log from start to end into plain structs, so tests need not deal with the database
// buffer. Problems are reported with EXPECT, and what was read is still returned.
std::vector<Logged> ReadCallLog() {
  std::vector<Logged> out;
  CEGUID volume{};
  WCHAR name[] = u"pim.vol";
  EXPECT_TRUE(CeMountDBVolEx(&volume, name, nullptr, OPEN_EXISTING));
  // Descending by start time puts the newest call at index 0.
  SORTORDERSPECEX sort{};
  sort.wVersion = 2;
  sort.wNumProps = 1;
  sort.rgPropID[0] = CALLLOG_PROP_START;
  sort.rgdwFlags[0] = CEDB_SORT_DESCENDING;
  CEOID oid = 0;
  WCHAR db_name[] = u"clog.db";
  // CEDB_AUTOINCREMENT moves to the next record after each read; without it the loop below would
  // read the first record again and again.
  HANDLE db =
      CeOpenDatabaseInSession(nullptr, &volume, &oid, db_name, &sort, CEDB_AUTOINCREMENT, nullptr);
  EXPECT_NE(db, INVALID_HANDLE_VALUE);
  BYTE* buffer = nullptr;
  DWORD size = 0;
  WORD count = 0;
  // A null property list asks for the whole record, and count comes back as the number of
  // properties it holds. The buffer is passed back in on each turn, so strings are copied into
  // Logged before the next read overwrites them.
  while (CeReadRecordPropsEx(db, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size, nullptr)) {
    Logged l;
    l.properties = count;
    auto* values = reinterpret_cast<CEPROPVAL*>(buffer);
    for (WORD i = 0; i < count; ++i) {
      const CEPROPVAL& v = values[i];
      if (v.propid == CALLLOG_PROP_START)
        l.start = uint64_t(v.val.filetime.dwHighDateTime) << 32 | v.val.filetime.dwLowDateTime;
      if (v.propid == CALLLOG_PROP_FLAGS) l.flags = v.val.lVal;
      if (v.propid == CALLLOG_PROP_NUMBER) l.number = v.val.lpwstr;
      if (v.propid == CALLLOG_PROP_NAME) l.name = v.val.lpwstr;
      if (v.propid == CALLLOG_PROP_NUMBER_TAG) l.tag = v.val.lpwstr;
    }
    out.push_back(l);
  }
  // A failed read would end the loop as well; the last error tells a real end of the log from a
  // failure. It is read before the calls below can change it.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_ITEMS));
  HeapFree(GetProcessHeap(), 0, buffer);
  CloseHandle(db);
  return out;
}

TEST_F(PhoneDataTest, TheCallLogHoldsMissedReceivedAndDialledCallsNewestFirst) {
  Phone({"contact", "add", "Alice", "5551234567"});
  // Splits each step at its first space: "in 5551234567" runs as call, in, 5551234567, and
  // "hangup" as call, hangup. A second passes after each call.
  auto call = [&](const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
      std::vector<std::string> args = {"call"};
      size_t space = step.find(' ');
      args.push_back(step.substr(0, space));
      if (space != std::string::npos) args.push_back(step.substr(space + 1));
      Phone(args);
    }
    Advance(1000);
  };
  // The clock is set ten minutes on before each call, so the start times differ and the order of
  // the log is certain.
  Phone({"clock", "set", "2026-03-01T09:00:00"});
  call({"in 5551234567", "hangup"});  // missed, from Alice
  Phone({"clock", "set", "2026-03-01T09:10:00"});
  call({"in 5559876543", "answer", "hangup"});  // received
  Phone({"clock", "set", "2026-03-01T09:20:00"});
  call({"out 5551234567", "answer", "hangup"});  // dialled
  Phone({"clock", "set", "2026-03-01T09:30:00"});
  // Run directly because the helper above splits a step into two arguments at most, and this one
  // needs three.
  ASSERT_EQ(device_.Phone({"call", "in", "5550000000", "--withheld"}), 0);
  Phone({"call", "hangup"});  // missed, withheld

  std::vector<Logged> log = ReadCallLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].flags & 3, 0);
  EXPECT_EQ(log[0].number, u"");
  EXPECT_EQ(log[0].properties, 3);  // no number, name or tag
  // Index 1 is the 09:20 call, index 2 the one from 09:10 and index 3 the first, from 09:00. An
  // answered incoming call has just the connected flag, and a missed one has neither.
  EXPECT_EQ(log[1].flags, LONG(CALLLOG_OUTGOING | CALLLOG_CONNECTED));
  EXPECT_EQ(log[1].name, u"Alice");
  EXPECT_EQ(log[1].tag, u"m");
  EXPECT_EQ(log[2].flags, LONG(CALLLOG_CONNECTED));
  EXPECT_EQ(log[2].number, u"5559876543");
  EXPECT_EQ(log[3].flags, 0);
  EXPECT_EQ(log[3].name, u"Alice");
  for (size_t i = 1; i < log.size(); ++i) EXPECT_GT(log[i - 1].start, log[i].start);
  // The calls at 09:00 and 09:30 went unanswered, which makes two.
  EXPECT_NE(
      device_.PhoneOut({"reg", "get", "HKCU\\System\\State\\Phone", "Missed Call Count"}).find("2"),
      std::string::npos);

  CEGUID volume{};
  WCHAR other[] = u"other.vol", db_name[] = u"other.db";
  EXPECT_FALSE(CeMountDBVolEx(&volume, other, nullptr, OPEN_EXISTING));
  // The name with a leading backslash opens the same volume. Within it, a database that does not
  // exist fails on open with "file not found".
  WCHAR pim[] = u"\\pim.vol";
  ASSERT_TRUE(CeMountDBVolEx(&volume, pim, nullptr, OPEN_EXISTING));
  EXPECT_EQ(CeOpenDatabaseInSession(nullptr, &volume, nullptr, db_name, nullptr, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(PhoneDataTest, AReadIntoABufferTooSmallFailsUnlessItMayGrow) {
  Phone({"call", "in", "5551234567"});
  Phone({"call", "hangup"});
  CEGUID volume{};
  WCHAR name[] = u"pim.vol", db_name[] = u"clog.db";
  ASSERT_TRUE(CeMountDBVolEx(&volume, name, nullptr, OPEN_EXISTING));
  HANDLE db = CeOpenDatabaseInSession(nullptr, &volume, nullptr, db_name, nullptr, 0, nullptr);
  ASSERT_NE(db, INVALID_HANDLE_VALUE);
  // Eight bytes cannot hold the record, and with flags of 0 the call may not replace the buffer,
  // so it has to fail.
  BYTE small[8];
  BYTE* buffer = small;
  DWORD size = sizeof small;
  WORD count = 0;
  EXPECT_EQ(CeReadRecordPropsEx(db, 0, &count, nullptr, &buffer, &size, nullptr), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // Without auto-increment the same record is read again.
  CEPROPID wanted[] = {CALLLOG_PROP_NUMBER};
  count = 1;
  // Cleared because buffer still points at the stack array, which must be neither reallocated nor
  // passed to HeapFree.
  buffer = nullptr;
  size = 0;
  CEOID first = CeReadRecordPropsEx(db, CEDB_ALLOWREALLOC, &count, wanted, &buffer, &size, nullptr);
  EXPECT_NE(first, 0u);
  // Passes in the block the first read allocated, so there is still one buffer to free at the end.
  EXPECT_EQ(CeReadRecordPropsEx(db, CEDB_ALLOWREALLOC, &count, wanted, &buffer, &size, nullptr),
            first);
  EXPECT_EQ(std::u16string(reinterpret_cast<CEPROPVAL*>(buffer)->val.lpwstr), u"5551234567");
  HeapFree(GetProcessHeap(), 0, buffer);
  CloseHandle(db);
  EXPECT_TRUE(CeUnmountDBVol(&volume));
}

// ---- wave-out

std::atomic<int> g_done{0};

// Counts finished buffers and nothing else: opening and closing the stream also send messages
// here. The 7 is the instance value given to waveOutOpen.
void WaveDone(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
  if (message == WOM_DONE && instance == 7) ++g_done;
}

TEST_F(PhoneDataTest, AToneStreamPlaysItsFrequenciesAndHandsTheBufferBack) {
  WAVEFORMAT_MIDI format{};
  format.wfx.wFormatTag = WAVE_FORMAT_MIDI;
  format.wfx.nChannels = 1;
  format.wfx.nBlockAlign = 8;
  format.wfx.cbSize = 10;
  format.USecPerQuarterNote = 100000;
  format.TicksPerQuarterNote = 10;
  HWAVEOUT stream = nullptr;
  ASSERT_EQ(
      waveOutOpen(&stream, WAVE_MAPPER, &format.wfx, DWORD_PTR(WaveDone), 7, CALLBACK_FUNCTION),
      MMRESULT(MMSYSERR_NOERROR));
  DWORD volume = 0;
  ASSERT_EQ(waveOutGetVolume(stream, &volume), MMRESULT(MMSYSERR_NOERROR));
  EXPECT_EQ(volume, 0xFFFFFFFFu);
  // Each 16-bit half is one channel's volume; 0x7FFF is 32767, the figure the trace must show.
  ASSERT_EQ(waveOutSetVolume(stream, 0x7FFF7FFF), MMRESULT(MMSYSERR_NOERROR));

  // The two tones start together. The delta on the third message holds them before the first one
  // ends, and the fourth follows with no delay.
  WAVEFORMAT_MIDI_MESSAGE messages[4] = {{0, 0x207F0000u | 1209},
                                         {0, 0x207F0000u | 697},
                                         {5, 0x307F0000u | 1209},
                                         {0, 0x307F0000u | 697}};
  WAVEHDR header{};
  header.lpData = reinterpret_cast<LPSTR>(messages);
  header.dwBufferLength = sizeof messages;
  // A header must be prepared before it is written; the refused write leaves it usable for the
  // proper sequence below.
  EXPECT_EQ(waveOutWrite(stream, &header, sizeof header), MMRESULT(WAVERR_UNPREPARED));
  ASSERT_EQ(waveOutPrepareHeader(stream, &header, sizeof header), MMRESULT(MMSYSERR_NOERROR));
  ASSERT_EQ(waveOutWrite(stream, &header, sizeof header), MMRESULT(MMSYSERR_NOERROR));
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"tone\",\"hz\":\\[1209,697\\],\"ms\":500,\"volume\":32767"));
  // A stream with a buffer still playing cannot be closed, and the refusal must not disturb the
  // playback.
  EXPECT_EQ(waveOutClose(stream), MMRESULT(WAVERR_STILLPLAYING));
  // One millisecond short of the 500 in the trace. Pumping for a while gives a callback that came
  // too early the chance to show itself.
  Advance(499);
  harness::PumpFor(50);
  EXPECT_EQ(g_done, 0);
  Advance(1);
  ASSERT_TRUE(harness::Pump([] { return g_done == 1; }));
  EXPECT_EQ(header.dwFlags & WHDR_DONE, WHDR_DONE);
  ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMRESULT(MMSYSERR_NOERROR));
  EXPECT_EQ(volume, 0xFFFFFFFFu);  // the device's stays
  // The header is unprepared while the stream is still open, then the stream is closed, which now
  // succeeds.
  EXPECT_EQ(waveOutUnprepareHeader(stream, &header, sizeof header), MMRESULT(MMSYSERR_NOERROR));
  EXPECT_EQ(waveOutClose(stream), MMRESULT(MMSYSERR_NOERROR));

  // Consistent 16-bit mono PCM (8000 samples of 2 bytes make 16000 bytes a second), so it is the
  // format itself that is refused.
  WAVEFORMATEX pcm{1, 1, 8000, 16000, 2, 16, 0};
  EXPECT_EQ(waveOutOpen(&stream, WAVE_MAPPER, &pcm, 0, 0, CALLBACK_NULL),
            MMRESULT(WAVERR_BADFORMAT));
}

TEST_F(PhoneDataTest, TheEmergencyNumbersAreTheProfilesOrByDefault112And911) {
  // The list is a run of terminated strings closed by an empty one: "112" takes 0 to 3, "911"
  // takes 4 to 7, and index 8 holds the final zero. That makes nine characters, so a buffer of 8
  // is refused.
  WCHAR list[16];
  ASSERT_EQ(SHGetEmergencyCallList(list, 16), S_OK);
  EXPECT_EQ(std::u16string(list), u"112");
  EXPECT_EQ(std::u16string(list + 4), u"911");
  EXPECT_EQ(list[8], 0);
  EXPECT_EQ(SHGetEmergencyCallList(list, 8), E_INVALIDARG);
}

}  // namespace
