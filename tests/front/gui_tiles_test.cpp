// The immediate-mode GUI and the top-down camera: labels recorded and drawn in screen pixels,
// the camera's projection, bounds, and tiles drawn through the camera over the whole window
// before the canvas.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/sdl/app_runner.h"
#include "platform/ui/gui.h"
#include "platform/ui/tiles.h"
#include "platform/ui/ui.h"
#include "tests/front/front_support.h"

using namespace platform;
using front_test::Canvas;
using front_test::Near;

namespace {

const Color kTilesCanvas = Color::Hex(0x8ED1FC);

struct Score : GuiBehaviour {
    int frames = 0;
    std::vector<std::pair<int, int>> screens;
    void OnGUI(Gui& gui) override {
        ++frames;
        screens.emplace_back(gui.ScreenWidth(), gui.ScreenHeight());
        GuiStyle style;
        style.fontSize = 40;
        style.color = Color::Hex(0xFF0000);
        style.alignment = TextAnchor::UpperLeft;
        gui.Label({10, 20, 300, 60}, "Score " + std::to_string(frames), style);
    }
};

TEST(Gui, LabelsAreRecordedOncePerDrawnFrameInScreenPixels) {
    Engine e;
    auto* score = e.CreateObject("hud")->AddComponent<Score>();
    auto* hidden = e.CreateObject("off");
    hidden->AddComponent<Score>();
    hidden->SetActive(false);
    Canvas canvas(600, 800);
    canvas.Draw(e);
    ASSERT_EQ(canvas.Scene().LastGui().Labels().size(), 1u);
    const GuiLabel& label = canvas.Scene().LastGui().Labels()[0];
    EXPECT_EQ(label.text, "Score 1");
    EXPECT_EQ(label.rect, Rect(10, 20, 300, 60));
    EXPECT_EQ(Gui::LastLabels().size(), 1u);
    EXPECT_EQ(score->screens.back(), std::make_pair(600, 800));
    EXPECT_EQ(canvas.Scene().Stats().labels, 1);
    // Drawn from the window's top-left corner, not the canvas's: red ink inside the rectangle only.
    int inside = 0, outside = 0;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 600; ++x)
            if (Near(canvas.Pixel(x, y), Color::Hex(0xFF0000), 40))
                (x >= 10 && x < 310 && y >= 20 && y < 80 ? inside : outside)++;
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

TEST(Gui, LabelsAndTextsReadUpright) {
    // A row of T's has more ink in its upper half than in its lower half; upside down, less.
    Engine e;
    struct Tees : GuiBehaviour {
        void OnGUI(Gui& gui) override {
            GuiStyle s;
            s.fontSize = 60;
            s.color = Color::Hex(0xFF0000);
            gui.Label({20, 20, 500, 100}, "TTTT", s);
        }
    };
    e.CreateObject("hud")->AddComponent<Tees>();
    auto* o = e.CreateObject("text");
    o->SetLocalPosition(Vec2{0, -400});
    o->size = {800, 200};
    auto* t = o->AddComponent<Text>();
    t->text = "TTTT";
    t->fontSize = 100;
    t->color = Color::Hex(0x00FF00);
    for (auto path : {SceneRenderer::QuadPath::Copy, SceneRenderer::QuadPath::Geometry}) {
        Canvas canvas(540, 960, path);
        canvas.Draw(e);
        for (Color ink : {Color::Hex(0xFF0000), Color::Hex(0x00FF00)}) {
            std::vector<int> rows;
            for (int y = 0; y < 960; ++y)
                for (int x = 0; x < 540; ++x)
                    if (Near(canvas.Pixel(x, y), ink, 40)) rows.push_back(y);
            ASSERT_GT(rows.size(), 100u);
            int top = rows.front(), bottom = rows.back(), mid = (top + bottom) / 2;
            size_t upper = std::count_if(rows.begin(), rows.end(), [&](int y) { return y < mid; });
            EXPECT_GT(upper, rows.size() - upper) << front_test::Describe(platform::ToSdlColor(ink));
        }
    }
}

TEST(Gui, HeadlessRunsTheGuiStepAtTheCanvasSize) {
    Engine e;
    auto* score = e.CreateObject("hud")->AddComponent<Score>();
    EXPECT_EQ(RunHeadless(e, 3), 3);
    EXPECT_EQ(score->frames, 3);
    EXPECT_EQ(score->screens.back(), std::make_pair(1080, 1920));
    EXPECT_EQ(ScreenWidth(), 1080);
    ASSERT_EQ(Gui::LastLabels().size(), 1u);
    EXPECT_EQ(Gui::LastLabels()[0].text, "Score 3");
}

// The step costs nothing while no GUI behaviour lives, and then leaves no labels behind.
TEST(Gui, OnceTheLastGuiBehaviourIsGoneTheLabelsAreGone) {
    Engine e;
    auto* hud = e.CreateObject("hud");
    hud->AddComponent<Score>();
    EXPECT_EQ(RunHeadless(e, 1), 1);
    ASSERT_EQ(Gui::LastLabels().size(), 1u);
    e.Destroy(hud);
    EXPECT_EQ(RunHeadless(e, 1), 1);
    EXPECT_TRUE(Gui::LastLabels().empty());
}

TEST(Bounds, EncapsulateGrowsToHoldPointsAndBoxes) {
    Bounds b({0, 0, 0}, {2, 0, 2});
    EXPECT_EQ(b.min, Vec3(-1, 0, -1));
    b.Encapsulate(Vec3{4, 0, -3});
    EXPECT_EQ(b.min, Vec3(-1, 0, -3));
    EXPECT_EQ(b.max, Vec3(4, 0, 1));
    b.Encapsulate(Bounds({10, 1, 0}, {2, 2, 2}));
    EXPECT_EQ(b.max, Vec3(11, 2, 1));
    EXPECT_EQ(b.Center(), Vec3(5, 1, -1));
    EXPECT_TRUE(b.Contains({0, 0, 0}));
    EXPECT_FALSE(b.Contains({0, 3, 0}));
}

TEST(Camera, ProjectsWorldXToTheRightAndZUpOverTheWholeScreen) {
    Engine e;
    SetScreenSize(1000, 500);
    auto* cam = e.CreateObject("cam")->AddComponent<Camera>();
    cam->gameObject().SetLocalPosition(Vec3{2, 10, 3});
    cam->orthographicSize = 5;  // 10 units tall: 50 pixels per unit
    EXPECT_FLOAT_EQ(cam->Aspect(), 2);
    struct Case {
        Vec3 world;
        Vec2 screen;
    };
    const Case cases[] = {{{2, 0, 3}, {500, 250}},
                          {{3, 0, 3}, {550, 250}},
                          {{2, 0, 4}, {500, 200}},
                          {{2, 7, 8}, {500, 0}},
                          {{-8, 0, -2}, {0, 500}}};
    for (auto& c : cases) {
        Vec2 s = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3);
        Vec3 w = cam->ScreenToWorldPoint(c.screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-3);
        EXPECT_NEAR(w.z, c.world.z, 1e-3);
    }
    SetScreenSize(1080, 1920);
}

