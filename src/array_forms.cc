// SPDX-License-Identifier: MIT

#include "array_forms.h"

#include <initializer_list>
#include <iterator>
#include <string_view>

#include "bitmap_pieces.h"

namespace {

constexpr const char* kFormNames[] = {"text", "string", "bytes", "incbin",
                                      "embed"};

// Bytes of a C string literal on a line, and of a .byte line.
constexpr std::size_t kStringLine = 64;
constexpr std::size_t kByteLine = 32;

// The text that stands for each byte inside a C string literal: printable
// ASCII as it is, but for '"', '\\' and '?' (which could start a trigraph),
// and every other byte as three octal digits, which no following digit can
// continue (a hex escape would take one).
struct StringEscapes {
  char text[256][5];
  unsigned char length[256];
};

constexpr StringEscapes make_string_escapes() {
  StringEscapes escapes{};
  for (int c = 0; c < 256; ++c) {
    char* out = escapes.text[c];
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out[0] = static_cast<char>(c);
      escapes.length[c] = 1;
    } else {
      out[0] = '\\';
      out[1] = static_cast<char>('0' + (c >> 6));
      out[2] = static_cast<char>('0' + ((c >> 3) & 7));
      out[3] = static_cast<char>('0' + (c & 7));
      escapes.length[c] = 4;
    }
  }
  return escapes;
}

constexpr StringEscapes kStringEscapes = make_string_escapes();

// Appends `parts` to `text`, one after the other.
void add(std::string& text, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) text.append(part);
}

// `bytes` as C string literals, one a line, that join into one; no line
// break after the last.
void append_string(std::string& text, const unsigned char* bytes,
                   std::size_t size) {
  for (std::size_t at = 0; at < size; at += kStringLine) {
    const std::size_t end = at + kStringLine < size ? at + kStringLine : size;
    text += '"';
    for (std::size_t i = at; i < end; ++i) {
      text.append(kStringEscapes.text[bytes[i]],
                  kStringEscapes.length[bytes[i]]);
    }
    text += end < size ? "\"\n" : "\"";
  }
}

// `text` for the assembler, inside a C string literal: a byte the
// assembler's strings or C's would read otherwise as three octal digits
// after a backslash, which C's literal gives as "\\".
std::string assembler_string(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      out += "\\\\";
      out += static_cast<char>('0' + (c >> 6));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
    }
  }
  return out;
}

// A number that changes with any change of the bytes of a piece: the build
// recompiles a source that reads its data from a file only when the source
// itself changes, and a compiler cache may look at the source alone. Each
// step is a bijection of the state for a given word, so a change of any
// single word always shows.
std::uint64_t data_hash(const std::vector<BitmapShape>& shapes,
                        std::size_t first, std::size_t count,
                        const std::vector<const unsigned char*>& data) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  const std::uint64_t prime = 0x100000001b3u;
  for (std::size_t i = first; i < first + count; ++i) {
    const unsigned char* bytes = data[i];
    const std::size_t size = shapes[i][2];
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
      std::uint64_t word = 0;
      for (int k = 0; k < 8; ++k) {
        word |=
            static_cast<std::uint64_t>(bytes[at + static_cast<std::size_t>(k)])
            << (8 * k);
      }
      hash = (hash ^ word) * prime;
    }
    std::uint64_t tail = 0;
    for (int k = 0; at < size; ++at, ++k) {
      tail |= static_cast<std::uint64_t>(bytes[at]) << (8 * k);
    }
    hash = (hash ^ tail) * prime;
    hash = (hash ^ size) * prime;
  }
  return hash;
}

std::string hex64(std::uint64_t value) {
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) {
    text[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 15];
  }
  return text;
}

std::string declarations(const std::vector<std::string>& symbols,
                         const std::vector<BitmapShape>& shapes,
                         std::size_t first, std::size_t count) {
  std::string text = kCBegin;
  for (std::size_t i = first; i < first + count; ++i) {
    text += array_declaration(symbols[i], shapes[i]);
  }
  return text + kCEnd;
}

