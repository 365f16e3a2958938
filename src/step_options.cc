// SPDX-License-Identifier: MIT

#include "step_options.h"

#include <iterator>
#include <utility>

#include "bitmap_names.h"
#include "bitmap_pieces.h"
#include "option_parser.h"
#include "step_list.h"
#include "step_report.h"

std::string step_usage() {
  return "usage: vornix-bitmaps [-o DIR] [--names-header FILE] [--list FILE]\n"
         "                      [--name NAME]... [--rename OLD=NEW]... [--set "
         "NAME]\n"
         "                      [--no-shadow DIR]... [--no-shadow-list "
         "FILE]... [--check-shadow]\n"
         "                      [--stamp FILE] [--preview DIR] [--raw]\n"
         "                      [--piece-size N | --piece-bytes N [--pieces "
         "N]\n"
         "                       [--prefix PREFIX] [--piece-suffix SUFFIX]\n"
         "                       [--array-form "
         "text|string|bytes|incbin|embed]\n"
         "                       [--align N] [--section NAME]\n"
         "                       [--array-attribute TEXT]]\n"
         "                      [--target lvgl|words|words-swapped|table]...\n"
         "                      [--] [BITMAP]...\n"
         "images:\n" +
         image_usage(2, false);
}

namespace {

enum Option {
  kOutputDir,
  kNamesHeader,
  kList,
  kName,
  kRename,
  kSet,
  kNoShadow,
  kNoShadowList,
  kCheckShadow,
  kStamp,
  kPreview,
  kRaw,
  kPieceSize,
  kPieceBytes,
  kPieces,
  kPrefix,
  kPieceSuffix,
  kAlign,
  kSection,
  kArrayAttribute,
  kArrayForm,
  kTarget,
  kHelp,
  kImageOptions,  // the image options of image_option_list() from here
};

// In the order of enum Option.
constexpr OptionForm kOptions[] = {
    {"-o", true},
    {"--names-header", true},
    {"--list", true},
    {"--name", true},
    {"--rename", true},
    {"--set", true},
    {"--no-shadow", true},
    {"--no-shadow-list", true},
    {"--check-shadow", false},
    {"--stamp", true},
    {"--preview", true},
    {"--raw", false},
    {"--piece-size", true},
    {"--piece-bytes", true},
    {"--pieces", true},
    {"--prefix", true},
    {"--piece-suffix", true},
    {"--align", true},
    {"--section", true},
    {"--array-attribute", true},
    {"--array-form", true},
    {"--target", true},
    {"--help", false},
};

bool read_list(const std::string& name, bool raw,
               std::vector<StepInputName>& inputs) {
  std::vector<std::string> lines;
  if (!read_lines(name, lines)) return false;
  for (std::string& line : lines) inputs.push_back({std::move(line), raw});
  return true;
}

bool is_path_option(int option) {
  return option == kOutputDir || option == kNamesHeader || option == kList ||
         option == kNoShadow || option == kNoShadowList || option == kStamp ||
         option == kPreview;
}

// Takes the value of an option that sets something; false, reported, for a
// value that is refused.
bool take_value(int option, const std::string& value, bool raw,
                StepOptions& options) {
  const std::string given = std::string(kOptions[option].name) + " " + value;
  std::string problem;
  switch (option) {
    case kOutputDir:
      options.dir = value;
      return true;
    case kNamesHeader:
      options.header = value;
      return true;
    case kList:
      return read_list(value, raw, options.inputs);
    case kName:
      options.names.push_back(value);
      return true;
    case kRename:
      options.renames.push_back(value);
      return true;
    case kNoShadow:
      options.shadow_dirs.push_back(value);
      return true;
    case kNoShadowList:
      options.shadow_lists.push_back(value);
      return true;
    case kStamp:
      options.stamp = value;
      return true;
    case kPreview:
      options.preview_dir = value;
      return true;
    case kSet:
      if (const char* fault = identifier_fault(value)) {
        problem = given + ": the set's name " + fault +
                  "; give letters, digits and single '_', a letter first";
      }
      options.set = value;
      break;
    case kPieceSize:
      if (!parse_count(value.c_str(), options.piece_size)) {
        problem = given + ": give the number of bitmaps in a piece, 1 or more";
      }
      break;
    case kPieceBytes:
      if (!parse_count(value.c_str(), options.piece_bytes)) {
        problem =
            given + ": give the number of data bytes in a piece, 1 or more";
      }
      break;
    case kPieces:
      if (!parse_count(value.c_str(), options.pieces)) {
        problem = given + ": give the number of pieces, 1 or more";
      }
      break;
    case kPrefix:
      if (!check_prefix(value, problem)) problem = "--prefix: " + problem;
      options.prefix = value;
      break;
    case kAlign:
      if (!parse_count(value.c_str(), options.align) || options.align > 4096 ||
          (options.align & (options.align - 1)) != 0) {
        problem = given + ": give a power of two from 1 to 4096";
      }
      break;
    case kSection:
      if (value.empty() || value.find_first_of("\"\\\n") != std::string::npos) {
        problem = given +
                  ": give a section's name, without quotes, backslashes or "
                  "line breaks";
      }
      options.section = value;
      break;
    case kArrayAttribute:
      if (value.find('\n') != std::string::npos) {
        problem = given + ": the attribute text holds a line break";
      }
      options.attribute = value;
      break;
    case kArrayForm:
      if (!parse_array_form(value, options.form)) {
        problem = given + ": give text, string, bytes, incbin or embed";
      }
      break;
    case kTarget: {
      Target target = Target::kTable;
      if (!parse_target(value.c_str(), target)) {
        problem = given + ": give lvgl, words, words-swapped or table";
        break;
      }
      for (Target other : options.targets) {
        if (std::string(target_file(other)) == target_file(target)) {
          problem = given + ": given before, or with the other word target";
        }
      }
      options.targets.push_back(target);
      break;
    }
    default:  // kPieceSuffix
      if (!check_piece_suffix(value, problem)) {
        problem = "--piece-suffix: " + problem;
      }
      options.suffix = value;
      break;
  }
  if (problem.empty()) return true;
  step_error(problem);
  return false;
}

}  // namespace

