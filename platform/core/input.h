// Input as queued events: pointer presses, drags, keys and the app's pause and resume.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace platform {

// Keys by physical position, so that WASD works on every keyboard layout.
enum class Key : uint8_t {
    Unknown,
    Left,
    Right,
    Up,
    Down,
    W,
    A,
    S,
    D,
    Space,
    Enter,
    Escape,
    Backspace,
    F11,
    R,
    H,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Num0,
    Z,
    Y,
    PageUp,
    PageDown,
    Count
};

const char* KeyName(Key k);
Key KeyFromName(const std::string& name);  // Key::Unknown when no key has this name

// A game pad's buttons, as a standard controller lays them out. A pad presses keys: each button
// stands for one key (KeyForPad), so a screen binds the key and the pad follows.
enum class PadButton : uint8_t {
    A,
    B,
    Start,
    Back,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    LeftShoulder,
    RightShoulder
};

// D-pad to the arrows, A to Space, Start to Enter, B to Backspace (undo), Back to Escape, the
// shoulders to PageUp and PageDown.
Key KeyForPad(PadButton b);
const char* PadName(PadButton b);  // "A", "d-pad left", "left shoulder"...

// The page's script heard the browser cancel the touches (a touchcancel, which it keeps from the
// SDL layer): the front end ends the touch gesture as a PointerCancel at its next pump. Safe to
// call from any thread.
void RequestTouchCancel();
bool TakeTouchCancelRequest();  // true once per request

struct InputEvent {
    // PointerCancel: the press ends without taking effect (the phone's system took the touch).
    enum class Kind : uint8_t {
        PointerDown,
        PointerMove,
        PointerUp,
        KeyDown,
        Suspend,
        Resume,
        Quit,
        PointerCancel
    };
    Kind kind;
    Vec2 position{};  // canvas units: origin at the canvas centre, y up
    Key key = Key::Unknown;
};

}  // namespace platform
