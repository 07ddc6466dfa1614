// How late this machine wakes a sleeping thread: one thread a core asks to be
// woken every millisecond, at an absolute time, and notes how late each wake
// came. A virtual machine whose host runs other guests on its cores stops a
// guest's core now and then, and every thread on it with it, whatever its
// priority; the benchmark reports this as the floor of its timings.
//   wake_probe SECONDS
// prints: worst_ms p999_ms late9_per_minute wakes
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr long kPeriodNs = 1'000'000;
constexpr double kLateMs = 9.0;  // 1% of a fade of 64 refreshes

long long Ns(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

timespec At(long long ns) { return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)}; }

std::vector<float> Probe(double seconds) {
  std::vector<float> lateMs;
  lateMs.reserve(static_cast<size_t>(seconds * 1000) + 16);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long start = Ns(now);
  const long long end = start + static_cast<long long>(seconds * 1e9);
  for (long long next = start + kPeriodNs; next < end; next += kPeriodNs) {
    timespec at = At(next);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
    }
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long late = Ns(now) - next;
    lateMs.push_back(static_cast<float>(late / 1e6));
    if (late > kPeriodNs) next += (late / kPeriodNs) * kPeriodNs;  // a missed wake is not made up
  }
  return lateMs;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  cpu_set_t cores;
  CPU_ZERO(&cores);
  sched_getaffinity(0, sizeof cores, &cores);
  std::vector<int> ids;
  for (int c = 0; c < CPU_SETSIZE; c++) {
    if (CPU_ISSET(c, &cores)) ids.push_back(c);
  }
  std::vector<std::vector<float>> results(ids.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < ids.size(); i++) {
    threads.emplace_back([&, i] {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(ids[i], &one);
      pthread_setaffinity_np(pthread_self(), sizeof one, &one);
      results[i] = Probe(seconds);
    });
  }
  for (auto& t : threads) t.join();
  std::vector<float> all;
  for (const auto& r : results) all.insert(all.end(), r.begin(), r.end());
  if (all.empty()) return 1;
  std::sort(all.begin(), all.end());
  const size_t late = static_cast<size_t>(all.end() - std::upper_bound(all.begin(), all.end(), float(kLateMs)));
  const double minutes = seconds * static_cast<double>(ids.size()) / 60.0;
  std::printf("%.2f %.2f %.2f %zu\n", all.back(), all[all.size() * 999 / 1000], late / minutes, all.size());
  return 0;
}
