// Event delivery of the ad service.
#include "platform/ads/ads.h"

namespace platform {

namespace {
AdService* g_current = nullptr;
}

AdService* AdService::Current() { return g_current; }
void AdService::SetCurrent(AdService* service) { g_current = service; }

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
