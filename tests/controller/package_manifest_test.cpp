/*
 * Tests that the Installer constructor loads package.json from a payload folder and checks it
 * against the files on disk. The manifest must have schema 1 and target "tc002", and its files
 * object maps relative paths to digests. A wrong schema or target is refused with "Unexpected
 * installer package". A changed file, a symlink in place of a listed file, or a path that leaves
 * the payload is refused with the damaged-package message. A truncated manifest surfaces as a JSON
 * parse error and a missing one as a filesystem error. Tests that change files work on a temporary
 * copy of the built payload.
 */
#include "controller/package_manifest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "common/files.h"
#include "common/errors.h"
#include "controller/installer.h"
#include "controller_fixtures.h"
#include "tavimor/build_settings.h"

namespace tavimor {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The message for any listed file that does not verify, naming the product site to download from.
const std::string DAMAGED =
    std::string("Installer package damaged; download it again from ") + settings::PRODUCT_SITE;

// Catches only InvalidArgument; any other exception escapes and fails the test with its own error.
void expect_failure(const std::function<void()>& action, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "expected failure: " << message;
  } catch (const InvalidArgument& error) {
    EXPECT_EQ(error.what(), message);
  }
}

Json read_manifest(const fs::path& root) { return load_package_manifest(root); }

void write_manifest(const fs::path& root, const Json& manifest) {
  // Writes in the same indented report form the payload's own manifest uses.
  write_text_file(root / "package.json", report_text(manifest));
}

TEST(PackageManifest, BuiltPayloadVerifiesAndListsEveryFileItCarries) {
  // Built with only the payload path, so the workspace falls back to the payload folder itself.
  Installer installer(test::built_payload());
  const Json& info = installer.info();
  EXPECT_EQ(info["schema"], 1);
  EXPECT_EQ(info["target"], "tc002");
  std::set<std::string> listed;
  for (const auto& [name, digest] : info["files"].items()) listed.insert(name);
  // Only checks that each named file is listed; the manifest may list more.
  for (const char* name :
       {"app/lib/libzkgui.so", "app/ui/main.ftu", "app/ui/cacert.pem", "app/EasyUI.cfg",
        "app/manifest.json", "boot/libtavimor-boot.so", "boot/tavimor-boot-control",
        "boot/ota-switch", "boot/tavimor-install-guard", "installer/index.html", "installer/app.js",
        "installer/style.css"}) {
    EXPECT_TRUE(listed.contains(name)) << name;
  }
  const InstallerState state = installer.snapshot();
  EXPECT_EQ(state_json(state), Json::parse(R"({"phase": "welcome", "busy": false,
      "version": "1.0.0", "message": "welcome", "detail": {}, "ip": ""})"));
  EXPECT_EQ(installer.workspace(), fs::canonical(test::built_payload()));
  // A freshly loaded controller has no tools, no prepared address and nothing written.
  EXPECT_FALSE(installer.tools() || installer.prepared() || installer.written());
}

TEST(PackageManifest, SessionTokenIsFreshUrlSafeBase64Of32Bytes) {
  Installer first(test::built_payload());
  Installer second(test::built_payload());
  // 43 URL-safe base64 characters without padding encode exactly 32 bytes, since 32 * 8 = 256 bits
  // needs ceil(256 / 6) = 43 characters.
  EXPECT_TRUE(std::regex_match(first.token(), std::regex("[A-Za-z0-9_-]{43}")));
  EXPECT_NE(first.token(), second.token());
}

