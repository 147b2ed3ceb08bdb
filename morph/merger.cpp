#include "morph/merger.hpp"

#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "morph/merged_line.hpp"
#include "morph/switches.hpp"
#include "scene/blocks.hpp"
#include "scene/bytes.hpp"

namespace scenetween {

// A run of equal lines, text[start, end1), or a differing pair,
// text[start, end1) and text[end1, end2); start is where the piece before
// ended. A note is text[start, end1) too; the context of the pair after
// it (the text before its lines, for the look back of a list's count) is
// text[start, end1) and text[end1, end2).
//
// A pair's place is kept small, as most of a batch's pieces are pairs: its
// blocks are an index into the batch's table, where pairs in a row that
// stand in the same blocks share one entry.
struct Piece {
  enum Kind : unsigned char { equal, pair, passed1, passed2, note, context } kind;
  bool anywhere = false;      // of a pair: PairPlace::anywhere
  std::uint32_t blocks = 0;   // of a pair: its place's blocks, in Batch::blocks
  std::uint32_t blocks2 = 0;  // of a pair: the end scene's there
  std::size_t end1, end2;
  std::size_t line1 = 0, line2 = 0;  // of a pair
};

struct Merger::Batch {
  std::string text;
  std::vector<Piece> pieces;
  std::vector<Blocks> blocks;  // the pairs' places' blocks

  // The index of a pair's blocks (either scene's), added where they differ
  // from the last added.
  std::uint32_t blocks_of(const Blocks& before) {
    if (blocks.empty() || !(blocks.back() == before)) blocks.push_back(before);
    return static_cast<std::uint32_t>(blocks.size() - 1);
  }
  void add(Piece::Kind kind, std::size_t end1, std::size_t end2) {
    pieces.push_back({kind, false, 0, 0, end1, end2});
  }
  const Blocks& before(const Piece& p) const { return blocks[p.blocks]; }
  PairPlace place(const Piece& p) const { return {before(p), p.line1, p.line2, p.anywhere}; }
  // Filled by a worker: the batch's output and console text, and whether
  // the run ends at its last pair merged.
  std::string out_text, console_text;
  // The notes, each with the length of console text before it.
  std::vector<std::pair<std::size_t, std::string>> notes;
  MorphTally tally;
  bool ends_run = false;
  std::size_t end_piece = 0;  // where the run ends, if it does
  std::exception_ptr failure;
  bool merged = false;  // under the mutex

  // Piece i's text: its equal lines or passed line, or a pair's first
  // line; and a pair's second line.
  std::string_view first(std::size_t i) const {
    std::size_t start = i ? pieces[i - 1].end2 : 0;
    return std::string_view(text).substr(start, pieces[i].end1 - start);
  }
  std::string_view second(std::size_t i) const {
    return std::string_view(text).substr(pieces[i].end1, pieces[i].end2 - pieces[i].end1);
  }

