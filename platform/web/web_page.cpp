// The page around the game.
#include "platform/web/web_page.h"

#include <emscripten.h>

#include "platform/ui/gui.h"

// The page's script (shell.html) does the copying, so that it can also copy when the page is hidden.
// The body below is JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(void, wriggle_sync_storage, (), {
    if (Module.wriggleSyncStorage) Module.wriggleSyncStorage();
});

EM_JS(int, wriggle_page_activated, (), { return Module.wriggleActivated ? 1 : 0; });
// clang-format on

namespace {
const platform::FrameLoop* g_loop = nullptr;
bool g_turned = false;  // the page shows its card asking to turn the phone upright

void Pause() {
    g_loop->GameEngine().Suspend();
    emscripten_pause_main_loop();
}
}  // namespace

// The page is being hidden: the game is suspended now, before the page copies the data folder to
// the browser's storage (it may never run another frame).
extern "C" EMSCRIPTEN_KEEPALIVE void wriggle_page_hidden() {
    if (g_loop) g_loop->GameEngine().Suspend();
}
// Shown again (the window's own events may follow; the engine hears each change once).
extern "C" EMSCRIPTEN_KEEPALIVE void wriggle_page_shown() {
    if (g_loop) g_loop->GameEngine().Resume();
}

// The browser cancelled the touches (the phone's system took them): the touch gesture ends with
// no move and no press. The page's script keeps the touchcancel from SDL, which would make a
// release of it.
extern "C" EMSCRIPTEN_KEEPALIVE void wriggle_touch_cancel() {
    platform::RequestTouchCancel();
}

// A phone turned on its side (1) or upright again (0): the game stays one portrait canvas, so the
// page covers it with a card and the game waits, suspended and with no frame run, exactly as it
// was, until it is upright again.
extern "C" EMSCRIPTEN_KEEPALIVE void wriggle_page_turned(int turned) {
    if (g_turned == (turned != 0)) return;
    g_turned = turned != 0;
    if (!g_loop) return;  // the loop starts waiting (ShowFrameLoopToPage)
    if (g_turned) {
        Pause();
    } else {
        emscripten_resume_main_loop();
        g_loop->GameEngine().Resume();
    }
}

// Milliseconds.
extern "C" EMSCRIPTEN_KEEPALIVE double wriggle_frame_cost() {
    return g_loop ? g_loop->MeanFrameCost() * 1000.0 : 0.0;
}

// The game's screen in pixels, which the letterbox fits the canvas into: width * 65536 + height.
extern "C" EMSCRIPTEN_KEEPALIVE int wriggle_screen() {
    return platform::ScreenWidth() * 65536 + platform::ScreenHeight();
}

namespace platform {

void ShowFrameLoopToPage(const FrameLoop* loop) {
    g_loop = loop;
    if (g_loop && g_turned) Pause();
}

void SyncBrowserStorage() {
    wriggle_sync_storage();
}

bool PageActivated() {
    return wriggle_page_activated() != 0;
}

}  // namespace platform
