// The command line, the folders and the run.
#include "platform/sdl/app_runner.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/log/log.h"
#include "platform/sdl/mixer_audio.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdl_libraries.h"
#include "platform/sdl/window.h"
#include "platform/services/services.h"
#include "platform/store/prefs.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "platform/web/web_page.h"
#endif

#ifndef WRIGGLE_ASSETS_DIR
#define WRIGGLE_ASSETS_DIR ""
#endif

namespace platform {

namespace fs = std::filesystem;

namespace {

int ParseInt(const std::string& option, const std::string& value, long long lo, long long hi) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno == ERANGE || v < lo || v > hi)
        throw std::invalid_argument(option + " wants a whole number from " + std::to_string(lo) + " to " +
                                    std::to_string(hi) + ", not \"" + value + "\"");
    return static_cast<int>(v);
}

}  // namespace

std::string AppUsage(const std::string& program) {
    return "usage: " + program +
           " [options]\n"
           "  --headless         no window: fixed frames of 1/60 s, as fast as possible\n"
           "  --frames N         run N frames, then quit\n"
           "  --screenshot FILE  after the frames, write the canvas as PNG\n"
           "  --audio-out FILE   headless: mix the sound, 735 samples a frame, and write it as WAV\n"
           "  --size WxH         window and screenshot size (default 720x1280; headless 1080x1920)\n"
           "  --seed N           random seed\n"
           "  --data-dir DIR     preference store and log (default: the per-user data folder;\n"
           "                     headless: a fresh temporary folder)\n"
           "  --assets DIR       the assets folder\n"
           "  --scene NAME       the first scene\n"
           "  F11 or Alt+Enter toggles full screen, F12 saves the window's frame to the data folder\n";
}

AppOptions ParseAppOptions(int argc, const char* const* argv) {
    AppOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            if (size_t eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                inlineValue = true;
            }
        }
        auto next = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= argc) throw std::invalid_argument(arg + " wants a value");
            return argv[++i];
        };
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--frames") {
            o.frames = ParseInt(arg, next(), 0, 1000000000);
        } else if (arg == "--screenshot") {
            o.screenshot = next();
            if (o.screenshot.empty()) throw std::invalid_argument("--screenshot wants a file name");
        } else if (arg == "--audio-out") {
            o.audioOut = next();
            if (o.audioOut.empty()) throw std::invalid_argument("--audio-out wants a file name");
        } else if (arg == "--size") {
            std::string v = next();
            size_t x = v.find_first_of("xX");
            if (x == std::string::npos)
                throw std::invalid_argument("--size wants WxH, e.g. 720x1280, not \"" + v + "\"");
            o.width = ParseInt(arg, v.substr(0, x), 1, 16384);
            o.height = ParseInt(arg, v.substr(x + 1), 1, 16384);
        } else if (arg == "--seed") {
            o.seed = static_cast<uint32_t>(ParseInt(arg, next(), 0, 2147483647));
        } else if (arg == "--data-dir") {
            o.dataDir = next();
        } else if (arg == "--assets") {
            o.assetsDir = next();
        } else if (arg == "--scene") {
            o.scene = next();
            if (o.scene.empty()) throw std::invalid_argument("--scene wants a scene name");
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else {
            o.rest.push_back(argv[i]);
        }
    }
    return o;
}

std::string DefaultDataDir() {
#ifdef __EMSCRIPTEN__
    return kBrowserDataDir;
#endif
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "wriggle").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "wriggle").string();
    return (fs::current_path() / "wriggle-data").string();
}

std::string MakeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "wriggle-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder under " + pattern);
    return pattern;
}

std::string DefaultAssetsDir() {
    std::string baked = WRIGGLE_ASSETS_DIR;
    if (!baked.empty() && fs::is_directory(baked)) return baked;
    if (fs::is_directory("assets")) return "assets";
    if (char* base = SDL_GetBasePath()) {
        fs::path p = fs::path(base) / "assets";
        SDL_free(base);
        if (fs::is_directory(p)) return p.string();
    }
    return baked.empty() ? "assets" : baked;
}

int RunHeadless(Engine& engine, int frames, const std::function<void(Engine&)>& afterFrame) {
    NullFrontEnd front;
    return FrameLoop(engine, front, FrameTiming{kHeadlessFrame, false}, afterFrame).Run(frames);
}

int RunWindowed(Engine& engine, Window& window, int frames, const std::function<void(Engine&)>& afterFrame) {
    return FrameLoop(engine, window, FrameTiming{0, true, true}, afterFrame).Run(frames);
}

