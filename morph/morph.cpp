// The morph loop: two versions of a scene walked in step, line against line,
// and, once a pair has different token counts, aligned.
#include "morph/morph.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "morph/merged_line.hpp"
#include "morph/merger.hpp"
#include "morph/tail.hpp"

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

// Whether line is a #version statement: '#', blanks, the word version,
// and its ';' on the line.
bool version_statement(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && white_space(line[i])) ++i;
  if (i == line.size() || line[i] != '#') return false;
  ++i;
  while (i < line.size() && directive_space(line[i])) ++i;
  constexpr std::string_view word = "version";
  if (line.substr(i, word.size()) != word) return false;
  i += word.size();
  if (i < line.size() && word_char(line[i])) return false;
  return line.find(';', i) != line.npos;
}

// Reads the next line of both inputs; false where a read fails.
[[gnu::always_inline]] inline bool read_both(Side (&sides)[2]) {
  bool read = sides[0].read();
  return sides[1].read() && read;
}

// Passes over the lines without tokens on each side of a differing pair,
// as merger.passed() takes them; false where a read fails. Which lines
// those are is the tokenizer's rule, line by line, as the console reads
// the scenes: also inside a string or a comment from an earlier line,
// where the merger keeps the line for the output. A differing
// pair is merged even when an input has just ended, and the run goes on:
// the rest of the longer input is compared with the empty lines of the
// ended one.
[[gnu::always_inline]] inline bool pass_over(Side (&sides)[2], Merger& merger) {
  for (int i = 0; i < 2; ++i) {
    Side& s = sides[i];
    while (!has_tokens(s.line.text) && !s.in.ended()) {
      merger.passed(i, s.line.text, s.in.line_blocks());
      if (!s.read()) return false;
    }
  }
  return true;
}

// The output's byte-order mark, where the start scene has one.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The first lines of both inputs up to the start scene's first line with
// tokens, taken one at a time: the clock's declaration goes into the
// output before that line, or after it where both scenes open with the
// same #version statement (POV-Ray warns of a declaration before it), or
// at the end where no such line comes. Returns whether the walk goes on.
bool walk_to_declaration(Side (&sides)[2], Merger& merger) {
  if (!read_both(sides)) return false;
  if (sides[0].in.had_mark()) merger.equal(byte_order_mark);
  const std::string_view declaration = merger.clock().declaration;
  for (;;) {
    std::string_view line1 = sides[0].line.text, line2 = sides[1].line.text;
    bool more = !sides[0].in.ended() && !sides[1].in.ended();
    bool equal = line1 == line2;
    if (equal && !has_tokens(line1)) {
      merger.equal(line1);
      if (!more) {
        merger.equal(declaration);
        return false;
      }
      if (!read_both(sides)) return false;
      continue;
    }
    if (!equal && !pass_over(sides, merger)) return false;
    line1 = sides[0].line.text;
    line2 = sides[1].line.text;
    bool after = line1 == line2 && version_statement(line1);
    if (!after) merger.equal(declaration);
    bool go_on = equal ? merger.equal(line1) && more
                       : merger.pair(line1, line2, sides[0].in, sides[1].in);
    if (after) merger.equal(declaration);
    return go_on;
  }
}

// Walks both inputs in step, handing equal lines and differing pairs to
// merger, until an input ends, a read fails or a pair has different token
// counts; first: no line has been read yet. A function of its own: inlined
// into run_morph(), its loop takes more instructions a line.
[[gnu::noinline]] void walk(Side (&sides)[2], Merger& merger, bool first) {
  SceneInput& in1 = sides[0].in;
  SceneInput& in2 = sides[1].in;
  for (;;) {
    // Equal lines come in runs: what both buffers hold of one, after a
    // differing pair or a run that the buffers' ends cut, goes on in one
    // piece, up to a line that opens or closes something (and, where the
    // output is held for a switch that may grow, a line with a directive;
    // after a name, none: the next line tells whether it opens the name's
    // subscript).
    if (!first && !merger.holds()) {
      std::string_view same = take_same_lines(in1, in2);
      if (!same.empty() && !merger.equal(same)) return;
    } else if (!first) {
      if (merger.place_here(in1, in2)) {
        std::string_view same = take_same_lines(in1, in2, true);
        if (!same.empty() && !merger.equal_run(same, in1, in2)) return;
      }
    }
    if (!read_both(sides)) return;
    if (first) {  // the output is marked as the start scene is
      first = false;
      if (in1.had_mark()) merger.equal(byte_order_mark);
    }
    std::string_view line1 = sides[0].line.text;
    bool more = !in1.ended() && !in2.ended();
    if (line1 == sides[1].line.text) {
      if (!merger.line(line1, in1, in2) || !more) return;
      continue;
    }
    if (!pass_over(sides, merger)) return;
    // The inputs know where their last lines stand: the blocks before them,
    // found as the start scene was read, and their numbers.
    if (!merger.pair(sides[0].line.text, sides[1].line.text, in1, in2)) return;
  }
}

