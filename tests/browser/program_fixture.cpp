/*
 * Boots one emulated device for the test binary and runs the browser inside the test process, so
 * that tests can both drive its window and read its globals. The first suite brings up the device,
 * the recording settings window, the worker and the browser window, in that order, and later
 * suites reuse them. Input helpers post to Program.Window and then pump, because a posted message
 * waits until this thread runs its message loop. File helpers work on the device's folder on the
 * host, while setting helpers use registry calls. The device goes last, after the browser has
 * ended.
 */
#include "tests/browser/program_fixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "browser/browsing.h"
#include "browser/program.h"
#include "browser/request.h"
#include "browser/thumbnail_worker.h"
#include "common/log.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "platform/base/utf.h"
#include "platform/kernel/device_clock.h"

namespace fs = std::filesystem;

namespace browser_test {
namespace {

// Before the first platform call: this process is the browser's program file.
const bool kProgramPath = [] {
  setenv("VARNEL_EXE", "\\Program Files\\Varnel\\varnelc.exe", 1);
  return true;
}();

// Only messages from WM_APP up are logged, which keeps the system's own traffic, such as that of
// window creation, out of the counts.
LRESULT RecordingSettings(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_APP) SettingsLog().push_back({message, wParam, lParam});
  return DefWindowProc(window, message, wParam, lParam);
}

bool MakeSettingsWindow() {
  WNDCLASS wc = {};
  wc.lpfnWndProc = RecordingSettings;
  wc.lpszClassName = SettingsWindowName;
  if (!RegisterClass(&wc)) return false;
  return CreateWindowEx(0, SettingsWindowName, SettingsWindowName, 0, 0, 0, 10, 10, nullptr,
                        nullptr, nullptr, nullptr) != nullptr;
}

// Opens the key, or creates it when missing; the caller closes the handle.
HKEY SettingsKey() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                 &disposition);
  return key;
}

// Packs y into the high word and x into the low one: (60, 160) gives 0x00A0003C. The masks keep a
// negative x from spilling into y.
LPARAM Point(int x, int y) { return LPARAM((y & 0xFFFF) << 16 | (x & 0xFFFF)); }

void Send(UINT message, WPARAM wParam, LPARAM lParam) {
  PostMessage(Program.Window, message, wParam, lParam);
  PumpFor(5);
}

class DeviceEnvironment : public ::testing::Environment {
 public:
  // The window closes and the browser ends while the device still exists.
  void TearDown() override {
    if (Program.Window) SendMessage(Program.Window, WM_CLOSE, 0, 0);
    ExitBrowser();
    device.reset();
  }
  std::unique_ptr<harness::Device> device;
};

// The test framework owns and deletes the environment; this pointer only gives TheDevice access to
// it.
DeviceEnvironment* const Environment =
    static_cast<DeviceEnvironment*>(::testing::AddGlobalTestEnvironment(new DeviceEnvironment));

}  // namespace

// Boots on first use. The check takes no lock, so the first call belongs on the test thread,
// before a BoxAnswer or DragClock starts its own.
harness::Device& TheDevice() {
  if (!Environment->device) {
    harness::BootOptions options;
    options.speed = 10;
    Environment->device = std::make_unique<harness::Device>(options);
    // The programs and the theme, installed after the boot so that the real service does not start.
    Environment->device->Phone({"install"});
  }
  return *Environment->device;
}

std::vector<Posted>& SettingsLog() {
  static std::vector<Posted> log;
  return log;
}

int SettingsMessages(UINT message) {
  int n = 0;
  for (const Posted& p : SettingsLog()) n += p.message == message;
  return n;
}

// Turns "\Test\a.jpg" into "<device folder>/root/Test/a.jpg". Replacing byte by byte works because
// UTF-8 never uses the backslash's byte inside a longer character.
std::string HostPath(const std::u16string& devicePath) {
  std::string path = TheDevice().folder() + "/root";
  for (char c : utf::ToUtf8(devicePath)) path += c == '\\' ? '/' : c;
  return path;
}