namespace {

// What a run holds, made in order by Start and let go in reverse by the destructor (which also
// cleans up after a Start that threw): the folders and log, the preference store, the sound, the
// engine with its scenes, the front end and the frame loop.
class AppSession {
  public:
    AppSession(const AppOptions& options, const AppSetup& setup) : options_(options), setup_(setup) {}
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // Returns nonzero when the run ends before its first scene (AppSetup::beforeFirstScene).
    int Start();
    // Runs the frames as the options say, then writes the screenshot; returns the exit code.
    int Run();
    Engine& GetEngine() { return *engine_; }
    FrameLoop& Loop() { return *loop_; }

  private:
    void AfterFrame(Engine& engine);

    const AppOptions options_;
    const AppSetup setup_;
    std::string tempDir_;
    std::unique_ptr<PrefStore> prefs_;
    std::optional<ServiceScope> prefsInstalled_;
    MixerAudio audio_;
    bool audioTried_ = false;
    // Headless with --audio-out: the mix of every frame, in memory until the run ends.
    std::optional<Mixer> headlessMix_;
    std::vector<float> mixed_;
    std::optional<ServiceScope> audioOut_;  // silent until a window opens the device
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<FrontEnd> front_;
    std::unique_ptr<FrameLoop> loop_;
};

int AppSession::Start() {
    std::string dataDir = options_.dataDir;
    if (dataDir.empty()) dataDir = options_.headless ? (tempDir_ = MakeTempDir()) : DefaultDataDir();
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (!fs::is_directory(dataDir)) throw std::runtime_error("cannot make the data folder " + dataDir);
    Log::SetFile((fs::path(dataDir) / "wriggle.log").string());

    std::string assets = options_.assetsDir.empty() ? DefaultAssetsDir() : options_.assetsDir;
    if (!fs::is_directory(assets)) throw std::runtime_error("assets folder not found: " + assets);
    SpriteCache::SetAssetsDir(assets);

    std::string prefsPath = (fs::path(dataDir) / "prefs.json").string();
#ifdef __EMSCRIPTEN__
    // Whatever the game writes whole (the store, the player's levels) reaches the browser's storage.
    DiskPrefFile::SetAfterWrite(SyncBrowserStorage);
#endif
    prefs_ = std::make_unique<PrefStore>(prefsPath);
    prefsInstalled_.emplace(Services{.prefs = prefs_.get()});

    // Windowed play draws a new seed; headless runs repeat unless told otherwise.
    uint32_t seed = options_.seed ? *options_.seed : options_.headless ? 12345u : std::random_device{}();
    Log::Write("wriggle: " + std::string(options_.headless ? "headless" : "window") + ", seed " +
               std::to_string(seed) + ", data " + dataDir + ", assets " + assets);

    if (!options_.headless && !options_.screenshot.empty() && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);

    engine_ = std::make_unique<Engine>();
    audioOut_.emplace(Services{});
    engine_->Seed(seed);
    if (setup_.registerScenes) setup_.registerScenes(*engine_, options_);
    std::string first = options_.scene.empty() ? setup_.firstScene : options_.scene;
    if (first.empty() || !engine_->HasScene(first))
        throw std::runtime_error("no scene named \"" + first + "\"");

    // Headless runs, scripts and recordings take fixed frames, so that what they do happens the
    // same way on every machine; in a window they are paced to real time so that a person can
    // follow. Play in a window takes the real time; in a browser the page's animation frames pace it.
    FrameTiming timing{kHeadlessFrame, !options_.headless};
    // In a window the loop wakes for input; the frames of scripts and recordings stay fixed.
    timing.wakeOnInput = !options_.headless;
    if (options_.headless) {
        front_ = std::make_unique<NullFrontEnd>();
        SetScreenSize(static_cast<int>(kCanvasWidth), static_cast<int>(kCanvasHeight));
        if (!options_.audioOut.empty()) {
            headlessMix_.emplace(&MixerAudio::DecodeWav);
            audioOut_->SetAudio(&*headlessMix_);
        }
    } else {
        WindowOptions wo;
        wo.width = options_.Width();
        wo.height = options_.Height();
        wo.frameSaveDir = dataDir;
        wo.startPicturesFile = (fs::path(dataDir) / "start-pictures.txt").string();
#ifndef __EMSCRIPTEN__
        wo.pixelCacheDir = (fs::path(dataDir) / "pixel-cache").string();
#endif
        wo.fitToDisplay = options_.width <= 0;  // a size asked for is kept
        front_ = std::make_unique<Window>(wo);
        if (!setup_.drive) timing.fixedStep = 0;
#ifdef __EMSCRIPTEN__
        timing.pace = false;
#endif
        audioOut_->SetAudio(&audio_.Mix());
    }
    loop_ = std::make_unique<FrameLoop>(*engine_, *front_, timing, [this](Engine& e) { AfterFrame(e); });
    if (setup_.beforeFirstScene)
        if (int code = setup_.beforeFirstScene()) return code;
    engine_->LoadScene(first);
    return 0;
}

void AppSession::AfterFrame(Engine& e) {
    // The sound device is opened once the first frame is up: finding one can take a tenth of a
    // second, and plays asked for meanwhile wait for it. A browser lets sound start only once the
    // player has touched the page.
    bool last = options_.frames >= 0 && e.clock.frame >= options_.frames;  // nothing left to hear
#ifdef __EMSCRIPTEN__
    bool ready = PageActivated();
#else
    bool ready = true;
#endif
    if (!options_.headless && !audioTried_ && !last && ready) {
        audioTried_ = true;
        std::string why;
        if (audio_.Open(&why)) {
            Log::Write("sound is on");
        } else {
            audioOut_->SetAudio(nullptr);
            audio_.Mix().Clear();
            Log::Write(why + "; sound is off");
        }
    }
    if (headlessMix_) {
        mixed_.resize(mixed_.size() + Mixer::kFrameSamples);
        headlessMix_->Render(mixed_.data() + mixed_.size() - Mixer::kFrameSamples, Mixer::kFrameSamples);
    }
    if (setup_.afterFrame) setup_.afterFrame(e);
}

int AppSession::Run() {
    int code = 0;
    if (setup_.drive)
        code = setup_.drive(*engine_, [this] { loop_->Frame(); });
    else
        loop_->Run(options_.frames);
    if (!options_.screenshot.empty()) {
        SaveScreenshot(*engine_, options_.screenshot, options_.Width(), options_.Height());
        Log::Write("screenshot " + options_.screenshot + " (" + std::to_string(options_.Width()) + "x" +
                   std::to_string(options_.Height()) + ")");
    }
    if (headlessMix_) {
        std::string wav = MakeWav(ToPcm16(mixed_), Mixer::kRate);
        std::ofstream out(options_.audioOut, std::ios::binary);
        out.write(wav.data(), static_cast<std::streamsize>(wav.size()));
        if (!out) throw std::runtime_error("cannot write " + options_.audioOut);
        Log::Write("sound " + options_.audioOut + " (" + std::to_string(mixed_.size()) + " samples)");
    }
    return code;
}

AppSession::~AppSession() {
    if (loop_ && !options_.headless) {
        char cost[160];
        std::snprintf(cost, sizeof cost, "frames: %d, mean frame cost %.2f ms; SDL_image %s, SDL_ttf %s",
                      loop_->FramesRun(), loop_->MeanFrameCost() * 1000.0,
                      ImgAskedFor() ? "loaded" : "not loaded", TtfAskedFor() ? "loaded" : "not loaded");
        Log::Write(cost);
    }
    loop_.reset();
    front_.reset();
    audioOut_.reset();
    engine_.reset();
    audio_.Close();
    prefsInstalled_.reset();
    prefs_.reset();
    Log::SetFile("");
    if (!tempDir_.empty()) {
        std::error_code ec;
        fs::remove_all(tempDir_, ec);
    }
}

}  // namespace

int RunApp(const AppOptions& options, const AppSetup& setup) {
    if (options.help) {
        std::fputs(AppUsage("wriggle").c_str(), stdout);
        return 0;
    }
#ifdef __EMSCRIPTEN__
    // The page's animation frames run the loop once this returns; the session lives as long as
    // the page.
    auto* session = new AppSession(options, setup);
    try {
        if (int code = session->Start()) {
            delete session;
            return code;
        }
    } catch (const std::exception& e) {
        Log::Error(e.what());
        delete session;
        return 1;
    }
    emscripten_set_main_loop_arg(
        [](void* s) {
            auto* app = static_cast<AppSession*>(s);
            app->Loop().Frame();
            if (app->GetEngine().QuitRequested()) emscripten_cancel_main_loop();
        },
        session, 0, false);
    ShowFrameLoopToPage(&session->Loop());
    return kAppRunsOn;
#else
    int code = 0;
    {
        AppSession session(options, setup);
        try {
            code = session.Start();
            if (code == 0) code = session.Run();
        } catch (const std::exception& e) {
            Log::Error(e.what());  // while the log file is open
            code = 1;
        }
    }
    SDL_Quit();
    return code;
#endif
}

}  // namespace platform