  void clear() {
    text.clear();
    pieces.clear();
    blocks.clear();
    out_text.clear();
    console_text.clear();
    notes.clear();
    tally = {};
    ends_run = false;
    failure = nullptr;
    merged = false;
  }
};

std::string note_head(const Notes& notes, const std::size_t (&first)[2],
                      const std::size_t (&count)[2]) {
  std::string s = "scenetween: ";
  for (int i = 0; i < 2; ++i) {
    s += notes.names[i];
    s += ':';
    s += std::to_string(first[i]);
    if (count[i] > 1) {
      s += '-';
      s += std::to_string(first[i] + count[i] - 1);
    }
    s += ": ";
  }
  return s;
}

namespace {

// A token as a note names it: cut where it is long, never inside a UTF-8
// character, and on a terminal with its control characters as '?', as
// names are shown.
void append_token(std::string& s, std::string_view t, bool terminal) {
  constexpr std::size_t most = 40;
  bool cut = t.size() > most;
  if (cut) {
    std::size_t end = most;
    // Back to the first byte of the character the cut falls in.
    while (end > 0 && (static_cast<unsigned char>(t[end]) & 0xC0) == 0x80) --end;
    t = t.substr(0, end);
  }
  std::size_t from = s.size();
  s += t;
  if (terminal)
    for (std::size_t i = from; i < s.size(); ++i)
      if (static_cast<unsigned char>(s[i]) < 0x20 || s[i] == 0x7F) s[i] = '?';
  if (cut) s += "...";
}

// count and noun, in the singular where the count is one: "1 token".
void append_count(std::string& s, std::size_t count, const char* noun) {
  s += std::to_string(count);
  s += ' ';
  s += noun;
  if (count != 1) s += 's';
}

// The head and reason of the note on a pair whose walk ended early:
// "scenetween: START:N: END:M: A and B are not numbers".
void append_reason(std::string& s, const Notes& notes, const std::size_t (&line)[2],
                   const PairResult& r) {
  s += note_head(notes, line, {1, 1});
  if (r.string_cut) {
    s += "a // inside a string or a comment ends the tokens of a line";
    return;
  }
  // Where the use or the list stands: " at START:5".
  auto at_use = [&] {
    s += " at ";
    s += notes.names[r.counts->side];
    s += ':' + std::to_string(r.counts->line);
  };
  if (r.counts && !r.counts->list) {
    // "N counts: used as an array size at START:5"
    append_token(s, r.counts->name, notes.terminal);
    s += " counts: ";
    s += r.counts->words;
    at_use();
    return;
  }
  append_token(s, r.token1, notes.terminal);
  s += " and ";
  append_token(s, r.token2, notes.terminal);
  if (r.counts) {
    // "0 and 3 name items of a list: indices of face_indices at START:7"
    s += " name items of a list: indices of ";
    s += r.counts->name;
    at_use();
    return;
  }
  s += r.classes_differ ? " are tokens of different kinds"
       : r.seed         ? " are the argument of seed(), which names a stream of random numbers "
                          "and cannot glide"
       : r.list_count   ? " count the items of a list, which cannot glide"
       : r.spacing      ? " run together in one scene and stand apart in the other"
                        : " are not numbers";
}

// The note on a pair whose walk ended early or whose counts differ:
// "scenetween: START:N: END:M: what happened". output: whether the rest of
// the scenes is written.
void append_note(std::string& s, const Notes& notes, const std::size_t (&line)[2],
                 const PairResult& r, bool output) {
  if (r.end == PairEnd::counts_differ) {
    s += note_head(notes, line, {1, 1});
    append_count(s, r.count1, "token");
    s += " against " + std::to_string(r.count2);
    s += output ? "; from here the rest of both scenes is aligned line with line\n"
                : "; the comparison ends\n";
    return;
  }
  append_reason(s, notes, line, r);
  const char* whole = r.string_cut ? " whole" : "";
  if (r.end == PairEnd::switched) {
    s += "; the line switches";
    s += whole;
    s += " at clock 0.5\n";
  } else {
    s += "; no switch can stand here (a block directive, or inside brackets, an array or a "
         "comment across lines), so the start scene's line is kept";
    s += whole;
    s += "\n";
  }
}

// The note on a pair that glides, where notes asks for it:
// "scenetween: START:N: END:M: 3 numbers glide".
void append_glides(std::string& s, const Notes& notes, const std::size_t (&line)[2],
                   std::size_t numbers) {
  s += note_head(notes, line, {1, 1});
  append_count(s, numbers, "number");
  s += numbers == 1 ? " glides\n" : " glide\n";
}

// Adds the result of a pair to tally, and its note, if it has one, to text;
// line: the numbers of the pair's lines.
void take_result(MorphTally& tally, const PairResult& r, const std::size_t (&line)[2],
                 const Notes& notes, bool output, std::string& text) {
  tally.interpolated += r.interpolated;
  if (r.end == PairEnd::merged) {
    if (notes.glides && r.interpolated > 0 && notes.err) [[unlikely]]
      append_glides(text, notes, line, r.interpolated);
    return;
  }
  if (r.end == PairEnd::switched) ++tally.switched;
  if (r.end == PairEnd::kept) ++tally.kept;
  if (notes.err) append_note(text, notes, line, r, output);
}

// A pair of the rest of both scenes (after resume_quietly) whose token
// counts differ after all: written whole, as a switch where one may stand.
void put_unmerged(Writer* out, std::string_view line1, std::string_view line2,
                  const Blocks& before, const ClockText& clock, MorphTally& tally) {
  bool allowed = switch_allowed(before, line1, line2);
  if (out) put_whole_lines(*out, line1, line2, allowed, clock);
  ++(allowed ? tally.switched : tally.kept);
}

// The look back of a pair of the rest of both scenes: the text before its
// lines where it is at hand; else a line that starts within what may be a
// count's words switches there, where nothing is open that would keep the
// start's line, and between an array's word and its '{', a number is its
// size.
ListContext tail_context(const Blocks& before, const std::string_view* text = nullptr) {
  ListContext c;
  if (text) {
    c.before[0] = text[0];
    c.before[1] = text[1];
    return c;
  }
  c.unknown = before.open() || before.array == Blocks::named;
  return c;
}

// Whether the line in has read last is whole in block directives: it
// closes no block opened before it, leaves none open, and parts none of
// those before it.
bool whole_unit(SceneInput& in, std::string_view line) {
  if (!in.last_line_may_hold_hash() || !std::memchr(line.data(), '#', line.size())) return true;
  DirectiveSpan d = directive_span(in.line_blocks(), line);
  return d.change == 0 && d.low == 0;
}

// changes_nothing() where a line's buffer has marks or a '#'.
bool changes_nothing_at(std::string_view line1, std::string_view line2, SceneInput& in1,
                        SceneInput& in2) {
  return !in1.last_line_changes_blocks() && !in2.last_line_changes_blocks() &&
         whole_unit(in1, line1) && whole_unit(in2, line2);
}

// Whether the lines in1 and in2 have read last, line1 and line2, change
// nothing a switch depends on: neither scene's blocks, and both are whole
// in block directives. Asked of every pair: the plain case first, inline.
inline bool changes_nothing(std::string_view line1, std::string_view line2, SceneInput& in1,
                            SceneInput& in2) {
  return (in1.last_line_plain() && in2.last_line_plain()) ||
         changes_nothing_at(line1, line2, in1, in2);
}

// Whether the code of text may end in a name (ends_in_name()), as its
// last line with tokens tells: 1 or 0, and -1 where it has none.
int name_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // After the line feed before the last line's own.
    std::size_t start = end >= 2 ? bytes::last_byte(text.data(), end - 1, '\n') : end - 1;
    start = start >= end - 1 ? 0 : start + 1;
    std::string_view line = text.substr(start, end - start);
    if (has_tokens(line)) return ends_in_name(line);
    end = start;
  }
  return -1;
}

// A line with its line feed, as a branch of the hold writes it.
std::string with_line_feed(std::string_view line) {
  std::string s(line);
  if (s.empty() || s.back() != '\n') s += '\n';
  return s;
}

