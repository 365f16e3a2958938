// SPDX-License-Identifier: MIT
// What differs between operating systems: the start of the process, opening
// a file by name, and replacing the include file. Each platform has one
// implementation file (platform_posix.cc, platform_win32.cc); the rest of the
// program is the same everywhere.
#ifndef VORNIX_PLATFORM_H_
#define VORNIX_PLATFORM_H_

#include <cstdio>

// Readies the process before anything is opened. Standard input, output and
// error are open afterwards: one that was closed is taken by a file that
// refuses to be used, so no file the program opens becomes standard output
// and writing to a closed standard output still fails. Where the system
// delivers arguments in another encoding (Windows), `argv` is replaced by the
// arguments as typed, in UTF-8.
void start_program(int& argc, char**& argv);

// std::fopen() for a name in the encoding start_program() gives.
std::FILE* open_file(const char* name, const char* mode);

// Opens a text stream that will take the place of the file `name` once it is
// complete. Normally this is a new temporary file beside the file `name`
// finally refers to (through symbolic links), named `name` plus
// ".vornix-" and a unique suffix, with the permission bits of the file it
// replaces; until end_output() the file `name` is not touched, and a signal
// that ends the process removes the temporary first. Where `name` cannot be
// replaced (it is, or refers to, something other than a regular file, or no
// file may be created beside it), `name` itself is opened and truncated.
// Returns null when nothing could be opened.
std::FILE* begin_output(const char* name);

// Tells that the output opened by begin_output() is about to grow to `size`
// bytes, so that the file system can reserve the space ahead. A hint: it
// reports nothing and may do nothing.
void reserve_output(std::FILE* out, long long size);

// Flushes and closes the stream that begin_output() opened. Returns true when
// every write, the flush and the close succeeded. After a failure the output
// is discarded: the temporary is removed, or a regular `name` written in
// place is removed; the stream is closed in every case.
bool close_output(std::FILE* out);

// Puts the output that close_output() completed in place of `name` (nothing
// to do when it was written in place). Returns false when that failed; the
// temporary is removed then and `name` is as it was.
bool commit_output();

#endif  // VORNIX_PLATFORM_H_
