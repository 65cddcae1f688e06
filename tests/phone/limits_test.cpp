// The device against what a careless user, a full disk or a flooding program does to it: private
// files whatever the umask, no SIGBUS on a full disk, a trace of bounded size, and a clock that
// refuses values it cannot hold.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <string>

#include "platform/ipc/client.h"
#include "platform/kernel/device_clock.h"
#include "platform/kernel/time.h"
#include "tests/harness/harness.h"

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell script; its exit code, its output (stdout and stderr) in *out.
int Shell(const std::string& script, std::string* out) {
  FILE* pipe = ::popen(("sh -c " + Quote(script) + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  size_t n;
  out->clear();
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out->append(buf, n);
  int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string PhoneCommand() { return Quote(harness::BuildDir() + "/phone/phone"); }

class TempFolder {
 public:
  TempFolder() {
    char templ[] = "/tmp/varnel-limits-XXXXXX";
    path_ = ::mkdtemp(templ);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Whoever boots the device and whatever their umask, the folder phoned makes and everything in it
// is its owner's alone: folders 0700, files and the socket 0600 (the PIN's digest is in there).
TEST(DeviceFolder, IsPrivateWhateverTheUmask) {
  TempFolder parent;
  std::string device = parent.path() + "/device";
  std::string env = "VARNEL_DEVICE=" + Quote(device) + " ";
  std::string out;
  ASSERT_EQ(
      Shell("umask 000; " + env + PhoneCommand() + " boot --headless && " + env + PhoneCommand() +
                " install --program '\\Test\\display.exe' " +
                Quote(harness::TestProgram("display_program")) + " && " + env + PhoneCommand() +
                " run '\\Test\\display.exe' gdi && " + env + PhoneCommand() +
                " wait '\"ev\":\"filled\"' && " + env + PhoneCommand() +
                " reg set HKCU\\\\Software\\\\Tolvane\\\\Varnel SavedPassword REG_BINARY 0102",
            &out),
      0)
      << out;
  int entries = 0;
  for (const auto& e : fs::recursive_directory_iterator(device)) {
    if (e.path().parent_path().string().rfind(device + "/root", 0) == 0)
      continue;  // the phone's own
    struct stat st {};
    ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
    SCOPED_TRACE(e.path().string());
    EXPECT_EQ(st.st_mode & 07777, S_ISDIR(st.st_mode) ? 0700u : 0600u);
    ++entries;
  }
  struct stat st {};
  ASSERT_EQ(::stat(device.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  for (const char* name : {"registry.db", "registry.db-wal", "phoned.sock", "panel", "display"})
    EXPECT_TRUE(fs::exists(device + "/" + name)) << name;
  EXPECT_GE(entries, 10);
  Shell(env + PhoneCommand() + " halt", &out);
}

// A disk too small for the panel or a window's store: phone boot says why, or the store is
// refused, and phoned lives on (the files are reserved before they are mapped: never SIGBUS).
// The disk is a small tmpfs in a mount namespace of the script's own.
TEST(FullDisk, BootSaysWhyAndAWindowStoreIsRefusedWithoutSigbus) {
  std::string probe;
  if (Shell("unshare -Urm true", &probe) != 0)
    GTEST_SKIP() << "no mount namespaces here: " << probe;
  TempFolder device;
  std::string env = "VARNEL_DEVICE=" + Quote(device.path()) + " ";
  std::string phone = env + PhoneCommand();
  auto in_tmpfs = [&](const std::string& size, const std::string& script) {
    std::string out;
    int rc = Shell("unshare -Urm sh -c " + Quote("mount -t tmpfs -o size=" + size + " tmpfs " +
                                                 Quote(device.path()) + " && " + script),
                   &out);
    return std::make_pair(rc, out);
  };

  // The panel of 480 x 800 takes 772 KiB.
  auto [rc, out] = in_tmpfs("600k", phone + " boot --headless; echo boot=$?; " + phone + " halt");
  EXPECT_NE(out.find("boot=1"), std::string::npos) << out;
  EXPECT_NE(out.find("cannot create the panel"), std::string::npos) << out;
  EXPECT_NE(out.find("No space left on device"), std::string::npos) << out;

  // The device boots and the program is installed; then the disk is filled to 300 KiB short of
  // full, so a full-screen window's store (1.25 MiB) does not fit.
  std::string fill = "avail=$(df -k --output=avail " + Quote(device.path()) +
                     " | tail -1); fallocate -l $(((avail - 300) * 1024)) " +
                     Quote(device.path() + "/filler");
  std::tie(rc, out) = in_tmpfs(
      "8m", phone + " boot --headless && " + phone + " install --program '\\Test\\display.exe' " +
                Quote(harness::TestProgram("display_program")) + " && " + fill + " && " + phone +
                " run '\\Test\\display.exe' gdi && " + phone + " wait '\"ev\":\"filled\"'; " +
                phone + " windows > /dev/null; echo alive=$?; " + phone + " trace; " + phone +
                " halt");
  EXPECT_NE(out.find("alive=0"), std::string::npos) << out;
  EXPECT_NE(out.find("\"text\":\"cannot create a window store\""), std::string::npos) << out;

  // On a full disk a program file cannot be installed, and the phone command says so.
  std::tie(rc, out) = in_tmpfs(
      "8m", phone + " boot --headless && dd if=/dev/zero of=" + Quote(device.path() + "/filler") +
                " bs=64k 2>/dev/null; " + phone + " install --program '\\Test\\display.exe' " +
                Quote(harness::TestProgram("display_program")) + "; echo install=$?; " + phone +
                " halt");
  EXPECT_NE(out.find("install=1"), std::string::npos) << out;
  EXPECT_NE(out.find("install: cannot write"), std::string::npos) << out;
}

// A program flooding the trace cannot fill the disk: at 64 MiB the trace moves to trace.1.jsonl
// and starts again; one older file is kept. A waiter follows the trace across the move.
TEST(Trace, IsRotatedAtItsBoundWithOneOlderFile) {
  harness::Device device;
  ASSERT_TRUE(device.booted());
  auto waiter = std::async(std::launch::async, [&] {
    std::string line;
    return device.WaitTrace("\"ev\":\"marker\"", 60000, &line) ? line : std::string();
  });
  usleep(200000);  // the waiter is reading before the flood
  const std::string filler(60000, 'x');
  const std::string members = "\"fill\":\"" + filler + "\"";
  constexpr uint64_t kBound = 64ull << 20;
  for (uint64_t written = 0; written < 2 * kBound + kBound / 4; written += members.size())
    ASSERT_EQ(ipc::Call<ipc::TraceLine>({"flood", members}).error, 0u);
  ASSERT_EQ(ipc::Call<ipc::TraceLine>({"marker", "\"n\":1"}).error, 0u);

  std::string current = device.folder() + "/trace.jsonl",
              older = device.folder() + "/trace.1.jsonl";
  ASSERT_TRUE(fs::exists(older));
  EXPECT_LE(fs::file_size(current), kBound);
  EXPECT_LE(fs::file_size(older), kBound);
  EXPECT_GT(fs::file_size(older), kBound - members.size() - 100);
  EXPECT_NE(waiter.get(), "") << "the waiter saw the line written after the move";
  // A line of a program cannot hold a line break (it would forge the lines after it).
  const int64_t since = device.LastTraceTime();
  EXPECT_EQ(ipc::Call<ipc::TraceLine>({"note", "\"a\":1}\n{\"t\":0,\"ev\":\"post\""}).error,
            uint32_t(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(device.WaitTrace("\"text\":\"trace line refused\"", 5000, nullptr, since));
  for (const std::string& line : device.Trace(since))
    EXPECT_EQ(line.find("{\"t\":0,\"ev\":\"post\""), std::string::npos) << line.substr(0, 200);
}

// Clock requests outside what the clock can hold are refused and change nothing: device time
// never runs backwards and the calendar stays in its years.
TEST(Clock, RequestsOutOfRangeAreRefusedAndChangeNothing) {
  harness::Device device;
  ASSERT_TRUE(device.booted());
  struct Request {
    const char* what;
    uint32_t (*ask)();  // the reply's error
  };
  const Request requests[] = {
      {"wall at the smallest i64",
       [] { return ipc::Call<ipc::ClockSet>({std::numeric_limits<int64_t>::min()}).error; }},
      {"wall at the largest i64",
       [] { return ipc::Call<ipc::ClockSet>({std::numeric_limits<int64_t>::max()}).error; }},
      {"wall past year 9999",
       [] { return ipc::Call<ipc::ClockSet>({device_clock::kMaxWallMs + 1}).error; }},
      {"advance by the largest u64", [] { return ipc::Call<ipc::ClockAdvance>({~0ull}).error; }},
      {"advance past a century",
       [] { return ipc::Call<ipc::ClockAdvance>({device_clock::kMaxDeviceMs}).error; }},
      {"speed 0", [] { return ipc::Call<ipc::ClockSpeed>({0}).error; }},
      {"speed of the largest u32", [] { return ipc::Call<ipc::ClockSpeed>({~0u}).error; }},
  };
  DWORD ticks = GetTickCount();
  SYSTEMTIME before{};
  GetSystemTime(&before);
  for (const Request& r : requests) EXPECT_EQ(r.ask(), uint32_t(ERROR_INVALID_PARAMETER)) << r.what;
  SYSTEMTIME after{};
  GetSystemTime(&after);
  EXPECT_GE(GetTickCount(), ticks);
  EXPECT_LT(GetTickCount() - ticks, 5000u);
  EXPECT_EQ(after.wYear, before.wYear);
  std::string err;
  EXPECT_EQ(device.Phone({"clock", "advance", "18446744073709551615"}, nullptr, &err), 1);
  EXPECT_NE(err.find("out of the device clock's range"), std::string::npos) << err;
  EXPECT_EQ(device.Phone({"clock", "speed", "1e30"}, nullptr, &err), 1);
  EXPECT_EQ(device.Phone({"clock", "advance", "1000"}), 0) << "a value in range still moves it";
}

}  // namespace
