// SPDX-License-Identifier: MIT
// What differs between operating systems: the start of the process, opening
// a file by name, a broken pipe, and the system's side of the output that
// output.h describes. Each platform has one implementation file
// (platform_posix.cc, platform_win32.cc); the rest of the program is the
// same everywhere.
#ifndef VORNIX_PLATFORM_H_
#define VORNIX_PLATFORM_H_

#include <cstddef>
#include <cstdio>

#include "output.h"

// Readies the process before anything is opened. Standard input, output and
// error are open afterwards: one that was closed is taken by a descriptor
// that refuses to be used, so writing to a closed standard output still
// fails. Where the system delivers arguments in another encoding (Windows),
// `argv` is replaced by the arguments as typed, in UTF-8. From then on a
// write of the program's own to a broken pipe fails instead of ending the
// process (see end_by_broken_pipe()).
void start_program(int& argc, char**& argv);

// std::fopen() for a name in the encoding start_program() gives. The file
// never takes the place of standard input, output or error.
std::FILE* open_file(const char* name, const char* mode);

// Where a write to a broken pipe would have ended the process had
// start_program() not held that back (POSIX, SIGPIPE not ignored by the
// caller), ends it so now; returns otherwise.
void end_by_broken_pipe();

// The system's side of output.h, which calls these in order: one output at
// a time. open_output_file() returns false, having changed nothing, when no
// output can be made; a text output has CRLF line ends where the system's
// text files do (Windows). write_output_file() writes all `size` bytes, going
// on after interruptions by signals, or returns false. complete_output_file()
// puts the output in place of the name given to open_output_file();
// drop_output_file() removes every trace of it.
bool open_output_file(const char* name, OutputMode mode);
bool write_output_file(const char* bytes, std::size_t size);
OutputResult complete_output_file(bool keep_unchanged);
void drop_output_file();

#endif  // VORNIX_PLATFORM_H_
