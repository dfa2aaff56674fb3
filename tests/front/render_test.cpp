// Drawing: turn and mirror, fills, masks, order, press feedback, tint, aspect, letterbox and
// text, each checked by pixels of a real software-rendered frame.
#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/log/log.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdl_libraries.h"
#include "platform/ui/ui.h"
#include "tests/front/front_support.h"

using namespace platform;
using front_test::Canvas;
using front_test::Describe;
using front_test::Near;
using QuadPath = SceneRenderer::QuadPath;

namespace {

const Color kRed = Color::Hex(0xFF0000), kBlue = Color::Hex(0x0000FF), kGreen = Color::Hex(0x00FF00);
const Color kCanvas = Color::Hex(0x8ED1FC), kBar = Color::Hex(0x2B2340);

GameObject* ImageAt(Engine& e, GameObject* parent, Vec2 pos, Vec2 size, Sprite sprite, Color color = {}) {
    auto* o = e.CreateObject("img", parent);
    o->SetLocalPosition(pos);
    o->size = size;
    auto* img = o->AddComponent<Image>();
    img->sprite = std::move(sprite);
    img->color = color;
    return o;
}

struct Probe {
    Vec2 at;
    Color expect;
};

void ExpectProbes(const Canvas& c, const std::vector<Probe>& probes, const std::string& what) {
    for (auto& p : probes) {
        SDL_Color got = c.At(p.at);
        EXPECT_TRUE(Near(got, p.expect)) << what << ": at (" << p.at.x << ", " << p.at.y << ") got "
                                         << Describe(got) << ", want " << Describe(ToSdlColor(p.expect));
    }
}

class RenderTest : public ::testing::TestWithParam<QuadPath> {
  protected:
    void SetUp() override { SpriteCache::SetAssetsDir(front_test::Fixtures()); }
};

// Both ways of drawing rectangles must agree on where every texel goes.
INSTANTIATE_TEST_SUITE_P(Paths, RenderTest, ::testing::Values(QuadPath::Copy, QuadPath::Geometry),
                         [](const auto& info) { return info.param == QuadPath::Copy ? "Copy" : "Geometry"; });

TEST_P(RenderTest, TurnAndMirrorPlaceTheQuartersOfAKnownPicture) {
    const Color kYellow = Color::Hex(0xFFFF00);
    struct Case {
        const char* name;
        Vec3 euler;
        Color topLeft, topRight, bottomLeft, bottomRight;  // on screen
    };
    // quarters.png: red top-left, blue top-right, green bottom-left, yellow bottom-right.
    // Canvas y points up and turns are anticlockwise; a mirror (y angle 180) is across x after the turn.
    const Case cases[] = {
        {"plain", {0, 0, 0}, kRed, kBlue, kGreen, kYellow},
        {"mirrored", {0, 180, 0}, kBlue, kRed, kYellow, kGreen},
        {"half turn", {0, 0, 180}, kYellow, kGreen, kBlue, kRed},
        {"mirrored half turn", {0, 180, 180}, kGreen, kYellow, kRed, kBlue},
        {"quarter turn", {0, 0, 90}, kBlue, kYellow, kRed, kGreen},
        {"quarter turn back", {0, 0, -90}, kGreen, kRed, kYellow, kBlue},
        {"mirrored quarter turn", {0, 180, 90}, kYellow, kBlue, kGreen, kRed},
        {"mirrored three quarters", {0, 180, 270}, kRed, kGreen, kBlue, kYellow},
    };
    for (auto& c : cases) {
        // SDL 2.26's software renderer turns a geometry quad that is upright on screen into a plain
        // copy and loses texture coordinates that are turned a quarter (SDL issue 5768). That is why
        // the software renderer draws rectangles by copying; the geometry path is for GPU renderers.
        bool quarter = std::fmod(NormalizeDegrees(c.euler.z), 180.0f) == 90.0f;
        if (quarter && GetParam() == QuadPath::Geometry) continue;
        Engine e;
        auto* o = ImageAt(e, nullptr, {0, 0}, {200, 100}, SpriteCache::Load("quarters.png"));
        o->SetLocalEuler(c.euler);
        Canvas canvas(540, 960, GetParam());
        canvas.Draw(e);
        // 200 x 100 lying down, or 100 x 200 standing after a quarter turn.
        float hx = quarter ? 25 : 50, hy = quarter ? 50 : 25;
        ExpectProbes(canvas,
                     {{{-hx, hy}, c.topLeft},
                      {{hx, hy}, c.topRight},
                      {{-hx, -hy}, c.bottomLeft},
                      {{hx, -hy}, c.bottomRight},
                      {{0, quarter ? 120.0f : 70.0f}, kCanvas}},
                     c.name);
    }
}

TEST_P(RenderTest, KeepUprightTurnsAHalfTurnIntoAMirror) {
    const Color kYellow = Color::Hex(0xFFFF00);
    struct Case {
        const char* name;
        Vec3 euler;
        Color topLeft, topRight, bottomLeft, bottomRight;
    };
    // Half turned, an upright picture looks the other way with its top still up; a quarter turn
    // is left as it is.
    const Case cases[] = {
        {"half turn", {0, 0, 180}, kBlue, kRed, kYellow, kGreen},
        {"plain", {0, 0, 0}, kRed, kBlue, kGreen, kYellow},
        {"quarter turn", {0, 0, 90}, kBlue, kYellow, kRed, kGreen},
    };
    for (auto& c : cases) {
        bool quarter = c.euler.z == 90;
        if (quarter && GetParam() == QuadPath::Geometry) continue;
        Engine e;
        auto* o = ImageAt(e, nullptr, {0, 0}, {200, 100}, SpriteCache::Load("quarters.png"));
        o->GetComponent<Image>()->keepUpright = true;
        o->SetLocalEuler(c.euler);
        Canvas canvas(540, 960, GetParam());
        canvas.Draw(e);
        float hx = quarter ? 25 : 50, hy = quarter ? 50 : 25;
        ExpectProbes(canvas,
                     {{{-hx, hy}, c.topLeft},
                      {{hx, hy}, c.topRight},
                      {{-hx, -hy}, c.bottomLeft},
                      {{hx, -hy}, c.bottomRight}},
                     c.name);
    }
}

// Regression: cells of a board at fractional pixel positions left one-pixel seams between them.
TEST_P(RenderTest, NeighbouringCellsMeetWithoutSeams) {
    Engine e;
    const float cell = 1000.0f / 9;
    for (int i = 0; i < 9; ++i)
        ImageAt(e, nullptr, {-500 + cell * (static_cast<float>(i) + 0.5f), 0}, {cell, cell},
                front_test::Flat(0xFF0000));
    Canvas canvas(720, 1280, GetParam());
    canvas.Draw(e);
    int row = 640, gaps = 0;
    SDL_Color left = canvas.Pixel(30, row), right = canvas.Pixel(690, row);
    ASSERT_TRUE(Near(left, kRed) && Near(right, kRed)) << Describe(left) << " " << Describe(right);
    for (int x = 30; x <= 690; ++x) gaps += Near(canvas.Pixel(x, row), kRed, 40) ? 0 : 1;
    EXPECT_EQ(gaps, 0);

    // The same cells stacked in a column and turned a quarter, as a worm climbing up is drawn
    // (not on the geometry path under the software renderer, which mishandles quarter turns).
    if (GetParam() == QuadPath::Geometry) return;
    Engine column;
    for (int i = 0; i < 9; ++i)
        ImageAt(column, nullptr, {0, -500 + cell * (static_cast<float>(i) + 0.5f)}, {cell, cell},
                front_test::Flat(0xFF0000))
            ->SetLocalEuler({0, 0, i % 2 ? 90.0f : 270.0f});
    Canvas turned(720, 1280, GetParam());
    turned.Draw(column);
    gaps = 0;
    for (int y = 310; y <= 970; ++y) gaps += Near(turned.Pixel(360, y), kRed, 40) ? 0 : 1;
    EXPECT_EQ(gaps, 0);
}

TEST_P(RenderTest, AnEighthTurnPutsTheHalvesAlongTheDiagonal) {
    for (float z : {45.0f, 225.0f}) {
        Engine e;
        auto* o = ImageAt(e, nullptr, {0, 0}, {200, 100}, SpriteCache::Load("halves.png"));
        o->SetLocalRotationZ(z);
        Canvas canvas(540, 960, GetParam());
        canvas.Draw(e);
        // The picture's left end turned by z: at 45 degrees it lies down and to the left.
        float d = 60 * std::sqrt(0.5f);
        Color lowerLeft = z == 45 ? kRed : kBlue, upperRight = z == 45 ? kBlue : kRed;
        ExpectProbes(canvas,
                     {{{-d, -d}, lowerLeft}, {{d, d}, upperRight}, {{-d, d}, kCanvas}, {{d, -d}, kCanvas}},
                     "eighth turn " + std::to_string(int(z)));
    }
}

TEST_P(RenderTest, TurnedParentCarriesItsChildren) {
    Engine e;
    auto* parent = e.CreateObject("parent");
    parent->SetLocalRotationZ(90);
    ImageAt(e, parent, {100, 0}, {40, 40}, front_test::Flat(0x00FF00));
    Canvas canvas(540, 960, GetParam());
    canvas.Draw(e);
    // The child at local (100, 0) of a parent turned a quarter anticlockwise stands above it.
    ExpectProbes(canvas, {{{0, 100}, kGreen}, {{100, 0}, kCanvas}}, "child of a turned parent");
}

TEST_P(RenderTest, FillsShowOnlyTheirShare) {
    struct Case {
        const char* name;
        FillMethod method;
        float amount;
        bool fromEnd;
        bool topLeft, topRight, bottomLeft, bottomRight;  // quadrants drawn
    };
    const Case cases[] = {
        {"horizontal half", FillMethod::Horizontal, 0.5f, false, true, false, true, false},
        {"horizontal half from the right", FillMethod::Horizontal, 0.5f, true, false, true, false, true},
        {"vertical half", FillMethod::Vertical, 0.5f, false, false, false, true, true},
        {"vertical half from the top", FillMethod::Vertical, 0.5f, true, true, true, false, false},
        {"radial quarter", FillMethod::Radial, 0.25f, false, true, false, false, false},
        {"radial quarter clockwise", FillMethod::Radial, 0.25f, true, false, true, false, false},
        {"radial three quarters", FillMethod::Radial, 0.75f, false, true, false, true, true},
        {"empty", FillMethod::Horizontal, 0, false, false, false, false, false},
        {"full radial", FillMethod::Radial, 1, false, true, true, true, true},
    };
    for (auto& c : cases) {
        Engine e;
        auto* o = ImageAt(e, nullptr, {0, 0}, {200, 200}, front_test::Flat(0xFF0000));
        auto* img = o->GetComponent<Image>();
        img->fillMethod = c.method;
        img->fillAmount = c.amount;
        img->fillFromEnd = c.fromEnd;
        Canvas canvas(540, 960, GetParam());
        canvas.Draw(e);
        auto pick = [](bool on) { return on ? kRed : kCanvas; };
        ExpectProbes(canvas,
                     {{{-50, 50}, pick(c.topLeft)},
                      {{50, 50}, pick(c.topRight)},
                      {{-50, -50}, pick(c.bottomLeft)},
                      {{50, -50}, pick(c.bottomRight)}},
                     c.name);
    }
}

TEST_P(RenderTest, MasksClipMaskableDescendantsToTheirRectangle) {
    Engine e;
    auto* mask = ImageAt(e, nullptr, {0, 0}, {200, 200}, nullptr, Color::Hex(0x0000FF));
    mask->AddComponent<RectMask>();
    auto* holder = e.CreateObject("holder", mask);  // masks reach grandchildren too
    ImageAt(e, holder, {0, 50}, {600, 40}, front_test::Flat(0xFF0000));
    auto* free = ImageAt(e, holder, {0, -50}, {600, 40}, front_test::Flat(0x00FF00));
    free->GetComponent<Image>()->maskable = false;
    // A second mask inside the first: only the overlap stays visible.
    auto* inner = e.CreateObject("inner", mask);
    inner->SetLocalPosition(Vec2{150, 0});
    inner->size = {200, 40};
    inner->AddComponent<RectMask>();
    ImageAt(e, inner, {0, 0}, {400, 40}, front_test::Flat(0xFFFF00));

    Canvas canvas(540, 960, GetParam());
    canvas.Draw(e);
    const Color yellow = Color::Hex(0xFFFF00);
    ExpectProbes(canvas,
                 {
                     {{-90, 50}, kRed},      // inside the mask
                     {{-200, 50}, kCanvas},  // clipped
                     {{200, 50}, kCanvas},
                     {{200, -50}, kGreen},  // not maskable
                     {{90, 0}, yellow},     // inside both masks
                     {{180, 0}, kCanvas},   // inside the inner mask only
                     {{-90, 0}, kBlue},     // the mask's own picture is not clipped by itself
                 },
                 "masks");
}

TEST_P(RenderTest, ChildrenDrawOverParentsAndLaterSiblingsOnTop) {
    Engine e;
    auto* parent = ImageAt(e, nullptr, {0, 0}, {300, 300}, front_test::Flat(0x0000FF));
    auto* first = ImageAt(e, parent, {0, 0}, {100, 100}, front_test::Flat(0xFF0000));
    ImageAt(e, parent, {0, 0}, {100, 100}, front_test::Flat(0x00FF00));
    Canvas canvas(540, 960, GetParam());
    canvas.Draw(e);
    ExpectProbes(canvas, {{{0, 0}, kGreen}, {{120, 0}, kBlue}}, "siblings in order");
    first->SetAsLastSibling();
    canvas.Draw(e);
    ExpectProbes(canvas, {{{0, 0}, kRed}}, "after SetAsLastSibling");
}

TEST_P(RenderTest, APressedButtonDrawsItsSubtreeSmallerAboutItsCentre) {
    Engine e;
    auto* button = ImageAt(e, nullptr, {100, 100}, {200, 200}, front_test::Flat(0xFF0000));
    auto* b = button->AddComponent<Button>();
    b->pressedScale = 0.8f;
    ImageAt(e, button, {90, 0}, {20, 20}, front_test::Flat(0x00FF00));  // at the button's right edge
    Canvas canvas(540, 960, GetParam());
    const std::vector<Probe> rest = {
        {{100 + 95, 100}, kGreen}, {{100 - 95, 100}, kRed}, {{100, 100 + 95}, kRed}};
    canvas.Draw(e);
    ExpectProbes(canvas, rest, "at rest");
    b->SetPressed(true);
    canvas.Draw(e);
    // Shrunk by 0.8 about (100, 100): the edges move to +-80 and the child to x = 100 + 72.
    ExpectProbes(canvas,
                 {{{100 + 95, 100}, kCanvas},
                  {{100 - 95, 100}, kCanvas},
                  {{100, 100 + 95}, kCanvas},
                  {{100 + 72, 100}, kGreen},
                  {{100 - 70, 100}, kRed}},
                 "pressed");
}

TEST_P(RenderTest, NothingDrawsForZeroSizeHiddenOrTransparent) {
    Engine e;
    ImageAt(e, nullptr, {0, 0}, {0, 100}, front_test::Flat(0xFF0000));
    auto* hidden = ImageAt(e, nullptr, {0, 0}, {100, 100}, front_test::Flat(0xFF0000));
    hidden->SetActive(false);
    ImageAt(e, nullptr, {0, 0}, {100, 100}, front_test::Flat(0xFF0000), Color{1, 1, 1, 0});
    // A popup closed flat: no picture is made for it, at the scene's start or after.
    SpriteCache::SetAssetsDir(front_test::Fixtures());
    auto* flat = ImageAt(e, nullptr, {0, 0}, {400, 200}, SpriteCache::Load("halves.svg"));
    flat->SetLocalScale(Vec3{1, 0, 1});
    Canvas canvas(540, 960, GetParam());
    canvas.Draw(e);
    canvas.Draw(e);
    ExpectProbes(canvas, {{{0, 0}, kCanvas}}, "nothing");
    EXPECT_EQ(canvas.Scene().Stats().images, 0);
    EXPECT_EQ(canvas.Scene().Sprites().Count(), 0u);
}

TEST_P(RenderTest, TintMultipliesAndItsAlphaBlends) {
    Engine e;
    ImageAt(e, nullptr, {-100, 0}, {100, 100}, front_test::Flat(0xFFFFFF), Color::Hex(0x00FF00));
    ImageAt(e, nullptr, {100, 0}, {100, 100}, front_test::Flat(0xFFFFFF), Color::Hex(0xFF0000, 0.5f));
    Canvas canvas(540, 960, GetParam());
    canvas.Draw(e);
    Color half{(1 + kCanvas.r) / 2, kCanvas.g / 2, kCanvas.b / 2, 1};
    ExpectProbes(canvas, {{{-100, 0}, kGreen}, {{100, 0}, half}}, "tint");
}

TEST_P(RenderTest, PreserveAspectFitsThePictureInsideTheRectangle) {
    Engine e;
    auto* o = ImageAt(e, nullptr, {0, 0}, {200, 200}, SpriteCache::Load("halves.svg"));
    o->GetComponent<Image>()->preserveAspect = true;
    Canvas canvas(540, 960, GetParam());
    canvas.Draw(e);
    // 64 x 32 in a 200 x 200 box: 200 x 100, centred.
    ExpectProbes(canvas, {{{-50, 0}, kRed}, {{50, 0}, kBlue}, {{-50, 75}, kCanvas}, {{50, -75}, kCanvas}},
                 "aspect");
}

TEST(Render, LetterboxBarsSurroundTheCanvas) {
    struct Case {
        int w, h;
        Vec2 barPixel, canvasPixel;
    };
    const Case cases[] = {
        {1000, 1000, {100, 500}, {500, 500}},  // wide window: bars left and right
        {540, 1500, {270, 100}, {270, 750}},   // tall window: bars above and below
    };
    for (auto& c : cases) {
        Engine e;
        Canvas canvas(c.w, c.h);
        canvas.Draw(e);
        EXPECT_TRUE(Near(canvas.Pixel(int(c.barPixel.x), int(c.barPixel.y)), kBar, 2)) << c.w << "x" << c.h;
        EXPECT_TRUE(Near(canvas.Pixel(int(c.canvasPixel.x), int(c.canvasPixel.y)), kCanvas, 2))
            << c.w << "x" << c.h;
    }
}

TEST(Render, ContentOutsideTheCanvasStaysOutOfTheBars) {
    Engine e;
    ImageAt(e, nullptr, {0, 0}, {3000, 100}, front_test::Flat(0xFF0000));
    Canvas canvas(1000, 1000);
    canvas.Draw(e);
    EXPECT_TRUE(Near(canvas.Pixel(100, 500), kBar, 2));
    EXPECT_TRUE(Near(canvas.Pixel(500, 500), kRed));
}

// ---------------------------------------------------------------- text

struct Ink {
    int count = 0;
    float meanX = 0;
    bool outline = false;  // a pixel of the outline colour
};

Ink InkIn(const Canvas& c, Color fill, Color outline) {
    Ink ink;
    double sx = 0;
    SDL_Surface* s = c.Surface();
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            SDL_Color p = c.Pixel(x, y);
            if (Near(p, fill, 40)) ++ink.count, sx += x;
            if (Near(p, outline, 30)) ink.outline = true;
        }
    if (ink.count) ink.meanX = static_cast<float>(sx / ink.count);
    return ink;
}

