// The aligned rest of both scenes: matches merged, gaps switched, and
// stretches held where a switch cannot stand.
#include "morph/tail.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "morph/switches.hpp"
#include "scene/blocks.hpp"
#include "scene/chars.hpp"
#include "scene/line_reader.hpp"
#include "scene/list_counts.hpp"
#include "scene/tokens.hpp"

namespace scenetween {
namespace {


// The block directives of a stretch of one scene: how deep they stand
// after it, and whether one closed or parted a block opened before it.
// The stretch begins where its scene leaves before open.
class Levels {
 public:
  explicit Levels(const Blocks& before = {}) : state_(before) {}
  void feed(std::string_view line) {
    Blocks before = state_.blocks();
    state_.feed(line);
    if (!std::memchr(line.data(), '#', line.size())) return;
    DirectiveSpan d = directive_span(before, line);
    if (depth_ + d.low < 0) broken_ = true;
    depth_ += d.change;
  }
  bool balanced() const { return depth_ == 0 && !broken_; }
  bool broken() const { return broken_; }
  long depth() const { return depth_; }

 private:
  BlockState state_;
  long depth_ = 0;
  bool broken_ = false;
};

// How a gap is written.
enum class Form : unsigned char {
  lines,  // line by line: each pair, removed and added line a switch of its own
  whole,  // one switch of all its lines
  stuck,  // neither can stand here: a stretch around it must switch
};

// What a gap's lines become, line by line.
enum class Piece : unsigned char { paired, removed, added, plain, dropped };

// The pieces of a gap in order, to f(start line, end line, piece): its
// lines with tokens paired while both scenes have some, then removed or
// added; the end scene's lines without tokens as they stand (plain), the
// start scene's dropped.
template <class F>
void for_pieces(std::span<const std::string_view> s, std::span<const std::string_view> e, F f) {
  const std::string_view none = "";  // empty, but pointing somewhere, as a line's text does
  std::size_t i = 0, j = 0;
  for (;;) {
    for (; i < s.size() && !has_tokens(s[i]); ++i) f(s[i], none, Piece::dropped);
    for (; j < e.size() && !has_tokens(e[j]); ++j) f(none, e[j], Piece::plain);
    if (i == s.size() && j == e.size()) return;
    std::string_view a = i < s.size() ? s[i++] : none;
    std::string_view b = j < e.size() ? e[j++] : none;
    f(a, b, a.empty() ? Piece::added : b.empty() ? Piece::removed : Piece::paired);
  }
}

// The lines of a gap that hold tokens: paired, and left over in either.
struct GapCount {
  std::size_t pairs = 0, added = 0, removed = 0;
  GapCount& operator+=(const GapCount& c) {
    pairs += c.pairs;
    added += c.added;
    removed += c.removed;
    return *this;
  }
  bool empty() const { return pairs + added + removed == 0; }
};

// text: lines without tokens count too, as the text of a string or a
// comment.
GapCount count_gap(std::span<const std::string_view> s, std::span<const std::string_view> e,
                   bool text = false) {
  std::size_t n[2] = {0, 0};
  for (std::string_view l : s) n[0] += text || has_tokens(l);
  for (std::string_view l : e) n[1] += text || has_tokens(l);
  std::size_t pairs = n[0] < n[1] ? n[0] : n[1];
  return {pairs, n[1] - pairs, n[0] - pairs};
}

// A line as a branch holds it: with a line feed.
void put_line(std::string& text, std::string_view line) {
  text += line;
  if (!line.empty() && line.back() != '\n') text += '\n';
}

// A switch of a start scene's lines and an end scene's: where one side has
// none, the switch of a removed or of added lines.
void put_switch(std::string& text, const ClockText& clock, std::span<const std::string_view> start,
                std::span<const std::string_view> end) {
  auto some = [](std::span<const std::string_view> lines) {
    for (std::string_view l : lines)
      if (!l.empty()) return true;
    return false;
  };
  bool from_start = some(start), from_end = some(end);
  text += from_start ? clock.switch_if : clock.added_if;
  for (std::string_view l : start) put_line(text, l);
  if (from_start && from_end) text += switch_else;
  for (std::string_view l : end) put_line(text, l);
  text += switch_end;
}

void append_count(std::string& s, std::size_t n, const char* one, const char* more) {
  if (n == 0) return;
  if (!s.empty() && s.back() != ' ') s += ", ";
  s += std::to_string(n);
  s += n == 1 ? one : more;
}

// "2 lines added, 1 line switches at clock 0.5", or, where the pairs do
// not switch each on its own, "... 1 line replaced".
std::string what_changed(const GapCount& c, bool switching) {
  std::string s;
  append_count(s, c.added, " line added", " lines added");
  append_count(s, c.removed, " line removed", " lines removed");
  if (switching)
    append_count(s, c.pairs, " line switches at clock 0.5", " lines switch at clock 0.5");
  else
    append_count(s, c.pairs, " line replaced", " lines replaced");
  return s;
}

// Whether a line without tokens of a step stands in a string or a /* */
// comment, in either scene: it is text there, not a comment to pass over.
// So it is where the other scene stands in one as the step begins, for a
// line that goes out as both scenes' would join that scene's text.
bool text_lines(const AlignStep& step) {
  if (step.before[0].in_text() || step.before[1].in_text())
    for (std::span<const std::string_view> lines : step.lines)
      for (std::string_view l : lines)
        if (!has_tokens(l)) return true;
  for (int i = 0; i < 2; ++i) {
    BlockState sim(step.before[i]);
    for (std::string_view l : step.lines[i]) {
      const Blocks& b = sim.blocks();
      if (!has_tokens(l) && b.in_text()) return true;
      sim.feed(l);
    }
  }
  return false;
}

class Tail {
 public:
  Tail(Merger& merger, const Notes& notes, const PairPlace& from, const Blocks& end_before,
       const AlignBounds& bounds, const LineSource& start, const LineSource& end)
      : merger_(merger), notes_(notes), bounds_(bounds), clock_(merger.clock()), sources_{&start, &end} {
    now_[0] = from.before;
    now_[1] = end_before;
    base_[0] = from.before.directives;
    base_[1] = end_before.directives;
    line_[0] = from.line1;
    line_[1] = from.line2;
    hold_ = free() ? Hold::none : Hold::lost;
    recent_[0] = merger.rest_before(0);
    recent_[1] = merger.rest_before(1);
  }

