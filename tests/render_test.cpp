// The tool's promise, checked with the renderer: the morph of a scene pair,
// rendered at clock 0, is the start scene, and at clock 1 the end scene.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/povray.hpp"
#include "tests/process.hpp"

namespace scenetween {
namespace {

using testing::Outcome;
using testing::TempDir;

// Renders scene in dir at the given clock into image (PPM), small, without
// antialiasing, display or pause. Returns the renderer's messages on failure.
std::string render(const TempDir& dir, const std::string& scene, const char* clock,
                   const std::string& image) {
  Outcome r = testing::run_program(
      {"povray", "+I" + scene, "+O" + image, "+FP", "+W96", "+H72", "-A", "-D",
       "-P", "+K" + std::string(clock), "+WT1"},
      dir.path());
  if (r.status != 0) return r.output + r.errors + "povray failed";
  // A declaration put before the scene's #version (by the tool, or by a
  // recipe's shot scene) changes how the scene is read.
  if ((r.output + r.errors).find("preceding the first #version") != std::string::npos)
    return r.output + r.errors + "a declaration precedes #version";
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
// edits no number can carry switch at clock 0.5 instead.
struct Pair {
  const char* prefix;
  bool switches = false;
};

class RenderTest : public ::testing::TestWithParam<Pair> {};

TEST_P(RenderTest, MorphRendersAsStartAndEnd) {
  SCENETWEEN_NEED_POVRAY();
  TempDir dir;
  const Pair pair = GetParam();
  const std::string from = std::string(SOURCE_DIR) + "/" + pair.prefix;
  std::filesystem::copy_file(from + "start.pov", dir.file("start.pov"));
  std::filesystem::copy_file(from + "end.pov", dir.file("end.pov"));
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
  ASSERT_EQ(render(dir, "end.pov", "1", "end.ppm"), "");
  ASSERT_EQ(render(dir, "morph.pov", "0", "morph0.ppm"), "") << dir.read("morph.pov");
  ASSERT_EQ(render(dir, "morph.pov", "1", "morph1.ppm"), "") << dir.read("morph.pov");
  const std::string end = dir.read("end.ppm");

  // The pair must really move something, or the checks below prove nothing.
  EXPECT_GT(compare(dir.read("start.ppm"), end).bytes, 0u);

  // At clock 0 each expression is a, at clock 1 b, exactly: a+(b-a)*clock
  // where a+(b-a) is b in doubles, else a*(1-clock)+b*clock. The images
  // are the same byte for byte.
  Difference d0 = compare(dir.read("start.ppm"), dir.read("morph0.ppm"));
  EXPECT_EQ(d0.bytes, 0u) << "clock 0, largest difference " << d0.largest;
  Difference d1 = compare(end, dir.read("morph1.ppm"));
  EXPECT_EQ(d1.bytes, 0u) << "clock 1, largest difference " << d1.largest << "\n"
                          << dir.read("morph.pov");
}

INSTANTIATE_TEST_SUITE_P(Scenes, RenderTest,
                         ::testing::Values(Pair{"examples/"}, Pair{"tests/scenes/room_"},
                                           Pair{"tests/scenes/csg_"}, Pair{"tests/scenes/declares_"},
                                           Pair{"tests/scenes/mesh_"}, Pair{"tests/scenes/tail_"},
                                           Pair{"tests/scenes/words_"}, Pair{"tests/scenes/names_"},
                                           Pair{"tests/scenes/exact_"},
                                           Pair{"tests/scenes/textures_", true},
                                           Pair{"tests/scenes/loop_", true}),
                         [](const auto& info) {
                           std::string s = info.param.prefix;
                           s = s.substr(s.rfind('/') + 1);
                           if (s.empty()) return std::string("example");
                           s.pop_back();
                           return s;
                         });

// Copies the parts of the scene pair tests/scenes/PREFIX* into dir and
// morphs start.pov into end.pov as morph.pov, through a list file.
Outcome morph_pair(const TempDir& dir, const std::string& prefix,
                   std::initializer_list<const char*> parts) {
  const std::string from = std::string(SOURCE_DIR) + "/tests/scenes/" + prefix;
  for (const char* part : parts) std::filesystem::copy_file(from + part, dir.file(part));
  dir.write("list.txt", "start.pov end.pov morph.pov\n");
  return testing::run_tool({"list.txt"}, dir.path());
}

// Renders morph.pov in dir at clock 0, 0.25, 0.5, 0.75 and 1 into
// morphCLOCK.ppm; the first frame's failure, or "".
std::string render_frames(const TempDir& dir) {
  for (const char* clock : {"0", "0.25", "0.5", "0.75", "1"}) {
    std::string failed = render(dir, "morph.pov", clock, std::string("morph") + clock + ".ppm");
    if (!failed.empty()) return std::string("clock ") + clock + ": " + failed;
  }
  return "";
}

// Pairs edited where no switch can stand around the line alone: inside
// round brackets, an array initializer, a /* */ comment or a string across
// lines, a declared value across lines, a declared texture's layers, a
// macro's body, a line of block directives. The switch takes the smallest
// stretch of both scenes around the edit where it can stand, so every
// frame parses and the ends are the scenes; the lines in the stretch still
// merge, so the frames between move in both branches.
class GrowRenderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(GrowRenderTest, EveryFrameParsesAndTheEndsShowBothScenes) {
  SCENETWEEN_NEED_POVRAY();
  TempDir dir;
  Outcome morph = morph_pair(dir, GetParam(), {"start.pov", "end.pov"});
  ASSERT_EQ(morph.status, 1);
  const std::string text = dir.read("morph.pov");
  EXPECT_NE(text.find("#if (clock < 0.5)"), std::string::npos) << "nothing switches\n" << text;

  ASSERT_EQ(render(dir, "start.pov", "0", "start.ppm"), "");
  ASSERT_EQ(render(dir, "end.pov", "1", "end.ppm"), "");
  ASSERT_EQ(render_frames(dir), "") << text;
  const std::string start = dir.read("start.ppm"), end = dir.read("end.ppm");
  EXPECT_GT(compare(start, end).bytes, 0u);
  EXPECT_EQ(compare(start, dir.read("morph0.ppm")).bytes, 0u) << "clock 0\n" << text;
  EXPECT_EQ(compare(end, dir.read("morph1.ppm")).bytes, 0u) << "clock 1\n" << text;
  // A stretch switched as the scenes' lines, unmerged, would show the start
  // scene up to clock 0.5 and the end scene from there.
  EXPECT_GT(compare(start, dir.read("morph0.25.ppm")).bytes, 0u) << "clock 0.25\n" << text;
  EXPECT_GT(compare(end, dir.read("morph0.5.ppm")).bytes, 0u) << "clock 0.5\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Scenes, GrowRenderTest,
                         ::testing::Values("grow_array_", "grow_call_", "grow_layers_",
                                           "grow_value_", "grow_while_", "grow_loop_",
                                           "grow_body_", "grow_comment_", "grow_string_",
                                           "grow_elseif_", "array_", "macro_", "comment_",
                                           "frame_layer_", "frame_tail_", "frame_box_",
                                           "frame_subscript_", "frame_join_", "frame_run_",
                                           "frame_rename_", "frame_first_layer_",
                                           "frame_block_"),
                         [](const auto& info) {
                           std::string s = info.param;
                           s.pop_back();
                           return s;
                         });

// Pairs whose rest is aligned after lines added, removed or split (the
// token counts differ there): every frame from clock 0 to 1 parses, the
// ends are the scenes, and at clock 0.5 a number after the edit stands
// halfway, as in half.pov (the end scene with that number so).
class RealignRenderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RealignRenderTest, EveryFrameParsesAndANumberAfterTheEditGlides) {
  SCENETWEEN_NEED_POVRAY();
  TempDir dir;
  Outcome morph = morph_pair(dir, GetParam(), {"start.pov", "end.pov", "half.pov"});
  ASSERT_EQ(morph.status, 1);
  ASSERT_NE(morph.output.find("Different number"), std::string::npos) << morph.output;

