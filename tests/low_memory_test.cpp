// Out of memory, end to end: the tool under an address-space limit, over a
// range of limits, must end with status 1, whole or with its message,
// never by a signal (an exception thrown in a destructor or a thread).
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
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
    // hit that depends on the build (code layout moves it), so every one,
    // a page apart: a limit counts in whole pages.
    std::vector<int> limits;
    for (int kib = 4096; kib < 8192; kib += 4) limits.push_back(kib);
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

#ifdef FAIL_ALLOC_LIBRARY
// Runs the tool on list.txt in dir with tests/fail_alloc.cpp loaded, set
// by settings ("FAIL_ALLOC_AT=3" ...); the counts of allocations and
// thread starts go to counts.
Outcome run_failing(const TempDir& dir, const std::vector<std::string>& settings) {
  std::vector<std::string> command = {"env", "LD_PRELOAD=" FAIL_ALLOC_LIBRARY,
                                      "FAIL_COUNT_FILE=" + dir.file("counts")};
  command.insert(command.end(), settings.begin(), settings.end());
  for (const std::string& w : testing::tool_command()) command.push_back(w);
  command.push_back("list.txt");
  return testing::run_program(command, dir.path(), "", testing::Stdin::closed);
}
#endif

// Every allocation that can fail, and every thread start, wherever the
// code layout puts them: with each one failing in turn (alone, and with
// all after it), the run ends with status 1, whole or with its message,
// never by a signal; a run that ended whole wrote the whole output, one
// that did not left none. The scenes reach the read-ahead, the workers,
// switches, a hold that grows, the aligned rest and the quick path's
// long lines. A string of a thread's own (thread_local) had the C library
// end the process where registering its destructor found no memory.
TEST(LowMemory, EveryFailedAllocationEndsWithTheMessage) {
#ifndef FAIL_ALLOC_LIBRARY
  GTEST_SKIP() << "no allocation failures to load here (a sanitizer build, or not Linux)";
#else
  if (testing::windows_tool()) GTEST_SKIP() << "the failures are loaded into a Linux tool";
  std::string batched[2], long_lines[2];
  // Differing lines past a batch's 256 KiB, for the workers.
  for (int i = 0; i < 12000; ++i) {
    batched[0] += "sphere { <" + std::to_string(i) + ", 1, 2>, 0.5 }\n";
    batched[1] += "sphere { <" + std::to_string(i) + ", 1, 3>, 0.75 }\n";
  }
  // Lines longer than the room of the output's window.
  for (int i = 0; i < 4; ++i)
    for (int side = 0; side < 2; ++side) {
      std::string& s = long_lines[side];
      s += "polygon { 700";
      for (int j = 0; j < 700; ++j) s += ", <" + std::to_string(j + side) + ", 1>";
      s += " }\n";
    }
  const std::string scenes = std::string(SOURCE_DIR) + "/tests/scenes/";
  auto scene = [&scenes](const std::string& name) {
    std::ifstream in(scenes + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const struct {
    std::string name, start, end;
  } rows[] = {
      {"batched", batched[0], batched[1]},
      {"long lines", long_lines[0], long_lines[1]},
      {"textures", scene("textures_start.pov"), scene("textures_end.pov")},
      {"comment", scene("comment_start.pov"), scene("comment_end.pov")},
      {"frame_tail", scene("frame_tail_start.pov"), scene("frame_tail_end.pov")},
      {"count_mesh", scene("count_mesh_start.pov"), scene("count_mesh_end.pov")},
  };
  TempDir dir;
  dir.write("list.txt", "a.pov b.pov o.pov\n");
  for (const auto& row : rows) {
    dir.write("a.pov", row.start);
    dir.write("b.pov", row.end);
    Outcome whole = run_failing(dir, {});
    ASSERT_EQ(whole.status, 1) << row.name;
    ASSERT_TRUE(ends_with(whole.output, "Done..\n")) << row.name;
    if (!std::filesystem::exists(dir.file("counts")))
      GTEST_SKIP() << "the allocation failures do not load here";
    const std::string merged = dir.read("o.pov");
    long allocations = 0, threads = 0;
    std::istringstream(dir.read("counts")) >> allocations >> threads;
    ASSERT_GT(allocations, 0) << row.name;
    std::vector<std::vector<std::string>> runs;
    for (long n = 1; n <= allocations; ++n)
      for (const char* run : {"1", "0"})
        runs.push_back({"FAIL_ALLOC_AT=" + std::to_string(n), std::string("FAIL_ALLOC_RUN=") + run});
    for (long n = 1; n <= threads; ++n) runs.push_back({"FAIL_THREAD_AT=" + std::to_string(n)});
    int failed_runs = 0;
    for (const auto& settings : runs) {
      std::filesystem::remove(dir.file("o.pov"));
      Outcome r = run_failing(dir, settings);
      std::string what = row.name + ", " + settings[0] + (settings.size() > 1 ? " " + settings[1] : "");
      EXPECT_EQ(r.status, 1) << what << ": " << r.errors.substr(0, 300);
      const bool kept = std::filesystem::exists(dir.file("o.pov"));
      if (ends_with(r.output, "Done..\n")) {
        EXPECT_TRUE(kept && dir.read("o.pov") == merged) << what << ": output differs";
      } else if (ends_with(r.output, "FAILED!\n")) {
        // A file that could not be opened, its reason on standard error.
        EXPECT_FALSE(kept) << what << ": an output was left";
      } else if (ends_with(r.output, out_of_memory)) {
        ++failed_runs;
        EXPECT_FALSE(kept) << what << ": an output was left";
      } else {
        ADD_FAILURE() << what << ": neither whole nor the message:\n"
                      << r.output.substr(r.output.size() > 300 ? r.output.size() - 300 : 0)
                      << "\n" << r.errors.substr(0, 300);
      }
      // A thread that cannot start leaves its work to the caller's thread.
      if (settings[0].rfind("FAIL_THREAD_AT", 0) == 0) {
        EXPECT_TRUE(ends_with(r.output, "Done..\n") && kept && dir.read("o.pov") == merged) << what;
      }
    }
    EXPECT_GT(failed_runs, 0) << row.name;
  }
#endif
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
