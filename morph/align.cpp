// The line aligner: matching lines, and Myers' search over a window.
#include "morph/align.hpp"

#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scene/bytes.hpp"
#include "scene/tokens.hpp"

namespace scenetween {
namespace {

bool is_number(char c) { return classify_char(c) == Number; }

// Whether a and b are byte for byte the same but in runs of Number
// characters, each of which the tokenizer makes one number token: then
// their tokens are the same but for numbers. False where it cannot tell
// (white space that differs, a comment that differs). Where they part,
// both must stand in a number: one that began before, in the same bytes,
// or one that begins there on both sides; each then goes on after its
// number. Sixteen bytes a step where both lines hold them and the machine
// has SSE2 (every x86-64 has), then eight.
bool same_but_numbers(std::string_view a, std::string_view b) {
  const char* s1 = a.data();
  const char* s2 = b.data();
  const std::size_t n1 = a.size(), n2 = b.size();
  std::size_t i1 = 0, i2 = 0;
  unsigned carry = 0;  // 1: the bytes before i1 and i2 are the same Number, of a run that goes on
#if defined(__SSE2__)
  while (i1 + 16 <= n1 && i2 + 16 <= n2) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + i1));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s2 + i2));
    unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
    unsigned others1 = non_number_bits(s1 + i1), others2 = non_number_bits(s2 + i2);
    if (same == 0xFFFF) {
      carry = (~others1 >> 15) & 1;
      i1 += 16;
      i2 += 16;
      continue;
    }
    unsigned k = static_cast<unsigned>(std::countr_zero(~same));
    // Bit k: whether the byte before k is a Number (for k = 0, carry).
    unsigned before = ((((~others1) << 1) | carry) >> k) & 1;
    others1 >>= k;
    others2 >>= k;
    if (!before && ((others1 | others2) & 1)) return false;
    i1 = others1 ? i1 + k + static_cast<unsigned>(std::countr_zero(others1))
                 : number_run_end(s1, n1, i1 + 16);
    i2 = others2 ? i2 + k + static_cast<unsigned>(std::countr_zero(others2))
                 : number_run_end(s2, n2, i2 + 16);
    carry = 0;
  }
#endif
  for (;;) {
    std::size_t k = bytes::common_prefix(s1 + i1, s2 + i2, std::min(n1 - i1, n2 - i2));
    i1 += k;
    i2 += k;
    if (i1 == n1 && i2 == n2) return true;
    bool before = k > 0 ? is_number(s1[i1 - 1]) : carry != 0;
    if (!before && !(i1 < n1 && is_number(s1[i1]) && i2 < n2 && is_number(s2[i2]))) return false;
    i1 = number_run_end(s1, n1, i1);
    i2 = number_run_end(s2, n2, i2);
    carry = 0;
  }
}

// The same, token by token.
bool same_tokens_but_numbers(std::string_view a, std::string_view b) {
  TokenCursor ca(a), cb(b);
  Token ta, tb;
  for (;;) {
    bool more = ca.next(ta);
    if (more != cb.next(tb)) return false;
    if (!more) return true;
    if (ta.cls != tb.cls || (ta.cls != Number && ta.text != tb.text)) return false;
  }
}

constexpr std::uint64_t fnv_basis = 0xcbf29ce484222325ull;
constexpr std::uint64_t fnv_prime = 0x100000001b3ull;

std::uint64_t mix(std::uint64_t h, std::string_view s) {
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * fnv_prime;
  return h;
}

// A hash that lines which match share: of the tokens' classes and of the
// texts of all but numbers, or of the whole text of a line without tokens.
std::uint64_t skeleton_key(std::string_view line) {
  std::uint64_t h = fnv_basis;
  TokenCursor cursor(line);
  Token t;
  bool any = false;
  while (cursor.next(t)) {
    any = true;
    h = (h ^ static_cast<std::uint64_t>(t.cls + 16)) * fnv_prime;  // also marks where a token begins
    if (t.cls != Number) h = mix(h, t.text);
  }
  return any ? h : mix(fnv_basis ^ 1, line);
}

}  // namespace

bool lines_match(std::string_view a, std::string_view b) {
  if (!has_tokens(a) || !has_tokens(b)) return a == b;
  return same_but_numbers(a, b) || same_tokens_but_numbers(a, b);
}

