// What the game needs from the browser page around it (its script is platform/web/shell.html).
//
// Files that outlive the page: the data folder is the browser's persistent storage (IndexedDB,
// through the file system's IDBFS), filled from it before the game starts and copied back to it
// after every write of the preference store and when the page is hidden.
#pragma once

#include <string>

#include "platform/loop/frame_loop.h"
#include "platform/store/prefs.h"

namespace platform {

inline constexpr const char* kBrowserDataDir = "/data";

// Copies the data folder to the browser's storage now (one copy at a time; a copy asked for
// meanwhile follows the one under way).
void SyncBrowserStorage();

// True once the player has touched, clicked or typed on the page: browsers let sound start only
// after that.
bool PageActivated();

// The loop the page runs; the page reads its mean frame cost (wriggle.frameCost() in the page).
void ShowFrameLoopToPage(const FrameLoop* loop);

// The store's file on disk in the data folder, copied to the browser's storage after each write.
class BrowserPrefFile : public DiskPrefFile {
  public:
    using DiskPrefFile::DiskPrefFile;
    bool Write(const std::string& bytes, std::string* error) override;
};

}  // namespace platform
