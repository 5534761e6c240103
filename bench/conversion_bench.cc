// Whole conversions of generated pages (RunMain over the recording fake
// platform), each measured against floors taken in the same run on the same
// bytes:
//   x_floor          time / counting the page's lines with memchr
//   x_comment_floor  time / converting all comment texts of the page from
//                    CP932 to UTF-16 and back in one call each way, with the
//                    converter the run uses
//   x_cp932          (pages saved as UTF-8, both through iconv) time / the
//                    time of the page's CP932 original
// Both sides of a ratio are the fastest of many runs in CPU time on the same
// processor: the floor the fastest of its rounds, the conversion its fastest
// iteration (best_ms). On a shared machine a run is only ever slowed down by
// others, never sped up, so the fastest is the one that says most about the
// code; for the same reason the least disturbed processor counts (see
// Convert). The summary
// at the end checks these ratios and the growth of time with input (10x
// input at most 11x time) against the targets.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/cp932_iconv.h"
#include "run/run_main.h"
#include "support/fake_platform.h"
#include "support/games/shapes.h"

namespace fuzeki::bench {
namespace {

using testing::FakeConverter;
using testing::FakePlatform;
using testing::ViewSource;

class BenchPlatform : public FakePlatform {
 public:
  explicit BenchPlatform(std::string_view page) : page_(page) { answers = {kIdYes}; }
  BenchPlatform(std::string_view page, const CodePageConverter& converter)
      : FakePlatform(converter), page_(page) {
    answers = {kIdYes};
  }
  std::unique_ptr<ByteSource> OpenPage(const std::string&) override {
    return std::make_unique<ViewSource>(page_);
  }

 private:
  std::string_view page_;
};

std::size_t CountLines(std::string_view bytes) {
  std::size_t lines = 0;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
    ++lines;
    p = static_cast<const char*>(lf) + 1;
  }
  return lines + (p != end ? 1 : 0);
}

// The process's CPU time in seconds, the clock the benchmarks are measured by
// too: the machine may be shared, and waiting for a core is not our time.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds per call: the fastest of several calls, at least 0.2 s in all.
template <typename Work>
double FloorSeconds(Work work) {
  double best = 1e30;
  double total = 0;
  for (int round = 0; round < 3 || (total < 0.2 && round < 1000); ++round) {
    const double start = CpuSeconds();
    work();
    const double seconds = CpuSeconds() - start;
    best = std::min(best, seconds);
    total += seconds;
  }
  return best;
}

// The page of the benchmark running now; a new one replaces it.
const GeneratedPage& Page(Shape shape, std::size_t scale) {
  static Shape cachedShape;
  static std::size_t cachedScale = 0;
  static std::unique_ptr<GeneratedPage> cached;
  if (!cached || cachedShape != shape || cachedScale != scale) {
    cached.reset();
    cached = std::make_unique<GeneratedPage>(GeneratePage(shape, scale));
    cachedShape = shape;
    cachedScale = scale;
  }
  return *cached;
}

// The processors this process may run on, as it started.
const std::vector<int>& Processors() {
  static const std::vector<int> processors = [] {
    std::vector<int> found;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) found.push_back(cpu);
      }
    }
    if (found.empty()) found.push_back(-1);  // unknown: leave the scheduler alone
    return found;
  }();
  return processors;
}

// Runs this thread on `cpu` only, or anywhere it may when `cpu` is -1.
void RunOn(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (cpu < 0) {
    for (const int any : Processors()) {
      if (any >= 0) CPU_SET(any, &set);
    }
  } else {
    CPU_SET(cpu, &set);
  }
  if (CPU_COUNT(&set) > 0) sched_setaffinity(0, sizeof set, &set);
}

// The fastest conversion seen on one processor.
struct Turn {
  int cpu;
  double best = 1e30;
};

// The benchmark's timed loop: `convert` runs on each processor of `turns` in
// turn, and each keeps its fastest time. `convert` returns false when the
// page did not convert.
template <typename Convert>
void TimeInTurns(benchmark::State& state, std::vector<Turn>& turns, Convert convert) {
  std::size_t next = 0;
  for (auto _ : state) {
    Turn& turn = turns[next++ % turns.size()];
    state.PauseTiming();
    RunOn(turn.cpu);
    state.ResumeTiming();
    const double start = CpuSeconds();
    if (!convert()) {
      state.SkipWithError("the page did not convert");
      break;
    }
    turn.best = std::min(turn.best, CpuSeconds() - start);
  }
  RunOn(-1);
}

