// SPDX-License-Identifier: MIT
// The option grammar every program shares: "--opt value" and "--opt=value"
// for an option with a value, a flag alone, "--" ending the options, and
// "-" or anything not starting with '-' an operand.
#ifndef VORNIX_OPTION_PARSER_H_
#define VORNIX_OPTION_PARSER_H_

#include <cstddef>

// One option a program takes: its name as typed ("-o", "--format") and
// whether a value follows it.
struct OptionForm {
  const char* name;
  bool takes_value;
};

enum class ArgumentKind {
  kOption,        // `option` is an index into the forms, `value` its value
  kOperand,       // `value` is the operand
  kEnd,           // no arguments left
  kUnknown,       // `value` is the argument, no option of the forms
  kMissingValue,  // `option` takes a value and none followed
  kUnwantedValue  // `option` is a flag, given "=value"
};

struct Argument {
  ArgumentKind kind;
  int option;
  const char* value;
};

// Walks argv[1] .. argv[argc - 1]; after "--" every argument is an operand.
struct ArgumentCursor {
  int argc;
  char** argv;
  int at = 1;
  bool options_done = false;
};

// The next argument of `cursor` by the options `forms`. Reports nothing.
Argument next_argument(ArgumentCursor& cursor, const OptionForm* forms,
                       std::size_t spec_count);

#endif  // VORNIX_OPTION_PARSER_H_
