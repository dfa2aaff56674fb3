// Looking up SDL_image's and SDL_ttf's functions in the libraries loaded on first use.
#include "platform/sdl/sdl_libraries.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

#include "platform/sdl/sdl_util.h"

namespace platform {

namespace {

template <class Library>
struct Loaded {
    Library functions;
    std::string error;  // why there are none
    std::once_flag once;
};

// Made before main and gone after everything made later, the preloading thread (joined at exit)
// among them.
Loaded<ImageLibrary> g_image;
Loaded<FontLibrary> g_font;

#ifdef __EMSCRIPTEN__
// Linked: the functions as they are.
#define WRIGGLE_BIND(lib, f, name) (f = &::name)
#else
// Binds f to the function `name` of the loaded library, or says why it cannot.
template <class F>
void Bind(void* lib, F& f, const char* name, std::string& error) {
    f = reinterpret_cast<F>(SDL_LoadFunction(lib, name));
    if (!f && error.empty()) error = std::string("has no ") + name;
}
#define WRIGGLE_BIND(lib, f, name) Bind(lib, f, #name, error)
#endif

void* Open(const char* file, std::string& error) {
#ifdef __EMSCRIPTEN__
    (void)file, (void)error;
    return nullptr;
#else
    void* lib = SDL_LoadObject(file);
    if (!lib) error = std::string("cannot be loaded: ") + SDL_GetError();
    return lib;
#endif
}

std::atomic<bool> g_imageAsked{false}, g_fontAsked{false};

Loaded<ImageLibrary>& ImageState() {
    Loaded<ImageLibrary>& state = g_image;
    g_imageAsked = true;
    std::call_once(state.once, [] {
        ImageLibrary& f = state.functions;
        std::string& error = state.error;
        void* lib = Open("libSDL2_image-2.0.so.0", error);
        (void)lib;
        if (!error.empty()) return;
        WRIGGLE_BIND(lib, f.Init, IMG_Init);
        WRIGGLE_BIND(lib, f.Load, IMG_Load);
        WRIGGLE_BIND(lib, f.LoadSizedSVG_RW, IMG_LoadSizedSVG_RW);
        WRIGGLE_BIND(lib, f.LoadTyped_RW, IMG_LoadTyped_RW);
        WRIGGLE_BIND(lib, f.SavePNG, IMG_SavePNG);
        WRIGGLE_BIND(lib, f.SavePNG_RW, IMG_SavePNG_RW);
        if (error.empty() && (f.Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
            error = std::string("cannot start: ") + SDL_GetError();
    });
    return state;
}

Loaded<FontLibrary>& FontState() {
    Loaded<FontLibrary>& state = g_font;
    g_fontAsked = true;
    std::call_once(state.once, [] {
        FontLibrary& f = state.functions;
        std::string& error = state.error;
        void* lib = Open("libSDL2_ttf-2.0.so.0", error);
        (void)lib;
        if (!error.empty()) return;
        WRIGGLE_BIND(lib, f.Init, TTF_Init);
        WRIGGLE_BIND(lib, f.WasInit, TTF_WasInit);
        WRIGGLE_BIND(lib, f.OpenFontRW, TTF_OpenFontRW);
        WRIGGLE_BIND(lib, f.CloseFont, TTF_CloseFont);
        WRIGGLE_BIND(lib, f.SetFontOutline, TTF_SetFontOutline);
        WRIGGLE_BIND(lib, f.SetFontHinting, TTF_SetFontHinting);
        WRIGGLE_BIND(lib, f.RenderUTF8_Blended, TTF_RenderUTF8_Blended);
        WRIGGLE_BIND(lib, f.FontLineSkip, TTF_FontLineSkip);
        WRIGGLE_BIND(lib, f.FontHeight, TTF_FontHeight);
        if (error.empty() && f.WasInit() == 0 && f.Init() != 0)
            error = std::string("cannot start: ") + SDL_GetError();
    });
    return state;
}

#undef WRIGGLE_BIND

template <class Library>
const Library& Take(const Loaded<Library>& state, const char* name) {
    if (!state.error.empty()) throw std::runtime_error(std::string(name) + " " + state.error);
    return state.functions;
}

}  // namespace

const ImageLibrary& Img() {
    return Take(ImageState(), "SDL_image");
}

const FontLibrary& Ttf() {
    return Take(FontState(), "SDL_ttf");
}

bool ImgAskedFor() {
    return g_imageAsked;
}

bool TtfAskedFor() {
    return g_fontAsked;
}

void EnsureSdlLibraries() {
#if !defined(__EMSCRIPTEN__)
    // Joined when the process ends (the loads take milliseconds; nothing stops them halfway).
    struct Loader {
        std::thread thread{[] {
            ImageState();
            FontState();
            SDL_TLSCleanup();  // SDL's error text for this thread, which SDL frees only for its own
        }};
        ~Loader() { thread.join(); }
    };
    static Loader loader;
#endif
}

}  // namespace platform