  void take(const AlignStep& step);
  // At the end of both scenes: what is held goes out.
  void finish();
  // Adds the lines added, removed, aligned, switched in gaps and kept.
  void add_to(MorphTally& t) const {
    t.added += counts_.added;
    t.removed += counts_.removed;
    t.aligned += counts_.aligned;
    t.switched += counts_.switched;
    t.kept += counts_.kept;
    t.read_again_failed = t.read_again_failed || read_again_failed_;
    t.end_not_reached = t.end_not_reached || end_not_reached_;
  }

 private:
  using Lines = std::span<const std::string_view>;
  // A piece of output: a pair of matching lines, a gap or a note.
  struct Op {
    enum Kind : unsigned char { match, gap, note } kind;
    std::size_t line[2];  // the numbers of its first lines
    Blocks before;        // a match's: the start scene's blocks before it
    Form form;            // a gap's
    bool noted;           // a gap's: whether it has a note of its own
    std::size_t end[2] = {0, 0};  // where its text ends in held_[0], held_[1]
    // A gap's: a line without tokens stands in a string or a comment, where
    // it is text: the gap goes out as lines of both scenes, whole.
    bool text = false;
    // A match's: its lines hold the count of a list that switches whole.
    bool whole = false;
    // A match's: it neither merges nor switches as a line of its own, so
    // that a stretch around it must switch.
    bool stuck = false;
    // A match's: the text before it leads to no list's count (a number it
    // starts with is none), as the last lines showed when it was read.
    bool no_count = false;
  };
  // Whether what was written since the last point where both scenes were
  // free is still held: none (they are free now), held, or lost (they are
  // not free, and that point lies behind what was written).
  enum class Hold : unsigned char { none, held, lost };

  // Whether both scenes are free, with no more block directives open than
  // where the rest began: inside a block what is written is held, so that
  // a stretch can still widen to the block's start.
  // Inside a whole list's object nothing is free: it switches whole.
  bool free() const {
    return now_[0].free() && now_[1].free() && now_[0].directives <= base_[0] &&
           now_[1].directives <= base_[1] && !in_list();
  }
  bool in_list() const { return list_[0].is_open() || list_[1].is_open(); }
  // Past a step's lines.
  void advance(const AlignStep& step) {
    for (int s = 0; s < 2; ++s) {
      was_[s] = now_[s];
      now_[s] = step.after[s];
      line_[s] += step.lines[s].size();
      for (std::string_view l : step.lines[s]) {
        list_[s].feed(l);
        recent_[s] += l;
        if (!l.empty() && l.back() != '\n') recent_[s] += '\n';
      }
      // The last few KiB, whole lines, for the look back of a count.
      if (recent_[s].size() > 8192) {
        std::size_t nl = recent_[s].find('\n', recent_[s].size() - 4096);
        recent_[s].erase(0, nl == std::string::npos ? recent_[s].size() : nl + 1);
      }
    }
  }
  void match(const AlignStep& step);
  // Whether the last lines of both scenes lead to no list's count at the
  // start of s[0] (its first number is none): then the merge of its pair
  // need not take one there for want of the text before.
  bool no_count_before(Lines s, const Blocks& before) const {
    if (before.comments > 0 || !count_may_look_back(s[0])) return false;
    const std::string_view recent[2] = {recent_[0], recent_[1]};
    return !first_number_counts(s[0], recent);
  }
  static constexpr std::string_view no_text[2] = {};
  void route_match(const AlignStep& step, bool stuck = false);
  void gap(const AlignStep& step, bool noted);
  void note(std::string text);
  Form form_of(const AlignStep& step) const;
  void route(const Op& op, Lines s, Lines e);
  void write(const Op& op, Lines s, Lines e);
  void write_gap(const Op& op, Lines s, Lines e);
  void keep(Op op, Lines s, Lines e);
  void settle();
  void settle_at_free();
  void release();
  void write_stretch();
  void keep_list();
  void keep_array();
  void keep_held();
  void put_held_notes();
  std::size_t held_changes() const;
  void drop_held();

