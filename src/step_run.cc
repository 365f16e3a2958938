// SPDX-License-Identifier: MIT

#include "step_run.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "array_forms.h"
#include "bitmap_names.h"
#include "bitmap_pieces.h"
#include "image.h"
#include "platform.h"
#include "preview.h"
#include "step_outputs.h"
#include "step_paths.h"
#include "step_read.h"
#include "step_report.h"
#include "step_shadow.h"

namespace {

// The names of the files: each one's --name, or the one its path gives,
// then --rename; those of the files that give one bitmap each checked by
// the names rule before any is read. Reports and returns false on a
// refused one.
bool name_inputs(const StepOptions& options, std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const StepInputName& input : options.inputs) {
    paths.push_back(input.path);
    names.push_back(input.name.empty() ? name_from_path(input.path)
                                       : input.name);
  }
  std::string problem;
  if (!apply_renames(paths, options.renames, names, problem)) {
    step_error(problem);
    return false;
  }
  std::vector<std::string> whole_paths;
  std::vector<std::string> whole_names;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const StepInputName& input = options.inputs[i];
    if (options.images[input.image].parts.kind != PartKind::kWhole &&
        is_converted(input)) {
      continue;
    }
    whole_paths.push_back(paths[i]);
    whole_names.push_back(names[i]);
  }
  if (!check_names(whole_paths, whole_names, problem)) {
    step_error(problem);
    return false;
  }
  return true;
}

// The names of the bitmaps of `data`: a whole file's, or for each part of
// an image a name made from the image's (part_name()), and the tables of
// the parts; checked by the names rule. Reports and returns false on a
// refused one.
bool name_bitmaps(const StepOptions& options, const StepData& data,
                  const std::vector<std::string>& input_names,
                  std::vector<std::string>& names,
                  std::vector<PartTable>& parts) {
  names.reserve(data.bitmaps.size());
  for (std::size_t i = 0; i < data.bitmaps.size(); ++i) {
    const StepBitmap& bitmap = data.bitmaps[i];
    const std::string& name = input_names[bitmap.input];
    if (bitmap.part < 0) {
      names.push_back(name);
      continue;
    }
    names.push_back(part_name(name, bitmap.part));
    if (i == 0 || data.bitmaps[i - 1].input != bitmap.input) {
      parts.push_back({name, i, {}});
    }
    parts.back().details.push_back(bitmap.detail);
  }
  // Without parts these are the names name_inputs() checked, or fewer.
  if (parts.empty()) return true;
  std::vector<std::string> paths;
  std::vector<std::string> part_paths;
  paths.reserve(data.bitmaps.size());
  for (const StepBitmap& bitmap : data.bitmaps) {
    const std::string& path = options.inputs[bitmap.input].path;
    paths.push_back(bitmap.part < 0
                        ? path
                        : path + " (part " + std::to_string(bitmap.part) + ")");
  }
  part_paths.reserve(parts.size());
  for (const PartTable& table : parts) {
    part_paths.push_back(options.inputs[data.bitmaps[table.first].input].path);
  }
  std::string problem;
  if (!check_names(paths, names, problem) ||
      !check_part_names(names, paths, parts, part_paths, problem)) {
    step_error(problem);
    return false;
  }
  return true;
}

struct NamedOutput {
  std::string path;
  std::string what;
};

// Refuses two outputs that are one file, whatever the spelling.
bool check_outputs(const std::vector<NamedOutput>& outputs) {
  std::vector<std::string> keys;
  keys.reserve(outputs.size());
  DirectoryKeys dirs;
  for (const NamedOutput& output : outputs) {
    keys.push_back(same_file_key_in(output.path, dirs));
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (keys[i] != keys[j]) continue;
      step_error(outputs[i].path + " would be both " + outputs[j].what +
                 " and " + outputs[i].what +
                 "; give each output a file of its own");
      return false;
    }
  }
  return true;
}

