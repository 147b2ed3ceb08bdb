// Benchmark: morphs generated mesh scenes with the built tool and compares
// its time with the floor of moving the same bytes, and with cmp and cp.
//
//   scenetween_bench [--workers N] [MEGABYTES] [RUNS] [all]     (defaults 64 and 5)
//
// The tool merges in as many worker threads as the CPUs it may use allow
// (one fewer, at most three, none below three CPUs). --workers N runs it
// on the CPUs that give N workers: two for none, N + 1 otherwise (N is 0,
// 2 or 3); the bench prints the count it used. With workers, each round
// also runs the all-differing pair without them, for the CPU they add.
//
// Three pairs of MEGABYTES a scene, one line per vertex: identical, every
// number differing, and a typical edit (one line in ten changed). The runs
// are interleaved, pair after pair and round after round, so that a busy
// machine slows all of them alike. For each pair it prints the median
// seconds (with user and system CPU time), MB/s of input, interpolations
// per second, peak memory, the spread of the tool's times, and the medians
// of cmp, cp and the floor: cat of both inputs to /dev/null, then cat of
// the output and of the console text the tool wrote into fresh files.
// (cmp stops at the first difference, so it means something for the
// identical pair only.) The ratios below the table are medians of the
// ratios within each round.
//
// The all-differing and typical pairs also run in the command-line form
// with --ease=in-out, each round, for its time against the default run's.
//
// With "all" it adds a 1 GB typical edit, run in turns with the MEGABYTES
// one, for the time per MB and the memory, and pairs of scenes whose
// vertices stand on one line of 25 and 50 MB, for the peak memory against
// 3 times the pair of lines plus 8 MiB.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/workers.hpp"

namespace {

namespace fs = std::filesystem;

struct Measure {
  double seconds = 0;
  long peak_kib = 0;
  double user = 0, system = 0;  // CPU seconds

