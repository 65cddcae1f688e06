// The lunar date of one civil date (the date line's conversion), against ICU's Chinese calendar
// converting the same dates in the same run (vs_icu: our time as a share of ICU's).
#include <benchmark/benchmark.h>
#include <unicode/ucal.h>

#include <chrono>
#include <vector>

#include "lockscreen/panels/lunar_date.h"

namespace {

struct Civil {
  int y, m, d;
};

// Days spread over the table's years, both sides of the new years.
std::vector<Civil> Dates() {
  std::vector<Civil> dates;
  for (int i = 0; i < 4096; ++i)
    dates.push_back({1902 + i * 37 % 198, 1 + i * 5 % 12, 1 + i * 11 % 28});
  return dates;
}

double IcuNanoseconds(const std::vector<Civil>& dates) {
  UErrorCode status = U_ZERO_ERROR;
  UCalendar* chinese = ucal_open(u"UTC", -1, "en_US@calendar=chinese", UCAL_DEFAULT, &status);
  UCalendar* gregorian = ucal_open(u"UTC", -1, "en_US", UCAL_GREGORIAN, &status);
  const auto start = std::chrono::steady_clock::now();
  int sum = 0;
  for (const Civil& c : dates) {
    ucal_setDate(gregorian, c.y, c.m - 1, c.d, &status);
    ucal_setMillis(chinese, ucal_getMillis(gregorian, &status), &status);
    sum += ucal_get(chinese, UCAL_MONTH, &status) + ucal_get(chinese, UCAL_DATE, &status) +
           ucal_get(chinese, UCAL_IS_LEAP_MONTH, &status) +
           ucal_get(chinese, UCAL_EXTENDED_YEAR, &status);
  }
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  benchmark::DoNotOptimize(sum);
  ucal_close(gregorian);
  ucal_close(chinese);
  return ns / double(dates.size());
}

void BM_SolarToLunar(benchmark::State& state) {
  const std::vector<Civil> dates = Dates();
  const double icu = IcuNanoseconds(dates);
  size_t i = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const Civil& c = dates[i++ & 4095];
    benchmark::DoNotOptimize(SolarToLunar(c.y, c.m, c.d));
  }
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
      double(std::max<int64_t>(state.iterations(), 1));
  state.counters["ns"] = ns;
  state.counters["icu_ns"] = icu;
  state.counters["vs_icu"] = ns / icu;
}
BENCHMARK(BM_SolarToLunar)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
