// The game's options, and the runs they choose: play, a script, a recorded session.
#include "app/game_app.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "app/demo/demo_scene.h"
#include "app/editor/level_editor.h"
#include "app/game/game_scene.h"
#include "app/game/prototype_scenes.h"
#include "app/script/script_runner.h"
#include "app/script/session_recorder.h"
#include "levels/chapters.h"
#include "levels/daily.h"
#include "levels/data_map.h"
#include "platform/ads/house_ads.h"
#include "platform/analytics/analytics.h"
#include "platform/attribution/attribution.h"
#include "platform/device/device.h"
#include "platform/json/files.h"
#include "platform/log/log.h"
#include "platform/net/http.h"
#include "platform/sdl/app_runner.h"
#include "platform/sdl/screenshot.h"
#include "platform/services/services.h"
#include "platform/store/prefs.h"

#ifdef __EMSCRIPTEN__
#include "app/web_page.h"
#endif

namespace fs = std::filesystem;
using namespace platform;

namespace {

// A bad value that one line explains (no usage text after it).
struct ValueError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

struct GameOptions {
    std::string script;  // "-": standard input
    std::string levels;
    std::vector<std::pair<std::string, std::string>> prefs;
    std::vector<std::string> settings;
    std::string record;
    std::string ads;  // "house", "scripted" or "none"; empty: as the services file says
    std::optional<daily::Date> today;
    std::string code;  // a level's share code to open straight into its test play
};

const char* kGameUsage =
    "  --script FILE      run a script (- for standard input), then quit\n"
    "  --levels FILE      use this level text instead of the shipped one\n"
    "  --pref KEY=VALUE   store a value before the game starts (repeatable)\n"
    "  --setting Component.field=VALUE   override a scene setting (repeatable)\n"
    "  --record FILE      write the session's inputs as a script that replays it\n"
    "  --ads house|scripted|none   the ad service: the house ads (as the services file says), one\n"
    "                     that a script's ads commands drive, or none\n"
    "  --today YYYY-MM-DD the date the daily puzzle takes as today (default: the local date)\n"
    "  --code CODE        open the level of a share code (or a link ending in #level=CODE) straight\n"
    "                     into its test play\n";

GameOptions ParseGameOptions(const std::vector<std::string>& rest) {
    GameOptions g;
    for (size_t i = 0; i < rest.size(); ++i) {
        std::string arg = rest[i], value;
        bool inlineValue = false;
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        auto next = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= rest.size()) throw std::invalid_argument(arg + " wants a value");
            return rest[++i];
        };
        if (arg == "--script") {
            g.script = next();
        } else if (arg == "--levels") {
            g.levels = next();
        } else if (arg == "--pref") {
            std::string kv = next();
            size_t eq = kv.find('=');
            if (eq == std::string::npos || eq == 0)
                throw std::invalid_argument("--pref wants KEY=VALUE, not \"" + kv + "\"");
            g.prefs.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
        } else if (arg == "--setting") {
            g.settings.push_back(next());
        } else if (arg == "--record") {
            g.record = next();
        } else if (arg == "--today") {
            std::string text = next();
            g.today = daily::ParseDate(text);
            if (!g.today) throw ValueError("--today wants a date as YYYY-MM-DD, not \"" + text + "\"");
        } else if (arg == "--code") {
            g.code = next();
        } else if (arg == "--ads") {
            g.ads = next();
            if (g.ads != "house" && g.ads != "scripted" && g.ads != "none")
                throw std::invalid_argument("--ads takes house, scripted or none, not \"" + g.ads + "\"");
        } else {
            throw std::invalid_argument("unknown argument \"" + rest[i] + "\"");
        }
    }
    return g;
}

std::string ReadFile(const std::string& path, const std::string& what) {
    std::string error;
    auto text = ReadTextFile(path, &error);
    if (!text) throw std::runtime_error(what + " " + error);
    return std::move(*text);
}

