/*
 * Starts the fakeclock program through the lab script in the clocks namespace, with the config
 * written to the object's temporary folder. It then blocks until the child prints a ready line on
 * a pipe that replaces the child's standard output. The destructor stops and reaps the child, and
 * the static helpers build common configs.
 */
#include "support/fake_clock.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "common/files.h"
#include "support/process.h"

extern char** environ;

namespace tavimor::test {

namespace {

constexpr int READY_TIMEOUT_MS = 10000;

}  // namespace

FakeClock::FakeClock(const Json& config) : ip_(config["ip"].get<std::string>()) {
  std::string config_path = (dir_ / "clock.json").string();
  write_text_file(config_path, report_text(config));

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end, and the child drops the read end.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<std::string> command = {source_dir() + "/tests/lab/lab", "clocks",
                                      bin_dir() + "/fakeclock", "--config", config_path};
  std::vector<char*> argv;
  for (std::string& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or read would never see end of file once the child exits.
  close(pipe_fds[1]);
  if (failed) {
    close(pipe_fds[0]);
    throw std::runtime_error("cannot start the fake clock");
  }

  std::string output;
  pollfd ready{pipe_fds[0], POLLIN, 0};
  // Searching all output so far catches a ready line split across reads; each poll waits up to ten
  // seconds for more.
  while (output.find("ready\n") == std::string::npos && poll(&ready, 1, READY_TIMEOUT_MS) > 0) {
    char buffer[64];
    ssize_t count = read(pipe_fds[0], buffer, sizeof buffer);
    if (count <= 0) break;
    output.append(buffer, static_cast<std::size_t>(count));
  }
  close(pipe_fds[0]);
  // The destructor does not run when the constructor throws, so the child is killed and reaped
  // here.
  if (output.find("ready\n") == std::string::npos) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("the fake clock at " + ip_ + " did not start");
  }
}

FakeClock::~FakeClock() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

Json FakeClock::stock(const std::string& ip, const std::string& app_version) {
  return {{"ip", ip}, {"manufacturer", {{"app_version", app_version}}}};
}

Json FakeClock::app(const std::string& ip, const std::string& version) {
  return {{"ip", ip}, {"app", {{"ports", {8080}}, {"mode", "live"}, {"version", version}}}};
}

Json FakeClock::debug(const std::string& ip, const std::string& state) {
  Json config = stock(ip);
  config["adb"] = Json::object();
  if (!state.empty()) config["state"] = state;
  return config;
}

}  // namespace tavimor::test
