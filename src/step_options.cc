// SPDX-License-Identifier: MIT

#include "step_options.h"

#include <iterator>
#include <utility>

#include "bitmap_names.h"
#include "bitmap_pieces.h"
#include "option_parser.h"
#include "step_list.h"
#include "step_report.h"

// Turns the build step's command line, and the list files it names, into StepOptions, and reports
// what it refuses. parse_step_options() reads one argument at a time and hands files to
// take_file(), options of the files to take_file_option(), lists to read_list() and the remaining
// settings with a value to take_value(). One FileState, shared by the command line and the lists,
// carries the options in force from file to file, so the order of arguments matters. Checks and
// defaults that depend on several options wait until the last argument is read.
std::string step_usage() {
  return "usage: vornix-bitmaps [-o DIR] [--names-header FILE] [--list FILE]\n"
         "                      [--name NAME]... [--rename OLD=NEW]... [--set "
         "NAME]\n"
         "                      [--no-shadow DIR]... [--no-shadow-list "
         "FILE]... [--check-shadow]\n"
         "                      [--stamp FILE] [--preview DIR] [--raw] "
         "[--reset]\n"
         "                      [--piece-size N | --piece-bytes N [--pieces "
         "N]\n"
         "                       [--prefix PREFIX] [--piece-suffix SUFFIX]\n"
         "                       [--array-form "
         "text|string|bytes|incbin|embed]\n"
         "                       [--align N] [--section NAME]\n"
         "                       [--array-attribute TEXT]]\n"
         "                      [--target lvgl|words|words-swapped|table]...\n"
         "                      [--] [BITMAP]...\n"
         "images (each option for the files after it):\n" +
         image_usage(2, true);
}

