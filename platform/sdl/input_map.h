// SDL events to engine input: presses in canvas units through the letterbox, keys by scancode,
// a game controller's d-pad and buttons as the same keys.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/sdl/canvas_view.h"

namespace platform {

// The key a physical key position stands for (Key::Unknown for the others).
Key KeyForScancode(SDL_Scancode code);
// A controller's button as the key its PadButton stands for (KeyForPad).
Key KeyForControllerButton(uint8_t button);

// Turns mouse, touch, key and controller events into InputEvents pushed with Engine::PushInput.
// One pointer at a time: the left mouse button, or the latest finger down, owns it until released;
// a finger that lands while another rests ends the resting one's gesture (PointerCancel).
class InputMapper {
  public:
    // windowWidth/Height in window coordinates (what mouse events use); the view is in pixels,
    // which differ from window coordinates on a high-DPI screen.
    void SetGeometry(const CanvasView& view, int windowWidth, int windowHeight);
    // Handles one event; true when it was input for the game.
    bool Handle(const SDL_Event& e, Engine& engine);
    // A window coordinate in canvas units.
    Vec2 WindowToCanvas(float x, float y) const;
    bool PointerDown() const { return owner_ != Owner::None; }
    // Ends a held pointer's gesture without effect (the window lost focus mid-press), so no
    // button stays pressed and no drag takes effect.
    void Cancel(Engine& engine);
    // The same for a touch only (the browser cancelled the touches).
    void CancelTouch(Engine& engine);

  private:
    enum class Owner : uint8_t { None, Mouse, Finger };
    CanvasView view_;
    float pixelsPerPointX_ = 1, pixelsPerPointY_ = 1;
    Owner owner_ = Owner::None;
    SDL_FingerID finger_ = 0;
    Vec2 last_{};
};

}  // namespace platform
