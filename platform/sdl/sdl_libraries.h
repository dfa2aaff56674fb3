// SDL_image and SDL_ttf, loaded when first needed.
//
// Linked to the program, the two and what they bring (FreeType, HarfBuzz, GLib, the image codecs
// and theirs: some twenty shared libraries) were loaded and relocated before main, and made every
// fork of the process (SDL's start runs one) copy their mappings. Here their functions are looked
// up in the libraries loaded on first use; a window starts loading them on another thread while
// SDL starts (EnsureSdlLibraries, sdl_util.h). The browser build links them and takes the functions as they
// are. The headers are used for the types only.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

namespace platform {

struct ImageLibrary {
    decltype(&::IMG_Init) Init = nullptr;
    decltype(&::IMG_Load) Load = nullptr;
    decltype(&::IMG_LoadSizedSVG_RW) LoadSizedSVG_RW = nullptr;
    decltype(&::IMG_LoadTyped_RW) LoadTyped_RW = nullptr;
    decltype(&::IMG_SavePNG) SavePNG = nullptr;
    decltype(&::IMG_SavePNG_RW) SavePNG_RW = nullptr;
};

struct FontLibrary {
    decltype(&::TTF_Init) Init = nullptr;
    decltype(&::TTF_WasInit) WasInit = nullptr;
    decltype(&::TTF_OpenFontRW) OpenFontRW = nullptr;
    decltype(&::TTF_CloseFont) CloseFont = nullptr;
    decltype(&::TTF_SetFontOutline) SetFontOutline = nullptr;
    decltype(&::TTF_SetFontHinting) SetFontHinting = nullptr;
    decltype(&::TTF_RenderUTF8_Blended) RenderUTF8_Blended = nullptr;
    decltype(&::TTF_FontLineSkip) FontLineSkip = nullptr;
    decltype(&::TTF_FontHeight) FontHeight = nullptr;
};

// The libraries' functions, SDL_image started for PNG and SDL_ttf started, loaded on the first
// call (from any thread; a call while another thread loads waits for it). Throw
// std::runtime_error, naming the library, when it cannot be loaded or started (every later call
// throws the same).
const ImageLibrary& Img();
const FontLibrary& Ttf();
// Whether the library has been asked for (loaded, being loaded, or found missing) in this process.
bool ImgAskedFor();
bool TtfAskedFor();

}  // namespace platform
