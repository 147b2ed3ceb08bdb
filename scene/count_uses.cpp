#include "scene/count_uses.hpp"

#include <algorithm>

#include "scene/chars.hpp"

namespace scenetween {
namespace {

bool name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool name_rest(char c) { return name_start(c) || (c >= '0' && c <= '9'); }

// A piece of code: a name, a number, a directive's word (after its '#'),
// or one other character.
struct Lexeme {
  enum Kind : unsigned char { none, name, number, directive, mark };
  Kind kind = none;
  std::string_view text;
  std::size_t line = 0;
};

constexpr std::string_view index_words[] = {"face_indices", "normal_indices", "uv_indices"};

// Follows the lexemes of a scene for the uses of names and the index
// lists.
class Scanner {
 public:
  explicit Scanner(SceneCounts& counts) : counts_(counts) {}
  void take(const Lexeme& x);
  // A number, or a character that opens or closes nothing, outside an
  // #if's condition: all that matters of it is that it stands between.
  void plain() {
    prev_.kind = Lexeme::mark;
    prev_.text = {};
  }
  bool in_condition() const { return in_condition_; }

 private:
  // What a '[' or '(' opened: the kind of use of the names in it, if any.
  struct Open {
    char mark;
    signed char kind;  // a CountUse::Kind, or -1
  };
  static constexpr signed char no_use = -1, condition = -2;
  void use(const Lexeme& x);
  void end_condition();

  SceneCounts& counts_;
  std::vector<Open> open_;
  // The lexeme before, and the first bytes of its text (the text of a
  // piece goes): enough for the words looked for after it.
  Lexeme prev_;
  char prev_text_[16] = {};
  signed char closed_ = no_use;  // what the last ']' closed
  // The condition of an #if or #elseif: where it stands in open_, and its
  // lexemes, told by a letter each.
  std::size_t condition_at_ = 0;
  bool in_condition_ = false;
  std::string pattern_;
  std::string condition_name_;
  std::size_t condition_line_ = 0;
  // Braces, and the index list open.
  std::size_t braces_ = 0;
  std::size_t list_braces_ = 0;  // 0: none open
  IndexList list_;
};

void Scanner::use(const Lexeme& x) {
  for (std::size_t k = open_.size(); k-- > 0;) {
    if (open_[k].kind >= 0) {
      counts_.uses.try_emplace(std::string(x.text),
                               CountUse{static_cast<CountUse::Kind>(open_[k].kind), x.line});
      return;
    }
  }
}

// The whole condition is the name, maybe negated or compared with a
// number: #if (UseFog), #if (!UseFog), #if (Flag = 1).
void Scanner::end_condition() {
  in_condition_ = false;
  static constexpr std::string_view whole[] = {"N",    "!N",   "N=1",  "N!=1", "N<1",
                                               "N>1",  "N<=1", "N>=1", "1=N",  "1!=N",
                                               "1<N",  "1>N",  "1<=N", "1>=N"};
  if (std::find(std::begin(whole), std::end(whole), pattern_) == std::end(whole)) return;
  counts_.uses.try_emplace(std::string(condition_name_),
                           CountUse{CountUse::condition, condition_line_});
}

void Scanner::take(const Lexeme& x) {
  if (in_condition_) {
    if (x.kind == Lexeme::name) {
      pattern_ += 'N';
      condition_name_ = x.text;
      condition_line_ = x.line;
    } else if (x.kind == Lexeme::number) {
      pattern_ += '1';
    } else if (x.kind == Lexeme::mark && x.text[0] != '(' && x.text[0] != ')') {
      pattern_ += x.text[0];
    } else if (x.kind == Lexeme::directive) {
      pattern_ += '#';
    }
  }
  if (x.kind == Lexeme::name) {
    use(x);
  } else if (x.kind == Lexeme::mark) {
    switch (x.text[0]) {
      case '[': {
        signed char kind = no_use;
        if (prev_.kind == Lexeme::name)
          kind = prev_.text == "array" || prev_.text == "mixed" ? CountUse::size : CountUse::index;
        else if (prev_.kind == Lexeme::mark && prev_.text == "]")
          kind = closed_;
        open_.push_back({'[', kind});
        break;
      }
      case '(': {
        signed char kind = no_use;
        if (prev_.kind == Lexeme::name && prev_.text == "seed") {
          kind = CountUse::seed;
        } else if (prev_.kind == Lexeme::directive) {
          std::string_view d = prev_.text;
          if (d == "switch" || d == "case" || d == "range") kind = CountUse::selector;
          if ((d == "if" || d == "elseif") && !in_condition_) {
            kind = condition;
            in_condition_ = true;
            condition_at_ = open_.size();
            pattern_.clear();
          }
        }
        open_.push_back({'(', kind});
        break;
      }
      case ']':
      case ')':
        // A bracket closes what it opened, and a stray one nothing.
        if (open_.empty() || open_.back().mark != (x.text[0] == ']' ? '[' : '(')) break;
        closed_ = open_.back().kind;
        open_.pop_back();
        if (in_condition_ && open_.size() == condition_at_) end_condition();
        break;
      case '{':
        ++braces_;
        if (list_braces_ == 0 && prev_.kind == Lexeme::name &&
            std::find(std::begin(index_words), std::end(index_words), prev_.text) !=
                std::end(index_words)) {
          list_braces_ = braces_;
          for (std::string_view w : index_words)
            if (w == prev_.text) list_.keyword = w;
          list_.keyword_line = prev_.line;
          list_.first = x.line;
        }
        break;
      case '}':
        if (braces_ == 0) break;
        if (braces_ == list_braces_) {
          list_.last = x.line;
          counts_.lists.push_back(list_);
          list_braces_ = 0;
        }
        --braces_;
        break;
      default:
        break;
    }
  }
  prev_ = x;
  // A longer text is none of the words looked for after it.
  std::size_t n = x.text.size() < sizeof prev_text_ ? x.text.size() : 0;
  std::copy_n(x.text.data(), n, prev_text_);
  prev_.text = std::string_view(prev_text_, n);
}

}  // namespace

const char* count_use_words(CountUse::Kind kind) {
  switch (kind) {
    case CountUse::size:
      return "used as an array size";
    case CountUse::index:
      return "used as an array index";
    case CountUse::selector:
      return "used as a #switch, #case or #range value";
    case CountUse::condition:
      return "used as the whole condition of an #if";
    case CountUse::seed:
      return "used as the argument of seed()";
  }
  return "";
}

const CountUse* SceneCounts::use(std::string_view name) const {
  auto it = uses.find(std::string(name));
  return it == uses.end() ? nullptr : &it->second;
}

const IndexList* SceneCounts::list_at(std::size_t line) const {
  auto it = std::upper_bound(lists.begin(), lists.end(), line,
                             [](std::size_t n, const IndexList& l) { return n < l.first; });
  if (it == lists.begin()) return nullptr;
  --it;
  return line <= it->last ? &*it : nullptr;
}

// What the quick pass over code does with a byte: passes a blank, takes a
// number's byte or a mark that opens nothing as plain(), or stops for the
// byte-by-byte reading (names, brackets, braces, '#', a comment's or a
// string's start, a line feed, 0x1A, and a name's digits after it, which
// the reading takes with the name).
enum class Pass : unsigned char { stop, blank, number, mark };
struct PassTable {
  Pass kind[256];
  PassTable() : kind() {
    for (int b = 0; b < 256; ++b) {
      char c = static_cast<char>(b);
      kind[b] = (c >= '0' && c <= '9') || c == '.' ? Pass::number
                : c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' ? Pass::blank
                : std::string_view(",<>-+*;=!&|?:%^~").find(c) != std::string_view::npos
                    ? Pass::mark
                    : Pass::stop;
    }
  }
};
const PassTable passes;

struct CountScan::State {
  SceneCounts counts;
  Scanner scanner{counts};
  TextState text = TextState::code;
  std::size_t depth = 0, line = 1;
  Lexeme pending;  // a name or number being read, its text in word
  std::string word;
  bool hash = false;  // after a '#' and blanks
  bool ended = false;  // at a 0x1A byte