// A trouble of the pair at place whose lines go out whole, each as its
// scene has it; lines holds their text while the trouble is in use.
HoldTrouble whole_lines(std::string_view line1, std::string_view line2, const PairPlace& place,
                        std::string (&lines)[2]) {
  lines[0] = with_line_feed(line1);
  lines[1] = with_line_feed(line2);
  HoldTrouble t;
  t.start = lines[0];
  t.end = lines[1];
  t.line[0] = place.line1;
  t.line[1] = place.line2;
  t.whole = true;
  return t;
}

// A place of the hold's where the scenes leave b1 and b2 open, the lines
// after it numbered line1 and line2.
HoldPoint hold_point(const Blocks& b1, const Blocks& b2, bool free, std::size_t line1,
                     std::size_t line2) {
  HoldPoint p;
  p.before = b1;
  p.end_before = b2;
  p.free = free;
  p.depth[0] = b1.directives;
  p.depth[1] = b2.directives;
  p.line[0] = line1;
  p.line[1] = line2;
  return p;
}

// The fewest block directives open within a line (below 0 where it closes
// more than are open).
long low_depth(const Blocks& before, std::string_view line) {
  long open = static_cast<long>(before.directives);
  if (!std::memchr(line.data(), '#', line.size())) return open;
  return open + directive_span(before, line).low;
}

// Whether a differing pair may hold the count of a list that switches
// whole (sor, lathe), its keyword on the lines or in the last bytes before
// them: the caller's thread merges it, as a worker cannot hold what
// follows. Most lines hold no '{' and start with no count's words.
bool may_switch_whole(std::string_view line1, std::string_view line2, SceneInput& in1) {
  const bool inside = in1.line_blocks().comments > 0;
  if (!inside && !may_hold_list_count(line1)) return false;
  if (may_name_whole_list(line1) || may_name_whole_list(line2)) return true;
  if (!inside && !count_may_look_back(line1)) return false;
  // A count's words stand close before it: a long comment between them
  // is missed, and the count switches alone, as a worker merges it.
  constexpr std::size_t most = 256;
  std::string_view before = in1.text_before();
  if (before.size() > most) before.remove_prefix(before.size() - most);
  return may_name_whole_list(before);
}

// The last whole lines of text, up to a few KiB: what the look back of a
// count at the start of the rest of both scenes reads.
std::string last_lines(std::string_view text) {
  constexpr std::size_t most = 4096;
  if (text.size() > most) {
    std::size_t nl = text.find('\n', text.size() - most);
    text.remove_prefix(nl == text.npos ? text.size() : nl + 1);
  }
  return std::string(text);
}

// Text that parts no block: no place of the hold's goes for it.
constexpr long unbounded[2] = {LONG_MAX, LONG_MAX};

// A batch is queued once its lines hold this many bytes: its merged texts,
// which go to the writing threads as they are, then make writes of about a
// MiB. Smaller batches cost more CPU in writes and hand-overs; larger ones
// hold more memory for little gain.
constexpr std::size_t batch_bytes = 1 << 18;
// Lines are merged in batches from the start, and then while at least a
// quarter of the last window of bytes stood in differing lines.
constexpr std::size_t window = 1 << 18;

}  // namespace

Merger::Merger(Writer* out, Writer& console, const Notes& notes, TokenList& list1,
               TokenList& list2, std::size_t stored_line_max, unsigned workers,
               const ClockText& clock, std::size_t hold_max)
    : out_(out), console_(console), list1_(list1), list2_(list2), notes_(notes), clock_(clock),
      stored_line_max_(stored_line_max),
      hold_(out, [this](std::string_view t) { note(t); }, notes, clock, hold_max),
      batching_(workers > 0) {
  if (workers == 0) return;
  // Each worker merges one batch while the caller fills another and the
  // merged ones wait their turn.
  for (std::size_t i = 0; i < 2 * workers; ++i) {
    batches_.push_back(std::make_unique<Batch>());
    if (i > 0) free_.push_back(i);
  }
  workers_.reserve(workers);
  try {
    for (unsigned i = 0; i < workers; ++i) {
      JoinedThread t;
      t.start([this]() noexcept { work(); });
      workers_.push_back(std::move(t));  // room reserved: no throw
    }
  } catch (...) {
    // No thread (or no memory for one) to be had: the workers started do
    // the work, and without any the pairs are merged in the caller's thread.
    if (workers_.empty()) {
      batches_.clear();
      free_.clear();
      batching_ = false;
    }
  }
}

Merger::~Merger() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  queued_.notify_all();
  for (JoinedThread& t : workers_) t.join();
}

bool Merger::equal(std::string_view text) {
  // Once a handed-on batch has ended the run, what was read after it is
  // the rest of both scenes.
  if (ended_) {
    for (std::string& r : rest_) r += text;
    return false;
  }
  read_names(text, text);
  if (holds()) {
    hold_.text(text, unbounded);
    hold_.read_both(text);
    feed_lists(text, text);
  } else if (!out_ || text.empty()) {
    return true;
  } else if (!batching_ || !holding()) {
    out_->put(text);  // nothing held before it
  } else {
    Batch& b = filling();
    b.text += text;
    b.add(Piece::equal, b.text.size(), b.text.size());
    if (b.text.size() >= batch_bytes) submit();
  }
  count(text.size(), false);
  return !ended_;
}