// The lines that keep -Wpedantic quiet about the forms: long strings (also
// the assembler's) are past the length ISO C promises to take; a string
// that fills its array exactly is C's own rule, which newer compilers warn
// of; #embed is C23; a bitmap without data is a zero-length array, as in
// bitmap.inc. The first two lines keep older compilers quiet about the
// warnings they do not know.
std::string quiet_lines(ArrayForm form, bool empty_array) {
  std::string text =
      "#if defined(__GNUC__)\n"
      "#pragma GCC diagnostic ignored \"-Wpragmas\"\n"
      "#pragma GCC diagnostic ignored \"-Wunknown-warning-option\"\n"
      "#pragma GCC diagnostic ignored \"-Woverlength-strings\"\n";
  if (form == ArrayForm::kString) {
    text +=
        "#pragma GCC diagnostic ignored "
        "\"-Wunterminated-string-initialization\"\n";
  }
  if (form == ArrayForm::kEmbed) {
    text += "#pragma GCC diagnostic ignored \"-Wc23-extensions\"\n";
  }
  if (empty_array) text += "#pragma GCC diagnostic ignored \"-Wpedantic\"\n";
  return text + "#endif\n";
}

// The C forms: each array defined with BYTE, from a string or #embed.
std::string c_arrays(ArrayForm form, const std::vector<std::string>& symbols,
                     const std::vector<BitmapShape>& shapes, std::size_t first,
                     std::size_t count,
                     const std::vector<const unsigned char*>& data,
                     const ArrayPlace& place, const std::string& data_file) {
  bool empty_array = false;
  std::size_t total = 0;
  for (std::size_t i = first; i < first + count; ++i) {
    empty_array = empty_array || shapes[i][2] == 0;
    total += shapes[i][2];
  }
  std::string text = quiet_lines(form, empty_array);
  text += declarations(symbols, shapes, first, count);
  if (form == ArrayForm::kEmbed) {
    text += "typedef int vornix_piece_data_" +
            hex64(data_hash(shapes, first, count, data)) + ";\n";
  }
  text += "#undef BYTE\n" + place.byte;
  text.reserve(text.size() + total * 3 + count * 64);
  std::size_t offset = 0;
  for (std::size_t i = first; i < first + count; ++i) {
    const std::size_t size = shapes[i][2];
    add(text, {"BYTE ", symbols[i], "[", std::to_string(size), "] ="});
    if (size == 0) {
      text += " {};\n";
    } else if (form == ArrayForm::kString) {
      text += '\n';
      append_string(text, data[i], size);
      text += ";\n";
    } else {
      const std::string at = std::to_string(offset);
      const std::string length = std::to_string(size);
      add(text, {" {\n#if defined(__clang__)\n#embed \"", data_file,
                 "\" clang::offset(", at, ") limit(", length,
                 ")\n#else\n#embed \"", data_file, "\" gnu::offset(", at,
                 ") limit(", length, ")\n#endif\n};\n"});
    }
    offset += size;
  }
  return text;
}

