// Sprite textures: SVG rasterised at the drawn size in buckets, one texture per (sprite, size),
// declared SVG sizes, and errors that name the file; texts made ahead on the workers.
#include <unistd.h>

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/core/engine.h"
#include "platform/json/files.h"
#include "platform/log/log.h"
#include "platform/sdl/sprite_textures.h"
#include "platform/sdl/text_cache.h"
#include "platform/sdl/window.h"
#include "tests/front/front_support.h"

using namespace platform;

namespace {

// Buckets are the powers of two and the sizes half-way between them, so each step grows by a half
// or a third. A size already on a bucket stays there, and anything below the smallest, zero
// included, gets 8.
TEST(SizeBucket, RoundsUpToStepsOfAboutOneAndAHalf) {
    struct Case {
        float pixels;
        int bucket;
    };
    // 128 stays at 128, one pixel more goes to 192 (1.5 x 128), and 193 goes on to 256. The
    // fraction counts too: 8.5 no longer fits 8 and gets 12.
    const Case cases[] = {{0, 8},     {1, 8},     {8, 8},     {8.5f, 12}, {12, 12},   {13, 16},
                          {100, 128}, {128, 128}, {129, 192}, {193, 256}, {700, 768}, {1025, 1536}};
    for (auto& c : cases) EXPECT_EQ(SpriteTextures::SizeBucket(c.pixels), c.bucket) << c.pixels;
}

// A viewBox wins over width and height: the first case declares 360 x 140 but answers its
// viewBox's 36 x 14. An answer of {0, 0} means that the root declares no usable size.
TEST(SvgDeclaredSize, ReadsViewBoxElseWidthAndHeight) {
    struct Case {
        const char* text;
        Vec2 size;
    };
    // The viewBox may use either quote and commas or spaces. In the third case stroke-width must
    // not be taken for width, and the px suffix is dropped. Percentages give no size, nor does a
    // rect inside a root that has none.
    const Case cases[] = {
        {R"(<svg xmlns="x" width="360" height="140" viewBox="0 0 36 14">)", {36, 14}},
        {R"(<svg viewBox='0,0,128,64'>)", {128, 64}},
        {R"(<svg stroke-width="3" width="48px" height="24px">)", {48, 24}},
        {R"(<svg width="100%" height="100%">)", {0, 0}},
        {R"(<?xml version="1.0"?><svg><rect width="5" height="5"/></svg>)", {0, 0}},
        {"no picture", {0, 0}},
    };
    for (auto& c : cases) EXPECT_EQ(SvgDeclaredSize(c.text), c.size) << c.text;
}

// The share is clamped, so 0.01 becomes 0.125 and 3 becomes 1. A value that is no number, or no
// attribute at all, means full size.
TEST(SvgRasterScale, ReadsTheRootsShareWithinOneEighthToOne) {
    struct Case {
        const char* text;
        float scale;
    };
    const Case cases[] = {
        {R"(<svg viewBox="0 0 8 8" data-raster-scale="0.5">)", 0.5f},
        {R"(<svg data-raster-scale='0.25' width="8" height="8">)", 0.25f},
        {R"(<svg data-raster-scale="0.01">)", 0.125f},
        {R"(<svg data-raster-scale="3">)", 1},
        {R"(<svg data-raster-scale="soft">)", 1},
        {R"(<svg viewBox="0 0 8 8"><g data-raster-scale="0.5"/></svg>)", 1},  // the root's only
        {R"(<svg viewBox="0 0 8 8">)", 1},
    };
    for (auto& c : cases) EXPECT_EQ(SvgRasterScale(c.text), c.scale) << c.text;
}

// The share lowers only the number of pixels made. Both textures must match in size and in every
// pixel, while the size the sprite reports stays the declared one.
TEST(SpriteTextures, ASoftPictureIsRasterisedAtItsShareOfTheDrawnSize) {
    SpriteCache::SetAssetsDir(front_test::Fixtures());
    front_test::Canvas canvas(100, 100);
    SpriteTextures& t = canvas.Scene().Sprites();
    Sprite sharp = SpriteCache::Load("halves.svg"), soft = SpriteCache::Load("halves_soft.svg");
    auto half = t.Get(*sharp, 200, 100);
    auto drawn = t.Get(*soft, 400, 200);  // drawn twice as large, made as large as the sharp one
    ASSERT_EQ(drawn.width, half.width);
    ASSERT_EQ(drawn.height, half.height);
    EXPECT_LT(drawn.width, 400);
    EXPECT_TRUE(
        front_test::TexturePixels(canvas.Scene().Handle(), drawn.texture, drawn.width, drawn.height) ==
        front_test::TexturePixels(canvas.Scene().Handle(), half.texture, half.width, half.height));
    EXPECT_EQ(t.NaturalSize(*soft), Vec2(64, 32));  // its aspect and size as declared
}

// Entries lists the textures of every sprite the renderer holds, so counts are taken per sprite
// id. The order is whatever Entries gives, and callers must not rely on it.
std::vector<SpriteTextures::EntryInfo> EntriesOf(SpriteTextures& t, const Sprite& s) {
    auto all = t.Entries();
    std::vector<SpriteTextures::EntryInfo> mine;
    std::copy_if(all.begin(), all.end(), std::back_inserter(mine),
                 [&](auto& e) { return e.spriteId == s->id; });
    return mine;
}

// The picture is 400 canvas units wide, which is 200 pixels in the 540-wide window and 400 in the
// 1080-wide one. Those sizes need different textures, and the first one stays cached beside the
// second.
TEST(SpriteTextures, AnSvgIsRasterisedAgainWhenTheWindowGrows) {
    SpriteCache::SetAssetsDir(front_test::Fixtures());
    Window window(front_test::TestWindow(540, 960));
    Engine e;
    auto* o = e.CreateObject("pic");
    o->size = {400, 200};
    auto* img = o->AddComponent<Image>();
    img->sprite = SpriteCache::Load("halves.svg");

    window.DrawFrame(e);
    auto small = EntriesOf(window.Scene().Sprites(), img->sprite);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_GE(small[0].width, 200);  // drawn 200 pixels wide at half scale
    EXPECT_LT(small[0].width, 300);

    // The new size reaches the window through its events, so they are pumped before the next draw.
    // The assertion on OutputWidth stops the test here if the resize did not take effect, before
    // the texture counts are judged.
    SDL_SetWindowSize(window.Handle(), 1080, 1920);
    window.PumpEvents(e);
    window.DrawFrame(e);
    ASSERT_EQ(window.OutputWidth(), 1080);
    auto both = EntriesOf(window.Scene().Sprites(), img->sprite);
    ASSERT_EQ(both.size(), 2u);
    // A set orders the widths, so its last element is the larger texture whichever entry came
    // first.
    std::set<int> widths = {both[0].width, both[1].width};
    EXPECT_EQ(widths.size(), 2u);
    EXPECT_GE(*widths.rbegin(), 400);

    window.DrawFrame(e);  // the same size again: no new texture
    EXPECT_EQ(EntriesOf(window.Scene().Sprites(), img->sprite).size(), 2u);
}

// A picture made of pixels is not resampled to the asked size: a request for 500 x 500 still gives
// 16 x 8. One texture therefore serves every drawn size, which the equal handles for 10 and 1000
// show.
TEST(SpriteTextures, PngAndRuntimePixelsKeepTheirPixelSize) {
    SpriteCache::SetAssetsDir(front_test::Fixtures());
    front_test::Canvas canvas(100, 100);
    auto& t = canvas.Scene().Sprites();
    Sprite png = SpriteCache::Load("halves.png");
    auto a = t.Get(*png, 500, 500);
    EXPECT_EQ(a.width, 16);
    EXPECT_EQ(a.height, 8);
    EXPECT_EQ(t.NaturalSize(*png), Vec2(16, 8));
    Sprite px = front_test::Flat(0xFFFFFF, 4);
    auto b = t.Get(*px, 10, 10);
    EXPECT_EQ(b.width, 4);
    EXPECT_EQ(t.Get(*px, 1000, 1000).texture, b.texture);
}

TEST(SpriteTextures, TheBudgetFreesTexturesUnusedThisFrame) {
    SpriteCache::SetAssetsDir(front_test::Fixtures());
    front_test::Canvas canvas(100, 100);
    auto& t = canvas.Scene().Sprites();
    Sprite svg = SpriteCache::Load("halves.svg");
    // With no budget every texture is over it, so what survives EndFrame survives only because it
    // was used in that frame.
    t.budgetBytes = 0;
    t.Get(*svg, 64, 32);
    t.Get(*svg, 640, 320);
    t.EndFrame();  // both were used this frame: kept
    EXPECT_EQ(t.Count(), 2u);
    // Asking for a cached size makes nothing new but marks it as used in this frame. The 640-wide
    // texture gets no such mark, so the next EndFrame drops it.
    t.Get(*svg, 64, 32);
    t.EndFrame();  // the large one was not: freed
    ASSERT_EQ(t.Count(), 1u);
    EXPECT_LT(t.Entries()[0].width, 100);
}

// Load does not look inside the file, so a bad picture is found only when Get makes its pixels.
// The message has to carry the path, since the caller of Get may be far from where the sprite was
// loaded.
TEST(SpriteTextures, ABrokenOrMissingFileIsAnErrorNamingIt) {
    SpriteCache::SetAssetsDir(front_test::Fixtures());
    front_test::Canvas canvas(100, 100);
    Sprite broken = SpriteCache::Load("broken.svg");  // passes the existence check; fails to rasterise
    // The exception is caught by hand because its text is checked as well. Without FAIL, a Get
    // that returned normally would pass unnoticed.
    try {
        canvas.Scene().Sprites().Get(*broken, 50, 50);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("broken.svg"), std::string::npos) << e.what();
    }
    // A PNG that goes missing after loading.
    auto gone = std::make_shared<SpriteAsset>();
    // The asset is filled in by hand because Load would already refuse a path with no file. It
    // needs an id of its own, as textures are told apart by sprite id.
    gone->path = "vanished.png";
    gone->id = 987654321;
    EXPECT_THROW(canvas.Scene().Sprites().Get(*gone, 5, 5), std::runtime_error);
}