bool Merger::pair(std::string_view line1, std::string_view line2, SceneInput& in1,
                  SceneInput& in2) {
  // A pair whose numbers count is merged here, where its walk can end.
  pair_counts_ = ended_ ? nullptr : counts_.reason(line1, line2, [&] {
    return std::pair{in1.line_number(), in2.line_number()};
  });
  if (counts_.note_waits()) [[unlikely]] {
    drain();  // after the notes of the pairs before
    note(counts_.take_note());
  }
  // A pair that neither scene's state changes, at a place where nothing
  // is held, goes the quick way, to the batches where they are in use.
  if (!ended_ && (hold_.active() || !changes_nothing(line1, line2, in1, in2) ||
                  near_name(line1, line2)))
    return held_pair(line1, line2, in1, in2);
  const bool names[2] = {after_name_[0], after_name_[1]};
  if (ended_) {
    read_names(line1, line2);
  } else {
    // Neither line ends in a name (near_name() said so).
    if (has_tokens(line1)) after_name_[0] = false;
    if (has_tokens(line2)) after_name_[1] = false;
  }
  bool at_once = !batching_ || line1.size() > stored_line_max_ ||
                 line2.size() > stored_line_max_ || may_switch_whole(line1, line2, in1) ||
                 pair_counts_;
  if (!ended_ && at_once) drain();
  if (ended_) {
    rest_[0] += line1;
    rest_[1] += line2;
    return false;
  }
  if (at_once) {
    ListContext context = context_of(in1, in2);  // the inputs tell the text before, if asked
    PairResult r = merge_pair(line1, line2, list1_, list2_, out_, console_, stored_line_max_,
                              in1.line_blocks(), clock_, context, true, true);
    if (r.end == PairEnd::whole_list) {
      // The object's lines from here switch whole, in the hold.
      after_name_[0] = names[0];
      after_name_[1] = names[1];
      return held_pair(line1, line2, in1, in2, &r);
    }
    // Most pairs merge: their line numbers are not needed, but for notes
    // on those that glide.
    PairPlace place{in1.line_blocks(), 0, 0};
    if (r.end != PairEnd::merged || notes_.glides) {
      place.line1 = in1.line_number();
      place.line2 = in2.line_number();
    }
    std::string note;
    take_result(tally_, r, {place.line1, place.line2}, notes_, out_ != nullptr, note);
    if (!note.empty()) this->note(note);
    if (r.end == PairEnd::counts_differ) {
      ended_ = true;
      tally_.counts_differed = true;
      tally_.end = tally_.rest_at = place;
      tally_.rest_end = in2.line_blocks();
      rest_[0] = line1;
      rest_[1] = line2;
      rest_before_[0] = last_lines(in1.text_before());
      rest_before_[1] = last_lines(in2.text_before());
    }
  } else {
    Batch& b = filling();
    // Where line1 may start within a list's count, or inside a comment
    // that a count may follow, the text before both lines goes with them.
    if (count_may_look_back(line1) || in1.line_blocks().comments > 0) {
      b.text += in1.text_before();
      std::size_t end1 = b.text.size();
      b.text += in2.text_before();
      b.add(Piece::context, end1, b.text.size());
    }
    b.text += line1;
    std::size_t end1 = b.text.size();
    b.text += line2;
    std::uint32_t blocks = b.blocks_of(in1.line_blocks());
    std::uint32_t blocks2 = b.blocks_of(in2.line_blocks());
    b.pieces.push_back({Piece::pair, true, blocks, blocks2, end1, b.text.size(),
                        in1.line_number(), in2.line_number()});
    if (b.text.size() >= batch_bytes) submit();
  }
  count(line1.size(), true);
  return !ended_;
}

void Merger::passed(int side, std::string_view line, const Blocks& before) {
  if (ended_) {
    rest_[side] += line;
  } else if (holds()) {
    hold_.read(side, line);
    list_[side].feed(line);
    if (before.in_text()) {
      // The hold is open there: nothing inside a string or a comment is
      // free.
      HoldTrouble t;
      (side ? t.end : t.start) = line;
      t.pair = false;
      long low[2] = {LONG_MAX, LONG_MAX};
      low[side] = low_depth(before, line);
      hold_.trouble(t, low);
    }
  } else if (batching_ && holding()) {
    Batch& b = filling();
    b.text += line;
    b.add(side ? Piece::passed2 : Piece::passed1, b.text.size(), b.text.size());
  }
}

// Writes a note to standard error, after the console text before it.
void Merger::note(std::string_view text) {
  if (!notes_.err) return;
  if (notes_.interleave) console_.flush();
  notes_.err->put(text);
  if (notes_.interleave) notes_.err->flush();
}

// Every window bytes of the first input, whether the next ones go to the
// workers: only where many lines differ does their merging outweigh
// copying every line into a batch and out again.
void Merger::count(std::size_t bytes, bool differing) {
  seen_ += bytes;
  if (differing) differing_ += bytes;
  if (seen_ < window) return;
  bool batching = !batches_.empty() && differing_ * 4 >= seen_;
  if (batching_ && !batching) drain();
  batching_ = batching;
  seen_ = differing_ = 0;
}

void Merger::finish(SceneInput& in1, SceneInput& in2) {
  if (hold_.active() && !ended_ && !in1.error() && !in2.error()) {
    // Where the scenes end, the switch's "#end" would stand.
    Blocks b1 = in1.blocks_after(), b2 = in2.blocks_after();
    hold_.settle(true);  // no subscript follows
    hold_.point(hold_point(b1, b2,
                           free_before(b1, switch_end) && free_before(b2, switch_end) &&
                               !in_list(),
                           in1.line_number() + 1, in2.line_number() + 1));
  }
  finish();
}

void Merger::finish() {
  drain();
  hold_.end("the scenes end before a switch can stand around it");
  HoldTally t = hold_.take_tally();
  tally_.switched += t.switched;
  tally_.kept += t.kept;
  tally_.interpolated += t.interpolated;
}

