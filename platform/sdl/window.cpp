// The window, its events and its frames.
#include "platform/sdl/window.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/log/log.h"
#include "platform/sdl/first_present.h"
#include "platform/sdl/sdl_libraries.h"
#include "platform/sdl/sdl_util.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/gui.h"

namespace platform {

namespace {

// The OpenGL implementation behind the current context when it is a software rasteriser (Mesa's
// llvmpipe, softpipe or swrast): SDL's own software renderer draws the same frame with less work.
std::string SoftwareRasteriser(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || SDL_strncmp(info.name, "opengl", 6) != 0) return "";
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return "";
    const unsigned char* name = getString(0x1F01);  // GL_RENDERER
    std::string s = name ? reinterpret_cast<const char*>(name) : "";
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (s.find(soft) != std::string::npos) return s;
    return "";
}

}  // namespace

Window::Window(const WindowOptions& options) : frameSaveDir_(options.frameSaveDir) {
    // The pictures' and the texts' libraries load while SDL starts; the first frame takes them.
    // Neither when the last start's pictures and texts are all kept in the pixel cache: they are
    // loaded then on the first picture or text that is not.
    std::unique_ptr<PixelCache> pixelCache;
    if (!options.pixelCacheDir.empty()) pixelCache = std::make_unique<PixelCache>(options.pixelCacheDir);
    const bool warm = pixelCache && pixelCache->LooksWarm();
    if (!warm) EnsureSdlLibraries();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw std::runtime_error(SdlError("cannot start SDL video (no display? try --headless)"));
        ownsVideo_ = true;
    }
#ifndef __EMSCRIPTEN__
    // In a browser SDL's clipboard does not reach the page's; the page installs its own.
    Clipboard::SetWriter([](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; });
    Clipboard::SetReader([]() -> std::optional<std::string> {
        if (!SDL_HasClipboardText()) return std::nullopt;
        char* text = SDL_GetClipboardText();
        if (!text) return std::nullopt;
        std::string copy = text;
        SDL_free(text);
        return copy;
    });
