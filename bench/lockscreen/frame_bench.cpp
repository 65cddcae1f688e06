// The real lock screen's frame at 480 x 800: the program started in this process on a booted
// default device with the default theme (InitInstance, as the device starts it, beside a stand-in
// service window), shown and locked, then DrawScreen with the real wallpaper, clock, date, status
// bar and Present of one back end, the light sweep running and the knob moving; last with every
// panel of the information shown (the operator, the status icons, the music panel with its
// controls open, the weather of the user's own text, the eight notification icons with their
// counts, three appointments and the message prompt: BM_EveryPanelFrame). Each frame is measured
// twice: back to back (BM_LockedScreenFrame), and as the program runs, its frames 66 ms apart
// among other programs, from caches that hold none of its memory (BM_LockedScreenColdFrame).
// Reported per frame: the drawing thread's CPU time, as a multiple of a memcpy of the frame from
// the same caches in the same run (vs_memcpy), phoned's CPU (composing GDI frames into the panel)
// and the memory asked for.
//
// The program's resolution shift is fixed while static objects are built, so the device must be
// up before that: this binary boots the device, then runs itself once for each back end (the
// DisplayMode setting: 0 raw frame buffer, 1 DirectDraw, 2 GDI) with the device in its
// environment.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/drawing/label_sweep.h"
#include "lockscreen/drawing/slider.h"
#include "graphics/blit.h"
#include "lockscreen/panels/appointments.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/panels/notice_icons.h"
#include "lockscreen/panels/prompts.h"
#include "lockscreen/panels/wallpaper.h"
#include "lockscreen/panels/status_bar.h"
#include "lockscreen/panels/weather.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/startup.h"
#include "platform/platform.h"
#include "tests/harness/harness.h"

namespace {

constexpr const char* kModeVariable = "VARNEL_FRAME_BENCH_MODE";
constexpr const char* kModeNames[] = {"RawFrameBuffer", "DirectDraw", "Gdi"};

std::atomic<long> g_allocations{0};
bool g_locked = false;
int g_phoned = 0;

LRESULT StandInService(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_Locked) g_locked = true;
  return DefWindowProc(window, message, wParam, lParam);
}

void SetSetting(LPCWSTR name, BYTE value) {
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, SettingsKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                 nullptr);
  RegSetValueEx(key, name, 0, REG_BINARY, &value, 1);
  RegCloseKey(key);
}

// Nanoseconds phoned's loop thread has run so far.
long long PhonedCpuNs() {
  std::ifstream in("/proc/" + std::to_string(g_phoned) + "/schedstat");
  long long ns = 0;
  in >> ns;
  return ns;
}

// The lock screen as the device starts it, hidden, then shown as the service shows it, until
// its fade-in has ended and it has told the service it is locked.
bool StartLocked(int mode) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = StandInService;
  wc.lpszClassName = ServiceWindowName;
  RegisterClass(&wc);
  CreateWindowEx(0, ServiceWindowName, ServiceWindowName, 0, 0, 0, 10, 10, nullptr, nullptr,
                 nullptr, nullptr);
  SetSetting(u"DisplayMode", BYTE(mode));
  SetSetting(u"DebugOn", 0);
  SetSetting(u"OffLCD", 0);
  wcscpy_s(Program.ProgramFolder, MAX_PATH, u"\\Program Files\\Varnel");
  Program.StartHidden = 1;
  if (!InitInstance(nullptr)) return false;
  PostMessage(Program.LockWindow, WM_SETFOCUS, 0, 0);
  return harness::Pump([] { return g_locked; }, 10000);
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A read of more than the last-level cache: the caches then hold none of the frame's memory.
void EmptyCaches() {
  static std::vector<uint64_t> flood(size_t(96) << 20 >> 3, 1);
  uint64_t sum = 0;
  for (size_t i = 0; i < flood.size(); i += 8) sum += flood[i];
  benchmark::DoNotOptimize(sum);
}

