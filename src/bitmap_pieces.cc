// SPDX-License-Identifier: MIT

#include "bitmap_pieces.h"

#include <cstdint>

#include "bitmap_names.h"
#include "block_names.h"

namespace {

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

// Blanks that take `text` to `column`, at least one.
std::string pad(const std::string& text, std::size_t column) {
  return std::string(text.size() < column ? column - text.size() : 1, ' ');
}

}  // namespace

std::string array_declaration(const std::string& symbol,
                              const BitmapShape& shape) {
  std::string size = shape[2] == 0 ? "" : std::to_string(shape[2]);
  return "extern const unsigned char " + symbol + "[" + size + "];\n";
}

bool check_prefix(const std::string& prefix, std::string& problem) {
  bool good = prefix.empty() || !(prefix[0] >= '0' && prefix[0] <= '9');
  for (char c : prefix) good = good && is_word_char(c);
  if (!good) {
    problem = "the prefix '" + prefix +
              "' cannot start a C identifier; give letters, digits and '_', "
              "not a digit first";
    return false;
  }
  if (!prefix.empty() &&
      (prefix[0] == '_' || prefix.find("__") != std::string::npos)) {
    problem = "the prefix '" + prefix +
              "' makes names reserved to the compiler (it starts with '_' or "
              "holds \"__\"); give another";
    return false;
  }
  return true;
}

std::string array_symbol(const std::string& prefix, const std::string& name) {
  return prefix + name + "_data";
}

bool parse_count(const char* text, std::size_t& count) {
  count = 0;
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9' || count > 1000000) return false;
    count = count * 10 + static_cast<std::size_t>(*text - '0');
  }
  return count > 0;
}

std::size_t pieces_needed(std::size_t count, std::size_t piece_size) {
  std::size_t pieces = (count + piece_size - 1) / piece_size;
  return pieces == 0 ? 1 : pieces;
}

bool check_piece_suffix(const std::string& suffix, std::string& problem) {
  if (suffix.empty() || suffix == ".inc" ||
      suffix.find_first_of("/\\") != std::string::npos) {
    problem = "the suffix '" + suffix +
              "' gives no source of its own beside the piece's .inc; give "
              "one such as .c or .cpp";
    return false;
  }
  return true;
}

std::vector<std::size_t> plan_pieces(const std::vector<std::size_t>& sizes,
                                     std::size_t piece_size,
                                     std::size_t piece_bytes,
                                     std::size_t pieces) {
  const std::size_t count = sizes.size();
  std::vector<std::size_t> starts;
  if (piece_size != 0) {
    const std::size_t needed = pieces_needed(count, piece_size);
    if (pieces == 0) pieces = needed;
    if (needed > pieces) return starts;
    for (std::size_t piece = 0; piece <= pieces; ++piece) {
      starts.push_back(piece * piece_size < count ? piece * piece_size : count);
    }
    return starts;
  }
  std::uint64_t total = 0;
  for (std::size_t size : sizes) total += size;
  std::uint64_t used = (total + piece_bytes - 1) / piece_bytes;
  if (used > count) used = count;
  if (used == 0) used = 1;
  if (pieces == 0) pieces = static_cast<std::size_t>(used);
  if (used > pieces) used = pieces;
  // A bitmap goes to the piece that holds the middle of its data, so that
  // the pieces share the data evenly, bitmaps whole.
  starts.assign(pieces + 1, count);
  std::uint64_t before = 0;
  std::size_t piece = 0;
  starts[0] = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t middle = 2 * before + sizes[i];
    std::uint64_t its_piece = total == 0 ? 0 : used * middle / (2 * total);
    if (its_piece >= used) its_piece = used - 1;
    while (piece < its_piece) starts[++piece] = i;
    before += sizes[i];
  }
  return starts;
}

std::string piece_inc_name(std::size_t piece) {
  return "piece" + std::to_string(piece) + ".inc";
}

std::string piece_source_name(std::size_t piece, const std::string& suffix) {
  return "piece" + std::to_string(piece) + suffix;
}

std::string piece_heading(std::size_t first, std::size_t count) {
  return "/* Made by vornix-bitmaps, do not edit: the arrays of " +
         (count == 0 ? std::string("no bitmap")
                     : "the bitmaps " + std::to_string(first) + " to " +
                           std::to_string(first + count - 1)) +
         " of the list\n   (counted from 0). */\n";
}

