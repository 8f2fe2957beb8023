// The failure kinds of the whole library. Messages are the system's own short English texts.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavimor {

// Bad input or a wrong state. Also the "invalid data" kind of a local request.
class InvalidArgument : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A failure of the clock app client; the message is a snake_case identifier.
class AccountError : public InvalidArgument {
 public:
  using InvalidArgument::InvalidArgument;
};

// Headers of an HTTP answer in arrival order; names compare without regard to case.
class HttpHeaders {
 public:
  void add(std::string name, std::string value);
  // The first value of the named header, or empty.
  std::optional<std::string> get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The clock answered with a status outside 200 to 299; the body was not read.
class HttpError : public std::runtime_error {
 public:
  HttpError(int status, HttpHeaders headers);
  int status() const { return status_; }
  const HttpHeaders& headers() const { return headers_; }

 private:
  int status_;
  HttpHeaders headers_;
};

// No answer: refused, reset, unreachable or timed out.
class NetworkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What came back is not a well-formed HTTP answer.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tavimor
