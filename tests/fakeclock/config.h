// What one fake clock is and how it misbehaves, read from a JSON file given on its command line.
//
// {
//   "ip": "192.168.77.2",
//   "manufacturer": {                       // the stock web interface on port 80
//     "app_version": "2.1.0",
//     "getbase": "ok" | "missing_mcuver" | "not_json" | "missing",
//     "pages": {"/settings/general": "Ulanzi Clock" | 404}    // a title, or 404
//   },
//   "app": {"ports": [8080], "mode": "live", "version": "1.4.0", "password": "secret",
//           "target": "tc002",                 // null leaves the member out of the status
//           "alarm": {"critical": true}},      // the status's alarm member as given (any JSON)
//   "raw": {"80": "nonhttp" | "silent" | "redirect"},           // whole-port misbehaviour
//   "routes": {"8080": {"/big": {"status": 200, "headers": {}, "body": "x", "body_size": 65537,
//                               "truncate": false, "echo": false}}},
//   "log": "/path/requests.log",     // one "PORT METHOD PATH" a request; "5555 CNXN BANNER" a handshake
//
//   // The debug side runs only with an "adb" member: the ADB daemon on port 5555 and its shell.
//   "adb": {
//     "auth": false,               // true: answer the handshake with AUTH, as a keyed daemon does
//     "data_free_kb": 65536        // what "df -k" reports as available
//   },
//   "state": "/path/state",        // the clock's file system; filled from the build's template
//                                  // when empty or missing; without it, a temporary folder
//   "files": {"/proc/mtd": "text", "/dev/ttyS1": null},   // clock files replaced (null: removed)
//   "properties": {"ro.product.board": "other", "ro.hardware": null}   // getprop values
// }
//
// The template (build/fixtures/clock) holds /dev/block/mtdblock3 (8 MiB: a SquashFS image owned
// by 1000:1000, padded), /proc/mtd, /res (the image's files: the manufacturer page and the
// upgrader library /res/lib/libzkupgrade.so), /lib with 32-bit ARM libraries of the cross
// toolchain, the device nodes as plain files, and empty /data and /tmp.
#pragma once

#include <string>

#include "common/json_forms.h"

namespace fakeclock {

using tavimor::Json;

// Reads the file; fails with std::runtime_error when it is not a JSON object with an "ip".
Json read_config(const std::string& path);

}  // namespace fakeclock
