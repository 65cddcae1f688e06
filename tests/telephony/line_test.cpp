// The line devices as a program uses them: line apps and lines, incoming and outgoing calls
// through their states with the caller id, privileges, call waiting, data calls, the phone device.
#include <cstring>
#include <string>

#include "tests/telephony/line_fixture.h"

namespace {

using line_test::LineMessage;
using line_test::LineTest;
using line_test::Received;
using line_test::TextAt;

TEST_F(LineTest, TheLineDevicesAreTheCellularLineAndPacketData) {
  HLINEAPP app = Init();
  DWORD version = 0;
  LINEEXTENSIONID extension;
  // Negotiation picks the highest version both sides support: an upper limit of 0x20000 gives
  // 0x20000, one of 0x10004 gives 0x10004. A range starting at 0x30000 has nothing in common with
  // the device.
  EXPECT_EQ(lineNegotiateAPIVersion(app, 0, 0x10003, 0x20000, &version, &extension), 0);
  EXPECT_EQ(version, 0x20000u);
  EXPECT_EQ(lineNegotiateAPIVersion(app, 0, 0x10003, 0x10004, &version, &extension), 0);
  EXPECT_EQ(version, 0x10004u);
  EXPECT_EQ(lineNegotiateAPIVersion(app, 0, 0x30000, 0x40000, &version, &extension),
            LINEERR_INCOMPATIBLEAPIVERSION);
  // The devices are numbered 0 and 1, so 2 is the first bad one.
  EXPECT_EQ(lineNegotiateAPIVersion(app, 2, 0x10003, 0x20000, &version, &extension),
            LINEERR_BADDEVICEID);
  EXPECT_EQ(lineNegotiateAPIVersion(app + 99, 0, 0x10003, 0x20000, &version, &extension),
            LINEERR_INVALAPPHANDLE);

  struct Case {
    DWORD device;
    const char16_t* name;
    DWORD media;
  } cases[] = {{0, u"Cellular Line", 0x1E}, {1, u"Cellular Packet Data", LINEMEDIAMODE_DATAMODEM}};
  for (const Case& c : cases) {
    // Room for the fixed structure and the strings placed behind it; the alignment allows the
    // bytes to be used as the structure.
    alignas(8) BYTE buffer[292] = {};
    auto* caps = reinterpret_cast<LINEDEVCAPS*>(buffer);
    caps->dwTotalSize = sizeof buffer;
    ASSERT_EQ(lineGetDevCaps(app, c.device, 0x20000, 0, caps), 0);
    EXPECT_EQ(TextAt(caps, caps->dwLineNameSize, caps->dwLineNameOffset), c.name);
    EXPECT_EQ(caps->dwMediaModes, c.media);
    EXPECT_EQ(caps->dwNumAddresses, 1u);
    // Equal sizes mean that nothing was left out for lack of room.
    EXPECT_EQ(caps->dwNeededSize, caps->dwUsedSize);
  }
  // Only the fixed part fits: the name is left out and the needed size says how much more.
  LINEDEVCAPS small{};
  small.dwTotalSize = sizeof small;
  ASSERT_EQ(lineGetDevCaps(app, 0, 0x20000, 0, &small), 0);
  EXPECT_EQ(small.dwLineNameSize, 0u);
  // The name needs 14 characters of two bytes, its terminating zero included, so 28 bytes on top
  // of the structure.
  EXPECT_EQ(small.dwNeededSize, sizeof small + sizeof(u"Cellular Line"));
  // Less than the fixed part is an error, unlike the case above, where just the name did not fit.
  small.dwTotalSize = 8;
  EXPECT_EQ(lineGetDevCaps(app, 0, 0x20000, 0, &small), LINEERR_STRUCTURETOOSMALL);

  HLINE line = 0;
  EXPECT_EQ(lineOpen(app, 0, &line, 0x20000, 0, 0, LINECALLPRIVILEGE_OWNER, 0, nullptr),
            LINEERR_INVALMEDIAMODE);
  // Device 1 carries packet data alone, so a request for voice is refused there.
  EXPECT_EQ(lineOpen(app, 1, &line, 0x20000, 0, 0, LINECALLPRIVILEGE_OWNER,
                     LINEMEDIAMODE_INTERACTIVEVOICE, nullptr),
            LINEERR_INVALMEDIAMODE);
  // 0x9 contains the bit 8, which is no privilege; 6 below is monitor (2) plus owner (4) and is
  // accepted.
  EXPECT_EQ(lineOpen(app, 0, &line, 0x20000, 0, 0, 0x9, 0x14, nullptr), LINEERR_INVALPRIVSELECT);
  EXPECT_EQ(lineOpen(app, 0, &line, 0x20000, 0, 0, 6, 0x14, nullptr), 0);
  EXPECT_EQ(lineClose(line), 0);
  // The handle ends with the first close.
  EXPECT_EQ(lineClose(line), LINEERR_INVALLINEHANDLE);
}

TEST_F(LineTest, AnIncomingCallRingsWithItsCallerIdAndThePhoneAnswersIt) {
  Init();
  // The instance value 77 comes back with the line's messages, which tells a program with several
  // lines which one is meant.
  Open(LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER, 77);
  HCALL call = Call({"in", "5551234567", "--name", "Alice Net"});
  ASSERT_NE(call, 0u);
  LineMessage offering;
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_OFFERING, 0, &offering));
  EXPECT_EQ(offering.instance, 77u);
  // The line was opened for ownership too, yet it is told it merely monitors: one program owns the
  // incoming call.
  EXPECT_EQ(offering.p3, LINECALLPRIVILEGE_MONITOR);  // the phone program owns it
  LineMessage info;
  ASSERT_TRUE(WaitMessage(LINE_CALLINFO, &info));
  EXPECT_EQ(info.device, call);
  EXPECT_EQ(info.p1, LINECALLINFOSTATE_CALLERID);

  alignas(8) BYTE buffer[1328] = {};
  auto* ci = reinterpret_cast<LINECALLINFO*>(buffer);
  ci->dwTotalSize = sizeof buffer;
  // The structure's strings follow it in the buffer and are reached through their size and offset.
  ASSERT_EQ(lineGetCallInfo(call, ci), 0);
  EXPECT_EQ(ci->dwCallerIDFlags, LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME);
  EXPECT_EQ(TextAt(ci, ci->dwCallerIDSize, ci->dwCallerIDOffset), u"5551234567");
  EXPECT_EQ(TextAt(ci, ci->dwCallerIDNameSize, ci->dwCallerIDNameOffset), u"Alice Net");
  EXPECT_EQ(TextAt(ci, ci->dwAppNameSize, ci->dwAppNameOffset), u"cprog.exe");
  EXPECT_EQ(ci->dwMediaMode, LINEMEDIAMODE_INTERACTIVEVOICE);
  EXPECT_EQ(ci->dwOrigin, LINECALLORIGIN_EXTERNAL);

  // Remembers how many messages there are, so the waits below match later ones alone.
  size_t before = Received().size();
  Call({"answer"});
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_ACCEPTED, before));
  LineMessage connected;
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_CONNECTED, before, &connected));
  // p3 names a privilege when the line first hears of a call; 0 means that it has not changed.
  EXPECT_EQ(connected.p3, 0u);  // the line knew the call already
  Call({"hangup"});
  LineMessage ended;
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_DISCONNECTED, before, &ended));
  EXPECT_EQ(ended.p2, LINEDISCONNECTMODE_NORMAL);
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_IDLE, before));
  // The call's handle can still be queried after it has gone idle.
  EXPECT_EQ(State(call), LINECALLSTATE_IDLE);

  // The trace must show the whole path of the call, from offering to idle, under its id and
  // number.
  for (const char* state : {"offering", "accepted", "connected", "disconnected", "idle"})
    EXPECT_TRUE(device_.WaitTrace("\"ev\":\"call\",\"id\":" + std::to_string(call) +
                                  ",\"number\":\"5551234567\",\"state\":\"" + state + "\""))
        << state;
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"call-op\",\"op\":\"answer\",.*\"by\":\"cprog.exe\""));
}

