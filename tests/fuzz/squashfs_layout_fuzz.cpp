// SquashFS bytes from a clock or a disk: layout either describes them or fails with one of the
// library's own failure kinds; it never crashes, hangs or reads out of bounds.
#include <cstdint>
#include <stdexcept>

#include "formats/squashfs_image.h"
#include "formats/squashfs_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    tavimor::SquashfsImage image(std::span<const std::uint8_t>(data, size));
    tavimor::read_layout(image);
  } catch (const std::runtime_error&) {  // the reader's own failure
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
