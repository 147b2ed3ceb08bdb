// What the morph follows: POV-Ray's clock, or a name the scene declares,
// as the texts the writers put into expressions and switches.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace scenetween {

struct ClockText {
  // POV-Ray's clock, and nothing declared.
  ClockText() : ClockText("clock", {}) {}
  // name in every expression, (a+(b-a)*name) or (a*(1-name)+b*name), and
  // switch, #if (name < 0.5) (#if (name >= 0.5) for one of added lines);
  // declaration, if not empty, a line the output gets after the start
  // scene's leading #version statement, or first.
  ClockText(std::string_view name, std::string_view declaration)
      : standard(name == "clock" && declaration.empty()),
        declaration(declaration),
        expression_end(")*" + std::string(name) + ") "),
        blend_middle(joined("*(1-", name, ")+")),
        blend_end(joined("*", name, ") ")),
        switch_if("#if (" + std::string(name) + " < 0.5)\n"),
        added_if("#if (" + std::string(name) + " >= 0.5)\n") {
    end_in_block = expression_end.size() <= sizeof end_block;
    if (end_in_block) expression_end.copy(end_block, expression_end.size());
  }

  static std::string joined(std::string_view a, std::string_view b, std::string_view c) {
    std::string s(a);
    s += b;
    s += c;
    return s;
  }

  // POV-Ray's clock, nothing declared: the writers' constant texts serve.
  bool standard;
  std::string declaration;
  std::string expression_end;  // after an expression's last number
  std::string blend_middle;    // the other form's text between its numbers
  std::string blend_end;       // and after its second
  std::string switch_if;       // the switch's first line
  std::string added_if;        // that of a switch of the end scene's lines alone
  // expression_end in a block of fixed size, written whole in one move
  // where it fits (a name of up to 28 bytes).
  char end_block[32] = {};
  bool end_in_block;

  // The bytes an expression takes beyond those of one that ends ")*clock) ":
  // its end, or its end's block, and the name once more, which the other
  // form writes twice.
  std::size_t extra_room() const {
    std::size_t end = end_in_block ? sizeof end_block : expression_end.size();
    return end - 9 + (expression_end.size() - 4);
  }
};

// POV-Ray's clock, for callers that follow nothing else.
inline const ClockText& standard_clock() {
  static const ClockText clock;
  return clock;
}

}  // namespace scenetween