  Merger& merger_;
  const Notes& notes_;
  AlignBounds bounds_;
  const ClockText& clock_;
  Blocks now_[2];     // open before the next line of each scene
  Blocks was_[2];     // before the last step's lines
  std::size_t base_[2];  // block directives open where the rest began
  Levels levels_[2];  // of what is held
  std::size_t line_[2];  // the numbers of the next lines
  MorphTally counts_;

  Hold hold_;
  bool widen_ = false;  // a stuck gap is held: the stretch must switch
  std::vector<Op> ops_;
  std::string held_[2];  // the lines of the held ops; the notes' texts in held_notes_
  std::string held_notes_;
  std::size_t held_lines_[2] = {0, 0};
  std::size_t held_from_[2] = {0, 0};  // the numbers of the first lines held
  GapCount held_gaps_;
  std::string text_;  // a gap's text, reused
  std::vector<std::string_view> split_[2];
  // The object of a whole list whose count differs, in each scene; whether
  // the held stretch holds one (it goes out unmerged), and whether the
  // start scene's lines of one stand (past the bounds).
  ObjectBraces list_[2];
  std::string recent_[2];  // the last lines of each scene before the next
  bool whole_ = false;
  bool keeping_ = false;
  // The start scene's lines stand to where both scenes are free (an
  // array's), not only to a whole list's end.
  bool keep_to_free_ = false;
  // While so: the start scene's blocks, and its lines after its array's
  // end, which go out as removed lines where it is free again (the end
  // scene's lines there stand after the end's array).
  BlockState kept_state_;
  std::string kept_after_;
  bool kept_past_ = false;  // the start scene's array has ended
  void keep_start_lines(Lines s);
  void flush_kept_after();