// Stores a --pref value: an integer, or a float when it has a decimal point.
void StorePref(const std::string& key, const std::string& value) {
    // Receives how many characters the parser took. "12abc" parses as 12 with used at 2 of 5, so
    // it falls through to the throw at the end; so does a number out of range, whose exception the
    // empty catch swallows.
    size_t used = 0;
    try {
        // The point alone picks the type: "2.0" is stored as a float and "2" as an integer, while
        // "1e3" is refused because the integer parser stops at the e.
        if (value.find('.') != std::string::npos) {
            float f = std::stof(value, &used);
            if (used == value.size()) return PrefStore::Current().SetFloat(key, f);
        } else {
            int v = std::stoi(value, &used);
            if (used == value.size()) return PrefStore::Current().SetInt(key, v);
        }
    } catch (const std::exception&) {
    }
    throw std::invalid_argument("--pref " + key + " wants a number, not \"" + value + "\"");
}

// What the level text's check says: the line the start stops with when the game cannot take the
// text, else "". Another level text than the shipped one brings its own count of levels (the
// settings file's is the shipped set's); the --setting values are applied over it.
std::string TakeLevelCheck(const LevelTextCheck& check, const std::string& path, const GameOptions& game,
                           GameSceneConfig& config) {
    // The same line as the solver's for the same fault: the file, the record and why.
    if (!check.readable) return path + ": " + check.error;
    if (!check.problems.empty()) return path + ": " + check.problems.front();
    if (!game.levels.empty()) {
        config.settings.Set("MapManager.allLevel", std::max(1, check.records - 1));
        for (auto& s : game.settings) {
            std::string error;
            config.settings.Override(s, &error);  // each was taken once already
        }
    }
    return "";
}

class StepHost : public ScriptHost {
  public:
    StepHost(Engine& e, const std::function<void()>& step, int w, int h)
        : engine_(e), step_(step), w_(w), h_(h) {}
    void StepFrame() override { step_(); }
    // Turns an exception from SaveScreenshot into a false result and a message, so that a failed
    // picture costs one script line and not the whole run. error must not be null.
    bool Screenshot(const std::string& path, std::string* error) override {
        try {
            SaveScreenshot(engine_, path, w_, h_);
            return true;
        } catch (const std::exception& e) {
            *error = e.what();
            return false;
        }
    }

  private:
    Engine& engine_;
    const std::function<void()>& step_;
    int w_, h_;
};

// Everything a run of the game holds. In a browser page the run goes on after RunGame returns, so
// it lives on the heap for as long as the page.
struct GameRun {
    AppOptions options;
    GameOptions game;
    std::unique_ptr<GameSceneConfig> config = std::make_unique<GameSceneConfig>();
    std::string scriptText;
    AppSetup setup;
    std::unique_ptr<FileAnalytics> analytics;
    std::unique_ptr<FileAttribution> attribution;
    std::unique_ptr<HouseAds> houseAds;
    std::unique_ptr<ScriptedAds> scriptedAds;
    std::unique_ptr<LocalDevice> device;
    std::unique_ptr<SessionRecorder> recorder;
    std::optional<ServiceScope> services;  // goes before the services it names
    int prefsStatus = 0;
    std::string levelsPath;
    std::future<LevelTextCheck> levelCheck;  // in a window: the check under way while SDL starts
    std::future<void> catalogueRead;         // in a window: the skin catalogue read while SDL starts
};

}  // namespace

