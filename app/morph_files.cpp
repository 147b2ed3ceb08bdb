#include "app/morph_files.hpp"

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

#include "app/platform.hpp"
#include "app/workers.hpp"
#include "morph/morph.hpp"

namespace scenetween {
namespace {

// The summary of a run of the morph loop, for standard error.
std::string summary(const MorphTally& t) {
  auto n = [](std::size_t count, const char* one, const char* more) {
    return std::to_string(count) + (count == 1 ? one : more);
  };
  std::string s = "scenetween: " + n(t.interpolated, " number", " numbers") + " interpolated, " +
                  n(t.switched, " line switches", " lines switch") + " at clock 0.5, " +
                  n(t.kept, " line", " lines") + " kept from the start scene";
  if (t.counts_differed) {
    s += "; the token counts differ at lines " + std::to_string(t.end.line1) + " and " +
         std::to_string(t.end.line2);
    if (t.added + t.removed + t.aligned > 0)
      s += "; after them " + n(t.added, " line added", " lines added") + ", " +
           std::to_string(t.removed) + " removed, " + n(t.aligned, " pair", " pairs") + " aligned";
  }
  return s + "\n";
}

}  // namespace

bool morph_files(const Names& n, Opened& files, Writer& console, Messages& messages,
                 const ClockText& clock, bool verbose, int* read_once) {
  TokenList lists[2];
  for (TokenList& l : lists) l.slots.resize(128);
  InputSource sources[2] = {InputSource(files.inputs[0].get(), n.scenes[0]),
                            InputSource(files.inputs[1].get(), n.scenes[1])};
  // Both scenes' blocks are followed: a switch stands only where both
  // take a directive.
  SceneInput in[2] = {SceneInput(sources[0]), SceneInput(sources[1])};
  // Files are read ahead in threads of their own, which end with the
  // inputs here, before the files are closed. A pipe or a terminal is
  // read in this thread: a read from it can wait for ever. Under a memory
  // limit, a thread starts only where it leaves room for the run.
  bool files_only = true;
  for (int i = 0; i < 2; ++i) {
    if (!sources[i].regular()) files_only = false;
    else if (platform::thread_fits(in[i].read_ahead_bytes())) in[i].read_in_background();
  }
  std::unique_ptr<Writer> out;
  if (files.output) {
    out = std::make_unique<Writer>(files.output.get());
    if (platform::thread_fits(Writer::background_bytes())) out->write_in_background();
  }
  // Differing lines of files are merged in worker threads besides, which
  // may read on past the line that ends the run.
  unsigned workers =
      files_only ? platform::workers_that_fit(merge_workers(platform::usable_cpus())) : 0;
  // Where the lines that do not glide are, for people: on standard error.
  const std::string noted[2] = {messages.shown(n.scenes[0]), messages.shown(n.scenes[1])};
  Notes notes{&messages.err(), {noted[0], noted[1]}, messages.interleave(), messages.terminal(),
              verbose};
  MorphTally tally = run_morph(in[0], in[1], out.get(), lists[0], lists[1], console, notes,
                               default_stored_line_max, workers, {}, clock);
  // The summary is made before the output is put in place: running out of
  // memory after that would report a failure beside a whole output.
  const std::string said = summary(tally);
  // A stretch of the end scene read again must give what was read.
  bool whole = !tally.read_again_failed;
  if (read_once) *read_once = !tally.end_not_reached ? -1 : sources[0].regular() ? 1 : 0;
  // A read error ended the run there.
  for (int i = 0; i < 2; ++i) {
    if (!in[i].error()) continue;
    whole = false;
    console.put("reading ");
    put_name(console, n.scenes[i]);
    console.put("..FAILED!\n");
    messages.failed(n.scenes[i], sources[i].error());
  }
  if (out) {
    bool written = out->flush();
    out.reset();
    if (std::fclose(files.output.release()) != 0) written = false;
    int error = platform::output_error();
    // The output takes the new text only from a run that ended whole; a
    // failed one leaves it as it was.
    if (!written || !whole) {
      platform::discard_output();
    } else if (!platform::replace_output()) {
      written = false;
      error = errno;
    }
    if (!written) {
      whole = false;
      console.put("writing ");
      put_name(console, n.output);
      console.put("..FAILED!\n");
      if (error != 0) messages.failed(n.output, error);
      else messages.failed(n.output, "the output could not be written whole");
    }
  }
  messages.say(said);
  return whole;
}

}  // namespace scenetween