  ASSERT_EQ(render(dir, "start.pov", "0", "start.ppm"), "");
  ASSERT_EQ(render(dir, "half.pov", "0.5", "half.ppm"), "");
  ASSERT_EQ(render(dir, "end.pov", "1", "end.ppm"), "");
  ASSERT_EQ(render_frames(dir), "") << dir.read("morph.pov");
  const std::string start = dir.read("start.ppm"), half = dir.read("half.ppm"),
                    end = dir.read("end.ppm");
  EXPECT_GT(compare(start, half).bytes, 0u);
  EXPECT_GT(compare(half, end).bytes, 0u);
  EXPECT_EQ(compare(start, dir.read("morph0.ppm")).bytes, 0u) << dir.read("morph.pov");
  EXPECT_EQ(compare(end, dir.read("morph1.ppm")).bytes, 0u) << dir.read("morph.pov");
  // Halfway a+(b-a)*0.5 can miss the middle by a unit in the last place of
  // a double, which may move an edge or a shading value by one step in a
  // few pixels: one byte in a thousand may differ by at most 2 of 255.
  Difference d = compare(half, dir.read("morph0.5.ppm"));
  EXPECT_LE(d.bytes, half.size() / 1000) << "clock 0.5\n" << dir.read("morph.pov");
  EXPECT_LE(d.largest, 2) << "clock 0.5";
}

INSTANTIATE_TEST_SUITE_P(Scenes, RealignRenderTest,
                         ::testing::Values("realign_add_", "realign_remove_", "realign_split_",
                                           "realign_join_"),
                         [](const auto& info) {
                           std::string s = info.param;
                           return s.substr(8, s.size() - 9);
                         });

// The command-line form's --at, --ease and --clock, rendered: the morph
// holds the start scene up to T0 and the end scene from T1 on, moves in
// between as the ease shapes the local time, and follows a clock of the
// scene's own. A morph of the default form rendered at a clock is the
// reference: its expressions and switches are the same, so the images are
// the same byte for byte where the clocks agree.
class ClockRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SCENETWEEN_NEED_POVRAY();
    // Numbers that glide and, on the sphere's line, a colour that switches.
    const std::string head =
        "#version 3.7;\n#include \"colors.inc\"\n"
        "camera { location <0, 1, -5> look_at <0, 0.5, 0> }\n"
        "light_source { <2, 4, -3> color White }\n"
        "plane { y, -0.2 pigment { color Gray50 } }\n";
    dir.write("a.pov", head + "sphere { <-1.5, 0.5, 0>, 0.6 pigment { color Red } }\n"
                              "box { <0.5, 0, -0.5>, <1.5, 1, 0.5> rotate 10*y "
                              "pigment { color rgb <0.2, 0.8, 0.2> } }\n");
    dir.write("b.pov", head + "sphere { <0, 1.2, 0>, 0.4 pigment { color Green } }\n"
                              "box { <0.5, 0, -0.5>, <1.5, 1.5, 0.5> rotate 35*y "
                              "pigment { color rgb <0.5, 0.5, 0.2> } }\n");
    dir.write("c.pov", head + "sphere { <1.5, 0.5, 0.5>, 0.8 pigment { color Blue } }\n"
                              "box { <-1.5, 0, -0.5>, <-0.5, 2, 0.5> rotate 60*y "
                              "pigment { color rgb <0.8, 0.2, 0.2> } }\n");
  }
  // Morphs start into end with options into output; the status.
  int morph(std::vector<std::string> options, const char* output, const char* start = "a.pov",
            const char* end = "c.pov") {
    options.insert(options.end(), {"-q", "-o", output, start, end});
    return testing::run_tool(options, dir.path()).status;
  }
  // The image of scene at clock, rendered once.
  std::string image(const std::string& scene, const std::string& clock) {
    std::string name = scene + "@" + clock + ".ppm";
    if (!std::filesystem::exists(dir.file(name))) {
      std::string failed = render(dir, scene, clock.c_str(), name);
      EXPECT_EQ(failed, "") << scene << " at " << clock << "\n" << dir.read(scene);
    }
    return dir.read(name);
  }
  // Whether the images of a at clock x and b at clock y are the same.
  bool same(const std::string& a, const std::string& x, const std::string& b,
            const std::string& y) {
    std::string i = image(a, x), j = image(b, y);
    return !i.empty() && compare(i, j).bytes == 0;
  }
  TempDir dir;
};