// On a shared virtual machine one processor can be slowed down by others for
// minutes on end, and it affects this code and the memory-bound floors
// differently. So floors and conversions are measured on every processor in
// turn, each ratio from one processor, and the least disturbed one counts.
void Convert(benchmark::State& state, Shape shape, std::size_t scale) {
  const GeneratedPage& page = Page(shape, scale);
  const FakeConverter converter;
  std::vector<Turn> turns;
  std::vector<double> lineFloors;
  std::vector<double> commentFloors;
  for (const int cpu : Processors()) {
    RunOn(cpu);
    turns.push_back({cpu});
    lineFloors.push_back(FloorSeconds([&] { benchmark::DoNotOptimize(CountLines(page.bytes)); }));
    commentFloors.push_back(page.commentTexts.empty() ? 0.0 : FloorSeconds([&] {
      const std::string back = converter.FromUtf16(converter.ToUtf16(page.commentTexts));
      benchmark::DoNotOptimize(back.data());
    }));
  }

  // One conversion before the clock runs, so that a page converted only once
  // in the timed loop (the largest ones) is not charged for first touches of
  // memory that later iterations reuse.
  {
    BenchPlatform warmUp(page.bytes);
    if (RunMain(warmUp) != 0) state.SkipWithError("the page did not convert");
  }
  std::size_t recordBytes = 0;
  TimeInTurns(state, turns, [&] {
    BenchPlatform platform(page.bytes);
    if (RunMain(platform) != 0) return false;
    recordBytes = platform.clipboard.size();
    benchmark::DoNotOptimize(platform.clipboard.data());
    return true;
  });
  // Each figure from the processor where it is best: the time where the
  // conversion ran fastest, each ratio where it is lowest.
  double best = 1e30;
  double xFloor = 1e30;
  double xCommentFloor = 1e30;
  for (std::size_t i = 0; i < turns.size(); ++i) {
    best = std::min(best, turns[i].best);
    xFloor = std::min(xFloor, turns[i].best / lineFloors[i]);
    if (commentFloors[i] > 0)
      xCommentFloor = std::min(xCommentFloor, turns[i].best / commentFloors[i]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.bytes.size()));
  state.counters["page_MB"] = static_cast<double>(page.bytes.size()) / 1e6;
  state.counters["record_MB"] = static_cast<double>(recordBytes) / 1e6;
  state.counters["best_ms"] = best * 1e3;
  state.counters["x_floor"] = xFloor;
  if (!page.commentTexts.empty()) state.counters["x_comment_floor"] = xCommentFloor;
}

// The page of the benchmark running now, saved as UTF-8.
const std::string& SavedAsUtf8(Shape shape, std::size_t scale) {
  static Shape cachedShape;
  static std::size_t cachedScale = 0;
  static std::string cached;
  if (cachedScale == 0 || cachedShape != shape || cachedScale != scale) {
    cached = linux_platform::Cp932ToUtf8(Page(shape, scale).bytes);
    cachedShape = shape;
    cachedScale = scale;
  }
  return cached;
}