// One bad sprite must not stop the frame. Its failure is logged on the first draw only, yet the
// second frame's stats still count it as an error and count just the good picture as drawn.
TEST(SpriteTextures, DrawingABrokenSpriteLogsItOnceAndDrawsTheRest) {
    SpriteCache::SetAssetsDir(front_test::Fixtures());
    Log::SetEcho(false);
    // Lines left over from earlier tests are taken out first, so that the count below covers these
    // two draws alone.
    Log::TakeLines();
    Engine e;
    auto* bad = e.CreateObject("bad");
    bad->size = {100, 100};
    bad->AddComponent<Image>()->sprite = SpriteCache::Load("broken.svg");
    auto* good = e.CreateObject("good");
    good->size = {100, 100};
    good->SetLocalPosition(Vec2{200, 0});
    good->AddComponent<Image>()->sprite = front_test::Flat(0x00FF00);
    front_test::Canvas canvas(540, 960);
    canvas.Draw(e);
    canvas.Draw(e);
    auto lines = Log::TakeLines();
    Log::SetEcho(true);
    int mentions = 0;
    // Each line adds 0 or 1, so a line that names the file twice still counts as one mention.
    for (auto& l : lines) mentions += l.find("broken.svg") != std::string::npos;
    EXPECT_EQ(mentions, 1);
    EXPECT_EQ(canvas.Scene().Stats().errors, 1);
    EXPECT_EQ(canvas.Scene().Stats().images, 1);
    EXPECT_TRUE(front_test::Near(canvas.At({200, 0}), Color::Hex(0x00FF00)));
}

