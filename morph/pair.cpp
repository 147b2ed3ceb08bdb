// The walk of a differing pair of lines, token against token.
#include "morph/pair.hpp"

#include <cstdint>
#include <cstring>
#include <string>

#include "morph/merged_line.hpp"
#include "morph/number.hpp"
#include "morph/quick_pair.hpp"
#include "morph/switches.hpp"
#include "scene/list_counts.hpp"
#include "scene/tokenizer.hpp"

namespace scenetween {
namespace {

// The tokens of a long line by index, scanned as they are asked for: any
// index from the last one asked for back to 31 before it (the rules below
// look at most three back from one ahead), and, for the look back of a
// list's count, which may reach further, any earlier one, for a scan of
// the line again from its start.
class LineTokens {
 public:
  explicit LineTokens(std::string_view text) : text_(text), cursor_(text) {}
  const Token& operator[](std::size_t k) {
    if (k + ring < read_) [[unlikely]] {
      cursor_ = TokenCursor(text_);
      read_ = 0;
    }
    while (read_ <= k) cursor_.next(ring_[read_++ % ring]);
    return ring_[k % ring];
  }

 private:
  static constexpr std::size_t ring = 32;
  std::string_view text_;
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

// The rules below read tokens by index from t, the stored tokens of a line
// (a pointer) or LineTokens.

// Whether token q is the e of an exponent: a lone e or E that runs on from
// a number, with no white space between (1.5e-3; not x e-1, 2*e-1, 2 e-1).
template <class Tokens>
bool exponent_mark(Tokens& t, std::size_t q) {
  return q > 0 && t[q].text.size() == 1 && exponent_letter(t[q].text[0]) && t[q].space.empty() &&
         t[q - 1].cls == Number;
}

// Whether the Number at p holds the digits of a name or an exponent
// (chars.hpp): then it is not a value of its own and cannot be moved.
// Looks at the tokens next to p, and for an exponent back to its number;
// the line has count tokens.
template <class Tokens>
bool part_of_name_or_exponent(Tokens& t, std::size_t count, std::size_t p) {
  if (p + 1 < count) {
    const Token& after = t[p + 1];
    if (after.space.empty() && name_char(after.text[0])) return true;  // Gray20x
  }
  if (p == 0 || !t[p].space.empty()) return false;
  const Token& before = t[p - 1];
  if (runs_into_name(before.text.back(), t[p].text[0])) return true;  // Gray20, not Pos-0.5
  if (before.cls == Other && before.text == "+")  // 1e+3
    return p >= 2 && before.space.empty() && exponent_mark(t, p - 2);
  return exponent_mark(t, p - 1);  // 1.5e-3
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
// whether it did before t; before is the token ahead of t, or null. The
// string state is stepped through t's text (next_state, chars.hpp); only a
// Word holds a double quote. A backslash is not a Word character: the
// backslash that escapes a quote (\") can stand only in an Other token
// right before t, which is stepped through first.
bool in_string_after(bool in_string, const Token* before, const Token& t) {
  if (t.cls != Word || !std::memchr(t.text.data(), '"', t.text.size())) return in_string;
  TextState s = in_string ? TextState::string : TextState::code;
  if (in_string && t.space.empty() && before && before->cls == Other)
    for (char c : before->text) s = next_state(s, c);
  for (char c : t.text) s = next_state(s, c);
  return string_open(s);
}

// Whether the Number at q runs on, with no white space between, into an
// exponent: a mark e or E, then the power (1.5e-3, 1.0e+7), or a word of
// the mark and the power's digits (2E4, 1e5). last: the exponent's last
// token.
template <class Tokens>
bool exponent_after(Tokens& t, std::size_t count, std::size_t q, std::size_t& last) {
  if (q + 1 >= count || t[q].cls != Number) return false;
  const Token& mark = t[q + 1];
  if (mark.cls != Word || !mark.space.empty() || !exponent_letter(mark.text[0])) return false;
  if (mark.text.size() > 1) {
    for (char c : mark.text.substr(1))
      if (c < '0' || c > '9') return false;
    last = q + 1;
    return true;
  }
  if (q + 2 >= count || !t[q + 2].space.empty()) return false;
  if (t[q + 2].cls == Number) {
    last = q + 2;
    return true;
  }
  if (t[q + 2].text != "+" || q + 3 >= count || !t[q + 3].space.empty() || t[q + 3].cls != Number)
    return false;
  last = q + 3;
  return true;
}

// Token p of a line with the tokens written onto it, as a note names it:
// a number written with an exponent whole (1.0e+7, not 1.0e); a character
// the tokenizer does not know with the words before and after it with no
// white space between; else the token, whose name, where it stands in
// one, whole_name finds from the line's bytes.
template <class Tokens>
std::string_view named(Tokens& t, std::size_t count, std::size_t p) {
  // The number's first token is at most three before p (1e+7).
  for (std::size_t first = p, last; first + 3 >= p; --first) {
    if (exponent_after(t, count, first, last) && last >= p) {
      const char* from = t[first].text.data();
      const char* to = t[last].text.data() + t[last].text.size();
      return std::string_view(from, static_cast<std::size_t>(to - from));
    }
    if (first == 0) break;
  }
  const char* from = t[p].text.data();
  const char* to = from + t[p].text.size();
  if (t[p].cls != Other) return t[p].text;
  if (p > 0 && t[p].space.empty() && t[p - 1].cls == Word) from = t[p - 1].text.data();
  if (p + 1 < count && t[p + 1].space.empty() && t[p + 1].cls == Word)
    to = t[p + 1].text.data() + t[p + 1].text.size();
  return std::string_view(from, static_cast<std::size_t>(to - from));
}

// token, a part of line, as a note names it: with the name it stands in,
// as the line writes it. The tokenizer parts a name at its digits
// (T_Copper_2B is T_Copper_, 2 and B), so the name is read from the bytes
// around the token: back over the characters of a word to where the name
// begins (not at a digit), and on over them. A token that goes on a name
// (its digits, P1 of P1.x) ends with the name; else it is taken whole, and
// the name it runs into after it with it (5x).
std::string_view whole_name(std::string_view line, std::string_view token) {
  const char* begin = line.data();
  const char* end = begin + line.size();
  const char* from = token.data();
  const char* to = from + token.size();
  if (token.empty() || from < begin || to > end) return token;
  const char* start = from;
  if (word_char(*from)) {
    while (start > begin && word_char(start[-1])) --start;
    while (start < from && !name_char(*start)) ++start;  // 12abc: the name is abc
  }
  if (start < from) {
    to = from;
  } else if (!word_char(to[-1])) {
    return token;
  }
  while (to < end && word_char(*to)) ++to;
  return std::string_view(start, static_cast<std::size_t>(to - start));
}

// Where a walk of a pair's tokens ended: at count, or at the first pair of
// tokens it could not merge; and whether a string was open there.
struct WalkEnd {
  std::size_t at;
  bool in_string;
};

template <bool quotes, class Tokens>
void console_rest(const Tokens& t1, const Tokens& t2, std::size_t count, WalkEnd from,
                  Writer& console);

// Whether the equal tokens p of t1 and t2, one with white space before it
// and one without, read apart in one line and as one in the other.
template <class Tokens>
[[gnu::noinline]] bool spacing_differs(Tokens& t1, Tokens& t2, std::size_t p) {
  if (p == 0) return false;
  return (t1[p].space.empty() && runs_on(t1[p - 1], t1[p])) !=
         (t2[p].space.empty() && runs_on(t2[p - 1], t2[p]));
}

// Token p with the one before it and what stands between, as a note names
// them: x1, x 1.
template <class Tokens>
std::string_view joined(Tokens& t, std::size_t p) {
  const char* from = t[p - 1].text.data();
  return {from, static_cast<std::size_t>(t[p].text.data() + t[p].text.size() - from)};
}

// Whether the Number at p may be a list's count, from the token before it
// (an array's size after a '[', seed()'s argument after a '(', not a
// vector's first number after a '<'): the quick test before is_list_count.
template <class Tokens>
[[gnu::always_inline]] inline bool may_count(Tokens& t, std::size_t p) {
  if (p == 0) return true;
  CharClass c = t[p - 1].cls;
  return c == OpenBrace || c == Comma || c == Word || c == OpenParen ||
         (c == OpenBracket && t[p - 1].text[0] == '[');
}

// Walks the tokens of a differing pair with equal counts, writing the
// merged tokens to merged, the messages to console and the tally to result
// (both may be null, for a walk that only finds where it ends), from
// token from.at on. With lists, a pair of differing numbers that is a
// list's count (list_counts.hpp) ends the walk, as a pair it cannot merge
// does, but the console says what it says where the count glided. Made twice:
// for a line with a double quote, which follows the string state, and for
// a line without one, the usual kind, in which no string opens. t1 and t2
// are the stored tokens of both lines (plain pointers, which the bytes
// written cannot touch, so the compiler keeps them in registers) or
// LineTokens.
template <bool quotes, class Tokens>
WalkEnd walk_tokens(Tokens& t1, Tokens& t2, const std::size_t count, MergedLine& merged,
                    Writer* console, PairResult* result, const ListContext* lists,
                    WalkEnd from = {0, false}, bool spacing = true) {
  bool in_string = from.in_string;  // before token p
  std::size_t p = from.at;
  for (;;) {
    // Inside a string the white space before a token is text too.
    while (p < count && same_text(t1[p].text, t2[p].text) &&
           (!in_string || same_text(t1[p].space, t2[p].space))) {
      if (t1[p].space.empty() != t2[p].space.empty() && spacing && !in_string &&
          spacing_differs(t1, t2, p)) {
        if (result) {
          result->token1 = joined(t1, p);
          result->token2 = joined(t2, p);
          result->spacing = true;
        }
        // The console goes on as though the tokens merged.
        if (console) console_rest<quotes>(t1, t2, count, {p, in_string}, *console);
        return {p, in_string};
      }
      merged.token(t1[p], in_string);
      if constexpr (quotes)
        in_string = in_string_after(in_string, p ? &t1[p - 1] : nullptr, t1[p]);
      ++p;
    }
    if (p == count) break;
    if (t1[p].cls != t2[p].cls) {
      if (console) {
        console->put("Tokens differnt type..\ntok[");
        console->put_int(static_cast<long long>(p));
        console->put("]=[");
        console->put_int(t1[p].cls);
        console->put("]to[");
        console->put_int(t2[p].cls);
        console->put("]= ");
        console->put(t1[p].text);
        console->put(" to ");
        console->put(t2[p].text);
        console->put('\n');
      }
      if (result) {
        result->token1 = t1[p].text;
        result->token2 = t2[p].text;
        result->classes_differ = true;
      }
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
      if (console) console->put("CANT INTERPOLATE NON NUMERICS..\n");
      if (result) {
        // Digits written into a name are named with it: T_Wood1, not 1.
        result->token1 = named(t1, count, p);
        result->token2 = named(t2, count, p);
        result->classes_differ = false;
      }
      break;
    }
    if (console) report_numbers(*console, as, bs);
    bool whole = false;
    const bool listed = lists && may_count(t1, p) && is_list_count(t1, p, *lists, whole);
    if (listed || (lists && lists->counts)) {
      if (result) {
        result->token1 = t1[p].text;
        result->token2 = t2[p].text;
        result->classes_differ = false;
        result->list_count = true;
        result->whole_list = whole;
        if (!listed) result->counts = lists->counts;
        result->seed = listed && p > 0 && t1[p - 1].cls == OpenParen;
      }
      if (console) console_rest<quotes>(t1, t2, count, {p + 1, in_string}, *console);
      break;
    }
    if (result) ++result->interpolated;
    bool subtracts = minus_subtracts(p > 0 ? t1[p - 1].cls : Blank);
    bool plus = (t1[p].text[0] == '-') & subtracts;  // no branch on the sign
    merged.expression(t1[p].text, as, t2[p].text, bs, plus);
    ++p;  // a number leaves the string state as it was
  }
  return {p, in_string};
}

// The console lines of the tokens from where the walk ended for the
// output but not for the console (after a list's count, at tokens white
// space parts in one line only), as the walk gives them where nothing ends
// it there. Copies of the tokens go on: a long line's are read on from
// where the walk stands, which stays where it is.
template <bool quotes, class Tokens>
[[gnu::noinline]] void console_rest(const Tokens& t1, const Tokens& t2, std::size_t count,
                                    WalkEnd from, Writer& console) {
  Tokens c1 = t1, c2 = t2;
  MergedLine nothing(nullptr, false, standard_clock());
  walk_tokens<quotes>(c1, c2, count, nothing, &console, nullptr, nullptr, from, false);
}

// Tokens from..count of one line, as equal tokens are written: a branch of
// a switch, or the start's line kept.
template <class Tokens>
void write_rest(Tokens& t, std::size_t from, std::size_t count, bool in_string,
                MergedLine& merged) {
  for (std::size_t q = from; q < count; ++q) {
    merged.token(t[q], in_string);
    in_string = in_string_after(in_string, q ? &t[q - 1] : nullptr, t[q]);
  }
}

// Merges a pair whose lines have count tokens each; make(0) and make(1)
// give the tokens of line1 and line2 from their start. A held line is
// written whole at its end, so a switch is put before it once the walk has
// ended early. A line too long to hold is walked once without writing, to
// know whether it switches, then written as it is walked; the second
// branch's merged part is walked a third time.
template <bool quotes, class Make>
void merge_walked(std::string_view line1, std::string_view line2, Make make, std::size_t count,
                  Writer* out, Writer& console, const Blocks& before, const ClockText& clock,
                  const ListContext& lists, bool held, bool anywhere, bool whole_lists,
                  PairResult& r) {
  auto t1 = make(0), t2 = make(1);
  if (held || !out) {
    MergedLine merged(out, true, clock);
    WalkEnd e = walk_tokens<quotes>(t1, t2, count, merged, &console, &r, &lists);
    if (e.at == count) {
      merged.end();
      return;
    }
    if (whole_lists && r.whole_list) {
      merged.discard();
      r.end = PairEnd::whole_list;
      r.interpolated = 0;
      return;
    }
    if (!anywhere && !switch_allowed(before, line1, line2)) {
      r.end = PairEnd::kept;
      write_rest(t1, e.at, count, e.in_string, merged);
      merged.end();
      return;
    }
    r.end = PairEnd::switched;
    // The merged text before the point where the branches part.
    std::string& prefix = thread_text().prefix;
    CharClass split = merged.last_class();
    merged.open_switch(prefix);
    write_rest(t1, e.at, count, e.in_string, merged);
    merged.text("\n");
    merged.text(switch_else);
    merged.text(prefix);
    merged.set_last_class(split);
    write_rest(t2, e.at, count, e.in_string, merged);
    merged.text("\n");
    merged.text(switch_end);
    merged.finish();
    return;
  }
  bool switches;
  {
    auto d1 = make(0), d2 = make(1);
    MergedLine nothing(nullptr, false, clock);
    PairResult dry;
    switches = walk_tokens<quotes>(d1, d2, count, nothing, nullptr, &dry, &lists).at < count &&
               (anywhere || switch_allowed(before, line1, line2));
    if (whole_lists && dry.whole_list) {
      // Nothing is written but the console.
      auto c1 = make(0), c2 = make(1);
      walk_tokens<quotes>(c1, c2, count, nothing, &console, &r, &lists);
      r.end = PairEnd::whole_list;
      r.interpolated = 0;
      return;
    }
  }
  if (switches) out->put(clock.switch_if);
  MergedLine merged(out, false, clock);
  WalkEnd e = walk_tokens<quotes>(t1, t2, count, merged, &console, &r, &lists);
  if (e.at == count) {
    merged.end();
    return;
  }
  r.end = switches ? PairEnd::switched : PairEnd::kept;
  write_rest(t1, e.at, count, e.in_string, merged);
  merged.text("\n");
  if (switches) {
    merged.text(switch_else);
    merged.set_last_class(Blank);
    auto s1 = make(0), s2 = make(1);
    walk_tokens<quotes>(s1, s2, count, merged, nullptr, nullptr, &lists);
    write_rest(s2, e.at, count, e.in_string, merged);
    merged.text("\n");
    merged.text(switch_end);
  }
  merged.finish();
}

// The string state follows the first line's tokens: without a double quote
// in that line, no string opens before the lines part.
template <class Make>
void merge_line(std::string_view line1, std::string_view line2, Make make, std::size_t count,
                Writer* out, Writer& console, const Blocks& before, const ClockText& clock,
                const ListContext& lists, bool held, bool anywhere, bool whole_lists,
                PairResult& r) {
  if (std::memchr(line1.data(), '"', line1.size()))
    merge_walked<true>(line1, line2, make, count, out, console, before, clock, lists, held,
                       anywhere, whole_lists, r);
  else
    merge_walked<false>(line1, line2, make, count, out, console, before, clock, lists, held,
                        anywhere, whole_lists, r);
}

// Whether the tokens of a line end inside a string: a '//' in the string
// has ended them, as the tokenizer's '//' ends a line wherever it stands
// (tokens.hpp), and they cannot be written back.
template <class Tokens>
bool cut_in_string(std::string_view line, Tokens t, std::size_t count) {
  if (!std::memchr(line.data(), '"', line.size()) || !has_comment_mark(line)) return false;
  bool in_string = false;
  for (std::size_t q = 0; q < count; ++q)
    in_string = in_string_after(in_string, q ? &t[q - 1] : nullptr, t[q]);
  return in_string;
}

// merge_line, but where a line's tokens were cut inside a string or a
// /* */ comment, the console says what the walk says, and the lines go out
// whole.
template <class Make>
void merge_checked(const std::string_view (&lines)[2], Make make, std::size_t count, Writer* out,
                   Writer& console, const Blocks& before, const ClockText& clock,
                   const ListContext& lists, bool held, bool anywhere, bool whole_lists,
                   PairResult& r) {
  if (!cut_in_string(lines[0], make(0), count) && !cut_in_string(lines[1], make(1), count) &&
      !line_comment_in_block(lines[0]) && !line_comment_in_block(lines[1])) {
    merge_line(lines[0], lines[1], make, count, out, console, before, clock, lists, held,
               anywhere, whole_lists, r);
    return;
  }
  merge_line(lines[0], lines[1], make, count, nullptr, console, before, clock, lists, held,
             anywhere, whole_lists, r);
  if (r.end == PairEnd::whole_list) return;
  bool allowed = anywhere || switch_allowed(before, lines[0], lines[1]);
  if (out) put_whole_lines(*out, lines[0], lines[1], allowed, clock);
  r.end = allowed ? PairEnd::switched : PairEnd::kept;
  r.interpolated = 0;
  r.string_cut = true;
}

// Of the first interpolated numbers of a pair whose lines have count
// tokens each, those that stand in the code of line1, not in a /* */
// comment that opens on it. The walk glides each pair of differing tokens
// until it ends, so they are the first interpolated pairs that differ.
template <class Tokens>
std::size_t numbers_in_code(std::string_view line1, Tokens t1, Tokens t2, std::size_t count,
                            std::size_t interpolated) {
  TextState s = TextState::code;
  std::size_t depth = 0, at = 0, seen = 0, in_code_count = 0;
  for (std::size_t q = 0; q < count && seen < interpolated; ++q) {
    const Token& a = t1[q];
    if (a.text == t2[q].text) continue;
    ++seen;
    auto to = static_cast<std::size_t>(a.text.data() - line1.data());
    for (; at < to; ++at) s = next_state(s, line1[at], depth);
    in_code_count += in_code(s);
  }
  return in_code_count;
}

}  // namespace

PairResult merge_pair(std::string_view line1, std::string_view line2, TokenList& list1,
                      TokenList& list2, Writer* out, Writer& console,
                      std::size_t stored_line_max, const Blocks& before, const ClockText& clock,
                      const ListContext& lists, bool anywhere, bool whole_lists) {
  const std::string_view lines[2] = {line1, line2};
  bool stored = line1.size() <= stored_line_max && line2.size() <= stored_line_max;
  PairResult r;
  // Lines that differ only in numbers need no tokens. Lines merged as long
  // lines are always walked token by token, which the tests compare with.
  // A pair whose numbers count is walked, to end where they differ.
  if (stored && !lists.counts &&
      (clock.standard ? quick_merge<false>(line1, line2, out, console, r, clock)
                      : quick_merge<true>(line1, line2, out, console, r, clock)))
    return r;
  std::size_t counts[2];
  if (stored) {
    counts[0] = tokenize_line(line1, list1, console);
    counts[1] = tokenize_line(line2, list2, console);
  } else {
    counts[0] = count_tokens(line1, console);
    counts[1] = count_tokens(line2, console);
  }
  r.count1 = counts[0];
  r.count2 = counts[1];
  if (counts[0] != counts[1]) {
    report_counts(lines, counts, console);
    r.end = PairEnd::counts_differ;
    return r;
  }
  if (stored) {
    auto tokens = [&](int i) { return (i ? list2 : list1).tokens.data(); };
    merge_checked(lines, tokens, counts[0], out, console, before, clock, lists, true, anywhere,
                  whole_lists, r);
  } else {
    auto tokens = [&](int i) { return LineTokens(lines[i]); };
    merge_checked(lines, tokens, counts[0], out, console, before, clock, lists, false, anywhere,
                  whole_lists, r);
  }
  // Numbers after a '/*' glide in the output, but in a comment: the tally
  // counts those in code.
  if (r.interpolated > 0 && line1.find("/*") != line1.npos) {
    r.interpolated =
        stored ? numbers_in_code(line1, list1.tokens.data(), list2.tokens.data(), counts[0],
                                 r.interpolated)
               : numbers_in_code(line1, LineTokens(line1), LineTokens(line2), counts[0],
                                 r.interpolated);
  }
  if (!r.spacing && !r.token1.empty()) {
    r.token1 = whole_name(line1, r.token1);
    r.token2 = whole_name(line2, r.token2);
  }
  return r;
}

}  // namespace scenetween
