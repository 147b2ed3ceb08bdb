// The tokenizer: one pass over a line, a run of one class at a time.
#include "scene/tokenizer.hpp"

#include <bit>

namespace scenetween {
namespace {

void warn(Writer& console, std::size_t pos, char c) {
  console.put("Parse Warning: NULL found @ ");
  console.put_int(static_cast<long long>(pos));
  console.put('=');
  console.put_int(static_cast<signed char>(c));
  console.put('\n');
}

// Doubles the slots of list, keeping the used ones; returns the new home
// of the next free slot. (Values, not references, so that the tokenizer's
// cursors stay in registers.)
[[gnu::noinline]] Token* grow(TokenList& list, Token* w) {
  std::size_t used = static_cast<std::size_t>(w - list.slots.data());
  list.slots.resize(list.slots.empty() ? 64 : 2 * list.slots.size());
  return list.slots.data() + used;
}

// The scanner: finds the token of s[0, n) that starts at or after i and
// puts it in t, with i past it; false when the line has no more tokens.
// '//' ends the line: i is n after it. With console, each character of
// class Other prints a parse warning. Made twice: for a line that ends in
// white space (its line feed), which ends every other run by itself so
// those runs need no length check, and for any other text.
template <bool blank_end>
[[gnu::always_inline]] inline bool scan_token(const char* s, std::size_t n, std::size_t& i, Token& t,
                       Writer* console) {
  std::string_view space;  // the white space before the token
  while (i < n) {
    // The run of characters of one class that starts at i.
    std::size_t start = i;
    CharClass cls = classify_char(s[i]);
    if (cls == Number) {  // plain runs, the most common with punctuation
      i = number_run_end(s, n, i);
    } else if (cls > Number) {  // punctuation, mostly a byte long
      if constexpr (blank_end) {
        while (classify_char(s[++i]) == cls) {
        }
      } else {
        while (++i < n && classify_char(s[i]) == cls) {
        }
      }
    } else if (cls == Blank) {
      while (++i < n && classify_char(s[i]) == Blank) {
      }
      space = std::string_view(s + start, i - start);
      continue;
    } else if (cls == Other) {
      for (; i < n && classify_char(s[i]) == Other; ++i)
        if (console) warn(*console, i, s[i]);
    } else {
      // A Word. Slash is a Word character, so '//' can only occur inside a
      // Word run: the rest of the line is a comment, and what stands before
      // the first slash is kept. A '//' ends the line wherever it stands,
      // inside a string too, unlike next_state (chars.hpp), which follows
      // strings: the console's token counts and messages are those of lines
      // cut so, and the walk tells such a cut by cut_in_string (pair.cpp).
      for (; i < n && classify_char(s[i]) == Word; ++i) {
        if (i > start && comment_mark(s[i - 1], s[i])) {
          std::size_t len = i - 1 - start;
          i = n;
          if (len == 0) return false;
          t = Token{Word, std::string_view(s + start, len), space};
          return true;
        }
      }
    }
    t = Token{cls, std::string_view(s + start, i - start), space};
    return true;
  }
  return false;
}

bool ends_in_blank(std::string_view text) {
  return !text.empty() && token_space(text.back());
}

template <bool blank_end>
std::size_t tokenize(std::string_view text, TokenList& list, Writer& console) {
  Token* w = list.slots.data();
  Token* w_end = w + list.slots.size();
  const char* s = text.data();
  std::size_t n = text.size();
  std::size_t i = 0;
  // Each token is scanned straight into its slot.
  for (;;) {
    if (w == w_end) {
      w = grow(list, w);
      w_end = list.slots.data() + list.slots.size();
    }
    if (!scan_token<blank_end>(s, n, i, *w, &console)) break;
    ++w;
  }
  list.tokens = std::span<const Token>(list.slots.data(), w);
  return list.tokens.size();
}

template <bool blank_end>
std::size_t count(std::string_view text, Writer& console) {
  std::size_t i = 0, tokens = 0;
  Token t;
  while (scan_token<blank_end>(text.data(), text.size(), i, t, &console)) ++tokens;
  return tokens;
}

}  // namespace

std::size_t tokenize_line(std::string_view text, TokenList& list, Writer& console) {
  if (ends_in_blank(text)) return tokenize<true>(text, list, console);
  return tokenize<false>(text, list, console);
}

bool has_tokens(std::string_view text) {
  std::size_t i = 0, n = text.size();
  while (i < n && token_space(text[i])) ++i;
  return i < n && !(text[i] == '/' && i + 1 < n && comment_mark(text[i], text[i + 1]));
}

std::size_t count_tokens(std::string_view text, Writer& console) {
  if (ends_in_blank(text)) return count<true>(text, console);
  return count<false>(text, console);
}

TokenCursor::TokenCursor(std::string_view text)
    : text_(text), blank_end_(ends_in_blank(text)) {}

bool TokenCursor::next(Token& t) {
  if (blank_end_) return scan_token<true>(text_.data(), text_.size(), pos_, t, nullptr);
  return scan_token<false>(text_.data(), text_.size(), pos_, t, nullptr);
}

}  // namespace scenetween