// The next line of one scene once the comparison has ended: first from what
// was read before, then from the input. The blocks of what was read before
// are followed here, from those before its first line, and then the
// input's come from its index; or, where the input does not follow them
// (the end scene's, in the tool), all are followed here.
class RestOfScene : public LineSource {
 public:
  RestOfScene(std::string_view held, SceneInput& in, const Blocks& before, bool indexed)
      : held_(held), in_(in), followed_(before), indexed_(indexed) {}
  bool next(std::string_view& line) override {
    // The line given last, while it is still at hand.
    if (has_tokens(line_now_)) after_name_ = ends_in_name(line_now_);
    if (!held_.empty()) {
      std::size_t nl = held_.find('\n');
      std::size_t n = nl == held_.npos ? held_.size() : nl + 1;
      line = held_.substr(0, n);
      held_.remove_prefix(n);
    } else {
      from_input_ = true;
      read_scene_line(in_, line_);
      line = line_.text;
      if (line.empty() || in_.error()) {
        ended_ = true;
        return false;
      }
    }
    if (!from_input_ || !indexed_) {
      before_ = followed_.blocks();
      followed_.feed(line);
    }
    line_now_ = line;
    return true;
  }
  bool failed() const override { return in_.error(); }
  std::unique_ptr<ByteSource> again() const override { return in_.source().again(); }
  Blocks blocks() override {
    Blocks b = from_input_ && indexed_ ? in_.line_blocks()
               : ended_               ? followed_.blocks()
                                      : before_;
    // Right after a declaration's closing brace, the line tells whether
    // the value ended there; after a name, whether it opens its subscript.
    if (ended_) return b;
    b = value_ended(b, line_now_);
    b.subscript = after_name_ && opens_subscript(line_now_);
    return b;
  }

 private:
  std::string_view held_;
  SceneInput& in_;
  SceneLine line_;
  BlockState followed_;
  Blocks before_;
  bool indexed_;
  bool from_input_ = false, ended_ = false;
  std::string_view line_now_;  // the line given last
  bool after_name_ = false;    // the code before it ends in a name (ends_in_name())
};

}  // namespace

MorphTally run_morph(SceneInput& in1, SceneInput& in2, Writer* out, TokenList& list1,
                     TokenList& list2, Writer& console, const Notes& notes,
                     std::size_t stored_line_max, unsigned workers, const AlignBounds& bounds,
                     const ClockText& clock) {
  // This thread's text buffers, for the pairs it merges.
  ThreadText text;
  ThreadTextScope scope(text);
  Merger merger(out, console, notes, list1, list2, stored_line_max, workers, clock,
                bounds.hold_bytes);
  // The scan of the numbers that count reads both scenes again, whole, in
  // pieces, where their sources can be.
  SceneInput* inputs[2] = {&in1, &in2};
  merger.read_scenes_with([inputs](int side, const std::function<void(std::string_view)>& take) {
    std::unique_ptr<ByteSource> again = inputs[side]->source().again();
    if (!again) return false;
    std::vector<char> buf(1 << 16);
    long got;
    while ((got = again->read(buf.data(), buf.size())) > 0)
      take(std::string_view(buf.data(), static_cast<std::size_t>(got)));
    return got == 0;
  });
  Side sides[2] = {{in1, {}}, {in2, {}}};
  // A clock's declaration first takes the lines up to where it goes.
  const bool declares = !clock.declaration.empty();
  if (!declares || walk_to_declaration(sides, merger)) walk(sides, merger, !declares);
  merger.finish(in1, in2);
  MorphTally tally = merger.tally();
  if (tally.counts_differed && out && !in1.error() && !in2.error()) {
    // The report is out before the rest is read, which can wait (a pipe).
    console.flush();
    if (notes.err) notes.err->flush();
    std::string held[2];
    merger.resume_quietly(held);
    // The end scene's blocks are followed from what it leaves open where
    // the rest begins, the same whatever the input follows itself. Right
    // after a declaration's closing brace, each scene's first line of the
    // rest tells whether the value ended there.
    PairPlace from = tally.rest_at;
    Blocks before[2] = {from.before, tally.rest_end};
    for (int i = 0; i < 2; ++i)
      before[i] = value_ended(before[i], std::string_view(held[i]).substr(0, held[i].find('\n')));
    from.before = before[0];
    RestOfScene rest[2] = {{held[0], in1, before[0], true}, {held[1], in2, before[1], false}};
    tally = write_tail(merger, rest[0], rest[1], from, before[1], notes, bounds);
  }
  // A 0x1A that ended a scene before its last byte, where POV-Ray reads
  // on: told after the notes of the lines before it.
  for (int i = 0; i < 2; ++i) {
    if (!notes.err || !inputs[i]->eof() || !inputs[i]->ctrl_z_cut()) continue;
    std::string note = "scenetween: ";
    note += notes.names[i];
    note += ':';
    note += std::to_string(inputs[i]->next_line_number());
    note += ": a Ctrl-Z byte ends the scene here; POV-Ray reads on\n";
    merger.note_in_order(note);
  }
  return tally;
}

}  // namespace scenetween
