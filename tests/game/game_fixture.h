// A real scene "Game", built by the real layout, driven frame by frame through the same input
// path as a player's taps. Boards are drawn as small pictures in the solver's alphabet (below).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/game/game_scene.h"
#include "app/script/script_runner.h"
#include "board/part_manager.h"
#include "board/stone.h"
#include "board/worm_manager.h"
#include "levels/info_player.h"
#include "levels/map_manager.h"
#include "platform/ads/house_ads.h"
#include "platform/analytics/analytics.h"
#include "platform/audio/audio.h"
#include "platform/log/log.h"
#include "platform/services/services.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui.h"
#include "screens/ui_manager.h"
#include "services/manager_ads.h"
#include "wriggle_solver/model.h"

using Cell = std::pair<int, int>;
using Cells = std::vector<Cell>;

// One level record as JSON text, from a picture in the solver's alphabet (wriggle_solver/model.h):
//   '#' wall  'o' stone  '^' thorn  '@' apple  '*' gear  'E' exit  'H' head
//   'a'..'z' body from the neck ('o' excepted)  '.' empty
// Rows are listed top to bottom; row 0 of the level is the last line. Nothing is checked, so a
// picture may show a broken level on purpose.
inline std::string LevelRecord(const std::vector<std::string>& rows, const std::string& hints = "[]") {
    std::string error;
    auto bricks = solver::BricksFromPicture(rows, &error);
    if (!bricks) ADD_FAILURE() << error;
    int w = 0;
    for (auto& r : rows) w = std::max(w, static_cast<int>(r.size()));
    std::string list;
    for (const solver::Brick& b : bricks.value_or(std::vector<solver::Brick>{}))
        list += (list.empty() ? "" : ",") + std::string("{\"x\":") + std::to_string(b.x) +
                ",\"y\":" + std::to_string(b.y) + ",\"id\":" + std::to_string(b.id) + "}";
    return "{\"id\":1,\"width\":" + std::to_string(w) + ",\"height\":" + std::to_string(rows.size()) +
           ",\"bricks\":[" + list + "],\"hints\":" + hints + "}";
}

inline std::string LevelText(const std::vector<std::string>& records) {
    std::string t = "[";
    for (size_t i = 0; i < records.size(); ++i) t += (i ? "," : "") + records[i];
    return t + "]";
}

// House ads that load in a tenth of a second.
inline platform::HouseAdsSettings QuickAds() {
    platform::HouseAdsSettings s;
    s.loadSeconds = 0.1f;
    return s;
}

class GameFixture {
  public:
    static constexpr float kFrame = 1.0f / 60.0f;

