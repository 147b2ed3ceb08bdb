#include "scene/list_counts.hpp"

#include <vector>

namespace scenetween {
namespace {

// Type words of at most this many stand before a count.
constexpr unsigned types_max = 3;

// The sweep and spline types that may stand between a keyword's '{' and
// its count (prism's before its heights).
bool type_word(std::string_view w) {
  static constexpr std::string_view words[] = {"linear_spline", "quadratic_spline", "cubic_spline",
                                               "bezier_spline", "b_spline",         "linear_sweep",
                                               "conic_sweep"};
  for (std::string_view t : words)
    if (w == t) return true;
  return false;
}

bool type_token(const Token& t) { return t.cls == Word && type_word(t.text); }

// A '{' or a ',' on its own: a run of them is one token, and no count's.
bool lone_brace(const Token& t) { return t.cls == OpenBrace && t.text.size() == 1; }
bool lone_comma(const Token& t) { return t.cls == Comma && t.text.size() == 1; }

// The keywords whose count is the first number after their '{' (and, for
// lathe and sphere_sweep, their spline type).
bool list_word(std::string_view w) {
  static constexpr std::string_view words[] = {
      "lathe",          "sor",        "polygon",      "sphere_sweep", "vertex_vectors",
      "normal_vectors", "uv_vectors", "texture_list", "face_indices", "normal_indices",
      "uv_indices"};
  for (std::string_view k : words)
    if (w == k) return true;
  return false;
}

bool typed_list_word(std::string_view w) { return w == "lathe" || w == "sphere_sweep"; }

// The bytes of a prism's height as the look back takes it: a plain
// expression of numbers, names, '+', '*', '/' and round brackets.
bool height_char(char c) {
  return word_char(c) || classify_char(c) == Number || c == '+' || c == '*' || c == '/' ||
         c == '(' || c == ')';
}

// What the first byte of a line that is no blank tells of whether the line
// may start within a count's words: it cannot, it can, or the bytes after
// it tell.
enum Start : unsigned char { blank, cannot, can, further };

// For the scans of bytes, one load a byte: a height's bytes, the blanks
// between its tokens, and the start of a line. Made from the class table,
// which is constant, before main.
struct HeightBytes {
  bool height[256];
  bool spread[256];  // height or blank
  Start start[256];
  HeightBytes() : height(), spread(), start() {
    for (int b = 0; b < 256; ++b) {
      char c = static_cast<char>(b);
      height[b] = height_char(c);
      spread[b] = height_char(c) || token_space(c);
      // The count itself, a '{' or a ',' before it, a comment before it,
      // or a type word or a height, which the bytes after tell.
      start[b] = token_space(c) ? blank
                 : classify_char(c) == Number || c == '{' || c == ',' || c == '/' || c == '[' ? can
                 : height[b]                                          ? further
                                                                      : cannot;
    }
  }
};
const HeightBytes height_bytes;

bool height_byte(char c) { return height_bytes.height[static_cast<unsigned char>(c)]; }
bool in_height(char c) { return height_bytes.spread[static_cast<unsigned char>(c)]; }

bool height_token(const Token& t) {
  if (t.cls == Word && type_word(t.text)) return false;
  if (t.cls != Number && t.cls != Word && t.cls != Other && t.cls != OpenParen &&
      t.cls != CloseParen)
    return false;
  for (char c : t.text)
    if (!height_byte(c)) return false;
  return true;
}

// A comment's marks, stepping back: the '/' of a "*/" right after its
// '*', and the '*' of a "/*" right after its '/'.
bool closes_comment(const Token& t, const Token* before) {
  return before && t.cls == Word && t.text[0] == '/' && t.space.empty() &&
         before->cls == Other && before->text.back() == '*';
}
bool opens_comment(const Token& t, const Token* before) {
  return before && t.cls == Other && t.text[0] == '*' && t.space.empty() &&
         before->cls == Word && before->text.back() == '/';
}

}  // namespace

CountMatch::Verdict CountMatch::step(const Token& t, const Token* before) {
  if (skip_) {
    skip_ = false;
    return more;
  }
  if (closes_comment(t, before)) {
    ++comments_;
    skip_ = true;
    return more;
  }
  if (opens_comment(t, before)) {
    if (comments_ == 0) return no;  // the number stands in a comment
    --comments_;
    skip_ = true;
    return more;
  }
  if (comments_ > 0) return more;
  switch (state_) {
    case start:
      if (lone_brace(t)) {
        state_ = brace;
        return more;
      }
      if (lone_comma(t)) {
        state_ = height2;
        return more;
      }
      if (t.cls == OpenBracket && t.text == "[") {
        state_ = bracket;
        return more;
      }
      if (t.cls == OpenParen && t.text == "(") {
        state_ = paren;
        return more;
      }
      if (!type_token(t)) return no;
      state_ = types;
      seen_ = 1;
      return more;
    case types:
    case prism_types:
      if (type_token(t)) return ++seen_ <= types_max ? more : no;
      if (!lone_brace(t)) return no;
      state_ = state_ == types ? typed_brace : prism_brace;
      return more;
    case brace:
      if (t.cls != Word || !list_word(t.text)) return no;
      whole_ = t.text == "sor" || t.text == "lathe";
      return yes;
    case typed_brace:
      if (t.cls != Word || !typed_list_word(t.text)) return no;
      whole_ = t.text == "lathe";
      return yes;
    case prism_brace:
      return t.cls == Word && t.text == "prism" ? yes : no;
    case height2:
    case height1:
      return height(t);
    case bracket:
      if (t.cls == Word) return t.text == "array" ? yes : t.text == "mixed" ? more : no;
      if (t.cls != CloseBracket || t.text != "]") return no;
      state_ = sizes;
      return more;
    case sizes:
      if (t.cls == OpenBracket && t.text == "[") state_ = bracket;
      else if (t.cls == OpenBracket || t.cls == CloseBracket) return no;
      return more;
    case paren:
      seed_ = t.cls == Word && t.text == "seed";
      return seed_ ? yes : no;
  }
  return no;
}

// A prism's heights, from the comma before its count back to its '{' or
// type words.
CountMatch::Verdict CountMatch::height(const Token& t) {
  if (parens_ == 0) {
    if (lone_comma(t) && state_ == height2) {
      if (seen_ == 0) return no;
      state_ = height1;
      seen_ = 0;
      return more;
    }
    if (seen_ > 0 && state_ == height1 && lone_brace(t)) {
      state_ = prism_brace;
      return more;
    }
    if (seen_ > 0 && state_ == height1 && type_token(t)) {
      state_ = prism_types;
      seen_ = 1;
      return more;
    }
  } else if (t.cls == Comma) {  // between a function's arguments
    return more;
  }
  if (!height_token(t)) return no;
  if (t.cls == CloseParen) {
    parens_ += t.text.size();
  } else if (t.cls == OpenParen) {
    if (t.text.size() > parens_) return no;  // a bracket opened before the heights
    parens_ -= t.text.size();
  }
  ++seen_;
  return more;
}

bool count_before(CountMatch m, const ListContext& lists, bool& whole) {
  whole = false;
  if (lists.unknown) return true;
  std::vector<Token> tokens;
  for (int i = 0; i < 2; ++i) {
    std::string_view text = lists.inputs[i] ? lists.inputs[i]->text_before() : lists.before[i];
    CountMatch side = m;
    // Line by line from the last, each line's tokens from its last.
    while (!text.empty()) {
      std::string_view rest = text.substr(0, text.size() - (text.back() == '\n'));
      std::size_t nl = rest.rfind('\n');
      std::size_t from = nl == rest.npos ? 0 : nl + 1;
      std::string_view line = text.substr(from);
      text = text.substr(0, from);
      tokens.clear();
      TokenCursor cursor(line);
      for (Token t; cursor.next(t);) tokens.push_back(t);
      CountMatch::Verdict v = CountMatch::more;
      for (std::size_t k = tokens.size(); k-- > 0 && v == CountMatch::more;)
        v = side.step(tokens[k], k > 0 ? &tokens[k - 1] : nullptr);
      if (v == CountMatch::yes) {
        whole = side.whole();
        return true;
      }
      if (v == CountMatch::no) break;
    }
  }
  return false;
}

void ObjectBraces::feed(std::string_view text) {
  if (depth_ == 0) return;
  TextState s = state_;
  for (char c : text) {
    if (s == TextState::code || s == TextState::slash) {
      if (c == '{') {
        ++depth_;
      } else if (c == '}' && --depth_ == 0) {
        return;
      }
    }
    s = next_state(s, c, comments_);
  }
  state_ = s;
}

// count_may_look_back from byte i on, the bytes before it spaces.
bool count_may_look_back_after(std::string_view line, std::size_t i) {
  const std::size_t n = line.size();
  Start k;
  do {
    if (i == n) return false;
    k = height_bytes.start[static_cast<unsigned char>(line[i++])];
  } while (k == blank);
  if (k != further) return k == can;  // most lines: a '<', a '}', a '#' ...
  std::size_t w = --i;
  while (w < n && name_char(line[w])) ++w;
  if (w > i && type_word(line.substr(i, w - i))) return true;
  // A height's bytes up to a comma.
  for (; i < n; ++i) {
    char c = line[i];
    if (c == ',') return true;
    if (!in_height(c)) return false;
  }
  return false;
}

bool may_be_list_count(std::string_view line, std::size_t at) {
  const char* s = line.data();
  std::size_t q = at;
  while (q > 0 && token_space(s[q - 1])) --q;
  if (q == 0 || s[q - 1] == '{' || s[q - 1] == '[') return true;
  if (s[q - 1] == '(') {  // seed(123)
    std::size_t w = q - 1;
    while (w > 0 && token_space(s[w - 1])) --w;
    return w >= 4 && line.substr(w - 4, 4) == "seed" && (w == 4 || !word_char(s[w - 5]));
  }
  if (name_char(s[q - 1])) {
    std::size_t w = q;
    while (w > 0 && name_char(s[w - 1])) --w;
    return type_word(line.substr(w, q - w));
  }
  // prism: ", height, height," before the count, and the heights' start
  // at a '{' or the line's.
  if (s[q - 1] != ',') return false;
  --q;
  for (int heights = 0; heights < 2; ++heights) {
    bool any = false;
    std::size_t parens = 0;  // closed after the byte, commas within them
    for (; q > 0 && (in_height(s[q - 1]) || (parens > 0 && s[q - 1] == ',')); --q) {
      char c = s[q - 1];
      any |= height_byte(c);
      if (c == ')') ++parens;
      else if (c == '(' && parens > 0) --parens;
    }
    if (q == 0) return true;
    if (heights == 1) return s[q - 1] == '{';
    if (!any || s[q - 1] != ',') return false;
    --q;
  }
  return false;
}

bool first_number_counts(std::string_view line, const std::string_view (&before)[2]) {
  std::vector<Token> tokens;
  TokenCursor cursor(line);
  for (Token t; cursor.next(t);) {
    tokens.push_back(t);
    if (t.cls != Number) continue;
    ListContext context;
    context.before[0] = before[0];
    context.before[1] = before[1];
    return is_list_count(tokens, tokens.size() - 1, context);
  }
  return false;
}

bool sizes_array(const Blocks& before, std::string_view line) {
  if (before.array == Blocks::named) return true;
  constexpr std::string_view word = "array";
  for (std::size_t at = line.find(word); at != line.npos; at = line.find(word, at + 1)) {
    if (at > 0 && word_char(line[at - 1])) continue;
    std::size_t i = at + word.size();
    while (i < line.size() && white_space(line[i])) ++i;
    if (i < line.size() && line[i] == '[') return true;
  }
  return false;
}

}  // namespace scenetween
