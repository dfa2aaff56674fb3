// The pixel cache: a start with the same data folder takes its pictures' and texts' pixels from
// the files the last start wrote, and anything wrong with a file makes it rasterise again.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/sdl/app_runner.h"
#include "platform/sdl/pixel_cache.h"
#include "platform/sdl/sprite_textures.h"
#include "platform/sdl/text_cache.h"
#include "platform/sdl/window.h"
#include "tests/front/front_support.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct Start {
    std::vector<uint32_t> frame;  // the window's pixels once every picture is made
    size_t rasterised = 0;        // SVG rasterisations during the start
    size_t rendered = 0;          // texts rendered with fonts
};

// A start in a window with its data folder in `data` and its pictures in `assets`: a scene of two
// SVG pictures (one larger than a quarter of the window) and an outlined text, drawn until
// nothing is pending, the window read, and then a second scene, whose first frame makes the start
// whole (the cache then drops what the start did not use).
Start StartOnce(const std::string& assets, const std::string& data) {
    SpriteCache::SetAssetsDir(assets);
    SpriteCache::Clear();
    Engine e;
    e.RegisterScene("next", [](Engine&) {});
    e.RegisterScene("home", [](Engine& e) {
        auto picture = [&e](const char* path, Vec2 pos, Vec2 size) {
            auto* o = e.CreateObject(path);
            o->SetLocalPosition(pos);
            o->size = size;
            o->AddComponent<Image>()->sprite = SpriteCache::Load(path);
        };
        picture("halves.svg", {0, 300}, {400, 200});
        picture("halves_soft.svg", {0, -100}, {720, 900});
        auto* o = e.CreateObject("title");
        o->size = {600, 120};
        auto* t = o->AddComponent<Text>();
        t->text = "Wriggle";
        t->fontSize = 64;
        t->color = Color::Hex(0xFFD23F);
        t->outlineWidth = 6;
    });
    WindowOptions options = front_test::TestWindow(270, 480);
    options.startPicturesFile = (fs::path(data) / "start-pictures.txt").string();
    options.pixelCacheDir = (fs::path(data) / "pixel-cache").string();
    const size_t rasterised = SpriteTextures::Rasterised(), rendered = TextCache::Rendered();
    Start s;
    {
        Window window(options);
        window.Scene().waitForLargePictures = true;  // every frame whole: the pixels are compared
        e.LoadScene("home");
        for (int i = 0;
             i < 3 ||
             ((window.Scene().Sprites().Pending() > 0 || window.Scene().Texts().Pending() > 0) && i < 1000);
             ++i) {
            e.Step(1 / 60.0f);
            window.DrawFrame(e);
        }
        SDL_Renderer* r = window.Scene().Handle();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r, &w, &h);
        s.frame.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, s.frame.data(), w * 4), 0)
            << SDL_GetError();
        e.LoadScene("next");
        for (int i = 0; i < 3; ++i) {
            e.Step(1 / 60.0f);
            window.DrawFrame(e);
        }
    }
    s.rasterised = SpriteTextures::Rasterised() - rasterised;
    s.rendered = TextCache::Rendered() - rendered;
    return s;
}