std::vector<NamedOutput> fixed_outputs(const StepOptions& options) {
  std::vector<NamedOutput> outputs;
  if (!options.compile) {
    outputs.push_back({options.dir + "/bitmap.inc", "bitmap.inc"});
    outputs.push_back({options.header, "the names header"});
  } else {
    outputs.push_back({options.header, "the arrays header"});
  }
  for (Target target : options.targets) {
    outputs.push_back({options.dir + "/" + target_file(target),
                       std::string("the header ") + target_file(target)});
  }
  if (!options.stamp.empty()) outputs.push_back({options.stamp, "the stamp"});
  return outputs;
}

std::vector<BitmapShape> shapes_of(const StepData& data) {
  std::vector<BitmapShape> shapes;
  for (const StepBitmap& bitmap : data.bitmaps) {
    shapes.push_back({bitmap.width, bitmap.height, bitmap.size});
  }
  return shapes;
}

// What the headers tell beyond the blocks: the raw sizes, one for each
// bitmap when the options of any ask for compression; each bitmap's layout when
// any is an image; the tables of the parts.
HeaderFacts facts_of(const StepOptions& options, const StepData& data,
                     std::vector<PartTable> parts) {
  HeaderFacts facts;
  bool compressed = false;
  const bool images = data.images;
  for (const StepBitmap& bitmap : data.bitmaps) {
    compressed = compressed ||
                 options_of(options, bitmap).compression != Compression::kNone;
  }
  if (!compressed && !images) {
    facts.parts = std::move(parts);
    return facts;
  }
  for (const StepBitmap& bitmap : data.bitmaps) {
    if (compressed) facts.raw_sizes.push_back(bitmap.raw_size);
    if (images) {
      facts.layouts.push_back(
          is_converted(options.inputs[bitmap.input])
              ? layout_name(options_of(options, bitmap).layout)
              : nullptr);
    }
  }
  facts.parts = std::move(parts);
  return facts;
}

// The alignment of the compiled arrays: --align, else the largest that an
// image needs: the largest power of two that divides its pixel's bytes (2
// for RGB565, 4 for 32-bit pixels), and 4 when it is compressed, for the
// container's 32-bit fields; 1 for bitmap files alone.
std::size_t array_alignment(const StepOptions& options) {
  if (options.align != 0) return options.align;
  std::size_t align = 1;
  for (const StepInputName& input : options.inputs) {
    if (!is_converted(input)) continue;
    const ImageOptions& image = options.images[input.image];
    std::size_t need = 4;
    if (image.compression == Compression::kNone) {
      const std::size_t pixel = compression_block(image.layout);
      need = pixel & (~pixel + 1);
    }
    if (need > align) align = need;
  }
  return align;
}

// The BYTE of the pieces: aligned, in the section, with the attribute text
// the options give.
std::string array_byte(const StepOptions& options) {
  std::string attribute;
  if (!options.section.empty()) {
    attribute = "__attribute__((section(\"" + options.section + "\")))";
  }
  if (!options.attribute.empty()) {
    attribute += (attribute.empty() ? "" : " ") + options.attribute;
  }
  return array_byte_definition(array_alignment(options), attribute);
}

