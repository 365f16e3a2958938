// SPDX-License-Identifier: MIT

#include "option_parser.h"

#include <cstring>

// Each call consumes one argument, or two when an option's value is the argument after it, and
// advances the cursor to match. Returned values point into the argv strings, not to copies.
Argument next_argument(ArgumentCursor& cursor, const OptionForm* forms,
                       std::size_t spec_count) {
  if (cursor.at >= cursor.argc) return {ArgumentKind::kEnd, -1, nullptr};
  const char* arg = cursor.argv[cursor.at++];
  if (!cursor.options_done && std::strcmp(arg, "--") == 0) {
    cursor.options_done = true;
    // Recurses once at most, as options_done is now set; a second "--" comes back as an operand.
    return next_argument(cursor, forms, spec_count);
  }
  if (cursor.options_done || arg[0] != '-' || arg[1] == '\0') {
    return {ArgumentKind::kOperand, -1, arg};
  }
  const char* equals = std::strchr(arg, '=');
  const std::size_t length = equals != nullptr
                                 ? static_cast<std::size_t>(equals - arg)
                                 : std::strlen(arg);
  for (std::size_t i = 0; i < spec_count; ++i) {
    const OptionForm& form = forms[i];
    // Without the length test, "--form" would match "--format" on its first 6 characters.
    if (std::strlen(form.name) != length ||
        std::strncmp(form.name, arg, length) != 0) {
      continue;
    }
    const int option = static_cast<int>(i);
    if (!form.takes_value) {
      if (equals != nullptr) return {ArgumentKind::kUnwantedValue, option, arg};
      return {ArgumentKind::kOption, option, nullptr};
    }
    if (equals != nullptr) return {ArgumentKind::kOption, option, equals + 1};
    if (cursor.at >= cursor.argc) {
      return {ArgumentKind::kMissingValue, option, nullptr};
    }
    // Taken whatever it looks like: after "-o", even "--" becomes the value.
    return {ArgumentKind::kOption, option, cursor.argv[cursor.at++]};
  }
  return {ArgumentKind::kUnknown, -1, arg};
}