Aligner::Aligner(LineSource& a, LineSource& b, const AlignBounds& bounds) : bounds_(bounds) {
  sides_[0].source = &a;
  sides_[1].source = &b;
  if (bounds_.confirm == 0) bounds_.confirm = 1;
  if (bounds_.unaligned_lines == 0) bounds_.unaligned_lines = 1;
}

// Makes line i of a side (counted from the window's front) available:
// false at the end of the scene, on a read error, or where the line lies
// past the window's bounds. The first line after the held pairs is always
// read, however long.
bool Aligner::load(int s, std::size_t i) {
  Side& side = sides_[s];
  while (side.count <= i) {
    if (side.ended) return false;
    bool past_head = side.count > held_;
    if (past_head && (side.count >= bounds_.window_lines || side.bytes >= bounds_.window_bytes))
      return false;
    std::string_view line;
    if (!side.source->next(line)) {
      side.ended = true;
      side.end_blocks = side.source->blocks();
      if (side.source->failed()) failed_ = true;
      return false;
    }
    if (side.count == side.ring.size()) {
      std::vector<Line> grown(side.ring.empty() ? 64 : 2 * side.ring.size());
      for (std::size_t k = 0; k < side.count; ++k) grown[k] = side.line(k);
      side.ring.swap(grown);
      side.head = 0;
    }
    side.line(side.count++) = {side.base + side.text.size(), line.size(), 0, false,
                               side.source->blocks()};
    side.text += line;
    side.bytes += line.size();
  }
  return true;
}

std::string_view Aligner::view(int s, std::size_t i) const {
  const Side& side = sides_[s];
  const Line& l = side.line(i);
  return std::string_view(side.text.data() + (l.at - side.base), l.size);
}

// Whether line i of the start and j of the end match, by their keys first.
bool Aligner::matches(std::size_t i, std::size_t j) {
  const std::size_t at[2] = {i, j};
  for (int s = 0; s < 2; ++s) {
    Line& line = sides_[s].line(at[s]);
    if (line.keyed) continue;
    line.key = skeleton_key(view(s, at[s]));
    line.keyed = true;
  }
  return sides_[0].line(i).key == sides_[1].line(j).key && lines_match(view(0, i), view(1, j));
}

// Drops the lines of the step handed out last; their text goes once it is
// most of the buffer.
void Aligner::release() {
  for (int s = 0; s < 2; ++s) {
    Side& side = sides_[s];
    for (; out_[s] > 0; --out_[s]) {
      side.bytes -= side.line(0).size;
      side.head = (side.head + 1) & (side.ring.size() - 1);
      --side.count;
    }
    std::size_t live = side.count == 0 ? side.base + side.text.size() : side.line(0).at;
    std::size_t dead = live - side.base;
    if (dead >= (1 << 16) && 2 * dead >= side.text.size()) {
      side.text.erase(0, dead);
      side.base = live;
    }
  }
}

void Aligner::queue(AlignStep::Kind kind, std::size_t n0, std::size_t n1, bool first) {
  pending_.push_back({kind, {n0, n1}, first});
  queued_[0] += n0;
  queued_[1] += n1;
}

// The n oldest held pairs, as matches.
void Aligner::queue_held(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) queue(AlignStep::match, 1, 1);
  held_ -= n;
}

// The blocks open before line i of a side: the source's, or, past the
// window's bounds, those the line before leaves open.
Blocks Aligner::blocks_before(int s, std::size_t i) {
  Side& side = sides_[s];
  if (load(s, i)) return side.line(i).before;
  if (side.ended) return side.end_blocks;
  BlockState state(side.line(i - 1).before);
  state.feed(view(s, i - 1));
  return state.blocks();
}

// Hands out the step of the first n0 and n1 lines of the windows.
void Aligner::hand_out(AlignStep& step, AlignStep::Kind kind, std::size_t n0, std::size_t n1,
                       bool first) {
  step.kind = kind;
  step.first = first;
  const std::size_t n[2] = {n0, n1};
  // First, as they may read on: then the views stay valid.
  for (int s = 0; s < 2; ++s) {
    step.before[s] = blocks_before(s, 0);
    step.after[s] = blocks_before(s, n[s]);
  }
  for (int s = 0; s < 2; ++s) {
    views_[s].clear();
    for (std::size_t i = 0; i < n[s]; ++i) views_[s].push_back(view(s, i));
    step.lines[s] = views_[s];
    out_[s] = n[s];
  }
}

