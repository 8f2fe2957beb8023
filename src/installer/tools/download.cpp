/*
 * Streams an HTTPS download through libcurl into a partial file, hashing it as it goes, and moves
 * it over the destination only when its SHA-256 matches the expected digest. download configures a
 * curl handle and hands each received block to receive, which forwards it to a Receiver. Receiver
 * cuts the body into fixed chunks, writes and hashes each one, reports progress and enforces the
 * size cap. Exceptions cannot cross libcurl's C callback, so Receiver records its failure and
 * stops the transfer, and download rethrows that failure after curl_easy_perform returns.
 */
#include "tools/download.h"

#include <curl/curl.h>

#include <fstream>
#include <memory>

#include "common/errors.h"
#include "common/sha256.h"

namespace tavimor {

namespace fs = std::filesystem;

namespace {

// Deleter that lets unique_ptr free the curl handle on every return and throw path of download.
struct CurlFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlFree>;

// Receives the body, cut into chunks of exactly DOWNLOAD_CHUNK_BYTES (the last may be shorter).
class Receiver {
 public:
  // Holds report by reference, so the Report must outlive the Receiver; in download both live in
  // the same scope.
  Receiver(fs::path partial, const Report& report)
      : partial_(std::move(partial)), report_(report) {}

  // Returns false to end the transfer.
  bool take(const char* data, size_t size) {
    // Any exception is caught here because take runs inside libcurl's write callback, which must
    // not throw.
    try {
      open();
      while (size > 0) {
        // Fills the current chunk only up to its capacity. With 1,000,000 bytes buffered and
        // 100,000 arriving, 48,576 complete the chunk and are flushed, and the other 51,424 start
        // the next one.
        size_t room = DOWNLOAD_CHUNK_BYTES - chunk_.size();
        size_t piece = size < room ? size : room;
        chunk_.append(data, piece);
        data += piece;
        size -= piece;
        // Counts bytes written plus bytes buffered, so the cap holds even for data never flushed.
        // At 262144000 bytes, exactly 250 full chunks fit, and one byte more stops the transfer.
        if (count_ + chunk_.size() > MAX_DOWNLOAD_BYTES) {
          too_large_ = true;
          return false;  // before this chunk is written
        }
        // A full chunk is written at once; a shorter tail waits for more data or for finish.
        if (chunk_.size() == DOWNLOAD_CHUNK_BYTES) flush();
      }
    } catch (...) {
      // Kept for download to rethrow; returning false makes receive return 0, which libcurl treats
      // as a write error and aborts.
      failure_ = std::current_exception();
      return false;
    }
    return true;
  }

  // Writes what is left and closes the partial file; returns its digest.
  std::string finish() {
    // Opening here too means an empty body still leaves an empty partial file, and its digest is
    // that of no content.
    open();
    if (!chunk_.empty()) flush();
    file_.close();
    if (!file_)
      throw fs::filesystem_error("Cannot write file", partial_,
                                 std::make_error_code(std::errc::io_error));
    return hash_.hex();
  }

  // Creates or empties the partial file, once.
  void open() {
    // Later calls keep the open stream, so the file is truncated only once per download.
    if (opened_) return;
    file_.open(partial_, std::ios::binary | std::ios::trunc);
    if (!file_)
      throw fs::filesystem_error("Cannot write file", partial_,
                                 std::make_error_code(std::errc::permission_denied));
    opened_ = true;
  }

  bool too_large() const { return too_large_; }
  std::exception_ptr failure() const { return failure_; }

