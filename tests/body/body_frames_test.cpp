// Real frames of the game's scene, drawn by the real renderer: the worm's body shows no sky
// between its segments in any frame of a climb, a turn or the crawl into the exit.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/game/worm_body.h"
#include "tests/front/front_support.h"
#include "tests/game/game_fixture.h"

namespace {

using platform::Vec2;

// Sky and clouds are light and bluish; no part of the default skin is (its outline is dark).
bool Sky(SDL_Color c) {
    return c.b > c.r + 20 && c.g > 195;  // not the outline blended into it at an edge
}

// The points along the straight chords between neighbouring segments, where they stand this
// frame, that show sky. A chord between two places on the body's path stays inside its band
// (a quarter bend takes it at most a sixth of a cell off the path), so every such point is body.
// Parts inside the exit (the segments that began to leave its cell, and its disc) are left out.
int SkyAlongTheBody(GameFixture& g, front_test::Canvas& canvas, std::string* where) {
    canvas.Draw(g.engine);
    const auto& parts = g.Worm().listPartWorm;
    const float cell = g.Map().sizeBrick;
    platform::GameObject* exit = g.Map().finishGame.get();
    Vec2 exitAt = exit ? exit->WorldPosition().xy() : Vec2{1e9f, 1e9f};
    float exitRadius = exit ? 0.55f * cell * exit->WorldMatrix().a : 0;
    size_t first = g.Worm().IsCrawling() ? static_cast<size_t>(std::max(0, g.Worm().countPartFinish)) : 0;
    int sky = 0;
    for (size_t i = first; i + 1 < parts.size(); ++i) {
        Vec2 a = parts[i]->gameObject().WorldPosition().xy(),
             b = parts[i + 1]->gameObject().WorldPosition().xy();
        for (int k = 0; k <= 16; ++k) {
            Vec2 p = a + (b - a) * (k / 16.0f);
            if (exit && (p - exitAt).Magnitude() < exitRadius) continue;
            if (Sky(canvas.At(p))) {
                if (sky++ == 0 && where)
                    *where = "between segments " + std::to_string(i) + " and " + std::to_string(i + 1) +
                             " at " + std::to_string(k) + "/16";
            }
        }
    }
    return sky;
}

// Body-coloured pixels (the default skin's oranges and yellows) right beside sky: the body's edge
// shows there without its outline (a piece cut off, or a stub standing out).
int OpenEdges(const front_test::Canvas& canvas) {
    auto warm = [](SDL_Color c) { return c.r > 180 && c.r > c.b + 80 && c.g > 90; };
    SDL_Surface* s = canvas.Surface();
    int open = 0;
    for (int y = 1; y + 1 < s->h; ++y)
        for (int x = 1; x + 1 < s->w; ++x) {
            if (!warm(canvas.Pixel(x, y))) continue;
            if (Sky(canvas.Pixel(x - 1, y)) || Sky(canvas.Pixel(x + 1, y)) || Sky(canvas.Pixel(x, y - 1)) ||
                Sky(canvas.Pixel(x, y + 1))) {
                ++open;
            }
        }
    return open;
}

struct FramesCase {
    const char* name;
    std::vector<std::string> rows;  // empty: the shipped levels, at level index `level`
    int level;
    std::string before, moves;
};

void PrintTo(const FramesCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Shipped() {
    std::ifstream in(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class BodyFrames : public ::testing::TestWithParam<FramesCase> {};

TEST_P(BodyFrames, NoSkyBetweenSegmentsAndAnOutlineAllRoundInAnyFrame) {
    const FramesCase& c = GetParam();
    GameFixture g(c.rows.empty() ? Shipped() : LevelText({LevelRecord(c.rows)}),
                  {{"LevelNow", c.level}, {"LevelPlayer", c.level}});
    g.Settle();
    g.Play(c.before);
    front_test::Canvas canvas(360, 640);
    int frames = 0, bad = 0, openFrames = 0;
    std::string first, firstOpen;
    for (char m : c.moves) {
        auto cells = g.WormCells();
        g.Move(m);
        EXPECT_NE(g.WormCells(), cells) << "move " << m << " was not taken";
        for (int frame = 0; frame < 60 * 6; ++frame) {
            std::string where;
            if (SkyAlongTheBody(g, canvas, &where) > 0) {
                ++bad;
                if (first.empty())
                    first = "move " + std::string(1, m) + " frame " + std::to_string(frame) + ": " + where;
            }
            // Up to a few pixels: where the tail bends, its picture's outline (one and a half
            // pixels at this size) is stretched or squeezed and sampled unfiltered. A piece cut
            // off or a stub standing out opens dozens.
            if (int open = OpenEdges(canvas); open > 4) {
                if (openFrames++ == 0)
                    firstOpen = "move " + std::string(1, m) + " frame " + std::to_string(frame) + ": " +
                                std::to_string(open) + " pixels";
            }
            ++frames;
            bool done = g.Worm().IsCrawling() ? g.Panel() != "panelGamePlay" : ScriptRunner::Settled();
            if (done) break;
            g.Frames(1);
        }
    }
    EXPECT_EQ(bad, 0) << first;
    EXPECT_EQ(openFrames, 0) << "frames where the body meets the sky without its outline, first "
                             << firstOpen;
    EXPECT_GT(frames, 11 * static_cast<int>(c.moves.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, BodyFrames,
    ::testing::Values(
        // A straight climb up a column (the first shipped climb is level 20's: up, up).
        FramesCase{"AStraightClimb", {"....", "....", "....", "Hab.", "####"}, 0, "", "UU"},
        // The crawl into the exit of a worm bent as it goes in (as at the end of level 58).
        FramesCase{"ABentCrawlIntoTheExit", {".E...", ".Habc", "#####"}, 0, "", "U"},
        // Turns on the first shipped level: up from the start, then on to the right.
        FramesCase{"TurnsOnLevelOne", {}, 0, "", "UR"},
        FramesCase{
            "AFallOffALedge", {".....E", "baH...", "###...", "......", "......", "######"}, 0, "", "RRR"},
        FramesCase{"EatingApples", {"......E", "baH@@..", "#######"}, 0, "", "RRR"},
        FramesCase{"PushingAStoneOffALedge",
                   {".......E", "baHo....", "####....", "........", "########"},
                   0,
                   "",
                   "RRR"}),
    [](const auto& info) { return std::string(info.param.name); });

// A gear is a blade that turns in a frame that stands still: over half a second the blade's teeth
// move while the frame's pads stay as they were, and a stone above the gear rests on them, with no
// sky between the pad and the stone.
TEST(GearFrames, TheFrameStandsStillUnderAStoneWhileTheBladeTurns) {
    GameFixture g(LevelText({LevelRecord({"...o..", "Hab*..", "######"})}),
                  {{"LevelNow", 0}, {"LevelPlayer", 0}});
    g.Settle();
    platform::GameObject* gear = nullptr;
    for (auto& ch : g.Map().GamePlay->Children())
        if (ch->name == "Gear") gear = ch.get();
    ASSERT_TRUE(gear);
    front_test::Canvas canvas(720, 1280);
    // A point of the gear's cell in its pictures' units (128 across, y down from the cell's top).
    const float unit = g.Map().sizeBrick / 128 * gear->WorldMatrix().a;
    const Vec2 centre = gear->WorldPosition().xy();
    auto at = [&](float x, float y) { return canvas.At(centre + Vec2{(x - 64) * unit, (64 - y) * unit}); };
    auto same = [](SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    struct Sample {
        float x, y;
        SDL_Color before;
    };
    std::vector<Sample> pads, teeth;
    canvas.Draw(g.engine);
    // Inside the rests' faces under the stone (22 to 11 units above the cell), clear of the blade.
    for (float x = 24; x <= 52; x += 4)
        for (float y = -19; y <= -14; y += 2.5f) {
            pads.push_back({x, y, at(x, y)});
            pads.push_back({128 - x, y, at(128 - x, y)});
        }
    // Round the blade where its teeth are.
    for (int k = 0; k < 64; ++k) {
        float a = 6.2831853f * static_cast<float>(k) / 64;
        teeth.push_back({64 + 54 * std::cos(a), 64 + 54 * std::sin(a), {}});
        teeth.back().before = at(teeth.back().x, teeth.back().y);
    }
    g.Seconds(0.5f);
    canvas.Draw(g.engine);
    int padsMoved = 0, padsSky = 0, teethMoved = 0;
    for (const Sample& p : pads) {
        padsMoved += !same(at(p.x, p.y), p.before);
        padsSky += Sky(p.before);
    }
    for (const Sample& p : teeth) teethMoved += !same(at(p.x, p.y), p.before);
    EXPECT_EQ(padsMoved, 0);
    EXPECT_EQ(padsSky, 0);
    EXPECT_GT(teethMoved, 12);
    // Where the pads carry the stone, every pixel column up from the gear's cell reads sky (if any)
    // and then the mount and the stone without a break: no sky shows between a pad and the stone's
    // rounded bottom anywhere across the rests.
    const float step = 1 / unit;  // one pixel, in picture units
    for (const auto& [from, to] : {std::pair{24.0f, 50.0f}, std::pair{78.0f, 104.0f}})
        for (float x = from; x <= to; x += step) {
            bool solid = false;
            for (float y = -2; y >= -40; y -= step / 2) {
                const bool sky = Sky(at(x, y));
                EXPECT_FALSE(solid && sky) << "sky between pad and stone at " << x << ", " << y;
                if (solid && sky) break;
                solid = solid || !sky;
            }
            EXPECT_TRUE(solid) << "no rest under the stone at " << x;
        }
}

}  // namespace
// What the board's presentation shows: the top bar's texts, the undo button's shade and, per
// wall, its picture and the edges it shows.
std::string BoardLook(GameFixture& g) {
    std::string out = g.Find("TopBar/txtLevelGame")->GetComponent<platform::Text>()->text.Value() + " | " +
                      g.Find("TopBar/txtMoves")->GetComponent<platform::Text>()->text.Value() + " | undo " +
                      std::to_string(g.Find("EventUndo")->GetComponent<platform::Image>()->color->a);
    for (auto& wall : g.Map().GamePlay->Children()) {
        if (wall->IsDestroyed() || wall->name != "Wall") continue;
        const platform::Image* img = wall->GetComponent<platform::Image>();
        out += " | " + (img && img->sprite ? img->sprite->path : std::string("none"));
        for (auto& edge : wall->Children())
            if (edge->ActiveSelf()) out += " " + edge->name;
    }
    return out;
}

// An undo by key rebuilds the board in the frame's per-frame step, after the start steps: the
// frame it is drawn in shows the worm, face and all, where the board before the move had it, and
// the board's ground and top bar as they were then, both from the board in play and from the lose
// card.
TEST(BodyFrames, TheWormIsDrawnInTheFrameOfAnUndoByKey) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        char move;
        const char* panel;  // where the key is pressed
    };
    const Case cases[] = {
        {"a step off a ledge, mid-fall", {"H....E", "a.....", "##.###"}, 'R', "panelGamePlay"},
        {"onto a thorn, on the lose card", {"aH^.E", "#####"}, 'R', "panelLose"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFixture g(LevelText({LevelRecord(c.rows)}));
        g.Settle();
        const Cells before = g.WormCells();
        const std::string look = BoardLook(g);
        g.Move(c.move);
        g.Frames(16);
        if (std::string(c.panel) == "panelLose") {
            ASSERT_TRUE(g.StepUntil([&] { return g.Panel() == "panelLose"; }));
        }
        ASSERT_EQ(g.Panel(), c.panel);
        g.engine.PushInput({platform::InputEvent::Kind::KeyDown, {}, platform::Key::Z});
        g.Frames(1);
        ASSERT_EQ(g.WormCells(), before);
        EXPECT_EQ(BoardLook(g), look);
        front_test::Canvas canvas(360, 640);
        canvas.Draw(g.engine);
        platform::GameObject* body = g.engine.FindDeep("wormBody");
        if (!body) {
            ADD_FAILURE() << "no body to draw";
            continue;
        }
        auto* mesh = body->GetComponent<WormBody>();
        EXPECT_TRUE(mesh->FaceShown());
        EXPECT_FALSE(mesh->batches.empty());
        std::string where;
        EXPECT_EQ(SkyAlongTheBody(g, canvas, &where), 0) << where;
    }
}