#endif
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");

    // A window taller than the screen helps nobody: shrink it, keeping its shape, to fit.
    int width = options.width, height = options.height;
    SDL_Rect usable;
    if (options.fitToDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
        (width > usable.w || height > usable.h)) {
        double k = std::min(0.95 * usable.w / width, 0.95 * usable.h / height);
        width = std::max(1, static_cast<int>(width * k));
        height = std::max(1, static_cast<int>(height * k));
    }
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) throw std::runtime_error(SdlError("cannot open a window"));
    // Smaller than a small phone, the screens' labels and controls stop being readable.
    SDL_SetWindowMinimumSize(window_, 360, 640);
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    bool software = options.software || (driver && SDL_strcasecmp(driver, "software") == 0);
    // A software renderer draws straight into the window's surface, not through a GL texture
    // (which would load a GL driver for nothing).
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Asked for by name (SDL_RENDER_DRIVER), the driver is kept whatever it runs on.
    std::string why = !software && !driver ? NoDirectRendering(window_) : "";
    if (!why.empty()) {
        Log::Write(why + ": using SDL's software renderer");
        software = true;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!software) {
        Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
        if (options.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
        renderer_ = SDL_CreateRenderer(window_, -1, flags);
        std::string rasteriser = renderer_ && !driver ? SoftwareRasteriser(renderer_) : "";
        if (!rasteriser.empty()) {
            Log::Write("the accelerated renderer is a software rasteriser (" + rasteriser +
                       "): using SDL's software renderer instead");
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        std::string msg = SdlError("cannot make a renderer");
        SDL_DestroyWindow(window_);
        throw std::runtime_error(msg);
    }
    SDL_RendererInfo info{};
    info.name = "?";
    if (SDL_GetRendererInfo(renderer_, &info) == 0) vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    scene_ = std::make_unique<SceneRenderer>(renderer_);
    scene_->waitForLargePictures = false;
    if (!options.startPicturesFile.empty()) scene_->KeepStartPictures(options.startPicturesFile);
    if (pixelCache) scene_->UsePixelCache(std::move(pixelCache), warm);
    // A frame that shows what the window shows already is not drawn again, and a changed one is
    // repainted only where it changed. The software renderer draws into the window's own surface,
    // which keeps its pixels; an accelerated renderer's back buffer is undefined after a present,
    // so there the frame is kept in a texture and copied to the back buffer.
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    keepFrame_ = !software_ && (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    scene_->SetReuse(software_ || keepFrame_ ? SceneRenderer::Reuse::Incremental
                                             : SceneRenderer::Reuse::SkipUnchanged);
    scene_->SetTargetFormat(software_ ? SDL_GetWindowPixelFormat(window_) : Uint32{SDL_PIXELFORMAT_ARGB8888});
    if (software_) {
        scene_->Sprites().whileWaiting = [this] { return FaultInSurface(); };
        scene_->Texts().whileWaiting = [this] { return FaultInSurface(); };
    }
    displayWait_ = std::make_unique<DisplayWait>(window_);
    UpdateGeometry();
    Log::Write(std::string("window ") + std::to_string(width) + "x" + std::to_string(height) + " on " +
               SDL_GetCurrentVideoDriver() + ", renderer " + info.name + ", " + std::to_string(outputWidth_) +
               "x" + std::to_string(outputHeight_) + " pixels" + (vsync_ ? ", vsync" : ""));
}

Window::~Window() {
#ifndef __EMSCRIPTEN__
    Clipboard::SetWriter(nullptr);
    Clipboard::SetReader(nullptr);
#endif
    scene_.reset();  // its textures belong to the renderer
    frame_.reset();
    for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::UpdateGeometry() {
    SDL_GetRendererOutputSize(renderer_, &outputWidth_, &outputHeight_);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    view_ = CanvasView::Fit(outputWidth_, outputHeight_);
    input_.SetGeometry(view_, ww, wh);
    // The game may lay out for the screen in its per-frame step, before the next draw.
    SetScreenSize(outputWidth_, outputHeight_);
}

bool Window::Fullscreen() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void Window::ToggleFullscreen() {
    SDL_SetWindowFullscreen(window_, Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    UpdateGeometry();
}

double Window::DisplayPeriod() const {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return 1.0 / mode.refresh_rate;
    return 1.0 / 60.0;
}

void Window::SetPaused(bool paused, Engine& engine) {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) input_.Cancel(engine);
    engine.PushInput({paused ? InputEvent::Kind::Suspend : InputEvent::Kind::Resume});
}

void Window::HandleEvent(const SDL_Event& e, Engine& engine) {
    switch (e.type) {
        case SDL_QUIT:
            engine.PushInput({InputEvent::Kind::Quit});
            return;
        case SDL_WINDOWEVENT:
            if (e.window.windowID != SDL_GetWindowID(window_)) return;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    engine.PushInput({InputEvent::Kind::Quit});
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    UpdateGeometry();
                    scene_->Invalidate();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    scene_->Invalidate();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    minimised_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    minimised_ = false;
                    UpdateGeometry();
                    scene_->Invalidate();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focused_ = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focused_ = true;
                    break;
                default:
                    break;
            }
            SetPaused(minimised_ || !focused_, engine);
            return;
        case SDL_KEYDOWN: {
            SDL_Scancode sc = e.key.keysym.scancode;
            bool altEnter =
                (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT);
            if (!e.key.repeat && (sc == SDL_SCANCODE_F11 || altEnter)) {
                ToggleFullscreen();
                if (altEnter) return;  // not also an Enter for the game
            }
            if (!e.key.repeat && sc == SDL_SCANCODE_F12 && !frameSaveDir_.empty())
                SaveNextFrame(
                    (std::filesystem::path(frameSaveDir_) / ("frame-" + std::to_string(SDL_GetTicks64()) +
                                                             "-" + std::to_string(++framesSaved_) + ".png"))
                        .string());
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
                controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
                SDL_GameControllerClose(it->second);
                controllers_.erase(it);
            }
            return;
        default:
            break;
    }
    input_.Handle(e, engine);
}

void Window::PumpEvents(Engine& engine) {
    // SDL's pump reads the X connection until it is empty and polls the joystick watches: a
    // still frame's largest part of the game's own time. After a wait that ran out with nothing
    // from the display, nothing sent since and nothing in SDL's queue, there is no event of the
    // display to take: up to three pumps in four are skipped then, while no controller is open
    // (its buttons come only through the pump). What comes only through the pump (a controller
    // plugged in, a quit by signal) is taken within four frames.
    constexpr int kSkippedInTurn = 3;
    const bool quiet = waitedQuietly_;
    waitedQuietly_ = false;
    if (quiet && controllers_.empty() && pumpsSkipped_ < kSkippedInTurn && !displayWait_->Pending() &&
        !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        ++pumpsSkipped_;
        if (TakeTouchCancelRequest()) input_.CancelTouch(engine);
        return;
    }
    pumpsSkipped_ = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e, engine);
    if (TakeTouchCancelRequest()) input_.CancelTouch(engine);
}

bool Window::WaitForInput(std::chrono::steady_clock::time_point until) {
    using namespace std::chrono;
    // Every look at SDL's queue pumps the display's events, several system calls each (the X
    // connection, the joystick watches): an idle frame's cost was mostly these. So the wait is one
    // wait (an event wakes it at once, and is left for the next frame's pump), for the time left
    // rounded to whole milliseconds: a frame starts up to half a millisecond early or late, a
    // frame's period is the same on average, and the thread wakes once a frame.
    const auto ms = duration_cast<milliseconds>(until - steady_clock::now() + microseconds(500)).count();
    if (ms <= 0) return false;
    // On X11 the wait is on the connection itself: SDL's wait pumps the events twice before it
    // waits. What SDL's queue holds already (pushed, or pumped during the frame) ends it at once;
    // the frame's pump then takes what came.
    if (displayWait_->Usable()) {
        const bool woken =
            SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || displayWait_->Wait(static_cast<int>(ms));
        waitedQuietly_ = !woken;
        return woken;
    }
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
}

void Window::WaitWhileMinimised(Engine& engine) {
#ifdef __EMSCRIPTEN__
    // A browser stops the animation frames of a hidden page by itself, and a page cannot sleep.
    (void)engine;
    return;
#endif
    SDL_Event e;
    while (minimised_ && !engine.QuitRequested()) {
        if (!SDL_WaitEvent(&e)) break;
        HandleEvent(e, engine);
        if (e.type == SDL_QUIT) break;
    }
}

void Window::DrawFrame(Engine& engine) {
    UpdateGeometry();
    if (keepFrame_ && (!frame_ || frameWidth_ != outputWidth_ || frameHeight_ != outputHeight_)) {
        frame_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       outputWidth_, outputHeight_));
        frameWidth_ = outputWidth_, frameHeight_ = outputHeight_;
        if (frame_) SDL_SetTextureBlendMode(frame_.get(), SDL_BLENDMODE_NONE);
        scene_->Invalidate();
    }
    if (keepFrame_ && !frame_) {
        keepFrame_ = false;  // no target textures after all: every changed frame is drawn whole
        scene_->SetReuse(SceneRenderer::Reuse::SkipUnchanged);
    }
    SDL_SetRenderTarget(renderer_, frame_.get());
    // The saved frame is read from the back buffer, which the software renderer keeps only where
    // it repaints.
    if (!pendingSave_.empty() && !frame_) scene_->Invalidate();
    presented_ = scene_->Draw(engine, outputWidth_, outputHeight_);
    SDL_SetRenderTarget(renderer_, nullptr);
    // Nothing on screen changed: the window shows this frame already, and no present is needed.
    if (!presented_ && pendingSave_.empty()) return;
    presented_ = true;
    if (frame_) SDL_RenderCopy(renderer_, frame_.get(), nullptr, nullptr);
    if (!pendingSave_.empty()) {
        std::string path = std::move(pendingSave_);
        pendingSave_.clear();
        SurfacePtr shot(
            SDL_CreateRGBSurfaceWithFormat(0, outputWidth_, outputHeight_, 32, SDL_PIXELFORMAT_ARGB8888));
        if (shot &&
            SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) ==
                0 &&
            Img().SavePNG(shot.get(), path.c_str()) == 0)
            Log::Write("saved the window's frame to " + path);
        else
            Log::Error("cannot save the window's frame to " + path + ": " + SDL_GetError());
    }
    if (software_ && scene_->LastPainted()) {
        // The software renderer draws into the window's surface: only the part that changed goes
        // to the screen.
        SDL_RenderFlush(renderer_);
        SDL_UpdateWindowSurfaceRects(window_, &*scene_->LastPainted(), 1);
        AfterPresent();
        return;
    }
    SDL_RenderPresent(renderer_);
    AfterPresent();
}

bool Window::FaultInSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || !surface->pixels) return false;
    const size_t size = static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h);
    constexpr size_t kPage = 4096, kPagesACall = 16;
    auto* bytes = static_cast<volatile uint8_t*>(surface->pixels);
    for (size_t n = 0; n < kPagesACall && faultedBytes_ < size; ++n, faultedBytes_ += kPage)
        bytes[faultedBytes_] = bytes[faultedBytes_];
    return faultedBytes_ < size;
}

void Window::AfterPresent() {
    ReportFirstPresent();
    if (software_) {
        // Painted whole by now: every page of the surface is in.
        scene_->Sprites().whileWaiting = nullptr;
        scene_->Texts().whileWaiting = nullptr;
    }
    // Controllers are a convenience, started once the first frame is up (finding them scans the
    // system's input devices); a controller plugged in already is announced then. A machine
    // without the subsystem still gets a window.
    if (!controllersTried_) {
        controllersTried_ = true;
        if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

}  // namespace platform