TEST_F(LineTest, WithheldAndOutOfAreaCallersComeWithoutANumber) {
  Init();
  Open(LINECALLPRIVILEGE_MONITOR, 1);
  struct Case {
    const char* option;
    DWORD flags;
  } cases[] = {{"--withheld", LINECALLPARTYID_BLOCKED}, {"--outofarea", LINECALLPARTYID_OUTOFAREA}};
  for (const Case& c : cases) {
    // The command is given a number in both cases; what is checked is that it does not reach the
    // program.
    HCALL call = Call({"in", "5551234567", c.option});
    ASSERT_TRUE(WaitState(call, LINECALLSTATE_OFFERING));
    alignas(8) BYTE buffer[1328] = {};
    auto* ci = reinterpret_cast<LINECALLINFO*>(buffer);
    ci->dwTotalSize = sizeof buffer;
    ASSERT_EQ(lineGetCallInfo(call, ci), 0);
    // An exact comparison: the address and name flags must not be set beside the reason.
    EXPECT_EQ(ci->dwCallerIDFlags, c.flags) << c.option;
    EXPECT_EQ(ci->dwCallerIDSize, 0u) << c.option;
    EXPECT_NE(device_.PhoneOut({"calls"}).find("\"number\":\"\",\"name\":\"Unknown\""),
              std::string::npos);
    // Ends the call before the next case, so the next one arrives on a free line.
    Call({"hangup"});
    ASSERT_TRUE(WaitState(call, LINECALLSTATE_IDLE));
  }
}

