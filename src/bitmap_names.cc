// SPDX-License-Identifier: MIT

#include "bitmap_names.h"

#include <string>
#include <string_view>
#include <unordered_map>

#include "block_names.h"
#include "layout_table.h"

namespace {

// Macros that GCC, Clang and older Unix compilers define without being
// asked, in their GNU and traditional modes, whose names carry no
// underscore to mark them as the system's. A bitmap of such a name would
// turn into a number wherever an X macro passes the name on.
constexpr std::string_view kPredefined[] = {
    "linux",  "unix",    "i386",      "i486",    "i586",    "i686",    "sun",
    "sparc",  "mips",    "vax",       "m68k",    "mc68000", "mc68020", "hppa",
    "hp9000", "sgi",     "ultrix",    "ns32000", "pyr",     "sequent", "bsd4_2",
    "gould",  "tahoe",   "interdata", "ibm032",  "u3b",     "u3b2",    "u3b5",
    "u3b15",  "unix_sv", "MIPSEB",    "MIPSEL",  "mc68010", "mc68030", "m88k",
};

// The ranges are compared directly instead of through isalnum(), so the locale has no say, and a
// byte of a UTF-8 sequence is no word character. name_from_path() and identifier_fault() share
// this test and so agree on which characters may stand in a name.
bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The order matters: names_header() walks these by index, giving the first the block's array and
// each later one the entry of kBlockFields one place before it. macro_column() relies on none
// being longer than "_height".
constexpr std::string_view kSuffixes[] = {"_bitmap", "_width", "_height",
                                          "_size"};
// The macros a header defines for a bitmap beyond those of its block.
constexpr std::string_view kFactSuffixes[] = {"_raw_size", "_layout"};
// The macros of the table of an image cut into parts.
constexpr std::string_view kPartSuffixes[] = {"_part_count", "_parts"};

// The macro that stands for the layout `name`: VORNIX_LAYOUT_MONO_PAGES for
// mono-pages.
std::string layout_macro(const char* name) {
  std::string macro = "VORNIX_LAYOUT_";
  for (const char* c = name; *c != '\0'; ++c) {
    // Only '-' and lower-case letters change; digits and the rest pass as they are, so rgb565
    // gives VORNIX_LAYOUT_RGB565. The ranges assume a character set with contiguous letters, as
    // ASCII has.
    macro += *c == '-'                ? '_'
             : *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A')
                                      : *c;
  }
  return macro;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

std::string name_from_path(const std::string& path) {
  std::size_t start = path.find_last_of("/\\");
  start = start == std::string::npos ? 0 : start + 1;
  std::size_t end = path.rfind('.');
  // A dot at or before the start of the last component belongs to a directory or begins a hidden
  // file's name, so it cuts nothing off: "a.d/cat" gives "cat". For ".cat" the whole component
  // stays and becomes "_cat", which check_names() refuses.
  if (end == std::string::npos || end <= start) end = path.size();
  std::string name;
  // True while the last character read was one that cannot stand in a name, so that "a - b.bmp"
  // gives "a_b". An underscore of the file name itself is a word character and ends the run:
  // "a-_b" becomes "a__b", which check_names() refuses.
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
  // A '_' at the end would meet the '_' of <name>_bitmap as "__".
  while (!name.empty() && name.back() == '_') name.pop_back();
  // This comes after the trimming, so a name of which nothing is left stays empty instead of
  // turning into a bare prefix. "3d.bmp" gives "bitmap_3d".
  if (!name.empty() && is_digit(name[0])) name = "bitmap_" + name;
  return name;
}

const char* identifier_fault(const std::string& name) {
  // The test for an empty name comes first and guards name[0]; the later read of name[0] is
  // reached only with a name that passed here.
  bool identifier = !name.empty() && !is_digit(name[0]);
  for (char c : name) identifier = identifier && is_word_char(c);
  if (!identifier) return "is no C identifier";
  if (name[0] == '_' || name.find("__") != std::string::npos) {
    return "is reserved to the compiler (it starts with '_' or holds \"__\")";
  }
  return nullptr;
}

namespace {

// Each name with the index of its first bitmap; the keys view the names.
using FirstIndex = std::unordered_map<std::string_view, std::size_t>;

// Which macro of the headers `name` is: the index of the first bitmap in
// `first` that defines it, -1 for the header's own, -2 for none.
int macro_owner(std::string_view name, const FirstIndex& first) {
  if (name == "VORNIX_BITMAP_COUNT" || name == "VORNIX_BITMAPS") return -1;
  // 14 is the length of the prefix, and must change with it. The test spares ordinary names the
  // building of a macro for each layout row; a name with the prefix that matches no row still goes
  // through the suffix checks below.
  if (name.substr(0, 14) == "VORNIX_LAYOUT_") {
    std::size_t rows = 0;
    const LayoutRow* row = layout_rows(rows);
    for (std::size_t i = 0; i < rows; ++i) {
      if (name == layout_macro(row[i].name)) return -1;
    }
  }
  int owner = -2;
  const auto check = [&](std::string_view suffix) {
    // A name that is nothing but the suffix is passed over, since the bitmap before the suffix
    // would have an empty name.
    if (name.size() <= suffix.size() ||
        name.substr(name.size() - suffix.size()) != suffix) {
      return;
    }
    auto base = first.find(name.substr(0, name.size() - suffix.size()));
    if (base == first.end()) return;
    const int index = static_cast<int>(base->second);
    // More than one suffix can match: with bitmaps "a_raw" at 3 and "a" at 0, "a_raw_size" is
    // first the _size of "a_raw" and then the _raw_size of "a". The lowest index wins, here 0.
    if (owner < 0 || index < owner) owner = index;
  };
  for (std::string_view suffix : kSuffixes) check(suffix);
  // These are checked whether or not the header will give such facts, so whether a name is
  // accepted does not depend on compression or layouts.
  for (std::string_view suffix : kFactSuffixes) check(suffix);
  return owner;
}

// What is wrong with `name` as a bitmap's name, or null when it is fine;
// `owner` is macro_owner() of it.
const char* name_fault(const std::string& name, int owner) {
  // The order of the tests matters: back() needs a name that is not empty, and the general faults
  // are reported before the clashes with particular macros.
  if (name.empty()) return "is empty";
  const char* fault = identifier_fault(name);
  if (fault != nullptr) return fault;
  if (name.back() == '_') {
    return "ends in '_', which makes <name>_bitmap hold \"__\", reserved to "
           "the compiler";
  }
  // Inside VORNIX_BITMAPS(X) the preprocessor would replace such a bitmap's name with the macro
  // the user passes in.
  if (name == "X") return "is the parameter of VORNIX_BITMAPS(X)";
  for (std::string_view predefined : kPredefined) {
    if (name == predefined) return "is a macro that compilers predefine";
  }
  if (is_block_macro(name)) return "is a macro of bitmap.inc";
  // Covers both the header's own macros (-1) and those of a bitmap (an index); check_names() adds
  // the defining file only for the latter.
  if (owner != -2) return "is a macro of bitmap_names.h";
  return nullptr;
}

}  // namespace

bool check_names(const std::vector<std::string>& paths,
                 const std::vector<std::string>& names, std::string& problem) {
  FirstIndex first;
  first.reserve(names.size());
  // The map is complete before the first check, so a clash is found whichever bitmap comes first
  // in the list: "cat_width" is refused even when "cat" follows it. emplace() keeps the first
  // index of a repeated name. The keys view the strings in `names`, which must stay unchanged
  // while the map is in use.
  for (std::size_t i = 0; i < names.size(); ++i) first.emplace(names[i], i);
  const char* const remedy =
      "; rename the file, or give the bitmap another name (RENAME or NAMES "
      "in CMake, --rename or --name for vornix-bitmaps)";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const int owner = macro_owner(name, first);
    const char* fault = name_fault(name, owner);
    if (fault != nullptr) {
      if (name.empty()) {
        problem = paths[i];
        problem += " gives no name";
      } else {
        problem = "the name ";
        problem += quoted(name);
        problem += " of ";
        problem += paths[i];
        problem += ' ';
        problem += fault;
        if (owner >= 0) {
          problem += ", defined for ";
          problem += paths[static_cast<std::size_t>(owner)];
        }
      }
      problem += remedy;
      return false;
    }
    // `first` holds the first bitmap of each name.
    const std::size_t other = first.find(name)->second;
    // The first bearer of a name finds its own index here, so a duplicate is reported at its
    // second occurrence, with both files named.
    if (other != i) {
      problem = paths[other];
      problem += " and ";
      problem += paths[i];
      problem += " both have the name ";
      problem += quoted(name);
      problem += remedy;
      return false;
    }
  }
  return true;
}

bool check_part_names(const std::vector<std::string>& names,
                      const std::vector<std::string>& bitmap_paths,
                      const std::vector<PartTable>& parts,
                      const std::vector<std::string>& paths,
                      std::string& problem) {
  std::unordered_map<std::string, std::size_t> bitmaps;
  bitmaps.reserve(names.size());
  for (std::size_t b = 0; b < names.size(); ++b) bitmaps.emplace(names[b], b);
  std::unordered_map<std::string, std::size_t> tables;
  // `problem` doubles as the stop flag and must be empty on entry: text left in it would end the
  // loop at once and make the function return false. `paths` runs parallel to `parts`, while
  // `bitmap_paths` runs parallel to `names`.
  for (std::size_t i = 0; i < parts.size() && problem.empty(); ++i) {
    auto other = tables.emplace(parts[i].name, i);
    if (!other.second) {
      problem = paths[other.first->second] + " and " + paths[i] +
                " are both cut into the parts of " + quoted(parts[i].name);
      break;
    }
    // An image "cat" cut into parts defines cat_part_count and cat_parts, so a bitmap called
    // "cat_parts" is refused here. check_names() does not look at these two suffixes.
    for (std::string_view suffix : kPartSuffixes) {
      const std::string macro = parts[i].name + std::string(suffix);
      auto bitmap = bitmaps.find(macro);
      if (bitmap == bitmaps.end()) continue;
      problem =
          "the name " + quoted(macro) + " of " + bitmap_paths[bitmap->second] +
          " is a macro of bitmap_names.h, defined for the parts of " + paths[i];
      // Leaves only the loop over the suffixes; the outer loop then stops because `problem` is
      // set.
      break;
    }
  }
  if (problem.empty()) return true;
  problem +=
      "; rename the file, or give the bitmap another name (RENAME or NAMES in "
      "CMake, "
      "--rename or --name for vornix-bitmaps)";
  return false;
}

std::string part_name(const std::string& image, int number) {
  return image + "_" + std::to_string(number);
}

std::string layout_constants(const HeaderFacts& facts) {
  if (facts.layouts.empty()) return "";
  std::size_t rows = 0;
  const LayoutRow* row = layout_rows(rows);
  std::string text;
  // Each row gets its constant, used or not, and its value is its position plus one. A row
  // inserted in the middle of the table therefore renumbers those after it. No layout gets 0, the
  // value an undefined macro has in #if.
  for (std::size_t i = 0; i < rows; ++i) {
    text += "#define " + layout_macro(row[i].name) + " " +
            std::to_string(i + 1) + "\n";
  }
  return text;
}

std::string fact_defines(const std::string& name, std::size_t index,
                         std::size_t column, const HeaderFacts& facts) {
  std::string text;
  // An empty list of facts fails the bounds test, so a header without compression or images gets
  // no line here.
  if (index < facts.raw_sizes.size()) {
    text += raw_size_define(name, column, facts.raw_sizes[index]);
  }
  if (index < facts.layouts.size() && facts.layouts[index] != nullptr) {
    const std::string macro = name + "_layout";
    text += "#define " + macro;
    // The comparison comes before the subtraction because the sizes are unsigned and would wrap; a
    // macro too long for the column still gets one blank.
    text.append(column > macro.size() ? column - macro.size() : 1, ' ');
    text += layout_macro(facts.layouts[index]) + "\n";
  }
  return text;
}

std::string part_tables(const std::vector<std::string>& names,
                        const std::vector<PartTable>& parts) {
  std::string text;
  for (const PartTable& table : parts) {
    text += "#define " + table.name + "_part_count " +
            std::to_string(table.details.size()) + "\n#define " + table.name +
            "_parts(X)";
    for (std::size_t i = 0; i < table.details.size(); ++i) {
      // The parts of an image must have consecutive indexes in `names`. With first 2 and details 0
      // and 8, the entries are X(names[2], 0) and X(names[3], 8). Each entry begins by continuing
      // the line before it, so the last one ends the macro without a stray backslash.
      text += " \\\n  X(" + names[table.first + i] + ", " +
              std::to_string(table.details[i]) + ")";
    }
    text += '\n';
  }
  return text;
}

std::string set_macros(const std::string& set) {
  if (set.empty()) return "";
  // The set's name goes unescaped into both a macro name and a string literal, so it must consist
  // of characters that can stand in an identifier; nothing here checks that.
  return "#define VORNIX_SET_" + set + " 1\n#define VORNIX_BITMAP_SET \"" +
         set + "\"\n";
}

bool apply_renames(const std::vector<std::string>& paths,
                   const std::vector<std::string>& renames,
                   std::vector<std::string>& names, std::string& problem) {
  // Each rename sees the results of those before it: a=b, then b=c, turns "a" into "c". To swap
  // "a" and "b", go through a third name, since after a=b two bitmaps are called "b" and b=a is
  // refused. On failure the renames already done stay in `names`.
  for (const std::string& rename : renames) {
    const std::size_t equals = rename.find('=');
    // The first '=' splits the text, so "a=b=c" asks for the new name "b=c", which check_names()
    // later refuses.
    if (equals == 0 || equals == std::string::npos ||
        equals + 1 == rename.size()) {
      problem = "--rename " + rename + ": give OLD=NEW, both names";
      return false;
    }
    const std::string old_name = rename.substr(0, equals);
    // names.size() stands for "not found yet". The search runs on after a match in order to catch
    // a second bitmap of the same name.
    std::size_t found = names.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] != old_name) continue;
      if (found != names.size()) {
        problem = "--rename " + rename + ": " + paths[found] + " and " +
                  paths[i] + " both have the name " + quoted(old_name) +
                  "; give every bitmap its name with --name";
        return false;
      }
      found = i;
    }
    if (found == names.size()) {
      problem = "--rename " + rename + ": no bitmap has the name " +
                quoted(old_name) +
                "; the parts of an image are renamed with it, by the image's "
                "name";
      return false;
    }
    names[found] = rename.substr(equals + 1);
  }
  return true;
}

