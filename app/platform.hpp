// What differs between POSIX and Windows: files, names, the console and
// the key wait. Everything else in the tool is plain standard C++.
//
// Names are held as bytes: on POSIX the bytes the system gives, on Windows
// UTF-8, converted to wide characters where a file is opened.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace scenetween::platform {

// The command line's arguments, argv[0] first: on Windows taken from the
// wide-character command line, so that any name comes through.
std::vector<std::string> arguments(int argc, char** argv);
// Makes a name read as bytes (from the list file or piped answers) a name
// as the tool holds it. Windows: kept when it is valid UTF-8, else read in
// the ANSI code page (older list files). POSIX: left as it is.
void name_from_bytes(std::string& name);
// Reads one line typed at a prompt in a console window into answer, without
// its line end, through the wide-character console read; at_end when the
// console input ended before the first character. False, touching nothing,
// when standard input is not a console (always on POSIX): read it as bytes.
bool read_console_answer(std::string& answer, bool& at_end);

// For the length of a run: names written to the console show as given. On
// Windows a console window's output code page is UTF-8 until the end of the
// run (also when the process is ended by a console event); the tool's
// console text on a pipe or a file holds names as UTF-8 either way.
class ConsoleSession {
 public:
  ConsoleSession();
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;
};

// Opens an input scene or list file for reading; the reader does the text
// mode conversions itself, so the file is opened in binary mode. Null on
// failure.
std::FILE* open_input(const char* name);
// Opens the output scene for writing in the platform's text mode; null on
// failure, errno set. A regular file, or a name that is no file yet, is
// written to a new file in the same folder (beside a link's target), which
// replace_output() puts in its place once the run has ended whole: until
// then the old file stays as it was, and a run that fails, runs out of
// memory or is ended by a signal leaves it so. The new file gets the old
// one's mode (a new output: what fopen "w" gives). A device, a pipe or a
// terminal is written directly, and so is a file that the new one could
// not stand in for (see the platform's file).
std::FILE* open_output(const char* name);
// Opens standard output's own file as the output, written where and as
// standard output writes (appended where it appends): -o /dev/stdout with
// the console off. Null on failure, errno set.
std::FILE* open_output_on_stdout();
// After the output is closed: puts its new file in the output's place;
// true at once for an output written directly. False, errno set, where it
// cannot, and the new file is removed.
bool replace_output();
// Removes the output's new file where it was not put in place: the run
// failed. Does nothing otherwise.
void discard_output();
// The reason a write or the close of the output opened last failed, as an
// errno value; 0 when none failed or the platform does not tell (Windows:
// the writes fail in the writing thread, whose errno is its own).
int output_error();
// Opens the null device for writing: a console that shows nothing. Null
// on failure.
std::FILE* open_null_output();
// True when the open file f is a directory.
bool is_directory(std::FILE* f);
// True when the open file f is a regular file: not a pipe, a device or a
// terminal, whose reads can wait for ever.
bool is_regular_file(std::FILE* f);
// True when the open file f is a terminal or a console, where a person types.
bool is_terminal(std::FILE* f);
// True when path names the same file as the open file f, through any link.
bool same_file(const char* path, std::FILE* f);
// True when f is a regular file and path names it (standard output
// appended to a log, say); false for pipes and terminals.
bool same_regular_file(const char* path, std::FILE* f);
// True when path names the file, pipe or terminal f is open on: what is
// written to one shows in the other. False for other devices (the null
// device), which nobody reads.
bool shares_stream(const char* path, std::FILE* f);
// True when a file, folder or link named path exists, readable or not.
bool name_exists(const char* path);
// Reads from the open input f, in binary mode, what one read gives, as
// read_stdin does: for a pipe, a device or a terminal, whose lines are
// handled as they come. The count, 0 at its end, -1 on error.
long read_some(std::FILE* f, char* buf, std::size_t n);
// The longest name the system takes, in the bytes the tool holds names
// in: POSIX PATH_MAX (4096 on Linux); on Windows 32,767 UTF-16 units,
// which UTF-8 writes in up to three bytes each. A longer name or answer is
// not read into memory.
std::size_t name_max();

bool stdout_is_terminal();
bool stderr_is_terminal();
// True when the open files a and b are one file, pipe or device (the same
// device and inode): standard output and standard error sent to one log.
bool same_stream(std::FILE* a, std::FILE* b);
// Lets a console write whose reader has gone (a closed pipe) fail like any
// other write instead of ending the process.
void survive_broken_console();
// Reads from standard input, in binary mode, what one read gives: up to n
// bytes, as soon as any are there (a typed line, a pipe's chunk). The
// count, 0 at its end, -1 on error.
long read_stdin(char* buf, std::size_t n);
// Waits for one key press on the console itself, not standard input,
// without echo; Ctrl+C counts as a key. Only when someone watches the run:
// standard output is that console (a terminal or a console window) and,
// on POSIX, the tool is in the terminal's foreground. Returns at once
// otherwise: output to a file or a pipe, a background job, no console.
// While it waits, standard error says so (key_wait_note), so that the run
// does not look hung.
void wait_for_key();
constexpr char key_wait_note[] = "scenetween: press a key to close\n";

// The number of CPUs the process may run on (its affinity mask, which
// taskset or a container's cpuset narrows), at least 1.
unsigned usable_cpus();

// Under a limit on the process's address space or data (ulimit -v, -d),
// before any thread starts: the C library keeps one pool of memory for
// all threads. A pool of a thread's own reserves 64 MiB of address space
// (glibc), which a few threads would take from the run itself. Nothing
// changes without a limit, or on Windows.
void fit_memory_pools();
// Before any thread starts: the threads the tool starts get a small stack,
// which is what a limit on the address space counts of them. Windows
// reserves the executable's default, committed as it is used.
void fit_thread_stacks();
// Whether a thread that takes buffers bytes besides its stack fits the
// limit above beside the run itself: the threads together take at most
// half of what is left, and never the last 4 MiB. Always without a limit.
bool thread_fits(std::size_t buffers);
// Of workers merge threads, as many as the limit above leaves room for
// (their stacks and batches) beside the run itself; all without a limit.
unsigned workers_that_fit(unsigned workers);

}  // namespace scenetween::platform
