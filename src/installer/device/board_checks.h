// Before anything is read from or written to a clock: is it a genuine TC002 with the expected
// partition and manufacturer software, may its app be interrupted, and is its manufacturer
// upgrader the verified release. No check writes to the clock.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "adb/native_transport.h"
#include "common/json_forms.h"
#include "device/device.h"

namespace tavimor {

// The transport's device for the address after the board checks. Fails with DeviceError "Clock
// connection unavailable" when no connection opens, with InvalidArgument "Unrecognized TC002
// board", "Unsupported resource partition" or "Unrecognized manufacturer application" at the
// first failing check, or with the failure of a check's command (a missing device node).
std::shared_ptr<Device> connect(std::string_view address, NativeTransport& adb);

// The same through the debug-bridge program at `program`: its connect command runs first (20 s);
// a non-zero exit or a time-out fails with DeviceError before any property is read.
std::shared_ptr<Device> connect(std::string_view address, const std::filesystem::path& program,
                                const std::filesystem::path& work_root);

// Returns when the clock's app may be interrupted: no configuration or the stock one in effect
// (without asking the app), or one of the app's slots whose app is live, a TC002 app, without a
// critical alarm. Fails with InvalidArgument "Unknown Tavimor slot configuration" or "Wait until
// Tavimor has no critical alarm", or with the failure of the status request.
void active_safe(Device& device);

// Pulls the first libzkupgrade.so of /lib/, /res/lib/ and /usr/lib/ into
// work_folder/manufacturer-upgrader.so and compares its digest with UPGRADER_SHA. Fails with
// InvalidArgument "This manufacturer upgrade version has not been verified. Installation stopped
// before writing." or "Manufacturer upgrade library missing", or with a command's failure.
void check_upgrader(Device& device, const std::filesystem::path& work_folder);

// The app's status record from http://address:8080/api/status (3 s). Fails with InvalidArgument
// for an address that is not private or an answer that is not JSON, with HttpError (status and
// headers kept) or with NetworkError.
Json status(std::string_view address);

// SHA-256 of the bytes in lower-case hexadecimal.
std::string sha(std::string_view bytes);

}  // namespace tavimor
