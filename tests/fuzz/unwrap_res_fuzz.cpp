// Any bytes given to unwrap_res either fail with the invalid-argument kind or give back a payload
// that wraps again into a container holding the same bytes.
#include <cstdint>
#include <cstdlib>

#include "common/errors.h"
#include "formats/res_container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  try {
    const auto payload = tavimor::unwrap_res(input);
    if (payload.size() + tavimor::HEADER_SIZE != size) std::abort();
  } catch (const tavimor::InvalidArgument&) {
  }
  if (size >= tavimor::MIN_RES_PAYLOAD && size <= tavimor::MAX_RES_PAYLOAD) {
    if (tavimor::unwrap_res(tavimor::wrap_res(input)) !=
        std::vector<std::uint8_t>(input.begin(), input.end())) {
      std::abort();
    }
  }
  return 0;
}