TEST_F(ClockRenderTest, AtAndEachEase) {
  ASSERT_EQ(morph({}, "plain.pov"), 0);
  // The pair must move and switch between the reference frames.
  ASSERT_GT(compare(image("plain.pov", "0"), image("plain.pov", "0.5")).bytes, 0u);
  ASSERT_NE(dir.read("plain.pov").find("#if (clock < 0.5)"), std::string::npos);
  static const struct {
    const char* ease;
    const char* middle;  // the eased local time at clock 0.5, halfway
  } eases[] = {{"linear", "0.5"}, {"in", "0.25"}, {"out", "0.75"}, {"in-out", "0.5"}};
  for (const auto& e : eases) {
    std::string out = std::string(e.ease) + ".pov";
    ASSERT_EQ(morph({"--at=0.25,0.75", std::string("--ease=") + e.ease}, out.c_str()), 0);
    const std::string text = dir.read(out);
    EXPECT_EQ(text.find("*clock)"), std::string::npos) << text;
    EXPECT_NE(text.find("#if (scenetween_clock < 0.5)"), std::string::npos) << text;
    // before T0 and at T0 the start scene, at T1 and after it the end
    EXPECT_TRUE(same(out, "0", "a.pov", "0")) << e.ease << " before T0";
    EXPECT_TRUE(same(out, "0.25", "a.pov", "0")) << e.ease << " at T0";
    EXPECT_TRUE(same(out, "0.5", "plain.pov", e.middle)) << e.ease << " halfway";
    EXPECT_TRUE(same(out, "0.75", "plain.pov", "1")) << e.ease << " at T1";
    EXPECT_TRUE(same(out, "1", "plain.pov", "1")) << e.ease << " after T1";
  }
  // T0 and T1 not exact in single precision: their frames still reach
  // the ends exactly, not nearly. (POV-Ray's = and != allow 1e-10.)
  ASSERT_EQ(morph({"--at=0.1,0.7"}, "inexact.pov"), 0);
  for (const auto& [clock, local] : {std::pair{"0.1", "0"}, std::pair{"0.7", "1"}}) {
    dir.write("exact.pov",
              std::string("#version 3.7;\n#include \"inexact.pov\"\n#if ((scenetween_clock - ") +
                  local + ") * 1e30 != 0) #error \"not reached\" #end\n");
    EXPECT_EQ(render(dir, "exact.pov", clock, "exact.ppm"), "")
        << "clock " << clock << "\n" << dir.read("inexact.pov");
  }
}