std::size_t macro_column(const std::vector<std::string>& names,
                         bool raw_sizes) {
  std::size_t longest = 0;
  for (const std::string& name : names) {
    if (name.size() > longest) longest = name.size();
  }
  // sizeof counts the terminating null, which supplies the one blank after the longest macro. For
  // "cat" alone the column is 3 + 8 = 11, or 3 + 10 = 13 with raw sizes. The text "#define " is
  // not counted.
  return longest + (raw_sizes ? sizeof "_raw_size" : sizeof "_height");
}

std::string raw_size_define(const std::string& name, std::size_t column,
                            std::uint64_t raw_size) {
  const std::string macro = name + "_raw_size";
  std::string line = "#define " + macro;
  line.append(column > macro.size() ? column - macro.size() : 1, ' ');
  return line + std::to_string(raw_size) + "\n";
}

std::string names_header(const std::vector<std::string>& names,
                         const std::vector<BitmapShape>& shapes,
                         const std::string& set, const HeaderFacts& facts) {
  const bool raw = !names.empty() && facts.raw_sizes.size() == names.size();
  const std::size_t column = macro_column(names, raw);
  std::string defines = layout_constants(facts);
  std::string entries;
  // About the bytes of a bitmap's lines, so that the text grows once.
  defines.reserve(defines.size() + names.size() * (4 * column + 80));
  entries.reserve(names.size() * (2 * column + 60));
  const bool facts_given = !facts.raw_sizes.empty() || !facts.layouts.empty();
  for (std::size_t index = 0; index < names.size(); ++index) {
    for (int field = 0; field < 4; ++field) {
      defines.append("#define ").append(names[index]).append(kSuffixes[field]);
      // This subtraction has no guard: `column` must come from macro_column() over the same names,
      // which leaves at least one blank after the longest of the four suffixes. A longer suffix
      // would make the unsigned result wrap.
      defines.append(column - names[index].size() - kSuffixes[field].size(),
                     ' ');
      append_block_name(defines, index);
      if (field > 0) defines += kBlockFields[field - 1];
      defines += '\n';
    }
    if (facts_given)
      defines += fact_defines(names[index], index, column, facts);
    // The first entry needs no continuation, because the line that opens VORNIX_BITMAPS(X) below
    // already ends in a backslash.
    entries += index == 0 ? "" : " \\\n";
    entries.append("  X(").append(names[index]).append(", ");
    append_block_name(entries, index);
    for (std::string_view field : kBlockFields) {
      entries += ", ";
      append_block_name(entries, index);
      entries += field;
    }
    entries += ')';
  }
  // After bitmap.inc, its blocks must be those this header was made for;
  // before it, the same definitions make any other value of bitmap.inc's a
  // redefinition, which every compiler reports.
  std::string definitions;
  definitions.reserve(shapes.size() * 80);
  for (std::size_t index = 0; index < shapes.size(); ++index) {
    // The numbers in a shape must stand in the order of kBlockFields, as the two are paired by
    // index.
    for (std::size_t field = 0; field < 3; ++field) {
      definitions += "#define ";
      append_block_name(definitions, index);
      definitions.append(kBlockFields[field]).append(" ");
      append_number(definitions, shapes[index][field]);
      definitions += '\n';
    }
  }
  defines += "#define VORNIX_BITMAP_COUNT ";
  append_number(defines, names.size());
  defines.append("\n#define VORNIX_BITMAPS(X) \\\n").append(entries);
  defines.append("\n").append(part_tables(names, facts.parts));
  // Whether the first field of block 0 is defined tells if bitmap.inc came before this header. If
  // so, the check on `shapes` is compiled; if not, the definitions built above are.
  defines.append(set_macros(set)).append("#ifdef ");
  append_block_name(defines, 0);
  defines.append(kBlockFields[0]).append("\n");
  defines.append(block_check(shapes, 0, shapes.size(),
                             "bitmap_names.h was not made with the bitmap.inc "
                             "included before it: run vornix-bitmaps again"));
  defines.append("#else\n").append(definitions).append("#endif\n");
  return defines;
}
