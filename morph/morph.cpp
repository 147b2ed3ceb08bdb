#include "morph/morph.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "morph/number.hpp"

namespace scenetween {
namespace {

// One input with its current line and that line's tokens, stored in list
// or only counted.
struct Side {
  SceneInput& in;
  TokenList& list;
  SceneLine line;
  std::size_t count = 0;
  bool stored = false;
};

// Tokenizes the side's line, storing its tokens if it is at most
// stored_line_max long; while it has no tokens and the input goes on,
// passes over it to the next line.
void find_significant(Side& s, std::size_t stored_line_max, Writer& console) {
  for (;;) {
    s.stored = s.line.text.size() <= stored_line_max;
    s.count = s.stored ? tokenize_line(s.line.text, s.list, console)
                       : count_tokens(s.line.text, console);
    if (s.count != 0 || s.in.ended()) return;
    read_scene_line(s.in, s.line);
  }
}

// The tokens of a long line by index, scanned as they are asked for: any
// index from the last one asked for back to three before it.
class LineTokens {
 public:
  explicit LineTokens(std::string_view text) : cursor_(text) {}
  const Token& operator[](std::size_t k) {
    while (read_ <= k) cursor_.next(ring_[read_++ % ring]);
    return ring_[k % ring];
  }

 private:
  static constexpr std::size_t ring = 4;
  TokenCursor cursor_;
  Token ring_[ring];
  std::size_t read_ = 0;
};

void report_counts(const Side (&sides)[2], Writer& console) {
  console.put("Different number of tokens in (next significant) line...\n");
  for (const Side& s : sides) {
    console.put(' ');
    console.put(s.line.text);
    console.put(" has ");
    console.put_int(static_cast<long long>(s.count));
    console.put(" tokens..\n");
  }
}

// A printed number, from a buffer of number_text_max bytes: the common
// short ones as one fixed 16-byte move (the room taken covers it).
char* append_number(char* o, std::string_view s) {
  if (s.size() <= 16)
    std::memcpy(o, s.data(), 16);
  else
    std::memcpy(o, s.data(), s.size());
  return o + s.size();
}

template <std::size_t N>
char* append_literal(char* o, const char (&s)[N]) {
  std::memcpy(o, s, N - 1);
  return o + N - 1;
}

// a == b, without a library call for the short texts of tokens.
bool same_text(std::string_view a, std::string_view b) {
  std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n == 1) return a[0] == b[0];
  if (n >= 8 && n <= 16) {
    std::uint64_t x[2], y[2];
    std::memcpy(&x[0], a.data(), 8);
    std::memcpy(&x[1], a.data() + n - 8, 8);
    std::memcpy(&y[0], b.data(), 8);
    std::memcpy(&y[1], b.data() + n - 8, 8);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
  }
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  return a == b;
}

// Classes between which a space must stay, or two tokens would run into
// one name or number.
bool needs_space(CharClass c) { return c == Word || c == Number || c == Other; }

// Classes after which a leading minus subtracts rather than negates.
bool ends_operand(CharClass c) {
  return c == Word || c == Number || c == CloseParen || c == CloseBracket;
}

// Writes a merged line: tokens back to back, keeping the white space that
// separates words and numbers and all white space inside a quoted string.
// The bytes go straight into the output's buffer, through a window of room
// that is committed when full and at the end of the line.
class MergedLine {
 public:
  explicit MergedLine(Writer* out) : out_(out) {
    if (out_) open();
  }

  void token(const Token& t) {
    if (!out_) return;
    if (quotes_ % 2 == 1) {
      piece(t.space);
    } else if (!t.space.empty() && last_is_token_ && needs_space(last_class_) &&
               needs_space(t.cls)) {
      reserve(1);
      *o_++ = ' ';
    }
    piece(t.text);
    if (t.cls == Word)
      quotes_ += static_cast<std::size_t>(std::count(t.text.begin(), t.text.end(), '"'));
    last_is_token_ = true;
    last_class_ = t.cls;
  }

  // " (a+(b-a)*clock) ", after a "+" when the number subtracts.
  void expression(std::string_view a, std::string_view b, bool plus) {
    if (!out_) return;
    reserve(3 * number_text_max + 16);
    char* o = o_;
    if (plus) *o++ = '+';
    o = append_literal(o, " (");
    o = append_number(o, a);
    o = append_literal(o, "+(");
    o = append_number(o, b);
    *o++ = '-';
    o = append_number(o, a);
    o_ = append_literal(o, ")*clock) ");
    last_is_token_ = false;
  }

