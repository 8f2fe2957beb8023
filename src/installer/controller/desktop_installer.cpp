/*
 * Replaces the tools action with a local choice of packer, paired with a native transport, and
 * closes that transport after each action. The tools path runs directly inside perform and either
 * publishes tools_ready itself or records the failure; every other action defers to
 * Installer::perform.
 */
#include "controller/desktop_installer.h"

#include "common/host_platform.h"
#include "common/paths.h"
#include "controller/desktop_tools.h"
#include "tools/prepare.h"

namespace tavimor {

void DesktopInstaller::perform(const std::string& action, const Json& body) {
  if (action != "tools") {
    Installer::perform(action, body);
    return;
  }
  try {
    prepare_tools();
  } catch (...) {
    // Any exception ends here. Its text is dropped, and failure derives the step from the last
    // reported message.
    failure("tools");
  }
}

void DesktopInstaller::prepare_tools() {
  // The resource directory is the parent of the package root.
  const std::filesystem::path resource_dir = root().parent_path();
  PackerSources sources;
  sources.packaged_tools = resource_dir / "tools";
  sources.platform = HOST_PLATFORM;
  sources.development_tree = development_tree(resource_dir);
  sources.find_program = find_on_search_path;
  // This runs only when choose_packers reaches its Windows download branch; the download's
  // progress goes through this installer's report.
  sources.download_packers = [this] {
    ToolSet downloaded =
        prepare(workspace() / "tools",
                [this](std::string_view step, const Json& detail) { report(step, detail); });
    // std::get throws if the downloaded set holds the other alternative of packers; that surfaces
    // as a tools failure through the catch in perform.
    return std::get<std::filesystem::path>(downloaded.packers);
  };
  ToolSet set{std::make_shared<NativeTransport>(), choose_packers(sources)};
  // The assignment goes through the reference that tools() returns, so after_action later sees
  // this transport.
  tools() = std::move(set);
  publish("tools_ready");
}

void DesktopInstaller::after_action() {
  if (!tools()) return;
  // get_if gives null when the adb alternative is not a NativeTransport; the inner check also
  // skips an empty pointer.
  if (auto* transport = std::get_if<std::shared_ptr<NativeTransport>>(&tools()->adb)) {
    if (*transport) (*transport)->close();
  }
}

}  // namespace tavimor
