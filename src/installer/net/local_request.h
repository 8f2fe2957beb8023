// One direct HTTP request to a clock on the home network.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace tavimor {

inline constexpr std::size_t ANSWER_CAP = 65536;

struct LocalRequest {
  std::string ip;
  int port = 80;
  std::string path = "/";
  std::optional<std::string> body;  // present: POST exactly these bytes; absent: GET
  std::map<std::string, std::string> headers;
  double timeout = 1.0;  // seconds; bounds the connection set-up and every single wait for data
};

// Sends the request straight to private_ip(ip) (never through a proxy, never following a
// redirect) on a connection of its own, and returns the answer's body for a 2xx status.
// Fails with: HttpError (any other status, 3xx included; carries status and headers; the body is
// not read), NetworkError (refused, reset, unreachable or timed out), InvalidArgument ("Unexpected
// clock response" for a body over ANSWER_CAP bytes, or an address that is not private), or
// ProtocolError (the answer is not well-formed HTTP). A body that ends early is returned as is.
std::string local_request(const LocalRequest& request);

}  // namespace tavimor
