// What the game needs from the browser page around it (its script is platform/web/shell.html).
//
// Files that outlive the page: the data folder is the browser's persistent storage (IndexedDB,
// through the file system's IDBFS), filled from it before the game starts and copied back to it
// after every file the game writes whole (DiskPrefFile::SetAfterWrite) and when the page is
// hidden, which also suspends the game at once (its pause listeners keep what they must).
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

}  // namespace platform