Text* TextAt(Engine& e, Vec2 size, const std::string& s, HAlign align) {
    auto* o = e.CreateObject("text");
    o->size = size;
    auto* t = o->AddComponent<Text>();
    t->text = s;
    t->fontSize = 60;
    t->color = Color::Hex(0xFF0000);
    t->hAlign = align;
    return t;
}

TEST(RenderText, AlignmentPutsTheInkAtItsSideOfTheRectangle) {
    struct Case {
        HAlign align;
        float lo, hi;  // where the ink's mean x may lie, in pixels of a 540-wide frame
    };
    const Case cases[] = {{HAlign::Left, 0, 200}, {HAlign::Center, 240, 300}, {HAlign::Right, 340, 540}};
    for (auto& c : cases) {
        Engine e;
        TextAt(e, {1000, 200}, "Wig", c.align);
        Canvas canvas(540, 960);
        canvas.Draw(e);
        Ink ink = InkIn(canvas, Color::Hex(0xFF0000), Color::Hex(0x2B2340));
        EXPECT_GT(ink.count, 50);
        EXPECT_GE(ink.meanX, c.lo) << int(c.align);
        EXPECT_LE(ink.meanX, c.hi) << int(c.align);
        EXPECT_FALSE(ink.outline);
    }
}

TEST(RenderText, OutlineAndLinesAndASharpCache) {
    Engine e;
    auto* t = TextAt(e, {800, 400}, "one\ntwo", HAlign::Center);
    t->outlineWidth = 4;
    Canvas canvas(540, 960);
    canvas.Draw(e);
    Ink ink = InkIn(canvas, Color::Hex(0xFF0000), Color::Hex(0x2B2340));
    EXPECT_TRUE(ink.outline);
    // Two lines: ink both above and below the text's centre.
    SDL_Surface* s = canvas.Surface();
    int above = 0, below = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (Near(canvas.Pixel(x, y), Color::Hex(0xFF0000), 40)) (y < s->h / 2 ? above : below)++;
    EXPECT_GT(above, 20);
    EXPECT_GT(below, 20);

    size_t renders = canvas.Scene().Texts().Renders();
    canvas.Draw(e);  // the same text again: from the cache
    EXPECT_EQ(canvas.Scene().Texts().Renders(), renders);
    t->color = t->color->WithAlpha(0.5f);  // a fade does not re-render either
    canvas.Draw(e);
    EXPECT_EQ(canvas.Scene().Texts().Renders(), renders);
    Canvas bigger(1080, 1920, SceneRenderer::QuadPath::Auto);
    bigger.Draw(e);
    EXPECT_EQ(bigger.Scene().Texts().Renders(), 1u);
}

