/*
 * Decides whether a differing pair of lines holds numbers that must switch instead of glide. A
 * declaration is looked up by its name, any other line by its number among the index lists. Both
 * lookups rest on one scan of the two scenes, run at the first pair that needs it and kept for
 * later ones.
 */
#include "morph/counts.hpp"

#include "scene/chars.hpp"

namespace scenetween {
namespace {

bool name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= '0' && c <= '9');
}

}  // namespace

// The name is a view into line and lives no longer than its text. "#declare N = -3;" gives N; "=
// 3.5" and "= 3+1" stop at the '.' and the '+' and give an empty view.
std::string_view integer_declaration(std::string_view line) {
  std::size_t i = 0, n = line.size();
  auto blanks = [&] {
    while (i < n && directive_space(line[i])) ++i;
  };
  auto word = [&] {
    std::size_t from = i;
    while (i < n && name_byte(line[i])) ++i;
    return line.substr(from, i - from);
  };
  blanks();
  if (i == n || line[i] != '#') return {};
  ++i;
  blanks();
  std::string_view directive = word();
  if (directive != "declare" && directive != "local") return {};
  blanks();
  std::string_view name = word();
  // name_byte() takes digits too, so a leading one is refused here.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return {};
  blanks();
  if (i == n || line[i] != '=') return {};
  ++i;
  blanks();
  if (i < n && (line[i] == '-' || line[i] == '+')) ++i;
  // Counted from after the sign, so a sign alone is no integer.
  std::size_t digits = i;
  while (i < n && line[i] >= '0' && line[i] <= '9') ++i;
  if (i == digits) return {};
  blanks();
  // The value ends there: a ';', the line's end or a comment.
  if (i == n || line[i] == ';' || line[i] == '\n' || line[i] == '\r' ||
      line.substr(i, 2) == "//" || line.substr(i, 2) == "/*")
    return name;
  return {};
}

void CountingNumbers::scan() {
  // Set before reading, so a failed read is not tried again and its note is added once.
  scanned_ = true;
  for (int i = 0; i < 2; ++i) {
    CountScan scan;
    whole_[i] = read_(i, [&](std::string_view piece) { scan.feed(piece); });
    if (whole_[i]) counts_[i] = scan.finish();
    else if (!names_[i].empty())
      note_ += "scenetween: " + std::string(names_[i]) +
               ": not a file, which is read once: the names that count (array sizes and "
               "indices, #switch values, #if flags, seed()) and mesh2's index lists are not "
               "looked for in it, and may glide\n";
  }
}

// The result points to reason_, which the next match overwrites.
const CountReason* CountingNumbers::find(std::string_view line1, std::string_view line2,
                                         std::size_t n1, std::size_t n2) {
  std::string_view name = integer_declaration(line1);
  if (!name.empty()) {
    // N = 3 against N = 3.5 ends here, as does a changed name.
    if (integer_declaration(line2) != name) return nullptr;
    if (!scanned_) scan();
    // The start scene's use wins where both have one.
    for (int i = 0; i < 2; ++i) {
      auto it = counts_[i].uses.find(std::string(name));
      if (it == counts_[i].uses.end()) continue;
      reason_ = {it->first, false, count_use_words(it->second.kind), i, it->second.line};
      return &reason_;
    }
    return nullptr;
  }
  if (line1.find('#') != line1.npos) return nullptr;  // an index list holds no directive
  if (!scanned_) scan();
  const std::size_t lines[2] = {n1, n2};
  for (int i = 0; i < 2; ++i) {
    if (const IndexList* l = counts_[i].list_at(lines[i])) {
      reason_ = {l->keyword, true, "", i, l->keyword_line};
      return &reason_;
    }
  }
  return nullptr;
}

}  // namespace scenetween
