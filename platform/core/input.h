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

struct InputEvent {
    enum class Kind : uint8_t { PointerDown, PointerMove, PointerUp, KeyDown, Suspend, Resume, Quit };
    Kind kind;
    Vec2 position{};  // canvas units: origin at the canvas centre, y up
    Key key = Key::Unknown;
};

}  // namespace platform
