/*
 * Identifies what answers at one private address. It first asks for the Tavimor app's JSON status
 * on port 8080, then port 80; a 401 whose realm names the app counts as a protected app. Otherwise
 * a stock clock must both serve a complete /getBase record and show the manufacturer's page title.
 * ProtocolError is passed on at every step, while any other request failure means no clock there.
 * has_clock_title is a hand-written matcher for the title pattern.
 */
#include "discovery/identify.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/errors.h"
#include "net/address.h"
#include "net/local_request.h"

namespace tavimor {

namespace {

constexpr std::size_t VERSION_LENGTH = 32;

bool is_word(unsigned char c) { return std::isalnum(c) || c == '_'; }
// ASCII space, tab, newline, vertical tab, form feed and carriage return, with no dependence on
// locale.
bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Matches `word` case-insensitively at `at`; returns the position after it, or npos.
std::size_t match_word(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return std::string_view::npos;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // The searched words are lowercase, so lowering each text byte gives a case-insensitive match.
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) {
      return std::string_view::npos;
    }
  }
  return at + word.size();
}

std::size_t skip_spaces(std::string_view text, std::size_t at) {
  while (at < text.size() && is_space(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

bool word_ends_at(std::string_view text, std::size_t at) {
  return at == text.size() || !is_word(static_cast<unsigned char>(text[at]));
}

// "<TITLE lang=en> Ulanzi\tClock</title>" matches; "<titles>" fails because the tag word
// continues, and "Ulanzi Clocks" fails because "clock" must end a word.
bool title_at(std::string_view page, std::size_t start) {
  std::size_t at = match_word(page, start, "<title");
  if (at == std::string_view::npos || !word_ends_at(page, at)) return false;
  at = page.find('>', at);
  if (at == std::string_view::npos) return false;
  at = match_word(page, skip_spaces(page, at + 1), "ulanzi");
  if (at == std::string_view::npos) return false;
  std::size_t after_space = skip_spaces(page, at);
  // At least one whitespace character is required between the words, so "UlanziClock" is rejected.
  if (after_space == at) return false;
  at = match_word(page, after_space, "clock");
  return at != std::string_view::npos && word_ends_at(page, at);
}

// The first code points of a UTF-8 text; JSON text form for values that are not strings.
std::string version_text(const Json& object, const char* member) {
  auto found = object.find(member);
  if (found == object.end() || found->is_null()) return "";
  // A missing or null member gives an empty version; a number such as 3 becomes its JSON text "3".
  std::string text = found->is_string() ? found->get<std::string>() : found->dump();
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Counts code points by their lead bytes (bytes not of the form 10xxxxxx). At the 33rd lead
    // byte the text is cut just before it, so a multi-byte character is never split.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == VERSION_LENGTH) {
      return text.substr(0, i);
    }
  }
  return text;
}

std::optional<Json> get_json(std::string_view ip, int port, const char* path, double timeout) {
  return parse_json(local_request({.ip = std::string(ip), .port = port, .path = path,
                                   .timeout = timeout}));
}

bool is_app_status(const std::optional<Json>& status) {
  // Only the object's target and mode are checked; a missing member reads as null and fails the
  // match.
  return status && status->is_object() && status->value("target", Json()) == "tc002" &&
         status->value("mode", Json()) == "live";
}

ClockRecord app_record(std::string_view ip, int port) {
  return {.ip = std::string(ip), .port = port, .kind = "tavimor", .name = "Tavimor TC002"};
}

std::optional<ClockRecord> probe_app(std::string_view ip, int port, double timeout) {
  try {
    std::optional<Json> status = get_json(ip, port, "/api/status", timeout);
    if (!is_app_status(status)) return std::nullopt;
    ClockRecord record = app_record(ip, port);
    record.version = version_text(*status, "version");
    return record;
  } catch (const HttpError& error) {
    // A 401 counts only when WWW-Authenticate names the app's realm, so other password-protected
    // devices are not taken for clocks; a protected app's version stays empty.
    std::string realm = error.headers().get("WWW-Authenticate").value_or("");
    if (error.status() != 401 || realm.find("Tavimor TC002") == std::string::npos) {
      return std::nullopt;
    }
    ClockRecord record = app_record(ip, port);
    record.is_protected = true;
    return record;
  } catch (const ProtocolError&) {
    // A non-HTTP answer is passed to the caller instead of being read as no clock.
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Json> manufacturer_base(std::string_view ip, double timeout) {
  static constexpr std::array MEMBERS = {"ip", "mac", "ssid", "devSn", "appVer", "mcuVer"};
  std::optional<Json> base;
  try {
    base = get_json(ip, 80, "/getBase", timeout);
  } catch (const ProtocolError&) {
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!base || !base->is_object()) return std::nullopt;
  // All six members must be present; their values are not checked.
  bool complete =
      std::ranges::all_of(MEMBERS, [&base](const char* member) { return base->contains(member); });
  return complete ? base : std::nullopt;
}

bool manufacturer_page(std::string_view ip, double timeout) {
  // Tries three pages in order; a failed request moves on to the next page, and the first page
  // with the title ends the search.
  for (const char* page : {"/settings/general", "/uclockInfo.html", "/"}) {
    try {
      if (has_clock_title(local_request(
              {.ip = std::string(ip), .port = 80, .path = page, .timeout = timeout}))) {
        return true;
      }
    } catch (const ProtocolError&) {
      throw;
    } catch (const std::exception&) {
    }
  }
  return false;
}

}  // namespace

bool has_clock_title(std::string_view page) {
  // No title can match after the last '>', which also keeps hostile pages linear.
  std::size_t last_close = page.rfind('>');
  // With no '>' at all, last_close is npos and every '<' is tried, but title_at then fails at its
  // own search for '>'.
  for (std::size_t at = page.find('<'); at < last_close; at = page.find('<', at + 1)) {
    if (title_at(page, at)) return true;
  }
  return false;
}

std::optional<ClockRecord> identify(std::string_view ip, double timeout) {
  // A non-private address fails here, before any request is sent.
  std::string address = private_ip(ip);
  // An app on 8080 wins over port 80. At most two app requests, one /getBase and three page
  // requests make up the six the header allows.
  for (int port : {8080, 80}) {
    if (auto record = probe_app(address, port, timeout)) return record;
  }
  std::optional<Json> base = manufacturer_base(address, timeout);
  // The pages are fetched only after /getBase has produced a complete record.
  if (!base || !manufacturer_page(address, timeout)) return std::nullopt;
  return ClockRecord{.ip = address,
                     .port = 80,
                     .kind = "manufacturer",
                     .name = "Ulanzi TC002",
                     .version = version_text(*base, "appVer")};
}

}  // namespace tavimor