// A page saved as UTF-8 against its CP932 original, both through iconv: the
// original measured first on each processor, as a floor is in Convert.
void ConvertUtf8(benchmark::State& state, Shape shape, std::size_t scale) {
  const linux_platform::IconvConverter converter;
  const std::string_view original = Page(shape, scale).bytes;
  const std::string& utf8 = SavedAsUtf8(shape, scale);
  // Converts `page`; its record, or nothing when it did not convert.
  const auto convert = [&converter](std::string_view page, std::string* record) {
    BenchPlatform platform(page, converter);
    const bool converted = RunMain(platform) == 0;
    benchmark::DoNotOptimize(platform.clipboard.data());
    if (record != nullptr && converted) *record = platform.clipboard;
    return converted;
  };
  std::string fromOriginal;
  std::string fromUtf8;
  if (!convert(original, &fromOriginal) || !convert(utf8, &fromUtf8) || fromUtf8 != fromOriginal) {
    state.SkipWithError("the UTF-8 page does not give the original's record");
    return;
  }
  std::vector<Turn> turns;
  std::vector<double> originals;
  for (const int cpu : Processors()) {
    RunOn(cpu);
    turns.push_back({cpu});
    originals.push_back(FloorSeconds([&] { convert(original, nullptr); }));
  }
  TimeInTurns(state, turns, [&] { return convert(utf8, nullptr); });
  double best = 1e30;
  double xCp932 = 1e30;
  for (std::size_t i = 0; i < turns.size(); ++i) {
    best = std::min(best, turns[i].best);
    xCp932 = std::min(xCp932, turns[i].best / originals[i]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * utf8.size()));
  state.counters["page_MB"] = static_cast<double>(utf8.size()) / 1e6;
  state.counters["best_ms"] = best * 1e3;
  state.counters["x_cp932"] = xCp932;
}

// What the summary knows about each benchmark.
struct Case {
  Shape shape;
  std::string label;
  bool utf8 = false;  // a ConvertUtf8 row
};
std::map<std::string, Case>& Cases() {
  static std::map<std::string, Case> cases;
  return cases;
}

void Configure(benchmark::internal::Benchmark* benchmark, bool largest) {
  benchmark->Unit(benchmark::kMillisecond)
      ->MinTime(largest ? 2.0 : 0.5)
      ->Repetitions(3)
      ->ComputeStatistics(
          "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
      ->DisplayAggregatesOnly(true);
}

void Register(Shape shape, std::size_t scale, const std::string& label) {
  const std::string name = "Convert/" + std::string(ShapeName(shape)) + "/" + label;
  Cases()[name] = {shape, label};
  // The machine may be shared: of three repetitions the fastest counts, and
  // within each its fastest iteration; the largest pages get time for a few
  // iterations on every processor.
  const bool largest = label == "100MB" || label == "1M" || label == "10M";
  Configure(benchmark::RegisterBenchmark(name.c_str(), Convert, shape, scale), largest);
}

void RegisterUtf8(Shape shape, std::size_t scale, const std::string& label) {
  const std::string name = "ConvertUtf8/" + std::string(ShapeName(shape)) + "/" + label;
  Cases()[name] = {shape, label, true};
  Configure(benchmark::RegisterBenchmark(name.c_str(), ConvertUtf8, shape, scale), false);
}

// Prints the usual table, then the ratios against their targets.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (run.error_occurred || !(single || fastest)) continue;
      const auto found = Cases().find(run.run_name.function_name);
      if (found == Cases().end()) continue;
      const auto counter = [&run](const char* name) {
        const auto c = run.counters.find(name);
        return c == run.counters.end() ? 0.0 : c->second.value;
      };
      Result result{found->second, counter("best_ms"), 0, 0, 0, 0};
      result.pageMb = counter("page_MB");
      result.xFloor = counter("x_floor");
      result.xCommentFloor = counter("x_comment_floor");
      result.xCp932 = counter("x_cp932");
      results_.push_back(result);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-20s %-6s %9s %9s %9s %9s %8s %8s  %s\n", "shape", "size", "page MB", "ms",
                "x_floor", "x_cfloor", "growth", "(floor)", "targets");
    const Result* previous = nullptr;
    for (const Result& result : results_) {
      std::string verdict;
      const auto check = [this, &verdict](const char* what, double value, double limit) {
        char text[96];
        std::snprintf(text, sizeof text, "%s%s %.1f <= %.0f %s", verdict.empty() ? "" : "; ", what,
                      value, limit, value <= limit ? "met" : "MISSED");
        verdict += text;
        if (value > limit) ++missed_;
      };
      const bool cp932 = !result.c.utf8;
      if (cp932 && result.c.shape == Shape::PositionHeavy) check("x_floor", result.xFloor, 8);
      if (cp932 && result.c.shape == Shape::MixedEmpty) check("x_floor", result.xFloor, 12);
      if (cp932 && result.c.shape == Shape::OtherLines) check("x_floor", result.xFloor, 5);
      if (cp932 && result.c.shape == Shape::CommentHeavy) {
        check("x_comment_floor", result.xCommentFloor, 3);
      }
      // A page of nothing but markup costs its original next to nothing,
      // while its UTF-8 copy is converted byte for byte: shown, not checked.
      if (result.c.utf8 && result.c.shape == Shape::OtherLines) {
        char text[96];
        std::snprintf(text, sizeof text, "x_cp932 %.1f (no target: the original skips its lines)",
                      result.xCp932);
        verdict += text;
      } else if (result.c.utf8) {
        check("x_cp932", result.xCp932, 3);
      }
      // Time for 10x the input, set against 10x the time.
      double growth = 0;
      double floorGrowth = 0;  // the same for the line-count floor, for comparison
      if (cp932 && previous != nullptr && !previous->c.utf8 &&
          previous->c.shape == result.c.shape && previous->pageMb > 0) {
        const double scale = 10.0 * previous->pageMb / result.pageMb;
        growth = result.time / previous->time * scale;
        floorGrowth = (result.time / result.xFloor) / (previous->time / previous->xFloor) * scale;
        check("10x input costs", growth, 11);
      }
      char cfloor[16] = "-";
      if (result.xCommentFloor > 0)
        std::snprintf(cfloor, sizeof cfloor, "%.2f", result.xCommentFloor);
      char grown[16] = "-";
      if (growth > 0) std::snprintf(grown, sizeof grown, "%.2f", growth);
      char floorGrown[16] = "-";
      if (floorGrowth > 0) std::snprintf(floorGrown, sizeof floorGrown, "%.2f", floorGrowth);
      char xFloor[16] = "-";
      if (cp932) std::snprintf(xFloor, sizeof xFloor, "%.2f", result.xFloor);
      const std::string shape = std::string(ShapeName(result.c.shape)) + (cp932 ? "" : " utf8");
      std::printf("%-20s %-6s %9.1f %9.1f %9s %9s %8s %8s  %s\n", shape.c_str(),
                  result.c.label.c_str(), result.pageMb, result.time, xFloor, cfloor, grown,
                  floorGrown, verdict.c_str());
      previous = &result;
    }
    std::printf("%s\n", missed_ == 0 ? "all targets met" : "some targets MISSED");
  }

 private:
  struct Result {
    Case c;
    double time;
    double pageMb;
    double xFloor;
    double xCommentFloor;
    double xCp932;
  };
  std::vector<Result> results_;
  int missed_ = 0;
};

