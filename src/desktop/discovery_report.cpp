/*
 * Writes the headless discovery report: either a full scan or one probe of a reduced address,
 * saved as JSON holding the installer version and one entry for each clock found.
 */
#include "desktop/discovery_report.h"

#include "common/files.h"
#include "tavimor/build_settings.h"
#include "common/json_forms.h"
#include "discovery/discover.h"
#include "discovery/identify.h"
#include "net/address.h"

namespace tavimor::desktop {

void write_discovery_report(const std::filesystem::path& path,
                            const std::optional<std::string>& address) {
  std::vector<ClockRecord> clocks;
  // A given address that is no clock leaves clocks empty, so the report lists none.
  if (address) {
    if (auto record = identify(clock_address(*address), ADDRESS_PROBE_TIMEOUT)) {
      clocks.push_back(std::move(*record));
    }
  } else {
    clocks = discover();
  }
  Json report;
  report["installer_version"] = settings::VERSION;
  report["clocks"] = Json::array();
  for (const ClockRecord& clock : clocks) report["clocks"].push_back(to_json(clock));
  write_text_file(path, report_text(report));
}

}  // namespace tavimor::desktop
