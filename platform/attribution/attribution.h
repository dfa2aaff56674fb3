// The attribution service: ad-revenue records. The desktop game appends them as JSON lines to a
// file in the data folder; tests record them.
#pragma once

#include <string>
#include <vector>

#include "platform/log/append_file.h"

namespace platform {

struct AdRevenue {
    std::string source;
    double revenue = 0;
    std::string currency;
    std::string network, unit, placement;
};

class Attribution {
  public:
    virtual ~Attribution() = default;
    virtual void TrackAdRevenue(const AdRevenue& record) = 0;
    // The service in use (platform/services); a recording one when none is installed.
    static Attribution& Current();
};

class RecordingAttribution : public Attribution {
  public:
    void TrackAdRevenue(const AdRevenue& record) override { records.push_back(record); }
    std::vector<AdRevenue> records;
};

class FileAttribution : public Attribution {
  public:
    explicit FileAttribution(std::string path) : file_(std::move(path)) {}
    void TrackAdRevenue(const AdRevenue& record) override;

  private:
    AppendFile file_;
};

}  // namespace platform