// Prefetch and Get must agree on the size they choose and on every pixel. If they chose different
// sizes, Get would not find the waiting picture, and the work would be done twice.
TEST(SpriteTextures, APrefetchedPictureIsTheOneGetWouldMake) {
    struct Case {
        std::string dir, path;
        float w, h;
    };
    const Case cases[] = {
        {front_test::Fixtures(), "halves.svg", 200, 100},             // wide
        {WRIGGLE_ASSETS_DIR, "art/board/background.svg", 720, 1280},  // tall, the full screen
        {front_test::Fixtures(), "halves.png", 50, 50},               // decoded, not rasterised
    };
    for (const Case& c : cases) {
        SpriteCache::SetAssetsDir(c.dir);
        Sprite s = SpriteCache::Load(c.path);
        // Two separate renderers are used because a texture belongs to the renderer that made it:
        // the second one has nothing cached and can only get its pixels through the prefetch.
        front_test::Canvas made(100, 100), fetched(100, 100);
        auto a = made.Scene().Sprites().Get(*s, c.w, c.h);
        SpriteTextures& t = fetched.Scene().Sprites();
        t.Prefetch(*s, c.w, c.h);
        t.Prefetch(*s, c.w, c.h);  // asked twice, made once
        EXPECT_EQ(t.Pending(), 1u) << c.path;
        auto b = t.Get(*s, c.w, c.h);
        EXPECT_EQ(t.Pending(), 0u) << c.path << ": Get did not take the prefetched pixels";
        ASSERT_EQ(b.width, a.width) << c.path;
        ASSERT_EQ(b.height, a.height) << c.path;
        auto pa = front_test::TexturePixels(made.Scene().Handle(), a.texture, a.width, a.height);
        auto pb = front_test::TexturePixels(fetched.Scene().Handle(), b.texture, b.width, b.height);
        EXPECT_TRUE(pa == pb) << c.path << ": other pixels";
        t.Prefetch(*s, c.w, c.h);  // made already: nothing to ask for
        EXPECT_EQ(t.Pending(), 0u) << c.path;
    }
}