// A text too wide for its rectangle is drawn over its sides unless it shrinks to fit: then all
// of its ink lies inside, still centred, and a text that fits is drawn at its own size.
TEST(RenderText, AWideTextShrinksToFitItsRectangle) {
    struct Span {
        int count = 0, left = 1 << 20, right = -1;
    };
    auto draw = [](const std::string& s, bool shrink) {
        Engine e;
        Text* t = TextAt(e, {400, 200}, s, HAlign::Center);
        t->shrinkToFit = shrink;
        Canvas canvas(540, 960);  // half the canvas: the rectangle spans pixels 170 to 370
        canvas.Draw(e);
        Span span;
        SDL_Surface* surface = canvas.Surface();
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x)
                if (Near(canvas.Pixel(x, y), Color::Hex(0xFF0000), 40))
                    ++span.count, span.left = std::min(span.left, x), span.right = std::max(span.right, x);
        return span;
    };
    const std::string wide = "A very long level name here";
    const Span over = draw(wide, false), fitted = draw(wide, true);
    EXPECT_LT(over.left, 170);
    EXPECT_GT(over.right, 370);
    EXPECT_GT(fitted.count, 100);
    EXPECT_GE(fitted.left, 170);
    EXPECT_LE(fitted.right, 370);
    EXPECT_NEAR((fitted.left + fitted.right) / 2.0, 270, 6);
    const Span shortOne = draw("Wig", false), shortFitted = draw("Wig", true);
    EXPECT_EQ(shortFitted.left, shortOne.left);
    EXPECT_EQ(shortFitted.right, shortOne.right);
}

