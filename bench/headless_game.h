// The game played headless for the benchmarks: the real "Game" scene with its store in a folder,
// driven frame by frame through the scripted runner's taps (docs/scripting.md) by a player who
// knows every level's hints.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

#include "app/game/game_scene.h"
#include "app/script/script_runner.h"
#include "levels/map_manager.h"
#include "platform/json/files.h"
#include "platform/log/log.h"
#include "platform/services/services.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui.h"
#include "rules/rules.h"
#include "screens/ui_manager.h"
#include "tests/game/frame_host.h"

namespace bench {

// The shipped game's settings and levels, with the log kept quiet.
inline GameSceneConfig ShippedGame() {
    platform::Log::SetEcho(false);
    platform::SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
    GameSceneConfig config;
    config.settings.Load(std::string(WRIGGLE_ASSETS_DIR) + "/settings.json");
    std::string error;
    config.levelText =
        platform::ReadTextFile(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json", &error).value_or("");
    return config;
}

// The "Game" scene, its store in a folder, and the scripted runner that plays it frame by frame.
struct GameOnDisk {
    GameOnDisk(const std::string& dir, const GameSceneConfig& config)
        : store(dir + "/prefs.json"), scope(platform::Services{.prefs = &store}), host(engine) {
        RegisterGameScene(engine, config);
        engine.LoadScene("Game");
    }
    platform::PrefStore store;
    platform::ServiceScope scope;
    platform::Engine engine;
    FrameHost host;
    std::ostringstream out, err;
    ScriptRunner runner{engine, host, out, err, nullptr};
};

inline std::string_view MoveWord(int hintCode) {
    for (const auto& m : rules::kMoveNames)
        if (m.hintCode == hintCode) return m.word;
    return "right";
}

inline std::string ShownPanel() {
    auto* p = UiManager::instance ? UiManager::instance->ShownPanel() : nullptr;
    return p ? p->name : "";
}

// One step of play; true when it won a level (the win panel shows). A level in play and at rest is
// played by its hints; a skin offer is declined; the win panel's Next is taken; else ten frames
// pass.
inline bool PlayStep(ScriptRunner& runner) {
    MapManager& map = *MapManager::instance;
    if (ShownPanel() == "panelGamePlay" && map.isGamePlay && ScriptRunner::Settled()) {
        for (auto& step : map.CurrentMap()->hints) {
            if (!map.isGamePlay) break;
            runner.RunLine("move " + std::string(MoveWord(step.d)), 0);
            runner.RunLine("settle", 0);
        }
        runner.RunLine("seconds 2.5", 0);
        return ShownPanel() == "panelWin";
    }
    if (runner.FindShown("EventNoThankProcessSkin")) {
        runner.RunLine("tap EventNoThankProcessSkin", 0);
    } else if (runner.FindShown("btnNextLevel")) {
        runner.RunLine("tap btnNextLevel", 0);
        runner.RunLine("seconds 2", 0);
    } else {
        runner.RunLine("frames 10", 0);
    }
    return false;
}

}  // namespace bench
