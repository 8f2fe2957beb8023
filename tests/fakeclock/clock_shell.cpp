/*
 * Interprets one command line against a ClockState. parse splits the text into Steps, each holding
 * a command's words and the operator that joined it to the previous one. Shell::run walks those
 * steps, skips some by the last exit status, substitutes $? and dispatches the first word through
 * a table of member functions. Every command appends its output and error text to the same output_
 * buffer and returns an exit status, which run hands back with the text. run_shell holds the
 * state's mutex for the whole line, so one line's commands never interleave with other users of
 * the state.
 */
#include "fakeclock/clock_shell.h"
#include "common/files.h"

#include <sys/stat.h>

#include <functional>
#include <map>
#include <vector>

namespace fakeclock {

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

// One simple command and the operator that joins it to the one before.
struct Step {
  // Empty only for the first step; every later step records the separator that began it, with a
  // newline counting as ";".
  std::string join;  // "", ";", "&&" or "||"
  Words words;
};

// Quotes take everything up to the next matching quote literally, and an unclosed quote runs to
// the end of the line. Quoted text glues onto adjacent characters, and '' still yields an empty
// word, while a lone & or | is an ordinary character. Example: echo 'a b';x&&y gives {"", [echo, a
// b]}, {";", [x]}, {"&&", [y]}.
std::vector<Step> parse(std::string_view line) {
  std::vector<Step> steps(1);
  std::string word;
  bool in_word = false;
  auto end_word = [&] {
    if (in_word) steps.back().words.push_back(word);
    word.clear();
    in_word = false;
  };
  auto join = [&](std::string op) {
    end_word();
    steps.push_back({std::move(op), {}});
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\'' || c == '"') {
      std::size_t close = line.find(c, i + 1);
      if (close == std::string_view::npos) close = line.size();
      word += line.substr(i + 1, close - i - 1);
      in_word = true;
      i = close;
    } else if (c == ' ' || c == '\t') {
      end_word();
    } else if (c == '\n' || c == ';') {
      join(";");
    } else if (c == '&' && i + 1 < line.size() && line[i + 1] == '&') {
      join("&&");
      ++i;
    } else if (c == '|' && i + 1 < line.size() && line[i + 1] == '|') {
      join("||");
      ++i;
    } else {
      word += c;
      in_word = true;
    }
  }
  end_word();
  return steps;
}

class Shell {
 public:
  explicit Shell(ClockState& state) : state_(state) {}

  ShellOutcome run(std::string_view line) {
    int status = 0;
    for (Step& step : parse(line)) {
      // Steps without words, such as the one a trailing newline or ";;" leaves, run nothing and
      // keep the status.
      if (step.words.empty()) continue;
      // A skipped step keeps the previous status. So in "test -e /x && echo yes || echo no", a
      // failing test skips echo yes, and its status 1 still lets echo no run.
      if ((step.join == "&&" && status != 0) || (step.join == "||" && status == 0)) continue;
      for (std::string& word : step.words) {
        // Every $?, quoted or not, is replaced with the status so far; the inserted digits contain
        // no $?, so the loop ends.
        for (std::size_t at; (at = word.find("$?")) != std::string::npos;) {
          word.replace(at, 2, std::to_string(status));
        }
      }
      status = execute(step.words);
    }
    return {std::move(output_), status};
  }

 private:
  int execute(const Words& words) {
    static const std::map<std::string, int (Shell::*)(const Words&)> COMMANDS = {
        {"getprop", &Shell::getprop}, {"setprop", &Shell::setprop}, {"test", &Shell::test},
        {"cat", &Shell::cat},         {"echo", &Shell::echo},       {"rm", &Shell::rm},
        {"mkdir", &Shell::mkdir},     {"cp", &Shell::cp},           {"chmod", &Shell::chmod},
        {"df", &Shell::df},           {"sync", &Shell::sync}};
    auto found = COMMANDS.find(words[0]);
    if (found == COMMANDS.end()) return fail("sh: " + words[0] + ": not found", 127);
    return (this->*found->second)(words);
  }

  int fail(const std::string& message, int status = 1) {
    output_ += message + "\n";
    return status;
  }

  // Splits options (leading words starting with "-") from operands.
  static std::pair<std::string, Words> options(const Words& words) {
    std::string flags;
    std::size_t i = 1;
    // Flags from several words concatenate, so -r -f and -rf both give "rf". A bare "-" or the
    // first non-option word ends the options, and any later dashed word is an operand.
    for (; i < words.size() && words[i].size() > 1 && words[i][0] == '-'; ++i) {
      flags += words[i].substr(1);
    }
    return {flags, Words(words.begin() + static_cast<long>(i), words.end())};
  }

  std::optional<fs::path> path(const std::string& clock_path) {
    return state_.host_path(clock_path);
  }

  int getprop(const Words& words) {
    // Without a name it lists only these three properties in [name]: [value] form; an unknown name
    // prints an empty line and still succeeds.
    if (words.size() == 1) {
      for (const char* name : {"ro.product.model", "ro.product.board", "ro.hardware"}) {
        output_ += std::string("[") + name + "]: [" + state_.property(name) + "]\n";
      }
      return 0;
    }
    output_ += state_.property(words[1]) + "\n";
    return 0;
  }

