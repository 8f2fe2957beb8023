// Long options the way owners know them from other tools: "--name value" or "--name=value",
// unambiguous prefixes of names, later repetitions replacing earlier ones.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavimor::desktop {

struct OptionSpec {
  std::string name;  // without the leading dashes
  bool takes_value = true;
  std::string help;
};

// A command-line error; the message is shown below the usage summary.
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The help option was given.
struct HelpRequested {};

class OptionParser {
 public:
  OptionParser(std::string program, std::string description, std::vector<OptionSpec> options);

  // Parses the arguments after the program name. Returns each given option with its value (empty
  // for flags). Throws CommandLineError for an unknown, ambiguous or incomplete option, or
  // HelpRequested for -h/--help.
  std::map<std::string, std::string> parse(const std::vector<std::string>& arguments) const;

  std::string usage() const;
  std::string help() const;
  // The usage summary and the message, as a command-line error shows them.
  std::string error_text(const std::string& message) const;

 private:
  const OptionSpec* find(const std::string& written) const;

  std::string program_;
  std::string description_;
  std::vector<OptionSpec> options_;
};

}  // namespace tavimor::desktop