// While Get waits it calls whileWaiting for as long as that returns true; after the first false it
// must not call it again. The picture stays pending during these calls, and the work done between
// them must not alter its pixels.
TEST(SpriteTextures, AGetThatWaitsForAWorkerDoesOtherWorkMeanwhileAndTakesTheSamePixels) {
    // The full-screen background takes a worker a while to rasterise: Get waits for it.
    SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
    Sprite s = SpriteCache::Load("art/board/background.svg");
    front_test::Canvas made(100, 100);
    auto a = made.Scene().Sprites().Get(*s, 720, 1280);
    const auto pa = front_test::TexturePixels(made.Scene().Handle(), a.texture, a.width, a.height);
    for (int pieces : {0, 1, 1000000}) {  // no work to do, one piece, more than the wait holds
        front_test::Canvas fetched(100, 100);
        SpriteTextures& t = fetched.Scene().Sprites();
        int calls = 0;
        t.whileWaiting = [&] {
            ++calls;
            EXPECT_EQ(t.Pending(), 1u);  // still waited for
            // True means that there is more to do. With 0 or 1 pieces the first call already
            // answers false; with 1000000 the answer stays true until the worker finishes.
            return calls < pieces;
        };
        t.Prefetch(*s, 720, 1280);
        auto b = t.Get(*s, 720, 1280);
        // Only an upper limit can be checked, because the worker may finish before Get has to
        // wait, leaving no calls at all. For 0 pieces the limit is still 1: the one call that
        // learns there is nothing to do.
        EXPECT_LE(calls, std::max(pieces, 1)) << pieces << ": asked again after it said it was done";
        ASSERT_EQ(b.width, a.width) << pieces;
        ASSERT_EQ(b.height, a.height) << pieces;
        EXPECT_TRUE(pa == front_test::TexturePixels(fetched.Scene().Handle(), b.texture, b.width, b.height))
            << pieces << ": other pixels";
    }
}

