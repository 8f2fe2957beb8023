/*
 * Runs a child with standard input from /dev/null and both outputs sent to files in a temporary
 * folder, waits for it, and reads the files back. run_checked turns a nonzero status into an
 * exception that carries the command and its error output.
 */
#include "support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>

#include "support/files.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tavimor::test {

ProcessResult run_command(const std::vector<std::string>& command) {
  TempDir dir;
  std::string out = (dir / "out").string();
  std::string err = (dir / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  // posix_spawnp searches PATH, so bare tool names such as mksquashfs work.
  int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) throw std::runtime_error("cannot start " + command.front());
  int status = 0;
  waitpid(pid, &status, 0);
  // The files are read before dir goes away; a child ended by a signal reports -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

std::string run_checked(const std::vector<std::string>& command) {
  ProcessResult result = run_command(command);
  if (result.status != 0) {
    std::string line;
    for (const std::string& argument : command) line += argument + " ";
    throw std::runtime_error("command failed: " + line + "\n" + result.err);
  }
  return result.out;
}

// Both paths come from the build as preprocessor definitions.
std::string bin_dir() { return TAVIMOR_BIN_DIR; }
std::string source_dir() { return TAVIMOR_SOURCE_DIR; }

}  // namespace tavimor::test
