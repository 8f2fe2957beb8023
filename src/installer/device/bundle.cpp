/*
 * Verifies the app bundle against its manifest and tells whether a configuration text belongs to
 * the app. verified_bundle gives the same refusal for every defect it finds, from an unreadable
 * manifest to a file of the wrong type, size or digest.
 */
#include "device/bundle.h"
#include "common/files.h"


#include "common/errors.h"
#include "common/sha256.h"
#include "device/device_constants.h"
#include "device/slot_config.h"

namespace tavimor {

namespace {

[[noreturn]] void refuse() { throw InvalidArgument("App bundle verification failed"); }

std::optional<Json> read_json(const std::filesystem::path& path) {
  try {
    return parse_json(read_file(path));
  } catch (const std::filesystem::filesystem_error&) {
    return std::nullopt;
  }
}

// A name inside the folder: relative, without "..", "." or empty parts.
bool inside(const std::string& name) {
  std::filesystem::path path(name);
  // Backslashes are refused outright, so a Windows separator cannot hide a .. part from the part
  // check below.
  if (name.empty() || path.is_absolute() || name.find('\\') != std::string::npos) return false;
  for (const auto& part : path) {
    if (part.empty() || part == ".." || part == ".") return false;
  }
  return true;
}

bool is_digest(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

std::pair<std::filesystem::path, Json> verified_bundle(const std::filesystem::path& folder) {
  std::optional<Json> manifest = read_json(folder / BUNDLE_MANIFEST);
  if (!manifest || !manifest->is_object()) refuse();
  const Json& version = manifest->value("version", Json());
  const Json& files = manifest->value("files", Json());
  if (!version.is_string() || version.get_ref<const std::string&>().empty() || !files.is_object()) {
    refuse();
  }
  // Each required name must be listed, because the loop below would otherwise accept a manifest
  // that names fewer files.
  for (std::string_view name : FILES) {
    if (!files.contains(name)) refuse();
  }
  for (const auto& [name, record] : files.items()) {
    if (!inside(name) || !record.is_object()) refuse();
    const Json& size = record.value("size", Json());
    // Only a non-negative JSON integer passes, so 1234.0 or -1 is refused; upper-case digests are
    // refused too.
    if (!size.is_number_unsigned() || !is_digest(record.value("sha256", Json()))) refuse();
    std::error_code error;
    std::filesystem::path file = folder / name;
    // With error set, these queries do not throw; a missing file is not a regular file, so it is
    // refused before its size or digest is read.
    if (!std::filesystem::is_regular_file(file, error) ||
        std::filesystem::file_size(file, error) != size.get<std::uintmax_t>() ||
        sha256_file(file) != record["sha256"].get<std::string>()) {
      refuse();
    }
  }
  std::optional<Json> config = read_json(folder / "EasyUI.cfg");
  if (!config || !config->is_object()) refuse();
  return {folder, *manifest};
}

bool own_config(std::string_view text) {
  std::optional<Json> config = parse_json(text);
  if (!config || !config->is_object()) return false;
  try {
    slot_config(*config);
    return true;
  } catch (const InvalidArgument&) {
    return false;
  }
}

}  // namespace tavimor
