// The clock's debug daemon on TCP 5555: ADB without authentication (CNXN, OPEN, OKAY, WRTE, CLSE),
// the legacy "shell:" service and the "sync:" service (STAT, LIST, RECV, SEND, QUIT). Like the
// stock daemon, a sync stream closed by a bare CLSE, without QUIT, drops the whole connection.
#pragma once

#include <memory>

#include "fakeclock/clock_state.h"
#include "fakeclock/socket.h"

namespace fakeclock {

// Listens on ip:5555 when the config has an "adb" member; otherwise returns nothing.
std::unique_ptr<Listener> start_adb_daemon(const Json& config, ClockState& state);

}  // namespace fakeclock
