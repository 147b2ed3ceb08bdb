#include "morph/morph.hpp"

#include <cstdint>
#include <cstring>

#include "morph/merger.hpp"
#include "morph/number.hpp"

namespace scenetween {
namespace {

// The tokens of a long line by index, scanned as they are asked for: any
// index from the last one asked for back to seven before it (the rules
// below look at most three back from one ahead).
class LineTokens {
 public:
  explicit LineTokens(std::string_view text) : cursor_(text) {}
  const Token& operator[](std::size_t k) {
    while (read_ <= k) cursor_.next(ring_[read_++ % ring]);
    return ring_[k % ring];
  }

 private:
  static constexpr std::size_t ring = 8;
  TokenCursor cursor_;
  Token ring_[ring];
  std::size_t read_ = 0;
};

void report_counts(const std::string_view (&lines)[2], const std::size_t (&counts)[2],
                   Writer& console) {
  console.put("Different number of tokens in (next significant) line...\n");
  for (int i = 0; i < 2; ++i) {
    console.put(' ');
    console.put(lines[i]);
    console.put(" has ");
    console.put_int(static_cast<long long>(counts[i]));
    console.put(" tokens..\n");
  }
}

// A printed number, from a token's text or a buffer of number_text_max
// bytes.
char* append_number(char* o, std::string_view s) {
  copy_short(o, s.data(), s.size());
  return o + s.size();
}

template <std::size_t N>
char* append_literal(char* o, const char (&s)[N]) {
  std::memcpy(o, s, N - 1);
  return o + N - 1;
}

// a == b, without a library call for the short texts of tokens. Texts of
// 8 to 16 bytes, numbers mostly, are compared without a branch on their
// lengths, which a sign makes differ as often as not.
[[gnu::always_inline]] inline bool same_text(std::string_view a, std::string_view b) {
  std::size_t n = a.size(), m = b.size();
  if (n - 8 <= 8 && m - 8 <= 8) {
    std::uint64_t x[2], y[2];
    std::memcpy(&x[0], a.data(), 8);
    std::memcpy(&x[1], a.data() + n - 8, 8);
    std::memcpy(&y[0], b.data(), 8);
    std::memcpy(&y[1], b.data() + m - 8, 8);
    return (n == m) & (((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0);
  }
  if (n != m) return false;
  if (n == 1) return a[0] == b[0];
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

// A letter or '_': a character that begins or continues a name.
bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The rules below read tokens by index from t, the stored tokens of a line
// (a pointer) or LineTokens.

// Whether token q is the e of an exponent: a lone e or E that runs on from
// a number, as in 1.5e-3. A variable named e stands apart (x e-1, 2*e-1).
template <class Tokens>
bool exponent_mark(Tokens& t, std::size_t q) {
  return q > 0 && t[q].cls == Word && (t[q].text == "e" || t[q].text == "E") &&
         t[q].space.empty() && t[q - 1].cls == Number;
}

// Whether the Number at p is written into a name (Gray20, T_Gold_1A, P1.x)
// or into a number with an exponent (1.5e-3, 2E4, 1e+3), with no white
// space between: then it is not a value of its own and cannot be moved.
// A minus after a name subtracts (Pos-0.5), so that number stands alone.
// Looks at the tokens next to p, and for an exponent back to its number;
// the line has count tokens.
template <class Tokens>
bool part_of_name_or_exponent(Tokens& t, std::size_t count, std::size_t p) {
  if (p + 1 < count) {
    const Token& after = t[p + 1];
    if (after.cls == Word && after.space.empty() && name_char(after.text[0])) return true;
  }
  if (p == 0 || !t[p].space.empty()) return false;
  const Token& before = t[p - 1];
  if (before.cls == Word && name_char(before.text.back()) && t[p].text[0] != '-') return true;
  if (before.cls == Other && before.text == "+")  // 1e+3
    return p >= 2 && before.space.empty() && exponent_mark(t, p - 2);
  return exponent_mark(t, p - 1);
}

// part_of_name_or_exponent for the Numbers at p of either t1 or t2, out of
// the walk's loop, as next_to_word lets few numbers come here.
template <class Tokens>
[[gnu::noinline]] bool part_of_name_or_exponent_in_either(Tokens& t1, Tokens& t2,
                                                         std::size_t count, std::size_t p) {
  return part_of_name_or_exponent(t1, count, p) || part_of_name_or_exponent(t2, count, p);
}

// Whether a Word or an Other token stands next to the differing Numbers at
// p of t1 and t2 (count tokens each): only then can they be part of a name
// or an exponent. A quick test for both sides at once: the tokens before p
// have the same classes in both.
template <class Tokens>
[[gnu::always_inline]] inline bool next_to_word(Tokens& t1, Tokens& t2, std::size_t count,
                                                std::size_t p) {
  if (p + 1 < count && (t1[p + 1].cls == Word || t2[p + 1].cls == Word)) return true;
  return p > 0 && (t1[p - 1].cls == Word || t1[p - 1].cls == Other);
}

// Whether a line stands inside a double-quoted string after token t, given
// whether it did before t; before is the token ahead of t, or null. Outside
// a string a double quote opens one, inside one it closes it, except right
// after a backslash that is not itself escaped: then it is text (\").
bool in_string_after(bool in_string, const Token* before, const Token& t) {
  if (t.cls != Word || !std::memchr(t.text.data(), '"', t.text.size())) return in_string;
  for (std::size_t i = 0; i < t.text.size(); ++i) {
    if (t.text[i] != '"') continue;
    // A backslash is not a Word character: an escape can stand only right
    // before the token's first character.
    if (in_string && i == 0 && t.space.empty() && before && before->cls == Other) {
      std::string_view b = before->text;
      std::size_t last = b.find_last_not_of('\\');
      std::size_t slashes = last == std::string_view::npos ? b.size() : b.size() - last - 1;
      if (slashes % 2 == 1) continue;
    }
    in_string = !in_string;
  }
  return in_string;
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

  // Token t, in_string telling whether a string is open before it.
  void token(const Token& t, bool in_string) {
    if (!o_) return;
    if (in_string) {
      piece(t.space);
    } else if (!t.space.empty() && needs_space(last_class_) && needs_space(t.cls)) {
      reserve(1);
      *o_++ = ' ';
    }
    piece(t.text);
    last_class_ = t.cls;
  }

  // " (a+(b-a)*clock) ", after a "+" when the number subtracts.
  void expression(std::string_view a, std::string_view b, bool plus) {
    if (!o_) return;
    reserve(3 * number_text_max + 16);
    char* o = o_;
    *o = '+';
    o += plus;  // no branch on a sign
    o = append_literal(o, " (");
    o = append_number(o, a);
    o = append_literal(o, "+(");
    o = append_number(o, b);
    *o++ = '-';
    o = append_number(o, a);
    o_ = append_literal(o, ")*clock) ");
    last_class_ = Blank;
  }

  // The line feed, and the line handed to the output.
  void end() {
    if (!o_) return;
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
    if (s.size() == 1 && o_ != lim_) {  // most tokens: a bracket, a comma
      *o_++ = s[0];
      return;
    }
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
  char* o_ = nullptr;  // null without an output
  char* lim_ = nullptr;
  CharClass last_class_ = Blank;  // of the last token written; Blank if none or an expression
};

// Walks the tokens of a differing pair with equal counts. Made twice: for a
// line with a double quote, which follows the string state, and for a line
// without one, the usual kind, in which no string opens. t1 and t2 are the
// stored tokens of both lines (plain pointers, which the bytes written
// cannot touch, so the compiler keeps them in registers) or LineTokens.
template <bool quotes, class Tokens>
void merge_tokens(Tokens t1, Tokens t2, const std::size_t count, Writer* out, Writer& console) {
  MergedLine merged(out);
  bool in_string = false;  // before token p
  std::size_t p = 0;
  for (;;) {
    // Inside a string the white space before a token is text too.
    while (p < count && same_text(t1[p].text, t2[p].text) &&
           (!in_string || same_text(t1[p].space, t2[p].space))) {
      merged.token(t1[p], in_string);
      if constexpr (quotes)
        in_string = in_string_after(in_string, p ? &t1[p - 1] : nullptr, t1[p]);
      ++p;
    }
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
    std::string_view as, bs;
    if (t1[p].cls == Number && !in_string &&
        !(next_to_word(t1, t2, count, p) && part_of_name_or_exponent_in_either(t1, t2, count, p))) {
      as = printed_token_number(t1[p].text, a_text);
      bs = printed_token_number(t2[p].text, b_text);
    }
    if (as.empty() || bs.empty()) {
      console.put("CANT INTERPOLATE NON NUMERICS..\n");
      break;
    }
    char* start = console.room(2 * number_text_max + 16);
    char* o = append_number(start, as);
    o = append_literal(o, " -> ");
    o = append_number(o, bs);
    o = append_literal(o, " ..\n");
    console.commit(static_cast<std::size_t>(o - start));
    bool after_operand = p == 0 || ends_operand(t1[p - 1].cls);
    bool plus = (t1[p].text[0] == '-') & after_operand;  // no branch on the sign
    merged.expression(as, bs, plus);
    ++p;  // a number leaves the string state as it was
  }
  merged.end();
}

// The string state follows the first line's tokens: without a double quote
// in that line, no string opens.
template <class Tokens>
void merge_line(std::string_view line1, Tokens t1, Tokens t2, std::size_t count, Writer* out,
                Writer& console) {
  if (std::memchr(line1.data(), '"', line1.size()))
    merge_tokens<true>(t1, t2, count, out, console);
  else
    merge_tokens<false>(t1, t2, count, out, console);
}

}  // namespace

bool merge_pair(std::string_view line1, std::string_view line2, TokenList& list1,
                TokenList& list2, Writer* out, Writer& console, std::size_t stored_line_max) {
  const std::string_view lines[2] = {line1, line2};
  bool stored = line1.size() <= stored_line_max && line2.size() <= stored_line_max;
  std::size_t counts[2];
  if (stored) {
    counts[0] = tokenize_line(line1, list1, console);
    counts[1] = tokenize_line(line2, list2, console);
  } else {
    counts[0] = count_tokens(line1, console);
    counts[1] = count_tokens(line2, console);
  }
  if (counts[0] != counts[1]) {
    report_counts(lines, counts, console);
    return false;
  }
  if (stored)
    merge_line(line1, list1.tokens.data(), list2.tokens.data(), counts[0], out, console);
  else
    merge_line(line1, LineTokens(line1), LineTokens(line2), counts[0], out, console);
  return true;
}

namespace {

// Walks both inputs in step, handing equal lines and differing pairs to
// merger, until an input ends or a pair has different token counts.
void walk(SceneInput& in1, SceneInput& in2, Merger& merger) {
  SceneInput* inputs[2] = {&in1, &in2};
  SceneLine lines[2];
  bool first = true;
  for (;;) {
    for (int i = 0; i < 2; ++i) read_scene_line(*inputs[i], lines[i]);
    if (first) {  // the output is marked as the start scene is
      first = false;
      if (in1.had_mark()) merger.equal("\xEF\xBB\xBF");
    }
    bool more = !in1.ended() && !in2.ended();
    if (lines[0].text == lines[1].text) {
      if (!merger.equal(lines[0].text) || !more) return;
      // Equal lines come in runs: the rest of the run that both buffers
      // hold goes on in one piece.
      if (!merger.equal(take_same_lines(in1, in2))) return;
      continue;
    }
    // A differing pair is merged even when an input has just ended, and
    // the run goes on: the rest of the longer input is compared with the
    // empty lines of the ended one. Lines without tokens are passed over.
    for (int i = 0; i < 2; ++i)
      while (!has_tokens(lines[i].text) && !inputs[i]->ended())
        read_scene_line(*inputs[i], lines[i]);
    if (!merger.pair(lines[0].text, lines[1].text)) return;
  }
}

}  // namespace

void run_morph(SceneInput& in1, SceneInput& in2, Writer* out,
               TokenList& list1, TokenList& list2, Writer& console,
               std::size_t stored_line_max, unsigned workers) {
  Merger merger(out, console, list1, list2, stored_line_max, workers);
  walk(in1, in2, merger);
  merger.finish();
}

}  // namespace scenetween
