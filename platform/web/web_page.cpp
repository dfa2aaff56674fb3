// The page around the game.
#include "platform/web/web_page.h"

#include <emscripten.h>

// The page's script (shell.html) does the copying, so that it can also copy when the page is hidden.
EM_JS(void, wriggle_sync_storage, (), {
    if (Module.wriggleSyncStorage) Module.wriggleSyncStorage();
});

EM_JS(int, wriggle_page_activated, (), { return Module.wriggleActivated ? 1 : 0; });

namespace platform {

void SyncBrowserStorage() { wriggle_sync_storage(); }

bool PageActivated() { return wriggle_page_activated() != 0; }

bool BrowserPrefFile::Write(const std::string& bytes, std::string* error) {
    if (!DiskPrefFile::Write(bytes, error)) return false;
    SyncBrowserStorage();
    return true;
}

}  // namespace platform