bool Aligner::next(AlignStep& step) {
  release();
  for (;;) {
    if (failed_) return false;
    if (!pending_.empty()) {
      Pending p = pending_.front();
      pending_.pop_front();
      queued_[0] -= p.lines[0];
      queued_[1] -= p.lines[1];
      hand_out(step, p.kind, p.lines[0], p.lines[1], p.first);
      return true;
    }
    // Steps are queued, and so lines read, only while none is pending: the
    // held pairs stand at the front of both windows.
    if (unaligned_left_ > 0) {
      bool have0 = load(0, 0), have1 = load(1, 0);
      if (have0 || have1) {
        queue(AlignStep::unaligned, have0, have1, unaligned_first_);
        unaligned_first_ = false;
        --unaligned_left_;
        continue;
      }
      unaligned_left_ = 0;
      continue;
    }
    bool have0 = load(0, held_), have1 = load(1, held_);
    if (failed_) return false;
    if (have0 && have1 && lines_match(view(0, held_), view(1, held_))) {
      ++held_;
      if (held_ > bounds_.slide || sides_[0].bytes > bounds_.window_bytes ||
          sides_[1].bytes > bounds_.window_bytes) {
        --held_;  // the oldest goes out
        hand_out(step, AlignStep::match, 1, 1, false);
        return true;
      }
      continue;
    }
    if (!have0 && !have1) {
      if (held_ == 0) return false;
      queue_held(held_);
      continue;
    }
    search();
  }
}

// From the heads, which do not match, the fewest lines added and removed
// that a confirmed match follows: its steps are queued after the held
// pairs. Else a run of unaligned pairs begins.
void Aligner::search() {
  const std::size_t o = held_;
  // A scene that has ended: the other's lines are all added or removed, as
  // many as the window holds.
  for (int s = 0; s < 2; ++s) {
    if (load(s, o)) continue;
    std::size_t gap[2] = {0, 0};
    std::size_t& n = gap[1 - s];
    while (load(1 - s, o + n)) ++n;
    if (failed_) return;
    if (!slide(gap)) {
      queue_held(held_);
      queue(AlignStep::gap, gap[0], gap[1]);
    }
    return;
  }
  // Row d of trace_ holds the furthest x (start scene) reached with d
  // lines added or removed on the diagonals k = x - y = -d, -d+2, ..., d;
  // a snake (a run of matches) follows each step, up to confirm matches.
  auto at = [](long d, long k) { return static_cast<std::size_t>(d * (d + 1) / 2 + (k + d) / 2); };
  auto ended_at = [this](int s, std::size_t i) { return !load(s, i) && sides_[s].ended; };
  const long confirm = static_cast<long>(bounds_.confirm);
  const long most = static_cast<long>(bounds_.edits);
  auto i = [&](long v) { return o + static_cast<std::size_t>(v); };
  // The steps of the path to point x0 on diagonal k of row d, found from
  // the trace: '=' a match, '-' a removed line, '+' an added one.
  auto path = [&](long d, long k, long x0) {
    std::vector<char> ops;
    long cx = x0, ck = k;
    for (long e = d; e > 0; --e) {
      Reach r = trace_[at(e, ck)];
      long pk = r.down ? ck + 1 : ck - 1;
      long px = trace_[at(e - 1, pk)].x;
      long after = r.down ? px : px + 1;
      ops.insert(ops.end(), static_cast<std::size_t>(cx - after), '=');
      ops.push_back(r.down ? '+' : '-');
      cx = px;
      ck = pk;
    }
    ops.insert(ops.end(), static_cast<std::size_t>(cx), '=');
    std::reverse(ops.begin(), ops.end());
    return ops;
  };
  // Where lines only look alike (their numbers differ), pairing them is
  // worth half a line added or removed: a path's cost is twice its edits
  // and its pairs that look alike. Of two ways onto a diagonal the one
  // that reaches as far at a lower cost goes on; and a path confirmed by
  // pairs that look alike is taken only where no path of at most
  // bounds_.shift more edits costs less. Else lines that look alike, like
  // the points of a list, pair off by one where one was removed or two
  // were joined, and every line after the edit glides into its neighbour's.
  auto alike = [&](long x, long k) { return view(0, i(x)) != view(1, i(x - k)); };
  auto cost = [](long d, const Reach& r) { return 2 * d + static_cast<long>(r.alike); };
  std::vector<char> best;
  long best_d = -1, best_cost = 0;
  trace_.clear();
  for (long d = 0; d <= most; ++d) {
    if (best_d >= 0 && d > best_d + static_cast<long>(bounds_.shift)) break;
    trace_.resize(at(d + 1, -(d + 1)));
    bool reached = false;
    for (long k = -d; k <= d; k += 2) {
      Reach r{d == 0 ? 0 : -1, false, 0};
      if (d > 0 && k + 1 <= d - 1) {  // an end line added, from diagonal k + 1
        const Reach& from = trace_[at(d - 1, k + 1)];
        if (from.x >= 0 && load(1, i(from.x - (k + 1)))) r = {from.x, true, from.alike};
      }
      if (d > 0 && k - 1 >= -(d - 1)) {  // a start line removed, from diagonal k - 1
        const Reach& from = trace_[at(d - 1, k - 1)];
        if (from.x >= 0 && load(0, i(from.x))) {
          Reach b{from.x + 1, false, from.alike};
          if (r.x < 0) {
            r = b;
          } else if (r.x != b.x) {
            // The nearer one goes on where it matches its way to the
            // further one at a lower cost.
            Reach& near = r.x < b.x ? r : b;
            const Reach& far = r.x < b.x ? b : r;
            long x = near.x;
            std::uint32_t a = near.alike;
            while (x < far.x && matches(i(x), i(x - k))) a += alike(x++, k);
            r = x == far.x && a < far.alike ? Reach{far.x, near.down, a} : far;
          } else if (b.alike < r.alike) {
            r = b;
          }
        }
      }
      if (failed_) return;
      trace_[at(d, k)] = r;
      if (r.x < 0) continue;
      reached = true;
      const long x0 = r.x;
      const std::uint32_t alike0 = r.alike;
      long& x = trace_[at(d, k)].x;
      std::uint32_t& a = trace_[at(d, k)].alike;
      while (x - x0 < confirm && load(0, i(x)) && load(1, i(x - k)) && matches(i(x), i(x - k)))
        a += alike(x++, k);
      if (failed_) return;
      bool ends = ended_at(0, i(x)) && ended_at(1, i(x - k));
      if (x - x0 < confirm && !ends) continue;
      long c = cost(d, trace_[at(d, k)]);
      if (best_d >= 0 && c >= best_cost) continue;
      best = path(d, k, x0);
      best_d = d;
      best_cost = c;
      if (a == alike0 || ends) {  // confirmed by equal lines, or by the end
        take_path(best);
        return;
      }
    }
    if (!reached) break;
  }
  if (best_d >= 0) {
    take_path(best);
    return;
  }
  queue_held(held_);
  unaligned_left_ = bounds_.unaligned_lines;
  unaligned_first_ = true;
}

