// Who is talking to phoned: the kernel says (the socket's peer), never the connection. A program
// of the device cannot simulate hardware, halt the device or move its clock, even claiming to be
// the phone command; it cannot end another program's windows nor get a host process killed; and
// a process phoned did not start is refused without the device's tool key.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "platform/ipc/protocol.h"
#include "tests/harness/harness.h"

namespace {

constexpr const char* kIntruder = "\\Program Files\\Test\\intruder.exe";
constexpr const char* kPeer = "\\Program Files\\Test\\peer.exe";
constexpr int kErrorBadExeFormat = 193;

class Identity : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.booted());
    ASSERT_TRUE(device_.InstallProgram(kIntruder, harness::TestProgram("intruder_program")));
  }
  // Runs the intruder and returns its "intruder" trace line.
  std::string Intrude(const std::vector<std::string>& args) {
    int64_t since = device_.LastTraceTime();
    EXPECT_NE(device_.Run(kIntruder, args), 0u);
    std::string line;
    EXPECT_TRUE(device_.WaitTrace("\"ev\":\"intruder\"", 5000, &line, since));
    return line;
  }
  static int Field(const std::string& line, const std::string& name) {
    std::smatch m;
    return std::regex_search(line, m, std::regex("\"" + name + "\":([0-9]+)")) ? std::stoi(m[1])
                                                                               : -1;
  }
  harness::Device device_;
};

// As itself, and having connected as the phone command with the device's own key in hand.
TEST_F(Identity, AProgramCannotSimulateHardwareHaltOrMoveTheClockWhateverItClaims) {
  std::string power = device_.PhoneOut({"power", "state"});
  int64_t since = device_.LastTraceTime();
  for (const char* mode : {"hardware", "claim"}) {
    SCOPED_TRACE(mode);
    std::string line = Intrude({mode});
    for (const char* request :
         {"InputKey", "InputPen", "PowerButton", "PowerBattery", "PowerTimeouts", "ClockSet",
          "ClockAdvance", "ClockSpeed", "WindowBoxAnswer", "WindowTable", "PhoneCall",
          "MessageArrive", "StateSet", "ReminderAdd", "Halt"})
      EXPECT_EQ(Field(line, request), ERROR_ACCESS_DENIED) << request << ": " << line;
  }
  EXPECT_EQ(device_.Phone({"windows"}), 0) << "the device is still up";
  EXPECT_EQ(device_.PhoneOut({"power", "state"}), power)
      << "no key, pen, button or battery got through";
  EXPECT_EQ(device_.PhoneOut({"calls"}).find("5551234567"), std::string::npos) << "no call came in";
  for (const std::string& l : device_.Trace(since))
    for (const char* ev :
         {"clock", "key", "pen", "power-button", "battery", "call", "message", "state", "reminder"})
      EXPECT_EQ(l.find("\"ev\":\"" + std::string(ev) + "\""), std::string::npos) << l;
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"refused\",\"pid\":[0-9]+,\"request\":\"InputKey\""));
}

// A program's orphan (its parent gone, so not the program's child any more) holding the device's
// key is still the device's, not a tool.
TEST_F(Identity, AProgramsOrphanIsNoToolEvenWithTheKey) {
  std::string power = device_.PhoneOut({"power", "state"});
  std::string file = device_.folder() + "-orphan.json";
  std::string line = Intrude({"orphan", file});
  EXPECT_EQ(Field(line, "orphaned"), 1) << line;
  std::string out;
  for (int i = 0; i < 500 && out.find('}') == std::string::npos; ++i) {
    usleep(10000);
    std::ifstream in(file);
    out.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(Field(out, "PowerButton"), ERROR_DEVICE_NOT_CONNECTED) << out;
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"refused\",\"pid\":[0-9]+,\"claimed\":\"@phone\""));
  EXPECT_EQ(device_.PhoneOut({"power", "state"}), power);
  std::filesystem::remove(file);
}

