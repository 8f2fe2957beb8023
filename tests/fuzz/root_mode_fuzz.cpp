// The raw root-mode walk over any bytes: it finds a mode field inside the image or fails with the
// invalid-argument kind, without reading outside the bytes.
#include <cstdint>
#include <cstdlib>

#include "common/errors.h"
#include "formats/squashfs_root_mode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const std::size_t at = tavimor::root_mode_offset(std::span<const std::uint8_t>(data, size));
    if (at < 96 || at + 2 > size) std::abort();
  } catch (const tavimor::InvalidArgument&) {
  }
  return 0;
}