bool Merger::line(std::string_view line, SceneInput& in1, SceneInput& in2) {
  if (ended_) return equal(line);
  // A line that ends in a name is held: a next line that opens its
  // subscript takes no switch before it, one can begin before this line.
  if (!hold_.active() && changes_nothing(line, line, in1, in2) && !ends_in_name(line))
    return equal(line);
  if (!hold_.active()) {
    drain();  // the batches may yet end the run before the line
    if (ended_) return equal(line);
  }
  hold_at(line, line, in1, in2, false);
  if (!hold_.active()) return equal(line);
  read_names(line, line);
  hold_.read_both(line);
  feed_lists(line, line);
  const long low[2] = {low_depth(in1.line_blocks(), line), low_depth(in2.line_blocks(), line)};
  hold_.text(line, low);
  count(line.size(), false);
  return true;
}

void Merger::read_names(std::string_view text1, std::string_view text2) {
  // The same text for both (an equal run) is read once.
  const bool same = text1.data() == text2.data() && text1.size() == text2.size();
  int e[2] = {name_end(text1), 0};
  e[1] = same ? e[0] : name_end(text2);
  for (int i = 0; i < 2; ++i)
    if (e[i] >= 0) after_name_[i] = e[i] == 1;
}

bool Merger::place_here(SceneInput& in1, SceneInput& in2) {
  if (ended_ || !hold_.active()) return true;
  Blocks b1 = in1.blocks_after(), b2 = in2.blocks_after();
  // Without the next line: no look ahead, but after a name, where the
  // next line with tokens tells whether a switch may stand here.
  HoldPoint p = hold_point(b1, b2, b1.free() && b2.free() && !in_list(),
                           in1.next_line_number(), in2.next_line_number());
  if (after_name_[0] || after_name_[1]) {
    hold_.defer(p);
    return false;
  }
  hold_.point(p);
  return true;
}

bool Merger::equal_run(std::string_view text, SceneInput& in1, SceneInput& in2) {
  if (ended_ || !hold_.active()) return equal(text);
  read_names(text, text);
  hold_.text(text, unbounded);
  hold_.read_both(text);
  feed_lists(text, text);
  count(text.size(), false);
  place_here(in1, in2);
  return true;
}

// The place before the lines in1 and in2 have read last: free where both
// scenes take a directive before them, no subscript follows a name there,
// and no whole list is open.
HoldPoint Merger::point_before(std::string_view line1, std::string_view line2, SceneInput& in1,
                               SceneInput& in2) const {
  const Blocks& b1 = in1.line_blocks();
  const Blocks& b2 = in2.line_blocks();
  const bool subscript = (after_name_[0] && opens_subscript(line1)) ||
                         (after_name_[1] && opens_subscript(line2));
  return hold_point(b1, b2,
                    free_before(b1, line1) && free_before(b2, line2) && !subscript && !in_list(),
                    in1.line_number(), in2.line_number());
}

// The place before the lines in1 and in2 have read last, line1 and line2,
// goes to the hold, which starts there where it is not yet holding and the
// lines change what the scenes leave open, or are not whole in block
// directives, or may part a name from its subscript (a pair), or end in a
// name (a line), whose subscript the next line may open. Where the
// hold ends at that place, and the lines change nothing, it stays ended.
// After a name, a line without tokens leaves the place waiting for the
// next line with tokens, which may open the name's subscript.
void Merger::hold_at(std::string_view line1, std::string_view line2, SceneInput& in1,
                     SceneInput& in2, bool pair) {
  const bool subscript = (after_name_[0] && opens_subscript(line1)) ||
                         (after_name_[1] && opens_subscript(line2));
  HoldPoint p = point_before(line1, line2, in1, in2);
  if (hold_.active()) {
    if ((after_name_[0] && !has_tokens(line1)) || (after_name_[1] && !has_tokens(line2))) {
      hold_.defer(p);
      return;
    }
    hold_.settle(!subscript);
    hold_.point(p);
    if (hold_.active()) return;
    // A line that ends in a name is held as Merger::line() holds it.
    const bool name = pair ? near_name(line1, line2) : ends_in_name(line1);
    if (changes_nothing(line1, line2, in1, in2) && !name) return;
  }
  drain();  // what the batches hold goes out first
  hold_.begin(p);
}