// A prefetch outlives the EndFrame of the frame that asked for it and is dropped at the one after.
// This keeps pictures that were asked for but never drawn from piling up, and no texture is made
// from them.
TEST(SpriteTextures, APrefetchNoFrameTakesIsDropped) {
    SpriteCache::SetAssetsDir(front_test::Fixtures());
    front_test::Canvas canvas(100, 100);
    SpriteTextures& t = canvas.Scene().Sprites();
    Sprite s = SpriteCache::Load("halves.svg");
    t.Prefetch(*s, 640, 320);
    t.EndFrame();
    EXPECT_EQ(t.Pending(), 1u);  // the next frame may still take it
    t.EndFrame();
    EXPECT_EQ(t.Pending(), 0u);
    EXPECT_EQ(t.Count(), 0u);
}

// An exception cannot cross threads by itself, so the worker's failure has to be held until Get
// throws it on the calling thread. Taking the failure also ends the pending request.
TEST(SpriteTextures, APictureThatFailsOnAWorkerIsTheSameErrorAtGet) {
    // Read at the ask (a PNG is not opened until its pixels are made), broken on the worker.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "wriggle-prefetch-test";
    std::filesystem::create_directories(dir);
    // A PNG's signature and header (4 x 4), and then no picture data.
    const unsigned char head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0,
                                  13,   'I', 'H', 'D', 'R',  0,    0,    0,    4, 0, 0,
                                  0,    4,   8,   6,   0,    0,    0,    0,    0, 0, 0};
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before Load and the worker read it.
    std::ofstream(dir / "not-a-picture.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(head), sizeof head);
    SpriteCache::SetAssetsDir(dir.string());
    front_test::Canvas canvas(100, 100);
    SpriteTextures& t = canvas.Scene().Sprites();
    Sprite bad = SpriteCache::Load("not-a-picture.png");
    t.Prefetch(*bad, 50, 50);
    try {
        t.Get(*bad, 50, 50);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("not-a-picture.png"), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.Pending(), 0u);
    EXPECT_THROW(t.Get(*bad, 50, 50), std::runtime_error);  // remembered, not made again
    std::filesystem::remove_all(dir);
}

// The three keys cover an outline, several lines in another colour and weight, and right alignment
// with an outline. Renders must be 1 at the end: the prefetch was the only rendering, and neither
// Get nor the later Prefetch added one.
TEST(TextCache, APrefetchedTextIsTheOneGetWouldMake) {
    TextStyleKey outlined{.text = "Wriggle", .pixelSize = 60, .outlinePixels = 4, .outlineRgba = 0xFF2B2340};
    TextStyleKey lines{.text = "one\ntwo lines", .pixelSize = 24, .bold = false, .rgb = 0x336699};
    // Copied from the key above, so text, size, weight and colour are equal and only the alignment
    // and the outline tell the two apart.
    TextStyleKey right = lines;
    right.align = HAlign::Right;
    right.outlinePixels = 2;
    right.outlineRgba = 0x80FFFFFF;
    for (const TextStyleKey& key : {outlined, lines, right}) {
        SCOPED_TRACE(key.text);
        front_test::Canvas made(100, 100), fetched(100, 100);
        TextCache::Texture a = made.Scene().Texts().Get(key);
        TextCache& t = fetched.Scene().Texts();
        t.Prefetch(key);
        t.Prefetch(key);  // asked twice, made once
        EXPECT_EQ(t.Pending(), 1u);
        TextCache::Texture b = t.Get(key);
        EXPECT_EQ(t.Pending(), 0u) << "Get did not take the prefetched pixels";
        ASSERT_TRUE(a.texture && b.texture);
        ASSERT_EQ(b.width, a.width);
        ASSERT_EQ(b.height, a.height);
        auto pa = front_test::TexturePixels(made.Scene().Handle(), a.texture, a.width, a.height);
        auto pb = front_test::TexturePixels(fetched.Scene().Handle(), b.texture, b.width, b.height);
        EXPECT_TRUE(pa == pb) << "other pixels";
        t.Prefetch(key);  // made already: nothing to ask for
        EXPECT_EQ(t.Pending(), 0u);
        EXPECT_EQ(t.Renders(), 1u);
    }
}

