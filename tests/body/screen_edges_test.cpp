// Real frames of the whole screen at window sizes whose canvas lands between pixels: the canvas's
// edge columns show the game, not a line of its sky background beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/sdl/canvas_view.h"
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

}  // namespace
