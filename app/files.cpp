#include "app/files.hpp"

#include "app/names.hpp"

namespace scenetween {
namespace {

// Opens an input with the console report; null after "FAILED!".
File open_reported(const std::string& name, Writer& console, Messages& messages) {
  report_opening(console, name, "..");
  File f(platform::open_input(name.c_str()));
  // Saved at once, since the calls that follow may change errno.
  int error = errno;
  // On POSIX systems fopen can open a directory for reading and only the reads fail, so it is
  // refused here with the matching errno value.
  if (f && platform::is_directory(f.get())) {
    f.reset();
    error = EISDIR;
  }
  console.put(f ? "Ok..\n" : "FAILED!\n");
  console.flush();
  if (!f) messages.failed(name, error);
  return f;
}

// Why the output may not be opened, or empty: it would empty an input,
// the list file or the file of answers by writing over it, or a log that
// the console or the notes are appended to, or go down the pipe or to the
// terminal the console goes to. With the console off, standard output is
// free for the output.
std::string_view output_clash(const Names& n, const Opened& files) {
  const char* out = n.output.c_str();
  if (platform::same_file(out, files.inputs[0].get()))
    return "the output would replace the start scene";
  if (platform::same_file(out, files.inputs[1].get()))
    return "the output would replace the end scene";
  if (n.list && platform::same_file(out, n.list.get()))
    return "the output would replace the list file";
  if (platform::same_regular_file(out, stdin))
    return "the output would replace the file standard input reads";
  if (!n.console_off && platform::same_regular_file(out, stdout))
    return "the output would replace the file standard output is written to";
  if (!n.console_off && platform::shares_stream(out, stdout))
    return "the output would mix with the console on standard output";
  if (platform::same_regular_file(out, stderr))
    return "the output would replace the file standard error is written to";
  return {};
}

}  // namespace

namespace {

// A file opened again, read on its own, closed with it.
class ReopenedFile : public ByteSource {
 public:
  explicit ReopenedFile(File f) : file_(std::move(f)), whole_(file_.get()) {}
  long read(char* buf, std::size_t n) override { return whole_.read(buf, n); }

 private:
  File file_;
  FileSource whole_;
};

}  // namespace

std::unique_ptr<ByteSource> InputSource::again() const {
  if (!regular_ || name_.empty()) return nullptr;
  File f(platform::open_input(name_.c_str()));
  if (!f || !platform::same_file(name_.c_str(), file_)) return nullptr;
  return std::make_unique<ReopenedFile>(std::move(f));
}

void report_opening(Writer& console, std::string_view name, std::string_view after) {
  console.put("opening ");
  put_name(console, name);
  console.put(after);
  console.flush();
}


void read_names(const std::vector<std::string>& args, Writer& console, Messages& messages,
                Names& n) {
  const char* presets[3] = {"t1.txt", "t2.txt", "out.pov"};
  std::string names[3] = {presets[0], presets[1], presets[2]};
  bool given = false;
  if (args.size() > 1) {
    report_opening(console, args[1], "..\n");
    n.list.reset(platform::open_input(args[1].c_str()));
    int error = errno;
    // A list file that can't be opened keeps this value and so is reported by errno, like a failed
    // read.
    ListRead read = ListRead::read_error;
    if (n.list) {
      InputSource source(n.list.get());
      read = read_list_file(source, names);
      error = source.error();
    }
    given = read == ListRead::whole;
    console.put(given ? "Ok..\n" : "FAILED!\n");
    console.flush();  // seen even when the run then hangs on an input
    if (read == ListRead::fewer_names)
      messages.failed(args[1], "holds fewer than three names");
    else if (read == ListRead::long_name)
      messages.failed(args[1], "holds a name longer than any the system takes");
    else if (!given)
      messages.failed(args[1], error);
  }
  if (!given) {
    const char* prompts[2] = {"Enter FileName 1.", "Enter FileName 2."};
    // An empty answer brings back the preset for a scene. The output gets no such treatment: there
    // an empty name means none.
    for (int i = 0; i < 2; ++i)
      if (prompt_line(prompts[i], names[i], console) && names[i].empty())
        names[i] = presets[i];
    prompt_line("Enter Output FileName", names[2], console);
  }
  for (std::string& name : names) platform::name_from_bytes(name);
  n.scenes[0] = std::move(names[0]);
  n.scenes[1] = std::move(names[1]);
  n.output = std::move(names[2]);
  // A name from a list file counts as wanted even when empty; opening it then has to succeed or
  // fail.
  n.output_on = given || !n.output.empty();
}


bool open_files(const Names& n, Writer& console, Messages& messages, Opened& files) {
  for (int i = 0; i < 2; ++i) {
    files.inputs[i] = open_reported(n.scenes[i], console, messages);
    if (!files.inputs[i]) return false;
  }
  if (!n.output_on) return true;
  report_opening(console, n.output, "..for output");
  std::string_view clash = output_clash(n, files);
  int error = 0;
  if (clash.empty()) {
    const char* out = n.output.c_str();
    bool on_stdout = n.console_off && platform::same_file(out, stdout);
    files.output.reset(on_stdout ? platform::open_output_on_stdout() : platform::open_output(out));
    error = errno;
  }
  if (!files.output) {
    console.put("FAILED!\n");
    console.flush();
    if (clash.empty()) messages.failed(n.output, error);
    else messages.failed(n.output, clash);
    return false;
  }
  console.put("Ok..\n");
  console.flush();
  std::setvbuf(files.output.get(), nullptr, _IONBF, 0);  // the writer buffers
  return true;
}

}  // namespace scenetween