TEST_F(LineTest, AMonitorTakesOwnershipBeforeItDropsACall) {
  Init();
  Open(LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER, 5);
  HCALL call = Call({"in", "5551234567"});
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_OFFERING));
  // Opening the line with the owner privilege is not enough; ownership of this call still lies
  // with the phone program.
  EXPECT_EQ(lineDrop(call, nullptr, 0), LINEERR_NOTOWNER);
  EXPECT_EQ(lineSetCallPrivilege(call, 0x8), LINEERR_INVALCALLPRIVILEGE);
  ASSERT_EQ(lineSetCallPrivilege(call, LINECALLPRIVILEGE_OWNER), 0);
  DWORD privilege = 0;
  // Taking over ownership changes the privilege but not the state of the call.
  EXPECT_EQ(State(call, &privilege), LINECALLSTATE_OFFERING);
  EXPECT_EQ(privilege, LINECALLPRIVILEGE_OWNER);

  // The drop runs asynchronously: a positive result is a request number, not success. The outcome
  // comes later in LINE_REPLY, with that number in p1 and 0 in p2 when it worked.
  LONG request = lineDrop(call, nullptr, 0);
  ASSERT_GT(request, 0);
  LineMessage reply, ended;
  ASSERT_TRUE(WaitMessage(LINE_REPLY, &reply));
  EXPECT_EQ(reply.p1, DWORD_PTR(request));
  EXPECT_EQ(reply.p2, 0u);
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_DISCONNECTED, 0, &ended));
  // A call dropped while it is still offered ends as rejected; one hung up after connecting ends
  // as normal.
  EXPECT_EQ(ended.p2, LINEDISCONNECTMODE_REJECT);
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_IDLE));
  // "@test" is this process, where calls answered by the phone program are traced as cprog.exe.
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"call-op\",\"op\":\"drop\",\"id\":" + std::to_string(call) +
                        ",\"number\":\"5551234567\",\"by\":\"@test\""));
  // A rejected call that never connected is a missed one.
  EXPECT_NE(
      device_.PhoneOut({"reg", "get", "HKCU\\System\\State\\Phone", "Missed Call Count"}).find("1"),
      std::string::npos);
  EXPECT_EQ(lineDrop(0x7777, nullptr, 0), LINEERR_INVALCALLHANDLE);
}

