#include "app/run.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "app/names.hpp"
#include "app/platform.hpp"
#include "morph/morph.hpp"

namespace scenetween {
namespace {

// Every run ends with this status, a normal end included.
constexpr int exit_status = 1;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens an input with the console report; null after "FAILED!".
File open_reported(const std::string& name, Writer& console) {
  console.put("opening ");
  console.put(name);
  console.put("..");
  File f(platform::open_input(name.c_str()));
  if (f && platform::is_directory(f.get())) f.reset();
  console.put(f ? "Ok..\n" : "FAILED!\n");
  console.flush();
  return f;
}

// Threads to merge differing lines in, beside this one, the readers and
// the writers: none on a machine of one or two cores.
unsigned merge_workers() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 2 ? std::min(cores - 1, 3u) : 0;
}

int run_tool(int argc, char** argv, Writer& console) {
  const std::vector<std::string> args = platform::arguments(argc, argv);
  TokenList lists[2];
  for (TokenList& l : lists) l.slots.resize(128);

  const char* presets[3] = {"t1.txt", "t2.txt", "out.pov"};
  std::string names[3] = {presets[0], presets[1], presets[2]};
  bool output_on = false;
  bool names_given = false;

  File list;  // stays open to the end of the run
  if (args.size() > 1) {
    console.put("opening ");
    console.put(args[1]);
    console.put("..\n");
    list.reset(platform::open_input(args[1].c_str()));
    if (list && read_list_file(list.get(), names)) {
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
    console.put("opening ");
    console.put(names[2]);
    console.put("..for output");
    // Never empty an input or the list file by writing over it, nor a log
    // that the console is appended to.
    const char* out_name = names[2].c_str();
    bool clash = platform::same_file(out_name, inputs[0].get()) ||
                 platform::same_file(out_name, inputs[1].get()) ||
                 (list && platform::same_file(out_name, list.get())) ||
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
    FileSource sources[2] = {FileSource(inputs[0].get()), FileSource(inputs[1].get())};
    SceneInput in[2] = {SceneInput(sources[0]), SceneInput(sources[1])};
    // Files are read ahead in threads of their own, which end with the
    // inputs here, before the files are closed. A pipe or a terminal is
    // read in this thread: a read from it can wait for ever.
    bool files = true;
    for (int i = 0; i < 2; ++i) {
      if (platform::is_regular_file(inputs[i].get())) in[i].read_in_background();
      else files = false;
    }
    std::unique_ptr<Writer> out;
    if (output) {
      out = std::make_unique<Writer>(output.get());
      out->write_in_background();
    }
    // Differing lines of files are merged in worker threads besides, which
    // may read on past the line that ends the run.
    run_morph(in[0], in[1], out.get(), lists[0], lists[1], console, default_stored_line_max,
              files ? merge_workers() : 0);
    if (out) {
      bool written = out->flush();
      out.reset();
      if (std::fclose(output.release()) != 0) written = false;
      if (!written) {
        console.put("writing ");
        console.put(names[2]);
        console.put("..FAILED!\n");
      }
    }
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
  Writer console(stdout);
  bool watched = platform::stdout_is_terminal();
  console.set_line_flush(watched);
  if (!watched) console.write_in_background();
  try {
    return run_tool(argc, argv, console);
  } catch (const std::bad_alloc&) {
    console.put("Shit mallocs failed..\nProgram Abortes..\n");
  }
  return exit_status;
}

}  // namespace scenetween