// A pair merged into the hold: where it cannot glide, the hold takes both
// versions, and finds the switch's place.
bool Merger::held_pair(std::string_view line1, std::string_view line2, SceneInput& in1,
                       SceneInput& in2, const PairResult* merged) {
  if (!hold_.active()) drain();  // the batches may yet end the run before the pair
  if (ended_) {
    rest_[0] += line1;
    rest_[1] += line2;
    return false;
  }
  const bool inside = in_list();  // the pair stands in a whole list's object
  hold_at(line1, line2, in1, in2, true);
  read_names(line1, line2);
  PairResult r;
  if (merged) {
    r = *merged;  // its console is out
  } else {
    ListContext context = context_of(in1, in2);
    held_text_.clear();
    Writer w(&held_text_);
    r = merge_pair(line1, line2, list1_, list2_, &w, console_, stored_line_max_,
                   in1.line_blocks(), clock_, context, true, true);
    w.flush();
  }
  // A whole list switches from the place before its count's line.
  if (r.end == PairEnd::whole_list && !hold_.active())
    hold_.begin(point_before(line1, line2, in1, in2));
  if (hold_.active()) {
    hold_.read(0, line1);
    hold_.read(1, line2);
  }
  PairPlace place{in1.line_blocks(), in1.line_number(), in2.line_number()};
  const long low[2] = {low_depth(in1.line_blocks(), line1),
                       low_depth(in2.line_blocks(), line2)};
  if (r.end == PairEnd::counts_differ) {
    // The rest of both scenes begins where they were last free, so that
    // its alignment can switch the whole stretch; else at the pair.
    HoldPoint from;
    tally_.rest_at = place;
    tally_.rest_end = in2.line_blocks();
    if (hold_.back_up(rest_, from)) {  // the pair's lines are read into it
      tally_.rest_at = {from.before, from.line[0], from.line[1]};
      tally_.rest_end = from.end_before;
      SceneInput* inputs[2] = {&in1, &in2};
      const std::string_view lines[2] = {line1, line2};
      for (int i = 0; i < 2; ++i) {
        // What the reader holds before the pair, less what the rest
        // holds of it.
        std::string_view t = inputs[i]->text_before();
        const std::size_t in_rest = rest_[i].size() - lines[i].size();
        rest_before_[i] = t.size() >= in_rest ? last_lines(t.substr(0, t.size() - in_rest)) : "";
      }
    } else {
      hold_.end("the token counts differ before a switch can stand around it");
      rest_[0] = line1;
      rest_[1] = line2;
    }
    std::string n;
    take_result(tally_, r, {place.line1, place.line2}, notes_, out_ != nullptr, n);
    if (!n.empty()) note(n);
    ended_ = true;
    tally_.counts_differed = true;
    tally_.end = place;
    list_[0].close();
    list_[1].close();
    return false;
  }
  if (!hold_.active()) {
    // Nothing held: the pair's text goes out as merged.
    if (out_) out_->put(held_text_);
    std::string n;
    take_result(tally_, r, {place.line1, place.line2}, notes_, out_ != nullptr, n);
    if (!n.empty()) note(n);
    count(line1.size(), true);
    return true;
  }
  const Blocks& b1 = in1.line_blocks();
  const Blocks& b2 = in2.line_blocks();
  if (inside && r.end != PairEnd::whole_list) feed_lists(line1, line2);
  if (inside && !list_merged_ && !hold_.switch_open()) {
    // The object's switch was given up past the bound: the start scene's
    // count and list stand.
    hold_.text(with_line_feed(line1), low);
    ++tally_.kept;
    count(line1.size(), true);
    return true;
  }
  if ((inside && !list_merged_) || (!inside && r.end == PairEnd::whole_list)) {
    // From a whole list's count to its object's end, each pair goes out
    // as both scenes' own lines; the count's note tells of the switch.
    if (r.end == PairEnd::whole_list) open_list(r, line1, line2);
    std::string lines[2];
    HoldTrouble t = whole_lines(line1, line2, place, lines);
    if (r.end == PairEnd::whole_list && notes_.err)
      append_reason(t.note, notes_, {place.line1, place.line2}, r);
    // Where the object cannot switch but for the bound (the scenes end
    // inside it, no switch can stand before it), the pair as it merges on
    // its own.
    PairResult m = r;
    if (r.end == PairEnd::whole_list) {
      ListContext context;
      context.inputs[0] = &in1;
      context.inputs[1] = &in2;
      held_text_.clear();
      std::string quiet;
      Writer w(&held_text_), c(&quiet);
      m = merge_pair(line1, line2, list1_, list2_, &w, c, stored_line_max_, in1.line_blocks(),
                     clock_, context, true);
      w.flush();
    }
    t.fallback = true;
    // Where the hold would have taken the pair anyway (it changes what a
    // scene leaves open, or came while the hold was open), as it takes a
    // pair; else as the pair went out on its own.
    const bool held_anyway = r.end == PairEnd::whole_list
                                 ? merged == nullptr
                                 : !changes_nothing(line1, line2, in1, in2);
    if (held_anyway && m.end == PairEnd::switched) {
      const std::size_t if_size = clock_.switch_if.size();
      const std::size_t start_end = held_text_.find('\n', if_size) + 1;
      t.merged = std::string_view(held_text_).substr(if_size, start_end - if_size);
      t.merged_kept = true;
      t.merged_whole = m.string_cut;
      if (notes_.err) append_reason(t.merged_note, notes_, {place.line1, place.line2}, m);
    } else {
      MorphTally merged_tally;
      t.merged = held_text_;
      take_result(merged_tally, m, {place.line1, place.line2}, notes_, out_ != nullptr,
                  t.merged_note);
      t.merged_tally = {merged_tally.switched, merged_tally.kept, merged_tally.interpolated};
    }
    hold_.trouble(t, low);
    if (!inside) list_merged_ = !hold_.switch_open();
    count(line1.size(), true);
    return true;
  }
  if (b1.in_text() || b2.in_text()) {
    // In a string or a /* */ comment from an earlier line the tokens are
    // text: nothing glides, and each scene's line stands whole in its
    // branch.
    std::string lines[2];
    HoldTrouble t = whole_lines(line1, line2, place, lines);
    if (notes_.err)
      t.note = note_head(notes_, {place.line1, place.line2}, {1, 1}) +
               (b1.string || b2.string
                    ? "the lines stand in a string from an earlier line, where nothing glides"
                    : "the lines stand in a comment from an earlier line, where nothing "
                      "glides");
    hold_.trouble(t, low);
    count(line1.size(), true);
    return true;
  }
  tally_.interpolated += r.interpolated;
  if (r.end == PairEnd::switched) {
    // held_text_ is "#if (clock < 0.5)", the start's line, "#else", the
    // end's line, "#end", each line ending in a line feed.
    const std::size_t if_size = clock_.switch_if.size();
    const std::size_t start_end = held_text_.find('\n', if_size) + 1;
    const std::size_t end_from = start_end + switch_else.size();
    HoldTrouble t;
    t.start = std::string_view(held_text_).substr(if_size, start_end - if_size);
    t.end = std::string_view(held_text_)
                .substr(end_from, held_text_.size() - switch_end.size() - end_from);
    t.line[0] = place.line1;
    t.line[1] = place.line2;
    t.whole = r.string_cut;
    if (notes_.err) append_reason(t.note, notes_, {place.line1, place.line2}, r);
    hold_.trouble(t, low);
  } else {
    hold_.text(held_text_, low);
    if (notes_.glides && r.interpolated > 0 && notes_.err) {
      std::string n;
      append_glides(n, notes_, {place.line1, place.line2}, r.interpolated);
      hold_.note(std::move(n));
    }
  }
  count(line1.size(), true);
  return true;
}

