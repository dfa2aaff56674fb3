// The command line and the frame loops.
#include "platform/sdl/app_runner.h"

#include <SDL.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "platform/audio/audio.h"
#include "platform/log/log.h"
#include "platform/services/services.h"
#include "platform/sdl/mixer_audio.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/window.h"
#include "platform/store/prefs.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui.h"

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
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else {
            o.rest.push_back(argv[i]);
        }
    }
    return o;
}

std::string DefaultDataDir() {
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
    return FrameLoop(engine, window, FrameTiming{0, true}, afterFrame).Run(frames);
}

int RunApp(const AppOptions& options, const AppSetup& setup) {
    if (options.help) {
        std::fputs(AppUsage("wriggle").c_str(), stdout);
        return 0;
    }
    std::string tempDir;
    int code = 0;
    try {
        std::string dataDir = options.dataDir;
        if (dataDir.empty()) dataDir = options.headless ? (tempDir = MakeTempDir()) : DefaultDataDir();
        std::error_code ec;
        fs::create_directories(dataDir, ec);
        if (!fs::is_directory(dataDir)) throw std::runtime_error("cannot make the data folder " + dataDir);
        Log::SetFile((fs::path(dataDir) / "wriggle.log").string());

        std::string assets = options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir;
        if (!fs::is_directory(assets)) throw std::runtime_error("assets folder not found: " + assets);
        SpriteCache::SetAssetsDir(assets);

        PrefStore prefs((fs::path(dataDir) / "prefs.json").string());
        ServiceScope prefsInstalled({.prefs = &prefs});

        // Windowed play draws a new seed; headless runs repeat unless told otherwise.
        uint32_t seed = options.seed ? *options.seed : options.headless ? 12345u : std::random_device{}();
        Log::Write("wriggle: " + std::string(options.headless ? "headless" : "window") + ", seed " +
                   std::to_string(seed) + ", data " + dataDir + ", assets " + assets);

        if (!options.headless && !options.screenshot.empty() && !std::getenv("DISPLAY") &&
            !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
            setenv("SDL_VIDEODRIVER", "offscreen", 1);

        MixerAudio audio;
        {
            Engine engine;
            ServiceScope audioOut({});  // silent until a window opens the device
            engine.Seed(seed);
            if (setup.registerScenes) setup.registerScenes(engine, options);
            std::string first = options.scene.empty() ? setup.firstScene : options.scene;
            if (first.empty() || !engine.HasScene(first))
                throw std::runtime_error("no scene named \"" + first + "\"");

            // Headless runs, scripts and recordings take fixed frames, so that what they do happens
            // the same way on every machine; in a window they are paced to real time so that a
            // person can follow. Play in a window takes the real time.
            std::unique_ptr<FrontEnd> front;
            std::function<void(Engine&)> afterFrame = setup.afterFrame;
            FrameTiming timing{kHeadlessFrame, !options.headless};
            if (options.headless) {
                front = std::make_unique<NullFrontEnd>();
                SetScreenSize(static_cast<int>(kCanvasWidth), static_cast<int>(kCanvasHeight));
            } else {
                WindowOptions wo;
                wo.width = options.Width();
                wo.height = options.Height();
                wo.frameSaveDir = dataDir;
                wo.fitToDisplay = options.width <= 0;  // a size asked for is kept
                front = std::make_unique<Window>(wo);
                if (!setup.drive) timing.fixedStep = 0;
                // The device is opened once the first frame is up: finding one can take a tenth of
                // a second, and plays asked for meanwhile wait for it.
                audioOut.SetAudio(&audio);
                afterFrame = [&, audioTried = false](Engine& e) mutable {
                    bool last = options.frames >= 0 && e.clock.frame >= options.frames;  // nothing left to hear
                    if (!audioTried && !last) {
                        audioTried = true;
                        std::string why;
                        if (!audio.Open(&why)) {
                            audioOut.SetAudio(nullptr);
                            Log::Write(why + "; sound is off");
                        }
                    }
                    if (setup.afterFrame) setup.afterFrame(e);
                };
            }
            FrameLoop loop(engine, *front, timing, afterFrame);
            engine.LoadScene(first);
            if (setup.drive) code = setup.drive(engine, [&] { loop.Frame(); });
            else loop.Run(options.frames);
            if (!options.screenshot.empty()) {
                SaveScreenshot(engine, options.screenshot, options.Width(), options.Height());
                Log::Write("screenshot " + options.screenshot + " (" + std::to_string(options.Width()) + "x" +
                           std::to_string(options.Height()) + ")");
            }
        }
        audio.Close();
    } catch (const std::exception& e) {
        Log::Error(e.what());
        code = 1;
    }
    Log::SetFile("");
    if (!tempDir.empty()) {
        std::error_code ec;
        fs::remove_all(tempDir, ec);
    }
    SDL_Quit();
    return code;
}

}  // namespace platform
