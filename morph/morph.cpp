// The morph loop: two versions of a scene walked in step, line against line.
#include "morph/morph.hpp"

#include "morph/merger.hpp"
#include "morph/switches.hpp"

namespace scenetween {
namespace {

// One input as the walk reads it.
struct Side {
  SceneInput& in;
  SceneLine line;

  // Reads the next line; false on a read error, after which nothing of the
  // input may be taken for its end.
  bool read() {
    read_scene_line(in, line);
    return !in.error();
  }
};

// Walks both inputs in step, handing equal lines and differing pairs to
// merger, until an input ends, a read fails or a pair has different token
// counts.
void walk(Side (&sides)[2], Merger& merger) {
  SceneInput& in1 = sides[0].in;
  SceneInput& in2 = sides[1].in;
  bool first = true;
  for (;;) {
    // Equal lines come in runs: what both buffers hold of one, after a
    // differing pair or a run that the buffers' ends cut, goes on in one
    // piece.
    if (!first) {
      std::string_view same = take_same_lines(in1, in2);
      if (!same.empty() && !merger.equal(same)) return;
    }
    bool read = sides[0].read();
    if (!sides[1].read() || !read) return;
    if (first) {  // the output is marked as the start scene is
      first = false;
      if (in1.had_mark()) merger.equal("\xEF\xBB\xBF");
    }
    std::string_view line1 = sides[0].line.text;
    bool more = !in1.ended() && !in2.ended();
    if (line1 == sides[1].line.text) {
      if (!merger.equal(line1) || !more) return;
      continue;
    }
    // A differing pair is merged even when an input has just ended, and
    // the run goes on: the rest of the longer input is compared with the
    // empty lines of the ended one. Lines without tokens are passed over.
    for (int i = 0; i < 2; ++i) {
      Side& s = sides[i];
      while (!has_tokens(s.line.text) && !s.in.ended()) {
        merger.passed(i, s.line.text);
        if (!s.read()) return;
      }
    }
    // The inputs know where their last lines stand: the blocks before them,
    // found as the start scene was read, and their numbers.
    if (!merger.pair(sides[0].line.text, sides[1].line.text, in1, in2)) return;
  }
}

// The next line of one scene once the comparison has ended: first from what
// was read before, then from the input.
class RestOfScene {
 public:
  RestOfScene(std::string_view held, SceneInput& in) : held_(held), in_(in) {}
  // False at the end of the scene, or when a read fails (then error()).
  bool next(std::string_view& line) {
    if (!held_.empty()) {
      std::size_t nl = held_.find('\n');
      std::size_t n = nl == held_.npos ? held_.size() : nl + 1;
      line = held_.substr(0, n);
      held_.remove_prefix(n);
      return true;
    }
    read_scene_line(in_, line_);
    line = line_.text;
    return !line.empty() && !in_.error();
  }
  bool error() const { return in_.error(); }

 private:
  std::string_view held_;
  SceneInput& in_;
  SceneLine line_;
};

// After a pair with different token counts, the rest of both scenes from
// that pair on, line against line: equal lines copied, others switched
// whole, or, where no switch may stand, the start's line alone. A scene
// that has ended gives empty lines.
void write_rest(RestOfScene (&rest)[2], const Blocks& before, Writer& out, MorphTally& tally) {
  BlockState state(before);
  for (;;) {
    std::string_view lines[2];
    bool have[2];
    for (int i = 0; i < 2; ++i) {
      have[i] = rest[i].next(lines[i]);
      if (rest[i].error()) return;
    }
    if (!have[0] && !have[1]) return;
    if (lines[0] == lines[1]) {
      out.put(lines[0]);
    } else {
      bool allowed = switch_allowed(state.blocks(), lines[0], lines[1]);
      put_whole_lines(out, lines[0], lines[1], allowed);
      ++(allowed ? tally.switched : tally.kept);
    }
    state.feed(lines[0]);
  }
}

}  // namespace

MorphTally run_morph(SceneInput& in1, SceneInput& in2, Writer* out, TokenList& list1,
                     TokenList& list2, Writer& console, const Notes& notes,
                     std::size_t stored_line_max, unsigned workers) {
  Merger merger(out, console, notes, list1, list2, stored_line_max, workers);
  Side sides[2] = {{in1, {}}, {in2, {}}};
  walk(sides, merger);
  merger.finish();
  MorphTally tally = merger.tally();
  if (tally.counts_differed && out && !in1.error() && !in2.error()) {
    // The report is out before the rest is read, which can wait (a pipe).
    console.flush();
    if (notes.err) notes.err->flush();
    RestOfScene rest[2] = {{merger.rest(0), in1}, {merger.rest(1), in2}};
    write_rest(rest, tally.end.before, *out, tally);
  }
  return tally;
}

}  // namespace scenetween
