/*
 * Performs one HTTP request to a private address with libcurl, driving a single easy handle
 * through a multi handle so that an idle time-out can be enforced by hand. A Transfer shared
 * through the callbacks' user pointers collects headers and body and keeps the time of the last
 * activity, which the header, body, connect and progress callbacks all refresh. local_request
 * builds the URL only from private_ip's result, sets the options and runs the loop. It then maps
 * the collected state and curl's result either to a body or to one exception.
 */
#include "net/local_request.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>

#include "common/errors.h"
#include "net/address.h"

namespace tavimor {

namespace {

using Clock = std::chrono::steady_clock;

// Initialised once at program load; a failure only shows when a request is made.
const bool CURL_READY = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;

struct EasyFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiFree {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Transfer {
  CURL* handle = nullptr;
  std::string body;
  HttpHeaders headers;
  bool over_cap = false;
  bool refused_status = false;
  curl_off_t sent = 0;
  Clock::time_point last_activity = Clock::now();
};

bool success_status(long status) { return status >= 200 && status <= 299; }

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.last_activity = Clock::now();
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A status line starts each answer, so the headers of an interim answer such as 100 Continue
    // are dropped before the final ones arrive.
    transfer.headers = HttpHeaders();  // an interim answer's headers do not count
  } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) {
      value.remove_suffix(1);
    }
    transfer.headers.add(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.last_activity = Clock::now();
  long status = 0;
  // The status is known by the time body data arrives.
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
  if (!success_status(status)) {
    transfer.refused_status = true;  // the body of a refusal is not read
    // Returning fewer bytes than were given makes curl abort the transfer with a write error.
    return 0;
  }
  std::size_t length = size * count;
  // With 65000 bytes held, a 1000-byte chunk would make 66000, which is over 65536, so the
  // transfer stops.
  if (transfer.body.size() + length > ANSWER_CAP) {
    transfer.over_cap = true;
    return 0;
  }
  transfer.body.append(data, length);
  return length;
}

// The connection set-up has its own time-out; the wait for the answer starts once it is made.
int on_connected(void* user, char*, char*, int, int) {
  static_cast<Transfer*>(user)->last_activity = Clock::now();
  return CURL_PREREQFUNC_OK;
}

// Sent bytes count as activity too, so a slow upload is not mistaken for a silent clock.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (sent != transfer.sent) {
    transfer.sent = sent;
    transfer.last_activity = Clock::now();
  }
  return 0;
}

CURLcode run_with_idle_limit(CURLM* multi, Transfer& transfer, Clock::duration limit) {
  int running = 1;
  while (running) {
    // A multi-handle failure is reported as CURLE_FAILED_INIT, which ends as a NetworkError.
    if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
    if (!running) break;
    // The limit counts from the last activity rather than from the start, so a long transfer that
    // keeps moving is not cut off.
    if (Clock::now() - transfer.last_activity > limit) return CURLE_OPERATION_TIMEDOUT;
    // Waits up to 20 ms for socket activity before checking the idle time again.
    curl_multi_poll(multi, nullptr, 0, 20, nullptr);
  }
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE) return message->data.result;
  }
  return CURLE_FAILED_INIT;
}

}  // namespace

std::string local_request(const LocalRequest& request) {
  // private_ip runs first, so a non-private address fails before curl is touched.
  std::string url = "http://" + private_ip(request.ip) + ":" + std::to_string(request.port) +
                    request.path;
  if (!CURL_READY) throw NetworkError("HTTP client unavailable");

  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
  if (!easy || !multi) throw NetworkError("HTTP client unavailable");
  Transfer transfer;
  transfer.handle = easy.get();

  std::unique_ptr<curl_slist, ListFree> header_list;
  for (const auto& [name, value] : request.headers) {
    // Each append returns the list head, which goes back into the unique_ptr so that the list is
    // freed on every exit.
    header_list.reset(curl_slist_append(header_list.release(), (name + ": " + value).c_str()));
  }
  // An empty Expect header stops curl from sending Expect: 100-continue and waiting before it
  // sends a POST body.
  header_list.reset(curl_slist_append(header_list.release(), "Expect:"));

  // Example: 1.0 seconds gives 1000 ms, used both for connecting and as the idle limit.
  auto timeout_ms = static_cast<long>(request.timeout * 1000);
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
  // An empty proxy together with a no-proxy list of * keeps proxy settings from the environment
  // out of use.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, on_connected);
  curl_easy_setopt(h, CURLOPT_PREREQDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  if (request.body) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    // curl does not copy these bytes; request.body outlives the transfer because request is held
    // by reference until return.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
  }

  curl_multi_add_handle(multi.get(), h);
  CURLcode result =
      run_with_idle_limit(multi.get(), transfer, std::chrono::milliseconds(timeout_ms));
  curl_multi_remove_handle(multi.get(), h);

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // The cap is checked first, since a stop at the cap also ends with a write error.
  if (transfer.over_cap) throw InvalidArgument("Unexpected clock response");
  // A refusal stopped in on_body reports a write error, so the flag, not the result, decides this
  // case.
  if (transfer.refused_status || (result == CURLE_OK && !success_status(status))) {
    throw HttpError(static_cast<int>(status), std::move(transfer.headers));
  }
  switch (result) {
    case CURLE_OK:
    // A body that ended early is returned as it was received.
    case CURLE_PARTIAL_FILE:
      return transfer.body;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
      throw ProtocolError(curl_easy_strerror(result));
    default:
      throw NetworkError(curl_easy_strerror(result));
  }
}

}  // namespace tavimor
