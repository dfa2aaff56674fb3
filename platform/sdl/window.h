// The desktop window: one resizable, high-DPI aware window showing the canvas letterboxed, with
// F11 / Alt+Enter for full screen, and the app paused (as a phone app is) while it is minimised
// or out of focus.
#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/loop/frame_loop.h"
#include "platform/sdl/input_map.h"
#include "platform/sdl/scene_renderer.h"
#include "platform/sdl/sdl_util.h"

namespace platform {

struct WindowOptions {
    int width = 720, height = 1280;  // window coordinates
    std::string title = "Wriggle";
    bool vsync = true;
    bool software = false;     // SDL's software renderer (also used when no other renderer works)
    bool fitToDisplay = true;  // shrink (keeping the shape) to fit a smaller screen
    std::string frameSaveDir;  // where F12 saves the window's frame; empty: F12 does nothing
    // Where the pictures of a start's second scene are kept for the next start to make early
    // (SceneRenderer::KeepStartPictures); empty: nowhere.
    std::string startPicturesFile;
    // The folder of the pixel cache (pixel_cache.h) the start's pictures are read from and
    // written to; empty: none.
    std::string pixelCacheDir;
};

class Window : public FrontEnd {
  public:
    // Starts SDL video (and controllers) as needed; throws std::runtime_error when it cannot.
    explicit Window(const WindowOptions& options = {});
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles every pending event, pushing the game's input into the engine.
    void PumpEvents(Engine& engine) override;
    // Handles one event (PumpEvents calls it; tests may too).
    void HandleEvent(const SDL_Event& e, Engine& engine);
    // While minimised: sleeps in SDL_WaitEvent, handling events, until restored or quit.
    void WaitWhileMinimised(Engine& engine) override;

    // Draws the scene as it stands and presents it; nothing is drawn or presented when the window
    // shows exactly that picture already (Presented() says which).
    void DrawFrame(Engine& engine) override;
    bool Presented() const { return presented_; }
    // Saves the next frame drawn to a PNG file (a window's frame on demand).
    void SaveNextFrame(std::string path) { pendingSave_ = std::move(path); }

    void ToggleFullscreen();
    bool Fullscreen() const;
    bool Minimised() const override { return minimised_; }
    bool Paused() const { return paused_; }
    // Seconds per frame of the display the window is on (1/60 when it does not say).
    double DisplayPeriod() const override;
    bool VsyncActive() const { return vsync_; }
    bool WaitForInput(std::chrono::steady_clock::time_point until) override;

    int OutputWidth() const { return outputWidth_; }  // pixels
    int OutputHeight() const { return outputHeight_; }
    const CanvasView& View() const { return view_; }
    SceneRenderer& Scene() { return *scene_; }
    InputMapper& Input() { return input_; }
    SDL_Window* Handle() const { return window_; }
    SDL_Renderer* RendererHandle() const { return renderer_; }

  private:
    void UpdateGeometry();
    // After each present: the first present's report (first_present.h), then the controllers.
    void AfterPresent();
    void SetPaused(bool paused, Engine& engine);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<DisplayWait> displayWait_;
    std::unique_ptr<SceneRenderer> scene_;
    InputMapper input_;
    CanvasView view_;
    int outputWidth_ = 0, outputHeight_ = 0;
    bool vsync_ = false;
    bool minimised_ = false;
    bool focused_ = true;
    bool paused_ = false;
    bool ownsVideo_ = false;
    std::string pendingSave_;
    bool presented_ = false;
    bool controllersTried_ = false;
    bool software_ = false;   // SDL's software renderer, drawing into the window's surface
    bool keepFrame_ = false;  // the frame is kept in frame_ and copied to the back buffer
    TexturePtr frame_;
    int frameWidth_ = 0, frameHeight_ = 0;
    std::string frameSaveDir_;
    int framesSaved_ = 0;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    // The last wait ran out with nothing from the display: the next pump may be skipped.
    bool waitedQuietly_ = false;
    int pumpsSkipped_ = 0;  // in turn
    // The window's surface (the software renderer's target, shared memory with the X server) is
    // faulted in while the first frame waits for its pictures, a few pages at a time, instead of
    // by the first paint: each page's first byte read and written back as it was.
    bool FaultInSurface();
    size_t faultedBytes_ = 0;
};

}  // namespace platform
