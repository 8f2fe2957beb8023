// The clock's HTTP side: the manufacturer web interface and the Tavimor app's local interface.
#pragma once

#include <memory>
#include <vector>

#include "fakeclock/config.h"
#include "fakeclock/socket.h"

namespace fakeclock {

// Starts a listener on every port the config uses (80 and 8080 as configured).
std::vector<std::unique_ptr<Listener>> start_web_interface(const Json& config);

}  // namespace fakeclock
