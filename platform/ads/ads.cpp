// Event delivery of the ad service.
#include "platform/ads/ads.h"

namespace platform {

void AdService::Pump() {
    // Handlers may raise further events (a reload); those wait for the next pump.
    auto events = std::move(queue_);
    queue_.clear();
    for (auto& [event, args] : events) {
        auto handlers = handlers_;
        for (auto& [e, h] : handlers)
            if (e == event) h(args);
    }
}

}  // namespace platform