namespace {

// The values index kOptions and, past its end, the joined list that step_forms() builds. A new
// option goes at the same place in both, before kImageOptions.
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
  kReset,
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
    {"--reset", false},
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

bool is_path_option(int option) {
  return option == kOutputDir || option == kNamesHeader || option == kList ||
         option == kNoShadow || option == kNoShadowList || option == kStamp ||
         option == kPreview;
}

// Takes the value of an option that sets something; false, reported, for a
// value that is refused.
bool take_value(int option, const std::string& value, StepOptions& options) {
  const std::string given = std::string(kOptions[option].name) + " " + value;
  std::string problem;
  // The cases up to --preview take any text and return at once; the others may set `problem`,
  // which the end of the function reports. A refused value may still be stored, but the false
  // result ends the parse.
  switch (option) {
    case kOutputDir:
      options.dir = value;
      return true;
    case kNamesHeader:
      options.header = value;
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
      // parse_step_options() takes a count of 0 as "not given", so a 0 accepted here would pass
      // for no option at all.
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
      // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47 is 32,
      // so 48 is refused.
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
      // Targets are compared by the name of their file, so two that share one file exclude each
      // other, as does the same target given twice.
      for (Target other : options.targets) {
        if (std::string(target_file(other)) == target_file(target)) {
          problem = given + ": given before, or with the other word target";
        }
      }
      options.targets.push_back(target);
      break;
    }
    // An option that reaches this function without a case of its own would be taken for a suffix
    // here, so a new one needs its case above.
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

// The options of the files, as given so far: they hold for each file given
// after them until changed.
struct FileState {
  bool raw = false;
  ImageOptions image;
  bool layout_given = false;
  // No file has `image` yet: the next one starts a new set.
  bool image_changed = true;
  // Whether each set of options.images names its layout.
  std::vector<bool> layout_given_of;
  // --name given for the next files, in their order.
  std::vector<std::string> names;
  // The first option for files given after the last file, which holds for
  // none so far.
  std::string unused;
};

// The forms of the step's options, then those of the images.
struct Forms {
  std::vector<OptionForm> forms;
  const ImageOption* images = nullptr;
};

// Joins both tables so that one parser call knows them all. Image option i lands at index
// kImageOptions + i, which holds as long as kOptions has one entry for each value before
// kImageOptions.
Forms step_forms() {
  Forms forms;
  forms.forms.assign(std::begin(kOptions), std::end(kOptions));
  std::size_t image_count = 0;
  forms.images = image_option_list(image_count);
  for (std::size_t i = 0; i < image_count; ++i) {
    forms.forms.push_back(
        {forms.images[i].name, forms.images[i].value != nullptr});
  }
  return forms;
}

bool is_file_option(int option) {
  return option == kName || option == kRaw || option == kReset ||
         option >= kImageOptions;
}

// Adds one input and ties it to its options by the index of a set in options.images. Files with no
// image option or --reset between them share a set: two files, then an image option, then a third
// file get the indexes 0, 0 and 1.
void take_file(const std::string& path, FileState& state,
               StepOptions& options) {
  // The set is stored when a file needs it, so several options in a row make a single one. Both
  // lists grow together, which lets parse_step_options() look them up by the same index.
  if (state.image_changed) {
    options.images.push_back(state.image);
    state.layout_given_of.push_back(state.layout_given);
    state.image_changed = false;
  }
  StepInputName input{path, state.raw, options.images.size() - 1, ""};
  // Names are used up in order: after "--name a --name b" the next file is a and the one after it
  // b. With no name waiting, the field stays empty.
  if (!state.names.empty()) {
    input.name = state.names.front();
    state.names.erase(state.names.begin());
  }
  options.inputs.push_back(std::move(input));
  // A --name beyond this file's waits for the next file.
  state.unused = state.names.empty() ? "" : "--name";
}

// Takes an option of the files: --name, --raw, --reset or an image option.
// Sets `problem` and returns false for a value that is refused.
bool take_file_option(int option, const char* name, const char* value,
                      FileState& state, std::string& problem) {
  // The first option since the last file is kept for the message, should no file follow;
  // take_file() clears it unless names still wait.
  if (state.unused.empty()) state.unused = name;
  if (option == kRaw) {
    state.raw = true;
  } else if (option == kName) {
    if (*value == '\0') {
      problem =
          "--name: the name is empty; give the file's name, or leave "
          "--name out for the name its file gives";
      return false;
    }
    state.names.emplace_back(value);
  } else if (option == kReset) {
    state.image = ImageOptions{};
    state.layout_given = false;
    state.image_changed = true;
  } else {
    // Remembered apart from the layout itself, since a default layout and the same one asked for
    // by name could not be told apart later.
    state.layout_given = state.layout_given || std::string(name) == "--format";
    state.image_changed = true;
    return parse_image_option(name, value, state.image, problem);
  }
  return true;
}

// Takes the lines of the list `list` in its place: each line a file, or,
// starting with "--", an option of the files and its value after a blank
// ("--format rgb565", "--name splash screen"; "--format=rgb565" too).
// Reports, naming the list and line, and returns false on a list that
// cannot be read or a line that is refused.
bool read_list(const std::string& list, const Forms& forms, FileState& state,
               StepOptions& options) {
  std::vector<std::string> lines;
  std::vector<std::size_t> numbers;
  if (!read_lines(list, lines, &numbers)) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    if (line.compare(0, 2, "--") != 0) {
      take_file(line, state, options);
      continue;
    }
    // The option's name ends at the first blank; the rest is its value.
    const std::size_t blank = line.find(' ');
    std::string words[2] = {line.substr(0, blank), ""};
    // A small command line of one option, so that next_argument() reads a list line by the same
    // rules as the real arguments. The first slot is the program name's. The pointers lead into
    // `words`, which has to live as long as they are used.
    char* argv[3] = {nullptr, words[0].data(), nullptr};
    int argc = 2;
    if (blank != std::string::npos) {
      // Later blanks belong to the value: "--name splash screen" gives "--name" and "splash
      // screen", with argc 3.
      words[1] = line.substr(blank + 1);
      argv[argc++] = words[1].data();
    }
    ArgumentCursor cursor{argc, argv};
    const Argument argument =
        next_argument(cursor, forms.forms.data(), forms.forms.size());
    const char* name =
        argument.option >= 0
            ? forms.forms[static_cast<std::size_t>(argument.option)].name
            : words[0].c_str();
    std::string problem;
    if (argument.kind == ArgumentKind::kUnknown) {
      problem = "unknown option " + words[0] +
                "; a file whose name starts with \"--\" is written ./" + line;
    } else if (argument.kind == ArgumentKind::kMissingValue) {
      problem = std::string(name) + " needs a value after a blank";
    } else if (argument.kind == ArgumentKind::kUnwantedValue ||
               cursor.at != argc) {
      // Covers "--raw x" too: the parser takes --raw and leaves x unread, so the cursor stops
      // short of argc.
      problem = std::string(name) + " takes no value";
    } else if (!is_file_option(argument.option)) {
      // This also keeps a list from naming another list.
      problem = std::string(name) +
                " holds for the whole run: give it on the command line; a "
                "list takes --name, --raw, --reset and the image options";
    } else {
      // The result can go unused, since a refusal also fills `problem`, which is tested next.
      take_file_option(argument.option, name, argument.value, state, problem);
    }
    if (!problem.empty()) {
      std::string message = list;
      message += ": line ";
      // The number in the file, not i + 1, which would fall short by the empty lines skipped.
      message += std::to_string(numbers[i]);
      message += ": ";
      message += problem;
      step_error(message);
      return false;
    }
  }
  return true;
}

}  // namespace

