// Key names, as scripts and recordings spell them.
#include "platform/core/input.h"

#include <array>
#include <cctype>

namespace platform {

namespace {
// Turns keys into names and back through one table indexed by the enum's value, so its entries
// must keep the order of Key: Num1 is 16 and entry 16 is "1".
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
        // The unsigned char cast keeps bytes above 127 from reaching tolower as negative values,
        // which it doesn't accept.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string n = lower(name);
    for (size_t i = 1; i < kNames.size(); ++i)
        if (lower(kNames[i]) == n) return static_cast<Key>(i);
    return Key::Unknown;
}

}  // namespace platform
