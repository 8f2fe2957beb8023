// What one fake clock is and how it misbehaves, read from a JSON file given on its command line.
//
// {
//   "ip": "192.168.77.2",
//   "manufacturer": {                       // the stock web interface on port 80
//     "app_version": "2.1.0",
//     "getbase": "ok" | "missing_mcuver" | "not_json" | "missing",
//     "pages": {"/settings/general": "Ulanzi Clock" | 404}    // a title, or 404
//   },
//   "app": {"ports": [8080], "mode": "live", "version": "1.4.0", "password": "secret"},
//   "raw": {"80": "nonhttp" | "silent" | "redirect"},           // whole-port misbehaviour
//   "routes": {"8080": {"/big": {"status": 200, "headers": {}, "body": "x", "body_size": 65537,
//                               "truncate": false, "echo": false}}},
//   "log": "/path/requests.log"                                 // one "PORT METHOD PATH" a request
// }
#pragma once

#include <string>

#include "common/json_forms.h"

namespace fakeclock {

using tavimor::Json;

// Reads the file; fails with std::runtime_error when it is not a JSON object with an "ip".
Json read_config(const std::string& path);

}  // namespace fakeclock
