// phoned's requests: what a frame that does not decode gets, what the request tracer shows.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ipc/client.h"
#include "platform/ipc/describe.h"
#include "platform/registry/registry.h"
#include "platform/window/input.h"
#include "tests/harness/harness.h"

namespace {

// Returns a copy, so the bytes outlive a temporary writer such as the one ipc::Encode gives.
std::vector<uint8_t> Bytes(const ipc::Writer& w) { return w.bytes(); }

TEST(RequestDecoding, RefusesWhatItsDeclarationDoesNotDescribe) {
  std::vector<uint8_t> good = Bytes(ipc::Encode(ipc::RegOpen::Args{1, u"Software", true}));
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  std::vector<uint8_t> short_by_one(good.begin(), good.end() - 1);
  ipc::Writer odd_string;  // a UTF-16 string of an odd byte count
  // The count of 3 matches the three bytes after it and the last field is there too, so only the
  // half code unit can make this frame fail, not a wrong total length.
  odd_string.U64(1).U32(3).Raw("abc", 3).U8(0);
  ipc::Writer huge_list;  // a count far beyond the bytes that follow
  // Twelve bytes follow a count of 4294967295, so the count has to be held against what is left in
  // the frame before it is believed.
  huge_list.U32(0xFFFFFFFF).U32(1).I32(2).I32(3);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool decodes;
  };
  for (const Case& c :
       {Case{"as written", good, true}, Case{"a byte too many", trailing, false},
        Case{"a byte short", short_by_one, false}, Case{"odd string", Bytes(odd_string), false}}) {
    // Fresh for each case, so a refused frame cannot pass on fields decoded by the case before.
    ipc::RegOpen::Args args;
    EXPECT_EQ(ipc::Decode(c.bytes, args), c.decodes) << c.what;
  }
  ipc::InputPen::Args pen;
  EXPECT_FALSE(ipc::Decode(Bytes(huge_list), pen));
  // A refused list also leaves no entries behind for a caller to pick up.
  EXPECT_TRUE(pen.points.empty());
}

TEST(RequestTracer, NamesEachFieldAndShowsByteBlobsByTheirLengthOnly) {
  ipc::RegSetValue::Args set{1, u"SavedPassword", {REG_BINARY, {0xde, 0xad, 0xbe, 0xef}}};
  std::vector<uint8_t> bytes = Bytes(ipc::Encode(set));
  EXPECT_EQ(ipc::DescribeRequest(uint16_t(ipc::Request::RegSetValue), bytes.data(), bytes.size()),
            "RegSetValue key=1 name=\"SavedPassword\" value={type=3 data=<4 bytes>}");
  // The same buffer cut to its first 3 bytes: the length shown is the one passed in, and no partly
  // decoded field is printed.
  EXPECT_EQ(ipc::DescribeRequest(uint16_t(ipc::Request::RegSetValue), bytes.data(), 3),
            "RegSetValue (malformed, 3 bytes)");
  EXPECT_EQ(ipc::DescribeRequest(999, nullptr, 0), "request 999 (unknown)");
  // Handles print in decimal, so 0x10004 becomes 65540 (65536 + 4), while lparam keeps its sign.
  ipc::WindowDestroy::Reply destroyed{0, {{0x10004, 2, 0, -1}}};
  EXPECT_EQ(ipc::Describe(destroyed), "error=0 msgs=[{hwnd=65540 message=2 wparam=0 lparam=-1}]");
}

// The error at the front of a reply to an untyped frame.
uint32_t ErrorOf(uint16_t type, const std::vector<uint8_t>& payload) {
  // The payload goes in raw, past the typed encoders, so that a test can send bytes no Encode
  // would produce.
  ipc::Writer w;
  w.Raw(payload.data(), payload.size());
  std::vector<uint8_t> reply;
  // A call that brings no reply gives 0xFFFFFFFF, which differs from each error code the tests
  // expect and from the 0 of success.
  if (!ipc::CallFrame(type, w, &reply)) return 0xFFFFFFFF;
  ipc::Reader r(reply);
  return r.U32();
}

struct Requests : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(device.booted()); }
  harness::BootOptions Traced() {
    harness::BootOptions o;
    o.trace_requests = true;
    return o;
  }
  // Opens the file anew on each call to see what was appended since; a log that is not there yet
  // reads as empty text.
  std::string Log() const {
    std::ifstream in(device.folder() + "/phoned.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Waits until phoned.log has `text` (phoned writes it as it serves).
  bool LogHas(const std::string& text) const {
    // Up to 200 looks with 10 ms between them, so missing text fails after about two seconds.
    for (int i = 0; i < 200; ++i) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Boots while the fixture is being constructed, before SetUp asks whether it worked; Traced()
  // uses no member, so calling it this early is fine.
  harness::Device device{Traced()};
};

TEST_F(Requests, AFrameThatDoesNotDecodeIsRefusedAndTheConnectionGoesOn) {
  std::vector<uint8_t> open = Bytes(ipc::Encode(ipc::RegOpen::Args{1, u"Software", true}));
  std::vector<uint8_t> truncated(open.begin(), open.end() - 2);
  EXPECT_EQ(ErrorOf(uint16_t(ipc::Request::RegOpen), truncated), uint32_t(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ErrorOf(999, {}), uint32_t(ERROR_INVALID_FUNCTION));
  // A well-formed frame after the two refused ones: it gets 0 only if phoned still answers.
  EXPECT_EQ(ErrorOf(uint16_t(ipc::Request::RegOpen), open), 0u);
  EXPECT_TRUE(device.WaitTrace("\"text\":\"malformed request\",\"request\":\"RegOpen\""));
}

TEST_F(Requests, TheTracerShowsRequestsByNameAndKeepsSecretsAndHiddenInputOut) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel", 0, nullptr, 0, 0,
                           nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const BYTE digest[] = {0x5e, 0xc7, 0xe7, 0x00};
  ASSERT_EQ(RegSetValueEx(key, u"SavedPassword", 0, REG_BINARY, digest, sizeof digest),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The key's number is not known here, so the line is looked for in two pieces, before and after
  // it.
  EXPECT_TRUE(LogHas("<- RegSetValue key="));
  EXPECT_TRUE(LogHas("name=\"SavedPassword\" value={type=3 data=<4 bytes>}"));
  EXPECT_TRUE(LogHas("-> RegSetValue error=0"));

  SetInputTraceHidden(TRUE);
  ASSERT_EQ(device.Phone({"key", "5"}), 0);
  // The newline right after the name shows that the line has no fields. Waiting for it also gives
  // the next check its meaning: the absence of "vk=" is tested once the key press is in the log.
  EXPECT_TRUE(LogHas("<- InputKey\n"));
  EXPECT_EQ(Log().find("InputKey vk="), std::string::npos);
  SetInputTraceHidden(FALSE);
  ASSERT_EQ(device.Phone({"key", "5"}), 0);
  // The same key press with hiding off: '5' is character code 53.
  EXPECT_TRUE(LogHas("<- InputKey vk=53 hold_ms=0"));
}

}  // namespace
