// What differs between POSIX and Windows: files, the console and the key
// wait. Everything else in the tool is plain standard C++.
#pragma once

#include <cstddef>
#include <cstdio>

namespace scenetween::platform {

// Opens an input scene or list file for reading; the reader does the text
// mode conversions itself, so the file is opened in binary mode. Null on
// failure.
std::FILE* open_input(const char* name);
// Opens (creates or empties) the output scene in the platform's text mode.
std::FILE* open_output(const char* name);
// True when the open file f is a directory.
bool is_directory(std::FILE* f);
// True when path names the same file as the open file f, through any link.
bool same_file(const char* path, std::FILE* f);
// True when f is a regular file and path names it (standard output
// appended to a log, say); false for pipes and terminals.
bool same_regular_file(const char* path, std::FILE* f);

bool stdout_is_terminal();
// Lets a console write whose reader has gone (a closed pipe) fail like any
// other write instead of ending the process.
void survive_broken_console();
// Reads from standard input, in binary mode, what one read gives: up to n
// bytes, as soon as any are there (a typed line, a pipe's chunk). The
// count, 0 at its end, -1 on error.
long read_stdin(char* buf, std::size_t n);
// Waits for one key press on the console itself, not standard input,
// without echo; Ctrl+C counts as a key. Returns at once without a console.
void wait_for_key();

}  // namespace scenetween::platform