TEST(Tiles, AreDrawnThroughTheCameraOverTheWholeWindowBeforeTheCanvas) {
    Engine e;
    auto* cam = e.CreateObject("cam")->AddComponent<Camera>();
    cam->orthographicSize = 5;
    cam->backgroundColor = Color::Hex(0x000000);
    auto tile = [&](Vec3 at, uint32_t rgb) {
        auto* o = e.CreateObject("tile");
        o->SetLocalPosition(at);
        o->AddComponent<TileRenderer>()->material.color = Color::Hex(rgb);
    };
    // A 1000 x 1000 window: 100 pixels per unit; the canvas would only span x 218..781.
    tile({-4, 0, 0}, 0xFF0000);  // left of the canvas, in what would be a letterbox bar
    tile({0, 0, 2}, 0x00FF00);   // above the centre
    tile({3, 0, -3}, 0x0000FF);
    tile({0, 0, -2}, 0xFFFFFF);  // under a canvas image
    auto* over = e.CreateObject("overlay");
    over->SetLocalPosition(Vec2{0, -200 * 1920.0f / 1000});  // 200 pixels below the centre, as that tile
    over->size = {100, 100};
    over->AddComponent<Image>()->color = Color::Hex(0xFFFF00);
    Canvas canvas(1000, 1000);
    canvas.Draw(e);
    EXPECT_TRUE(Near(canvas.Pixel(100, 500), Color::Hex(0xFF0000)))
        << front_test::Describe(canvas.Pixel(100, 500));
    EXPECT_TRUE(Near(canvas.Pixel(500, 300), Color::Hex(0x00FF00)));
    EXPECT_TRUE(Near(canvas.Pixel(800, 800), Color::Hex(0x0000FF)));
    EXPECT_TRUE(Near(canvas.Pixel(30, 30), Color::Hex(0x000000)));  // the camera's background fills the bars
    // The canvas image is drawn after the tiles, on top of the camera's view.
    Vec2 p = canvas.Scene().View().ToPixel(over->LocalPosition().xy());
    EXPECT_TRUE(Near(canvas.Pixel(int(p.x), int(p.y)), Color::Hex(0xFFFF00)));
    EXPECT_EQ(canvas.Scene().Stats().tiles, 4);
}

TEST(Tiles, ACameraViewportDrawsAnInsetOnly) {
    Engine e;
    auto* cam = e.CreateObject("cam")->AddComponent<Camera>();
    cam->viewport = {0.5f, 0.5f, 0.5f, 0.5f};  // the bottom-right quarter
    cam->orthographicSize = 1;
    cam->backgroundColor = Color::Hex(0x000000);
    auto* o = e.CreateObject("tile");
    o->SetLocalScale(Vec3{10, 1, 10});  // a huge tile, clipped to the inset
    o->AddComponent<TileRenderer>()->material.color = Color::Hex(0xFF0000);
    Canvas canvas(540, 960);
    canvas.Draw(e);
    EXPECT_TRUE(Near(canvas.Pixel(400, 700), Color::Hex(0xFF0000)));
    EXPECT_TRUE(Near(canvas.Pixel(100, 100), kTilesCanvas));
    EXPECT_TRUE(Near(canvas.Pixel(400, 100), kTilesCanvas));
}

TEST(Tiles, BoundsFollowTheObjectAndItsScale) {
    Engine e;
    auto* o = e.CreateObject("tile");
    o->SetLocalPosition(Vec3{3, 0, -2});
    o->SetLocalScale(Vec3{2, 1, 4});
    Bounds b = o->AddComponent<TileRenderer>()->GetBounds();
    EXPECT_EQ(b.min, Vec3(2, 0, -4));
    EXPECT_EQ(b.max, Vec3(4, 0, 0));
}

}  // namespace