TEST_F(LineTest, ACallMadeOnALineWithoutPrivilegesDialsRingsAndConnects) {
  HLINEAPP app = Init();
  Open(LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER, 1);
  // A line without privileges can still place calls. The instance values 1 and 2 tell the two
  // lines apart further down.
  HLINE dialler = Open(LINECALLPRIVILEGE_NONE, 2);

  alignas(8) BYTE out[256] = {};
  auto* translated = reinterpret_cast<LINETRANSLATEOUTPUT*>(out);
  translated->dwTotalSize = sizeof out;
  // The dialable form keeps the plus sign and the digits and drops spaces, brackets and the
  // hyphen; the displayable form stays as typed.
  ASSERT_EQ(lineTranslateAddress(app, 0, 0x20000, u"+1 (555) 765-4321", 0, 0, translated), 0);
  std::u16string dialable =
      TextAt(translated, translated->dwDialableStringSize, translated->dwDialableStringOffset);
  EXPECT_EQ(dialable, u"+15557654321");
  EXPECT_EQ(TextAt(translated, translated->dwDisplayableStringSize,
                   translated->dwDisplayableStringOffset),
            u"+1 (555) 765-4321");

  // The parameters as the dial pad's service builds them: the displayable text at offset 180.
  alignas(8) BYTE block[180 + 64] = {};
  // One block of 244 bytes: the structure in front and the text at byte 180. Sizes and offsets are
  // in bytes, so "Bob" with its terminating zero counts as 8.
  auto* params = reinterpret_cast<LINECALLPARAMS*>(block);
  params->dwTotalSize = sizeof block;
  params->dwBearerMode = LINEBEARERMODE_VOICE;
  params->dwMediaMode = LINEMEDIAMODE_INTERACTIVEVOICE;
  params->dwCallParamFlags = LINECALLPARAMFLAGS_IDLE;
  params->dwAddressMode = LINEADDRESSMODE_DIALABLEADDR;
  params->dwDisplayableAddressSize = sizeof(u"Bob");
  params->dwDisplayableAddressOffset = 180;
  std::memcpy(block + 180, u"Bob", sizeof(u"Bob"));
  HCALL call = 0;
  LONG request = lineMakeCall(dialler, &call, dialable.c_str(), 0, params);
  ASSERT_GT(request, 0);
  // The handle is already filled in when the call returns, before the reply to the request has
  // arrived.
  ASSERT_NE(call, 0u);

  LineMessage dialing;
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_DIALING, 0, &dialing));
  LineMessage reply;
  ASSERT_TRUE(WaitMessage(LINE_REPLY, &reply));
  EXPECT_EQ(reply.p1, DWORD_PTR(request));
  // Both lines hear of it; the program that dialled owns it (privileges are the program's).
  int heard = 0;
  // Collects a bit for each line: 1 for the monitoring one, 2 for the dialling one and 4 for any
  // other. The sum 3 therefore means both heard of it and nobody else did.
  for (const LineMessage& m : Received())
    if (m.message == LINE_CALLSTATE && m.p1 == LINECALLSTATE_DIALING &&
        m.p3 == LINECALLPRIVILEGE_OWNER)
      heard |= m.instance == 1 ? 1 : m.instance == 2 ? 2 : 4;
  EXPECT_EQ(heard, 3);
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"dial\",\"id\":" + std::to_string(call) +
                        ",\"number\":\"\\+15557654321\",\"media\":\"voice\",\"by\":\"@test\""));

  // The device's clock is stepped, so the network's progress is driven by hand: 300 ms to
  // proceeding, another 500 ms to ringing.
  Advance(300);
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_PROCEEDING));
  Advance(500);
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_RINGBACK));
  Call({"answer"});  // the far end picks up
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_CONNECTED));
  ASSERT_GT(lineDrop(call, nullptr, 0), 0);
  ASSERT_TRUE(WaitState(call, LINECALLSTATE_IDLE));

  HCALL none = 0;
  EXPECT_EQ(lineMakeCall(dialler, &none, u"", 0, nullptr), LINEERR_INVALPARAM);
  // The text would run from 240 to 248, past the 244 bytes given in dwTotalSize.
  params->dwDisplayableAddressOffset = 240;  // past the block
  EXPECT_EQ(lineMakeCall(dialler, &none, u"5551234", 0, params), LINEERR_INVALCALLPARAMS);
}

