/*
 * Gives streams opened to "sync:" a file-sync shutdown instead of a plain close, because
 * open_stream records their local ids in sync_streams_ and close_stream looks them up there; every
 * other stream goes straight to the base client.
 */
#include "adb/stock_adb_client.h"

#include "adb/sync_protocol.h"

namespace tavimor::adb {

AdbClient::Stream StockAdbClient::open_stream(std::string_view destination, Duration read_timeout) {
  Stream stream = AdbClient::open_stream(destination, read_timeout);
  if (destination == "sync:") sync_streams_.insert(stream.local_id);
  return stream;
}

void StockAdbClient::close_stream(Stream& stream, Duration read_timeout) {
  // erase returns how many ids it removed, so 0 means this is not a sync stream. A sync id leaves
  // the set here, before the handshake, even when the handshake then throws.
  if (sync_streams_.erase(stream.local_id) == 0) {
    AdbClient::close_stream(stream, read_timeout);
    return;
  }
  send_message(A_WRTE, stream.local_id, stream.remote_id, sync_word("QUIT", 0));
  read_until(stream, {A_CLSE}, SteadyClock::now() + read_timeout);
  send_message(A_CLSE, stream.local_id, stream.remote_id);
}

}  // namespace tavimor::adb