// Texts follow the same rule as sprite pictures: two EndFrame calls without a Get drop the
// request, and no texture is left behind.
TEST(TextCache, APrefetchNoFrameTakesIsDropped) {
    front_test::Canvas canvas(100, 100);
    TextCache& t = canvas.Scene().Texts();
    t.Prefetch({.text = "gone", .pixelSize = 30});
    t.EndFrame();
    EXPECT_EQ(t.Pending(), 1u);  // the next frame may still take it
    t.EndFrame();
    EXPECT_EQ(t.Pending(), 0u);
    EXPECT_EQ(t.Count(), 0u);
}

// The same failure is provoked twice, once directly in Get and once on a worker, and the two
// messages are compared. If either Get did not throw, its string would stay empty and a check
// below would fail.
TEST(TextCache, AFontThatFailsOnAWorkerIsTheSameErrorAtGet) {
    const FontFiles installed = FontFiles::Default();
    // Both paths name a missing file, so the key fails whichever of the fonts it asks for.
    FontFiles::Set({"/no/such/font.ttf", "/no/such/font.ttf"});
    const TextStyleKey key{.text = "no font", .pixelSize = 20};
    std::string onTheSpot, fromWorker;
    front_test::Canvas made(100, 100), fetched(100, 100);
    try {
        made.Scene().Texts().Get(key);
    } catch (const std::runtime_error& e) {
        onTheSpot = e.what();
    }
    fetched.Scene().Texts().Prefetch(key);
    try {
        fetched.Scene().Texts().Get(key);
    } catch (const std::runtime_error& e) {
        fromWorker = e.what();
    }
    // The font files are shared by the whole process, so they are put back before the checks, and
    // later tests can draw text again whatever the checks say.
    FontFiles::Set(installed);
    EXPECT_NE(onTheSpot.find("/no/such/font.ttf"), std::string::npos) << onTheSpot;
    EXPECT_EQ(fromWorker, onTheSpot);
    EXPECT_EQ(fetched.Scene().Texts().Pending(), 0u);
    EXPECT_EQ(fetched.Scene().Texts().Count(), 0u);
}

}  // namespace

// Each line holds a width, a height and then the path, which runs to the end of the line and so
// may contain spaces. Fractions of a unit must survive the round trip.
TEST(StartPictures, LinesReadBackAsWrittenAndOthersAreSkipped) {
    using SP = SceneRenderer::StartPicture;
    const std::vector<SP> pictures = {{"art/ui/btn_green.svg", 420, 164},
                                      {"skins/my skin/head.svg", 90.5f, 90}};
    EXPECT_EQ(SceneRenderer::DecodeStartPictures(SceneRenderer::EncodeStartPictures(pictures)), pictures);
    // The skipped lines have, in turn, a height that is no number, a negative width, no path, and
    // nothing at all. The last line is read although no newline ends it.
    EXPECT_EQ(SceneRenderer::DecodeStartPictures("12 x a.svg\n-3 4 b.svg\n5 6\n\n7 8 c.svg"),
              (std::vector<SP>{{"c.svg", 7, 8}}));
}

