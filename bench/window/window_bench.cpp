// Message latency between programs on one device, against this machine's floor measured in the
// same run: a ping-pong between two processes over a Unix socket pair and over a futex in shared
// memory. A post from this process until the peer dispatches it, the same with several programs
// posting at once, and a SendMessage round trip. The summary at the end gives each as a ratio to
// its floor.
#include <benchmark/benchmark.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/kernel/sync.h"
#include "platform/window/window.h"
#include "tests/harness/harness.h"
#include "tests/programs/window_peer.h"

namespace {

constexpr const char* kPeerPath = "\\Program Files\\Test\\peer.exe";
constexpr const char* kSenderPath = "\\Program Files\\Test\\sender.exe";
// Each iteration of the single-message benchmarks gives one sample, so the 99th percentile has 20
// samples at or above it.
constexpr int kSamples = 2000;
constexpr int kConcurrentSamples = 300;  // by each sender

// A null window means that the setup did not succeed; the benchmarks check the handles they use
// and skip.
struct Setup {
  std::unique_ptr<harness::Device> device;
  HWND peer = nullptr;
  HWND mine = nullptr;
};

// The answers are picked from the queue by GetMessage, so this procedure needs no handling of its
// own.
LRESULT Quiet(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProc(hwnd, message, wparam, lparam);
}

Setup Boot() {
  Setup setup;
  setup.device = std::make_unique<harness::Device>();
  setup.device->InstallProgram(kPeerPath, harness::TestProgram("window_program"));
  setup.device->InstallProgram(kSenderPath, harness::TestProgram("post_sender"));
  setup.device->Run(kPeerPath, {"Peer"});
  // The peer creates its window in its own time after Run, so it is polled for, about 5 s at most.
  // If it never appears, peer stays null.
  for (int i = 0; i < 5000 && !setup.peer; ++i) {
    setup.peer = FindWindow(u"Peer", nullptr);
    if (!setup.peer) Sleep(1);
  }
  WNDCLASS wc{};
  wc.lpfnWndProc = Quiet;
  wc.lpszClassName = u"Bench";
  RegisterClass(&wc);
  // The window the peer answers to; its class has to be registered first.
  setup.mine = CreateWindowEx(0, u"Bench", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  return setup;
}

// One device for the whole run, halted at exit.
Setup& Get() {
  // Booted on the first call. The floor benchmarks do not call this and are registered earlier, so
  // by default they measure and fork before there is a device.
  static Setup setup = Boot();
  return setup;
}

// On Linux this clock is the same for all processes, so a stamp taken in one can be subtracted in
// another. The one-way times depend on that.
int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Zeros stand for no samples, and PrintSummary skips a floor whose median is 0.
struct Spread {
  double median_us = 0;
  double p99_us = 0;
};

// With 2000 samples these are the sorted indexes 1000 and 1980. The second is below the size for
// any count above 0: a single sample gives index 0 for both.
Spread SpreadOf(std::vector<double> samples_us) {
  if (samples_us.empty()) return {};
  std::sort(samples_us.begin(), samples_us.end());
  return {samples_us[samples_us.size() / 2], samples_us[samples_us.size() * 99 / 100]};
}

// Medians by name, for the summary.
std::map<std::string, Spread>& Results() {
  static std::map<std::string, Spread> results;
  return results;
}

// The name is the key by which PrintSummary finds the result, so the two have to agree. A second
// report under one name replaces the first.
void Report(benchmark::State& state, const std::string& name,
            const std::vector<double>& samples_us) {
  Spread s = SpreadOf(samples_us);
  Results()[name] = s;
  state.counters["median_us"] = s.median_us;
  state.counters["p99_us"] = s.p99_us;
}

// ---- the floor: two processes, one ping-pong at a time; the child measures the one-way time.

void BM_FloorSocketPair(benchmark::State& state) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return state.SkipWithError("socketpair");
  pid_t child = ::fork();
  // The child leaves through _exit, so it does not run the exit handlers and destructors it
  // inherited from the parent.
  if (child == 0) {
    ::close(pair[0]);
    int64_t sent;
    // The loop ends when the parent closes its end and read returns 0. This needs the child's own
    // copy of pair[0] closed above, or the socket would stay open.
    while (::read(pair[1], &sent, sizeof sent) == ssize_t(sizeof sent)) {
      int64_t one_way = SteadyNs() - sent;
      if (::write(pair[1], &one_way, sizeof one_way) != ssize_t(sizeof one_way)) break;
    }
    ::_exit(0);
  }
  ::close(pair[1]);
  std::vector<double> one_way, round_trip;
  for (auto _ : state) {
    // One reading serves twice: it is the stamp the child subtracts from its own clock, and the
    // start of the round trip.
    int64_t start = SteadyNs();
    int64_t back = 0;
    if (::write(pair[0], &start, sizeof start) != ssize_t(sizeof start) ||
        ::read(pair[0], &back, sizeof back) != ssize_t(sizeof back))
      break;
    round_trip.push_back(double(SteadyNs() - start) / 1000.0);
    one_way.push_back(double(back) / 1000.0);
  }
  ::close(pair[0]);
  ::waitpid(child, nullptr, 0);
  Report(state, "socket one-way", one_way);
  // Kept for the summary only; the benchmark's counters show the one-way time.
  Results()["socket round trip"] = SpreadOf(round_trip);
}
BENCHMARK(BM_FloorSocketPair)->Iterations(kSamples);

// Lives in memory shared by both processes. ping and pong hold the number of the last round sent
// and answered, in 32 bits because a futex waits on a 32-bit word; the other two carry that
// round's times.
struct Shared {
  std::atomic<uint32_t> ping{0};
  std::atomic<uint32_t> pong{0};
  std::atomic<int64_t> sent{0};
  std::atomic<int64_t> one_way{0};
};

// The kernel compares the word again before it sleeps, so a change between the load and the call
// is not missed. The loop covers early returns, such as after a signal. The private flag must not
// be used, as the waiter and the waker are different processes.
void FutexWait(std::atomic<uint32_t>* word, uint32_t while_value) {
  while (word->load() == while_value)
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT, while_value, nullptr,
              nullptr, 0);
}