  // The line feed, and the line handed to the output.
  void end() {
    if (!out_) return;
    reserve(1);
    *o_++ = '\n';
    out_->commit(static_cast<std::size_t>(o_ - start_));
  }

 private:
  static constexpr std::size_t window = 4096;

  void open() {
    start_ = o_ = out_->room(window);
    lim_ = o_ + window;
  }
  // Room for n more bytes in the window, n at most window.
  void reserve(std::size_t n) {
    if (n <= static_cast<std::size_t>(lim_ - o_)) return;
    out_->commit(static_cast<std::size_t>(o_ - start_));
    open();
  }
  void piece(std::string_view s) {
    if (s.size() > window) {  // a long token goes on its own
      out_->commit(static_cast<std::size_t>(o_ - start_));
      out_->put(s);
      open();
      return;
    }
    reserve(s.size());
    copy_short(o_, s.data(), s.size());
    o_ += s.size();
  }

  Writer* out_;
  char* start_ = nullptr;  // the window: committed up to start_
  char* o_ = nullptr;
  char* lim_ = nullptr;
  std::size_t quotes_ = 0;
  bool last_is_token_ = false;
  CharClass last_class_ = Other;
};

// Walks the tokens of a differing pair with equal counts. t1 and t2 are
// the stored tokens of both lines (plain pointers, which the bytes written
// cannot touch, so the compiler keeps them in registers) or LineTokens.
template <class Tokens>
void merge_line(Tokens t1, Tokens t2, const std::size_t count, Writer* out, Writer& console) {
  MergedLine merged(out);
  std::size_t p = 0;
  for (;;) {
    while (p < count && same_text(t1[p].text, t2[p].text)) merged.token(t1[p++]);
    if (p == count) break;
    if (t1[p].cls != t2[p].cls) {
      console.put("Tokens differnt type..\ntok[");
      console.put_int(static_cast<long long>(p));
      console.put("]=[");
      console.put_int(t1[p].cls);
      console.put("]to[");
      console.put_int(t2[p].cls);
      console.put("]= ");
      console.put(t1[p].text);
      console.put(" to ");
      console.put(t2[p].text);
      console.put('\n');
      break;
    }
    char a_text[number_text_max], b_text[number_text_max];
    std::size_t a_len = 0, b_len = 0;
    if (t1[p].cls == Number) {
      a_len = format_token_number(t1[p].text, a_text);
      b_len = format_token_number(t2[p].text, b_text);
    }
    if (a_len == 0 || b_len == 0) {
      console.put("CANT INTERPOLATE NON NUMERICS..\n");
      break;
    }
    std::string_view as(a_text, a_len), bs(b_text, b_len);
    char* start = console.room(2 * number_text_max + 16);
    char* o = append_number(start, as);
    o = append_literal(o, " -> ");
    o = append_number(o, bs);
    o = append_literal(o, " ..\n");
    console.commit(static_cast<std::size_t>(o - start));
    bool plus = t1[p].text[0] == '-' && (p == 0 || ends_operand(t1[p - 1].cls));
    merged.expression(as, bs, plus);
    ++p;
  }
  merged.end();
}

}  // namespace

void run_morph(SceneInput& in1, SceneInput& in2, Writer* out,
               TokenList& list1, TokenList& list2, Writer& console,
               std::size_t stored_line_max) {
  Side sides[2] = {{in1, list1, {}, 0}, {in2, list2, {}, 0}};
  for (;;) {
    for (Side& s : sides) read_scene_line(s.in, s.line);
    bool more = !in1.ended() && !in2.ended();
    if (sides[0].line.text == sides[1].line.text) {
      if (out) out->put(sides[0].line.text);
      if (!more) return;
      // Equal lines come in runs: the rest of the run that both buffers
      // hold goes out in one piece.
      std::string_view same = take_same_lines(in1, in2);
      if (out && !same.empty()) out->put(same);
      continue;
    }
    // A differing pair is merged even when an input has just ended.
    for (Side& s : sides) find_significant(s, stored_line_max, console);
    if (sides[0].count != sides[1].count) {
      report_counts(sides, console);
      return;
    }
    if (sides[0].stored && sides[1].stored)
      merge_line(sides[0].list.tokens.data(), sides[1].list.tokens.data(), sides[0].count, out,
                 console);
    else
      merge_line(LineTokens(sides[0].line.text), LineTokens(sides[1].line.text), sides[0].count,
                 out, console);
    if (!more) return;
  }
}

}  // namespace scenetween
