// Benchmark: morphs generated mesh scenes with the built tool and compares
// its time with cmp and cp on the same files.
//
//   scenetween_bench [MEGABYTES] [RUNS]     (defaults 64 and 5)
//
// For each pair it prints the median seconds, MB/s of input, interpolations
// per second and peak memory of the tool, the times of cmp and cp on the
// same files, and the tool's time over theirs. (cmp stops at the first
// difference, so that ratio means something for the identical pair only.)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Measure {
  double seconds;
  long peak_kib;
  double user = 0, system = 0;  // CPU seconds
};

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Runs argv in folder dir, in a new session, output to out_path.
Measure run(const std::vector<std::string>& args, const fs::path& dir,
            const std::string& out_path) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(dir.c_str()) != 0) _exit(127);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    dup2(out, 1);
    dup2(in, 0);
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
  return {took.count(), usage.ru_maxrss, seconds_of(usage.ru_utime), seconds_of(usage.ru_stime)};
}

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

// Writes a mesh2 scene pair of about bytes each; returns the count of
// numbers that differ.
long generate(const fs::path& a, const fs::path& b, long bytes, Kind kind) {
  std::FILE* fa = std::fopen(a.c_str(), "w");
  std::FILE* fb = std::fopen(b.c_str(), "w");
  const char* head = "mesh2 {\n  vertex_vectors {\n";
  std::fputs(head, fa);
  std::fputs(head, fb);
  std::mt19937 rng(1);
  long written = 0, differ = 0, line_no = 0;
  std::string la, lb;
  while (written < bytes) {
    la = "    ";
    lb = "    ";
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
    la += '\n';
    lb += '\n';
    std::fputs(la.c_str(), fa);
    std::fputs(lb.c_str(), fb);
    written += static_cast<long>(la.size());
    ++line_no;
  }
  const char* tail = "  }\n}\n";
  std::fputs(tail, fa);
  std::fputs(tail, fb);
  std::fclose(fa);
  std::fclose(fb);
  return differ;
}

}  // namespace

int main(int argc, char** argv) {
  long mb = argc > 1 ? std::atol(argv[1]) : 64;
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::string tool = fs::absolute(fs::path(argv[0]).parent_path() / "scenetween").string();
  fs::path dir = fs::temp_directory_path() / ("scenetween-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::FILE* list = std::fopen((dir / "list.txt").c_str(), "w");
  std::fputs("a.pov b.pov out.pov\n", list);
  std::fclose(list);

  std::printf("%ld MB a scene, median of %d runs\n", mb, runs);
  std::printf("%-14s %8s %6s %6s %8s %12s %9s %8s %8s %8s\n", "pair", "seconds", "user",
              "sys", "MB/s", "interp/s", "peak MiB", "cmp s", "cp s", "ratio");
  const struct {
    const char* name;
    Kind kind;
  } pairs[] = {{"identical", Kind::identical},
               {"all differ", Kind::all_differ},
               {"typical edit", Kind::typical_edit}};
  double identical_seconds = 0;
  for (const auto& p : pairs) {
    long differ = generate(dir / "a.pov", dir / "b.pov", mb << 20, p.kind);
    double in_mb = static_cast<double>(fs::file_size(dir / "a.pov") +
                                       fs::file_size(dir / "b.pov")) / (1 << 20);
    std::string console = (dir / "console.txt").string();
    std::vector<Measure> tool_m, cmp_m, cp_m;
    for (int i = 0; i < runs; ++i) {
      // Every writer starts without a target file to empty.
      fs::remove(dir / "out.pov");
      fs::remove(console);
      fs::remove(dir / "copy.pov");
      tool_m.push_back(run({tool, "list.txt"}, dir, console));
      cmp_m.push_back(run({"cmp", "-s", "a.pov", "b.pov"}, dir, "/dev/null"));
      cp_m.push_back(run({"cp", "a.pov", "copy.pov"}, dir, "/dev/null"));
    }
    Measure t = median(tool_m), c = median(cmp_m), k = median(cp_m);
    std::printf("%-14s %8.3f %6.3f %6.3f %8.0f %12.0f %9.1f %8.3f %8.3f %8.2f\n", p.name,
                t.seconds, t.user, t.system, in_mb / t.seconds, differ / t.seconds,
                t.peak_kib / 1024.0, c.seconds, k.seconds,
                t.seconds / (c.seconds + k.seconds));
    if (p.kind == Kind::identical) identical_seconds = t.seconds;
    if (p.kind == Kind::typical_edit)
      std::printf("typical edit / identical: %.2f\n", t.seconds / identical_seconds);
  }
  fs::remove_all(dir);
  return 0;
}