// The anchor: the CPU seconds of one memcpy of the frame, from caches as warm or cold as asked.
double MemcpySeconds(bool cold) {
  static std::vector<WORD> from(480 * 800, 0x1234), to(480 * 800);
  constexpr int kCopies = 50;
  double seconds = 0;
  for (int i = 0; i < kCopies; ++i) {
    if (cold) EmptyCaches();
    double start = ThreadCpuSeconds();
    std::memcpy(to.data(), from.data(), from.size() * sizeof(WORD));
    benchmark::ClobberMemory();
    seconds += ThreadCpuSeconds() - start;
  }
  return seconds / kCopies;
}

void NextFrameMoves(int64_t frame) {
  Slider.LabelSweepPos = (Slider.LabelSweepPos + kSweepStep) % kSweepEnd;  // the sweep runs
  Slider.KnobX = Layout.KnobLeftEnd + int(frame % 150);                    // the knob moves
}

void SetText(HKEY root, LPCWSTR key, LPCWSTR name, LPCWSTR text) {
  HKEY opened = nullptr;
  RegCreateKeyEx(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr);
  RegSetValueEx(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                DWORD((wcslen(text) + 1) * 2));
  RegCloseKey(opened);
}

// `count` appointments in the service's cache, one a day from tomorrow on.
void WriteAppointments(int count) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  double today = 0;
  SystemTimeToVariantTime(&now, &today);
  for (int n = 0; n < count; ++n) {
    WCHAR key[MAX_PATH];
    _snwprintf(key, MAX_PATH, u"Software\\Tolvane\\Varnel\\Appointments\\%d", n);
    HKEY opened = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened,
                   nullptr);
    for (int end = 0; end < 2; ++end) {
      SYSTEMTIME st{};
      VariantTimeToSystemTime(double(long(today)) + 1 + n + (9 + end) / 24.0, &st);
      FILETIME time{};
      SystemTimeToFileTime(&st, &time);
      RegSetValueEx(opened, end ? u"EndTime" : u"StartTime", 0, REG_BINARY,
                    reinterpret_cast<const BYTE*>(&time), sizeof(time));
    }
    const BYTE allDay = 0;
    RegSetValueEx(opened, u"AllDayEvent", 0, REG_BINARY, &allDay, 1);
    RegSetValueEx(opened, u"Subject", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"Planning meeting"),
                  34);
    RegCloseKey(opened);
  }
}