int RunGame(int argc, char** argv) {
    auto run = std::make_unique<GameRun>();
    AppOptions& options = run->options;
    GameOptions& game = run->game;
    try {
        options = ParseAppOptions(argc, argv);
        game = ParseGameOptions(options.rest);
    } catch (const ValueError& e) {
        std::fprintf(stderr, "wriggle: %s\n", e.what());
        return 2;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "wriggle: %s\n%s%s", e.what(), AppUsage("wriggle").c_str(), kGameUsage);
        return 2;
    }
    if (options.help) {
        std::printf("%s%s", AppUsage("wriggle").c_str(), kGameUsage);
        return 0;
    }

    // Everything the game reads from files is read and checked now: a bad file stops the start.
    auto& config = run->config;
    std::string& scriptText = run->scriptText;
    try {
        std::string assets = options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir;
        config->settings.Load((fs::path(assets) / "settings.json").string());
        for (const char* key : SceneSettings::kTuning) config->settings.Require(key);
        std::string servicesError;
        auto services = ReadJsonFile((fs::path(assets) / "services.json").string(), &servicesError);
        if (!services || !services->is_object())
            throw std::runtime_error("services file " + (services ? "is not an object" : servicesError));
        config->services = std::make_shared<const nlohmann::json>(std::move(*services));
        std::string& levelsPath = run->levelsPath;
        levelsPath = game.levels.empty() ? (fs::path(assets) / "levels.json").string() : game.levels;
        config->levelText = ReadFile(levelsPath, "level text");
        // The shipped levels' chapters; another level text has none.
        const fs::path chaptersPath = fs::path(assets) / "chapters.json";
        if (game.levels.empty() && fs::exists(chaptersPath)) {
            config->chaptersText = ReadFile(chaptersPath.string(), "chapters");
            std::string error;
            if (ReadChapters(config->chaptersText, &error).empty())
                throw std::runtime_error("chapters " + chaptersPath.string() + ": " + error);
        }
        // Checking the level text takes milliseconds. In a window it is checked on another thread
        // while SDL starts and the window opens, and taken before the first scene, which is the
        // first to read it (beforeFirstScene below): a text the game cannot take still stops the
        // start with status 2 and its one line. Headless there is nothing to check it beside.
#ifdef __EMSCRIPTEN__
        const bool checkAside = false;  // one thread
#else
        const bool checkAside = !options.headless;
#endif
        if (checkAside) {
            run->levelCheck = std::async(std::launch::async, [&text = std::as_const(config->levelText)] {
                return CheckLevelText(text);
            });
        } else if (std::string why =
                       TakeLevelCheck(CheckLevelText(config->levelText), levelsPath, game, *config);
                   !why.empty()) {
            throw std::runtime_error(why);
        }
        for (auto& s : game.settings) {
            std::string error;
            if (!config->settings.Override(s, &error)) throw std::invalid_argument("--setting: " + error);
        }
        // The worm's cell pitch is the board's: the rules count cells, and the scene places a cell
        // at sizeBrick; a worm stepping by another pitch would stand between cells.
        auto FormatNumber = [](float v) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
            return std::string(text);
        };
        const float brick = config->settings.RequireFloat("MapManager.sizeBrick");
        const float part = config->settings.RequireFloat("WormManager.sizePart");
        if (part != brick)
            throw std::invalid_argument("--setting: WormManager.sizePart is " + FormatNumber(part) +
                                        ", but a board cell is MapManager.sizeBrick " + FormatNumber(brick) +
                                        "; the two must be equal");
        // The daily levels are optional and read when a daily level is first asked for, once for
        // the whole run: without their file the game has none.
        config->dailyText = [path = (fs::path(assets) / "daily.jsonl").string(),
                             text = std::shared_ptr<const std::string>(), read = false]() mutable {
            if (!read) {
                read = true;
                std::string error;
                if (auto t = ReadTextFile(path, &error))
                    text = std::make_shared<const std::string>(std::move(*t));
                else
                    Log::Error("no daily levels: " + error);
            }
            return text;
        };
        daily::SetToday(game.today);
        if (!game.script.empty())
            scriptText = game.script == "-" ? std::string(std::istreambuf_iterator<char>(std::cin), {})
                                            : ReadFile(game.script, "script");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wriggle: %s\n", e.what());
        return 2;
    }

    AppSetup& setup = run->setup;
    auto& analytics = run->analytics;
    auto& attribution = run->attribution;
    auto& houseAds = run->houseAds;
    auto& scriptedAds = run->scriptedAds;
    auto& device = run->device;
    auto& recorder = run->recorder;
    auto& services = run->services;
    int& prefsStatus = run->prefsStatus;
    setup.registerScenes = [&](Engine& engine, const AppOptions&) {
        // The preference store is open now: the values from the command line go in before the
        // scene loads.
        try {
            for (auto& [k, v] : game.prefs) StorePref(k, v);
        } catch (const std::invalid_argument& e) {
            std::fprintf(stderr, "wriggle: %s\n", e.what());
            prefsStatus = 2;
            engine.RequestQuit();
        }
        fs::path data = fs::path(PrefStore::Current().Path()).parent_path();
        analytics = std::make_unique<FileAnalytics>((data / "analytics.jsonl").string());
        attribution = std::make_unique<FileAttribution>((data / "attribution.jsonl").string());
        const nlohmann::json& settings = *config->services;
        device = std::make_unique<LocalDevice>(settings.value("packageId", std::string("com.wriggle.game")));
#ifdef __EMSCRIPTEN__
        ShowGameToPage(engine, analytics ? &analytics->recent : nullptr);
#endif
        // The game's own house ads stand in for an ad network on the desktop.
        bool house = settings.contains("houseAds") && settings["houseAds"].value("enabled", false);
        if (game.ads == "scripted") scriptedAds = std::make_unique<ScriptedAds>();
        if (game.ads.empty() ? house : game.ads == "house") {
            nlohmann::json h = settings.value("houseAds", nlohmann::json::object());
            HouseAdsSettings hs;
            hs.fill = h.value("fill", hs.fill);
            hs.loadSeconds = h.value("loadSeconds", hs.loadSeconds);
            hs.showFailure = h.value("showFailure", hs.showFailure);
            hs.revenue = h.value("revenue", hs.revenue);
            hs.rewardedSeconds = h.value("rewardedSeconds", hs.rewardedSeconds);
            hs.closeAfterSeconds = h.value("closeAfterSeconds", hs.closeAfterSeconds);
            hs.cardPicture = "art/ui/panel.svg";
            hs.buttonPicture = "art/ui/btn_red.svg";
            houseAds = std::make_unique<HouseAds>(engine, hs, options.seed.value_or(1));
        }
        AdService* ads = houseAds ? static_cast<AdService*>(houseAds.get()) : scriptedAds.get();
        services.emplace(Services{.analytics = analytics.get(),
                                  .attribution = attribution.get(),
                                  .ads = ads,
                                  .device = device.get()});
        RegisterGameScene(engine, *config);
        RegisterPrototypeScenes(engine);
        demo::RegisterDemoScene(engine);
        // Nothing reads pictures or controllers from here until the first scene (the window
        // opens meanwhile), which takes this first.
        if (run->levelCheck.valid())
            run->catalogueRead = std::async(std::launch::async, ReadSkinCatalogueAhead);
        if (!game.record.empty()) {
            // Its replay's script begins after the scene's first frame.
            recorder = std::make_unique<SessionRecorder>(game.record, 1);
            engine.SetInputListener([&engine, &recorder](const InputEvent& e) { recorder->Hear(engine, e); });
        }
    };
    setup.firstScene = "Loading";
    if (run->levelCheck.valid())
        setup.beforeFirstScene = [&run = *run] {
            if (run.catalogueRead.valid()) run.catalogueRead.get();
            try {
                std::string why = TakeLevelCheck(run.levelCheck.get(), run.levelsPath, run.game, *run.config);
                if (why.empty()) return 0;
                std::fprintf(stderr, "wriggle: %s\n", why.c_str());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "wriggle: %s\n", e.what());
            }
            return 2;
        };
