// Real frames where pictures meet an edge: the canvas's edge columns at window sizes whose canvas
// lands between pixels, the shop tiles' names and prices against the tile's frame, and the classic
// snake's texts against the window's sides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/game/prototype_scenes.h"
#include "platform/sdl/canvas_view.h"
#include "platform/ui/gui.h"
#include "shop/shop_manager.h"
#include "tests/front/front_support.h"
#include "tests/game/game_fixture.h"

namespace {

std::string ShippedLevels() {
    std::ifstream in(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Close(SDL_Color a, SDL_Color b) {
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

// The game at its first level in windows whose canvas is an odd number of pixels narrower than
// the window: each edge column of the canvas shows what the column inside it shows (the sky's
// gradient, the banner, the board), in every row, and the bars start right outside it.
TEST(ScreenEdges, TheCanvasEdgeColumnsShowTheGame) {
    GameFixture g(ShippedLevels(), {{"LevelNow", 0}, {"LevelPlayer", 0}});
    g.Settle();
    for (auto [w, h] : {std::pair{1280, 720}, {1366, 768}, {1000, 1001}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        front_test::Canvas canvas(w, h);
        canvas.Draw(g.engine);
        // The canvas's columns, found from the bars: the first and last not in the bar colour.
        const SDL_Color bar = canvas.Pixel(0, h / 2);
        int left = 0, right = w - 1;
        while (left < w / 2 && Close(canvas.Pixel(left, h / 2), bar)) ++left;
        while (right > w / 2 && Close(canvas.Pixel(right, h / 2), bar)) --right;
        const auto view = platform::CanvasView::Fit(w, h);
        EXPECT_NEAR(right + 1 - left, view.Width(), 1.0f);
        int differ = 0;
        std::string first;
        for (int y = 0; y < h; ++y)
            for (auto [edge, inside] : {std::pair{left, left + 1}, {right, right - 1}})
                if (!Close(canvas.Pixel(edge, y), canvas.Pixel(inside, y)) && differ++ == 0)
                    first = "x " + std::to_string(edge) + " y " + std::to_string(y) + ": " +
                            front_test::Describe(canvas.Pixel(edge, y)) + " beside " +
                            front_test::Describe(canvas.Pixel(inside, y));
        // A picture's own edge may fall on the canvas's edge in a row or two; a column is hundreds.
        EXPECT_LT(differ, h / 50) << first;
    }
}

// The shop's tiles drawn in a real frame: each skin's name sits on the strip under the tile's
// window with its descenders ("Harlequin", "Leopard") clear of the frame, and the price stays
// inside the window, clear of its rounded corner.
TEST(ShopTiles, NamesAndPricesStayInsideTheirTile) {
    GameFixture g(ShippedLevels());
    g.Settle();
    g.Tap("OpenShop");
    g.Frames(30);
    ASSERT_EQ(g.Panel(), "panelShop");
    front_test::Canvas canvas(720, 1280);
    canvas.Draw(g.engine);
    platform::GameObject* tiles = ShopManager::instance->parentItem.get();
    ASSERT_TRUE(tiles);
    int checked = 0;
    for (int i = 0; i < tiles->ChildCount(); ++i) {
        platform::GameObject* tile = tiles->Child(i);
        if (!tile->ActiveInHierarchy()) continue;
        ++checked;
        const platform::Affine2 m = tile->WorldMatrix();
        // A point of the tile's picture (220 units, y down from its top left) on the screen.
        auto at = [&](float x, float y) { return canvas.At(m.Apply({x - 110, 110 - y})); };
        auto dark = [](SDL_Color c) { return c.r + c.g + c.b < 3 * 100; };
        const std::string name = tile->FindDeep("txtName")->GetComponent<platform::Text>()->text;
        // The strip's lowest rows, the card's bottom face just inside the frame: no glyph reaches
        // them.
        int inked = 0;
        for (float y = 205; y <= 207; y += 1)
            for (float x = 40; x <= 180; x += 1) inked += dark(at(x, y));
        EXPECT_EQ(inked, 0) << name << ": its name runs into the tile's frame";
        // Outside the window's rounded top right corner (centre 170, 48; radius 26), on the card
        // and its frame: none of the price's white digits (the card itself is cream).
        int spilt = 0;
        for (float y = 8; y <= 48; y += 1)
            for (float x = 170; x <= 212; x += 1) {
                SDL_Color c = at(x, y);
                if (std::hypot(x - 170, y - 48) > 26 + 1 && c.r > 240 && c.g > 240 && c.b > 240) ++spilt;
            }
        EXPECT_EQ(spilt, 0) << name << ": its price spills past the tile's corner";
    }
    EXPECT_GE(checked, 4);
}

// The classic snake's waiting text in real frames of a phone's window, a desktop one, a landscape
// one, and a desktop one made as small as a phone's after the start: its white letters are drawn,
// and none of them in the window's outermost columns, where a line too wide is cut.
TEST(ClassicSnakeText, StaysInsideTheWindowFromAPhoneToADesktop) {
    struct Case {
        int startW, startH, w, h;
    };
    for (auto c :
         {Case{360, 640, 360, 640}, {720, 1280, 720, 1280}, {1280, 720, 1280, 720}, {720, 1280, 360, 640}}) {
        SCOPED_TRACE(std::to_string(c.startW) + "x" + std::to_string(c.startH) + " drawn at " +
                     std::to_string(c.w) + "x" + std::to_string(c.h));
        platform::SetScreenSize(c.startW, c.startH);  // a real window's size is known from the start
        platform::Engine e;
        RegisterPrototypeScenes(e);
        e.LoadScene("SnakeClassic");
        e.Step(GameFixture::kFrame);
        front_test::Canvas canvas(c.w, c.h);
        canvas.Draw(e);
        auto white = [](SDL_Color p) { return p.r > 230 && p.g > 230 && p.b > 230; };
        int letters = 0, atSides = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (white(canvas.Pixel(x, y))) {
                    ++letters;
                    atSides += x < 3 || x >= c.w - 3;
                }
        EXPECT_GT(letters, 200);
        EXPECT_EQ(atSides, 0) << "the text runs past the window's sides";
    }
    platform::SetScreenSize(1080, 1920);
}

}  // namespace