// Queues the steps of a path found by search(), the held pairs first, or
// slides a pure insertion or removal up over them.
void Aligner::take_path(const std::vector<char>& ops) {
  std::size_t n[2] = {0, 0};
  bool pure = true;
  for (char c : ops) {
    if (c == '=') pure = false;
    else ++n[c == '+'];
  }
  if (pure && (n[0] == 0 || n[1] == 0) && slide(n)) return;
  queue_held(held_);
  n[0] = n[1] = 0;
  for (char c : ops) {
    if (c != '=') {
      ++n[c == '+'];
      continue;
    }
    if (n[0] + n[1] > 0) queue(AlignStep::gap, n[0], n[1]);
    n[0] = n[1] = 0;
    queue(AlignStep::match, 1, 1);
  }
  if (n[0] + n[1] > 0) queue(AlignStep::gap, n[0], n[1]);
}

// Queues the held pairs and a pure insertion or removal of gap[g] lines
// of side g after them, slid up over held pairs: while the held line of
// the other side is equal to the gap's last line, so that after the slide
// it pairs with that line, and as far as that makes a pair equal that was
// not. False, with nothing queued, where it does not slide.
bool Aligner::slide(std::size_t (&gap)[2]) {
  int g = gap[0] > 0 ? 0 : 1, other = 1 - g;
  std::size_t k = gap[g], h = held_;
  for (std::size_t i = held_; i > 0 && view(other, i - 1) == view(g, i - 1 + k); --i)
    if (view(0, i - 1) != view(1, i - 1)) h = i - 1;
  if (h == held_) return false;
  std::size_t after = held_ - h;
  queue_held(h);
  queue(AlignStep::gap, gap[0], gap[1]);
  queue_held(after);
  return true;
}

}  // namespace scenetween
