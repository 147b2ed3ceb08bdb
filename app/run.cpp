#include "app/run.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/names.hpp"
#include "app/options.hpp"
#include "app/platform.hpp"
#include "morph/morph.hpp"

namespace scenetween {
namespace {

// Every run ends with this status, a normal end included; only --help and
// --version end with 0.
constexpr int exit_status = 1;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// An open input or list file, read as what it is: a regular file in large
// freads, anything else (a pipe, a device, a terminal) a read at a time,
// so that a line is handled as soon as it has come.
class InputSource : public ByteSource {
 public:
  explicit InputSource(std::FILE* f)
      : file_(f), whole_(f), regular_(platform::is_regular_file(f)) {}
  bool regular() const { return regular_; }
  long read(char* buf, std::size_t n) override {
    return regular_ ? whole_.read(buf, n) : platform::read_some(file_, buf, n);
  }

 private:
  std::FILE* file_;
  FileSource whole_;
  bool regular_;
};

// name as a terminal is to show it: its control characters (bytes
// 0x01-0x1F and 0x7F) as '?', as ls does, so that a name cannot send the
// terminal escape sequences. A file or a pipe gets the bytes as they are.
std::string shown_name(std::string_view name, bool terminal) {
  std::string shown(name);
  if (terminal)
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

// Puts a name on the console.
void put_name(Writer& console, std::string_view name) {
  console.put(shown_name(name, platform::stdout_is_terminal()));
}

// "opening NAME" and what follows it on the console, out before the open,
// which may wait (a named pipe without a writer).
void report_opening(Writer& console, std::string_view name, std::string_view after) {
  console.put("opening ");
  put_name(console, name);
  console.put(after);
  console.flush();
}

// Opens an input with the console report; null after "FAILED!".
File open_reported(const std::string& name, Writer& console) {
  report_opening(console, name, "..");
  File f(platform::open_input(name.c_str()));
  if (f && platform::is_directory(f.get())) f.reset();
  console.put(f ? "Ok..\n" : "FAILED!\n");
  console.flush();
  return f;
}

// The summary of a run of the morph loop, for standard error.
std::string summary(const MorphTally& t) {
  auto n = [](std::size_t count, const char* one, const char* more) {
    return std::to_string(count) + (count == 1 ? one : more);
  };
  std::string s = "scenetween: " + n(t.interpolated, " number", " numbers") + " interpolated, " +
                  n(t.switched, " line switches", " lines switch") + " at clock 0.5, " +
                  n(t.kept, " line", " lines") + " kept from the start scene";
  if (t.counts_differed)
    s += "; the comparison ended at lines " + std::to_string(t.end.line1) + " and " +
         std::to_string(t.end.line2) + ", where the token counts differ";
  return s + "\n";
}

// Threads to merge differing lines in, beside this one, the readers and
// the writers: none where the process may use only one or two CPUs.
unsigned merge_workers() {
  unsigned cpus = platform::usable_cpus();
  return cpus > 2 ? std::min(cpus - 1, 3u) : 0;
}

int run_tool(int argc, char** argv, Writer& console) {
  const std::vector<std::string> args = platform::arguments(argc, argv);
  // --help, -h and --version, unless a file of that name is there to be
  // read as the list file.
  if (args.size() > 1) {
    std::string_view text = option_text(args[1]);
    if (!text.empty() && !platform::name_exists(args[1].c_str())) {
      console.put(text);
      console.flush();
      return 0;
    }
  }
  TokenList lists[2];
  for (TokenList& l : lists) l.slots.resize(128);

  const char* presets[3] = {"t1.txt", "t2.txt", "out.pov"};
  std::string names[3] = {presets[0], presets[1], presets[2]};
  bool output_on = false;
  bool names_given = false;

  File list;  // stays open to the end of the run
  if (args.size() > 1) {
    report_opening(console, args[1], "..\n");
    list.reset(platform::open_input(args[1].c_str()));
    bool read = false;
    if (list) {
      InputSource source(list.get());
      read = read_list_file(source, names);
    }
    if (read) {
      console.put("Ok..\n");
      names_given = output_on = true;
    } else {
      console.put("FAILED!\n");
    }
    console.flush();  // seen even when the run then hangs on an input
  }

  if (!names_given) {
    const char* prompts[2] = {"Enter FileName 1.", "Enter FileName 2."};
    for (int i = 0; i < 2; ++i)
      if (prompt_line(prompts[i], names[i], console) && names[i].empty())
        names[i] = presets[i];
    prompt_line("Enter Output FileName", names[2], console);
    output_on = !names[2].empty();
  }
  for (std::string& name : names) platform::name_from_bytes(name);

  File inputs[2];
  for (int i = 0; i < 2; ++i) {
    inputs[i] = open_reported(names[i], console);
    if (!inputs[i]) return exit_status;
  }

  File output;
  if (output_on) {
    report_opening(console, names[2], "..for output");
    // Never empty an input, the list file or the file of answers by writing
    // over it, nor a log that the console is appended to.
    const char* out_name = names[2].c_str();
    bool clash = platform::same_file(out_name, inputs[0].get()) ||
                 platform::same_file(out_name, inputs[1].get()) ||
                 (list && platform::same_file(out_name, list.get())) ||
                 platform::same_regular_file(out_name, stdin) ||
                 platform::same_regular_file(out_name, stdout) ||
                 platform::same_regular_file(out_name, stderr);
    if (!clash) output.reset(platform::open_output(out_name));
    if (!output) {
      console.put("FAILED!\n");
      return exit_status;
    }
    console.put("Ok..\n");
    console.flush();
    std::setvbuf(output.get(), nullptr, _IONBF, 0);  // the writer buffers
  }

  {
    InputSource sources[2] = {InputSource(inputs[0].get()), InputSource(inputs[1].get())};
    // Only the start scene's blocks matter: its lines go to the output.
    SceneInput in[2] = {SceneInput(sources[0]), SceneInput(sources[1], 1 << 16, false)};
    // Files are read ahead in threads of their own, which end with the
    // inputs here, before the files are closed. A pipe or a terminal is
    // read in this thread: a read from it can wait for ever.
    bool files = true;
    for (int i = 0; i < 2; ++i) {
      if (sources[i].regular()) in[i].read_in_background();
      else files = false;
    }
    std::unique_ptr<Writer> out;
    if (output) {
      out = std::make_unique<Writer>(output.get());
      out->write_in_background();
    }
    // Differing lines of files are merged in worker threads besides, which
    // may read on past the line that ends the run.
    // Where the lines that do not glide are, for people: on standard error.
    const bool err_terminal = platform::stderr_is_terminal();
    Writer err(stderr, 1 << 12);
    err.set_line_flush(err_terminal);
    const std::string noted[2] = {shown_name(names[0], err_terminal),
                                  shown_name(names[1], err_terminal)};
    Notes notes{&err, {noted[0], noted[1]}, platform::stdout_is_terminal() && err_terminal};
    MorphTally tally = run_morph(in[0], in[1], out.get(), lists[0], lists[1], console, notes,
                                 default_stored_line_max, files ? merge_workers() : 0);
    // A read error ended the run there; what was written before stays.
    for (int i = 0; i < 2; ++i) {
      if (!in[i].error()) continue;
      console.put("reading ");
      put_name(console, names[i]);
      console.put("..FAILED!\n");
    }
    if (out) {
      bool written = out->flush();
      out.reset();
      if (std::fclose(output.release()) != 0) written = false;
      if (!written) {
        console.put("writing ");
        put_name(console, names[2]);
        console.put("..FAILED!\n");
      }
    }
    if (notes.interleave) console.flush();
    err.put(summary(tally));
    err.flush();
  }

  console.put("Done..\n");
  console.flush();
  platform::wait_for_key();
  return exit_status;
}

}  // namespace

int run(int argc, char** argv) {
  platform::ConsoleSession session;
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // the console writer buffers
  // A console that cannot be written loses its text; the run goes on.
  platform::survive_broken_console();
  // Out of memory in any thread ends the run here: the workers hand their
  // failure to this thread. The message allocates nothing.
  static const char out_of_memory[] = "Shit mallocs failed..\nProgram Abortes..\n";
  int status = exit_status;
  try {
    Writer console(stdout);
    bool watched = platform::stdout_is_terminal();
    console.set_line_flush(watched);
    if (!watched) console.write_in_background();
    try {
      status = run_tool(argc, argv, console);
    } catch (const std::bad_alloc&) {
      status = exit_status;
      console.put(out_of_memory);
    }
    console.flush();
  } catch (const std::bad_alloc&) {
    // Not even the console's buffers could be had.
    std::fputs(out_of_memory, stdout);
  }
  return status;
}

}  // namespace scenetween
