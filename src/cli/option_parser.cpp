/*
 * Reads the command line in one pass, word by word, and stops at the first word that ends the
 * process. Each word that looks like an option is split into name and attached value, matched
 * against kOptions, and its value is checked as soon as it is taken. Accepted values stay as views
 * of the caller's words until the pass is over; only then are required options and conflicts
 * checked and the values copied or converted into Args. Usage errors go through one builder, which
 * uses the options named so far to choose and fill the usage line.
 */
#include "cli/option_parser.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "cli/help_text.hpp"
#include "cli/jaro.hpp"
#include "cli/option_table.hpp"
#include "naming/path_name.hpp"
#include "cli/unsigned_number.hpp"
#include "core/utf8.hpp"

namespace gridpack::cli {
namespace {

constexpr int kUsageErrorStatus = 2;

// Suggestions are made only for names more similar than this.
constexpr JaroRatio kSuggestionThreshold{7, 10};

// One command-line word that starts with "-" and has more characters.
struct OptionWord {
  bool end_of_options = false;          // The word is exactly "--".
  bool well_formed = true;              // The name part is well-formed UTF-8.
  bool is_long = false;
  std::optional<OptionId> id;           // Set when the name is recognised.
  std::string_view shown;               // "--name" or "-c": how errors quote it.
  std::string_view name;                // A long option's name without "--".
  std::optional<std::string_view> attached;  // Value text in the same word.
};

// Needs a word that looks_like_option accepts, because the short form reads past the dash. The
// results are views into `word`. "--skip-rows=5" gives shown "--skip-rows", name "skip-rows" and
// attached "5"; "-ofile" gives shown "-o" and attached "file".
OptionWord classify(std::string_view word) {
  OptionWord out;
  if (word == "--") {
    out.end_of_options = true;
    return out;
  }
  if (word.starts_with("--")) {
    out.is_long = true;
    // The first "=" ends the name, so "--input=a=b" carries the value "a=b". Without one, the
    // substr below takes the whole word.
    const std::size_t equals = word.find('=');
    out.shown = word.substr(0, equals);
    out.name = out.shown.substr(2);
    // "--sheet-name=" attaches an empty value, which differs from no value: the parser then does
    // not wait for the next word.
    if (equals != std::string_view::npos) out.attached = word.substr(equals + 1);
    // Only the name is checked here; take_value decides by kind whether the value must be UTF-8.
    out.well_formed = is_valid_utf8(out.name);
    for (const OptionSpec& spec : kOptions) {
      if (spec.long_name == out.shown) out.id = spec.id;
    }
    return out;
  }
  const std::string_view after_dash = word.substr(1);
  // The first character may take several bytes, and errors must quote it whole.
  const std::size_t letter_length = utf8_sequence_length(after_dash);
  if (letter_length == 0) {
    out.well_formed = false;
    return out;
  }
  out.shown = word.substr(0, 1 + letter_length);
  std::string_view rest = after_dash.substr(letter_length);
  for (const OptionSpec& spec : kOptions) {
    // The '\0' test keeps options without a short name from matching a zero byte, and the length
    // test keeps the comparison to single-byte characters.
    if (spec.short_name != '\0' && letter_length == 1 && spec.short_name == after_dash[0]) {
      out.id = spec.id;
    }
  }
  if (!rest.empty()) {
    // Only one "=" goes: "-i==x" has the value "=x", and "-i=" has an empty value rather than
    // none.
    if (rest.front() == '=') rest.remove_prefix(1);
    out.attached = rest;
  }
  return out;
}

// A lone "-" and the empty word are plain words, so they can be the value of a waiting option.
bool looks_like_option(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

// The long option most similar to `name`, if any is similar enough. Later
// options in table order win ties.
std::optional<OptionId> suggest(std::string_view name) {
  const auto typed = decode_utf8(name);
  if (!typed) return std::nullopt;
  std::optional<OptionId> best;
  // Starting at the threshold lets one comparison serve the first candidate and the later ones.
  // "inptu" against "input" has 5 matches, 2 of them out of order, which gives 700/750, well above
  // 7/10.
  JaroRatio best_score = kSuggestionThreshold;
  for (const OptionSpec& spec : kOptions) {
    // The table's long names are ASCII, so decoding them gives a value.
    const auto candidate = decode_utf8(spec.long_name.substr(2));
    const JaroRatio score = jaro_ratio(*typed, *candidate);
    if (score > kSuggestionThreshold && score >= best_score) {
      best = spec.id;
      best_score = score;
    }
  }
  return best;
}

// Serves one run() per object, since given_ and values_ fill up and are not cleared. The words and
// the styles are referred to, not copied, and must outlive it.
class Parser {
 public:
  // An empty `words` is accepted: no program word is read, and the loop in run(), which starts at
  // 1, has nothing to do.
  Parser(std::span<const std::string_view> words, const ParseStyles& styles)
      : words_(words),
        program_(program_name(words.empty() ? std::string_view() : words.front())),
        styles_(styles) {}

  gridpack::expected<Args, ParseExit> run();

 private:
  // Which usage line an error block carries: no line, the one with [OPTIONS], or the one listing
  // the options named so far.
  enum class UsageForm { none, full, context };

  // Records a value, or returns the usage error that the value causes.
  std::optional<ParseExit> take_value(OptionId id, std::string_view value);

  ParseExit unexpected_word(std::string_view word);
  ParseExit unexpected_option(const OptionWord& word);
  ParseExit missing_value(OptionId id);
  ParseExit invalid_utf8();
  // A value that is not one of the option's choices, which it lists.
  ParseExit invalid_choice(OptionId id, std::string_view value);
  ParseExit error_block(std::string message, std::optional<OptionId> suggestion,
                        UsageForm form);

  // Error texts go to stderr, so they are painted with its style; only the help text uses the
  // stdout style.
  std::string painted_option(OptionId id, Style style) const {
    return err().paint(option_with_value(option_spec(id)), style);
  }
  const TerminalStyle& err() const { return styles_.stderr_style; }

  std::span<const std::string_view> words_;
  std::string program_;
  const ParseStyles& styles_;
  // Indexed by the OptionId value, so kOptionCount must cover all enumerators. An unset entry
  // means not given, which differs from an empty sheet name that was given.
  std::array<std::optional<std::string_view>, kOptionCount> values_;
  std::vector<OptionId> given_;  // Options named so far, in order of first appearance.
};

// Word order decides which result wins: "--help --bogus" prints help, while "--bogus --help" is a
// usage error. Help and version also act before the check for required options.
gridpack::expected<Args, ParseExit> Parser::run() {
  // A value option whose value is the next word. A pointer rather than an
  // optional enum: GCC at -O1 sees the optional's value as maybe unset.
  const OptionSpec* waiting = nullptr;
  bool options_ended = false;

  for (std::size_t i = 1; i < words_.size(); ++i) {
    const std::string_view word = words_[i];
    // No option takes bare words, so whatever follows "--" is refused; "--" as the last word
    // changes nothing.
    if (options_ended) return gridpack::unexpected(unexpected_word(word));

    if (waiting != nullptr) {
      const OptionId id = waiting->id;
      waiting = nullptr;
      // A known option or "--" here means that the value was left out. Another dash word is
      // reported itself: "--skip-rows -5" complains about '-5'. A path that starts with "-" has to
      // be attached, as in "--input=-book.xlsx".
      if (looks_like_option(word)) {
        const OptionWord option = classify(word);
        if (option.end_of_options || option.id) return gridpack::unexpected(missing_value(id));
        return gridpack::unexpected(unexpected_option(option));
      }
      if (auto error = take_value(id, word)) return gridpack::unexpected(std::move(*error));
      continue;
    }

    if (!looks_like_option(word)) return gridpack::unexpected(unexpected_word(word));
    const OptionWord option = classify(word);
    if (option.end_of_options) {
      options_ended = true;
      continue;
    }
    if (!option.id) return gridpack::unexpected(unexpected_option(option));

    const OptionSpec& spec = option_spec(*option.id);
    if (spec.kind == ValueKind::flag) {
      // Tested before the flags act, so "--help=x" is an error and not the help text.
      if (option.is_long && option.attached) {
        return gridpack::unexpected(error_block(
            "unexpected value '" + err().paint(*option.attached, Style::invalid) + "' for '" +
                err().paint(spec.long_name, Style::literal) + "' found; no more were expected",
            std::nullopt, UsageForm::full));
      }
      if (spec.id == OptionId::help) {
        // Help travels on the error side of the result although it is no error: status 0 and an
        // empty stderr text.
        return gridpack::unexpected(ParseExit{0, help_text(program_, styles_.stdout_style), {}});
      }
      if (spec.id == OptionId::version) return gridpack::unexpected(ParseExit{0, version_text(), {}});
    }

    // Repeats are refused before the second value is looked at, so a bad second value is not what
    // gets reported.
    if (std::ranges::find(given_, spec.id) != given_.end()) {
      return gridpack::unexpected(error_block("the argument '" + painted_option(spec.id, Style::literal) +
                                             "' cannot be used multiple times",
                                         std::nullopt, UsageForm::full));
    }
    // Recorded before the value arrives, so an unexpected option in the value's place already gets
    // a usage line that includes this option.
    given_.push_back(spec.id);
    if (spec.kind == ValueKind::flag) {
      // A flag that is given holds its own name as its value.
      values_[static_cast<std::size_t>(spec.id)] = spec.long_name;
    } else if (option.attached) {
      if (auto error = take_value(spec.id, *option.attached)) return gridpack::unexpected(std::move(*error));
    } else {
      // The pointer is into kOptions, which lives as long as the program, so it stays valid in the
      // next round of the loop.
      waiting = &spec;
    }
  }
  // The last word was an option that still needed its value.
  if (waiting != nullptr) return gridpack::unexpected(missing_value(waiting->id));

  std::string missing;
  // Collects all missing options into one error, in table order, one to a line. An empty path
  // cannot reach this point as a given value, because take_value refuses it.
  for (const OptionSpec& spec : kOptions) {
    if (spec.required && !values_[static_cast<std::size_t>(spec.id)]) {
      missing += "\n  ";
      missing += painted_option(spec.id, Style::valid);
    }
  }
  if (!missing.empty()) {
    return gridpack::unexpected(error_block(
        "the following required arguments were not provided:" + missing, std::nullopt,
        UsageForm::context));
  }

  const auto value_of = [&](OptionId id) { return values_[static_cast<std::size_t>(id)]; };
  // Every sheet leaves none to choose: the first sheet option given, in
  // the order given, is refused.
  if (value_of(OptionId::all_sheets)) {
    for (const OptionId id : given_) {
      if (id != OptionId::sheet_name && id != OptionId::sheet_index) continue;
      return gridpack::unexpected(error_block("the argument '" + painted_option(OptionId::all_sheets, Style::literal) +
                                                  "' cannot be used with '" + painted_option(id, Style::literal) +
                                                  "'",
                                              std::nullopt, UsageForm::context));
    }
  }
  const auto number_of = [&](OptionId id) -> std::uint64_t {
    // Typed values were read when taken; this reads the defaults, which always succeed.
    const auto word = value_of(id).value_or(option_spec(id).default_word);
    return read_unsigned(word).value_or(0);
  };
  Args args;
  // Both paths are set, or the check for required options would have returned. Copying them frees
  // Args from the lifetime of the words.
  args.input = std::string(*value_of(OptionId::input));
  args.output = std::string(*value_of(OptionId::output));
  if (const auto name = value_of(OptionId::sheet_name)) args.sheet_name = std::string(*name);
  // This option has no default word to read, so number_of is asked only when an index was given.
  if (value_of(OptionId::sheet_index)) args.sheet_index = number_of(OptionId::sheet_index);
  args.all_sheets = value_of(OptionId::all_sheets).has_value();
  args.skip_rows = number_of(OptionId::skip_rows);
  args.batch_size = number_of(OptionId::batch_size);
  // Chosen values were checked when taken; the default is the first choice.
  if (value_of(OptionId::types) == "auto") args.types = ColumnTypes::automatic;
  return args;
}

// Checks the value by the option's kind but stores it as typed; numbers are read here only to find
// errors and again when Args is filled. A refused value is not stored.
std::optional<ParseExit> Parser::take_value(OptionId id, std::string_view value) {
  const OptionSpec& spec = option_spec(id);
  switch (spec.kind) {
    case ValueKind::path:
      // Both "--input=" and an empty next word end here. Paths are not checked for UTF-8, since
      // they are kept as raw bytes.
      if (value.empty()) return missing_value(id);
      break;
    case ValueKind::text:
      if (!is_valid_utf8(value)) return invalid_utf8();
      break;
    case ValueKind::unsigned_integer: {
      // Comes before the number is read, so that the error below can quote the value.
      if (!is_valid_utf8(value)) return invalid_utf8();
      const auto number = read_unsigned(value);
      if (!number) {
        return error_block("invalid value '" + err().paint(value, Style::invalid) + "' for '" +
                               painted_option(id, Style::literal) +
                               "': " + number.error().message(),
                           std::nullopt, UsageForm::none);
      }
      break;
    }
    case ValueKind::choice:
      // A value equal to a table word needs no UTF-8 check; only one that is about to be quoted
      // does.
      if (std::ranges::find(spec.choices, value) == spec.choices.end()) {
        if (!is_valid_utf8(value)) return invalid_utf8();
        return invalid_choice(id, value);
      }
      break;
    // run() stores flags itself and does not send them here; the case completes the switch.
    case ValueKind::flag:
      break;
  }
  values_[static_cast<std::size_t>(id)] = value;
  return std::nullopt;
}

ParseExit Parser::unexpected_word(std::string_view word) {
  if (!is_valid_utf8(word)) return invalid_utf8();
  return error_block("unexpected argument '" + err().paint(word, Style::invalid) + "' found",
                     std::nullopt, UsageForm::full);
}

ParseExit Parser::unexpected_option(const OptionWord& word) {
  if (!word.well_formed) return invalid_utf8();
  const std::string message =
      "unexpected argument '" + err().paint(word.shown, Style::invalid) + "' found";
  // Short options get no tip and no list of given options, whatever came before them.
  if (!word.is_long) return error_block(message, std::nullopt, UsageForm::full);
  const std::optional<OptionId> suggestion = suggest(word.name);
  // The context form needs something to list, either a suggestion or an option already named. As
  // the first word, "--inptu" gets it through the suggestion --input.
  const bool context = suggestion.has_value() || !given_.empty();
  return error_block(message, suggestion, context ? UsageForm::context : UsageForm::full);
}

ParseExit Parser::missing_value(OptionId id) {
  return error_block("a value is required for '" + painted_option(id, Style::literal) +
                         "' but none was supplied",
                     std::nullopt, UsageForm::none);
}

ParseExit Parser::invalid_utf8() {
  return error_block("invalid UTF-8 was detected in one or more arguments", std::nullopt,
                     UsageForm::full);
}

ParseExit Parser::invalid_choice(OptionId id, std::string_view value) {
  std::string listed;
  for (const std::string_view choice : option_spec(id).choices) {
    if (!listed.empty()) listed += ", ";
    listed += err().paint(choice, Style::valid);
  }
  return error_block("invalid value '" + err().paint(value, Style::invalid) + "' for '" +
                         painted_option(id, Style::literal) + "'\n  [possible values: " + listed + "]",
                     std::nullopt, UsageForm::none);
}

// Lays out the block: the message, then the tip if there is a suggestion, the usage line if asked
// for, and the closing hint. Each later part starts with its own newline, which makes the blank
// line between parts, so `message` must come without a final newline.
ParseExit Parser::error_block(std::string message, std::optional<OptionId> suggestion,
                              UsageForm form) {
  std::string block = err().paint("error:", Style::error);
  block += ' ';
  block += message;
  block += '\n';
  if (suggestion) {
    block += "\n  ";
    block += err().paint("tip:", Style::valid);
    block += " a similar argument exists: '";
    block += err().paint(option_spec(*suggestion).long_name, Style::valid);
    block += "'\n";
  }
  if (form == UsageForm::full) {
    block += '\n';
    block += full_usage_line(program_, err());
    block += '\n';
  } else if (form == UsageForm::context) {
    // Works on a copy so that given_ stays as typed. After "--types auto --skip-row" the line
    // lists --types and then the suggested --skip-rows; a suggestion already given is not listed
    // twice.
    std::vector<OptionId> listed = given_;
    if (suggestion && std::ranges::find(listed, *suggestion) == listed.end()) {
      listed.push_back(*suggestion);
    }
    block += '\n';
    block += context_usage_line(program_, listed, err());
    block += '\n';
  }
  block += "\nFor more information, try '";
  block += err().paint("--help", Style::literal);
  block += "'.\n";
  return ParseExit{kUsageErrorStatus, {}, std::move(block)};
}

}  // namespace

gridpack::expected<Args, ParseExit> parse_command_line(std::span<const std::string_view> words,
                                                  const ParseStyles& styles) {
  // The parser lives only for this call, so its references to `words` and `styles` hold even when
  // `styles` is the default temporary.
  return Parser(words, styles).run();
}

std::string program_name(std::string_view program_path) {
  const auto name = native_file_name(program_path);
  if (!name || !is_valid_utf8(*name)) return "gridpack";
  return std::string(*name);
}

}  // namespace gridpack::cli
