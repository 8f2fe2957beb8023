/*
 * Reads the payload manifest and checks it, then hashes each file it lists. load_package_manifest
 * must pass first, because verify_package_files indexes the files table without checking its type.
 */
#include "controller/package_manifest.h"
#include "common/files.h"

#include <string>

#include "common/errors.h"
#include "common/paths.h"
#include "common/sha256.h"
#include "tavimor/build_settings.h"

namespace tavimor {

namespace fs = std::filesystem;

Json load_package_manifest(const fs::path& root) {
  const fs::path path = root / "package.json";
  Json manifest = Json::parse(read_file(path));
  // The schema must be the JSON number 1; the text "1" is refused.
  const bool schema_one = manifest.is_object() && manifest.contains("schema") &&
                          manifest["schema"].is_number() && manifest["schema"] == 1;
  if (!schema_one || !manifest.contains("target") || manifest["target"] != "tc002") {
    throw InvalidArgument("Unexpected installer package");
  }
  // The version and the file table are used unchecked later; a manifest without them is not ours.
  if (!manifest.contains("version") || !manifest["version"].is_string() ||
      !manifest.contains("files") || !manifest["files"].is_object()) {
    throw InvalidArgument("Unexpected installer package");
  }
  return manifest;
}

void verify_package_files(const fs::path& root, const Json& manifest) {
  const std::string damaged =
      std::string("Installer package damaged; download it again from ") + settings::PRODUCT_SITE;
  for (const auto& [name, expected] : manifest["files"].items()) {
    const fs::path entry = root / fs::path(name);
    // weakly_canonical resolves links in the existing part of the path, so names with .. and links
    // leading out of root land outside and are refused; resolved == root refuses names like "."
    // that mean root itself.
    const fs::path resolved = fs::weakly_canonical(entry);
    if (!lies_within(resolved, root) || resolved == root || fs::is_symlink(entry) ||
        !expected.is_string()) {
      throw InvalidArgument(damaged);
    }
    if (sha256_file(resolved) != expected.get<std::string>()) throw InvalidArgument(damaged);
  }
}

}  // namespace tavimor
