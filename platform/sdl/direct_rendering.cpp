// Whether the display can give the window direct (hardware) rendering, asked of the X server, and
// waiting on the X connection. Apart from the rest: the X headers' macros (None, Bool, Status,
// ...) stay in this file.
#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

#include "platform/sdl/sdl_util.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <dlfcn.h>
#include <poll.h>
#endif

namespace platform {

std::string NoDirectRendering(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11 || !wm.info.x11.display) return "";
    // The library SDL loaded already; not linked, so that no build needs it.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return "";
    using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
    auto query = reinterpret_cast<QueryExtension>(dlsym(xlib, "XQueryExtension"));
    bool direct = !query;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (query && query(wm.info.x11.display, extension, &opcode, &event, &error)) direct = true;
    }
    dlclose(xlib);
    return direct ? "" : "the X server offers no direct rendering (no DRI3, DRI2 or NV-GLX)";
#else
    (void)window;
    return "";
#endif
}

DisplayWait::DisplayWait(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11 || !wm.info.x11.display) return;
    // The library SDL loaded already, which stays loaded while SDL's video runs.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    auto number = reinterpret_cast<int (*)(Display*)>(dlsym(xlib, "XConnectionNumber"));
    queued_ = reinterpret_cast<int (*)(void*, int)>(dlsym(xlib, "XEventsQueued"));
    dlclose(xlib);  // SDL's own handle keeps it
    if (!number || !queued_) return;
    display_ = wm.info.x11.display;
    fd_ = number(wm.info.x11.display);
#else
    (void)window;
#endif
}

bool DisplayWait::Wait(int ms) const {
#if defined(SDL_VIDEO_DRIVER_X11)
    // Events read with a reply (the present's sync) wait in Xlib's queue, not on the connection.
    constexpr int kQueuedAlready = 0;
    if (queued_(display_, kQueuedAlready) > 0) return true;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
#else
    (void)ms;
    return true;
#endif
}

}  // namespace platform