// The word has to be changed before this call, or the woken side would see the old value and sleep
// again.
void FutexWake(std::atomic<uint32_t>* word) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

void BM_FloorFutex(benchmark::State& state) {
  // MAP_SHARED keeps the page common to both processes after the fork; a private one would be
  // copied on write.
  void* memory =
      ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return state.SkipWithError("mmap");
  // Constructed before the fork, so that both sides start from round 0.
  auto* shared = new (memory) Shared;
  // The child gets no end signal, so it has to know the number of rounds beforehand and count the
  // same ones as the parent.
  int64_t rounds = state.max_iterations;
  pid_t child = ::fork();
  if (child == 0) {
    for (uint32_t i = 1; i <= uint32_t(rounds); ++i) {
      // Round 1 waits while ping is 0, round 2 while it is 1, and so on.
      FutexWait(&shared->ping, i - 1);
      // Stored before pong, so the parent that sees pong change also finds this round's time.
      shared->one_way = SteadyNs() - shared->sent;
      shared->pong = i;
      FutexWake(&shared->pong);
    }
    ::_exit(0);
  }
  std::vector<double> one_way, round_trip;
  uint32_t i = 0;
  for (auto _ : state) {
    ++i;
    int64_t start = SteadyNs();
    // The stamp goes in before ping, since the child may read it as soon as ping changes.
    shared->sent = start;
    shared->ping = i;
    FutexWake(&shared->ping);
    FutexWait(&shared->pong, i - 1);
    round_trip.push_back(double(SteadyNs() - start) / 1000.0);
    one_way.push_back(double(shared->one_way) / 1000.0);
  }
  ::waitpid(child, nullptr, 0);
  ::munmap(memory, sizeof(Shared));
  Report(state, "futex one-way", one_way);
  Results()["futex round trip"] = SpreadOf(round_trip);
}
BENCHMARK(BM_FloorFutex)->Iterations(kSamples);

// ---- the device

void BM_PostUntilDispatched(benchmark::State& state) {
  Setup& s = Get();
  if (!s.peer || !s.mine) return state.SkipWithError("no peer");
  std::vector<double> samples;
  for (auto _ : state) {
    // The post carries the window to answer to and the time it was sent.
    PostMessage(s.peer, peer::kStamp, WPARAM(s.mine), LPARAM(SteadyNs()));
    MSG msg;
    // The filter admits only the answer, so other messages for this window stay queued.
    while (GetMessage(&msg, s.mine, peer::kStamped, peer::kStamped) > 0 &&
           msg.message != peer::kStamped) {
    }
    // The sample is the figure in the answer, in nanoseconds; the clock is not read here again, so
    // the answer's way back adds nothing.
    samples.push_back(double(msg.wParam) / 1000.0);
  }
  Report(state, "post", samples);
}
BENCHMARK(BM_PostUntilDispatched)->Iterations(kSamples);

