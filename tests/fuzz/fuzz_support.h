// What the fuzz targets share: the real "Game" scene, headless, built once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <memory>
#include <sstream>

#include "app/game/game_scene.h"
#include "app/script/script_runner.h"
#include "platform/core/engine.h"
#include "platform/services/services.h"
#include "platform/store/prefs.h"

namespace fuzz {

// The bytes libFuzzer gives, as text.
inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The game as a test builds it: shipped settings, an in-memory store, the log kept quiet, the
// scene loaded on the board of the level text given. The same engine serves every input.
struct Game {
    explicit Game(const std::string& levelText);
    // The fuzzed game's store, in memory by choice: nothing of a run is kept.
    platform::PrefStore prefs;
    platform::ServiceScope services{{.prefs = &prefs}};
    platform::Engine engine;
    GameSceneConfig config;
    void Frames(int n);
    // A press and a release on a shown control (a '/'-separated tail of its path), as a script's
    // tap; false when none is shown.
    bool Tap(const std::string& path);

  private:
    struct Host : ScriptHost {
        explicit Host(Game& g) : game(g) {}
        void StepFrame() override { game.Frames(1); }
        bool Screenshot(const std::string&, std::string* error) override {
            *error = "no screenshots while fuzzing";
            return false;
        }
        Game& game;
    };
    Host host_{*this};
    std::ostringstream out_, err_;
    std::unique_ptr<ScriptRunner> runner_;
};

// The shipped level text.
std::string ShippedLevels();

}  // namespace fuzz
