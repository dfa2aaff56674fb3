// Key names, as scripts and recordings spell them.
#include "platform/core/input.h"

#include <array>
#include <atomic>
#include <cctype>

namespace platform {

namespace {
// Indexed by the value of Key, so the names keep the order of the enum: Key::Left is 1 and finds
// "Left". A new key needs its name at the same place; one name too few leaves a null pointer at
// the end, which KeyFromName would turn into a string.
constexpr std::array<const char*, static_cast<size_t>(Key::Count)> kNames = {
    "Unknown", "Left",   "Right",     "Up",  "Down", "W", "A", "S", "D",      "Space",
    "Enter",   "Escape", "Backspace", "F11", "R",    "H", "1", "2", "3",      "4",
    "5",       "6",      "7",         "8",   "9",    "0", "Z", "Y", "PageUp", "PageDown"};
}

const char* KeyName(Key k) {
    return kNames[static_cast<size_t>(k)];
}

Key KeyFromName(const std::string& name) {
    auto lower = [](std::string s) {
        // tolower is undefined for most negative values, hence the cast to unsigned char first.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string n = lower(name);
    // Starts at 1 because Unknown, at 0, is the answer for no match anyway.
    for (size_t i = 1; i < kNames.size(); ++i)
        if (lower(kNames[i]) == n) return static_cast<Key>(i);
    return Key::Unknown;
}

namespace {
std::atomic<bool> g_touchCancel{false};
}

void RequestTouchCancel() {
    g_touchCancel = true;
}

// Reads and clears in one atomic step, so a request made meanwhile on another thread is not lost;
// several made before one take count as one.
bool TakeTouchCancelRequest() {
    return g_touchCancel.exchange(false);
}

Key KeyForPad(PadButton b) {
    switch (b) {
        case PadButton::A:
            return Key::Space;
        case PadButton::B:
            return Key::Backspace;
        case PadButton::Start:
            return Key::Enter;
        case PadButton::Back:
            return Key::Escape;
        case PadButton::DpadUp:
            return Key::Up;
        case PadButton::DpadDown:
            return Key::Down;
        case PadButton::DpadLeft:
            return Key::Left;
        case PadButton::DpadRight:
            return Key::Right;
        case PadButton::LeftShoulder:
            return Key::PageUp;
        case PadButton::RightShoulder:
            return Key::PageDown;
    }
    return Key::Unknown;
}

const char* PadName(PadButton b) {
    // In the order of PadButton, whose value is the index.
    static constexpr const char* kPadNames[] = {
        "A",          "B",          "Start",       "Back",          "d-pad up",
        "d-pad down", "d-pad left", "d-pad right", "left shoulder", "right shoulder"};
    return kPadNames[static_cast<size_t>(b)];
}

}  // namespace platform
