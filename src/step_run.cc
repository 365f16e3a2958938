// SPDX-License-Identifier: MIT

#include "step_run.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "bitmap_names.h"
#include "bitmap_pieces.h"
#include "image.h"
#include "preview.h"
#include "step_outputs.h"
#include "step_paths.h"
#include "step_read.h"
#include "step_report.h"
#include "step_shadow.h"

namespace {

// The names of the bitmaps: --name for each in order, or each file's own,
// then --rename; checked by the names rule. Reports and returns false on a
// refused one.
bool name_bitmaps(const StepOptions& options, std::vector<std::string>& names) {
  std::vector<std::string> paths;
  for (const StepInputName& input : options.inputs) paths.push_back(input.path);
  if (!options.names.empty() && options.names.size() != paths.size()) {
    step_error(std::to_string(options.names.size()) + " names for " +
               std::to_string(paths.size()) +
               " bitmaps; give one name (--name) for each bitmap, in the same "
               "order");
    return false;
  }
  names = options.names;
  if (names.empty()) {
    for (const std::string& path : paths) names.push_back(name_from_path(path));
  }
  std::string problem;
  if (!apply_renames(paths, options.renames, names, problem) ||
      !check_names(paths, names, problem)) {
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
  for (const NamedOutput& output : outputs) {
    keys.push_back(same_file_key(output.path));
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

// The arrays compiled by the build: the pieces of the plan, each a
// bitmap.inc and a source, then bitmap_arrays.h.
bool stage_arrays(Staged& staged, const StepOptions& options,
                  const StepData& data, const std::vector<std::string>& names) {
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
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    const std::size_t first = starts[piece];
    const std::size_t count = starts[piece + 1] - first;
    const std::string inc = piece_inc_name(piece);
    if (!stage_inc(staged, data, first, count, in_dir + inc) ||
        !stage_file(staged, piece_source(symbols, shapes, first, count, inc),
                    in_dir + piece_source_name(piece, options.suffix))) {
      return false;
    }
  }
  return stage_file(staged, arrays_header(names, symbols, shapes, options.set),
                    options.header);
}

// --preview: a picture of each bitmap, read in the run's layout. A bitmap
// file whose size is not that layout's for its sides gets a warning and no
// picture. Reports and returns false when a picture cannot be written.
bool write_previews(const StepOptions& options, const StepData& data,
                    const std::vector<std::string>& names) {
  const Layout layout = options.image.layout;
  for (std::size_t i = 0; i < data.bitmaps.size(); ++i) {
    const StepBitmap& bitmap = data.bitmaps[i];
    const std::string& path = options.inputs[i].path;
    if (layout_size(layout, bitmap.width, bitmap.height) != bitmap.size ||
        bitmap.width == 0 || bitmap.height == 0) {
      step_warning(path, std::to_string(bitmap.size) + " bytes are not " +
                             std::to_string(bitmap.width) + " x " +
                             std::to_string(bitmap.height) + " pixels in " +
                             layout_name(layout) + ": no preview");
      continue;
    }
    const std::string name =
        preview_file_name(options.preview_dir + "/" + names[i], bitmap.width,
                          bitmap.height, -1, layout);
    if (!write_preview(name.c_str(), data.bytes.data() + bitmap.offset,
                       bitmap.width, bitmap.height, layout)) {
      step_error(name + ": cannot be written: " + error_reason(errno));
      return false;
    }
  }
  return true;
}

}  // namespace

int run_step(const StepOptions& options) {
  if (options.check_shadow_only) return check_shadows(options) ? 0 : 1;
  std::vector<std::string> names;
  if (!name_bitmaps(options, names)) return 1;
  if (!options.compile && !check_outputs(fixed_outputs(options))) return 1;
  if (!check_shadows(options)) return 1;
  if (!lock_directory(options.dir)) return 1;
  StepData data;
  if (!read_inputs(options, data)) return 1;
  Staged staged;
  bool complete =
      options.compile
          ? stage_arrays(staged, options, data, names)
          : stage_inc(staged, data, 0, data.bitmaps.size(),
                      options.dir + "/bitmap.inc") &&
                stage_file(staged,
                           names_header(names, shapes_of(data), options.set),
                           options.header);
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