TEST_F(LineTest, ASecondCallWaitsAndAnsweringItHoldsTheFirst) {
  Init();
  Open(LINECALLPRIVILEGE_MONITOR, 1);
  HCALL first = Call({"in", "5551234567"});
  Call({"answer"});
  ASSERT_TRUE(WaitState(first, LINECALLSTATE_CONNECTED));
  HCALL second = Call({"in", "5559876543"});
  ASSERT_TRUE(WaitState(second, LINECALLSTATE_OFFERING));
  EXPECT_EQ(State(first), LINECALLSTATE_CONNECTED);
  // The refusal is seen in the command's exit code, so the device is asked directly here and not
  // through Call, which expects success.
  EXPECT_NE(device_.Phone({"call", "in", "5550000000"}), 0);  // two voice calls at most

  Call({"answer"});
  ASSERT_TRUE(WaitState(first, LINECALLSTATE_ONHOLD));
  ASSERT_TRUE(WaitState(second, LINECALLSTATE_CONNECTED));
  auto value = [&](const char* name) {
    return device_.PhoneOut({"reg", "get", "HKLM\\System\\State\\Phone", name});
  };
  // The listing shows the value in decimal: 0x10000 | 0x4000 is 81920.
  EXPECT_NE(value("Status").find(std::to_string(0x10000 | 0x4000)), std::string::npos);
  EXPECT_NE(value("Active Call Count").find("2"), std::string::npos);

  // Needed because the first call has been connected once already: without the mark, the wait for
  // its return to CONNECTED would match the old message.
  size_t before = Received().size();
  Call({"hold"});  // swaps
  ASSERT_TRUE(WaitState(second, LINECALLSTATE_ONHOLD, before));
  ASSERT_TRUE(WaitState(first, LINECALLSTATE_CONNECTED, before));
  // After the swap the first call is the connected one, so it ends and the second stays on hold.
  Call({"hangup"});  // the connected one
  ASSERT_TRUE(WaitState(first, LINECALLSTATE_IDLE));
  EXPECT_EQ(State(second), LINECALLSTATE_ONHOLD);
  // With no connected call left, the same command ends the held one.
  Call({"hangup"});
  ASSERT_TRUE(WaitState(second, LINECALLSTATE_IDLE));
  EXPECT_NE(value("Status").find("\"data\": 0"), std::string::npos);
}

TEST_F(LineTest, DataCallsAreAnsweredByTheModemAndBusyNumbersEnd) {
  Init();
  Open(LINECALLPRIVILEGE_MONITOR, 1);
  HCALL data = Call({"in", "5551234567", "--data"});
  ASSERT_TRUE(WaitState(data, LINECALLSTATE_OFFERING));
  // The phone program's incoming dialog exists all the same, so the check is on its visibility and
  // not on its presence.
  HWND dialog = FindWindow(u"Dialog", u"Phone - Incoming...");
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowVisible(dialog));  // the modem takes data calls
  // Nobody answers here: a second of device time is enough for the modem to pick up.
  Advance(1000);
  ASSERT_TRUE(WaitState(data, LINECALLSTATE_CONNECTED));
  alignas(8) BYTE buffer[512] = {};
  auto* ci = reinterpret_cast<LINECALLINFO*>(buffer);
  ci->dwTotalSize = sizeof buffer;
  ASSERT_EQ(lineGetCallInfo(data, ci), 0);
  EXPECT_EQ(ci->dwMediaMode, LINEMEDIAMODE_DATAMODEM);
  Call({"hangup"});
  ASSERT_TRUE(WaitState(data, LINECALLSTATE_IDLE));

  HCALL busy = Call({"out", "5557654321"});
  ASSERT_TRUE(WaitState(busy, LINECALLSTATE_DIALING));
  Call({"hangup", "--busy"});
  ASSERT_TRUE(WaitState(busy, LINECALLSTATE_BUSY));
  // The busy state lasts 3000 ms of device time. One millisecond short of it, the messages are
  // pumped for a moment so that an early change would show, and the next millisecond must end the
  // call.
  Advance(2999);
  harness::PumpFor(50);
  EXPECT_EQ(State(busy), LINECALLSTATE_BUSY);
  Advance(1);
  LineMessage ended;
  ASSERT_TRUE(WaitState(busy, LINECALLSTATE_DISCONNECTED, 0, &ended));
  EXPECT_EQ(ended.p2, LINEDISCONNECTMODE_BUSY);
}