// The assembler forms: each array in a section of its own (as the
// compiler's -fdata-sections would place it) or in the options' section,
// read-only, global, with its size and alignment.
std::string assembler_arrays(ArrayForm form,
                             const std::vector<std::string>& symbols,
                             const std::vector<BitmapShape>& shapes,
                             std::size_t first, std::size_t count,
                             const std::vector<const unsigned char*>& data,
                             const ArrayPlace& place,
                             const std::string& data_file) {
  std::string text = quiet_lines(form, false) +
                     declarations(symbols, shapes, first, count) + "__asm__(\n";
  if (form == ArrayForm::kIncbin) {
    text += "    \"/* the data " +
            hex64(data_hash(shapes, first, count, data)) + " */\\n\"\n";
  }
  const std::string file = assembler_string(data_file);
  std::size_t offset = 0;
  for (std::size_t i = first; i < first + count; ++i) {
    const std::string& symbol = symbols[i];
    const std::size_t size = shapes[i][2];
    const std::string section = place.section.empty()
                                    ? ".rodata." + symbol
                                    : assembler_string(place.section);
    add(text,
        {"    \"\\t.pushsection \\\"", section, "\\\", \\\"a\\\"\\n\"\n"});
    if (place.align > 1) {
      add(text, {"    \"\\t.balign ", std::to_string(place.align), "\\n\"\n"});
    }
    add(text, {"    \"\\t.globl ", symbol, "\\n\"\n    \"\\t.type ", symbol,
               ", %object\\n\"\n    \"", symbol, ":\\n\"\n"});
    if (size != 0 && form == ArrayForm::kIncbin) {
      add(text,
          {"    \"\\t.incbin \\\"", file, "\\\", ", std::to_string(offset),
           ", ", std::to_string(size), "\\n\"\n"});
    }
    for (std::size_t at = 0; form == ArrayForm::kBytes && at < size;
         at += kByteLine) {
      const std::size_t end = at + kByteLine < size ? at + kByteLine : size;
      text += "    \"\\t.byte ";
      for (std::size_t k = at; k < end; ++k) {
        text += std::to_string(data[i][k]);
        text += k + 1 < end ? "," : "\\n\"\n";
      }
    }
    add(text, {"    \"\\t.size ", symbol, ", ", std::to_string(size),
               "\\n\"\n    \"\\t.popsection\\n\"\n"});
    offset += size;
  }
  return text + ");\n";
}

}  // namespace

bool parse_array_form(const std::string& text, ArrayForm& form) {
  for (std::size_t i = 0; i < std::size(kFormNames); ++i) {
    if (text == kFormNames[i]) {
      form = static_cast<ArrayForm>(i);
      return true;
    }
  }
  return false;
}

bool form_reads_data_file(ArrayForm form) {
  return form == ArrayForm::kIncbin || form == ArrayForm::kEmbed;
}

bool check_array_form(ArrayForm form, bool attribute, const std::string& suffix,
                      std::string& problem) {
  const bool assembler =
      form == ArrayForm::kBytes || form == ArrayForm::kIncbin;
  if (assembler && attribute) {
    problem =
        "the assembler forms place the arrays by --align and --section "
        "alone and cannot carry attribute text; give --array-form text, "
        "string or embed with --array-attribute";
    return false;
  }
  if ((form == ArrayForm::kString || form == ArrayForm::kEmbed) &&
      suffix != ".c") {
    problem = std::string(form == ArrayForm::kString
                              ? "the string form is C (C++ keeps a string's "
                                "closing NUL)"
                              : "the embed form is C23's (C++ has no #embed)") +
              ", and the pieces are " + suffix +
              "; give --piece-suffix .c or another form";
    return false;
  }
  return true;
}

std::string form_arrays(ArrayForm form, const std::vector<std::string>& symbols,
                        const std::vector<BitmapShape>& shapes,
                        std::size_t first, std::size_t count,
                        const std::vector<const unsigned char*>& data,
                        const ArrayPlace& place, const std::string& data_file) {
  if (form == ArrayForm::kString || form == ArrayForm::kEmbed) {
    return c_arrays(form, symbols, shapes, first, count, data, place,
                    data_file);
  }
  return assembler_arrays(form, symbols, shapes, first, count, data, place,
                          data_file);
}

std::string piece_data(ArrayForm form, const std::vector<BitmapShape>& shapes,
                       std::size_t first, std::size_t count,
                       const std::vector<const unsigned char*>& data) {
  if (!form_reads_data_file(form)) {
    return "/* Made by vornix-bitmaps: the arrays of this piece are in its "
           "source. */\n";
  }
  std::string bytes;
  for (std::size_t i = first; i < first + count; ++i) {
    bytes.append(reinterpret_cast<const char*>(data[i]), shapes[i][2]);
  }
  return bytes;
}