void WriteDeviceFile(const std::u16string& devicePath, const std::vector<uint8_t>& bytes) {
  const std::string host = HostPath(devicePath);
  fs::create_directories(fs::path(host).parent_path());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A missing file reads as empty, just like an empty one; DeviceFileExists tells them apart.
std::vector<uint8_t> ReadDeviceFile(const std::u16string& devicePath) {
  std::ifstream in(HostPath(devicePath), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool DeviceFileExists(const std::u16string& devicePath) { return fs::exists(HostPath(devicePath)); }

void MakeDeviceFolder(const std::u16string& devicePath) {
  fs::create_directories(HostPath(devicePath));
}

void RemoveDeviceTree(const std::u16string& devicePath) {
  std::error_code ignored;
  fs::remove_all(HostPath(devicePath), ignored);
}

void CopyContent(const std::string& contentPath, const std::u16string& devicePath) {
  const fs::path source = fs::path(harness::BuildDir()) / "content" / "My Documents" / contentPath;
  const std::string host = HostPath(devicePath);
  fs::create_directories(fs::path(host).parent_path());
  fs::copy_file(source, host, fs::copy_options::overwrite_existing);
}

void FillFolder(const std::u16string& folder, int count) {
  const fs::path source = fs::path(harness::BuildDir()) / "content" / "My Documents" /
                          "My Pictures" / u8"旅行 2024" / u8"海边 日落.jpg";
  fs::create_directories(HostPath(folder));
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/pic%04d.jpg", i);
    fs::copy_file(source, HostPath(folder) + name, fs::copy_options::overwrite_existing);
  }
}

void FillFolder(const std::u16string& folder, int count, const std::vector<uint8_t>& picture) {
  for (int i = 0; i < count; ++i) {
    char16_t name[32];
    // Fills four digits from the right: 42 becomes "0042". Names stay distinct for counts up to
    // 10000.
    for (int k = 0, n = i; k < 4; ++k, n /= 10) name[3 - k] = char16_t(u'0' + n % 10);
    WriteDeviceFile(folder + u"\\pic" + std::u16string(name, 4) + u".png", picture);
  }
}

std::u16string ReadSetting(const char16_t* name) {
  WCHAR text[MAX_PATH + 1] = {};
  RegistryGetString(HKEY_CURRENT_USER, SettingsKeyPath, name, text, MAX_PATH);
  return text;
}

DWORD SettingBytes(const char16_t* name) {
  HKEY key = SettingsKey();
  DWORD type = 0, size = 0;
  // With no data buffer the query reports just the stored size.
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) size = 0;
  RegCloseKey(key);
  return size;
}

void WriteSetting(const char16_t* name, const std::u16string& text) {
  RegistrySetString(HKEY_CURRENT_USER, SettingsKeyPath, name, text.c_str());
}

void DeleteSetting(const char16_t* name) {
  HKEY key = SettingsKey();
  RegDeleteValue(key, name);
  RegCloseKey(key);
}

void PumpFor(int ms) { harness::PumpFor(ms); }

bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  return harness::Pump(done, timeout_ms);
}

// The wait's result is dropped, so a request still pending after the default five seconds shows up
// in the caller's own checks.
void AskFor(WPARAM number) {
  PostMessage(Program.Window, WM_BrowseRequest, number, 0);
  PumpUntil([] { return !Browser.RequestPending; });
  PumpFor(20);
}

void StartWith(const std::u16string& path) {
  wcscpy_s(Request.RequestPath, MAX_PATH, path.c_str());
  ResetFolderParam();
  // Set by hand before pumping, since the wait below ends at once on a false flag.
  Browser.RequestPending = true;
  SetTimer(Program.Window, TIMER_START, 0, nullptr);
  PumpUntil([] { return !Browser.RequestPending; });
  PumpFor(20);
}

void Tap(int x, int y, DWORD holdMs, int x2, int y2) {
  if (holdMs == 0) {  // down and up together, as quick as a pen can be
    // Both messages are queued before any pump, so the up is already waiting when the down is
    // handled.
    PostMessage(Program.Window, WM_LBUTTONDOWN, 0, Point(x, y));
    PostMessage(Program.Window, WM_LBUTTONUP, 0, Point(x2 < 0 ? x : x2, y2 < 0 ? y : y2));
    PumpFor(20);
    return;
  }
  Send(WM_LBUTTONDOWN, 0, Point(x, y));
  // Blocks this thread instead of pumping, so the browser handles no message during the hold.
  Sleep(holdMs);
  Send(WM_LBUTTONUP, 0, Point(x2 < 0 ? x : x2, y2 < 0 ? y : y2));
  PumpFor(20);
}

