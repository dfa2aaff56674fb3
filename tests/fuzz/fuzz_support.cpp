// The headless game the fuzz targets drive.
#include "tests/fuzz/fuzz_support.h"

#include <fstream>
#include <sstream>

#include "platform/log/log.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui.h"

namespace fuzz {

std::string ShippedLevels() {
    std::ifstream in(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Game::Game(const std::string& levelText) {
    platform::Log::SetEcho(false);
    platform::SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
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
    platform::GameObject* found = nullptr;
    platform::ForEachShownInDrawOrder(engine, [&](platform::GameObject& o) {
        std::string p = o.Path();
        if (!found && (p == path || (p.size() > path.size() && p.compare(p.size() - path.size(), path.size(), path) == 0 &&
                                     p[p.size() - path.size() - 1] == '/')))
            found = &o;
    });
    if (!found) return false;
    platform::Vec2 c = found->WorldPosition().xy();
    engine.PushInput({platform::InputEvent::Kind::PointerDown, c});
    engine.PushInput({platform::InputEvent::Kind::PointerUp, c});
    Frames(1);
    return true;
}

}  // namespace fuzz
