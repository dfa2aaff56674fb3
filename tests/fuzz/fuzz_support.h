// What the fuzz targets share: the real "Game" scene, headless, built once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/game/game_scene.h"
#include "platform/core/engine.h"

namespace fuzz {

// The bytes libFuzzer gives, as text.
inline std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// The game as a test builds it: shipped settings, an in-memory store, the log kept quiet, the
// scene loaded on the board of the level text given. The same engine serves every input.
struct Game {
    explicit Game(const std::string& levelText);
    platform::Engine engine;
    GameSceneConfig config;
    void Frames(int n);
    // A press and a release on a shown control (a '/'-separated tail of its path); false when none.
    bool Tap(const std::string& path);
};

// The shipped level text.
std::string ShippedLevels();

}  // namespace fuzz
