// POV-Ray sleeps more than it works on a small image, so the renders of a
// pair run at once, and so do several pairs: the check is cheap in CPU.
#include "tests/frame_check.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/process.hpp"
#include "tests/scene_generator.hpp"

namespace scenetween::testing {
namespace {

namespace fs = std::filesystem;

const char* const clocks[] = {"0", "0.25", "0.5", "0.75", "1"};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first error of POV-Ray's messages (its warnings are no errors), on
// one line: POV-Ray wraps a long message onto lines that begin with a space.
std::string error_line(const std::string& messages) {
  std::istringstream in(messages);
  std::string error;
  for (std::string line; std::getline(in, line);) {
    if (!error.empty()) {
      if (line.empty() || line[0] != ' ') break;
      error += line;
    } else if ((line.find("Error") != std::string::npos ||
                line.find("error") != std::string::npos) &&
               line.find("Possible") == std::string::npos) {
      error = line;
    }
  }
  return error.empty() ? "povray failed" : error;
}

// Renders scene in dir at clock into image: small, no antialiasing,
// display or pause, one thread. "" or why it failed.
std::string render(const std::string& dir, const std::string& scene, const char* clock,
                   const std::string& image) {
  Outcome r = run_program({"povray", "+I" + scene, "+O" + image, "+FP", "+W32", "+H24", "-A",
                           "-D", "-P", std::string("+K") + clock, "+WT1"},
                          dir);
  std::string messages = r.output + r.errors;
  if (r.status != 0) return error_line(messages);
  // A declaration before the scene's #version changes how it is read.
  if (messages.find("preceding the first #version") != std::string::npos)
    return "a declaration precedes #version";
  return "";
}

struct Job {
  std::string scene;
  const char* clock;
  std::string image;
  std::string failed;
};

void render_all(const std::string& dir, std::vector<Job>& jobs) {
  std::vector<std::thread> threads;
  for (Job& j : jobs)
    threads.emplace_back([&dir, &j] { j.failed = render(dir, j.scene, j.clock, j.image); });
  for (auto& t : threads) t.join();
}

// The samples of a binary PPM image after its header, or "" if it is none.
std::string samples(const std::string& file) {
  std::size_t at = 0;
  for (int fields = 0; fields < 4; ++fields) {
    while (at < file.size() && (std::isspace(static_cast<unsigned char>(file[at])) || file[at] == '#'))
      at = file[at] == '#' ? file.find('\n', at) : at + 1;
    if (at >= file.size()) return "";
    while (at < file.size() && !std::isspace(static_cast<unsigned char>(file[at]))) ++at;
  }
  return at < file.size() ? file.substr(at + 1) : "";
}

// Whether image b is image a, exactly or (near) within what a unit in the
// last place of a+(b-a)*1 may move: one sample in a thousand, by 2 of 255.
bool same_image(const std::string& a, const std::string& b, bool near) {
  std::string x = samples(a), y = samples(b);
  if (x.empty() || x.size() != y.size()) return false;
  std::size_t differ = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    int d = std::abs(static_cast<unsigned char>(x[i]) - static_cast<unsigned char>(y[i]));
    if (d > (near ? 2 : 0)) return false;
    differ += d != 0;
  }
  return differ <= (near ? x.size() / 1000 : 0);
}

void write_report(const PairResult& r, const fs::path& dir, const fs::path& to) {
  fs::create_directories(to);
  for (const char* name : {"start.pov", "end.pov", "out.pov", "tool.txt"})
    if (fs::exists(dir / name)) fs::copy_file(dir / name, to / name, fs::copy_options::overwrite_existing);
  std::ofstream report(to / "report.txt");
  report << "seed " << r.seed << "\n" << r.edits << "\n"
         << "scenetween -q -o out.pov start.pov end.pov; povray +Iout.pov -D +K<clock>\n"
         << r.why;
}

}  // namespace

