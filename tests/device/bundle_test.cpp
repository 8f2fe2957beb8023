/*
 * These tests check bundle verification and slot-configuration naming. The Bundle fixture writes
 * three files and an EasyUI.cfg into a temporary folder and records each file's size and SHA-256
 * in an in-memory manifest. A case breaks one file or manifest entry, then save() writes the
 * manifest, and verified_bundle must refuse the result with one fixed InvalidArgument message. The
 * slot tests check that slot_config names only the exact a or b path pairs and throws otherwise,
 * and that own_config answers false for anything else, including text that is not JSON.
 */
#include "device/bundle.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/files.h"
#include "common/errors.h"
#include "common/sha256.h"
#include "device/slot_config.h"
#include "support/temp_dir.h"

namespace tavimor {
namespace {

namespace fs = std::filesystem;

// A bundle that verifies; each case then breaks one thing.
struct Bundle {
  test::TempDir dir;
  Json manifest = {{"version", "1.2.3"}, {"files", Json::object()}};

  Bundle() {
    for (const char* name : {"lib/libzkgui.so", "ui/main.ftu", "ui/cacert.pem"}) {
      add(name, std::string("content of ") + name);
    }
    write_text_file(dir / "EasyUI.cfg", R"({"startupLibPath": "/res/lib/libzkgui.so"})");
  }
  void add(const std::string& name, const std::string& content) {
    fs::create_directories((dir / name).parent_path());
    write_text_file(dir / name, content);
    // The recorded size and digest come from the same content string, so the manifest matches
    // until a case changes the file or the entry.
    manifest["files"][name] = {{"size", content.size()}, {"sha256", sha256_hex(content)}};
  }
  // The manifest exists only in memory until this call, so every change to it has to be made
  // before save().
  void save() { write_text_file(dir / BUNDLE_MANIFEST, report_text(manifest)); }
};

TEST(VerifiedBundle, GoodBundleComesBackWithItsManifest) {
  Bundle bundle;
  bundle.save();
  auto [folder, manifest] = verified_bundle(bundle.dir.path());
  EXPECT_EQ(folder, bundle.dir.path());
  EXPECT_EQ(manifest["version"], "1.2.3");
  // The value 22 is the length of "content of " (11 characters) plus "ui/main.ftu" (11
  // characters).
  EXPECT_EQ(manifest["files"]["ui/main.ftu"]["size"], 22);
}

TEST(VerifiedBundle, EveryBrokenBundleIsRefused) {
  // The changed-content case keeps the length at 22 characters, so only the digest differs. The
  // traversal and absolute-name cases copy a valid entry, so only the name is at fault.
  std::vector<std::pair<const char*, std::function<void(Bundle&)>>> cases = {
      {"changed content",
       [](Bundle& b) { write_text_file(b.dir / "ui/main.ftu", "content of ui/main.ftX"); }},
      {"changed size", [](Bundle& b) { write_text_file(b.dir / "ui/cacert.pem", "short"); }},
      {"missing file", [](Bundle& b) { fs::remove(b.dir / "lib/libzkgui.so"); }},
      {"required file not listed", [](Bundle& b) { b.manifest["files"].erase("ui/cacert.pem"); }},
      {"name leaving the folder",
       [](Bundle& b) { b.manifest["files"]["../outside"] = b.manifest["files"]["ui/main.ftu"]; }},
      {"absolute name",
       [](Bundle& b) { b.manifest["files"]["/etc/passwd"] = b.manifest["files"]["ui/main.ftu"]; }},
      {"digest not hexadecimal",
       [](Bundle& b) { b.manifest["files"]["ui/main.ftu"]["sha256"] = std::string(64, 'G'); }},
      {"size not a count", [](Bundle& b) { b.manifest["files"]["ui/main.ftu"]["size"] = -1; }},
      {"no version", [](Bundle& b) { b.manifest.erase("version"); }},
      {"configuration not an object",
       [](Bundle& b) { write_text_file(b.dir / "EasyUI.cfg", "[1]"); }},
      {"configuration missing", [](Bundle& b) { fs::remove(b.dir / "EasyUI.cfg"); }},
  };
  for (auto& [name, breaks] : cases) {
    Bundle bundle;
    // The break has to come before save() so that manifest changes reach the written file.
    breaks(bundle);
    bundle.save();
    try {
      verified_bundle(bundle.dir.path());
      ADD_FAILURE() << name << " was accepted";
    } catch (const InvalidArgument& failure) {
      EXPECT_STREQ(failure.what(), "App bundle verification failed") << name;
    }
  }
  // A folder with no manifest at all is refused as well.
  test::TempDir empty;
  EXPECT_THROW(verified_bundle(empty.path()), InvalidArgument);
}

TEST(SlotConfig, OnlyTheTwoSlotsOfTheAppAreNamed) {
  auto slot = [](const std::string& s) {
    return Json{{"startupLibPath", "/data/tavimor-app/" + s + "/lib/libzkgui.so"},
                {"resPath", "/data/tavimor-app/" + s + "/ui/"}};
  };
  EXPECT_EQ(slot_config(slot("a")), "a");
  EXPECT_EQ(slot_config(slot("b")), "b");
  Json mixed = slot("a");
  mixed["resPath"] = "/data/tavimor-app/b/ui/";
  // A mixed a/b pair, the stock path, an array and a plain string all throw.
  for (const Json& other : {slot("c"), mixed, Json{{"startupLibPath", "/res/lib/libzkgui.so"}},
                            Json::array(), Json("a")}) {
    EXPECT_THROW(slot_config(other), InvalidArgument) << other.dump();
  }
  // own_config takes raw text and answers with a boolean rather than throwing, even for input that
  // is not JSON.
  EXPECT_TRUE(own_config(slot("b").dump()));
  EXPECT_FALSE(own_config(R"({"startupLibPath": "/res/lib/libzkgui.so", "resPath": "/res/ui/"})"));
  EXPECT_FALSE(own_config("not json"));
}

}  // namespace
}  // namespace tavimor
