#include "app/names.hpp"

#include "app/platform.hpp"
#include "scene/chars.hpp"
#include "scene/line_reader.hpp"

namespace scenetween {
namespace {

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

ListRead read_list_file(ByteSource& list, std::string (&names)[3]) {
  SceneInput in(list, 1 << 12);
  const std::size_t max = platform::name_max();
  std::string word;
  int filled = 0;
  bool in_word = false;
  // A piece at a time, not a line: memory stays flat however long a word.
  while (filled < 3) {
    std::string_view piece = read_scene_piece(in);
    if (piece.empty()) break;
    for (char c : piece) {
      if (white_space(c)) {
        if (in_word) {
          names[filled].swap(word);
          word.clear();
          if (++filled == 3) return ListRead::whole;
        }
        in_word = false;
      } else {
        if (word.size() == max) return ListRead::long_name;  // no system takes that name
        word += c;
        in_word = true;
      }
    }
  }
  if (in.error()) return ListRead::read_error;
  // The last word may end with the file.
  if (in_word) names[filled++].swap(word);
  return filled == 3 ? ListRead::whole : ListRead::fewer_names;
}

bool prompt_line(const char* prompt, std::string& field, Writer& console) {
  console.put(prompt);
  console.put("> ");
  console.flush();
  // A console window gives typed text as it is; anything else is bytes.
  std::string typed;
  bool at_end = false;
  if (platform::read_console_answer(typed, at_end)) {
    if (!at_end) field = std::move(typed);
    return !at_end;
  }
  // The line in pieces; what stands past the longest name is passed over,
  // so that the name kept, cut there, cannot be opened.
  const std::size_t max = platform::name_max();
  std::string answer;
  bool any = false, cut = false;
  for (;;) {
    std::string_view piece = read_scene_piece(stdin_input());
    if (piece.empty()) break;
    any = true;
    bool line_end = piece.back() == '\n';
    if (line_end) piece.remove_suffix(1);
    std::size_t room = max - answer.size();
    if (piece.size() > room) cut = true;
    answer.append(piece.substr(0, room));
    if (line_end) break;
  }
  if (!any) return false;  // at its end before the first character
  if (!cut && !answer.empty() && answer.back() == '\r') answer.pop_back();
  field = std::move(answer);
  return true;
}

}  // namespace scenetween
