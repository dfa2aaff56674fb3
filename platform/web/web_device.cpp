// The device in a browser page.
#include "platform/device/device.h"

#include <emscripten.h>

#include "platform/log/log.h"

EM_JS(int, wriggle_online, (), { return navigator.onLine ? 1 : 0; });
// A new tab that cannot reach back into the game's page.
EM_JS(void, wriggle_open_link, (const char* url), { window.open(UTF8ToString(url), '_blank', 'noopener'); });
// The page's script (shell.html) knows whether the browser lets it fill the screen.
EM_JS(int, wriggle_full_screen_offered, (), { return Module.wriggleFullScreenOffered() ? 1 : 0; });
EM_JS(void, wriggle_enter_full_screen, (), { Module.wriggleEnterFullScreen(); });

namespace platform {

// A page opens links in tabs of the browser's own: there are no opener processes to reap.
LocalDevice::~LocalDevice() = default;

Reachability LocalDevice::InternetReachability() const {
    return wriggle_online() ? Reachability::ViaLocalNetwork : Reachability::NotReachable;
}

void LocalDevice::OpenLink(const std::string& url) {
    // Another scheme (javascript:, data:) would run in or stand in for the page.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        Log::Write("not opening a link that is not http or https: " + url);
        return;
    }
    wriggle_open_link(url.c_str());
}

bool LocalDevice::FullScreenOffered() const {
    return wriggle_full_screen_offered() != 0;
}

void LocalDevice::EnterFullScreen() {
    wriggle_enter_full_screen();
}

}  // namespace platform
