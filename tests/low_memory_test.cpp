// Out of memory, end to end: the tool under an address-space limit, over a
// range of limits, must end with status 1, whole or with its message,
// never by a signal (an exception thrown in a destructor or a thread).
#include <sched.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/process.hpp"

namespace scenetween {
namespace {

using testing::Outcome;
using testing::TempDir;

// A sanitizer reserves terabytes of shadow memory: no limit here lets the
// tool start.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

const std::string out_of_memory = "Shit mallocs failed..\nProgram Abortes..\n";

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The names in dir, sorted, one space apart.
std::string files_in(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  std::string s;
  for (const std::string& name : names) s += (s.empty() ? "" : " ") + name;
  return s;
}

// Runs the tool on list.txt in dir with its address space limited to limit
// KiB ("unlimited" for none), no core file; feed, if any, is a command
// whose output is piped into the tool's standard input.
Outcome run_limited(const TempDir& dir, const std::string& feed, const std::string& limit) {
  std::string script = "{ ulimit -c 0; ulimit -v \"$1\" || exit 99; shift; exec \"$@\"; }";
  if (!feed.empty()) script = feed + " | " + script;
  std::vector<std::string> command = {"sh", "-c", script, "sh", limit};
  for (const std::string& w : testing::tool_command()) command.push_back(w);
  command.push_back("list.txt");
  return testing::run_program(command, dir.path(), "", testing::Stdin::closed);
}

TEST(LowMemory, EndsWholeOrWithTheMessage) {
  if (sanitized) GTEST_SKIP() << "a sanitizer needs more address space than the limits here";
  if (testing::windows_tool()) GTEST_SKIP() << "Wine needs more address space than the limits";
  TempDir dir;
  // Every line differs, 1.2 MB a scene: differing lines are merged in the
  // worker threads when both scenes are files.
  std::string a, b;
  for (int i = 0; i < 40000; ++i) {
    a += "sphere { <" + std::to_string(i) + ", 1, 2>, 0.5 }\n";
    b += "sphere { <" + std::to_string(i) + ", 1, 3>, 0.75 }\n";
  }
  dir.write("a.pov", a);
  dir.write("b.pov", b);
  static const struct {
    const char* name;
    const char* list;
    const char* feed;
  } rows[] = {
      {"files, with workers", "a.pov b.pov o.pov\n", ""},
      {"a pipe, without workers", "a.pov /dev/stdin o.pov\n", "cat b.pov"},
  };
  for (const auto& row : rows) {
    dir.write("list.txt", row.list);
    Outcome whole = run_limited(dir, row.feed, "unlimited");
    if (whole.status == 99) GTEST_SKIP() << "no address-space limit here: " << whole.output;
    ASSERT_EQ(whole.status, 1) << row.name;
    ASSERT_TRUE(ends_with(whole.output, "Done..\n")) << row.name;
    const std::string merged = dir.read("o.pov");
    int started = 0, ended_whole = 0, out_of_memory_runs = 0;
    // Fine steps where the run starts out of memory: just past what the
    // loader needs, the C++ library may have had no room for the reserve
    // it throws out of memory from, and a throw, or an object made before
    // main that allocates, would end the process by a signal. Which limits
    // hit that depends on the build (code layout moves it), so every one.
    std::vector<int> limits;
    for (int kib = 4096; kib < 8192; kib += 8) limits.push_back(kib);
    for (int mib = 8; mib <= 100; ++mib) limits.push_back(mib * 1024);
    for (int kib : limits) {
      std::string limit = std::to_string(kib);
      std::filesystem::remove(dir.file("o.pov"));
      Outcome r = run_limited(dir, row.feed, limit);
      // Too little to load the program: the loader gives up (status 127).
      if (r.status == 127 && r.output.find("opening") == std::string::npos) continue;
      ++started;
      std::string out = dir.read("o.pov");
      EXPECT_EQ(r.status, 1) << row.name << ", " << limit << " KiB: " << r.errors.substr(0, 300);
      if (ends_with(r.output, "Done..\n")) {
        ++ended_whole;
        EXPECT_TRUE(out == merged) << row.name << ", " << limit << " KiB: output differs";
      } else if (ends_with(r.output, out_of_memory)) {
        ++out_of_memory_runs;
        // A run that failed leaves no output, and no part of one.
        EXPECT_FALSE(std::filesystem::exists(dir.file("o.pov")))
            << row.name << ", " << limit << " KiB: an output was left";
      } else {
        ADD_FAILURE() << row.name << ", " << limit << " KiB: neither whole nor the message:\n"
                      << r.output.substr(r.output.size() > 300 ? r.output.size() - 300 : 0)
                      << "\n" << r.errors.substr(0, 300);
      }
      // Nor a new file of the tool's own.
      const bool kept = std::filesystem::exists(dir.file("o.pov"));
      EXPECT_EQ(files_in(dir), kept ? "a.pov b.pov list.txt o.pov" : "a.pov b.pov list.txt")
          << row.name << ", " << limit << " KiB";
    }
    // The range must reach from running out to enough.
    EXPECT_GT(out_of_memory_runs, 0) << row.name;
    EXPECT_GT(ended_whole, 0) << row.name;
    EXPECT_GT(started, 0) << row.name;
  }
}

// The CPUs this process, and so the children it starts, may run on: the
// first one alone, or all it had.
class CpuMask {
 public:
  CpuMask() {
    if (sched_getaffinity(0, sizeof all_, &all_) != 0) return;
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all_)) {
        if (count_++ == 0) first_ = c;
      }
  }
  int count() const { return count_; }
  void narrow() {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first_, &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  void widen() { sched_setaffinity(0, sizeof all_, &all_); }

 private:
  cpu_set_t all_;
  int count_ = 0, first_ = 0;
};

// The merge workers never make a run fail that one thread ends whole:
// under any limit at which the run on one CPU (no workers) ends whole, the
// run on all of them ends whole too. The C library's memory pools of the
// workers' own, 64 MiB of address space each, made a pair of 6 MB fail at
// limits between some that worked.
TEST(LowMemory, WorkersNeverMakeARunFail) {
  if (sanitized) GTEST_SKIP() << "a sanitizer needs more address space than the limits here";
  if (testing::windows_tool()) GTEST_SKIP() << "Wine needs more address space than the limits";
  CpuMask cpus;
  if (cpus.count() < 3) GTEST_SKIP() << "fewer than three CPUs: no merge workers";
  TempDir dir;
  std::mt19937 rng(7);
  std::string a, b;
  auto number = [&rng] {
    return std::to_string(rng() % 2000000) + "." + std::to_string(rng() % 1000);
  };
  while (a.size() < (6u << 20)) {
    std::string line = "    <" + number() + "," + number() + ",";
    a += line + number() + ">,\n";
    b += line + number() + ">,\n";
  }
  dir.write("a.pov", a);
  dir.write("b.pov", b);
  dir.write("list.txt", "a.pov b.pov o.pov\n");
  Outcome whole = run_limited(dir, "", "unlimited");
  if (whole.status == 99) GTEST_SKIP() << "no address-space limit here: " << whole.output;
  ASSERT_TRUE(ends_with(whole.output, "Done..\n"));
  const std::string merged = dir.read("o.pov");
  int both = 0;
  for (int mib = 10; mib <= 300; mib += 10) {
    std::string limit = std::to_string(mib * 1024);
    cpus.narrow();
    Outcome one = run_limited(dir, "", limit);
    cpus.widen();
    if (!ends_with(one.output, "Done..\n")) continue;
    ++both;
    std::filesystem::remove(dir.file("o.pov"));
    Outcome all = run_limited(dir, "", limit);
    EXPECT_TRUE(ends_with(all.output, "Done..\n"))
        << limit << " KiB: whole on one CPU, not on " << cpus.count() << ":\n"
        << all.output.substr(all.output.size() > 300 ? all.output.size() - 300 : 0);
    EXPECT_TRUE(dir.read("o.pov") == merged) << limit << " KiB";
  }
  EXPECT_GT(both, 10);
}

// The threads (read-ahead, writers, merge workers) never make a run fail:
// from the least limit at which the example ends whole, every larger one
// ends whole, on all CPUs and on one. Each thread's 8 MiB stack, started
// before the buffers that then no longer fitted, made windows of limits
// fail, the first between 15 and 17 MB.
TEST(LowMemory, ThreadsNeverMakeARunFail) {
  if (sanitized) GTEST_SKIP() << "a sanitizer needs more address space than the limits here";
  if (testing::windows_tool()) GTEST_SKIP() << "Wine needs more address space than the limits";
  CpuMask cpus;
  TempDir dir;
  const std::string examples = std::string(SOURCE_DIR) + "/examples/";
  for (const char* name : {"start.pov", "end.pov", "list.txt"})
    std::filesystem::copy_file(examples + name, dir.file(name));
  Outcome whole = run_limited(dir, "", "unlimited");
  if (whole.status == 99) GTEST_SKIP() << "no address-space limit here: " << whole.output;
  ASSERT_TRUE(ends_with(whole.output, "Done..\n"));
  const std::string merged = dir.read("morph.pov");
  for (bool one_cpu : {false, true}) {
    const char* cpus_used = one_cpu ? "one CPU" : "all CPUs";
    int least = 0;  // the least limit that ended whole
    for (int kib = 4000; kib <= 40000; kib += 200) {
      std::filesystem::remove(dir.file("morph.pov"));
      if (one_cpu) cpus.narrow();
      Outcome r = run_limited(dir, "", std::to_string(kib));
      if (one_cpu) cpus.widen();
      bool ended_whole = ends_with(r.output, "Done..\n") && dir.read("morph.pov") == merged;
      if (ended_whole && least == 0) least = kib;
      if (least == 0) continue;
      EXPECT_TRUE(ended_whole) << cpus_used << ", " << kib << " KiB: not whole, " << least
                               << " KiB was:\n"
                               << r.output.substr(r.output.size() > 300 ? r.output.size() - 300 : 0)
                               << r.errors.substr(0, 300);
    }
    EXPECT_GT(least, 0) << cpus_used << ": no limit ended whole";
  }
}

}  // namespace
}  // namespace scenetween
