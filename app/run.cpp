// Run control: the two forms of the command line, the console, and how a
// run ends.
#include "app/run.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "app/files.hpp"
#include "app/messages.hpp"
#include "app/morph_files.hpp"
#include "app/options.hpp"
#include "app/platform.hpp"
#include "app/timing.hpp"

namespace scenetween {
namespace {

// The list-file form ends every run with this status, a normal end
// included: its callers may rely on it.
constexpr int list_file_status = 1;
// The command-line form: the work was done, a file could not be opened,
// read or written, the command line is wrong.
constexpr int status_done = 0, status_failed = 1, status_usage = 2;

// The list-file form: the names, the files, the morph, and at the end a
// key wait where someone watches.
int run_list_file(const std::vector<std::string>& args, Writer& console, Messages& messages) {
  Names n;
  read_names(args, console, messages, n);
  Opened files;
  if (!open_files(n, console, messages, files)) return list_file_status;
  morph_files(n, files, console, messages);
  console.put("Done..\n");
  console.flush();
  platform::wait_for_key();
  return list_file_status;
}

// The command-line form's run: no prompts, no key wait, and a status that
// tells how it went.
int run_command(const CommandLine& c, Writer& console, Messages& messages) {
  Names n;
  n.scenes[0] = c.scenes[0];
  n.scenes[1] = c.scenes[1];
  n.output = c.output;
  n.output_on = c.has_output;
  n.console_off = c.quiet;
  Opened files;
  if (!open_files(n, console, messages, files)) return status_failed;
  int read_once = -1;
  bool whole =
      morph_files(n, files, console, messages, clock_text(c.timing), c.verbose, &read_once);
  console.put("Done..\n");
  console.flush();
  // The output stands, but a make rule must not take it for the move.
  const bool end_reached = read_once < 0 || !c.has_output;
  if (whole && !end_reached)
    messages.failed(n.scenes[1], "the end scene is not reached at clock " +
                                     decimal(c.timing.t1) + ": " +
                                     messages.shown(n.scenes[read_once]) + " cannot be read twice");
  return whole && end_reached ? status_done : status_failed;
}

// Out of memory in any thread ends the run: the workers hand their failure
// to this thread. The messages allocate nothing.
constexpr char out_of_memory[] = "Shit mallocs failed..\nProgram Abortes..\n";
constexpr char out_of_memory_note[] = "scenetween: out of memory\n";

// Runs body(console, messages) with the console on file; out of memory
// ends it with status 1 and the messages above.
template <class Body>
int with_console(std::FILE* file, Body body) {
  try {
    Writer console(file);
    bool watched = file == stdout && platform::stdout_is_terminal();
    console.set_line_flush(watched);
    if (!watched && platform::thread_fits(Writer::background_bytes()))
      console.write_in_background();
    int status;
    try {
      bool interleave = (watched && platform::stderr_is_terminal()) ||
                        platform::same_stream(file, stderr);
      Messages messages(console, interleave);
      status = body(console, messages);
    } catch (const std::bad_alloc&) {
      status = 1;
      console.put(out_of_memory);
      console.flush();
      std::fputs(out_of_memory_note, stderr);
    }
    console.flush();
    return status;
  } catch (const std::bad_alloc&) {
    // Not even the console's buffers could be had.
    std::fputs(out_of_memory, file);
    std::fputs(out_of_memory_note, stderr);
    return 1;
  }
}

// Prints the text of --help or --version; status 1, with the reason on
// standard error, when it cannot be written.
int print_text(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
    return status_done;
  int error = errno != 0 ? errno : EIO;
  std::string line = "scenetween: standard output: " + std::string(std::strerror(error)) + "\n";
  std::fputs(line.c_str(), stderr);
  return status_failed;
}

int command_line_form_run(const std::vector<std::string>& args) {
  CommandLine c = parse_command_line(args);
  switch (c.kind) {
    case CommandLine::help:
      return print_text(usage_text());
    case CommandLine::version:
      return print_text(version_text());
    case CommandLine::usage_error: {
      std::string text = "scenetween: " + shown_name(c.error, platform::stderr_is_terminal()) +
                         "\nTry 'scenetween --help'.\n";
      std::fputs(text.c_str(), stderr);
      return status_usage;
    }
    case CommandLine::run:
      break;
  }
  File null;
  if (c.quiet) {
    null.reset(platform::open_null_output());
    if (!null) {
      std::string line = "scenetween: the null device: " + std::string(std::strerror(errno)) + "\n";
      std::fputs(line.c_str(), stderr);
      return status_failed;
    }
  }
  return with_console(c.quiet ? null.get() : stdout, [&c](Writer& console, Messages& messages) {
    return run_command(c, console, messages);
  });
}

// Whether memory is left for a start: the C++ library throws out of memory
// from a reserve of its own, taken as the program loads, and where the load
// left no room for that reserve, a throw would end the process at once.
// What the load leaves is not enough for this either, so a start without
// it is out of memory, told without a throw.
bool room_to_start() {
  constexpr std::size_t start_bytes = 256 << 10;  // more than the reserve
  // Not operator new(nothrow), which throws and catches inside.
  void* volatile p = std::malloc(start_bytes);
  if (!p) return false;
  std::free(p);
  return true;
}

}  // namespace

int run(int argc, char** argv) {
  platform::ConsoleSession session;
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // the console writer buffers
  // A console that cannot be written loses its text; the run goes on.
  platform::survive_broken_console();
  platform::fit_memory_pools();
  platform::fit_thread_stacks();
  if (!room_to_start()) {
    std::fputs(out_of_memory, stdout);
    std::fputs(out_of_memory_note, stderr);
    return 1;
  }
  try {
    const std::vector<std::string> args = platform::arguments(argc, argv);
    if (command_line_form(args, platform::name_exists)) return command_line_form_run(args);
    return with_console(stdout, [&args](Writer& console, Messages& messages) {
      return run_list_file(args, console, messages);
    });
  } catch (const std::bad_alloc&) {
    std::fputs(out_of_memory, stdout);
    std::fputs(out_of_memory_note, stderr);
    return 1;
  }
}

}  // namespace scenetween
