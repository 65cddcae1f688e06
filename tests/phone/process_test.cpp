/*
 * Runs programs on a booted device and checks how they start, report their exit code and end.
 * Programs are started through the harness or through CreateProcess from the test process itself;
 * their progress is read from the trace, their end from process handles. Where phoned is killed or
 * has cut the program off, the tests look in the host's /proc instead, since the end may come
 * without phoned there to record it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/kernel/objects.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/window/window.h"
#include "tests/harness/harness.h"

namespace {

constexpr const char* kHello = "\\Program Files\\Test\\hello.exe";
constexpr const char* kPeer = "\\Program Files\\Test\\peer.exe";

// Gone, or ended and not reaped yet (its parent, phoned, may be gone too).
// Read with read(2): the process may be reaped between the open and the read (ESRCH).
bool Ended(uint32_t pid) {
  int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  char buf[1024];
  ssize_t n = fd < 0 ? 0 : ::read(fd, buf, sizeof buf);
  if (fd >= 0) ::close(fd);
  // A failed open (0) or read (-1) becomes empty text, which counts as ended.
  std::string text(buf, size_t(std::max<ssize_t>(n, 0)));
  // The program name in parentheses may itself hold spaces and brackets, so the state is found
  // from the last one: in "123 (a) b) Z 1" that is at index 9 and the state Z at 11.
  size_t close = text.rfind(')');
  return text.empty() ||
         (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
}

// Checks every 10 ms, so 3000 allows 300 rounds; the check after the loop catches an end during
// the last sleep.
bool EndsWithin(uint32_t pid, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (Ended(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Ended(pid);
}

// Gives 0 if the lock file is missing or does not start with a number; callers must rule that out
// before they signal the pid.
pid_t PhonedPid(const harness::Device& device) {
  std::ifstream lock(device.folder() + "/phoned.lock");
  pid_t pid = 0;
  lock >> pid;
  return pid;
}

TEST(Processes, RunStartsTheBinaryWithItsDevicePathAndArguments) {
  harness::Device device;
  ASSERT_TRUE(device.booted());
  ASSERT_TRUE(device.InstallProgram(kHello, harness::TestProgram("hello_program")));
  uint32_t pid = device.Run(kHello, {"-show", "7"});
  ASSERT_NE(pid, 0u);
  std::string line;
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"hello\"", 5000, &line));
  EXPECT_NE(line.find("\"module\":\"\\\\Program Files\\\\Test\\\\hello.exe\""), std::string::npos)
      << line;
  EXPECT_NE(line.find("\"args\":\"-show 7\""), std::string::npos) << line;
  // The exit code is the number given in the arguments, here 7.
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"exit\",\"pid\":" + std::to_string(pid) + ".*\"code\":7",
                               5000, &line));
}

TEST(Processes, CreateProcessGivesAWaitableHandleWithTheExitCode) {
  harness::Device device;
  ASSERT_TRUE(device.InstallProgram(kHello, harness::TestProgram("hello_program")));
  PROCESS_INFORMATION pi{};
  // Device paths ignore case.
  ASSERT_TRUE(CreateProcess(u"\\program files\\TEST\\Hello.EXE", u"42", nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, nullptr, &pi));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 42u);
  CloseHandle(pi.hProcess);
}

TEST(Processes, TerminateProcessEndsTheProgramWithTheGivenCode) {
  harness::Device device;
  ASSERT_TRUE(device.InstallProgram(kHello, harness::TestProgram("hello_program")));
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcess(u"\\Program Files\\Test\\hello.exe", u"--wait", nullptr, nullptr, FALSE,
                            0, nullptr, nullptr, nullptr, &pi));
  // The program is ended only once it has reported that it runs. Its arguments hold no number, so
  // the 42 read below is the one given to TerminateProcess.
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"hello\""));
  ASSERT_TRUE(TerminateProcess(pi.hProcess, 42));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 42u);
  CloseHandle(pi.hProcess);
}

// A program that another one started is opened by its id and waited on until it ends; a second
// handle sees the same end, and an id that runs no program opens nothing.
TEST(Processes, OpenProcessWaitsOnAnotherProgramsEnd) {
  harness::Device device;
  ASSERT_TRUE(device.InstallProgram(kHello, harness::TestProgram("hello_program")));
  uint32_t pid = device.Run(kHello, {"--wait"});
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"hello\""));
  HANDLE first = OpenProcess(SYNCHRONIZE, FALSE, pid);
  HANDLE second = OpenProcess(SYNCHRONIZE, FALSE, pid);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetProcessIdOfHandle(first), pid);
  // The handle must stay unsignalled while the program runs, so this wait has to time out.
  EXPECT_EQ(WaitForSingleObject(first, 200), WAIT_TIMEOUT);
  ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
  EXPECT_EQ(WaitForSingleObject(first, 5000), WAIT_OBJECT_0);
  // No waiting is allowed here: the first handle has already seen the end, and both stand for the
  // same process.
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  CloseHandle(first);
  CloseHandle(second);
  // Cleared so that the error checked below is the one set by the OpenProcess that follows.
  SetLastError(0);
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, pid), nullptr) << "it has ended";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 999999), nullptr);
}

TEST(Processes, MissingOrForeignProgramFilesAreRefused) {
  harness::Device device;
  PROCESS_INFORMATION pi{};
  EXPECT_FALSE(CreateProcess(u"\\Windows\\none.exe", u"", nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, nullptr, &pi));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(CreateProcess(u"\\..\\..\\bin\\sh", u"", nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, nullptr, &pi));
  // Device paths start at root in the device's folder, so this file is \text.exe to CreateProcess.
  // It exists but is no program, hence 193 (bad exe format) and not file not found.
  std::ofstream(device.folder() + "/root/text.exe") << "not a program\n";
  EXPECT_FALSE(CreateProcess(u"\\text.exe", u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             nullptr, &pi));
  EXPECT_EQ(GetLastError(), 193u);
}

TEST(Processes, StartUpEntriesRunAtBoot) {
  harness::Device device;
  ASSERT_TRUE(device.InstallProgram(kHello, harness::TestProgram("hello_program")));
  std::filesystem::create_directories(device.folder() + "/root/Windows/StartUp");
  std::ofstream(device.folder() + "/root/Windows/StartUp/hello.lnk")
      << "36#\"\\Program Files\\Test\\hello.exe\" -boot";
  // The link was written while the device was up, so it takes a halt and a new boot of the same
  // folder to have it run.
  device.Halt();
  ASSERT_TRUE(device.Boot(harness::BootOptions()));
  std::string line;
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"hello\".*\"args\":\"-boot\"", 5000, &line));
}

TEST(Processes, HaltLeavesNoProcessAndBootIsIdempotent) {
  harness::Device device;
  ASSERT_TRUE(device.InstallProgram(kHello, harness::TestProgram("hello_program")));
  uint32_t pid = device.Run(kHello, {"--wait"});  // waits for the device to end it
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"hello\""));
  EXPECT_EQ(device.Phone({"boot", "--headless"}), 0);  // already up: nothing happens
  device.Halt();
  // Signal 0 only probes. A zombie would still answer 0, so the program must be reaped, not just
  // ended, by the time Halt returns.
  EXPECT_NE(::kill(pid_t(pid), 0), 0);
  EXPECT_EQ(device.Phone({"halt"}), 0);  // halting a halted device is fine
}

// A program of the device does not outlive it, nor a connection phoned cut.
TEST(Processes, AProgramEndsWhenPhonedIsGone) {
  harness::Device device;
  ASSERT_TRUE(device.InstallProgram(kHello, harness::TestProgram("hello_program")));
  uint32_t pid = device.Run(kHello, {"--wait"});
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(device.WaitTrace("\"ev\":\"hello\""));
  pid_t phoned = PhonedPid(device);
  // kill with pid 0 would signal the test's own process group, so an unread pid has to stop the
  // test here.
  ASSERT_GT(phoned, 0);
  // SIGKILL leaves phoned no chance to end its programs, so hello.exe has to end on its own.
  ASSERT_EQ(::kill(phoned, SIGKILL), 0);
  EXPECT_TRUE(EndsWithin(pid, 3000));
}

TEST(Processes, AProgramThatStopsReadingIsCutOffAndEnds) {
  harness::Device device;
  ASSERT_TRUE(device.InstallProgram(kPeer, harness::TestProgram("window_program")));
  uint32_t pid = device.Run(kPeer, {"Peer"});
  ASSERT_NE(pid, 0u);
  HWND peer = nullptr;
  ASSERT_TRUE(harness::Pump([&] { return (peer = FindWindow(u"Peer", nullptr)) != nullptr; }));
  // A stopped program keeps its connection but reads nothing, so the messages posted below pile up
  // until phoned drops it and its window goes.
  ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
  for (int i = 0; i < 20000; ++i)
    PostMessage(peer, WM_APP + 100, WPARAM(i), 0);  // more than it can hold
  EXPECT_TRUE(harness::Pump([&] { return !IsWindow(peer); }, 10000)) << "phoned cut it off";
  ::kill(pid_t(pid), SIGCONT);
  // A stopped process runs no code, so its end can be expected only after the SIGCONT.
  EXPECT_TRUE(EndsWithin(pid, 3000));
  EXPECT_EQ(device.Phone({"windows"}), 0) << "phoned goes on";
}

TEST(Processes, ASecondPhonedForTheSameFolderIsRefused) {
  harness::Device device;
  std::string cmd = harness::BuildDir() + "/phone/phoned --device " + device.folder() + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512] = {};
  // Returns when the second phoned closes its output or 511 bytes are in. The 2>&1 in the command
  // brings its error text into the same pipe.
  size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  int status = ::pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_NE(std::string(buf, n).find("held by another phoned"), std::string::npos);
}

}  // namespace