// The arrays compiled by the build: the pieces of the plan, each a
// bitmap.inc and a source, then bitmap_arrays.h.
bool stage_arrays(Staged& staged, const StepOptions& options,
                  const StepData& data, const std::vector<std::string>& names,
                  const HeaderFacts& facts) {
  const std::vector<BitmapShape> shapes = shapes_of(data);
  std::vector<std::size_t> sizes;
  sizes.reserve(shapes.size());
  for (const BitmapShape& shape : shapes) sizes.push_back(shape[2]);
  const std::vector<std::size_t> starts = plan_pieces(
      sizes, options.piece_size, options.piece_bytes, options.pieces);
  if (starts.empty()) {
    step_error("the list holds " + std::to_string(sizes.size()) +
               " bitmaps, more than " + std::to_string(options.pieces) +
               " pieces of " + std::to_string(options.piece_size) +
               " hold: the list changed since the build was set up, or an "
               "entry gave more than one file; configure again, or give a "
               "larger piece size");
    return false;
  }
  const std::size_t pieces = starts.size() - 1;
  const std::string in_dir = options.dir + "/";
  std::vector<NamedOutput> outputs = fixed_outputs(options);
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    outputs.push_back({in_dir + piece_inc_name(piece), "a piece's .inc"});
    outputs.push_back({in_dir + piece_source_name(piece, options.suffix),
                       "a piece's source"});
  }
  if (!check_outputs(outputs)) return false;
  std::vector<std::string> symbols;
  symbols.reserve(names.size());
  for (const std::string& name : names) {
    symbols.push_back(array_symbol(options.prefix, name));
  }
  std::vector<const unsigned char*> bytes;
  for (const StepBitmap& bitmap : data.bitmaps) {
    bytes.push_back(data.bytes.data() + bitmap.offset);
  }
  const ArrayPlace place{array_byte(options), array_alignment(options),
                         options.section};
  // The assembler runs in the compiler's directory: it gets the data by
  // its whole path. #embed finds it beside the source.
  std::string data_dir;
  if (options.form == ArrayForm::kIncbin) {
    data_dir = absolute_path(options.dir);
    if (data_dir.empty()) {
      step_error(options.dir + ": the current directory cannot be named: " +
                 error_reason(errno));
      return false;
    }
    data_dir += "/";
  }
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    const std::size_t first = starts[piece];
    const std::size_t count = starts[piece + 1] - first;
    const std::string inc = piece_inc_name(piece);
    const bool text = options.form == ArrayForm::kText || count == 0;
    bool staged_inc = false;
    if (text) {
      staged_inc = stage_inc(staged, data, first, count, in_dir + inc);
    } else if (form_reads_data_file(options.form)) {
      // The data the assembler or #embed reads: the piece's bitmaps lie
      // back to back in `data`, and are written from there.
      const StepBitmap& last = data.bitmaps[first + count - 1];
      const std::size_t start = data.bitmaps[first].offset;
      staged_inc = stage_bytes(staged, data.bytes.data() + start,
                               last.offset + last.size - start, in_dir + inc);
    } else {
      staged_inc = stage_file(
          staged, piece_data(options.form, shapes, first, count, bytes),
          in_dir + inc);
    }
    if (!staged_inc ||
        !stage_file(
            staged,
            text ? piece_source(symbols, shapes, first, count, inc, place.byte)
                 : piece_heading(first, count) +
                       form_arrays(options.form, symbols, shapes, first, count,
                                   bytes, place, data_dir + inc),
            in_dir + piece_source_name(piece, options.suffix))) {
      return false;
    }
  }
  return stage_file(staged,
                    arrays_header(names, symbols, shapes, options.set, facts),
                    options.header);
}

// The bitmaps as the headers of --target describe them, each checked for
// each target, so that a refused one stops the run before any output.
bool target_bitmaps(const StepOptions& options, const StepData& data,
                    const std::vector<std::string>& names,
                    std::vector<TargetBitmap>& bitmaps) {
  bool fit = true;
  if (options.targets.empty()) return true;
  bitmaps.reserve(data.bitmaps.size());
  for (std::size_t i = 0; i < data.bitmaps.size(); ++i) {
    const StepBitmap& kept = data.bitmaps[i];
    const StepInputName& input = options.inputs[kept.input];
    const ImageOptions& image = options_of(options, kept);
    bitmaps.push_back({names[i], input.path, is_converted(input), image.layout,
                       image.compression, kept.width, kept.height, kept.size,
                       kept.raw_size, data.bytes.data() + kept.offset});
    if (!bitmaps.back().image) bitmaps.back().compression = Compression::kNone;
    for (Target target : options.targets) {
      std::string problem;
      if (!check_target(target, bitmaps.back(), problem)) {
        step_error(problem);
        fit = false;
        break;
      }
    }
  }
  return fit;
}