TEST(PackageManifest, ChangingOneByteOfAnyListedFileFailsTheNextCheck) {
  TempDir dir;
  const fs::path root = test::copy_payload(dir.path());
  Installer installer(root);
  for (const auto& [name, digest] : installer.info()["files"].items()) {
    const fs::path file = root / name;
    // Flips the lowest bit of each listed file's first byte in place, then restores it, so every
    // file in turn is seen to be covered.
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    char first = 0;
    stream.read(&first, 1);
    // Moves the put position back to the start, so the flipped byte overwrites the byte just read.
    stream.seekp(0);
    stream.put(static_cast<char>(first ^ 1));
    stream.close();
    // verify_package checks the disk again on each call instead of reusing the load-time result.
    expect_failure([&] { installer.verify_package(); }, DAMAGED);
    stream.open(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.put(first);
    stream.close();
    // After the byte is put back, the same call passes again, which shows the failure came from
    // that single byte.
    EXPECT_NO_THROW(installer.verify_package()) << name;
  }
}

TEST(PackageManifest, LinksAndPathsLeavingThePayloadFailEvenWithMatchingContent) {
  TempDir dir;
  const fs::path root = test::copy_payload(dir.path());
  Json manifest = read_manifest(root);
  const std::string style_digest = manifest["files"]["installer/style.css"];
  fs::copy_file(root / "installer/style.css", dir / "outside.css");

  struct Case {
    const char* name;
    std::function<void(Json&)> change;
  };
  // Every case keeps the real digest of style.css, so only the path or the link can be what causes
  // the refusal.
  const Case cases[] = {
      {"listed file replaced by a symlink to an equal copy",
       [&](Json&) {
         fs::rename(root / "installer/style.css", root / "installer/real.css");
         // A relative link to an identical file is still refused: a listed file must not be a
         // symlink.
         fs::create_symlink("real.css", root / "installer/style.css");
       }},
      {"entry leaving through ..", [&](Json& m) { m["files"]["../outside.css"] = style_digest; }},
      {"absolute entry",
       [&](Json& m) { m["files"][(dir / "outside.css").string()] = style_digest; }},
      {"folder linked to the outside",
       [&](Json& m) {
         // The entry looks like an inner path, but it reaches the outside copy through a linked
         // folder.
         fs::create_directory_symlink(dir.path(), root / "escape");
         m["files"]["escape/outside.css"] = style_digest;
       }},
  };
  const std::string original = test::read_manifest_text(root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json changed = manifest;
    c.change(changed);
    write_manifest(root, changed);
    expect_failure([&] { Installer installer(root); }, DAMAGED);
    // Undo the change for the next case.
    if (fs::is_symlink(root / "installer/style.css")) {
      fs::remove(root / "installer/style.css");
      fs::rename(root / "installer/real.css", root / "installer/style.css");
    }
    // Harmless in cases that made no link, because removing a missing path just returns false.
    fs::remove(root / "escape");
    write_text_file(root / "package.json", original);
  }
}

// Only listed paths are checked, so extra files and links that point anywhere are allowed.
TEST(PackageManifest, UnlistedFilesMayHoldAnything) {
  TempDir dir;
  const fs::path root = test::copy_payload(dir.path());
  write_text_file(root / "boot/notes.txt", "anything");
  fs::create_symlink("/etc/passwd", root / "app/elsewhere");
  EXPECT_NO_THROW(Installer installer(root));
}

TEST(PackageManifest, ForeignOrMalformedManifestsAreRefused) {
  TempDir dir;
  const fs::path root = test::copy_payload(dir.path());
  const Json manifest = read_manifest(root);
  // Each value is wrong in type or value: a string or boolean schema, another target, the target
  // in upper case, files as an array, or an unexpected version.
  const std::pair<const char*, Json> unexpected[] = {
      {"schema", 2},       {"schema", "1"},          {"schema", true}, {"target", "tc001"},
      {"target", "TC002"}, {"files", Json::array()}, {"version", 100},
  };
  for (const auto& [key, value] : unexpected) {
    SCOPED_TRACE(std::string(key) + " = " + value.dump());
    Json changed = manifest;
    changed[key] = value;
    write_manifest(root, changed);
    expect_failure([&] { Installer installer(root, dir / "workspace"); },
                   "Unexpected installer package");
    // The manifest is refused before the workspace folder is created.
    EXPECT_FALSE(fs::exists(dir / "workspace"));
  }
  // A truncated manifest surfaces as the JSON library's parse error, not as InvalidArgument.
  write_text_file(root / "package.json", "{\"schema\": 1,");
  EXPECT_THROW(Installer installer(root), Json::parse_error);
  fs::remove(root / "package.json");
  EXPECT_THROW(Installer installer(root), fs::filesystem_error);
}

}  // namespace
}  // namespace tavimor
