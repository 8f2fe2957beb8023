/*
 * Gives libsquashfs an LZO decompressor by filling the library's compressor interface with plain
 * functions. create_lzo_decompressor initialises LZO once per process, allocates a LzoDecompressor
 * whose first member is the interface, and hands out that member. The library passes the same
 * pointer back, and destroy, copy and get_configuration cast it to the whole object. Only do_block
 * does real work; reading and writing options do nothing.
 */
#include "formats/lzo_compressor.h"

#include <lzo1x.h>
#include <sqfs/error.h>

#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace tavimor {
namespace {

// The interface struct comes first, so the library's pointer is also a pointer to this object.
struct LzoDecompressor {
  sqfs_compressor_t interface;
  std::uint32_t block_size;
};

// Undoes the new in create_lzo_decompressor; the cast works because the interface sits at offset
// zero.
void destroy(sqfs_object_t* object) { delete reinterpret_cast<LzoDecompressor*>(object); }

sqfs_object_t* copy(const sqfs_object_t* object) {
  const auto* original = reinterpret_cast<const LzoDecompressor*>(object);
  // Returns null instead of throwing when out of memory, because the caller is the C library.
  return reinterpret_cast<sqfs_object_t*>(new (std::nothrow) LzoDecompressor(*original));
}

void get_configuration(const sqfs_compressor_t* compressor, sqfs_compressor_config_t* config) {
  std::memset(config, 0, sizeof(*config));
  config->id = SQFS_COMP_LZO;
  config->flags = SQFS_COMP_FLAG_UNCOMPRESS;
  config->block_size = reinterpret_cast<const LzoDecompressor*>(compressor)->block_size;
  // These values are only reported; do_block decodes in the same way whatever level and algorithm
  // are named.
  config->level = 8;
  config->opt.lzo.algorithm = SQFS_LZO1X_999;
}

int write_options(sqfs_compressor_t*, sqfs_file_t*) { return 0; }

// The options name the compression algorithm and level; every lzo1x variant decodes alike.
int read_options(sqfs_compressor_t*, sqfs_file_t*) { return 0; }

sqfs_s32 do_block(sqfs_compressor_t*, const sqfs_u8* in, sqfs_u32 size, sqfs_u8* out,
                  sqfs_u32 outsize) {
  // The decoded length is returned as a signed 32-bit count, so a larger output buffer is refused
  // before decoding.
  if (outsize > static_cast<sqfs_u32>(std::numeric_limits<sqfs_s32>::max())) {
    return SQFS_ERROR_ARG_INVALID;
  }
  lzo_uint length = outsize;
  // length goes in as the buffer size and comes back as the number of bytes written. The safe
  // variant checks both the input and the output bounds, and lzo1x decompression needs no work
  // memory.
  const int result = lzo1x_decompress_safe(in, size, out, &length, nullptr);
  // An output buffer that is too small is reported as zero bytes, not as a decoding error.
  if (result == LZO_E_OUTPUT_OVERRUN) return 0;
  if (result != LZO_E_OK || length > outsize) return SQFS_ERROR_COMPRESSOR;
  return static_cast<sqfs_s32>(length);
}

}  // namespace

sqfs_compressor_t* create_lzo_decompressor(std::uint32_t block_size) {
  static std::once_flag initialised;
  std::call_once(initialised, [] {
    // call_once does not mark the flag done when the lambda throws, so a later call tries
    // initialisation again.
    if (lzo_init() != LZO_E_OK) throw std::runtime_error("LZO is not available");
  });
  auto* compressor = new LzoDecompressor{};
  compressor->interface.base.destroy = destroy;
  compressor->interface.base.copy = copy;
  compressor->interface.get_configuration = get_configuration;
  compressor->interface.write_options = write_options;
  compressor->interface.read_options = read_options;
  compressor->interface.do_block = do_block;
  compressor->block_size = block_size;
  // This is the object's first member, so the same pointer is the LzoDecompressor that destroy
  // deletes.
  return &compressor->interface;
}

}  // namespace tavimor
