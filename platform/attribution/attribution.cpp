// Attribution services.
#include "platform/attribution/attribution.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/log/log.h"

namespace platform {

void FileAttribution::TrackAdRevenue(const AdRevenue& r) {
    nlohmann::json line = {{"source", r.source},   {"revenue", r.revenue}, {"currency", r.currency},
                           {"network", r.network}, {"unit", r.unit},       {"placement", r.placement}};
    std::ofstream out(path_, std::ios::app);
    if (!out) {
        Log::Write("attribution: cannot append to " + path_);
        return;
    }
    out << line.dump() << '\n';
}

}  // namespace platform
