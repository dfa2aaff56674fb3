// Running the app: the command line, the data and assets folders, and the frame loop over a
// window at the display's rate or headless fixed frames as fast as possible. The game's main
// registers its scenes and hands over to RunApp.
//
//   wriggle [--headless] [--frames N] [--screenshot FILE] [--size WxH] [--seed N]
//           [--data-dir DIR] [--assets DIR] [--scene NAME]
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/loop/frame_loop.h"

namespace platform {

class Window;

struct AppOptions {
    bool headless = false;
    int frames = -1;               // frames to run, then quit; -1: until the game quits
    std::string screenshot;        // a PNG of the canvas written after the frames
    std::string audioOut;          // headless: the mix written as WAV after the frames
    int width = 0, height = 0;     // window and screenshot size; 0: the mode's default
    std::optional<uint32_t> seed;  // the engine's random seed
    std::string dataDir;           // preference store and log; empty: the default for the mode
    std::string assetsDir;         // empty: DefaultAssetsDir()
    std::string scene;             // the first scene; empty: the app's own choice
    bool help = false;
    std::vector<std::string> rest;  // arguments the runner does not know, left for the game

    int Width() const { return width > 0 ? width : headless ? 1080 : 720; }
    int Height() const { return height > 0 ? height : headless ? 1920 : 1280; }
};

// Reads the command line. Throws std::invalid_argument with a message naming the option at fault.
AppOptions ParseAppOptions(int argc, const char* const* argv);
std::string AppUsage(const std::string& program);

// The per-user data folder: $XDG_DATA_HOME/wriggle, else ~/.local/share/wriggle.
std::string DefaultDataDir();
// A new empty folder under the system's temporary folder.
std::string MakeTempDir();
// The assets folder: the source tree's (baked in at build time) when it exists, else ./assets,
// else an assets folder next to the executable.
std::string DefaultAssetsDir();

struct AppSetup {
    // Registers the scenes (and anything else the game needs) once the folders are set.
    std::function<void(Engine&, const AppOptions&)> registerScenes;
    std::string firstScene;  // loaded unless --scene names another
    // Called once the front end is up (in a window: once SDL has started and the window is open),
    // before the first scene loads: what the game checks meanwhile on another thread is taken
    // here. A nonzero result ends the run with that exit code (the callee says why).
    std::function<int()> beforeFirstScene;
    // Called after every frame's step (and draw), e.g. by a scripted runner.
    std::function<void(Engine&)> afterFrame;
    // When set, drives the frames itself instead of the loop (a script, a recording session):
    // stepFrame runs one frame of 1/60 s, shown and paced to real time in a window. Its result is
    // the process exit code.
    std::function<int(Engine&, const std::function<void()>& stepFrame)> drive;
};

// Sets up the folders, log, preference store and assets, builds the engine and runs it headless
// or in a window as the options say, then writes the screenshot. Returns the process exit code;
// errors are logged, never thrown. In a browser page it returns kAppRunsOn once the first scene is
// loaded: the page's animation frames run the loop from then on, and what the setup refers to must
// outlive the call.
int RunApp(const AppOptions& options, const AppSetup& setup);
inline constexpr int kAppRunsOn = -1;

// The frame loop on its own, for callers that set up the engine themselves. Each returns the
// frames run. Headless: fixed frames of 1/60 s with the GUI step at a 1080 x 1920 screen.
int RunHeadless(Engine& engine, int frames, const std::function<void(Engine&)>& afterFrame = {});
// Windowed: real frame time capped at 1/20 s, paced to the display; nothing runs while minimised.
int RunWindowed(Engine& engine, Window& window, int frames,
                const std::function<void(Engine&)>& afterFrame = {});

}  // namespace platform