    // houseAds: run the desktop's house ads (drawn over the game) instead of the scripted ads.
    // dataDir: keep the store in this folder (and leave it there) instead of a fresh one.
    explicit GameFixture(const std::string& levelText, const std::map<std::string, int>& prefs = {},
                         const platform::HouseAdsSettings* houseAds = nullptr,
                         const std::string& dataDir = {},
                         std::shared_ptr<const std::string> dailyText = nullptr) {
        char tmpl[] = "/tmp/wriggle-game-XXXXXX";
        keepDir_ = !dataDir.empty();
        dir_ = keepDir_ ? dataDir : mkdtemp(tmpl);
        store_ = std::make_unique<platform::PrefStore>((dir_ / "prefs.json").string());
        for (auto& [k, v] : prefs) store_->SetInt(k, v);
        if (houseAds) houseAds_ = std::make_unique<platform::HouseAds>(engine, *houseAds);
        installed_.emplace(
            platform::Services{.prefs = store_.get(),
                               .analytics = &analytics,
                               .ads = houseAds_ ? static_cast<platform::AdService*>(houseAds_.get()) : &ads});
        platform::SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
        platform::Log::SetEcho(false);
        platform::Log::TakeLines();
        platform::Audio::TakePlayed();
        // Every phase of every move is followed by the check that the scene's board lists mirror
        // the engine's board.
        MapManager::checkMirrors = true;
        config_.settings.Load(std::string(WRIGGLE_ASSETS_DIR) + "/settings.json");
        config_.levelText = levelText;
        config_.dailyText = [dailyText] { return dailyText; };
        RegisterGameScene(engine, config_);
        engine.LoadScene("Game");
        Frames(2);
    }
    ~GameFixture() {
        installed_.reset();
        store_.reset();  // its writer finishes before the folder goes
        if (!keepDir_) std::filesystem::remove_all(dir_);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.Step(kFrame);
            if (afterFrame) afterFrame();
        }
    }
    void Seconds(float s) { Frames(static_cast<int>(std::ceil(s / kFrame - 1e-4))); }
    // Game time now, and stepping to an exact moment: for timings that settling would hide.
    double Time() const { return engine.clock.time; }
    void RunUntil(double t) {
        while (engine.clock.time + 1e-6 < t) Frames(1);
    }
    // Steps frame by frame until done() holds (false after maxSeconds).
    bool StepUntil(const std::function<bool()>& done, float maxSeconds = 20) {
        for (int i = 0; i < static_cast<int>(maxSeconds / kFrame); ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }

    platform::GameObject* Find(const std::string& path) const {
        if (auto* o = engine.Find(path)) return o;
        // A tail of a path, as scripts name controls.
        platform::GameObject* found = nullptr;
        platform::ForEachShownInDrawOrder(engine, [&](platform::GameObject& o) {
            std::string p = o.Path();
            if (!found && (p == path || (p.size() > path.size() &&
                                         p.compare(p.size() - path.size(), path.size(), path) == 0 &&
                                         p[p.size() - path.size() - 1] == '/')))
                found = &o;
        });
        return found;
    }

    // A press and a release at the centre of a shown control, then one frame.
    void Tap(const std::string& path) {
        platform::GameObject* o = Find(path);
        ASSERT_NE(o, nullptr) << "no shown object " << path;
        platform::Vec2 c = o->WorldPosition().xy();
        engine.PushInput({platform::InputEvent::Kind::PointerDown, c});
        engine.PushInput({platform::InputEvent::Kind::PointerUp, c});
        Frames(1);
    }
    // A drag from a canvas point by a distance, in two moves, then one frame.
    void Swipe(platform::Vec2 from, platform::Vec2 by) {
        engine.PushInput({platform::InputEvent::Kind::PointerDown, from});
        engine.PushInput({platform::InputEvent::Kind::PointerMove, from + by * 0.4f});
        engine.PushInput({platform::InputEvent::Kind::PointerMove, from + by});
        engine.PushInput({platform::InputEvent::Kind::PointerUp, from + by});
        Frames(1);
    }
    void Move(char d) {
        Tap(d == 'L' ? "MoveLeft" : d == 'R' ? "MoveRight" : d == 'U' ? "MoveUp" : "MoveDown");
    }

    platform::PrefStore& Store() const { return *store_; }

    // The player closes the ad on screen (a rewarded video after its reward, when it is Ready);
    // the gateway hears it in the next frame.
    void CloseAd() {
        platform::AdService::Current()->CloseShown();
        Frames(1);
    }

    MapManager& Map() const { return *MapManager::instance; }
    WormManager& Worm() const { return *WormManager::instance; }

    // Runs until the worm takes moves again, or gameplay is off and nothing moves on the board.
    void Settle() {
        for (int i = 0; i < 60 * 20; ++i) {
            if (ScriptRunner::Settled()) return;
            Frames(1);
        }
        ADD_FAILURE() << "the board did not settle in 20 s";
    }
    void Play(const std::string& moves) {
        for (char m : moves) {
            Move(m);
            Settle();
        }
    }

    // A board position as level cell coordinates.
    Cell ToCell(platform::Vec2 p) const {
        const DataMap* m = Map().CurrentMap();
        float s = Map().sizeBrick;
        return {static_cast<int>(std::lround((p.x - s) / s + m->width * 0.5f)),
                static_cast<int>(std::lround((p.y - s) / s + m->height * 0.5f))};
    }
    Cells WormCells() const {
        Cells out;
        for (auto& p : Worm().listPosPartWorm) out.push_back(ToCell(p));
        return out;
    }
    Cells StoneCells() const {
        Cells out;
        for (auto& p : Map().listPosStone) out.push_back(ToCell(p));
        return out;
    }
    std::string Panel() const {
        auto* p = UiManager::instance->ShownPanel();
        return p ? p->name : "";
    }

    platform::Engine engine;
    std::function<void()> afterFrame;  // run after every frame's step (a mix's 735 samples)
    platform::RecordingAnalytics analytics;
    // The ad service, unless the house ads run: no ad is ready until a test says so.
    platform::ScriptedAds ads;

  private:
    std::filesystem::path dir_;
    bool keepDir_ = false;
    std::unique_ptr<platform::PrefStore> store_;
    std::unique_ptr<platform::HouseAds> houseAds_;
    std::optional<platform::ServiceScope> installed_;  // ends before the services it names
    GameSceneConfig config_;
};