 private:
  void flush() {
    file_.write(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
    if (!file_)
      throw fs::filesystem_error("Cannot write file", partial_,
                                 std::make_error_code(std::errc::io_error));
    hash_.update(chunk_);
    count_ += chunk_.size();
    chunk_.clear();
    // next_notice_ starts at 0, so the first flush (1 MiB) reports 1 megabyte and moves the next
    // notice to 11 MiB; the flush that reaches 11 MiB reports 11, and so on.
    if (count_ >= next_notice_) {
      if (report_) {
        Json detail = Json::object();
        // Counts whole 1 MiB chunks; a shorter final chunk is rounded down.
        detail["megabytes"] = count_ / DOWNLOAD_CHUNK_BYTES;
        report_("download", detail);
      }
      next_notice_ = count_ + DOWNLOAD_NOTICE_BYTES;
    }
  }

  fs::path partial_;
  const Report& report_;
  std::ofstream file_;
  bool opened_ = false;
  // Buffer for the chunk being filled, never longer than DOWNLOAD_CHUNK_BYTES.
  std::string chunk_;
  // Bytes already written to the partial file and hashed.
  std::uint64_t count_ = 0;
  // Byte count at which the next "download" report is due.
  std::uint64_t next_notice_ = 0;
  Sha256 hash_;
  bool too_large_ = false;
  std::exception_ptr failure_;
};

// libcurl's write callback: a return value other than size * count ends the transfer with a write
// error.
size_t receive(char* data, size_t size, size_t count, void* receiver) {
  const size_t total = size * count;
  return static_cast<Receiver*>(receiver)->take(data, total) ? total : 0;
}

}  // namespace

std::string digest(const fs::path& path) { return sha256_file(path); }

fs::path download(const std::string& url, const fs::path& destination, const std::string& expected,
                  const Report& report, const DownloadOptions& options) {
  fs::create_directories(destination.parent_path());
  std::error_code error;
  // The error_code form makes a failed status check count as absent instead of throwing; a
  // matching file is returned without any request.
  if (fs::is_regular_file(destination, error) && digest(destination) == expected) {
    return destination;
  }
  fs::path partial = destination;
  // replace_extension swaps the last extension, so "flythings-ide.zip" stages into
  // "flythings-ide.partial".
  partial.replace_extension(".partial");

  CurlHandle curl(curl_easy_init());
  if (!curl) throw NetworkError("Cannot start a download");
  Receiver receiver(partial, report);
  char message[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  // Only HTTPS is ever requested, redirects included, so a plain-HTTP hop is refused unsent.
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
  // HTTP statuses of 400 and above become transfer errors, so an error page is never written as
  // the body.
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
  // With LOW_SPEED_TIME, a transfer slower than 1 byte per second for 30 seconds is aborted as a
  // stall.
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 30L);
  // Keeps libcurl from using signals for its timeouts.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  // libcurl writes a readable error here; the array starts zeroed so an empty message can be told
  // apart below.
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &receiver);
  if (options.ca_file) curl_easy_setopt(curl.get(), CURLOPT_CAINFO, options.ca_file->c_str());

  const CURLcode result = curl_easy_perform(curl.get());
  // Checked before the curl result, since a stop requested by the Receiver also surfaces as a
  // write error and would hide the real cause.
  if (receiver.failure()) std::rethrow_exception(receiver.failure());
  if (receiver.too_large()) throw InvalidArgument("Unexpected download size");
  if (result == CURLE_UNSUPPORTED_PROTOCOL) {
    receiver.open();  // the server answered: the partial file is started, and stays empty
    throw InvalidArgument("Download must retain HTTPS");
  }
  if (result != CURLE_OK) {
    throw NetworkError(message[0] != '\0' ? message : curl_easy_strerror(result));
  }
  const char* final_url = nullptr;
  curl_easy_getinfo(curl.get(), CURLINFO_EFFECTIVE_URL, &final_url);
  if (final_url == nullptr || std::string_view(final_url).substr(0, 8) != "https://") {
    receiver.open();
    throw InvalidArgument("Download must retain HTTPS");
  }
  // finish flushes the last chunk and closes the file before the digest is compared; on a mismatch
  // the partial file remains.
  if (receiver.finish() != expected) {
    throw InvalidArgument("Tool download checksum mismatch; please retry later");
  }
  // rename replaces any existing destination, including one whose digest did not match.
  fs::rename(partial, destination);
  return destination;
}

}  // namespace tavimor
