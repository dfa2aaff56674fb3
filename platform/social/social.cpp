// The local social service.
#include "platform/social/social.h"

namespace platform {

void LocalSocial::Init(std::function<void()> initDone, std::function<void(bool)> hideGame) {
    ++inits;
    hideCallback = std::move(hideGame);
    initialized = !failInit;
    if (initDone) initDone();
}

}  // namespace platform
