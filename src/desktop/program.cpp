/*
 * Parses the installer's command line, checks which options may be combined, and then picks one of
 * three paths: a headless discovery report, a message that a mode is unavailable, or the GUI
 * wizard. Help goes to stdout with status 0. Usage errors go to stderr with status 2, and both
 * happen before any mode runs. The discovery mode runs inside headless, which turns any
 * std::exception into a message and status 1. Only the window path creates the QApplication here,
 * so the other paths run without one.
 */
#include "desktop/program.h"

#include <iostream>
#include <map>
#include <optional>

#include "desktop/discovery_report.h"
#include "desktop/option_parser.h"
#include "desktop/window_start.h"

namespace tavimor::desktop {

namespace {

// The descriptions double as the help text; demo is the only entry whose second field is false.
OptionParser command_line_parser() {
  return OptionParser(
      "tavimor-installer", "Installs the Tavimor app on a TC002 pixel clock.",
      {
          {"root", true, "payload directory (default: the payload shipped with the program)"},
          {"workspace", true, "workspace directory of the installation"},
          {"demo", false, "start the window in demonstration mode"},
          {"self-test", true, "run the self-test and write its report to this file"},
          {"image-fixture", true, "resource image for the self-test"},
          {"discover-to", true, "find clocks and write the discovery report to this file"},
          {"prepare-to", true, "Read-only preparation check; never installs on the clock"},
          {"address", true, "one clock address, for --discover-to or --prepare-to"},
      });
}

// Returns the option's value, or nullopt when the option was not given at all.
std::optional<std::string> value(const std::map<std::string, std::string>& given,
                                 const char* name) {
  auto found = given.find(name);
  return found == given.end() ? std::nullopt : std::optional(found->second);
}

// Runs a headless mode; a failure ends the program with its message.
template <typename Mode>
int headless(Mode mode) {
  // Only std::exception is caught; the mode's own return value passes through unchanged.
  try {
    return mode();
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << "\n";
    return EXIT_FAILED;
  }
}

// The preparation check and the self-test both end here, but only after their option combinations
// were validated.
int not_available(const char* mode) {
  std::cerr << mode << " is not available in this build\n";
  return EXIT_FAILED;
}

}  // namespace

int run_program(int argc, char** argv) {
  OptionParser parser = command_line_parser();
  std::map<std::string, std::string> given;
  try {
    // argv[0], the program name, is skipped; parse may throw HelpRequested or CommandLineError,
    // both handled below.
    given = parser.parse(std::vector<std::string>(argv + 1, argv + argc));
    if (given.contains("image-fixture") && !given.contains("self-test")) {
      throw CommandLineError("--image-fixture requires --self-test");
    }
    // Example: --prepare-to with --address but without --workspace fails here with status 2.
    if (given.contains("prepare-to") &&
        !(given.contains("address") && given.contains("workspace"))) {
      throw CommandLineError("--prepare-to requires --address and an isolated --workspace");
    }
    // --address has no meaning unless one of the two network modes is also given.
    if (!given.contains("prepare-to") && !given.contains("discover-to") &&
        given.contains("address")) {
      throw CommandLineError("--address requires --discover-to or --prepare-to");
    }
  } catch (const HelpRequested&) {
    std::cout << parser.help();
    return EXIT_OK;
  } catch (const CommandLineError& error) {
    std::cerr << parser.error_text(error.what());
    return EXIT_USAGE;
  }

  // The order of these checks decides which mode wins when several are given: prepare-to, then
  // discover-to, then self-test, then the window.
  if (given.contains("prepare-to")) return not_available("The preparation check");
  if (auto report = value(given, "discover-to")) {
    return headless([&] {
      // A given address is passed on to the report writer; a thrown failure leaves through
      // headless with status 1.
      write_discovery_report(*report, value(given, "address"));
      return EXIT_OK;
    });
  }
  if (given.contains("self-test")) return not_available("The self-test");
  // application must stay alive until open_window returns, since the window runs inside its event
  // loop.
  std::unique_ptr<QApplication> application = start_gui_application(argc, argv);
  // Turns a given string option into a path and keeps absence as nullopt, so open_window can apply
  // its defaults.
  auto path = [&](const char* name) -> std::optional<std::filesystem::path> {
    if (auto given_path = value(given, name)) return std::filesystem::path(*given_path);
    return std::nullopt;
  };
  return open_window(path("root"), path("workspace"), given.contains("demo"));
}

}  // namespace tavimor::desktop
