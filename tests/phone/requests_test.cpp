// phoned's requests: what a frame that does not decode gets, what the request tracer shows.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ipc/client.h"
#include "platform/ipc/describe.h"
#include "platform/registry/registry.h"
#include "platform/window/input.h"
#include "tests/harness/harness.h"

namespace {

std::vector<uint8_t> Bytes(const ipc::Writer& w) { return w.bytes(); }

TEST(RequestDecoding, RefusesWhatItsDeclarationDoesNotDescribe) {
  std::vector<uint8_t> good = Bytes(ipc::Encode(ipc::RegOpen::Args{1, u"Software", true}));
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  std::vector<uint8_t> short_by_one(good.begin(), good.end() - 1);
  ipc::Writer odd_string;  // a UTF-16 string of an odd byte count
  odd_string.U64(1).U32(3).Raw("abc", 3).U8(0);
  ipc::Writer huge_list;  // a count far beyond the bytes that follow
  huge_list.U32(0xFFFFFFFF).U32(1).I32(2).I32(3);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool decodes;
  };
  for (const Case& c : {Case{"as written", good, true}, Case{"a byte too many", trailing, false},
                        Case{"a byte short", short_by_one, false}, Case{"odd string", Bytes(odd_string), false}}) {
    ipc::RegOpen::Args args;
    EXPECT_EQ(ipc::Decode(c.bytes, args), c.decodes) << c.what;
  }
  ipc::InputPen::Args pen;
  EXPECT_FALSE(ipc::Decode(Bytes(huge_list), pen));
  EXPECT_TRUE(pen.points.empty());
}

TEST(RequestTracer, NamesEachFieldAndShowsByteBlobsByTheirLengthOnly) {
  ipc::RegSetValue::Args set{1, u"SavedPassword", {REG_BINARY, {0xde, 0xad, 0xbe, 0xef}}};
  std::vector<uint8_t> bytes = Bytes(ipc::Encode(set));
  EXPECT_EQ(ipc::DescribeRequest(uint16_t(ipc::Request::RegSetValue), bytes.data(), bytes.size()),
            "RegSetValue key=1 name=\"SavedPassword\" value={type=3 data=<4 bytes>}");
  EXPECT_EQ(ipc::DescribeRequest(uint16_t(ipc::Request::RegSetValue), bytes.data(), 3),
            "RegSetValue (malformed, 3 bytes)");
  EXPECT_EQ(ipc::DescribeRequest(999, nullptr, 0), "request 999 (unknown)");
  ipc::WindowDestroy::Reply destroyed{0, {{0x10004, 2, 0, -1}}};
  EXPECT_EQ(ipc::Describe(destroyed), "error=0 msgs=[{hwnd=65540 message=2 wparam=0 lparam=-1}]");
}

// A connection of its own to the device's socket, frame by frame.
class RawConnection {
 public:
  explicit RawConnection(const std::string& folder) {
    std::string path = folder + "/" + ipc::kSocketName;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  // Sends a request and returns its reply's payload; nullopt when the connection ended instead.
  std::optional<std::vector<uint8_t>> Ask(uint16_t type, const std::vector<uint8_t>& payload) {
    ipc::FrameHeader h{uint32_t(payload.size()), type, ipc::kWantsReply, ++seq_};
    if (::send(fd_, &h, sizeof h, MSG_NOSIGNAL) != ssize_t(sizeof h)) return std::nullopt;
    if (!payload.empty() && ::send(fd_, payload.data(), payload.size(), MSG_NOSIGNAL) != ssize_t(payload.size()))
      return std::nullopt;
    for (;;) {
      ipc::FrameHeader reply{};
      if (!Read(&reply, sizeof reply)) return std::nullopt;
      std::vector<uint8_t> body(reply.size);
      if (!Read(body.data(), body.size())) return std::nullopt;
      if ((reply.flags & ipc::kIsReply) && reply.seq == seq_) return body;
    }
  }

  uint32_t ErrorOf(uint16_t type, const std::vector<uint8_t>& payload) {
    auto reply = Ask(type, payload);
    if (!reply) return 0xFFFFFFFF;
    ipc::Reader r(*reply);
    return r.U32();
  }

 private:
  bool Read(void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
      ssize_t n = ::recv(fd_, p, size, 0);
      if (n <= 0) return false;
      p += n;
      size -= size_t(n);
    }
    return true;
  }

  int fd_ = -1;
  uint32_t seq_ = 0;
};

struct Requests : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(device.booted()); }
  harness::BootOptions Traced() {
    harness::BootOptions o;
    o.trace_requests = true;
    return o;
  }
  std::string Log() const {
    std::ifstream in(device.folder() + "/phoned.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Waits until phoned.log has `text` (phoned writes it as it serves).
  bool LogHas(const std::string& text) const {
    for (int i = 0; i < 200; ++i) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  harness::Device device{Traced()};
};

TEST_F(Requests, AFrameThatDoesNotDecodeIsRefusedAndTheConnectionGoesOn) {
  RawConnection c(device.folder());
  ASSERT_TRUE(c.ok());
  std::ifstream key_file(device.folder() + "/" + ipc::kToolKeyName);
  std::vector<uint8_t> key(std::istreambuf_iterator<char>(key_file), {});
  ASSERT_EQ(c.ErrorOf(uint16_t(ipc::Request::Hello), Bytes(ipc::Encode(ipc::Hello::Args{u"@raw", key}))), 0u);
  std::vector<uint8_t> open = Bytes(ipc::Encode(ipc::RegOpen::Args{1, u"Software", true}));
  std::vector<uint8_t> truncated(open.begin(), open.end() - 2);
  EXPECT_EQ(c.ErrorOf(uint16_t(ipc::Request::RegOpen), truncated), uint32_t(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(c.ErrorOf(999, {}), uint32_t(ERROR_INVALID_FUNCTION));
  EXPECT_EQ(c.ErrorOf(uint16_t(ipc::Request::RegOpen), open), 0u);
  EXPECT_TRUE(device.WaitTrace("\"text\":\"malformed request\",\"request\":\"RegOpen\""));
}

TEST_F(Requests, TheTracerShowsRequestsByNameAndKeepsSecretsAndHiddenInputOut) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const BYTE digest[] = {0x5e, 0xc7, 0xe7, 0x00};
  ASSERT_EQ(RegSetValueEx(key, u"SavedPassword", 0, REG_BINARY, digest, sizeof digest), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(LogHas("<- RegSetValue key="));
  EXPECT_TRUE(LogHas("name=\"SavedPassword\" value={type=3 data=<4 bytes>}"));
  EXPECT_TRUE(LogHas("-> RegSetValue error=0"));

  SetInputTraceHidden(TRUE);
  ASSERT_EQ(device.Phone({"key", "5"}), 0);
  EXPECT_TRUE(LogHas("<- InputKey\n"));
  EXPECT_EQ(Log().find("InputKey vk="), std::string::npos);
  SetInputTraceHidden(FALSE);
  ASSERT_EQ(device.Phone({"key", "5"}), 0);
  EXPECT_TRUE(LogHas("<- InputKey vk=53 hold_ms=0"));
}

}  // namespace
