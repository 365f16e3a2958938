// SPDX-License-Identifier: MIT

#include "step_run.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "bitmap.h"
#include "bitmap_names.h"
#include "bitmap_pieces.h"
#include "output.h"
#include "platform.h"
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

bool finish(const std::string& name) {
  if (finish_output(true) != OutputResult::kFailed) return true;
  step_error(name + ": cannot be written: " + error_reason(errno));
  return false;
}

// Writes the bitmaps `first` .. `first + count - 1` of `data` into `inc`,
// as vornix writes them; an `inc` that would not change keeps its file and
// time stamp.
bool write_inc(const StepData& data, std::size_t first, std::size_t count,
               const std::string& inc) {
  static Bitmap bitmap;
  if (!begin_output(inc.c_str())) {
    step_error(inc + ": cannot be written: " + error_reason(errno));
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    load_bitmap(data, first + i, bitmap);
    write_block(static_cast<int>(i), bitmap);
  }
  flush_blocks();
  return finish(inc);
}

bool write_file(const std::string& text, const std::string& name) {
  if (!begin_output(name.c_str())) {
    step_error(name + ": cannot be written: " + error_reason(errno));
    return false;
  }
  write_output(text.data(), text.size());
  return finish(name);
}

// The arrays compiled by the build: the pieces of the plan, each a
// bitmap.inc and a source, then bitmap_arrays.h.
bool write_arrays(const StepOptions& options, const StepData& data,
                  const std::vector<std::string>& names) {
  const std::vector<BitmapShape> shapes = shapes_of(data);
  std::vector<std::size_t> sizes;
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
  for (const std::string& name : names) {
    symbols.push_back(array_symbol(options.prefix, name));
  }
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    const std::size_t first = starts[piece];
    const std::size_t count = starts[piece + 1] - first;
    const std::string inc = piece_inc_name(piece);
    if (!write_inc(data, first, count, in_dir + inc) ||
        !write_file(piece_source(symbols, shapes, first, count, inc),
                    in_dir + piece_source_name(piece, options.suffix))) {
      return false;
    }
  }
  return write_file(arrays_header(names, symbols, shapes, options.set),
                    options.header);
}

// Creates or empties the file `name`, giving it the current time, for a
// build tool that sees by it that the step has run.
bool touch_stamp(const std::string& name) {
  std::FILE* file = open_file(name.c_str(), "w");
  if (file != nullptr && std::fclose(file) == 0) return true;
  step_error(name + ": cannot be written: " + error_reason(errno));
  return false;
}

}  // namespace

int run_step(const StepOptions& options) {
  if (options.check_shadow_only) return check_shadows(options) ? 0 : 1;
  std::vector<std::string> names;
  if (!name_bitmaps(options, names)) return 1;
  if (!options.compile && !check_outputs(fixed_outputs(options))) return 1;
  if (!check_shadows(options)) return 1;
  StepData data;
  if (!read_inputs(options, data)) return 1;
  if (options.compile) {
    if (!write_arrays(options, data, names)) return 1;
  } else {
    if (!write_inc(data, 0, data.bitmaps.size(), options.dir + "/bitmap.inc") ||
        !write_file(names_header(names, shapes_of(data), options.set),
                    options.header)) {
      return 1;
    }
  }
  if (!options.stamp.empty() && !touch_stamp(options.stamp)) return 1;
  return 0;
}