bool stage_targets(Staged& staged, const StepOptions& options,
                   const std::vector<TargetBitmap>& bitmaps) {
  for (Target target : options.targets) {
    if (!stage_file(staged, target_header(target, bitmaps, options.set),
                    options.dir + "/" + target_file(target))) {
      return false;
    }
  }
  return true;
}

// --preview: a picture of each bitmap, read in its layout (a bitmap file's:
// that of the image options before it). A bitmap file whose size is not
// that layout's for its sides gets a warning and no picture. Reports and
// returns false when a picture cannot be written.
bool write_previews(const StepOptions& options, const StepData& data,
                    const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < data.bitmaps.size(); ++i) {
    const StepBitmap& bitmap = data.bitmaps[i];
    const std::string& path = options.inputs[bitmap.input].path;
    const Layout layout = options_of(options, bitmap).layout;
    // A compressed image is read through the decoders that ship with it.
    const bool image = is_converted(options.inputs[bitmap.input]);
    std::vector<unsigned char> pixels;
    if (!unpack_pixel_data(data.bytes.data() + bitmap.offset, bitmap.size,
                           layout,
                           image ? options_of(options, bitmap).compression
                                 : Compression::kNone,
                           bitmap.width, bitmap.height, pixels) ||
        bitmap.width == 0 || bitmap.height == 0) {
      std::string what = std::to_string(bitmap.size);
      what += " bytes are not " + std::to_string(bitmap.width) + " x " +
              std::to_string(bitmap.height) + " pixels in " +
              layout_name(layout);
      // The step made an image's bytes itself: they must read back.
      if (image) {
        step_error(path + ": " + what.append(", as converted"));
        return false;
      }
      step_warning(path, what.append(": no preview"));
      continue;
    }
    const std::string name =
        preview_file_name(options.preview_dir + "/" + names[i], bitmap.width,
                          bitmap.height, -1, layout);
    if (!write_preview(name.c_str(), pixels.data(), bitmap.width, bitmap.height,
                       layout)) {
      step_error(name + ": cannot be written: " + error_reason(errno));
      return false;
    }
  }
  return true;
}

}  // namespace

int run_step(const StepOptions& options) {
  if (options.check_shadow_only) return check_shadows(options) ? 0 : 1;
  std::vector<std::string> input_names;
  if (!name_inputs(options, input_names)) return 1;
  if (!options.compile && !check_outputs(fixed_outputs(options))) return 1;
  if (!check_shadows(options)) return 1;
  if (!lock_directory(options.dir)) return 1;
  StepData data;
  if (!read_inputs(options, data)) return 1;
  std::vector<std::string> names;
  std::vector<PartTable> parts;
  if (!name_bitmaps(options, data, input_names, names, parts)) return 1;
  const HeaderFacts facts = facts_of(options, data, std::move(parts));
  std::vector<TargetBitmap> targets;
  if (!target_bitmaps(options, data, names, targets)) return 1;
  Staged staged;
  bool complete = options.compile
                      ? stage_arrays(staged, options, data, names, facts)
                      : stage_inc(staged, data, 0, data.bitmaps.size(),
                                  options.dir + "/bitmap.inc") &&
                            stage_file(staged,
                                       names_header(names, shapes_of(data),
                                                    options.set, facts),
                                       options.header);
  complete = complete && stage_targets(staged, options, targets);
  if (complete && !options.stamp.empty()) {
    complete = stage_stamp(staged, options.stamp);
  }
  if (!complete) {
    roll_back(staged);
    return 1;
  }
  if (!commit(staged)) return 1;
  return options.preview_dir.empty() || write_previews(options, data, names)
             ? 0
             : 1;
}