void RegisterAll() {
  constexpr std::size_t kMb = 1000 * 1000;
  for (const std::size_t mb : {1, 10, 100}) {
    Register(Shape::Mixed, mb * kMb, std::to_string(mb) + "MB");
  }
  for (const Shape shape : {Shape::PositionHeavy, Shape::MixedEmpty, Shape::OtherLines,
                            Shape::CommentHeavy, Shape::OneLongLine}) {
    Register(shape, 10 * kMb, "10MB");
    Register(shape, 100 * kMb, "100MB");
  }
  Register(Shape::PlusBarLine, 100'000, "100k");
  Register(Shape::PlusBarLine, 1'000'000, "1M");
  Register(Shape::PlusBarLine, 10'000'000, "10M");  // both beyond the caches
  Register(Shape::CommentLines, 100'000, "100k");
  Register(Shape::CommentLines, 1'000'000, "1M");
  Register(Shape::Moves, 10'000, "10k");
  Register(Shape::Moves, 100'000, "100k");
  Register(Shape::Moves, 1'000'000, "1M");  // both beyond the caches
  for (const Shape shape :
       {Shape::Mixed, Shape::PositionHeavy, Shape::OtherLines, Shape::CommentHeavy}) {
    RegisterUtf8(shape, 10 * kMb, "10MB");
  }
}

}  // namespace
}  // namespace fuzeki::bench

int main(int argc, char** argv) {
  // Measure the conversion's own work, not how the system hands out fresh
  // memory: keep every block in the heap (no mmap, no trimming), so that
  // after the first iteration a conversion of any size reuses pages already
  // touched. Otherwise glibc's thresholds reuse them for small pages only,
  // and on a virtual machine, where touching a fresh page is dear, that
  // alone bends the growth figures.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  fuzeki::bench::RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  fuzeki::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
