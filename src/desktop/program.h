// The program's entry: reads the command line, chooses the mode and returns the exit status.
#pragma once

#include <string>
#include <vector>

namespace tavimor::desktop {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

// Writes help to stdout and failures to stderr.
int run_program(int argc, char** argv);

}  // namespace tavimor::desktop