  int setprop(const Words& words) {
    if (words.size() != 3) return fail("usage: setprop NAME VALUE");
    state_.set_property(words[1], words[2]);
    return 0;
  }

  int test(const Words& words) {
    // Status 2 marks a wrong word count or an unknown operator, and 1 a false test. A relative
    // path gives 1 before the operator is looked at.
    if (words.size() != 3) return 2;
    std::optional<fs::path> file = path(words[2]);
    if (!file) return 1;
    std::error_code error;
    // The error code is dropped: a missing file yields a not-found status, which each check below
    // treats as false.
    fs::file_status status = fs::status(*file, error);
    if (words[1] == "-e") return fs::exists(status) ? 0 : 1;
    if (words[1] == "-f") return fs::is_regular_file(status) ? 0 : 1;
    if (words[1] == "-d") return fs::is_directory(status) ? 0 : 1;
    if (words[1] == "-x") {
      return fs::exists(status) && (status.permissions() & fs::perms::owner_exec) != fs::perms::none
                 ? 0
                 : 1;
    }
    return 2;
  }

  int cat(const Words& words) {
    int status = 0;
    for (std::size_t i = 1; i < words.size(); ++i) {
      std::optional<fs::path> file = path(words[i]);
      // Directories count as missing. The loop goes on, so later files are still printed, and any
      // failure leaves status 1.
      if (!file || !fs::is_regular_file(*file)) {
        status = fail("cat: " + words[i] + ": No such file or directory");
        continue;
      }
      output_ += tavimor::read_file(*file);
    }
    return status;
  }

  int echo(const Words& words) {
    for (std::size_t i = 1; i < words.size(); ++i) output_ += (i > 1 ? " " : "") + words[i];
    output_ += "\n";
    return 0;
  }

  int rm(const Words& words) {
    auto [flags, operands] = options(words);
    int status = 0;
    for (const std::string& operand : operands) {
      std::optional<fs::path> file = path(operand);
      std::error_code error;
      // With r, remove_all must delete at least one entry; without it, remove fails on a missing
      // path and on a non-empty directory. f hides the message and keeps status 0.
      bool removed =
          file && (flags.find('r') != std::string::npos ? fs::remove_all(*file, error) > 0
                                                        : fs::remove(*file, error));
      if (!removed && flags.find('f') == std::string::npos) {
        status = fail("rm: " + operand + ": No such file or directory");
      }
    }
    return status;
  }

  int mkdir(const Words& words) {
    auto [flags, operands] = options(words);
    int status = 0;
    for (const std::string& operand : operands) {
      std::optional<fs::path> folder = path(operand);
      std::error_code error;
      // With p, an already existing directory counts as success; without p, create_directory
      // returns false for an existing path, so mkdir fails then.
      bool made =
          folder && (flags.find('p') != std::string::npos
                         ? (fs::create_directories(*folder, error), fs::is_directory(*folder))
                         : fs::create_directory(*folder, error));
      if (!made) status = fail("mkdir: '" + operand + "': cannot create");
    }
    return status;
  }

  int cp(const Words& words) {
    if (words.size() != 3) return fail("usage: cp SOURCE TARGET");
    std::optional<fs::path> source = path(words[1]), target = path(words[2]);
    std::error_code error;
    if (!source || !target || !fs::is_regular_file(*source) ||
        !fs::copy_file(*source, *target, fs::copy_options::overwrite_existing, error)) {
      return fail("cp: " + words[1] + ": cannot copy");
    }
    return 0;
  }

  int chmod(const Words& words) {
    if (words.size() != 3) return fail("usage: chmod MODE FILE");
    std::optional<fs::path> file = path(words[2]);
    if (!file || !fs::exists(*file)) return fail("chmod: " + words[2] + ": No such file");
    // The mode is read as octal, so "755" sets 0755, replacing every permission bit.
    fs::permissions(*file, static_cast<fs::perms>(std::stoul(words[1], nullptr, 8)));
    return 0;
  }

  int df(const Words& words) {
    auto [flags, operands] = options(words);
    // Flags such as -k are accepted and ignored. Available space comes from adb.data_free_kb
    // (default 65536), and each operand gets one line whose other columns are fixed.
    long long free_kb = state_.config().value("adb", Json::object()).value("data_free_kb", 65536);
    output_ += "Filesystem 1K-blocks Used Available Use% Mounted on\n";
    for (const std::string& operand : operands) {
      output_ += "/dev/mtdblock4 131072 1024 " + std::to_string(free_kb) + " 1% " + operand + "\n";
    }
    return 0;
  }

  int sync(const Words&) { return 0; }

  ClockState& state_;
  std::string output_;
};

}  // namespace

ShellOutcome run_shell(ClockState& state, std::string_view line) {
  std::lock_guard lock(state.mutex());
  return Shell(state).run(line);
}

}  // namespace fakeclock