namespace {

// The browser reads the pen's speed from the device clock as it handles each move, so a busy host
// would make a flick look slower step by step. While a drag lasts the device clock crawls (a
// millisecond a second) and is moved on by exactly the step's time; a move that starts an
// animation (a slide, a turn) gets the running clock back once it has taken a moment.
class DragClock {
 public:
  DragClock() : watchdog_([this] { Watch(); }) { Speed("0.001"); }
  // Joins the watchdog before reading the final running_, then restores the speed unless the
  // watchdog already has. done_ is set under the lock so that the wake-up cannot be missed.
  ~DragClock() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      done_ = true;
    }
    changed_.notify_all();
    watchdog_.join();
    if (!running_) Speed(kRunningSpeed);
  }
  // Does nothing once the clock runs again, as the time then passes by itself.
  void Step(DWORD ms) {
    if (!running_) TheDevice().Phone({"clock", "advance", std::to_string(ms)});
  }
  void Move(int x, int y) {
    SetHandling(true);
    Send(WM_MOUSEMOVE, 0, Point(x, y));
    SetHandling(false);
  }

 private:
  static constexpr const char* kRunningSpeed = "10";  // as TheDevice boots
  static constexpr auto kHandlerMoment = std::chrono::milliseconds(200);

  static void Speed(const char* speed) { TheDevice().Phone({"clock", "speed", speed}); }
  void SetHandling(bool handling) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      handling_ = handling;
    }
    changed_.notify_all();
  }
  // Waits for a move to begin, then gives it 200 ms. A move still being handled after that is
  // taken for an animation, which would hardly advance on the crawling clock, so the normal speed
  // returns for the rest of the drag. The last wait holds until that move ends.
  void Watch() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!done_) {
      changed_.wait(guard, [this] { return done_ || handling_; });
      if (done_) return;
      if (!changed_.wait_for(guard, kHandlerMoment, [this] { return done_ || !handling_; }) &&
          !running_) {
        running_ = true;
        // Called with the lock held, so SetHandling(false) cannot return until the speed command
        // is done.
        Speed(kRunningSpeed);
      }
      changed_.wait(guard, [this] { return done_ || !handling_; });
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  bool handling_ = false, done_ = false;
  std::atomic<bool> running_{false};
  // Declared last, so that the lock, the condition and the flags exist before the thread uses
  // them.
  std::thread watchdog_;
};

}  // namespace

void Drag(int x1, int y1, int x2, int y2, int steps, DWORD stepMs) {
  {
    // Scoped to end before the pen lifts: what follows the flick plays on the running clock.
    DragClock clock;
    Send(WM_LBUTTONDOWN, 0, Point(x1, y1));
    // A flick gathers speed: each step moves further than the one before.
    for (int i = 1; i <= steps; ++i) {
      // The clock moves before the pen does, so the handler sees the step's full time.
      clock.Step(stepMs);
      // Distance grows with the square of the step: over 4 steps from 100 to 260, x is 110, 140,
      // 190, 260. The last step lands exactly on the end point.
      const int done = i * i, all = steps * steps;
      clock.Move(x1 + (x2 - x1) * done / all, y1 + (y2 - y1) * done / all);
    }
  }
  Send(WM_LBUTTONUP, 0, Point(x2, y2));
  PumpFor(20);
}

void Key(UINT key) {
  Send(WM_KEYDOWN, key, 0);
  Send(WM_KEYUP, key, 0);
  PumpFor(10);
}

bool WaitForThumbnails(int timeout_ms) {
  return PumpUntil([] { return !Worker.WorkerBusy; }, timeout_ms);
}

// A message box keeps the test thread busy until it is answered, hence the second thread. The
// strings are captured by copy, as the arguments may be gone by then, and the text becomes part of
// a search pattern.
BoxAnswer::BoxAnswer(const std::string& text, const std::string& button)
    : thread_(new std::thread([this, text, button] {
        const bool shown = TheDevice().WaitTrace("\"ev\":\"box\".*" + text, 10000);
        // Answered either way, so that a box with another text does not hold the test.
        const bool answered = TheDevice().Phone({"box", "answer", button}) == 0;
        answered_ = shown && answered;
      })) {}

// The thread uses this object, so it must finish first; without a matching box that can take the
// full ten seconds.
BoxAnswer::~BoxAnswer() {
  thread_->join();
  delete thread_;
}

// Runs for each suite, but the static initialiser does the work once. A failure is remembered and
// fails each later suite too.
void BrowserTest::SetUpTestSuite() {
  static const bool ready = [] {
    if (!kProgramPath || !TheDevice().booted()) return false;
    device_clock::Attach(TheDevice().folder() + "/clock");
    MakeDeviceFolder(kTestRoot);
    // The settings window has to exist before InitInstance, since the browser ends at once without
    // the settings program.
    if (!MakeSettingsWindow() || !StartWorker()) return false;
    LoadShellSounds();
    OpenLog(g_Log, LOG_NAME_BROWSER, LOG_BROWSER);
    if (!InitInstance(nullptr, kTestRoot)) return false;
    PumpUntil([] { return !Browser.RequestPending; });
    return true;
  }();
  ASSERT_TRUE(ready);
}

// Empties only the log; registry values, files and the browser's state carry over from the test
// before.
void BrowserTest::SetUp() {
  SettingsLog().clear();
  PumpFor(5);
}

}  // namespace browser_test
