// Bytes from the network and text typed by an owner, as discovery reads them: the page title
// matcher must never read out of bounds, and an address that clock_address accepts must be one
// that private_ip accepts unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/errors.h"
#include "common/json_forms.h"
#include "discovery/identify.h"
#include "net/address.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tavimor::has_clock_title(text);
  tavimor::parse_json(text);
  try {
    const std::string address = tavimor::clock_address(text);
    if (tavimor::private_ip(address) != address) std::abort();
  } catch (const tavimor::InvalidArgument&) {
  }
  return 0;
}