struct Folders {
    std::string root = MakeTempDir();
    std::string assets = root + "/assets", data = root + "/data";
    Folders() {
        fs::create_directories(assets);
        for (const char* f : {"halves.svg", "halves_soft.svg"})
            fs::copy_file(fs::path(front_test::Fixtures()) / f, fs::path(assets) / f);
    }
    ~Folders() {
        fs::remove_all(root);
        SpriteCache::SetAssetsDir(front_test::Fixtures());
        SpriteCache::Clear();
    }
    std::vector<fs::path> CacheFiles() const {
        std::vector<fs::path> out;
        for (auto& f : fs::directory_iterator(data + "/pixel-cache"))
            if (f.path().extension() == ".px") out.push_back(f.path());
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(PixelCache, ASecondStartDrawsTheSameFrameWithoutRasterisingOrRendering) {
    Folders f;
    Start first = StartOnce(f.assets, f.data);
    EXPECT_GE(first.rasterised, 2u);
    EXPECT_GE(first.rendered, 1u);
    EXPECT_FALSE(f.CacheFiles().empty());
    Start second = StartOnce(f.assets, f.data);
    EXPECT_EQ(second.rasterised, 0u);
    EXPECT_EQ(second.rendered, 0u);
    ASSERT_EQ(second.frame.size(), first.frame.size());
    EXPECT_TRUE(second.frame == first.frame) << "the frames differ";
}

TEST(PixelCache, ADamagedCutOrForeignFileIsAMissAndIsWrittenAgain) {
    struct Case {
        const char* what;
        std::function<std::string(std::string)> spoil;
    };
    const std::vector<Case> cases = {
        {"a pixel changed",
         [](std::string b) {
             b[b.size() - 5] ^= 0x10;
             return b;
         }},
        {"cut short", [](std::string b) { return b.substr(0, b.size() - 7); }},
        {"grown", [](std::string b) { return b + "more"; }},
        {"only a header's worth", [](std::string b) { return b.substr(0, 40); }},
        {"another source named",
         [](std::string b) {
             b[8] ^= 0x01;
             return b;
         }},
        {"not ours", [](std::string b) { return std::string(b.size(), 'x'); }},
        {"empty", [](std::string) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folders f;
        Start first = StartOnce(f.assets, f.data);
        const std::vector<fs::path> files = f.CacheFiles();
        ASSERT_FALSE(files.empty());
        std::vector<std::string> good;
        for (const fs::path& p : files) good.push_back(ReadAll(p));
        for (const fs::path& p : files) WriteAll(p, c.spoil(ReadAll(p)));
        Start second = StartOnce(f.assets, f.data);
        EXPECT_EQ(second.rasterised, first.rasterised);
        EXPECT_EQ(second.rendered, first.rendered);
        EXPECT_TRUE(second.frame == first.frame) << "the frames differ";
        ASSERT_EQ(f.CacheFiles(), files);
        for (size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(ReadAll(files[i]) == good[i]) << files[i];
        EXPECT_EQ(StartOnce(f.assets, f.data).rasterised, 0u);
    }
}

TEST(PixelCache, AnSvgChangedOnDiskIsRasterisedAgainAndTheOldPixelsGo) {
    Folders f;
    Start first = StartOnce(f.assets, f.data);
    const size_t files = f.CacheFiles().size();
    // The same picture in other colours.
    std::string svg = ReadAll(fs::path(f.assets) / "halves.svg");
    std::string changed = svg;
    ASSERT_NE(changed.find("#FF0000"), std::string::npos);
    changed.replace(changed.find("#FF0000"), 7, "#00FF00");
    WriteAll(fs::path(f.assets) / "halves.svg", changed);
    Start second = StartOnce(f.assets, f.data);
    EXPECT_EQ(second.rasterised, 1u);
    EXPECT_EQ(second.rendered, 0u);
    EXPECT_FALSE(second.frame == first.frame);
    EXPECT_EQ(f.CacheFiles().size(), files);  // the stale file dropped, the new one kept
    Start third = StartOnce(f.assets, f.data);
    EXPECT_EQ(third.rasterised, 0u);
    EXPECT_TRUE(third.frame == second.frame);
}

// The game's last log line of a run: its frames and which libraries it loaded.
std::string LastRunLine(const std::string& log) {
    std::string text = ReadAll(log), line, last;
    std::istringstream in(text);
    while (std::getline(in, line))
        if (line.find("frames: ") != std::string::npos) last = line;
    return last;
}

TEST(PixelCache, TheGamesSecondStartShowsTheHomeScreenWithoutThePicturesOrFontsLibraries) {
    const std::string root = MakeTempDir(), data = root + "/data";
    setenv("SDL_RENDER_DRIVER", "software", 1);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "second start");
        // The first start runs longer, so that its workers finish every picture the second asks for.
        ASSERT_EQ(front_test::RunProgram(WRIGGLE_EXE, {"--frames", run == 0 ? "10" : "3", "--scene", "Game",
                                                       "--size", "270x480", "--data-dir", data}),
                  0);
        const std::string line = LastRunLine(data + "/wriggle.log");
        if (run == 0) {
            EXPECT_NE(line.find("SDL_image loaded, SDL_ttf loaded"), std::string::npos) << line;
        } else {
            EXPECT_NE(line.find("SDL_image not loaded, SDL_ttf not loaded"), std::string::npos) << line;
        }
    }
    fs::remove_all(root);
}

}  // namespace
