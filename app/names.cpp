#include "app/names.hpp"

#include "app/platform.hpp"
#include "scene/line_reader.hpp"

namespace scenetween {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

}  // namespace

bool read_list_file(std::FILE* list, std::string (&names)[3]) {
  FileSource source(list);
  SceneInput in(source, 1 << 12);
  SceneLine line;
  int filled = 0;
  bool in_word = false;
  while (filled < 3) {
    read_scene_line(in, line);
    for (char c : line.text) {
      if (is_space(c)) {
        if (in_word && ++filled == 3) return true;
        in_word = false;
      } else {
        if (!in_word) names[filled].clear();
        names[filled] += c;
        in_word = true;
      }
    }
    if (in.ended()) break;
  }
  // The last word may end with the file.
  return filled + (in_word ? 1 : 0) == 3;
}

bool prompt_line(const char* prompt, std::string& field, Writer& console) {
  console.put(prompt);
  console.put("> ");
  console.flush();
  std::string answer;
  bool at_end = false;
  if (platform::read_console_answer(answer, at_end)) {
    if (!at_end) field = std::move(answer);
    return !at_end;
  }
  int c = std::getchar();
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::getchar()) answer += static_cast<char>(c);
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  field = std::move(answer);
  return true;
}

}  // namespace scenetween