// Each of N programs posts to the peer, each post after the answer to its last.
void BM_PostFromManyPrograms(benchmark::State& state) {
  Setup& s = Get();
  if (!s.peer) return state.SkipWithError("no peer");
  int senders = int(state.range(0));
  std::vector<double> samples;
  for (auto _ : state) {
    // A manual-reset event: one SetEvent releases all the waiting programs and stays set for a
    // late one. It exists before any sender runs.
    HANDLE start = CreateEvent(nullptr, TRUE, FALSE, u"PostStart");
    // Trace lines from before this run are left out when the reports are gathered.
    int64_t since = s.device->LastTraceTime();
    for (int i = 0; i < senders; ++i)
      s.device->Run(kSenderPath, {std::to_string(kConcurrentSamples)});
    // Every sender has its window before they start.
    for (int tries = 0; tries < 5000; ++tries) {
      int ready = 0;
      // The callback has to be a plain function pointer and so cannot capture; the counter travels
      // through the LPARAM.
      EnumWindows(
          [](HWND hwnd, LPARAM count) {
            WCHAR name[16];
            if (GetClassName(hwnd, name, 16) && std::u16string(name) == u"Sender")
              ++*reinterpret_cast<int*>(count);
            return TRUE;
          },
          LPARAM(&ready));
      if (ready == senders) break;
      Sleep(1);
    }
    Sleep(50);  // their waits for the start are in place
    SetEvent(start);
    std::vector<std::string> reports;
    for (int waited = 0; int(reports.size()) < senders && waited < 60000; waited += 20) {
      Sleep(20);
      // Each pass reads the trace from the same starting point, so the list is emptied or earlier
      // reports would be counted twice.
      reports.clear();
      for (const std::string& line : s.device->Trace(since))
        if (line.find("\"ev\":\"posted\"") != std::string::npos) reports.push_back(line);
    }
    if (int(reports.size()) < senders) return state.SkipWithError("a sender is silent");
    // Each run of digits after "ns" is one sample: 1500 and 2300 there give 1.5 and 2.3 us.
    // Starting at that key keeps out the numbers earlier in the line.
    std::regex number("\\d+");
    for (const std::string& line : reports)
      for (std::sregex_iterator it(line.begin() + long(line.find("\"ns\"")), line.end(), number),
           end;
           it != end; ++it)
        samples.push_back(std::stod(it->str()) / 1000.0);
    CloseHandle(start);
  }
  // The samples of all the programs form one spread. PrintSummary finds this name by its "post, "
  // prefix.
  Report(state, "post, " + std::to_string(senders) + " programs at once", samples);
}
// One iteration is enough, as each sender makes kConcurrentSamples posts in it.
BENCHMARK(BM_PostFromManyPrograms)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SendRoundTrip(benchmark::State& state) {
  Setup& s = Get();
  if (!s.peer) return state.SkipWithError("no peer");
  std::vector<double> samples;
  for (auto _ : state) {
    int64_t start = SteadyNs();
    // SendMessage returns only once the peer's window procedure has handled the message, so this
    // is a full round trip and is set against the floors' round trips.
    benchmark::DoNotOptimize(SendMessage(s.peer, peer::kEcho, 1, 0));
    samples.push_back(double(SteadyNs() - start) / 1000.0);
  }
  Report(state, "SendMessage", samples);
}
BENCHMARK(BM_SendRoundTrip)->Iterations(kSamples);

void PrintSummary() {
  auto& r = Results();
  auto line = [&](const std::string& name, const std::string& floor) {
    // Results are missing when a filter left a benchmark out or it was skipped. Checking with
    // count first matters because operator[] would add an empty entry, and a zero median would be
    // divided by.
    if (!r.count(name) || !r.count(floor) || r[floor].median_us <= 0) return;
    std::printf("%-32s median %8.1f us  p99 %8.1f us  = %5.1f x %s (%.1f us)\n", name.c_str(),
                r[name].median_us, r[name].p99_us, r[name].median_us / r[floor].median_us,
                floor.c_str(), r[floor].median_us);
  };
  std::printf("\n");
  for (const char* floor : {"socket", "futex"}) {
    std::string one_way = std::string(floor) + " one-way",
                round_trip = std::string(floor) + " round trip";
    line("post", one_way);
    // Takes in every sender count without naming it; plain "post" lacks the comma and does not
    // match.
    for (auto& [name, spread] : r)
      if (name.rfind("post, ", 0) == 0) line(name, one_way);
    line("SendMessage", round_trip);
  }
}

}  // namespace

// Written out instead of BENCHMARK_MAIN because the summary has to come after all the benchmarks
// have run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  benchmark::Shutdown();
  return 0;
}