  // A stretch that must switch whole but outgrows the window: nothing of
  // it is written or held but a hash of each scene's lines (stream()); once
  // both scenes are free and their block directives balance, both scenes'
  // lines of it are read again for the switch's two branches, which must
  // give those hashes again. Where the scenes end first, the start's lines
  // read again stand.
  const LineSource* sources_[2];
  std::unique_ptr<ByteSource> again_[2];
  bool streaming_ = false;
  std::size_t stream_from_[2] = {0, 0};
  GapCount stream_gaps_;
  std::size_t stream_switched_ = 0;  // pairs that match and differ: both go out whole
  std::uint64_t stream_hash_[2] = {0, 0};
  bool read_again(int side, std::size_t from, std::size_t upto, std::uint64_t& hash);
  bool read_again_failed_ = false;
  bool end_not_reached_ = false;  // such a stretch kept the start's lines
  bool start_stream();
  void stream(const Op& op, Lines s, Lines e);
  void end_stream(const std::size_t (&upto)[2], bool whole);
  static constexpr std::uint64_t hash_start = 0xcbf29ce484222325u;
  static std::uint64_t hash_text(std::uint64_t h, std::string_view text) {
    for (unsigned char c : text) h = (h ^ c) * 0x100000001b3u;  // FNV-1a
    return h;
  }
  bool in_array() const { return now_[0].array != Blocks::none || now_[1].array != Blocks::none; }
};

void Tail::take(const AlignStep& step) {
  Lines s = step.lines[0], e = step.lines[1];
  if (streaming_ && !free() && !in_list() && !s.empty() && !e.empty() &&
      free_before(now_[0], s[0]) && free_before(now_[1], e[0]) &&
      now_[0].directives <= base_[0] && now_[1].directives <= base_[1] &&
      levels_[0].balanced() && levels_[1].balanced())
    end_stream(line_, true);
  // Right after a declaration's closing brace a stretch may end only
  // where the next lines show that nothing more belongs to it.
  if (hold_ == Hold::held && !free() && !in_list() && !s.empty() && !e.empty() &&
      free_before(now_[0], s[0]) && free_before(now_[1], e[0]) &&
      now_[0].directives <= base_[0] && now_[1].directives <= base_[1]) {
    settle_at_free();
    if (hold_ == Hold::lost) hold_ = Hold::none;  // free, as the lines show
  }
  switch (step.kind) {
    case AlignStep::match:
      match(step);
      return;
    case AlignStep::gap:
      gap(step, true);
      return;
    case AlignStep::unaligned:
      if (step.first && notes_.err) {
        const std::size_t first[2] = {line_[0], line_[1]}, count[2] = {1, 1};
        note(note_head(notes_, first, count) + "no alignment within " +
             std::to_string(bounds_.edits) + " lines added or removed and a window of " +
             std::to_string(bounds_.window_lines) + " lines: the next " +
             std::to_string(bounds_.unaligned_lines) + " of each are paired in order\n");
      }
      if (s.size() == 1 && e.size() == 1 && lines_match(s[0], e[0])) match(step);
      else gap(step, false);
      return;
  }
}

void Tail::match(const AlignStep& step) {
  // A pair that differs goes as a gap: in a string or a /* */ comment
  // from an earlier line, where its tokens are text, no match to merge;
  // and where it does not merge whole and cannot switch as a line: either
  // scene takes no directive before it or after it, or its lines are no
  // switch of their own (switch_allowed(), which the merge of a pair asks
  // too: it sees the start scene's state only); a stretch around it may.
  // A line that sizes an array whose initializer goes on past it is a
  // match all the same (its size does not glide): held as stuck, so that a
  // stretch writes it unmerged (write_stretch). One that closes its array
  // is a line as any.
  const Blocks *b = step.before, *a = step.after;
  std::string_view s = step.lines[0][0], e = step.lines[1][0];
  std::string_view counts[2];
  if (s != e && !in_list() && !b[0].in_text() && !b[1].in_text() &&
      merger_.switches_whole(s, e, b[0], recent_, counts)) {
    // A list's count that differs: from its line to its object's end both
    // scenes' lines switch whole, held as a stretch.
    Op op{Op::match, {line_[0], line_[1]}, step.before[0], Form::lines, false};
    op.whole = true;
    advance(step);
    ++counts_.aligned;
    for (int i = 0; i < 2; ++i) {
      list_[i].open();
      list_[i].feed(step.lines[i][0].substr(after_token(step.lines[i][0], counts[i])));
    }
    route(op, step.lines[0], step.lines[1]);
    return;
  }
  if (s == e) {
    route_match(step);
    return;
  }
  if (b[0].in_text() || b[1].in_text()) {
    gap(step, true);
    return;
  }
  bool own = b[0].free() && b[1].free() && a[0].free() && a[1].free() && switch_allowed(b[0], s, e);
  bool stuck =
      !own && !merger_.merges(s, e, b[0], no_count_before(step.lines[0], b[0]) ? no_text : nullptr);
  if (stuck && !(sizes_array(b[0], s) && !(a[0].free() && a[1].free()))) {
    gap(step, true);
    return;
  }
  route_match(step, stuck);
}

void Tail::route_match(const AlignStep& step, bool stuck) {
  Op op{Op::match, {line_[0], line_[1]}, step.before[0], Form::lines, false};
  op.stuck = stuck;
  op.no_count = no_count_before(step.lines[0], step.before[0]);
  advance(step);
  ++counts_.aligned;
  route(op, step.lines[0], step.lines[1]);
}

void Tail::gap(const AlignStep& step, bool noted) {
  Op op{Op::gap, {line_[0], line_[1]}, {}, form_of(step), noted};
  op.text = text_lines(step);
  advance(step);
  route(op, step.lines[0], step.lines[1]);
}

// A note after the notes of all that was written before it.
void Tail::note(std::string text) {
  if (hold_ != Hold::held) {
    merger_.note_in_order(text);
    return;
  }
  held_notes_ += text;
  // A note's line[0] is where its text ends in held_notes_.
  ops_.push_back({Op::note, {held_notes_.size(), 0}, {}, Form::lines, false,
                  {held_[0].size(), held_[1].size()}});
}

// How a gap can be written where the scenes stand.
Form Tail::form_of(const AlignStep& step) const {
  Lines s = step.lines[0], e = step.lines[1];
  BlockState sim[2] = {BlockState(step.before[0]), BlockState(step.before[1])};
  // Each scene's last line with tokens in the gap: a line after it may
  // open its name's subscript.
  std::string_view last[2];
  auto before = [&](int i, std::string_view line) {
    Blocks b = sim[i].blocks();
    if (!last[i].empty()) b.subscript = subscript_follows(last[i], line);
    return b;
  };
  bool fits = !text_lines(step) && !step.after[0].subscript && !step.after[1].subscript;
  for_pieces(s, e, [&](std::string_view a, std::string_view b, Piece p) {
    bool switches = p == Piece::paired || p == Piece::removed || p == Piece::added;
    if (switches) {
      const Blocks b0 = before(0, a), b1 = before(1, b);
      fits = fits && b0.free() && b1.free() && switch_allowed(b0, a, b);
    }
    sim[0].feed(a);
    sim[1].feed(b);
    for (int i = 0; i < 2; ++i)
      if (has_tokens(i ? b : a)) last[i] = i ? b : a;
    // The piece's #end stands after it: a line that opens what takes no
    // directive (a #version or #declare without its ';') cannot switch
    // alone.
    if (switches) fits = fits && sim[0].blocks().free() && sim[1].blocks().free();
  });
  if (fits) return Form::lines;
  if (!step.before[0].free() || !step.before[1].free()) return Form::stuck;
  Levels levels[2] = {Levels(step.before[0]), Levels(step.before[1])};
  for (std::string_view l : s) levels[0].feed(l);
  for (std::string_view l : e) levels[1].feed(l);
  bool whole = step.after[0].free() && step.after[1].free() && levels[0].balanced() &&
               levels[1].balanced();
  return whole ? Form::whole : Form::stuck;
}

// Writes op, or holds it where a stretch around it may yet have to switch.
void Tail::route(const Op& op, Lines s, Lines e) {
  // Where no stretch can begin before a whole list's count, it is merged
  // as any pair: its object cannot switch.
  if (op.whole && hold_ == Hold::lost) {
    list_[0].close();
    list_[1].close();
  }
  bool stuck = (op.kind == Op::gap && op.form == Form::stuck) || op.stuck ||
               (op.whole && in_list());
  if (streaming_) {
    stream(op, s, e);
    return;
  }
  if (keeping_) {
    if (keep_to_free_) keep_start_lines(s);
    else
      for (std::string_view l : s) merger_.text(l);
    if (op.kind == Op::gap) {
      GapCount c = count_gap(s, e, op.text);
      counts_.kept += c.pairs + c.removed + c.added;
    } else if (s[0] != e[0]) {
      ++counts_.kept;
    }
    if (keep_to_free_ ? free() : !in_list()) {
      flush_kept_after();
      keeping_ = keep_to_free_ = false;
    }
    if (free()) hold_ = Hold::none;
    return;
  }
  whole_ = whole_ || (op.whole && in_list());
  switch (hold_) {
    case Hold::none:
      if (!stuck && free()) {
        write(op, s, e);
        return;
      }
      hold_ = Hold::held;
      held_from_[0] = op.line[0];
      held_from_[1] = op.line[1];
      levels_[0] = Levels(was_[0]);
      levels_[1] = Levels(was_[1]);
      [[fallthrough]];
    case Hold::held:
      widen_ = widen_ || stuck;
      keep(op, s, e);
      settle();
      return;
    case Hold::lost:
      write(op, s, e);
      if (free()) hold_ = Hold::none;
      return;
  }
}

void Tail::write(const Op& op, Lines s, Lines e) {
  if (op.kind == Op::match) {
    if (s[0] == e[0]) merger_.text(s[0]);
    else
      merger_.pair(s[0], e[0], {op.before, op.line[0], op.line[1]}, op.no_count ? no_text : nullptr);
  } else {
    write_gap(op, s, e);
  }
}

void Tail::write_gap(const Op& op, Lines s, Lines e) {
  GapCount c = count_gap(s, e, op.text);
  text_.clear();
  const std::size_t count[2] = {s.size(), e.size()};
  if (c.empty() && !op.text) {  // lines without tokens only: the end scene's stand
    for (std::string_view l : e) put_line(text_, l);
    merger_.text(text_);
    return;
  }
  if (op.form == Form::stuck) {
    // No stretch around it can switch: the start scene's lines stand.
    for (std::string_view l : s) put_line(text_, l);
    merger_.text(text_);
    counts_.kept += c.pairs + c.removed + c.added;
    if (notes_.err)
      merger_.note_in_order(note_head(notes_, op.line, count) + what_changed(c, false) +
                            "; no directive can stand there, and no stretch around it within "
                            "the window: the start scene's lines stand\n");
    return;
  }
  if (op.form == Form::whole) {
    put_switch(text_, clock_, s, e);
  } else {
    for_pieces(s, e, [this](std::string_view a, std::string_view b, Piece p) {
      switch (p) {
        case Piece::paired:
        case Piece::removed:
        case Piece::added: {
          const std::string_view start[1] = {a}, end[1] = {b};
          put_switch(text_, clock_, start, end);
          break;
        }
        case Piece::plain: put_line(text_, b); break;
        case Piece::dropped: break;
      }
    });
  }
  merger_.text(text_);
  counts_.switched += c.pairs;
  counts_.added += c.added;
  counts_.removed += c.removed;
  if (op.noted && notes_.err)
    merger_.note_in_order(note_head(notes_, op.line, count) + what_changed(c, true) +
                          (op.form == Form::whole ? ", as one switch\n" : "\n"));
}

void Tail::keep(Op op, Lines s, Lines e) {
  const Lines lines[2] = {s, e};
  for (int i = 0; i < 2; ++i) {
    for (std::string_view l : lines[i]) {
      held_[i] += l;
      levels_[i].feed(l);
    }
    held_lines_[i] += lines[i].size();
    op.end[i] = held_[i].size();
  }
  if (op.kind == Op::gap) held_gaps_ += count_gap(s, e, op.text);
  else if (op.stuck) ++held_gaps_.pairs;  // it switches, or stands, as a gap's pair
  ops_.push_back(op);
}

// After an op is held: where both scenes are free again, what is held goes
// out, as it is or, with a stuck gap in it, as one switch once the block
// directives balance; past the window's bounds, or where they cannot
// balance, it goes out as it is.
void Tail::settle() {
  bool past = false;
  for (int i = 0; i < 2; ++i)
    past = past || held_lines_[i] > bounds_.window_lines || held_[i].size() > bounds_.window_bytes;
  const bool broken = levels_[0].broken() || levels_[1].broken();
  if (past && (whole_ || widen_) && !broken) {
    if (start_stream()) return;
    end_not_reached_ = true;
  }
  if (whole_ && (past || broken)) {
    keep_list();
    return;
  }
  // No directive stands inside an array: past the bounds, with a gap in it
  // that cannot switch, the start scene's lines stand to the array's end,
  // its size and its items alike.
  if (past && widen_ && in_array()) {
    keep_array();
    return;
  }
  if (past || (widen_ && (levels_[0].broken() || levels_[1].broken()))) {
    release();
    return;
  }
  if (free()) settle_at_free();
}

// Both scenes are free: what is held goes out.
void Tail::settle_at_free() {
  if (!widen_) release();
  else if (levels_[0].balanced() && levels_[1].balanced()) write_stretch();
}

void Tail::finish() {
  if (streaming_) end_stream(line_, true);
  flush_kept_after();
  if (hold_ != Hold::held) return;
  if (whole_ && in_list()) release();  // the scenes end inside the object: as merged
  else if (widen_ && levels_[0].balanced() && levels_[1].balanced()) write_stretch();
  else release();
}

// Writes the held ops as they are, a stuck gap as the start's lines.
void Tail::release() {
  std::size_t from[2] = {0, 0};
  std::size_t note_from = 0;
  for (const Op& op : ops_) {
    if (op.kind == Op::note) {
      merger_.note_in_order(std::string_view(held_notes_).substr(note_from, op.line[0] - note_from));
      note_from = op.line[0];
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      split_[i].clear();
      std::string_view t = std::string_view(held_[i]).substr(from[i], op.end[i] - from[i]);
      while (!t.empty()) {
        std::size_t n = t.find('\n');
        n = n == t.npos ? t.size() : n + 1;
        split_[i].push_back(t.substr(0, n));
        t.remove_prefix(n);
      }
      from[i] = op.end[i];
    }
    write(op, split_[0], split_[1]);
  }
  drop_held();
}

// Forgets what was held, once it is written.
void Tail::drop_held() {
  ops_.clear();
  for (int i = 0; i < 2; ++i) {
    held_[i].clear();
    held_lines_[i] = 0;
  }
  held_notes_.clear();
  held_gaps_ = {};
  widen_ = false;
  whole_ = false;
  hold_ = free() ? Hold::none : Hold::lost;
}

// Writes what is held as one switch of both scenes' lines: pairs that
// match merge, so that their numbers glide in both branches.
void Tail::write_stretch() {
  std::size_t note_from = 0;
  std::string branch[2];
  std::size_t from[2] = {0, 0};
  for (const Op& op : ops_) {
    if (op.kind == Op::note) {
      merger_.note_in_order(
          std::string_view(held_notes_).substr(note_from, op.line[0] - note_from));
      note_from = op.line[0];
      continue;
    }
    std::string_view t[2];
    for (int i = 0; i < 2; ++i) {
      t[i] = std::string_view(held_[i]).substr(from[i], op.end[i] - from[i]);
      from[i] = op.end[i];
    }
    if (op.kind == Op::match && !op.stuck && t[0] != t[1] && whole_) ++counts_.switched;
    if (op.kind == Op::match && t[0] != t[1] && !whole_ && !sizes_array(op.before, t[0]) &&
        merger_.merged_text(t[0], t[1], op.before, text_, op.no_count ? no_text : nullptr)) {
      branch[0] += text_;
      branch[1] += text_;
      continue;
    }
    branch[0] += t[0];
    branch[1] += t[1];
  }
  text_.clear();
  const std::string_view start[1] = {branch[0]}, end[1] = {branch[1]};
  put_switch(text_, clock_, start, end);
  merger_.text(text_);
  counts_.switched += held_gaps_.pairs;
  counts_.added += held_gaps_.added;
  counts_.removed += held_gaps_.removed;
  if (notes_.err && whole_)
    merger_.note_in_order(note_head(notes_, held_from_, held_lines_) +
                          "a list's count differs, so the lines from it to its object's end "
                          "switch whole at clock 0.5" +
                          (held_gaps_.empty() ? "" : " (" + what_changed(held_gaps_, false) + ")") +
                          "\n");
  else if (notes_.err)
    merger_.note_in_order(note_head(notes_, held_from_, held_lines_) +
                          what_changed(held_gaps_, false) +
                          "; no directive can stand there, so the stretch around it switches "
                          "whole at clock 0.5\n");
  drop_held();
}

// A whole list whose object passes the window: the start scene's lines
// held stand, and its lines after them until the object ends.
void Tail::keep_list() {
  keep_held();
  if (notes_.err)
    merger_.note_in_order(note_head(notes_, held_from_, held_lines_) +
                          "a list's count differs, and no switch of its object can stand within "
                          "the window: the start scene's lines stand, its count and list\n");
  keeping_ = in_list();
  drop_held();
}

void Tail::keep_array() {
  keep_held();
  const std::size_t one[2] = {1, 1};
  if (notes_.err)
    merger_.note_in_order(note_head(notes_, held_from_, one) +
                          "no directive can stand inside an array, and no stretch around it "
                          "within the window: from here to the array's end the start scene's "
                          "lines stand\n");
  keeping_ = keep_to_free_ = !free();
  kept_state_ = BlockState(now_[0]);
  kept_past_ = now_[0].array == Blocks::none;
  drop_held();
}

// The start scene's lines while its array is kept: to the array's end as
// they are; after it held until the start scene is free again and written
// as removed lines, since the end scene's lines after its own array's end
// come later.
void Tail::keep_start_lines(Lines s) {
  for (std::string_view l : s) {
    kept_state_.feed(l);
    if (!kept_past_) {
      merger_.text(l);
      kept_past_ = kept_state_.blocks().array == Blocks::none;
      continue;
    }
    kept_after_ += l;
    if (kept_state_.blocks().free()) flush_kept_after();
  }
}

void Tail::flush_kept_after() {
  if (kept_after_.empty()) return;
  text_.clear();
  const std::string_view start[1] = {kept_after_};
  put_switch(text_, clock_, start, {});
  merger_.text(text_);
  kept_after_.clear();
}

// Writes the start scene's held lines, its notes before them.
void Tail::keep_held() {
  put_held_notes();
  merger_.text(held_[0]);
  counts_.kept += held_gaps_.pairs + held_gaps_.removed + held_gaps_.added + held_changes();
}

// The held matches whose lines differ (a stuck one counts as a gap's pair).
std::size_t Tail::held_changes() const {
  std::size_t n = 0, from[2] = {0, 0};
  for (const Op& op : ops_) {
    if (op.kind == Op::note) continue;
    std::string_view t[2];
    for (int i = 0; i < 2; ++i) {
      t[i] = std::string_view(held_[i]).substr(from[i], op.end[i] - from[i]);
      from[i] = op.end[i];
    }
    if (op.kind == Op::match && !op.stuck && t[0] != t[1]) ++n;
  }
  return n;
}

// The notes held with the ops, in their order.
void Tail::put_held_notes() {
  std::size_t note_from = 0;
  for (const Op& op : ops_) {
    if (op.kind != Op::note) continue;
    merger_.note_in_order(std::string_view(held_notes_).substr(note_from, op.line[0] - note_from));
    note_from = op.line[0];
  }
}

// Past the window, the held stretch goes on as a stream (see stream()):
// false where either scene cannot be read again (a pipe).
bool Tail::start_stream() {
  for (int i = 0; i < 2; ++i) {
    again_[i] = sources_[i]->again();
    if (!again_[i]) {
      again_[0].reset();
      return false;
    }
  }
  put_held_notes();
  stream_gaps_ = held_gaps_;
  stream_switched_ = held_changes();
  for (int i = 0; i < 2; ++i) {
    stream_hash_[i] = hash_text(hash_start, held_[i]);
    stream_from_[i] = held_from_[i];
  }
  drop_held();
  streaming_ = true;
  hold_ = Hold::lost;
  if (free() && levels_[0].balanced() && levels_[1].balanced()) end_stream(line_, true);
  return true;
}

void Tail::stream(const Op& op, Lines s, Lines e) {
  // A line that closes a block opened before the stretch would close its
  // switch: the stretch ends before it, as the start's lines, and the op
  // goes as any.
  Levels after[2] = {levels_[0], levels_[1]};
  for (std::string_view l : s) after[0].feed(l);
  for (std::string_view l : e) after[1].feed(l);
  if (after[0].broken() || after[1].broken()) {
    const std::size_t upto[2] = {line_[0] - s.size(), line_[1] - e.size()};
    end_stream(upto, false);
    route(op, s, e);
    return;
  }
  levels_[0] = after[0];
  levels_[1] = after[1];
  for (std::string_view l : s) stream_hash_[0] = hash_text(stream_hash_[0], l);
  for (std::string_view l : e) stream_hash_[1] = hash_text(stream_hash_[1], l);
  if (op.kind == Op::gap) stream_gaps_ += count_gap(s, e, op.text);
  else if (op.kind == Op::match && s[0] != e[0]) ++stream_switched_;
  if (free() && levels_[0].balanced() && levels_[1].balanced()) end_stream(line_, true);
}

// Writes scene side's lines from line from to before line upto, read
// again, adding them to hash; false where they are not all there.
bool Tail::read_again(int side, std::size_t from, std::size_t upto, std::uint64_t& hash) {
  SceneInput in(*again_[side], 1 << 16, false);
  SceneLine line;
  for (std::size_t n = 1; n < upto; ++n) {
    read_scene_line(in, line);
    if (line.text.empty()) return false;
    if (n < from) continue;
    hash = hash_text(hash, line.text);
    text_.clear();
    put_line(text_, line.text);
    merger_.text(text_);
  }
  return !in.error();
}

// The stretch, both scenes' lines to before upto read again: as a switch
// where it ends whole, else (the scenes end inside a block, or a line
// closes one opened before it) the start's lines alone.
void Tail::end_stream(const std::size_t (&upto)[2], bool whole) {
  whole = whole && levels_[0].balanced() && levels_[1].balanced();
  std::uint64_t hash[2] = {hash_start, hash_start};
  bool same = true;
  if (whole) merger_.text(clock_.switch_if);
  same = read_again(0, stream_from_[0], upto[0], hash[0]) && hash[0] == stream_hash_[0];
  if (whole) {
    merger_.text(switch_else);
    same = read_again(1, stream_from_[1], upto[1], hash[1]) && hash[1] == stream_hash_[1] && same;
    merger_.text(switch_end);
  }
  const std::size_t count[2] = {upto[0] - stream_from_[0], upto[1] - stream_from_[1]};
  std::string changed = what_changed(stream_gaps_, false);
  if (whole) {
    counts_.switched += stream_gaps_.pairs + stream_switched_;
    counts_.added += stream_gaps_.added;
    counts_.removed += stream_gaps_.removed;
    if (notes_.err)
      merger_.note_in_order(note_head(notes_, stream_from_, count) + changed +
                            (changed.empty() ? "" : "; ") +
                            "no directive can stand there, and the stretch around it is longer "
                            "than the window: it switches whole at clock 0.5, both scenes' lines "
                            "read again\n");
  } else {
    counts_.kept += stream_gaps_.pairs + stream_gaps_.added + stream_gaps_.removed +
                    stream_switched_;
    if (notes_.err)
      merger_.note_in_order(note_head(notes_, stream_from_, count) + changed +
                            (changed.empty() ? "" : "; ") +
                            "no directive can stand there, and the scenes' block directives do "
                            "not balance around it: the start scene's lines stand\n");
  }
  if (!same) {
    read_again_failed_ = true;
    if (notes_.err)
      merger_.note_in_order(note_head(notes_, stream_from_, count) +
                            "the scenes' lines read again differ from those read before (a file "
                            "changed, or a read failed): the output is not whole\n");
  }
  streaming_ = false;
  again_[0].reset();
  again_[1].reset();
  stream_gaps_ = {};
  hold_ = free() ? Hold::none : Hold::lost;
}

}  // namespace

MorphTally write_tail(Merger& merger, LineSource& start, LineSource& end, const PairPlace& from,
                      const Blocks& end_before, const Notes& notes, const AlignBounds& bounds) {
  Aligner aligner(start, end, bounds);
  Tail tail(merger, notes, from, end_before, bounds, start, end);
  AlignStep step;
  while (aligner.next(step)) tail.take(step);
  // After a read error nothing more of the rest is written.
  if (!aligner.failed()) tail.finish();
  merger.finish();
  MorphTally t = merger.tally();
  tail.add_to(t);
  return t;
}

}  // namespace scenetween
