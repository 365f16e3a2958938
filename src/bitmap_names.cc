// SPDX-License-Identifier: MIT

#include "bitmap_names.h"

#include <cstdio>
#include <unordered_map>

namespace {

// Macros that GCC, Clang and older Unix compilers define without being
// asked, in their GNU and traditional modes, whose names carry no
// underscore to mark them as the system's. A bitmap of such a name would
// turn into a number wherever an X macro passes the name on.
constexpr const char* kPredefined[] = {
    "linux",  "unix",    "i386",      "i486",    "i586",    "i686",    "sun",
    "sparc",  "mips",    "vax",       "m68k",    "mc68000", "mc68020", "hppa",
    "hp9000", "sgi",     "ultrix",    "ns32000", "pyr",     "sequent", "bsd4_2",
    "gould",  "tahoe",   "interdata", "ibm032",  "u3b",     "u3b2",    "u3b5",
    "u3b15",  "unix_sv", "MIPSEB",    "MIPSEL",  "mc68010", "mc68030", "m88k",
};

// Plain range tests do not depend on the locale, and a byte above 127, negative where char is
// signed, simply counts as no word character.
bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Lowercase only, because the block indexes are printed with %zx, which gives lowercase digits.
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// True for the names bitmap.inc defines as macros: bitmap<hex>Width,
// bitmap<hex>Height and bitmap<hex>Size, for any index.
bool is_block_macro(const std::string& name) {
  const std::string prefix = "bitmap";
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  std::size_t at = prefix.size();
  // The index is padded to two digits, so bitmap05Width is a block macro while bitmap5Width is not
  // and stays free for use as a name.
  std::size_t digits = 0;
  while (at < name.size() && is_hex_digit(name[at])) ++at, ++digits;
  if (digits < 2) return false;
  std::string rest = name.substr(at);
  return rest == "Width" || rest == "Height" || rest == "Size";
}

// kSuffixes and kFields are read with the same index in names_header(), so their order must match:
// _width stands for the block's Width, and _bitmap, with the empty field, for the array itself.
const char* const kSuffixes[] = {"_bitmap", "_width", "_height", "_size"};
const char* const kFields[] = {"", "Width", "Height", "Size"};

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

std::string name_from_path(const std::string& path) {
  std::size_t start = path.find_last_of("/\\");
  start = start == std::string::npos ? 0 : start + 1;
  std::size_t end = path.rfind('.');
  // A dot in a directory name ("a.b/logo") or at the very start of the file name (".bin") begins
  // no extension, so the whole last component is kept.
  if (end == std::string::npos || end <= start) end = path.size();
  std::string name;
  // Only replaced characters form a run: "my- logo" gives my_logo, but an underscore already in
  // the file name ends the run, so "a_-b" gives a__b, which check_names() refuses.
  bool in_run = false;
  for (std::size_t i = start; i < end; ++i) {
    if (is_word_char(path[i])) {
      name += path[i];
      in_run = false;
    } else if (!in_run) {
      name += '_';
      in_run = true;
    }
  }
  if (!name.empty() && is_digit(name[0])) name = "bitmap_" + name;
  return name;
}

bool check_names(const std::vector<std::string>& paths,
                 const std::vector<std::string>& names, std::string& problem) {
  // Every macro the two files define, with the index of the bitmap that
  // defines it (-1: the header's own).
  std::unordered_map<std::string, int> macros;
  // The table is filled from the whole list before any name is checked, so a clash shows in either
  // order: with the names logo and logo_width, logo_width is refused whether it comes first or
  // last.
  macros.emplace("VORNIX_BITMAP_COUNT", -1);
  macros.emplace("VORNIX_BITMAPS", -1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (const char* suffix : kSuffixes) {
      macros.emplace(names[i] + suffix, static_cast<int>(i));
    }
  }
  std::unordered_map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const std::string what = "the name " + quoted(name) + " of " + paths[i];
    const std::string remedy =
        "; rename the file, or give the bitmaps their names (NAMES in CMake, "
        "--name for vornix-bitmaps)";
    // This test comes first because the later ones look at name[0].
    if (name.empty()) {
      problem = paths[i] + " gives no name" + remedy;
      return false;
    }
    bool identifier = !is_digit(name[0]);
    for (char c : name) identifier = identifier && is_word_char(c);
    if (!identifier) {
      problem = what + " is no C identifier" + remedy;
      return false;
    }
    if (name[0] == '_' || name.find("__") != std::string::npos) {
      problem = what +
                " is reserved to the compiler (it starts with '_' or "
                "holds \"__\")" +
                remedy;
      return false;
    }
    // Inside VORNIX_BITMAPS(X) each X token is replaced by the caller's macro, so a bitmap's own
    // name X would be lost from its entry.
    if (name == "X") {
      problem = what + " is the parameter of VORNIX_BITMAPS(X)" + remedy;
      return false;
    }
    for (const char* predefined : kPredefined) {
      if (name == predefined) {
        problem = what + " is a macro that compilers predefine" + remedy;
        return false;
      }
    }
    // Any index is refused, even one beyond this list, so a name does not become invalid when the
    // list grows.
    if (is_block_macro(name)) {
      problem = what + " is a macro of bitmap.inc" + remedy;
      return false;
    }
    auto macro = macros.find(name);
    if (macro != macros.end()) {
      problem = what + " is a macro of bitmap_names.h" +
                (macro->second < 0
                     ? std::string()
                     : ", defined for " +
                           paths[static_cast<std::size_t>(macro->second)]) +
                remedy;
      return false;
    }
    // emplace() leaves an existing entry alone, so on a duplicate it still holds the index of the
    // first file with that name, and the message can give both paths.
    auto other = seen.emplace(name, i);
    if (!other.second) {
      problem = paths[other.first->second] + " and " + paths[i] +
                " both have the name " + quoted(name) + remedy;
      return false;
    }
  }
  return true;
}

std::string names_header(const std::vector<std::string>& names) {
  // The values line up one blank after the longest macro, <name>_height.
  std::size_t longest = 0;
  for (const std::string& name : names) {
    if (name.size() > longest) longest = name.size();
  }
  // sizeof counts the terminating null, which supplies the one blank. With logo as the longest
  // name the column is 4 + 8 = 12: logo_height (11) gets one blank and logo_size (9) three. No
  // macro reaches the column, so the subtraction below cannot wrap.
  const std::size_t column = longest + sizeof "_height";
  std::string defines;
  std::string entries;
  for (std::size_t index = 0; index < names.size(); ++index) {
    // Blocks are named by index as %02x, as bitmap.inc names them.
    char block[32];
    // Two digits are a minimum: index 10 gives bitmap0a and 256 gives bitmap100.
    std::snprintf(block, sizeof block, "bitmap%02zx", index);
    for (int field = 0; field < 4; ++field) {
      std::string macro = names[index] + kSuffixes[field];
      defines += "#define " + macro;
      defines.append(column - macro.size(), ' ');
      defines += block;
      defines += kFields[field];
      defines += '\n';
    }
    // The line continuation goes before each entry but the first, so the last entry ends the macro
    // instead of drawing in the line after it.
    entries += index == 0 ? "" : " \\\n";
    entries += "  X(" + names[index] + ", " + block + ", " + block + "Width, " +
               block + "Height, " + block + "Size)";
  }
  // With no names the count is 0 and the continued line is empty, so VORNIX_BITMAPS(X) expands to
  // nothing.
  return defines + "#define VORNIX_BITMAP_COUNT " +
         std::to_string(names.size()) + "\n#define VORNIX_BITMAPS(X) \\\n" +
         entries + "\n";
}
