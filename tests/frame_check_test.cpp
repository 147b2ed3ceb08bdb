// The frame check over generated scene pairs: the generator's pairs and
// the shapes it must reach, the check's counting with tools that break a
// frame, miss an end or fail, and a fixed set of seeds run on the tool.
#include "tests/frame_check.hpp"

#include <filesystem>
#include <iostream>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/povray.hpp"
#include "tests/process.hpp"
#include "tests/scene_generator.hpp"

namespace scenetween {
namespace {

using testing::generate_pair;
using testing::ScenePair;

TEST(SceneGenerator, ASeedGivesOnePair) {
  for (std::uint64_t seed : {1u, 2u, 977u}) {
    ScenePair a = generate_pair(seed), b = generate_pair(seed);
    EXPECT_EQ(a.start, b.start) << seed;
    EXPECT_EQ(a.end, b.end) << seed;
    EXPECT_EQ(a.start.rfind("#version 3.7;\n", 0), 0u) << seed;
  }
  EXPECT_NE(generate_pair(1).start, generate_pair(2).start);
}

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The shapes the tool has broken frames on: each must come out of the
// generator, or the long run cannot find the next of its kind.
TEST(SceneGenerator, ReachesEachShape) {
  static const struct {
    const char* shape;
    bool (*in)(const ScenePair& p);
  } shapes[] = {
      {"a declared texture's layer on its own line, a colour changed",
       [](const ScenePair& p) { return has(p.start, "}\ntexture {") && has(p.edits, "texture-colour"); }},
      {"an array's name and its [ on two lines",
       [](const ScenePair& p) { return has(p.start + p.end, "\n[") && has(p.edits, "end: colour"); }},
      {"a declaration added on a line (the token counts differ) and a declared texture renamed",
       [](const ScenePair& p) {
         return has(p.edits, "declaration-added-on-a-line") && has(p.edits, "T-renamed");
       }},
      {"lines joined or split and a #for whose bound is renamed",
       [](const ScenePair& p) {
         return (has(p.edits, "declaration-added-on-a-line") || has(p.edits, "lines-joined") ||
                 has(p.edits, "line-split")) &&
                has(p.edits, "N-renamed") && has(p.start, "#for (I, 0, N_");
       }},
      {"a sor with a point added", [](const ScenePair& p) { return has(p.edits, "sor-item-added"); }},
      {"a sor moved up or down", [](const ScenePair& p) { return has(p.edits, "sor-shifted"); }},
      {"a lathe with a point added",
       [](const ScenePair& p) { return has(p.edits, "lathe-item-added"); }},
      {"an array of 10,000 lines with a line inserted far in",
       [](const ScenePair& p) { return has(p.edits, "big-array-item-added"); }},
      {"a mesh2 of 12,000 vertices, 9,000 put in a comment",
       [](const ScenePair& p) { return has(p.edits, "mesh2-tail-commented"); }},
      {"a mesh2 with a vertex and a face added",
       [](const ScenePair& p) { return has(p.edits, "mesh2-vertex-and-face-added"); }},
      {"a prism whose height is an expression, its count changed",
       [](const ScenePair& p) { return has(p.start, ", max(") && has(p.edits, "prism-item"); }},
      {"a comment before a count that changes",
       [](const ScenePair& p) { return has(p.start, "/* n */") && has(p.edits, "-item-"); }},
      {"an array's size on its own line, changed",
       [](const ScenePair& p) { return has(p.start, "= array[\n") && has(p.edits, "array-item"); }},
      {"an object that becomes a layer of a declared texture",
       [](const ScenePair& p) { return has(p.edits, "object-became-a-layer"); }},
      {"a string across lines", [](const ScenePair& p) { return has(p.start, "= \"a line\n"); }},
      {"a /* */ comment across lines", [](const ScenePair& p) { return has(p.start, "\n/* "); }},
      {"a macro and its call", [](const ScenePair& p) { return has(p.start, "\nM_"); }},
      {"#while and #if ... #else",
       [](const ScenePair& p) { return has(p.start, "#while (J") && has(p.start, "#else"); }},
      {"a line split and two joined in one scene",
       [](const ScenePair& p) { return has(p.edits, "line-split") && has(p.edits, "lines-joined"); }},
      {"both scenes edited", [](const ScenePair& p) { return has(p.edits, "start: "); }},
  };
  std::vector<bool> found(std::size(shapes));
  for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
    ScenePair pair = generate_pair(seed);
    for (std::size_t i = 0; i < std::size(shapes); ++i) found[i] = found[i] || shapes[i].in(pair);
  }
  for (std::size_t i = 0; i < std::size(shapes); ++i) EXPECT_TRUE(found[i]) << shapes[i].shape;
}

// Tools that fail in known ways: the check counts what each does.
TEST(FrameCheck, CountsBrokenFramesMissedEndsAndFailures) {
  SCENETWEEN_NEED_POVRAY();
  // A morph whose clock 0.5 does not parse and whose clock 1 shows a
  // sphere in front of the camera: cp made.pov to the output ($3).
  const std::string made =
      "#version 3.7;\n"
      "#if (clock = 0.5) #error \"broken here\" #end\n"
      "#include \"start.pov\"\n"
      "#if (clock = 1) sphere { <0, 1, -5>, 0.9 pigment { color rgb <1, 0, 1> } } #end\n";
  static const struct {
    const char* script;
    bool tool_failed;
    int frames, broken, ends_missed;
    const char* why;
  } cases[] = {
      {"cp made.pov \"$3\"", false, 5, 1, 1, "clock 0.5: "},
      {"cp made.pov \"$3\"", false, 5, 1, 1, "#error directive: broken"},  // POV-Ray's line
      {"cp start.pov \"$3\"; exit 3", true, 0, 0, 0, "status 3"},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    dir.write("made.pov", made);
    testing::PairResult r = testing::check_pair(1, dir.path(), {"/bin/sh", "-c", c.script, "sh"});
    ASSERT_FALSE(r.skipped) << "seed 1 does not parse: " << r.why;
    EXPECT_EQ(r.tool_failed, c.tool_failed) << c.script;
    EXPECT_EQ(r.frames, c.frames) << c.script;
    EXPECT_EQ(r.broken, c.broken) << c.script;
    EXPECT_EQ(r.ends_missed, c.ends_missed) << c.script;
    EXPECT_NE(r.why.find(c.why), std::string::npos) << c.script << "\n" << r.why;
    EXPECT_TRUE(r.failed()) << c.script;
  }
}

// Seeds 1 to 100, and seeds of the long run (scenetween_framecheck) whose
// kinds were mended: mesh2 lists whose tails a comment takes past the
// window (195, 1094), arrays of 10,000 lines that gain items (726, 1514),
// a renamed array after a line gains tokens (842, 1824), a name in a run
// of equal lines before its subscript (997) or after an #end (4118). The
// failing seeds a long run finds join once their kind is mended.
TEST(FrameCheck, GeneratedPairsParseAtEveryClockAndEndAsTheirScenes) {
  SCENETWEEN_NEED_POVRAY();
  std::vector<std::uint64_t> seeds;
  for (std::uint64_t s = 1; s <= 100; ++s) seeds.push_back(s);
  for (std::uint64_t s : {195, 726, 842, 997, 1094, 1514, 1824, 4118}) seeds.push_back(s);
  const std::string keep = (std::filesystem::current_path() / "framecheck-failures").string();
  testing::Figures f = testing::check_pairs(seeds, 8, keep);
  std::string skips;
  for (const testing::PairResult& r : f.skips)
    skips += "seed " + std::to_string(r.seed) + ": " + r.why + "\n";
  EXPECT_EQ(f.skipped, 0) << "pairs that do not parse: the generator's fault\n" << skips;
  EXPECT_EQ(f.broken, 0);
  EXPECT_EQ(f.ends_missed, 0);
  EXPECT_EQ(f.tool_failed, 0);
  for (const auto& r : f.failures)
    ADD_FAILURE() << "seed " << r.seed << " (" << r.edits << "), files in " << keep << "/seed-"
                  << r.seed << ":\n"
                  << r.why;
  std::cout << testing::figure_line(f) << "\n";
}

}  // namespace
}  // namespace scenetween