// Two scenes of fixture pictures in a window keeping its start's pictures in `file`: the frames
// of the first scene, then the second scene's first frame. Returns how many textures that frame
// made.
size_t StartTwoScenes(const std::string& file, std::vector<SceneRenderer::StartPicture>* kept) {
    auto picture = [](Engine& e, const char* path, Vec2 pos, Vec2 size) {
        auto* o = e.CreateObject(path);
        o->SetLocalPosition(pos);
        o->size = size;
        o->AddComponent<Image>()->sprite = SpriteCache::Load(path);
    };
    Engine e;
    e.RegisterScene("first", [&](Engine& e) { picture(e, "halves.svg", {0, 0}, {100, 50}); });
    // All three pictures need a new texture here: halves.svg was drawn by the first scene, but at
    // 100 x 50 and not 400 x 200, and the other two were not drawn at all.
    e.RegisterScene("second", [&](Engine& e) {
        picture(e, "halves.svg", {0, 300}, {400, 200});
        picture(e, "halves_soft.svg", {0, -300}, {600, 300});
        picture(e, "quarters.png", {0, 0}, {50, 50});
    });
    WindowOptions options = front_test::TestWindow(540, 960);
    options.startPicturesFile = file;
    Window window(options);
    SpriteTextures& t = window.Scene().Sprites();
    e.LoadScene("first");
    // A few frames, and until the workers' pictures have become textures.
    for (int i = 0; i < 3 || (t.Pending() > 0 && i < 1000); ++i) {
        // At least three frames run, then more until nothing is pending, with 1000 as the limit so
        // that a stuck worker fails the check below and does not hang the test. The short delay
        // gives the workers time.
        e.Step(1 / 60.0f);
        window.DrawFrame(e);
        if (t.Pending() > 0) SDL_Delay(1);
    }
    EXPECT_EQ(t.Pending(), 0u) << "pictures still being made";
    e.LoadScene("second");
    // Counted after the first scene's textures have settled and before the second scene draws, so
    // the difference is what that one frame had to make. Pictures made ahead from the file are
    // already in this number.
    const size_t before = t.Count();
    e.Step(1 / 60.0f);
    window.DrawFrame(e);
    const size_t made = t.Count() - before;
    for (int i = 0; i < 3; ++i) {  // the next frame keeps what that one drew
        e.Step(1 / 60.0f);
        window.DrawFrame(e);
    }
    std::string error;
    // The window is still open here, so the list must have been written while frames were drawn
    // and not at closing. A file that cannot be read gives an empty list.
    auto text = ReadTextFile(file, &error);
    *kept = text ? SceneRenderer::DecodeStartPictures(*text) : std::vector<SceneRenderer::StartPicture>{};
    return made;
}

TEST(StartPictures, TheNextStartMakesTheSecondScenesPicturesWhileTheFirstRuns) {
    SpriteCache::SetAssetsDir(front_test::Fixtures());
    // The process id in the name keeps test processes that run at the same time from sharing a
    // file. Removing any leftover makes the first run a true first start, with no list to read.
    const std::string file = (std::filesystem::path(::testing::TempDir()) /
                              ("wriggle-start-pictures-test-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    std::filesystem::remove(file);
    std::vector<SceneRenderer::StartPicture> kept, keptAgain;
    // The first start: its second scene makes its three pictures, which are kept, in canvas units.
    EXPECT_EQ(StartTwoScenes(file, &kept), 3u);
    EXPECT_EQ(kept, (std::vector<SceneRenderer::StartPicture>{
                        {"halves.svg", 400, 200}, {"halves_soft.svg", 600, 300}, {"quarters.png", 50, 50}}));
    // The next start made them before the second scene came: its first frame makes nothing, and
    // the same pictures are kept for the start after.
    EXPECT_EQ(StartTwoScenes(file, &keptAgain), 0u);
    EXPECT_EQ(keptAgain, kept);
    std::filesystem::remove(file);
}