StepParse parse_step_options(int argc, char* argv[], StepOptions& options) {
  // The step's own options, then those of the images.
  std::vector<OptionForm> forms(std::begin(kOptions), std::end(kOptions));
  std::size_t image_count = 0;
  const ImageOption* image_list = image_option_list(image_count);
  for (std::size_t i = 0; i < image_count; ++i) {
    forms.push_back({image_list[i].name, image_list[i].value != nullptr});
  }
  ArgumentCursor cursor{argc, argv};
  bool raw = false;
  bool piece_options = false;
  bool layout_given = false;
  std::string usage_problem;
  for (;;) {
    const Argument argument = next_argument(cursor, forms.data(), forms.size());
    if (argument.kind == ArgumentKind::kEnd) break;
    const char* name =
        argument.option >= 0
            ? forms[static_cast<std::size_t>(argument.option)].name
            : "";
    if (argument.kind == ArgumentKind::kOperand) {
      options.inputs.push_back({argument.value, raw});
      continue;
    }
    if (argument.kind == ArgumentKind::kUnknown) {
      usage_problem = std::string("unknown option ") + argument.value +
                      "; a bitmap whose name starts with '-' goes after --";
    } else if (argument.kind == ArgumentKind::kMissingValue) {
      usage_problem = std::string(name) + " needs an argument";
    } else if (argument.kind == ArgumentKind::kUnwantedValue) {
      usage_problem = std::string(name) + " takes no value";
    } else if (argument.option == kHelp) {
      return StepParse::kHelp;
    } else if (argument.option == kRaw) {
      raw = true;
      continue;
    } else if (argument.option >= kImageOptions &&
               image_list[argument.option - kImageOptions].parts) {
      step_error(std::string(name) +
                 " makes several bitmaps of one image, which vornix-image "
                 "writes; the build step takes one bitmap a file");
      return StepParse::kFailed;
    } else if (argument.option >= kImageOptions) {
      layout_given = layout_given || std::string(name) == "--format";
      std::string problem;
      if (!parse_image_option(name, argument.value, options.image, problem)) {
        step_error(problem);
        return StepParse::kFailed;
      }
      continue;
    } else if (argument.option == kCheckShadow) {
      options.check_shadow_only = true;
      continue;
    } else if (is_path_option(argument.option) && *argument.value == '\0') {
      // An empty shell variable, most often: never the current directory or
      // the root.
      usage_problem = std::string(name) + ": the path is empty";
    } else {
      piece_options =
          piece_options || argument.option == kPieces ||
          argument.option == kPrefix || argument.option == kPieceSuffix ||
          argument.option == kAlign || argument.option == kSection ||
          argument.option == kArrayAttribute || argument.option == kArrayForm;
      if (!take_value(argument.option, argument.value, raw, options)) {
        return StepParse::kFailed;
      }
      continue;
    }
    break;
  }
  options.compile = options.piece_size != 0 || options.piece_bytes != 0;
  if (usage_problem.empty() && options.inputs.empty() &&
      !options.check_shadow_only) {
    usage_problem = "no bitmaps given";
  }
  if (usage_problem.empty() && options.piece_size != 0 &&
      options.piece_bytes != 0) {
    usage_problem = "--piece-size and --piece-bytes: give one of the two";
  }
  if (usage_problem.empty() && piece_options && !options.compile) {
    usage_problem =
        "--pieces, --prefix, --piece-suffix, --array-form, --align, "
        "--section and --array-attribute go with --piece-size or "
        "--piece-bytes";
  }
  if (!usage_problem.empty()) {
    step_error(usage_problem);
    return StepParse::kUsageError;
  }
  std::string form_problem;
  if (options.compile &&
      !check_array_form(options.form, !options.attribute.empty(),
                        options.suffix, form_problem)) {
    step_error("--array-form: " + form_problem);
    return StepParse::kFailed;
  }
  // A target that needs a layout chooses it when the options name none.
  for (Target target : options.targets) {
    LayoutId layout = LayoutId::kMono;
    if (!layout_given && target_layout(target, layout)) {
      options.image.layout.id = layout;
    }
  }
  std::string problem;
  if (!check_image_options(options.image, problem)) {
    step_error(problem);
    return StepParse::kFailed;
  }
  if (options.header.empty()) {
    options.header = options.dir +
                     (options.compile ? "/bitmap_arrays.h" : "/bitmap_names.h");
  }
  return StepParse::kRun;
}