std::string piece_source(const std::vector<std::string>& symbols,
                         const std::vector<BitmapShape>& shapes,
                         std::size_t first, std::size_t count,
                         const std::string& inc, const std::string& byte) {
  std::string text = piece_heading(first, count);
  if (count == 0) {
    // ISO C wants a declaration in every unit.
    return text + "typedef int vornix_no_bitmaps_in_this_piece;\n";
  }
  return text + compiled_arrays(symbols, shapes, first, count, inc,
                                "vornix-bitmaps", byte);
}

std::string compiled_arrays(const std::vector<std::string>& symbols,
                            const std::vector<BitmapShape>& shapes,
                            std::size_t first, std::size_t count,
                            const std::string& inc, const std::string& maker,
                            const std::string& byte) {
  std::string text;
  bool empty_array = false;
  std::string declarations;
  std::string block_names;
  for (std::size_t i = 0; i < count; ++i) {
    declarations += array_declaration(symbols[first + i], shapes[first + i]);
    block_names += "#define " + block_name(i) + " " + symbols[first + i] + "\n";
    empty_array = empty_array || shapes[first + i][2] == 0;
  }
  if (empty_array) {
    // The block of a bitmap without data is a zero-length array with an
    // empty initialiser, which GCC and Clang take as an extension.
    text +=
        "#if defined(__GNUC__)\n"
        "#pragma GCC diagnostic ignored \"-Wpedantic\"\n"
        "#endif\n";
  }
  return text + kCBegin + declarations + kCEnd + "#undef BYTE\n" + byte +
         block_names + "#include \"" + inc + "\"\n" +
         block_check(
             shapes, first, count,
             inc + " was not made with this source: run " + maker + " again");
}

std::string array_byte_definition(std::size_t align,
                                  const std::string& attribute) {
  const std::string rest =
      "const unsigned char" + (attribute.empty() ? "" : " " + attribute) + "\n";
  if (align <= 1) return "#define BYTE " + rest;
  const std::string n = std::to_string(align);
  return "#if defined(__GNUC__)\n#define BYTE __attribute__((aligned(" + n +
         "))) " + rest +
         "#elif defined(_MSC_VER)\n#define BYTE __declspec(align(" + n + ")) " +
         rest +
         "#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L\n"
         "#define BYTE _Alignas(" +
         n + ") " + rest +
         "#elif defined(__cplusplus) && __cplusplus >= 201103L\n"
         "#define BYTE alignas(" +
         n + ") " + rest +
         "#else\n#error \"vornix-bitmaps: this compiler cannot be asked to "
         "align "
         "the arrays; give --align 1\"\n#endif\n";
}

std::string arrays_header(const std::vector<std::string>& names,
                          const std::vector<std::string>& symbols,
                          const std::vector<BitmapShape>& shapes,
                          const std::string& set, const HeaderFacts& facts) {
  const bool raw = !names.empty() && facts.raw_sizes.size() == names.size();
  const std::size_t column = macro_column(names, raw);
  std::string text =
      "/* Made by vornix-bitmaps, do not edit: the bitmaps the build compiles\n"
      "   into this target, in the order of its list. */\n"
      "#ifndef VORNIX_BITMAP_ARRAYS_H_\n#define VORNIX_BITMAP_ARRAYS_H_\n\n";
  text += kCBegin;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += array_declaration(symbols[i], shapes[i]);
  }
  text += kCEnd;
  text += '\n';
  text += layout_constants(facts);
  std::string entries;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const std::string values[] = {symbols[i], std::to_string(shapes[i][0]),
                                  std::to_string(shapes[i][1]),
                                  std::to_string(shapes[i][2])};
    const char* const suffixes[] = {"_bitmap", "_width", "_height", "_size"};
    for (int field = 0; field < 4; ++field) {
      std::string macro = name + suffixes[field];
      text += "#define " + macro + pad(macro, column) + values[field] + "\n";
    }
    text += fact_defines(name, i, column, facts);
    entries += i == 0 ? "  X(" : " \\\n  X(";
    entries += name;
    for (const char* suffix : suffixes) {
      entries.append(", ").append(name).append(suffix);
    }
    entries += ')';
  }
  text += "#define VORNIX_BITMAP_COUNT " + std::to_string(names.size()) +
          "\n#define VORNIX_BITMAPS(X) \\\n" + entries + "\n" +
          part_tables(names, facts.parts) + set_macros(set) + "\n#endif\n";
  return text;
}