TEST_F(Identity, AProgramCannotEndAnotherProgramsWindow) {
  ASSERT_TRUE(device_.InstallProgram(kPeer, harness::TestProgram("window_program")));
  uint32_t peer = device_.Run(kPeer, {"Peer"});
  ASSERT_NE(peer, 0u);
  std::smatch m;
  std::string table;
  for (int i = 0; i < 200; ++i) {
    table = device_.PhoneOut({"windows"});
    if (std::regex_search(table, m,
                          std::regex("\"hwnd\":([0-9]+),\"pid\":" + std::to_string(peer))))
      break;
    usleep(20000);
  }
  ASSERT_FALSE(m.empty()) << table;
  std::string line = Intrude({"destroy", m[1]});
  EXPECT_EQ(Field(line, "destroyed"), 0) << line;
  EXPECT_EQ(Field(line, "still"), 1) << line;
  usleep(100000);  // the intruder has ended and gone: the peer's window stays
  EXPECT_NE(device_.PhoneOut({"windows"}).find("\"pid\":" + std::to_string(peer)),
            std::string::npos);
}

TEST_F(Identity, NoHostProcessIsKilledThroughTheDevice) {
  pid_t bystander = ::fork();
  if (bystander == 0) {
    ::execlp("sleep", "sleep", "30", nullptr);
    ::_exit(127);
  }
  ASSERT_GT(bystander, 0);
  std::string line = Intrude({"kill", std::to_string(bystander)});
  EXPECT_EQ(Field(line, "TerminateProcess"), ERROR_INVALID_HANDLE) << line;
  usleep(100000);
  int status = 0;
  EXPECT_EQ(::waitpid(bystander, &status, WNOHANG), 0) << "the bystander still runs";
  ::kill(bystander, SIGKILL);
  ::waitpid(bystander, &status, 0);
}

// A program file is a stub naming a binary: one a program wrote, naming a host command or a
// script of the device's own files, is not run.
TEST_F(Identity, AProgramCannotHavePhonedRunAHostCommand) {
  namespace fs = std::filesystem;
  fs::path temp = fs::path(device_.folder()) / "root" / "Temp";
  fs::create_directories(temp);
  std::string marker = device_.folder() + "-ran";
  std::ofstream(temp / "run.sh") << "#!/bin/sh\ntouch '" << marker << "'\n";
  fs::permissions(temp / "run.sh", fs::perms::owner_all);
  std::ofstream(temp / "script.exe") << "varnel-exe:" << (temp / "run.sh").string() << "\n";
  std::ofstream(temp / "host.exe") << "varnel-exe:/bin/true\n";
  fs::create_symlink(temp / "run.sh", temp / "link");
  std::ofstream(temp / "link.exe") << "varnel-exe:" << (temp / "link").string() << "\n";
  for (const char* program : {"\\Temp\\script.exe", "\\Temp\\host.exe", "\\Temp\\link.exe"}) {
    SCOPED_TRACE(program);
    EXPECT_EQ(Field(Intrude({"start", program}), "CreateProcess"), kErrorBadExeFormat);
  }
  usleep(100000);
  EXPECT_FALSE(fs::exists(marker));
  fs::remove(marker);
}

// A process of the host that phoned did not start, with the phone command's name and a key of
// its own: its Hello is refused and it can do nothing.
TEST_F(Identity, AProcessPhonedDidNotStartIsRefusedWithoutTheDevicesKey) {
  namespace fs = std::filesystem;
  fs::path fake = device_.folder() + "-fake";
  fs::create_directories(fake);
  fs::create_symlink(fs::path(device_.folder()) / ipc::kSocketName, fake / ipc::kSocketName);
  std::ofstream(fake / ipc::kToolKeyName) << std::string(64, '0');
  std::string power = device_.PhoneOut({"power", "state"});
  std::string cmd = "VARNEL_DEVICE='" + fake.string() + "' VARNEL_ARGS=outside '" +
                    harness::TestProgram("intruder_program") + "'";
  FILE* pipe = ::popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buf[256] = {};
  std::string out(buf, std::fread(buf, 1, sizeof buf - 1, pipe));
  ::pclose(pipe);
  EXPECT_EQ(Field(out, "PowerButton"), ERROR_DEVICE_NOT_CONNECTED) << out;
  EXPECT_TRUE(device_.WaitTrace("\"ev\":\"refused\",\"pid\":[0-9]+,\"claimed\":\"@phone\""));
  EXPECT_EQ(device_.PhoneOut({"power", "state"}), power);
  fs::remove_all(fake);
}

}  // namespace
