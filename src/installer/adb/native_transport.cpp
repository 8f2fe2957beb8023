#include "adb/native_transport.h"

namespace tavimor {

void NativeTransport::close() {}

}  // namespace tavimor
