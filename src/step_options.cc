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
         "                       [--prefix PREFIX] [--piece-suffix SUFFIX]]\n"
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
  kHelp,
  kImageOptions,  // the image options follow, in the order of their table
};

// In the order of enum Option.
constexpr OptionSpec kOptions[] = {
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
  // The step's own options, then the image options from their table.
  std::vector<OptionSpec> specs(std::begin(kOptions), std::end(kOptions));
  std::size_t image_count = 0;
  const ImageOption* image = image_options(image_count);
  for (std::size_t i = 0; i < image_count; ++i)
    specs.push_back({image[i].name, image[i].value != nullptr});
  ArgumentCursor cursor{argc, argv};
  bool raw = false;
  bool piece_options = false;
  std::string usage_problem;
  for (;;) {
    const Argument argument = next_argument(cursor, specs.data(), specs.size());
    if (argument.kind == ArgumentKind::kEnd) break;
    const char* name = argument.option >= 0 ? specs[argument.option].name : "";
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
               image[argument.option - kImageOptions].parts) {
      step_error(std::string(name) +
                 " makes several bitmaps of one image, which vornix-image "
                 "writes; the build step takes one bitmap a file");
      return StepParse::kFailed;
    } else if (argument.option >= kImageOptions) {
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
      piece_options = piece_options || argument.option == kPieces ||
                      argument.option == kPrefix ||
                      argument.option == kPieceSuffix;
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
        "--pieces, --prefix and --piece-suffix go with --piece-size or "
        "--piece-bytes";
  }
  if (!usage_problem.empty()) {
    step_error(usage_problem);
    return StepParse::kUsageError;
  }
  std::string image_problem;
  if (!check_image_options(options.image, image_problem)) {
    step_error(image_problem);
    return StepParse::kFailed;
  }
  if (options.header.empty()) {
    options.header = options.dir +
                     (options.compile ? "/bitmap_arrays.h" : "/bitmap_names.h");
  }
  return StepParse::kRun;
}
