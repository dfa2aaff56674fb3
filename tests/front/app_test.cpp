// The runner: the command line, the folders, and the real wriggle executable writing screenshots
// headless and through an offscreen window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/sdl/app_runner.h"
#include "platform/sdl/sdl_libraries.h"
#include "platform/sdl/sdl_util.h"
#include "tests/front/front_support.h"

using namespace platform;

namespace {

AppOptions Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "wriggle");
    return ParseAppOptions(static_cast<int>(args.size()), args.data());
}

TEST(AppOptions, ReadsEveryOption) {
    // Values come in both accepted forms here: as the next argument, and attached with an equals
    // sign as in --screenshot=out.png.
    AppOptions o = Parse({"--headless", "--frames", "30", "--screenshot=out.png", "--size", "360x640",
                          "--seed", "7", "--data-dir", "d", "--assets", "a", "--scene", "Game", "--audio-out",
                          "mix.wav", "--script", "s.txt"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.audioOut, "mix.wav");
    EXPECT_EQ(o.frames, 30);
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.Width(), 360);
    EXPECT_EQ(o.Height(), 640);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_EQ(o.assetsDir, "a");
    EXPECT_EQ(o.scene, "Game");
    EXPECT_EQ(o.rest, std::vector<std::string>({"--script", "s.txt"}));  // left for the game
}

TEST(AppOptions, DefaultSizesDependOnTheMode) {
    // Without --size the dimensions depend on --headless alone. A frames value of -1 means that no
    // --frames was given; the next test shows that "--frames -1" is refused, so the command line
    // can't produce it.
    EXPECT_EQ(Parse({}).Width(), 720);
    EXPECT_EQ(Parse({}).Height(), 1280);
    EXPECT_EQ(Parse({"--headless"}).Width(), 1080);
    EXPECT_EQ(Parse({"--headless"}).Height(), 1920);
    EXPECT_EQ(Parse({}).frames, -1);
}

TEST(AppOptions, BadValuesNameTheOption) {
    // In order: a missing value, a word, a negative count, one dimension only, a zero width, a
    // missing height, a fraction for a whole number, and an attached value that is empty.
    const std::vector<std::vector<const char*>> bad = {
        {"--frames"},      {"--frames", "ten"}, {"--frames", "-1"}, {"--size", "720"},
        {"--size", "0x5"}, {"--size", "12x"},   {"--seed", "1.5"},  {"--screenshot="},
    };
    for (auto& args : bad) {
        try {
            Parse(args);
            // Reached only when Parse threw nothing. An exception of another type passes the catch
            // below and fails the test as well.
            ADD_FAILURE() << "accepted " << args[0] << (args.size() > 1 ? std::string(" ") + args[1] : "");
        } catch (const std::invalid_argument& e) {
            // Six characters are enough to tell the options apart and drop the equals sign:
            // "--screenshot=" is looked for as "--scre", while "--size" is looked for whole.
            EXPECT_NE(std::string(e.what()).find(std::string(args[0]).substr(0, 6)), std::string::npos)
                << e.what();
        }
    }
}

TEST(AppFolders, TheDataFolderFollowsXdgElseHome) {
    // Copied into a string at once, because the setenv below may invalidate the pointer that
    // getenv returned. An empty string stands for "was not set", and then nothing is put back at
    // the end.
    std::string xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", "/x/data", 1);
    EXPECT_EQ(DefaultDataDir(), "/x/data/wriggle");
    // XDG_DATA_HOME has to go before HOME is tried, as it wins whenever it is set.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/pat", 1);
    EXPECT_EQ(DefaultDataDir(), "/home/pat/.local/share/wriggle");
    if (!xdg.empty()) setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    std::string t1 = MakeTempDir(), t2 = MakeTempDir();
    EXPECT_NE(t1, t2);
    EXPECT_TRUE(std::filesystem::is_directory(t1));
    std::filesystem::remove_all(t1);
    std::filesystem::remove_all(t2);
}

// A PNG of the requested size, opaque everywhere like the window's frames (a translucent pixel
// would show the viewer's background through the picture).
void ExpectPng(const std::string& path, int w, int h) {
    SurfacePtr png(Img().Load(path.c_str()));
    // A fatal assertion leaves only this helper, not the test that called it, so the caller still
    // goes on to remove its temporary folder.
    ASSERT_TRUE(png) << path << ": " << SDL_GetError();
    EXPECT_EQ(png->w, w);
    EXPECT_EQ(png->h, h);
    // Once converted, the alpha is the top byte of each 32-bit pixel, whatever format the PNG was
    // loaded in.
    SurfacePtr argb = ToArgb(png.get());
    int translucent = 0;
    for (int y = 0; y < argb->h; ++y) {
        // The pitch counts bytes and may include padding, so the row offset is added to a byte
        // pointer before the cast to pixels.
        auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) translucent += (row[x] >> 24) != 0xFF;
    }
    EXPECT_EQ(translucent, 0) << path << ": pixels not opaque";
}

TEST(WriggleCommand, HeadlessScreenshotIsAPngOfTheRequestedSize) {
    std::string dir = MakeTempDir();
    std::string shot = dir + "/shot.png";
    // RunProgram returns only after the child has ended, so the files it wrote can be checked
    // straight away. The data folder is a subfolder that this test doesn't create itself.
    EXPECT_EQ(front_test::RunProgram(WRIGGLE_EXE, {"--headless", "--frames", "5", "--screenshot", shot,
                                                   "--size", "270x480", "--data-dir", dir + "/data"}),
              0);
    ExpectPng(shot, 270, 480);
    EXPECT_TRUE(std::filesystem::exists(dir + "/data/wriggle.log"));
    std::filesystem::remove_all(dir);
}

TEST(WriggleCommand, AWindowedRunOnTheOffscreenDriverWritesItsScreenshotToo) {
    std::string dir = MakeTempDir();
    std::string shot = dir + "/window.png";
    // The software renderer: a GL driver would only slow the test (and leaks under the sanitizers).
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // With no --headless the child opens a window. It inherits this process's environment,
    // including the offscreen video driver set in front_support.cpp and the renderer chosen above.
    EXPECT_EQ(front_test::RunProgram(WRIGGLE_EXE, {"--frames", "2", "--screenshot", shot, "--size", "300x400",
                                                   "--data-dir", dir}),
              0);
    ExpectPng(shot, 300, 400);
    std::filesystem::remove_all(dir);
}

TEST(WriggleCommand, BadArgumentsAndMissingFoldersFail) {
    EXPECT_EQ(front_test::RunProgram(WRIGGLE_EXE, {"--bogus"}), 2);
    // The game reads its settings and levels before it starts: a missing assets folder is bad input.
    EXPECT_EQ(
        front_test::RunProgram(WRIGGLE_EXE, {"--headless", "--frames", "1", "--assets", "/no/such/assets"}),
        2);
    // The scene name gets past the argument parsing and the run fails later, with status 1 rather
    // than 2. RunProgram gives -1 for a crash, so a crash can't pass for either status.
    EXPECT_EQ(front_test::RunProgram(WRIGGLE_EXE, {"--headless", "--frames", "1", "--scene", "Nowhere"}), 1);
}

}  // namespace