TEST_F(LineTest, CallsUnderWayAreCollectedWhenALineOpensAndAClosedLineHearsNoMore) {
  Init();
  // The call starts and is answered before a line is open, so the program has had no message about
  // it and has to ask for it.
  HCALL call = Call({"in", "5551234567"});
  Call({"answer"});
  HLINE line = Open(LINECALLPRIVILEGE_MONITOR, 1);
  alignas(8) BYTE buffer[64] = {};
  auto* list = reinterpret_cast<LINECALLLIST*>(buffer);
  list->dwTotalSize = sizeof buffer;
  ASSERT_EQ(lineGetNewCalls(line, 0, LINECALLSELECT_LINE, list), 0);
  ASSERT_EQ(list->dwCallsNumEntries, 1u);
  HCALL listed;
  // The handles lie at a byte offset inside the buffer, so one is copied out and not read through
  // a cast pointer.
  std::memcpy(&listed, buffer + list->dwCallsOffset, sizeof listed);
  EXPECT_EQ(listed, call);
  EXPECT_EQ(State(call), LINECALLSTATE_CONNECTED);

  ASSERT_EQ(lineClose(line), 0);
  Call({"hangup"});
  // Pumps for a while, since a message that must not come cannot be waited for. The list is empty
  // as a whole, so opening the line did not report the earlier call either.
  harness::PumpFor(100);
  EXPECT_TRUE(Received().empty());
  EXPECT_EQ(lineGetNewCalls(line, 0, LINECALLSELECT_LINE, list), LINEERR_INVALLINEHANDLE);
}

