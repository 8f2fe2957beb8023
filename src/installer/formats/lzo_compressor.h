// LZO for libsquashfs. Debian's libsquashfs is built without LZO, so images that mksquashfs
// wrote with "-comp lzo" are read through this decompressor, plugged in through the library's
// compressor interface.
#pragma once

#include <sqfs/compressor.h>

#include <cstdint>

namespace tavimor {

// A new decompress-only LZO (lzo1x) compressor object for data blocks of block_size bytes, to be
// released with sqfs_destroy. Decoding never writes past the output buffer; a block that does not
// decode fails with SQFS_ERROR_COMPRESSOR. Throws std::bad_alloc when out of memory.
sqfs_compressor_t* create_lzo_decompressor(std::uint32_t block_size);

}  // namespace tavimor
