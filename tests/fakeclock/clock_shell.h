// The clock's shell for the command lines the installer sends: lists joined by newlines, ";",
// "&&" and "||", quoting, $? and the commands getprop, setprop, test, cat, echo, rm, mkdir, cp,
// chmod, df and sync, each with its real exit status. Output and errors share one text, as on the
// legacy shell service.
#pragma once

#include <string>
#include <string_view>

#include "fakeclock/clock_state.h"

namespace fakeclock {

struct ShellOutcome {
  std::string output;
  int status = 0;
};

// Runs the command line against the clock's state.
ShellOutcome run_shell(ClockState& state, std::string_view line);

}  // namespace fakeclock