TEST_F(LineTest, ThePhoneDeviceFollowsTheCallAndKeepsItsLevels) {
  HPHONEAPP app = 0;
  DWORD devices = 0, version = 0x20000;
  PHONEINITIALIZEEXPARAMS params{};
  params.dwTotalSize = sizeof params;
  // This program gives no callback; it asks for an event, which comes back in the parameters.
  params.dwOptions = PHONEINITIALIZEEXOPTION_USEEVENT;
  ASSERT_EQ(phoneInitializeEx(&app, nullptr, nullptr, u"test", &devices, &version, &params), 0);
  EXPECT_EQ(devices, 1u);
  EXPECT_NE(params.Handles.hEvent, nullptr);
  LINEEXTENSIONID extension;
  ASSERT_EQ(phoneNegotiateAPIVersion(app, 0, 0x10003, 0x20000, &version, &extension), 0);
  HPHONE phone = 0;
  EXPECT_EQ(phoneOpen(app, 1, &phone, version, 0, 0, PHONEPRIVILEGE_OWNER), PHONEERR_BADDEVICEID);
  ASSERT_EQ(phoneOpen(app, 0, &phone, version, 0, 0, PHONEPRIVILEGE_OWNER), 0);

  // The hook switches in the order handset, speaker, headset, read afresh at each call.
  auto modes = [&] {
    PHONESTATUS s{};
    s.dwTotalSize = sizeof s;
    EXPECT_EQ(phoneGetStatus(phone, &s), 0);
    return std::vector<DWORD>{s.dwHandsetHookSwitchMode, s.dwSpeakerHookSwitchMode,
                              s.dwHeadsetHookSwitchMode};
  };
  const DWORD on = PHONEHOOKSWITCHMODE_MICSPEAKER, off = PHONEHOOKSWITCHMODE_ONHOOK;
  EXPECT_EQ(modes(), (std::vector<DWORD>{off, off, off}));
  Call({"in", "5551234567"});
  Call({"answer"});
  // Answering opens the handset. Turning the speaker on below closes the handset again, so one of
  // them is in use at a time.
  EXPECT_EQ(modes(), (std::vector<DWORD>{on, off, off}));
  Phone({"call", "speaker", "on"});
  EXPECT_EQ(modes(), (std::vector<DWORD>{off, on, off}));

  // Like lineDrop, the setters return a positive request number when they are accepted.
  EXPECT_GT(phoneSetGain(phone, PHONEHOOKSWITCHDEV_SPEAKER, 0x4000), 0);
  EXPECT_GT(phoneSetVolume(phone, PHONEHOOKSWITCHDEV_SPEAKER, 0xC000), 0);
  DWORD gain = 0;
  ASSERT_EQ(phoneGetGain(phone, PHONEHOOKSWITCHDEV_SPEAKER, &gain), 0);
  EXPECT_EQ(gain, 0x4000u);
  // Levels are kept for each device: setting the speaker's gain leaves the handset at 0x8000.
  ASSERT_EQ(phoneGetGain(phone, PHONEHOOKSWITCHDEV_HANDSET, &gain), 0);
  EXPECT_EQ(gain, 0x8000u);
  // Levels end at 0xFFFF, so 0x10000 is the first value refused.
  EXPECT_EQ(phoneSetGain(phone, PHONEHOOKSWITCHDEV_SPEAKER, 0x10000), PHONEERR_INVALPARAM);
  // 3 is handset (1) and speaker (2) together, and a level is set for one device at a time.
  EXPECT_EQ(phoneSetGain(phone, 3, 0x100), PHONEERR_INVALHOOKSWITCHDEV);
  // The volume 0xC000 set above, in decimal.
  EXPECT_TRUE(
      device_.WaitTrace("\"ev\":\"phone-level\",\"device\":2,\"kind\":\"volume\",\"value\":49152"));

  EXPECT_EQ(phoneClose(phone), 0);
  EXPECT_EQ(phoneGetGain(phone, PHONEHOOKSWITCHDEV_SPEAKER, &gain), PHONEERR_INVALPHONEHANDLE);
  EXPECT_EQ(phoneShutdown(app), 0);
  CloseHandle(params.Handles.hEvent);
}

class NoTelephonyTest : public LineTest {
 protected:
  NoTelephonyTest() : LineTest("pda") {}
};

TEST_F(NoTelephonyTest, ADeviceWithoutTelephonyHasNoLineNoPhoneAndNoSim) {
  // A local handle instead of the fixture's Init, which expects success. `app_` stays 0, and
  // TearDown has nothing to shut down.
  HLINEAPP app = 0;
  DWORD devices = 0, version = 0x20000;
  EXPECT_EQ(lineInitializeEx(&app, nullptr, line_test::Record, u"t", &devices, &version, nullptr),
            LINEERR_NODRIVER);
  HPHONEAPP phone = 0;
  EXPECT_EQ(phoneInitializeEx(&phone, nullptr, nullptr, u"t", &devices, &version, nullptr),
            PHONEERR_NODRIVER);
  HSIM sim = nullptr;
  EXPECT_EQ(SimInitialize(0, nullptr, 0, &sim), SIM_E_NOSIM);
  std::string out;
  // The network side refuses as well: the command fails, and the phone program has no incoming
  // dialog to show.
  EXPECT_NE(device_.Phone({"call", "in", "5551234567"}), 0);
  EXPECT_EQ(FindWindow(u"Dialog", u"Phone - Incoming..."), nullptr);
}

}  // namespace
