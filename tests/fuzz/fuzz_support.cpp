// The headless game the fuzz targets drive.
#include "tests/fuzz/fuzz_support.h"

#include "levels/map_manager.h"

#include <fstream>
#include <sstream>

#include "platform/log/log.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui.h"

namespace fuzz {

// Sets up a quiet game on a given level text, steps it in frames of a sixtieth of a second and
// taps controls by path through a script runner.
std::string ShippedLevels() {
    std::ifstream in(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Game::Game(const std::string& levelText) {
    platform::Log::SetEcho(false);
    platform::SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
    // Every phase of every move is followed by the check that the scene's board lists mirror
    // the engine's board.
    MapManager::checkMirrors = true;
    config.settings.Load(std::string(WRIGGLE_ASSETS_DIR) + "/settings.json");
    config.levelText = levelText;
    RegisterGameScene(engine, config);
    engine.LoadScene("Game");
    Frames(2);
}

void Game::Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(1.0f / 60.0f);
    platform::Log::TakeLines();  // the log would grow without end over a long run
}

bool Game::Tap(const std::string& path) {
    // The runner is made on the first tap and reused; emptying its two streams before each line
    // keeps old output from piling up.
    if (!runner_) runner_ = std::make_unique<ScriptRunner>(engine, host_, out_, err_, nullptr);
    out_.str("");
    err_.str("");
    return runner_->RunLine("tap " + path, 0);
}

}  // namespace fuzz