// Everything the status bar shows, the music player's title with its open controls over the
// default theme's wallpaper and picture clock.
void ShowEveryPanel() {
  SetText(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", u"Current Operator Name", u"Carrier");
  StatusBar.SignalBars = 4;
  StatusBar.StatusIcons[SLOT_BLUETOOTH] = ICON_BLUETOOTH;
  StatusBar.StatusIcons[SLOT_WIFI] = ICON_WIFI;
  StatusBar.StatusIcons[SLOT_HEADSET] = ICON_WIRED_HEADSET;
  StatusBar.ConnectionType = 5;
  UpdateOperator();
  UpdateBattery(80, 0);
  UpdateMusicRunning(1);
  SetText(HKEY_CURRENT_USER, u"Software\\Tolvane\\Pondle", u"CurrentTitle", u"Morning Song");
  SetText(HKEY_CURRENT_USER, u"Software\\Tolvane\\Pondle", u"CurrentArtist", u"The Band");
  Settings.PondleControl = 1;
  UpdateMusicTitle();
  LayoutTopBar();
  SetText(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel", u"UserWeather", u"P|32|24|12");
  Settings.ShowWeather = 5;
  UpdateWeather();
  harness::Pump([] { return Weather.Staging.load() == nullptr; }, 5000);
  Settings.ShowTask = 1;
  for (int kind = 0; kind < NOTIFY_KINDS; ++kind) {
    if (kind == NOTIFY_FLEXMAIL) continue;  // eight icons: every kind but FlexMail
    Notices.NotifyCount[kind] = DWORD(kind * 3 + 1);
    DrawNotifyCount(kind);
  }
  ResetNotifyIcons();
  WriteAppointments(3);
  Settings.ShowAppointment = 3;
  GetAP();
  LayoutTopBar();
  SetText(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel\\SMS", u"Sender", u"Anna Berg");
  SetText(HKEY_CURRENT_USER, u"Software\\Tolvane\\Varnel\\SMS", u"Subject",
          u"Lunch at noon? The table is booked for four, bring the plans.");
  LoadMessagePrompt(0);
  Frame.PromptZoom = 32;
}

// A full-screen GIF of `frames` frames, each a different pattern of the 256 colours, in the
// device's My Documents; its device path.
std::u16string WriteScreenGif(int frames) {
  const std::string host = std::string(std::getenv("VARNEL_DEVICE")) + "/root/My Documents";
  std::filesystem::create_directories(host);
  int error = 0;
  GifFileType* gif = EGifOpenFileName((host + "/bench.gif").c_str(), false, &error);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifPutScreenDesc(gif, 480, 800, 8, 0, map);
  std::vector<GifPixelType> row(480);
  for (int f = 0; f < frames; ++f) {
    GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, 10, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    EGifPutImageDesc(gif, 0, 0, 480, 800, false, nullptr);
    for (int y = 0; y < 800; ++y) {
      for (int x = 0; x < 480; ++x)
        row[size_t(x)] = GifPixelType((x / 3 + y / 5 + f * 17 + (x * y >> 7)) & 0xFF);
      EGifPutLine(gif, row.data(), 480);
    }
  }
  GifFreeMapObject(map);
  EGifCloseFile(gif, &error);
  return u"\\My Documents\\bench.gif";
}

constexpr int kGifFrames = 10;

// A frame of the animated wallpaper as the lock screen shows it from the cache: the frame's file
// read into the wallpaper picture, copied to the back buffer.
void BM_GifFrameFromCache(benchmark::State& state) {
  static const std::u16string gif = WriteScreenGif(kGifFrames);
  Settings.CacheGIF = 1;
  wcscpy_s(Settings.Wallpaper, MAX_PATH, gif.c_str());
  UpdateWallpaper();
  LoadWallpaper();
  int frame = 0;
  for (auto _ : state) {
    WCHAR path[MAX_PATH];
    const int shown = frame % kGifFrames + 1;
    _snwprintf(path, MAX_PATH, u"\\Program Files\\Varnel\\gfx\\gif\\%d.bmp", shown);
    FILETIME written;
    WallpaperImages.Picture.LoadCache(path, &written);
    WallpaperImages.Picture.CopyToBackBuffer(Display, 32);
    ++frame;
  }
  state.counters["frames_cached"] = Wallpaper.FrameCount;
}

// The anchor: the same frame decoded from the GIF, as an uncached player decodes a frame alone.
void BM_GifFrameDecoded(benchmark::State& state) {
  static const std::u16string gif = WriteScreenGif(kGifFrames);
  Surface decoded;
  int frame = 0, count = 0;
  for (auto _ : state) {
    decoded.LoadAnimated(Display, gif.c_str(), frame % kGifFrames + 1, &count);
    Display.Clear(0);
    decoded.DrawPart(Display, 0, 0, 0, 0, 0, 0, DRAW_OPACITY, 32);
    ++frame;
  }
}

void BM_LockedScreenFrame(benchmark::State& state) {
  const double memcpy_seconds = MemcpySeconds(false);
  const long allocations = g_allocations.load();
  const long long phoned = PhonedCpuNs();
  const double start = ThreadCpuSeconds();
  for (auto _ : state) {
    NextFrameMoves(state.iterations());
    DrawScreen(32, 32);
  }
  const double frames = double(std::max<int64_t>(state.iterations(), 1));
  const double frame_seconds = (ThreadCpuSeconds() - start) / frames;
  state.counters["cpu_ms"] = frame_seconds * 1e3;
  state.counters["vs_memcpy"] = frame_seconds / memcpy_seconds;
  state.counters["phoned_cpu_ms"] = double(PhonedCpuNs() - phoned) / frames / 1e6;
  state.counters["allocs_per_frame"] = double(g_allocations.load() - allocations) / frames;
  state.counters["mode"] = Display.mode;
  state.counters["weather_icon"] = Weather.IconId.load();
  state.counters["appointments"] = AppointmentsShown();
}

// The time of each frame is its thread's CPU time.
void BM_LockedScreenColdFrame(benchmark::State& state) {
  const double memcpy_seconds = MemcpySeconds(true);
  double total = 0;
  for (auto _ : state) {
    EmptyCaches();
    NextFrameMoves(state.iterations());
    const double start = ThreadCpuSeconds();
    DrawScreen(32, 32);
    const double seconds = ThreadCpuSeconds() - start;
    total += seconds;
    state.SetIterationTime(seconds);
  }
  const double frame_seconds = total / double(std::max<int64_t>(state.iterations(), 1));
  state.counters["cpu_ms"] = frame_seconds * 1e3;
  state.counters["vs_memcpy"] = frame_seconds / memcpy_seconds;
}

int RunOneBackEnd(int mode, int argc, char** argv) {
  const char* folder = std::getenv("VARNEL_DEVICE");
  std::ifstream(std::string(folder ? folder : ".") + "/phoned.lock") >> g_phoned;
  if (!StartLocked(mode)) {
    std::fprintf(stderr, "frame bench: the lock screen did not lock in mode %d\n", mode);
    return 1;
  }
  benchmark::RegisterBenchmark((std::string("BM_LockedScreenFrame/") + kModeNames[mode]).c_str(),
                               BM_LockedScreenFrame)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark(
      (std::string("BM_LockedScreenColdFrame/") + kModeNames[mode]).c_str(),
      BM_LockedScreenColdFrame)
      ->UseManualTime()
      ->Iterations(200)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMicrosecond);
  if (mode == 0) {
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> gifs[] = {{"BM_GifFrameFromCache", BM_GifFrameFromCache},
                                                     {"BM_GifFrameDecoded", BM_GifFrameDecoded}};
    for (auto [name, function] : gifs) {
      benchmark::RegisterBenchmark(name, function)
          ->Unit(benchmark::kMicrosecond)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true);
    }
  }
  // The same frames with every panel of the lock screen's information shown.
  benchmark::RegisterBenchmark((std::string("BM_EveryPanelFrame/") + kModeNames[mode]).c_str(),
                               [](benchmark::State& state) {
                                 static const bool shown = (ShowEveryPanel(), true);
                                 benchmark::DoNotOptimize(shown);
                                 BM_LockedScreenFrame(state);
                               })
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* mode = std::getenv(kModeVariable))
    return RunOneBackEnd(std::atoi(mode), argc, argv);
  harness::Device device;
  // The theme, installed after the boot so that the real service does not start.
  if (!device.booted() || device.Phone({"install"}) != 0) {
    std::fprintf(stderr, "frame bench: no device\n");
    return 1;
  }
  int rc = 0;
  for (int mode = 0; mode < 3; ++mode) {
    setenv(kModeVariable, std::to_string(mode).c_str(), 1);
    pid_t child = fork();
    if (child == 0) {
      execv("/proc/self/exe", argv);
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) rc = 1;
  }
  return rc;
}

#if !defined(__SANITIZE_ADDRESS__)
// Every request for memory in the process is counted.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* malloc(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
extern "C" void* realloc(void* p, size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
extern "C" void* calloc(size_t n, size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
#endif
