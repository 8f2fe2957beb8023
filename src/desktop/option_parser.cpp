/*
 * Parses long options against a list of specs with help always first, and formats the usage, help
 * and error texts. parse walks the arguments once and resolves each name through find, which
 * prefers an exact match to a unique prefix. Unknown arguments are collected and reported together
 * after the loop. usage and help read the same options_ list, so both follow the order of
 * construction, with help leading.
 */
#include "desktop/option_parser.h"

#include <algorithm>
#include <cctype>

namespace tavimor::desktop {

namespace {

constexpr char HELP[] = "help";

// Value placeholder for usage and help: dashes become underscores and letters become upper case,
// so "output-dir" gives "OUTPUT_DIR".
std::string metavar(const std::string& name) {
  std::string result = name;
  std::ranges::transform(result, result.begin(), [](unsigned char c) {
    return c == '-' ? '_' : static_cast<char>(std::toupper(c));
  });
  return result;
}

// A next argument counts as an option rather than a value when it starts with a dash followed by a
// non-digit: "-5" and a lone "-" can be values, "-x" and "--out" cannot.
bool looks_like_option(const std::string& argument) {
  return argument.size() > 1 && argument[0] == '-' &&
         !std::isdigit(static_cast<unsigned char>(argument[1]));
}

}  // namespace

OptionParser::OptionParser(std::string program, std::string description,
                           std::vector<OptionSpec> options)
    : program_(std::move(program)), description_(std::move(description)) {
  // Help is put first, so it leads the listings and also takes part in prefix matching.
  options_.push_back({HELP, false, "show this help message and exit"});
  options_.insert(options_.end(), options.begin(), options.end());
}

// The exact match is checked first; otherwise a name that prefixes another, such as "out" beside
// "output", would be ambiguous.
const OptionSpec* OptionParser::find(const std::string& written) const {
  for (const OptionSpec& option : options_) {
    if (option.name == written) return &option;
  }
  std::vector<const OptionSpec*> matches;
  for (const OptionSpec& option : options_) {
    if (option.name.starts_with(written)) matches.push_back(&option);
  }
  // With "output" and "outdir" defined, "--out" throws and names both; no match at all returns
  // nullptr.
  if (matches.size() > 1) {
    std::string names;
    for (const OptionSpec* match : matches) names += (names.empty() ? "--" : ", --") + match->name;
    throw CommandLineError("ambiguous option: --" + written + " could match " + names);
  }
  return matches.empty() ? nullptr : matches.front();
}

std::map<std::string, std::string> OptionParser::parse(
    const std::vector<std::string>& arguments) const {
  std::map<std::string, std::string> given;
  std::vector<std::string> unrecognised;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // "-h" is the only short option; every other single-dash argument, and a bare "--", is
    // unrecognised.
    if (argument == "-h") throw HelpRequested{};
    if (!argument.starts_with("--") || argument.size() == 2) {
      unrecognised.push_back(argument);
      continue;
    }
    std::size_t equals = argument.find('=');
    // For "--out=x", equals is 5 and the name length 5 - 2 = 3 gives "out"; without '=', npos
    // takes the rest.
    std::string written = argument.substr(2, equals == std::string::npos ? equals : equals - 2);
    const OptionSpec* option = find(written);
    if (!option) {
      unrecognised.push_back(argument);
      continue;
    }
    // Help is also reached by an unambiguous prefix such as "--he".
    if (option->name == HELP) throw HelpRequested{};
    std::string label = "argument --" + option->name + ": ";
    if (!option->takes_value) {
      if (equals != std::string::npos) {
        throw CommandLineError(label + "ignored explicit argument '" +
                               argument.substr(equals + 1) + "'");
      }
      // The map keeps one entry per name, so a repeated option replaces the earlier value.
      given[option->name] = "";
    } else if (equals != std::string::npos) {
      given[option->name] = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size() && !looks_like_option(arguments[i + 1])) {
      given[option->name] = arguments[++i];
    } else {
      // Reached for "--out -v", since "-v" looks like an option, or when the option is the last
      // argument.
      throw CommandLineError(label + "expected one argument");
    }
  }
  // Reported only after the loop, so an error in a later recognised option is thrown first.
  if (!unrecognised.empty()) {
    std::string list;
    for (const std::string& argument : unrecognised) list += (list.empty() ? "" : " ") + argument;
    throw CommandLineError("unrecognized arguments: " + list);
  }
  return given;
}

std::string OptionParser::usage() const {
  std::string text = "usage: " + program_ + " [-h]";
  for (const OptionSpec& option : options_) {
    if (option.name == HELP) continue;
    text += " [--" + option.name + (option.takes_value ? " " + metavar(option.name) : "") + "]";
  }
  return text + "\n";
}

std::string OptionParser::help() const {
  std::string text = usage() + "\n" + description_ + "\n\noptions:\n";
  for (const OptionSpec& option : options_) {
    std::string head = option.name == HELP ? "  -h, --help" : "  --" + option.name;
    if (option.takes_value) head += " " + metavar(option.name);
    // Heads shorter than 30 columns are padded to column 30; longer ones move the help text to the
    // next line, indented by 30.
    if (head.size() < 30) {
      head.resize(30, ' ');
    } else {
      head += "\n" + std::string(30, ' ');
    }
    text += head + option.help + "\n";
  }
  return text;
}

std::string OptionParser::error_text(const std::string& message) const {
  return usage() + program_ + ": error: " + message + "\n";
}

}  // namespace tavimor::desktop