TEST_F(ClockRenderTest, ClockOfTheScenesOwn) {
  ASSERT_EQ(morph({}, "plain.pov"), 0);
  ASSERT_EQ(morph({"--clock=T"}, "named.pov"), 0);
  dir.write("shot.pov", "#version 3.7;\n#declare T = clock;\n#include \"named.pov\"\n");
  for (const char* clock : {"0", "0.25", "0.5", "0.75", "1"})
    EXPECT_TRUE(same("shot.pov", clock, "plain.pov", clock)) << "clock " << clock;
}

// More than two poses: a into b over the first half, b into c over the
// second, and a shot scene that includes the half its clock is in.
TEST_F(ClockRenderTest, ThreePoses) {
  ASSERT_EQ(morph({"--at=0,0.5"}, "ab.pov", "a.pov", "b.pov"), 0);
  ASSERT_EQ(morph({"--at=0.5,1"}, "bc.pov", "b.pov", "c.pov"), 0);
  ASSERT_EQ(morph({}, "plain_ab.pov", "a.pov", "b.pov"), 0);
  ASSERT_EQ(morph({}, "plain_bc.pov", "b.pov", "c.pov"), 0);
  dir.write("shot.pov",
            "#version 3.7;\n#if (clock < 0.5)\n#include \"ab.pov\"\n#else\n#include "
            "\"bc.pov\"\n#end\n");
  EXPECT_TRUE(same("shot.pov", "0", "a.pov", "0")) << "clock 0";
  EXPECT_TRUE(same("shot.pov", "0.25", "plain_ab.pov", "0.5")) << "clock 0.25";
  EXPECT_TRUE(same("shot.pov", "0.5", "b.pov", "0")) << "clock 0.5";
  EXPECT_TRUE(same("shot.pov", "0.75", "plain_bc.pov", "0.5")) << "clock 0.75";
  EXPECT_TRUE(same("shot.pov", "1", "plain_bc.pov", "1")) << "clock 1";
  EXPECT_TRUE(same("shot.pov", "1", "c.pov", "0")) << "clock 1";
}

