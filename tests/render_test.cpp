// The tool's promise, checked with the renderer: the morph of a scene pair,
// rendered at clock 0, is the start scene, and at clock 1 the end scene.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/process.hpp"

namespace scenetween {
namespace {

using testing::Outcome;
using testing::TempDir;

bool have_povray() {
  return std::system("povray --version >/dev/null 2>&1") == 0;
}

// Renders scene in dir at the given clock into image (PPM), small, without
// antialiasing, display or pause. Returns the renderer's messages on failure.
std::string render(const TempDir& dir, const std::string& scene, const char* clock,
                   const std::string& image) {
  Outcome r = testing::run_program(
      {"povray", "+I" + scene, "+O" + image, "+FP", "+W96", "+H72", "-A", "-D",
       "-P", "+K" + std::string(clock), "+WT1"},
      dir.path());
  if (r.status != 0) return r.output + r.errors + "povray failed";
  return "";
}

// The pixels of a binary PPM (P6) image: its size and samples, without the
// header, whose comments hold the renderer's version and the time.
struct Image {
  std::string size;
  std::string samples;
};

Image read_ppm(const std::string& file) {
  Image image;
  std::size_t at = 0;
  int fields = 0;  // magic, width, height, largest sample
  while (fields < 4 && at < file.size()) {
    char c = file[at];
    if (c == '#') {
      at = file.find('\n', at);
      if (at == std::string::npos) return {};
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++at;
    } else {
      std::size_t end = at;
      while (end < file.size() && !std::isspace(static_cast<unsigned char>(file[end]))) ++end;
      image.size += file.substr(at, end - at) + " ";
      at = end;
      ++fields;
    }
  }
  if (fields < 4 || at >= file.size()) return {};
  image.samples = file.substr(at + 1);  // one white space ends the header
  return image;
}

// Counts the samples in which two images differ, and the largest difference.
struct Difference {
  std::size_t bytes = 0;
  int largest = 0;
};

Difference compare(const std::string& file_a, const std::string& file_b) {
  Image image_a = read_ppm(file_a);
  Image image_b = read_ppm(file_b);
  const std::string& a = image_a.samples;
  const std::string& b = image_b.samples;
  if (a.empty() || image_a.size != image_b.size || a.size() != b.size()) return {1, 256};
  Difference d;
  for (std::size_t i = 0; i < a.size(); ++i) {
    int x = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    if (x != 0) {
      ++d.bytes;
      d.largest = std::max(d.largest, std::abs(x));
    }
  }
  return d;
}

// A pair of scenes, as start.pov and end.pov after the prefix. Pairs whose
// edits no number can carry switch at clock 0.5 instead; where a line
// stands where POV-Ray takes no directive, clock 1 keeps the start's line,
// and kept names the scene that clock 1 shows then.
struct Pair {
  const char* prefix;
  bool switches = false;
  const char* kept = nullptr;
};

class RenderTest : public ::testing::TestWithParam<Pair> {};

TEST_P(RenderTest, MorphRendersAsStartAndEnd) {
  if (!have_povray()) {
    if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
      FAIL() << "povray is not installed";
    GTEST_SKIP() << "povray is not installed";
  }
  TempDir dir;
  const Pair pair = GetParam();
  const std::string from = std::string(SOURCE_DIR) + "/" + pair.prefix;
  std::filesystem::copy_file(from + "start.pov", dir.file("start.pov"));
  std::filesystem::copy_file(from + "end.pov", dir.file("end.pov"));
  if (pair.kept) std::filesystem::copy_file(from + pair.kept, dir.file("kept.pov"));
  dir.write("list.txt", "start.pov end.pov morph.pov\n");

  Outcome morph = testing::run_tool({"list.txt"}, dir.path());
  ASSERT_EQ(morph.status, 1);
  if (!pair.switches) {
    ASSERT_EQ(morph.output.find("CANT"), std::string::npos) << morph.output;
    ASSERT_EQ(morph.output.find("Different number"), std::string::npos) << morph.output;
    ASSERT_NE(morph.output.find(" -> "), std::string::npos) << "nothing interpolated";
  } else {
    ASSERT_NE(dir.read("morph.pov").find("#if (clock < 0.5)"), std::string::npos)
        << "nothing switches";
  }

  ASSERT_EQ(render(dir, "start.pov", "0", "start.ppm"), "");
  ASSERT_EQ(render(dir, pair.kept ? "kept.pov" : "end.pov", "1", "end.ppm"), "");
  ASSERT_EQ(render(dir, "morph.pov", "0", "morph0.ppm"), "") << dir.read("morph.pov");
  ASSERT_EQ(render(dir, "morph.pov", "1", "morph1.ppm"), "") << dir.read("morph.pov");
  const std::string end = dir.read("end.ppm");

  // The pair must really move something, or the checks below prove nothing.
  EXPECT_GT(compare(dir.read("start.ppm"), end).bytes, 0u);

  // At clock 0 each expression is a+(b-a)*0, which is a exactly: the images
  // are the same byte for byte.
  Difference d0 = compare(dir.read("start.ppm"), dir.read("morph0.ppm"));
  EXPECT_EQ(d0.bytes, 0u) << "clock 0, largest difference " << d0.largest;

  // At clock 1 a+(b-a)*1 can miss b by a unit in the last place of a double,
  // which may move an edge or a shading value by one step in a few pixels.
  // Allow one byte in a thousand to differ by at most 2 of 255.
  Difference d1 = compare(end, dir.read("morph1.ppm"));
  EXPECT_LE(d1.bytes, end.size() / 1000) << "clock 1";
  EXPECT_LE(d1.largest, 2) << "clock 1";
}

INSTANTIATE_TEST_SUITE_P(Scenes, RenderTest,
                         ::testing::Values(Pair{"examples/"}, Pair{"tests/scenes/room_"},
                                           Pair{"tests/scenes/csg_"}, Pair{"tests/scenes/declares_"},
                                           Pair{"tests/scenes/mesh_"}, Pair{"tests/scenes/tail_"},
                                           Pair{"tests/scenes/words_"}, Pair{"tests/scenes/names_"},
                                           Pair{"tests/scenes/textures_", true},
                                           Pair{"tests/scenes/loop_", true},
                                           Pair{"tests/scenes/array_", true, "kept.pov"},
                                           Pair{"tests/scenes/macro_", true, "kept.pov"}),
                         [](const auto& info) {
                           std::string s = info.param.prefix;
                           s = s.substr(s.rfind('/') + 1);
                           if (s.empty()) return std::string("example");
                           s.pop_back();
                           return s;
                         });

}  // namespace
}  // namespace scenetween
