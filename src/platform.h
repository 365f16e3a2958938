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
#include <string>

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

// The system's side of output.h: any number of outputs at once, each an
// OutputFile made by open_output_file() and ended by close_output_file().
// Every temporary is registered once, and removed by one cleanup that runs
// on exit and on every signal that ends the process.
//
// open_output_file() returns null, having changed nothing, with errno set,
// when no output can be made for `name`; a text output has CRLF line ends
// where the system's text files do (Windows). With `keep_unchanged` an
// existing file may be compared with the new bytes as they come, its
// replacement made only once one differs (POSIX). write_output_file() writes
// all `size` bytes, going on after interruptions by signals, or returns false;
// `lasting` bytes stay where they are until the output is closed, and may be
// kept by their pointer.
// ready_output_file() does everything that can fail short of replacing the
// file: gives back space reserved ahead, compares with the file when
// `keep_unchanged` (kUnchanged: the file holds these bytes and stays),
// gives the new file the old one's permission bits and a name beside it;
// kReplaced means ready to be placed. place_output_file() puts a ready
// output in place of its file; the caller holds the ending signals back
// around it. close_output_file() removes every trace of an output not
// placed, then frees it.
OutputFile* open_output_file(const char* name, OutputMode mode,
                             bool keep_unchanged);
bool write_output_file(OutputFile& file, const char* bytes, std::size_t size,
                       bool lasting);
OutputResult ready_output_file(OutputFile& file, bool keep_unchanged);
bool place_output_file(OutputFile& file);
void close_output_file(OutputFile* file);

// Holds back the signals (POSIX) or console events (Windows) that would end
// the process, until as many release_ending_signals() as holds; one that
// arrived meanwhile then takes effect, the cleanup first. Nested holds are
// fine.
void hold_ending_signals();
void release_ending_signals();

// Creates the file `name` if it is missing and locks it for the rest of the
// process, waiting while another process holds it; `waiting` is called once
// before a wait. The file is never removed: a lock file that goes away
// while one process waits on it would let a third take a new one at once.
// Returns false, with errno set, when it cannot be opened or locked.
bool lock_for_process(const char* name, void (*waiting)(const char* name));

// True when `a` and `b` both name existing files and they are one file (the
// same name, a hard link, a symbolic link to it); false otherwise, also when
// either cannot be looked at.
bool same_existing_file(const char* a, const char* b);

// Tells the system that the `size` bytes at `memory`, newly allocated, are
// about to be written from start to end, so that it may ready their pages
// at once rather than one fault at a time; nothing where it cannot.
void ready_memory(void* memory, std::size_t size);

// `path` as an absolute name, for a tool that runs in another directory;
// empty, with errno set, when the current directory cannot be named.
std::string absolute_path(const std::string& path);

#endif  // VORNIX_PLATFORM_H_