// Pairs whose lists gain items (a mesh's vertices and faces, a lathe's
// points, a prism's after heights of an expression, a polygon's after a
// comment): the count switches with its list, so every frame from clock 0
// to 1 parses, and the ends are the scenes.
class ListCountRenderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ListCountRenderTest, EveryFrameParses) {
  SCENETWEEN_NEED_POVRAY();
  TempDir dir;
  Outcome morph = morph_pair(dir, GetParam(), {"start.pov", "end.pov"});
  ASSERT_EQ(morph.status, 1);
  // A count that switches alone says so; a sor's or a lathe's switches
  // with its whole list.
  ASSERT_TRUE(morph.errors.find("count the items of a list") != std::string::npos ||
              morph.errors.find("a list's count differs") != std::string::npos)
      << morph.errors;

  ASSERT_EQ(render(dir, "start.pov", "0", "start.ppm"), "");
  ASSERT_EQ(render(dir, "end.pov", "1", "end.ppm"), "");
  ASSERT_EQ(render_frames(dir), "") << dir.read("morph.pov");
  const std::string start = dir.read("start.ppm"), end = dir.read("end.ppm");
  EXPECT_GT(compare(start, end).bytes, 0u);
  EXPECT_EQ(compare(start, dir.read("morph0.ppm")).bytes, 0u) << dir.read("morph.pov");
  EXPECT_EQ(compare(end, dir.read("morph1.ppm")).bytes, 0u) << dir.read("morph.pov");
}

INSTANTIATE_TEST_SUITE_P(Scenes, ListCountRenderTest,
                         ::testing::Values("count_mesh_", "count_lathe_", "count_prism_",
                                           "count_comment_", "count_sor_"),
                         [](const auto& info) {
                           std::string s = info.param;
                           return s.substr(6, s.size() - 7);
                         });

// Pairs whose numbers count or name something (an array's size, a face's
// vertices, a seed, a flag tested by #if, a colour's index, a #switch's
// value): each such number switches whole, so every frame parses, and at
// clock 0.25 and 0.75 the frame is the start's and the end's scene, which
// differ only there; a value between would show in neither.
class CountingRenderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CountingRenderTest, EachFrameShowsOneOfTheTwoValues) {
  SCENETWEEN_NEED_POVRAY();
  TempDir dir;
  Outcome morph = morph_pair(dir, GetParam(), {"start.pov", "end.pov"});
  ASSERT_EQ(morph.status, 1);
  ASSERT_NE(morph.errors.find("; the line switches at clock 0.5\n"), std::string::npos)
      << morph.errors;

  ASSERT_EQ(render(dir, "start.pov", "0", "start.ppm"), "");
  ASSERT_EQ(render(dir, "end.pov", "1", "end.ppm"), "");
  const std::string text = dir.read("morph.pov");
  ASSERT_EQ(render_frames(dir), "") << text;
  const std::string start = dir.read("start.ppm"), end = dir.read("end.ppm");
  EXPECT_GT(compare(start, end).bytes, 0u);
  for (const char* clock : {"0", "0.25"})
    EXPECT_EQ(compare(start, dir.read(std::string("morph") + clock + ".ppm")).bytes, 0u)
        << "clock " << clock << "\n" << text;
  for (const char* clock : {"0.75", "1"})
    EXPECT_EQ(compare(end, dir.read(std::string("morph") + clock + ".ppm")).bytes, 0u)
        << "clock " << clock << "\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Scenes, CountingRenderTest,
                         ::testing::Values("counts_size_", "counts_faces_", "counts_seed_",
                                           "counts_flag_", "counts_equal_", "counts_pick_",
                                           "counts_switch_"),
                         [](const auto& info) {
                           std::string s = info.param;
                           return s.substr(7, s.size() - 8);
                         });

}  // namespace
}  // namespace scenetween
