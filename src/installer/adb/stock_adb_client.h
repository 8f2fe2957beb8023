// The ADB client for the TC002's stock daemon, which drops the whole TCP connection when a
// file-sync stream ends with a bare CLSE: sync streams end with QUIT, the daemon's CLSE, then ours.
#pragma once

#include <set>

#include "adb/adb_client.h"

namespace tavimor::adb {

class StockAdbClient : public AdbClient {
 public:
  using AdbClient::AdbClient;

 protected:
  // Remembers the streams opened to "sync:".
  Stream open_stream(std::string_view destination, Duration read_timeout) override;
  // A sync stream: WRTE QUIT, read until the daemon's CLSE, then our CLSE; a failure or time-out
  // on the way fails with AdbError. Other streams: the ordinary CLSE.
  void close_stream(Stream& stream, Duration read_timeout) override;

 private:
  std::set<std::uint32_t> sync_streams_;
};

}  // namespace tavimor::adb