PairResult check_pair(std::uint64_t seed, const std::string& dir,
                      const std::vector<std::string>& command) {
  ScenePair pair = generate_pair(seed);
  PairResult result;
  result.seed = seed;
  result.edits = pair.edits;
  std::ofstream(fs::path(dir) / "start.pov", std::ios::binary) << pair.start;
  std::ofstream(fs::path(dir) / "end.pov", std::ios::binary) << pair.end;

  std::vector<Job> scenes = {{"start.pov", "0", "start.ppm", ""}, {"end.pov", "1", "end.ppm", ""}};
  render_all(dir, scenes);
  // A scene POV-Ray fails on once may have met a loaded machine (a run is
  // ended after a minute): it counts as the generator's fault only when it
  // fails again on its own.
  for (Job& j : scenes)
    if (!j.failed.empty()) j.failed = render(dir, j.scene, j.clock, j.image);
  if (!scenes[0].failed.empty() || !scenes[1].failed.empty()) {
    result.skipped = true;
    result.why = scenes[0].failed + scenes[1].failed;
    return result;
  }

  std::vector<std::string> run = command;
  run.insert(run.end(), {"-q", "-o", "out.pov", "start.pov", "end.pov"});
  Outcome tool = run_program(run, dir);
  std::ofstream(fs::path(dir) / "tool.txt", std::ios::binary) << tool.output << tool.errors;
  if (tool.status != 0) {
    result.tool_failed = true;
    result.why = "scenetween ended with status " + std::to_string(tool.status) + ": " +
                 tool.output + tool.errors + "\n";
    return result;
  }

  std::vector<Job> frames;
  for (const char* clock : clocks) frames.push_back({"out.pov", clock, std::string("out") + clock + ".ppm", ""});
  render_all(dir, frames);
  for (const Job& f : frames) {
    ++result.frames;
    if (!f.failed.empty()) {
      ++result.broken;
      result.why += std::string("clock ") + f.clock + ": " + f.failed + "\n";
    }
  }
  const fs::path d = dir;
  if (frames.front().failed.empty() &&
      !same_image(read_file(d / "start.ppm"), read_file(d / "out0.ppm"), false)) {
    ++result.ends_missed;
    result.why += "clock 0 is not the start scene\n";
  }
  if (frames.back().failed.empty() &&
      !same_image(read_file(d / "end.ppm"), read_file(d / "out1.ppm"), true)) {
    ++result.ends_missed;
    result.why += "clock 1 is not the end scene\n";
  }
  return result;
}

Figures check_pairs(const std::vector<std::uint64_t>& seeds, int jobs, const std::string& keep) {
  std::vector<PairResult> results(seeds.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < seeds.size();) {
      TempDir dir;
      const fs::path kept = fs::path(keep) / ("seed-" + std::to_string(seeds[i]));
      std::error_code ec;
      fs::remove_all(kept, ec);  // from an earlier run
      results[i] = check_pair(seeds[i], dir.path(), tool_command());
      if (results[i].failed()) write_report(results[i], dir.path(), kept);
    }
  };
  std::vector<std::thread> threads;
  for (int j = 0; j < std::max(jobs, 1); ++j) threads.emplace_back(work);
  for (auto& t : threads) t.join();

  Figures f;
  for (const PairResult& r : results) {
    ++f.pairs;
    f.skipped += r.skipped;
    f.tool_failed += r.tool_failed;
    f.frames += r.frames;
    f.broken += r.broken;
    f.ends_missed += r.ends_missed;
    if (r.failed()) f.failures.push_back(r);
    if (r.skipped) f.skips.push_back(r);
  }
  return f;
}

std::string figure_line(const Figures& f) {
  return "pairs " + std::to_string(f.pairs) + ", skipped " + std::to_string(f.skipped) +
         ", frames " + std::to_string(f.frames) + ", broken " + std::to_string(f.broken) +
         ", ends missed " + std::to_string(f.ends_missed) + ", tool failed " +
         std::to_string(f.tool_failed);
}

}  // namespace scenetween::testing