#ifdef __EMSCRIPTEN__
    // An address that ends in #level=CODE opens that level.
    if (game.code.empty()) game.code = PageLevelCode();
#endif
    if (!game.code.empty()) {
        Session().sharedCode = game.code;
        setup.firstScene = "SharedLevel";
    }
    config->openOnBoard = false;
    if (!game.script.empty()) {
        setup.drive = [&](Engine& engine, const std::function<void()>& step) {
            if (prefsStatus) return prefsStatus;
            // The scene's first frame runs its start steps (the board is built there); the script
            // begins after it.
            step();
            StepHost host(engine, step, options.Width(), options.Height());
            ScriptRunner runner(engine, host, std::cout, std::cerr, analytics ? &analytics->recent : nullptr);
            std::istringstream in(scriptText);
            return runner.Run(in);
        };
    } else if (!game.record.empty() || prefsStatus) {
        setup.drive = [&](Engine& engine, const std::function<void()>& step) {
            if (prefsStatus) return prefsStatus;
            for (int frame = 0; !engine.QuitRequested() && (options.frames < 0 || frame < options.frames);
                 ++frame)
                step();
            if (recorder) recorder->Finish(engine);
            return 0;
        };
    }
    int code = RunApp(options, setup);
    if (code == kAppRunsOn) {
        run.release();  // the page goes on running the game
        return 0;
    }
    // A download still under way ends now, within a second, and its worker is joined.
    platform::StopHttp();
    return prefsStatus ? prefsStatus : code;
}
