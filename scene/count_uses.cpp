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
  Lexeme prev_;
  signed char closed_ = no_use;  // what the last ']' closed
  // The condition of an #if or #elseif: where it stands in open_, and its
  // lexemes, told by a letter each.
  std::size_t condition_at_ = 0;
  bool in_condition_ = false;
  std::string pattern_;
  std::string_view condition_name_;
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
        else if (prev_.kind == Lexeme::mark && prev_.text[0] == ']')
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

SceneCounts scan_counts(std::string_view text) {
  SceneCounts counts;
  Scanner scanner(counts);
  TextState s = TextState::code;
  std::size_t depth = 0, line = 1;
  const std::size_t n = text.size();
  Lexeme pending;  // a name or number being read
  std::size_t from = 0;
  bool hash = false;  // after a '#' and blanks
  auto end_pending = [&](std::size_t at) {
    if (pending.kind == Lexeme::none) return;
    pending.text = text.substr(from, at - from);
    if (hash && pending.kind == Lexeme::name) pending.kind = Lexeme::directive;
    hash = false;
    scanner.take(pending);
    pending.kind = Lexeme::none;
  };
  std::size_t i = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c == '\x1a') break;
    TextState t = next_state(s, c, depth);
    const bool code = in_code(s) && in_code(t);
    s = t;
    if (pending.kind != Lexeme::none) {
      bool goes_on = code && (name_rest(c) || (pending.kind == Lexeme::number && c == '.'));
      if (goes_on) continue;
      end_pending(i);
    }
    if (c == '\n') ++line;
    if (!code) {
      hash = false;
      continue;
    }
    if (directive_space(c) || white_space(c)) {
      if (c == '\n') hash = false;
      continue;
    }
    if (name_start(c) || (c >= '0' && c <= '9') || c == '.') {
      pending.kind = name_start(c) ? Lexeme::name : Lexeme::number;
      pending.line = line;
      from = i;
      continue;
    }
    hash = c == '#';
    if (hash) continue;
    scanner.take({Lexeme::mark, text.substr(i, 1), line});
  }
  end_pending(i);
  return counts;
}

}  // namespace scenetween
