// The local social service.
#include "platform/social/social.h"

namespace platform {

namespace {
Social* g_current = nullptr;
}

Social& Social::Current() {
    static LocalSocial fallback;
    return g_current ? *g_current : fallback;
}
void Social::SetCurrent(Social* service) { g_current = service; }

void LocalSocial::Init(std::function<void()> initDone, std::function<void(bool)> hideGame) {
    ++inits;
    hideCallback = std::move(hideGame);
    initialized = !failInit;
    if (initDone) initDone();
}

}  // namespace platform