// Works in two stages: a loop over the arguments, then the checks and defaults that need them
// together. A refused value is reported where it is found and gives kFailed; a misuse of the
// options goes into usage_problem, is reported once after the loop and gives kUsageError. On any
// result but kRun, `options` may be partly filled.
StepParse parse_step_options(int argc, char* argv[], StepOptions& options) {
  const Forms forms = step_forms();
  ArgumentCursor cursor{argc, argv};
  FileState state;
  // Notes an option that needs --piece-size or --piece-bytes. It is judged after the loop, as
  // either of those may still follow.
  bool piece_options = false;
  std::string usage_problem;
  for (;;) {
    const Argument argument =
        next_argument(cursor, forms.forms.data(), forms.forms.size());
    if (argument.kind == ArgumentKind::kEnd) break;
    const char* name =
        argument.option >= 0
            ? forms.forms[static_cast<std::size_t>(argument.option)].name
            : "";
    if (argument.kind == ArgumentKind::kOperand) {
      take_file(argument.value, state, options);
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
      // Ends the parse at once: later arguments are not looked at, and having no bitmaps is no
      // fault.
      return StepParse::kHelp;
    } else if (is_file_option(argument.option)) {
      std::string problem;
      if (!take_file_option(argument.option, name, argument.value, state,
                            problem)) {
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
    } else if (argument.option == kList) {
      // The same `state` goes in, so options given before the list hold for its files, and those
      // set in the list hold for what follows it on the command line.
      if (!read_list(argument.value, forms, state, options)) {
        return StepParse::kFailed;
      }
      continue;
    } else {
      piece_options =
          piece_options || argument.option == kPieces ||
          argument.option == kPrefix || argument.option == kPieceSuffix ||
          argument.option == kAlign || argument.option == kSection ||
          argument.option == kArrayAttribute || argument.option == kArrayForm;
      if (!take_value(argument.option, argument.value, options)) {
        return StepParse::kFailed;
      }
      continue;
    }
    // Reached with usage_problem set, as the branches that took their argument have continued or
    // returned. The first problem ends the reading.
    break;
  }
  options.compile = options.piece_size != 0 || options.piece_bytes != 0;
  if (usage_problem.empty() && options.inputs.empty() &&
      !options.check_shadow_only) {
    usage_problem = "no bitmaps given";
  }
  if (usage_problem.empty() && !state.unused.empty()) {
    usage_problem = state.unused +
                    " is given after the last bitmap, so it holds for none; "
                    "give the options of the files before the files";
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
  // Waits for the whole command line, since the attribute and the suffix may follow --array-form.
  if (options.compile &&
      !check_array_form(options.form, !options.attribute.empty(),
                        options.suffix, form_problem)) {
    step_error("--array-form: " + form_problem);
    return StepParse::kFailed;
  }
  // A target that needs a layout chooses it for the images whose options
  // name none.
  for (std::size_t set = 0; set < options.images.size(); ++set) {
    // Has to come before the check of the sets below, which then sees the layout chosen here. A
    // set with --format keeps its own.
    for (Target target : options.targets) {
      LayoutId layout = LayoutId::kMono;
      if (!state.layout_given_of[set] && target_layout(target, layout)) {
        options.images[set].layout.id = layout;
      }
    }
  }
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    // Each set once, named by its first file when there are several.
    const std::size_t set = options.inputs[i].image;
    // Comparing with the input before is enough: the set indexes that take_file() gives out never
    // fall, so the files of one set stand together.
    if (i > 0 && options.inputs[i - 1].image == set) continue;
    std::string problem;
    if (!check_image_options(options.images[set], problem)) {
      step_error(options.images.size() > 1
                     ? options.inputs[i].path + ": " + problem
                     : problem);
      return StepParse::kFailed;
    }
  }
  // Filled in last, as it depends on the directory and on `compile`: "-o out --piece-size 8" gives
  // "out/bitmap_arrays.h".
  if (options.header.empty()) {
    options.header = options.dir +
                     (options.compile ? "/bitmap_arrays.h" : "/bitmap_names.h");
  }
  return StepParse::kRun;
}
