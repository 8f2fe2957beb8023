/*
 * Reduces user-entered clock addresses to a canonical private IPv4 string. parse_ipv4 turns strict
 * dotted-decimal text into a 32-bit value, and private_ip checks that value against three private
 * networks and formats it back. clock_address first strips a pasted http URL down to its host,
 * refusing other schemes, credentials, bracketed hosts and unexpected ports, and then hands the
 * host to private_ip.
 */
#include "net/address.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/errors.h"

namespace tavimor {

namespace {

constexpr char LOCAL_HTTP_ADDRESS[] = "Use the local HTTP address of the clock";

struct Network {
  std::uint32_t base;
  int prefix;
};

// Each base is the network address as a 32-bit value, with only its prefix bits set.
constexpr std::array<Network, 3> PRIVATE{{
    {0x0A000000, 8},   // 10.0.0.0/8
    {0xAC100000, 12},  // 172.16.0.0/12
    {0xC0A80000, 16},  // 192.168.0.0/16
}};

// Matches space and the control characters from tab through carriage return, without consulting
// the locale.
bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool valid_scheme(std::string_view scheme) {
  return !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme.front())) &&
         std::ranges::all_of(scheme, [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
         });
}

std::string lower(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

}  // namespace

std::uint32_t parse_ipv4(std::string_view text) {
  std::uint32_t address = 0;
  int fields = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('.', start);
    std::string_view field = text.substr(start, end == std::string_view::npos ? end : end - start);
    // Fields are counted before they are checked, so a fifth field fails on the count even when it
    // is also malformed.
    if (++fields > 4) throw InvalidArgument("Expected 4 octets in the IPv4 address");
    if (!all_digits(field) || field.size() > 3) throw InvalidArgument("Invalid IPv4 octet");
    if (field.size() > 1 && field.front() == '0') {
      throw InvalidArgument("Leading zeros are not permitted in an IPv4 octet");
    }
    int value = 0;
    // Three digits give at most 999, so the value cannot overflow before the 255 check.
    for (char c : field) value = value * 10 + (c - '0');
    if (value > 255) throw InvalidArgument("IPv4 octet exceeds 255");
    address = (address << 8) | static_cast<std::uint32_t>(value);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (fields != 4) throw InvalidArgument("Expected 4 octets in the IPv4 address");
  return address;
}

std::string format_ipv4(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string private_ip(std::string_view value) {
  std::uint32_t address = parse_ipv4(value);
  bool inside = std::ranges::any_of(PRIVATE, [address](const Network& network) {
    std::uint32_t mask = ~std::uint32_t{0} << (32 - network.prefix);
    return (address & mask) == network.base;
  });
  if (!inside) throw InvalidArgument("Use a private IPv4 address");
  return format_ipv4(address);
}

std::string clock_address(std::string_view value) {
  std::string url(trim(value));
  if (url.find("://") == std::string::npos) url = "http://" + url;

  std::size_t scheme_end = url.find("://");
  std::string_view scheme = std::string_view(url).substr(0, scheme_end);
  std::string_view rest = std::string_view(url).substr(scheme_end + 3);
  if (!valid_scheme(scheme) || lower(scheme) != "http") throw InvalidArgument(LOCAL_HTTP_ADDRESS);

  std::string_view netloc = rest.substr(0, rest.find_first_of("/?#"));
  std::string_view hostinfo = netloc;
  // The last '@' splits off the userinfo; an empty one, or a lone colon, is dropped, while any
  // user name or password is refused.
  if (std::size_t at = netloc.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = netloc.substr(0, at);
    std::size_t colon = userinfo.find(':');
    bool has_user = !userinfo.substr(0, colon).empty();
    bool has_password = colon != std::string_view::npos && colon + 1 < userinfo.size();
    if (has_user || has_password) throw InvalidArgument(LOCAL_HTTP_ADDRESS);
    hostinfo = netloc.substr(at + 1);
  }
  // Brackets would mark an IPv6 literal, which is never accepted.
  if (hostinfo.find_first_of("[]") != std::string_view::npos) {
    throw InvalidArgument("Malformed host in the clock address");
  }

  std::string_view host = hostinfo.substr(0, hostinfo.find(':'));
  if (std::size_t colon = hostinfo.find(':'); colon != std::string_view::npos) {
    std::string_view port = hostinfo.substr(colon + 1);
    // An empty port after the colon is accepted as if none were given.
    if (!port.empty()) {
      if (!all_digits(port)) throw InvalidArgument("Port is not a whole number");
      long number = 0;
      for (char c : port) {
        number = number * 10 + (c - '0');
        // Stopping at the first value over 65535 keeps a long run of digits from overflowing.
        if (number > 65535) throw InvalidArgument("Port out of range 0-65535");
      }
      if (number != 80 && number != 8080) throw InvalidArgument(LOCAL_HTTP_ADDRESS);
    }
  }
  // The port only decides whether the text is accepted; the result is the address alone, and any
  // host name fails in parse_ipv4.
  return private_ip(lower(host));
}

}  // namespace tavimor