  double cpu() const { return user + system; }
  Measure& operator+=(const Measure& m) {
    seconds += m.seconds;
    peak_kib = std::max(peak_kib, m.peak_kib);
    user += m.user;
    system += m.system;
    return *this;
  }
};

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// The CPUs this process may use.
std::vector<int> usable_cpus() {
  std::vector<int> cpus;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

// The merge workers the tool starts on cpus CPUs.
int workers_on(std::size_t cpus) {
  return static_cast<int>(scenetween::merge_workers(static_cast<unsigned>(cpus)));
}

// Runs argv in folder dir, in a new session, standard output to out_path;
// with cpus > 0, on the first cpus of the CPUs this process may use.
Measure run(const std::vector<std::string>& args, const fs::path& dir,
            const std::string& out_path, std::size_t cpus = 0) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (cpus > 0) {
      std::vector<int> all = usable_cpus();
      cpu_set_t set;
      CPU_ZERO(&set);
      for (std::size_t i = 0; i < cpus && i < all.size(); ++i) CPU_SET(all[i], &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(127);
    }
    if (chdir(dir.c_str()) != 0) _exit(127);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    dup2(out, 1);
    dup2(in, 0);
    dup2(in == -1 ? in : open("/dev/null", O_WRONLY), 2);  // the notes for people
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status;
  rusage usage;
  wait4(pid, &status, 0, &usage);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
    std::fprintf(stderr, "%s did not run to its end\n", args[0].c_str());
    std::exit(2);
  }
  return {took.count(), usage.ru_maxrss, seconds_of(usage.ru_utime), seconds_of(usage.ru_stime)};
}

double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The run of median time, with the highest peak of all runs.
Measure median(std::vector<Measure> m) {
  std::sort(m.begin(), m.end(),
            [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
  long peak = 0;
  for (const auto& x : m) peak = std::max(peak, x.peak_kib);
  Measure mid = m[m.size() / 2];
  mid.peak_kib = peak;
  return mid;
}

// A number with six decimals, as modellers export them.
void put_number(std::string& s, std::mt19937& rng) {
  char buf[32];
  int v = static_cast<int>(rng() % 20000000) - 10000000;
  std::snprintf(buf, sizeof buf, "%d.%06d", v / 1000000, std::abs(v % 1000000));
  s += buf;
}

enum class Kind { identical, all_differ, typical_edit };

// Writes a mesh2 scene pair of about bytes each, a vertex line of three
// vectors each, or all vertices on one line; returns the count of numbers
// that differ.
long generate(const fs::path& a, const fs::path& b, long bytes, Kind kind, bool one_line) {
  std::FILE* fa = std::fopen(a.c_str(), "w");
  std::FILE* fb = std::fopen(b.c_str(), "w");
  const char* head = one_line ? "mesh2 {\n  vertex_vectors {" : "mesh2 {\n  vertex_vectors {\n";
  std::fputs(head, fa);
  std::fputs(head, fb);
  std::mt19937 rng(1);
  long written = 0, differ = 0, line_no = 0;
  std::string la, lb;
  while (written < bytes) {
    la = one_line ? " " : "    ";
    lb = la;
    bool edit = kind == Kind::typical_edit && line_no % 10 == 0;
    for (int v = 0; v < 3; ++v) {
      la += '<';
      lb += '<';
      for (int c = 0; c < 3; ++c) {
        std::string na, nb;
        put_number(na, rng);
        nb = na;
        if (kind == Kind::all_differ || (edit && v == 1 && c == 1)) {
          nb.clear();
          put_number(nb, rng);
          if (nb != na) ++differ;
        }
        la += na;
        lb += nb;
        if (c < 2) la += ',', lb += ',';
      }
      la += ">,";
      lb += ">,";
      if (v < 2) la += ' ', lb += ' ';
    }
    if (!one_line) {
      la += '\n';
      lb += '\n';
    }
    std::fputs(la.c_str(), fa);
    std::fputs(lb.c_str(), fb);
    written += static_cast<long>(la.size());
    ++line_no;
  }
  const char* tail = one_line ? "\n  }\n}\n" : "  }\n}\n";
  std::fputs(tail, fa);
  std::fputs(tail, fb);
  std::fclose(fa);
  std::fclose(fb);
  return differ;
}

// A generated pair in its own folder, with the measures of its runs.
struct Pair {
  Pair(const char* n, Kind k, bool line, long mb) : name(n), kind(k), one_line(line), megabytes(mb) {}
  const char* name;
  Kind kind;
  bool one_line;
  long megabytes;
  fs::path dir;
  long differ = 0;
  double in_mb = 0;
  std::vector<Measure> tool, cmp, cp, floor;
  std::vector<Measure> eased;  // the tool with --ease=in-out
};

void prepare(Pair& p, const fs::path& root) {
  std::string folder = std::string(p.name) + "-" + std::to_string(p.megabytes);
  std::replace(folder.begin(), folder.end(), ' ', '-');
  p.dir = root / folder;
  fs::create_directories(p.dir);
  std::FILE* list = std::fopen((p.dir / "list.txt").c_str(), "w");
  std::fputs("a.pov b.pov out.pov\n", list);
  std::fclose(list);
  p.differ = generate(p.dir / "a.pov", p.dir / "b.pov", p.megabytes << 20, p.kind, p.one_line);
  p.in_mb = static_cast<double>(fs::file_size(p.dir / "a.pov") + fs::file_size(p.dir / "b.pov")) /
            (1 << 20);
}

// Every writer starts without a target file to empty.
void clear_outputs(const Pair& p) {
  for (const char* f : {"out.pov", "console.txt", "copy.pov", "floor-out.pov", "floor-console.txt"})
    fs::remove(p.dir / f);
}

// The CPUs the tool runs on (0: all this process may use).
std::size_t tool_cpus = 0;

Measure run_tool(const std::string& tool, Pair& p, std::size_t cpus = tool_cpus) {
  clear_outputs(p);
  Measure m = run({tool, "list.txt"}, p.dir, (p.dir / "console.txt").string(), cpus);
  p.tool.push_back(m);
  return m;
}

// The tool in the command-line form with --ease=in-out.
Measure run_eased(const std::string& tool, Pair& p) {
  clear_outputs(p);
  Measure m = run({tool, "--ease=in-out", "-o", "out.pov", "a.pov", "b.pov"}, p.dir,
                  (p.dir / "console.txt").string(), tool_cpus);
  p.eased.push_back(m);
  return m;
}

// One round of a pair: the tool, cmp, cp and the floor, and the tool with
// --ease=in-out where the pair has differing numbers.
void round_of(const std::string& tool, Pair& p) {
  run_tool(tool, p);
  if (p.kind != Kind::identical) run_eased(tool, p);
  p.cmp.push_back(run({"cmp", "-s", "a.pov", "b.pov"}, p.dir, "/dev/null"));
  p.cp.push_back(run({"cp", "a.pov", "copy.pov"}, p.dir, "/dev/null"));
  Measure f = run({"cat", "a.pov", "b.pov"}, p.dir, "/dev/null");
  f += run({"cat", "out.pov"}, p.dir, (p.dir / "floor-out.pov").string());
  f += run({"cat", "console.txt"}, p.dir, (p.dir / "floor-console.txt").string());
  p.floor.push_back(f);
}

double mib(long kib) { return kib / 1024.0; }

void print_row(const Pair& p) {
  Measure t = median(p.tool);
  double lo = 1e300, hi = 0;
  for (const Measure& m : p.tool) lo = std::min(lo, m.seconds), hi = std::max(hi, m.seconds);
  std::printf("%-14s %8.3f %6.3f %6.3f %7.0f %11.0f %8.1f %6.3f-%.3f", p.name, t.seconds, t.user,
              t.system, p.in_mb / t.seconds, static_cast<double>(p.differ) / t.seconds,
              mib(t.peak_kib), lo, hi);
  if (!p.floor.empty())
    std::printf(" %7.3f %7.3f %7.3f", median(p.cmp).seconds, median(p.cp).seconds,
                median(p.floor).seconds);
  std::printf("\n");
}

// The median over rounds of f(round).
template <class F>
double per_round(std::size_t rounds, F f) {
  std::vector<double> v;
  for (std::size_t i = 0; i < rounds; ++i) v.push_back(f(i));
  return median_of(v);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::size_t cpus = usable_cpus().size();
  int workers = workers_on(cpus);
  bool usage = false;
  if (args.size() >= 2 && args[0] == "--workers") {
    workers = std::atoi(args[1].c_str());
    tool_cpus = workers == 0 ? 2 : static_cast<std::size_t>(workers) + 1;
    usage = (workers != 0 && workers != 2 && workers != 3) || tool_cpus > cpus;
    args.erase(args.begin(), args.begin() + 2);
  }
  long mb = args.size() > 0 ? std::atol(args[0].c_str()) : 64;
  int runs = args.size() > 1 ? std::atoi(args[1].c_str()) : 5;
  bool all = args.size() > 2 && args[2] == "all";
  if (usage || mb < 1 || runs < 1) {
    std::fprintf(stderr,
                 "usage: scenetween_bench [--workers N] [MEGABYTES] [RUNS] [all]\n"
                 "  N is 0, 2 or 3, and needs N + 1 CPUs (two for 0); %zu are usable here\n",
                 cpus);
    return 2;
  }
  std::string tool = fs::absolute(fs::path(argv[0]).parent_path() / "scenetween").string();
  fs::path root = fs::temp_directory_path() / ("scenetween-bench-" + std::to_string(getpid()));
  fs::create_directories(root);

  Pair pairs[] = {{"identical", Kind::identical, false, mb},
                  {"all differ", Kind::all_differ, false, mb},
                  {"typical edit", Kind::typical_edit, false, mb}};
  Pair& identical = pairs[0];
  Pair& all_differ = pairs[1];
  Pair& typical = pairs[2];
  for (Pair& p : pairs) prepare(p, root);
  // The all-differing pair without workers, beside, for the CPU they add.
  Pair alone("all differ", Kind::all_differ, false, mb);
  alone.dir = all_differ.dir;
  for (int i = 0; i < runs; ++i) {
    for (Pair& p : pairs) round_of(tool, p);
    if (workers > 0) run_tool(tool, alone, 2);
  }

  std::printf("%ld MB a scene, median of %d interleaved runs, %d merge workers (the tool on %zu "
              "of %zu CPUs)\n",
              mb, runs, workers, tool_cpus ? tool_cpus : cpus, cpus);
  std::printf("%-14s %8s %6s %6s %7s %11s %8s %13s %7s %7s %7s\n", "pair", "seconds", "user",
              "sys", "MB/s", "interp/s", "peak MiB", "spread s", "cmp s", "cp s", "floor s");
  for (const Pair& p : pairs) print_row(p);
  auto n = static_cast<std::size_t>(runs);
  std::printf("all differ / floor, wall:     %5.2f  (target 1.2 with workers)\n",
              per_round(n, [&](std::size_t i) {
                return all_differ.tool[i].seconds / all_differ.floor[i].seconds;
              }));
  std::printf("all differ / floor, CPU:      %5.2f  (target 3.0 without workers)\n",
              per_round(n, [&](std::size_t i) {
                return all_differ.tool[i].cpu() / all_differ.floor[i].cpu();
              }));
  if (workers > 0)
    std::printf("all differ, CPU / no workers: %5.2f  (target 1.15; %.3f s of CPU without)\n",
                per_round(n, [&](std::size_t i) {
                  return all_differ.tool[i].cpu() / alone.tool[i].cpu();
                }),
                median(alone.tool).cpu());
  std::printf("identical / (cmp + cp):       %5.2f  (target 0.5)\n",
              per_round(n, [&](std::size_t i) {
                return identical.tool[i].seconds /
                       (identical.cmp[i].seconds + identical.cp[i].seconds);
              }));
  std::printf("typical edit / identical:     %5.2f  (target 1.25)\n",
              per_round(n, [&](std::size_t i) {
                return typical.tool[i].seconds / identical.tool[i].seconds;
              }));
  for (const Pair* p : {&all_differ, &typical})
    std::printf("%-14s --ease=in-out / default: %5.2f wall, %5.2f CPU  (target 1.05; %.3f s)\n",
                p->name, per_round(n, [&](std::size_t i) {
                  return p->eased[i].seconds / p->tool[i].seconds;
                }),
                per_round(n, [&](std::size_t i) { return p->eased[i].cpu() / p->tool[i].cpu(); }),
                median(p->eased).seconds);
  for (Pair& p : pairs) fs::remove_all(p.dir);

  if (all) {
    // The 1 GB pair in turns with the small one, so that both see the same
    // machine.
    Pair small("typical edit", Kind::typical_edit, false, mb);
    Pair big("typical edit", Kind::typical_edit, false, 1024);
    prepare(small, root);
    prepare(big, root);
    // The small pair, quick and the noisier, runs every round; the big one
    // in the first three.
    int big_runs = std::min(runs, 3);
    for (int i = 0; i < runs; ++i) {
      run_tool(tool, small);
      if (i >= big_runs) continue;
      run_tool(tool, big);
      clear_outputs(big);
    }
    Measure s = median(small.tool), b = median(big.tool);
    double s_per_mb = s.seconds / small.in_mb, b_per_mb = b.seconds / big.in_mb;
    std::printf("\ntypical edit, %d and %d runs in turns:\n", runs, big_runs);
    std::printf("%5ld MB: %7.3f s, %6.3f ms/MB, peak %6.1f MiB\n", mb, s.seconds, 1e3 * s_per_mb,
                mib(s.peak_kib));
    std::printf("%5d MB: %7.3f s, %6.3f ms/MB, peak %6.1f MiB\n", 1024, b.seconds,
                1e3 * b_per_mb, mib(b.peak_kib));
    std::printf("1 GB time per MB / %ld MB:     %5.2f  (target 1.10; memory under 8 MiB)\n", mb,
                b_per_mb / s_per_mb);
    fs::remove_all(small.dir);
    fs::remove_all(big.dir);

    std::printf("\nall vertices on one line, every number differing, %d runs:\n", big_runs);
    std::printf("%-14s %8s %6s %6s %8s %8s %11s %9s\n", "line MB", "seconds", "user", "sys",
                "s per MB", "peak MiB", "limit MiB", "peak/pair");
    for (long line_mb : {25L, 50L}) {
      Pair p("one line", Kind::all_differ, true, line_mb);
      prepare(p, root);
      for (int i = 0; i < big_runs; ++i) run_tool(tool, p);
      clear_outputs(p);
      Measure t = median(p.tool);
      // Both scenes are the one long line, give or take a few bytes.
      double limit = 3 * p.in_mb + 8;
      std::printf("%-14ld %8.3f %6.3f %6.3f %8.4f %8.1f %11.1f %9.2f\n", line_mb, t.seconds,
                  t.user, t.system, t.seconds / p.in_mb, mib(t.peak_kib), limit,
                  mib(t.peak_kib) / p.in_mb);
      fs::remove_all(p.dir);
    }
  }
  fs::remove_all(root);
  return 0;
}
