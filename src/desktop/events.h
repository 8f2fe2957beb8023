// The carrier that brings a background job's outcome from its worker thread to the GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/json_forms.h"
#include "discovery/clock_record.h"

namespace tavimor::desktop {

// A failed job: an AccountError's identifier, or "operation_failed" for any other failure.
struct JobError {
  std::string error;
  bool operator==(const JobError&) const = default;
};

// What a job gives back: an error, the clocks of a scan, the result of one address check (none
// when the address is no clock), or a record of the clock app.
using JobValue = std::variant<JobError, std::vector<ClockRecord>, std::optional<ClockRecord>, Json>;

// Signals are emitted on worker threads; receivers connect with queued delivery.
class Events : public QObject {
  Q_OBJECT

 signals:
  void result(const QString& kind, const tavimor::desktop::JobValue& value);
  void search_progress(int done, int total, int found);
};

}  // namespace tavimor::desktop

Q_DECLARE_METATYPE(tavimor::desktop::JobValue)
