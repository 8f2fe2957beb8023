// A stand-in for a TC002 on the lab network: fakeclock --config FILE. Prints "ready" once every
// service listens, then serves until it is terminated.
#include <csignal>
#include <iostream>

#include "fakeclock/adb_daemon.h"
#include "fakeclock/clock_state.h"
#include "fakeclock/config.h"
#include "fakeclock/web_interface.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "--config") {
    std::cerr << "usage: fakeclock --config FILE\n";
    return 2;
  }
  try {
    fakeclock::Json config = fakeclock::read_config(argv[2]);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // every thread inherits the mask

    auto web = fakeclock::start_web_interface(config);
    std::unique_ptr<fakeclock::ClockState> state;
    if (config.contains("adb")) state = std::make_unique<fakeclock::ClockState>(config);
    auto adb = state ? fakeclock::start_adb_daemon(config, *state) : nullptr;
    std::cout << "ready" << std::endl;
    int signal = 0;
    sigwait(&stop, &signal);
    if (state) state->remove_own_folder();
    std::_Exit(0);  // connection threads may still be blocked; nothing needs flushing
  } catch (const std::exception& failure) {
    std::cerr << "fakeclock: " << failure.what() << "\n";
    return 1;
  }
}
