// Attribution services.
#include "platform/attribution/attribution.h"

#include <nlohmann/json.hpp>

#include "platform/log/log.h"

namespace platform {

// Appends the record to the file as one line of compact JSON. A failed append is logged with the
// file's path, and the record is not kept for another attempt.
void FileAttribution::TrackAdRevenue(const AdRevenue& r) {
    nlohmann::json line = {{"source", r.source},   {"revenue", r.revenue}, {"currency", r.currency},
                           {"network", r.network}, {"unit", r.unit},       {"placement", r.placement}};
    if (!file_.Append(line.dump())) Log::Write("attribution: cannot append to " + file_.Path());
}

}  // namespace platform