  void end_pending() {
    if (pending.kind == Lexeme::none) return;
    pending.text = word;
    if (hash && pending.kind == Lexeme::name) pending.kind = Lexeme::directive;
    hash = false;
    scanner.take(pending);
    pending.kind = Lexeme::none;
  }
};

CountScan::CountScan() : state_(std::make_unique<State>()) {}
CountScan::~CountScan() = default;

void CountScan::feed(std::string_view piece) {
  State& st = *state_;
  const std::size_t n = piece.size();
  for (std::size_t i = 0; i < n && !st.ended; ++i) {
    // Most of a scene's bytes are blanks, numbers and marks that open
    // nothing (a mesh's vectors): in code they are passed a byte a load.
    if (st.text == TextState::code && st.pending.kind == Lexeme::none &&
        !st.scanner.in_condition()) {
      while (i < n) {
        Pass k = passes.kind[static_cast<unsigned char>(piece[i])];
        if (k == Pass::blank) {
          ++i;
        } else if (k != Pass::stop) {
          st.hash = false;
          st.scanner.plain();
          if (k == Pass::number)
            while (++i < n && passes.kind[static_cast<unsigned char>(piece[i])] == Pass::number) {
            }
          else
            ++i;
        } else {
          break;
        }
      }
      if (i == n) break;
    }
    const char c = piece[i];
    if (c == '\x1a') {
      st.ended = true;
      break;
    }
    TextState t = next_state(st.text, c, st.depth);
    const bool code = in_code(st.text) && in_code(t);
    st.text = t;
    if (st.pending.kind != Lexeme::none) {
      if (code && (name_rest(c) || (st.pending.kind == Lexeme::number && c == '.'))) {
        st.word += c;
        continue;
      }
      st.end_pending();
    }
    if (c == '\n') ++st.line;
    if (!code) {
      st.hash = false;
      continue;
    }
    if (white_space(c)) {
      if (c == '\n') st.hash = false;
      continue;
    }
    if (name_start(c) || (c >= '0' && c <= '9') || c == '.') {
      st.pending.kind = name_start(c) ? Lexeme::name : Lexeme::number;
      st.pending.line = st.line;
      st.word.assign(1, c);
      continue;
    }
    st.hash = c == '#';
    if (st.hash) continue;
    st.scanner.take({Lexeme::mark, std::string_view(&piece[i], 1), st.line});
  }
}

SceneCounts CountScan::finish() {
  state_->end_pending();
  return std::move(state_->counts);
}

SceneCounts scan_counts(std::string_view text) {
  CountScan scan;
  scan.feed(text);
  return scan.finish();
}

}  // namespace scenetween
