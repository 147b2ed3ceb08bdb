// The frame check's long run, for figures:
//
//   scenetween_framecheck [--jobs J] [--keep DIR] N [SEED]
//
// checks the generated pairs of seeds SEED to SEED+N-1 (SEED 1 unless
// given), J pairs at a time (16 unless given), and prints one line for
// each pair skipped (a scene that does not parse) and each failing pair
// (its seed, edits and failures), then the figures. The
// files of each failing pair go to DIR/seed-N (framecheck-failures unless
// given). Status 0 when no frame is broken and no end missed, 1 otherwise,
// 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/frame_check.hpp"

namespace {

bool whole_number(const char* text, unsigned long long& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return *text >= '0' && *text <= '9' && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  using namespace scenetween::testing;
  unsigned long long jobs = 16, count = 0, first = 1;
  std::string keep = "framecheck-failures";
  std::vector<const char*> numbers;
  bool wrong = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else if (a == "--jobs" && i + 1 < argc) {
      wrong |= !whole_number(argv[++i], jobs) || jobs == 0;
    } else {
      numbers.push_back(argv[i]);
    }
  }
  if (wrong || numbers.empty() || numbers.size() > 2 || !whole_number(numbers[0], count) ||
      (numbers.size() == 2 && !whole_number(numbers[1], first))) {
    std::fprintf(stderr, "usage: scenetween_framecheck [--jobs J] [--keep DIR] N [SEED]\n");
    return 2;
  }
  std::vector<std::uint64_t> seeds;
  for (unsigned long long s = first; s < first + count; ++s) seeds.push_back(s);
  Figures f = check_pairs(seeds, static_cast<int>(jobs), keep);
  for (const auto* list : {&f.skips, &f.failures}) {
    for (const PairResult& r : *list) {
      std::string why = r.why;
      while (!why.empty() && why.back() == '\n') why.pop_back();
      for (char& c : why)
        if (c == '\n') c = ';';
      std::printf("seed %llu %s: %s | %s\n", static_cast<unsigned long long>(r.seed),
                  r.skipped ? "skipped" : "failed", r.edits.c_str(), why.c_str());
    }
  }
  std::printf("%s\n", figure_line(f).c_str());
  if (!f.failures.empty()) std::printf("failing pairs %zu, their files in %s\n", f.failures.size(), keep.c_str());
  return f.failures.empty() ? 0 : 1;
}
