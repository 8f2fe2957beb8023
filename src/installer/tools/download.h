// Pinned downloads: a file is kept only once its SHA-256 matches the expected digest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/report.h"

namespace tavimor {

inline constexpr std::uint64_t MAX_DOWNLOAD_BYTES = 262144000;  // 250 MiB
inline constexpr std::size_t DOWNLOAD_CHUNK_BYTES = 1048576;
inline constexpr std::uint64_t DOWNLOAD_NOTICE_BYTES = 10485760;

// Lower-case hexadecimal SHA-256 of a file's content; fails with std::filesystem_error.
std::string digest(const std::filesystem::path& path);

struct DownloadOptions {
  // Certificate authorities to trust instead of the system's; tests point this at their own.
  std::optional<std::filesystem::path> ca_file;
};

// Makes destination hold the file at url with the expected digest and returns it. An existing
// destination with that digest is kept without any request. Otherwise the body streams into the
// destination's ".partial" sibling, reporting "download" with {megabytes} after the first 1 MiB
// chunk and after every further 10 MiB, and replaces the destination only when its digest matches.
// Fails with "Download must retain HTTPS" (any hop not HTTPS), "Unexpected download size" (more
// than 250 MiB), "Tool download checksum mismatch; please retry later", NetworkError for network,
// HTTP and time-out failures, or std::filesystem_error. The partial file stays after a failure.
std::filesystem::path download(const std::string& url, const std::filesystem::path& destination,
                               const std::string& expected, const Report& report,
                               const DownloadOptions& options = {});

}  // namespace tavimor