// ---------------------------------------------------------------- screenshots

TEST(Screenshot, WritesThePngAtTheRequestedSize) {
    SpriteCache::SetAssetsDir(front_test::Fixtures());
    Engine e;
    auto* o = ImageAt(e, nullptr, {0, 0}, {400, 200}, SpriteCache::Load("halves.svg"));
    o->SetLocalEuler({0, 180, 0});
    std::string path = ::testing::TempDir() + "front_shot.png";
    SaveScreenshot(e, path, 360, 640);
    SurfacePtr png(Img().Load(path.c_str()));
    ASSERT_TRUE(png) << SDL_GetError();
    EXPECT_EQ(png->w, 360);
    EXPECT_EQ(png->h, 640);
    SurfacePtr argb = ToArgb(png.get());
    auto pixel = [&](int x, int y) {
        uint32_t p =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch)[x];
        return SDL_Color{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
    };
    // Mirrored: blue on the left of the centre, red on the right (scale 1/3 at 360 x 640).
    EXPECT_TRUE(Near(pixel(180 - 30, 320), kBlue)) << Describe(pixel(150, 320));
    EXPECT_TRUE(Near(pixel(180 + 30, 320), kRed)) << Describe(pixel(210, 320));
}

TEST(Screenshot, AnUnwritablePathIsAnErrorNamingIt) {
    Engine e;
    try {
        SaveScreenshot(e, "/proc/no/such/dir/shot.png", 10, 10);
        FAIL() << "no error";
    } catch (const std::runtime_error& err) {
        EXPECT_NE(std::string(err.what()).find("/proc/no/such/dir/shot.png"), std::string::npos)
            << err.what();
    }
    // A folder that does not exist is named, and not made.
    std::string folder = ::testing::TempDir() + "no-such-shots";
    try {
        SaveScreenshot(e, folder + "/shot.png", 10, 10);
        FAIL() << "no error";
    } catch (const std::runtime_error& err) {
        EXPECT_NE(std::string(err.what()).find("the folder " + folder + " does not exist"), std::string::npos)
            << err.what();
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