void Merger::open_list(const PairResult& r, std::string_view line1, std::string_view line2) {
  const std::string_view lines[2] = {line1, line2}, counts[2] = {r.token1, r.token2};
  for (int i = 0; i < 2; ++i) {
    list_[i].open();
    list_[i].feed(lines[i].substr(after_token(lines[i], counts[i])));
  }
}

bool Merger::holding() const {
  return !batches_.empty() && (!batches_[filling_]->pieces.empty() || !in_order_.empty());
}

// Queues the batch being filled and takes a free one, handing on merged
// batches until one is free.
void Merger::submit() {
  std::unique_lock lock(mutex_);
  queue_filling();
  while (free_.empty()) hand_on_oldest(lock);
  take_free();
}

// Queues the batch being filled, if it holds anything, and hands on every
// batch.
void Merger::drain() {
  if (!holding()) return;
  std::unique_lock lock(mutex_);
  if (filling().pieces.empty()) free_.push_back(filling_);
  else queue_filling();
  while (!in_order_.empty()) hand_on_oldest(lock);
  take_free();
}

void Merger::queue_filling() {
  queue_.push_back(filling_);
  in_order_.push_back(filling_);
  queued_.notify_one();
}

void Merger::take_free() {
  filling_ = free_.back();
  free_.pop_back();
}

// Waits for the oldest batch to be merged and hands it on, with lock
// released meanwhile: only this thread touches a merged batch.
void Merger::hand_on_oldest(std::unique_lock<std::mutex>& lock) {
  merged_.wait(lock, [this] { return batches_[in_order_.front()]->merged; });
  std::size_t oldest = in_order_.front();
  in_order_.pop_front();
  lock.unlock();
  hand_on(*batches_[oldest]);
  lock.lock();
  free_.push_back(oldest);
}

// Writes a merged batch's text and notes, unless the run ended before it,
// and empties the batch. Once the run has ended, the lines of the batch
// from there on are the rest of both scenes.
void Merger::hand_on(Batch& b) {
  if (b.failure) std::rethrow_exception(b.failure);
  if (!ended_) {
    // The texts go to the writing threads as they are, where they can.
    if (out_) out_->take(b.out_text);
    if (quiet_) {
      for (const auto& n : b.notes) note(n.second);
    } else {
      std::string_view console_text = b.console_text;
      std::size_t at = 0;
      for (const auto& [before, text] : b.notes) {
        console_.put(console_text.substr(at, before - at));
        at = before;
        note(text);
      }
      if (at == 0) console_.take(b.console_text);
      else console_.put(console_text.substr(at));
    }
    MorphTally& t = tally_;
    t.interpolated += b.tally.interpolated;
    t.switched += b.tally.switched;
    t.kept += b.tally.kept;
    if (b.ends_run) {
      ended_ = true;
      t.counts_differed = true;
      t.end = t.rest_at = b.place(b.pieces[b.end_piece]);
      t.rest_end = b.blocks[b.pieces[b.end_piece].blocks2];
      keep_rest(b, b.end_piece);
    }
  } else {
    keep_rest(b, 0);
  }
  b.clear();
}

void Merger::keep_rest(const Batch& b, std::size_t from) {
  for (std::size_t i = from; i < b.pieces.size(); ++i) {
    std::string_view line1 = b.first(i);
    switch (b.pieces[i].kind) {
      case Piece::equal:
        rest_[0] += line1;
        rest_[1] += line1;
        break;
      case Piece::pair:
        rest_[0] += line1;
        rest_[1] += b.second(i);
        break;
      case Piece::passed1: rest_[0] += line1; break;
      case Piece::passed2: rest_[1] += line1; break;
      case Piece::note:
      case Piece::context: break;
    }
  }
}

