#include "app/names.hpp"

#include "app/platform.hpp"
#include "scene/line_reader.hpp"

namespace scenetween {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' ||
         c == '\f';
}

// Standard input as one read gives it: an answer is taken as soon as it is
// typed, where fread would wait for a full buffer.
class StdinSource : public ByteSource {
 public:
  long read(char* buf, std::size_t n) override { return platform::read_stdin(buf, n); }
};

// Standard input in text mode, like the other inputs. One reader serves all
// the prompts, so what it has read ahead stays for the next answer.
SceneInput& stdin_input() {
  static StdinSource source;
  static SceneInput in(source, 1 << 12);
  return in;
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
  SceneLine line;
  read_scene_line(stdin_input(), line);
  if (line.text.empty()) return false;  // at its end before the first character
  std::string_view answer = line.text;
  if (answer.back() == '\n') answer.remove_suffix(1);
  if (!answer.empty() && answer.back() == '\r') answer.remove_suffix(1);
  field = answer;
  return true;
}

}  // namespace scenetween
