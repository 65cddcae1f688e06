// The phone's data to what the programs show.
// - An SMS arriving (the store, its counter, the broker, the service) to the lock screen's new
//   count, against the anchor of the same counter written straight into the registry (the broker
//   and the service alone), alternating in one run; device-time medians and means from the trace,
//   while locked, with the real Kestrin and Varnel.
// - The service's appointment and task cache rebuilt from N appointments and N/2 tasks (its
//   ReadAppointments and ReadTasks, run here), against the anchor of fetching and counting the
//   same folders' items: at N = 1000 and at N = 2000, to see it grow with the count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "common/protocol.h"
#include "platform/ipc/client.h"
#include "platform/platform.h"
#include "service/appointments.h"
#include "tests/harness/harness.h"

namespace {

double Mean(const std::vector<double>& samples) {
  double sum = 0;
  for (double s : samples) sum += s;
  return samples.empty() ? 0 : sum / double(samples.size());
}

double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// A mark of this process in the trace, put there when the call returns.
void Mark(int n) { ipc::Call<ipc::TraceLine>({"bench", "\"mark\":" + std::to_string(n)}); }

// From mark n to the lock screen's post of `count`, in device ms; -1 when it did not come.
double ToLockScreen(const harness::Device& device, int n, DWORD count) {
  std::string mark, post;
  std::string told =
      harness::MessageTrace("post", "Kestrin", "Varnel", WM_CHANGE_MESSAGINGSMSUNREAD) +
      "\"wParam\":" + std::to_string(count) + ",";
  if (!device.WaitTrace("\"ev\":\"bench\",\"mark\":" + std::to_string(n) + "}", 3000, &mark) ||
      !device.WaitTrace(told, 3000, &post, harness::TraceTime(mark)))
    return -1;
  return double(harness::TraceTime(post) - harness::TraceTime(mark));
}

void BM_SmsToLockScreensCount(benchmark::State& state) {
  harness::Device device;
  device.Phone({"install"});
  device.Phone({"reg", "set", "HKCU\\Software\\Tolvane\\Varnel", "DebugOn", "REG_BINARY", "00"});
  device.Phone(
      {"reg", "set", "HKCU\\ControlPanel\\Keybd", "DeviceLockWhenSuspend", "REG_DWORD", "0"});
  int64_t since = device.LastTraceTime();
  device.Run("\\Program Files\\Varnel\\Kestrin.exe");
  std::string locked = harness::MessageTrace("post", "Varnel", "Kestrin", WM_Locked);
  device.Phone({"power", "timeout", "200"});
  if (!device.WaitTrace(locked, 8000, nullptr, since)) {
    state.SkipWithError("the phone did not lock");
    return;
  }
  device.Phone({"power", "timeout", "0"});
  HKEY counter = nullptr;
  RegOpenKeyEx(HKEY_CURRENT_USER, u"System\\State\\Messages\\SMS\\Unread", 0, 0, &counter);
  std::vector<double> sms, anchor;
  int n = 0;
  DWORD unread = 0;
  for (auto _ : state) {
    Mark(++n);
    ipc::Call<ipc::MessageArrive>({ipc::MessageKind::Sms, u"", u"+441234", u"ping"});
    double took = ToLockScreen(device, n, ++unread);
    Mark(++n);
    DWORD written = 100000 + DWORD(n);
    RegSetValueEx(counter, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&written), 4);
    double floor = ToLockScreen(device, n, written);
    if (took < 0 || floor < 0) {
      state.SkipWithError("the lock screen was not told");
      return;
    }
    sms.push_back(took);
    anchor.push_back(floor);
    state.SetIterationTime(took / 1000);
  }
  RegCloseKey(counter);
  state.counters["sms_median_ms"] = Median(sms);
  state.counters["registry_median_ms"] = Median(anchor);
  // The trace counts whole milliseconds: the means of many samples say more than the medians.
  state.counters["sms_mean_ms"] = Mean(sms);
  state.counters["registry_mean_ms"] = Mean(anchor);
  state.counters["ratio"] = Mean(anchor) > 0 ? Mean(sms) / Mean(anchor) : 0;
}

BENCHMARK(BM_SmsToLockScreensCount)
    ->Iterations(101)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

constexpr uint64_t TicksPerHour = 36000000000ull;

uint64_t LocalNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME t{};
  SystemTimeToFileTime(&now, &t);
  return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

// A calendar of a busy year: appointments spread over the year around now, a few of them
// weekly, daily or yearly series; half the tasks done.
void FillCalendar(int appointments) {
  uint64_t now = LocalNow();
  for (int i = 0; i < appointments; ++i) {
    ipc::Appointment a;
    a.subject = u"Meeting " + std::u16string(1, char16_t(u'A' + i % 26));
    a.location = u"Room 4";
    a.start =
        now - 4380 * TicksPerHour + uint64_t(i) * 8760 * TicksPerHour / uint64_t(appointments);
    a.end = a.start + TicksPerHour;
    a.recurring = i % 20 == 0;
    a.recurrence = i % 60 == 0 ? olRecursDaily : i % 40 == 0 ? olRecursYearly : olRecursWeekly;
    ipc::Call<ipc::AppointmentAdd>({a});
  }
  for (int i = 0; i < appointments / 2; ++i) {
    ipc::Task t;
    t.subject = u"Task";
    t.due = now - now % (24 * TicksPerHour) + uint64_t(i % 90) * 24 * TicksPerHour;
    t.importance = i % 7 == 0 ? olImportanceHigh : olImportanceNormal;
    t.complete = i % 2 == 1;
    ipc::Call<ipc::TaskAdd>({t});
  }
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void FetchBoth() {
  for (int folder_id : {int(olFolderCalendar), int(olFolderTasks)}) {
    IFolder* folder = nullptr;
    IPOutlookItemCollection* items = nullptr;
    int count = 0;
    Appointments.PoomApp->GetDefaultFolder(folder_id, &folder);
    folder->get_Items(&items);
    items->put_IncludeRecurrences(VARIANT_TRUE);
    items->get_Count(&count);
    items->Release();
    folder->Release();
  }
}

void BM_AppointmentCacheRebuild(benchmark::State& state) {
  harness::Device device;
  FillCalendar(int(state.range(0)));
  if (FAILED(PoomLogon(nullptr))) {
    state.SkipWithError("no Pocket Outlook");
    return;
  }
  std::vector<double> rebuild, fetch;
  for (auto _ : state) {
    auto begin = std::chrono::steady_clock::now();
    bool read = ReadAppointments(6, 7, true, false) && ReadTasks(MaxCachedTasks, 1);
    auto done = std::chrono::steady_clock::now();
    FetchBoth();
    fetch.push_back(Ms(std::chrono::steady_clock::now() - done));
    if (!read) {
      state.SkipWithError("the read failed");
      break;
    }
    rebuild.push_back(Ms(done - begin));
    state.SetIterationTime(rebuild.back() / 1000);
  }
  PoomLogoff();
  state.counters["rebuild_median_ms"] = Median(rebuild);
  state.counters["fetch_median_ms"] = Median(fetch);
  state.counters["ratio"] = Median(fetch) > 0 ? Median(rebuild) / Median(fetch) : 0;
}

BENCHMARK(BM_AppointmentCacheRebuild)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