void Merger::work() noexcept {
  TokenList lists[2];
  ThreadText text;
  ThreadTextScope scope(text);
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    Batch& b = *batches_[queue_.front()];
    queue_.pop_front();
    const bool quiet = quiet_;
    lock.unlock();
    try {
      Writer out(&b.out_text), console(&b.console_text);
      ListContext context;  // of the next pair
      bool has_context = false;
      for (std::size_t i = 0; i < b.pieces.size(); ++i) {
        const Piece& p = b.pieces[i];
        if (p.kind == Piece::note) {
          console.flush();
          b.notes.emplace_back(b.console_text.size(), std::string(b.first(i)));
          continue;
        }
        if (p.kind == Piece::equal) {
          out.put(b.first(i));
          continue;
        }
        if (p.kind == Piece::context) {
          context = {{b.first(i), b.second(i)}};
          has_context = true;
          continue;
        }
        if (p.kind != Piece::pair) continue;
        const Blocks& before = b.before(p);
        if (quiet && !has_context) context = tail_context(before);
        PairResult r = merge_pair(b.first(i), b.second(i), lists[0], lists[1],
                                  out_ ? &out : nullptr, console, stored_line_max_, before,
                                  clock_, context, p.anywhere);
        context = {};
        has_context = false;
        std::string note;
        take_result(b.tally, r, {p.line1, p.line2}, notes_, out_ != nullptr, note);
        if (!note.empty()) {
          console.flush();
          b.notes.emplace_back(b.console_text.size(), std::move(note));
        }
        if (r.end == PairEnd::counts_differ && quiet) {
          put_unmerged(out_ ? &out : nullptr, b.first(i), b.second(i), before, clock_, b.tally);
          continue;
        }
        if (r.end == PairEnd::counts_differ) {
          b.ends_run = true;
          b.end_piece = i;
          break;
        }
      }
      out.flush();
      console.flush();
    } catch (...) {
      b.failure = std::current_exception();
    }
    lock.lock();
    b.merged = true;
    merged_.notify_one();
  }
}

void Merger::resume_quietly(std::string (&rest)[2]) {
  for (int i = 0; i < 2; ++i) {
    rest[i] = std::move(rest_[i]);
    rest_[i].clear();
  }
  ended_ = false;
  std::lock_guard lock(mutex_);  // the workers read quiet_ as they take a batch
  quiet_ = true;
}

void Merger::pair(std::string_view line1, std::string_view line2, const PairPlace& place,
                  const std::string_view* before) {
  const CountReason* counts =
      counts_.reason(line1, line2, [&] { return std::pair{place.line1, place.line2}; });
  if (counts_.note_waits()) [[unlikely]] {
    drain();
    note(counts_.take_note());
  }
  bool at_once = !batching_ || line1.size() > stored_line_max_ ||
                 line2.size() > stored_line_max_ || counts;
  if (at_once) {
    drain();
    ListContext context = tail_context(place.before, before);
    context.counts = counts;
    PairResult r = merge_pair(line1, line2, list1_, list2_, out_, pair_console(),
                              stored_line_max_, place.before, clock_, context);
    if (r.end == PairEnd::counts_differ) {
      put_unmerged(out_, line1, line2, place.before, clock_, tally_);
    } else {
      std::string note;
      take_result(tally_, r, {place.line1, place.line2}, notes_, out_ != nullptr, note);
      if (!note.empty()) this->note(note);
    }
  } else {
    Batch& b = filling();
    // As in the walk: where line1 may start within a list's count, or
    // inside a comment that a count may follow, the text before goes too.
    if (before && (count_may_look_back(line1) || place.before.comments > 0)) {
      b.text += before[0];
      std::size_t end1 = b.text.size();
      b.text += before[1];
      b.add(Piece::context, end1, b.text.size());
    }
    b.text += line1;
    std::size_t end1 = b.text.size();
    b.text += line2;
    std::uint32_t blocks = b.blocks_of(place.before);
    b.pieces.push_back({Piece::pair, place.anywhere, blocks, blocks, end1, b.text.size(),
                        place.line1, place.line2});
    if (b.text.size() >= batch_bytes) submit();
  }
  count(line1.size(), true);
}

void Merger::note_in_order(std::string_view text) {
  if (!notes_.err) return;
  if (!batching_ || !holding()) {
    note(text);
    return;
  }
  Batch& b = filling();
  b.text += text;
  b.add(Piece::note, b.text.size(), b.text.size());
}

bool Merger::merged_text(std::string_view line1, std::string_view line2, const Blocks& before,
                         std::string& text, const std::string_view* text_before) {
  held_text_.clear();
  Writer w(&held_text_);
  PairResult r = merge_pair(line1, line2, list1_, list2_, &w, pair_console(), stored_line_max_,
                            before, clock_, tail_context(before, text_before));
  w.flush();
  if (r.end != PairEnd::merged) return false;
  tally_.interpolated += r.interpolated;
  text = held_text_;
  return true;
}

bool Merger::merges(std::string_view line1, std::string_view line2, const Blocks& before,
                    const std::string_view* text_before) {
  PairResult r = merge_pair(line1, line2, list1_, list2_, nullptr, pair_console(),
                            stored_line_max_, before, clock_, tail_context(before, text_before));
  return r.end == PairEnd::merged;
}

bool Merger::switches_whole(std::string_view line1, std::string_view line2,
                            const Blocks& before, const std::string (&before_text)[2],
                            std::string_view (&counts)[2]) {
  const bool inside = before.comments > 0;
  if (!inside && !may_hold_list_count(line1)) return false;
  const bool back = inside || count_may_look_back(line1);
  if (!may_name_whole_list(line1) && !may_name_whole_list(line2) &&
      !(back && (may_name_whole_list(before_text[0]) || may_name_whole_list(before_text[1]))))
    return false;
  ListContext context;
  context.before[0] = before_text[0];
  context.before[1] = before_text[1];
  PairResult r = merge_pair(line1, line2, list1_, list2_, nullptr, pair_console(),
                            stored_line_max_, before, clock_, context, false, true);
  if (r.end != PairEnd::whole_list) return false;
  counts[0] = r.token1;
  counts[1] = r.token2;
  return true;
}

// The console a pair merged in this thread writes to: after
// resume_quietly, one whose text is dropped.
Writer& Merger::pair_console() {
  if (!quiet_) return console_;
  if (!quiet_console_) quiet_console_ = std::make_unique<Writer>(&quiet_text_);
  quiet_text_.clear();
  return *quiet_console_;
}

}  // namespace scenetween
