// The worm drawn as one body: the pose along its path (a pure function, tested alone), the mesh
// drawn alone over every shipped level's solution, and real frames of the game's scene.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "app/game/worm_body.h"
#include "board/worm_pose.h"
#include "tests/front/front_support.h"
#include "tests/game/game_fixture.h"

using board::WormPose;
using board::WormStep;
using platform::Vec2;

namespace {

constexpr float kCell = 128;

Vec2 C(float x, float y) {
    return {x * kCell, y * kCell};
}

WormStep Step(std::vector<Vec2> from, std::vector<Vec2> to, float t, float cells = 1) {
    return WormStep{std::move(from), std::move(to), t * cells * kCell / 640.0f, 640, std::nullopt};
}

float Dist(Vec2 a, Vec2 b) {
    return (a - b).Magnitude();
}

// ---------------------------------------------------------------- the pose alone

// A step begins where the last one left the body and ends where the next one starts it: at every
// place of the body, not only at the segments.
TEST(WormPose, AStepStartsAndEndsOnTheRestPoses) {
    struct Case {
        const char* name;
        std::vector<Vec2> from, to;
        std::vector<Vec2> via = {};  // a move a rule carried on: the cells the head passed
    };
    const Case cases[] = {
        {"straight on", {C(2, 0), C(1, 0), C(0, 0)}, {C(3, 0), C(2, 0), C(1, 0)}},
        {"a turn up", {C(2, 0), C(1, 0), C(0, 0)}, {C(2, 1), C(2, 0), C(1, 0)}},
        {"the tail leaves a bend", {C(1, 1), C(1, 0), C(0, 0)}, {C(1, 2), C(1, 1), C(1, 0)}},
        {"grown by an apple", {C(2, 0), C(1, 0)}, {C(3, 0), C(2, 0), C(1, 0)}},
        {"a drop of two", {C(1, 3), C(0, 3)}, {C(1, 1), C(0, 1)}},
        {"carried on three cells",
         {C(2, 0), C(1, 0), C(0, 0)},
         {C(5, 0), C(4, 0), C(3, 0)},
         {C(3, 0), C(4, 0)}},
        {"carried on out of a bend", {C(1, 1), C(1, 0), C(0, 0)}, {C(1, 3), C(1, 2), C(1, 1)}, {C(1, 2)}},
        {"grown, then carried on", {C(2, 0), C(1, 0)}, {C(4, 0), C(3, 0), C(2, 0)}, {C(3, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float cells = c.name[0] == 'a' && c.name[2] == 'd' ? 2.0f : 1.0f;
        if (!c.via.empty()) cells = static_cast<float>(c.via.size() + 1);
        WormStep first = Step(c.from, c.to, 0, cells), last = Step(c.from, c.to, 1, cells);
        first.via = last.via = c.via;
        WormPose start(first, kCell), end(last, kCell);
        // The rest poses as the motion gives them: the cell the tail leaves trails after the step.
        WormPose before(Step(c.from, c.from, 1), kCell);
        WormStep rest = Step(c.to, c.to, 1);
        rest.trail = end.TrailAfter();
        WormPose after(rest, kCell);
        EXPECT_NE(start.kind(), WormPose::Kind::Rest);
        // Grown, the new tail stands in the old one's cell from the start.
        size_t n = std::min(c.from.size(), c.to.size());
        for (size_t i = 0; i < n; ++i) {
            EXPECT_LT(Dist(start.Point(start.Places()[i]), before.Point(before.Places()[i])), 0.03f * kCell)
                << i;
            EXPECT_LT(Dist(end.Point(end.Places()[i]), after.Point(after.Places()[i])), 0.03f * kCell) << i;
        }
        // The body's whole centreline at the end is the next rest's.
        for (float f = 0; f <= 1; f += 1.0f / 16) {
            float u = end.Places().front() + f * (end.Places().back() - end.Places().front());
            float v = after.Places().front() + f * (after.Places().back() - after.Places().front());
            EXPECT_LT(Dist(end.Point(u), after.Point(v)), 0.03f * kCell) << f;
        }
    }
}

// A segment in transit moves along the body's own path: through a bend it keeps to the bend's arc,
// never cutting across it, and the body's length between segments stays one step.
TEST(WormPose, ASegmentThroughABendFollowsTheArc) {
    // At rest the worm bends in (1, 0): up from there. A move up: the neck glides from the bend
    // into (1, 1), the tail from (0, 0) into the bend.
    std::vector<Vec2> from{C(1, 1), C(1, 0), C(0, 0)}, to{C(1, 2), C(1, 1), C(1, 0)};
    for (int k = 1; k < 12; ++k) {
        WormPose pose(Step(from, to, k / 12.0f), kCell);
        Vec2 tail = pose.Point(pose.Places()[2]);
        // Along the path: no farther from the bend's arc centre (0.5, 0.5) than the path's radius
        // allows, and never inside the cell corner that a straight cut would cross.
        EXPECT_LE(tail.y, 0.5f * kCell + 1e-3f);
        EXPECT_GE(tail.x, -1e-3f);
        float r = pose.Radius(2) * kCell;
        Vec2 centre = C(1, 0) + Vec2{-r, r};
        if (tail.x > kCell - r && tail.y < r) {
            EXPECT_NEAR(Dist(tail, centre), r, 0.5f) << k;
        }
        // The segments stay a path step apart.
        EXPECT_NEAR(pose.Places()[1] - pose.Places()[0], 1.0f, 1e-5f);
    }
    // The bend the tail leaves shrinks to nothing as the tail arrives; the one the head makes grows.
    std::vector<Vec2> turn{C(2, 1), C(2, 0), C(1, 0)};
    WormPose early(Step({C(2, 0), C(1, 0), C(0, 0)}, turn, 0.25f), kCell);
    WormPose late(Step({C(2, 0), C(1, 0), C(0, 0)}, turn, 0.75f), kCell);
    EXPECT_LT(early.Radius(1), late.Radius(1));
    EXPECT_NEAR(late.Radius(1), 0.375f, 1e-4f);
}

TEST(WormPose, ADropMovesTheWholeShapeAtTheGlideSpeed) {
    std::vector<Vec2> from{C(1, 4), C(1, 3), C(0, 3)}, to{C(1, 1), C(1, 0), C(0, 0)};
    WormPose pose(WormStep{from, to, 0.3f, 640, std::nullopt}, kCell);  // 192 of 384 units
    ASSERT_EQ(pose.kind(), WormPose::Kind::Drop);
    WormPose rest(WormStep{to, to, 1, 640, std::nullopt}, kCell);
    for (size_t i = 0; i < 3; ++i) {
        Vec2 d = pose.Point(pose.Places()[i]) - rest.Point(rest.Places()[i]);
        EXPECT_NEAR(d.y, 192, 1e-3) << i;
        EXPECT_NEAR(d.x, 0, 1e-3) << i;
    }
    // Anything else (a rebuild, an undo) stands at once.
    WormPose jump(WormStep{{C(0, 0), C(1, 0)}, {C(5, 5), C(5, 4)}, 0.01f, 640, std::nullopt}, kCell);
    EXPECT_EQ(jump.kind(), WormPose::Kind::Rest);
    EXPECT_EQ(jump.Point(jump.Places()[0]), C(5, 5));
}

// ---------------------------------------------------------------- the pose read off the phases

// The step read off the record of the engine's phases is the step between the boards the engine
// gave, at every twelfth of it: a move, a move that eats, a turn after a move (the tail trailing
// toward the cell it left), a move and the drop after it, a turn after that, and a crawl step into
// the exit. A worm that no phase leads to (a build, an undo) stands.
TEST(WormPose, ReadOffThePhasesItIsTheStepBetweenTheEnginesBoards) {
    const board::CellGrid grid{{-64, 32}, kCell};
    auto points = [&](const std::vector<rules::Cell>& cells) {
        std::vector<Vec2> out;
        for (rules::Cell c : cells) out.push_back(grid.At(c));
        return out;
    };
    rules::Board floor;
    for (int x = -2; x < 9; ++x) floor.walls.push_back({x, 0});
    floor.worm = {{2, 1}, {1, 1}, {0, 1}};
    floor.heading = {1, 0};
    struct Case {
        const char* name;
        rules::Board board;
        std::string moves;  // the last is the step looked at; 'C' a crawl step
        float cells = 1;    // its length
    };
    rules::Board apple = floor, air = floor, exit = floor;
    apple.apples = {{3, 1}};
    air.worm = {{2, 3}, {1, 3}, {0, 3}};
    exit.exit = {3, 1};
    const Case cases[] = {
        {"a move", floor, "R"},
        {"a move that eats", apple, "R"},
        {"a turn after a move", floor, "RU"},
        {"a drop after a move", air, "RG", 2},
        {"a turn after a drop", air, "RGU"},
        {"a crawl step into the exit", exit, "RC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board::WormPhases phases;
        rules::Board b = c.board, before = b;
        double began = 0;
        std::optional<Vec2> trail;  // the cell the tail left in the move before the step looked at
        for (size_t k = 0; k < c.moves.size(); ++k) {
            before = b;
            began = 10.0 * static_cast<double>(k + 1);
            char m = c.moves[k];
            if (m == 'G') {
                auto phase = rules::GravityStep(b);
                phases.Fell(phase, began, 0);
                // The cell the tail left comes down with the worm, for the steps after the drop.
                if (trail && k + 1 < c.moves.size())
                    trail->y -= static_cast<float>(phase.events.drop) * kCell;
                b = phase.board;
            } else if (m == 'C') {
                rules::Board after = rules::CrawlStep(b);
                phases.Crawled(b, after, began, 0);
                b = after;
            } else {
                auto phase = rules::MoveStep(b, m == 'R' ? rules::Move::Right : rules::Move::Up);
                ASSERT_TRUE(phase.events.accepted);
                if (k + 1 < c.moves.size()) trail = grid.At(phase.events.oldTail);
                phases.Moved(b, phase, began, 0);
                b = phase.board;
            }
        }
        const float seconds = c.cells * kCell / 640.0f;
        std::optional<rules::Cell> exitCell = c.moves.back() == 'C' ? b.exit : std::nullopt;
        for (int k = 0; k <= 12; ++k) {
            float t = static_cast<float>(k) / 12 * seconds;
            WormPose read = board::PoseOf(b.worm, exitCell, phases, began + t, grid, 640);
            std::optional<Vec2> swallow;
            if (exitCell) swallow = grid.At(*exitCell);
            WormPose expected(WormStep{points(before.worm), points(b.worm), t, 640, trail}, kCell, swallow);
            ASSERT_NE(read.kind(), WormPose::Kind::Rest) << k;
            ASSERT_EQ(read.Places(), expected.Places()) << k;
            EXPECT_EQ(read.Path(), expected.Path()) << k;
            EXPECT_EQ(read.Swallowed(), expected.Swallowed()) << k;
            EXPECT_NEAR(read.Progress(), static_cast<float>(k) / 12, 1e-4f) << k;
        }
        // Put down elsewhere with no phase to lead there, or cleared: it stands.
        std::vector<rules::Cell> moved = b.worm;
        for (rules::Cell& cell : moved) cell.x += 3;
        EXPECT_EQ(board::PoseOf(moved, std::nullopt, phases, began, grid, 640).kind(), WormPose::Kind::Rest);
        phases.Clear();
        EXPECT_EQ(board::PoseOf(b.worm, std::nullopt, phases, began, grid, 640).kind(), WormPose::Kind::Rest);
    }
}

WormBody* BodyOf(GameFixture& g) {
    platform::GameObject* o = g.Map().GamePlay ? g.Map().GamePlay->FindDeep("wormBody") : nullptr;
    return o ? o->GetComponent<WormBody>() : nullptr;
}

std::string ShippedLevelText() {
    std::ifstream in(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What one drawn frame's pose was made of, and the pose drawn.
struct Snapshot {
    std::vector<rules::Cell> worm;
    std::optional<rules::Cell> exit;
    board::WormPhases phases;
    double now = 0;
    board::CellGrid grid;
    float speed = 0;
    std::vector<Vec2> drawn;  // the drawn centreline, every quarter place from the head's to the tail's
    std::vector<float> places;
    std::optional<float> swallowed;
};

std::vector<Vec2> Centreline(const WormPose& pose) {
    std::vector<Vec2> out;
    for (float u = pose.Places().front(); u <= pose.Places().back() + 1e-4f; u += 0.25f)
        out.push_back(pose.Point(u));
    return out;
}

// The board position of segment i's transform (a crawling segment's is the exit's child).
Vec2 SegmentAt(GameFixture& g, size_t i) {
    platform::GameObject& o = g.Worm().listPartWorm[i]->gameObject();
    Vec2 at = o.LocalPosition().xy();
    if (platform::GameObject* exit = g.Map().finishGame.get(); exit && o.Parent() == exit)
        at += exit->LocalPosition().xy();
    return at;
}

struct PhasesCase {
    const char* name;
    std::vector<std::string> rows;  // empty: the first shipped level, played by its solution
    std::string moves;
};

void PrintTo(const PhasesCase& c, std::ostream* os) {
    *os << c.name;
}

class WormPoseOfPhases : public testing::TestWithParam<PhasesCase> {};

// The drawn pose is made of the cells, the record of the engine's phases, the time and the grid
// alone: each frame's, made again from those inputs once the scene is gone, is the same pose. And
// it keeps time with the glides: where the body runs straight, every segment is drawn where its
// own transform has glided to.
TEST_P(WormPoseOfPhases, EachFrameIsTheSamePoseMadeAgainFromItsInputs) {
    const PhasesCase& c = GetParam();
    std::vector<Snapshot> frames;
    int straightFrames = 0, moving = 0;
    {
        std::string text = c.rows.empty() ? ShippedLevelText() : LevelText({LevelRecord(c.rows)});
        GameFixture g(text, {{"LevelNow", 0}, {"LevelPlayer", 0}});
        g.Settle();
        std::string moves = c.moves;
        if (moves.empty())
            for (auto& step : g.Map().CurrentMap()->hints)
                moves += step.d == 3 ? 'R' : step.d == 1 ? 'U' : step.d == 2 ? 'D' : 'L';
        auto sample = [&] {
            WormBody* body = BodyOf(g);
            ASSERT_TRUE(body);
            body->Refresh();
            const WormPose* pose = body->Pose();
            ASSERT_TRUE(pose);
            const MapManager& map = g.Map();
            frames.push_back({map.board.worm, map.board.exit, g.Worm().phases, g.Time(),
                              board::CellGrid{map.PositionOf({0, 0}), g.Worm().sizePart}, g.Worm().speedMove,
                              Centreline(*pose), pose->Places(), pose->Swallowed()});
            if (pose->Progress() < 1) ++moving;
            bool straight = true;
            for (size_t k = 0; k < pose->Path().size(); ++k) straight = straight && pose->Radius(k) == 0;
            if (!straight) return;
            ++straightFrames;
            for (size_t i = 0; i < pose->Places().size(); ++i)
                EXPECT_LT(Dist(pose->Point(pose->Places()[i]), SegmentAt(g, i)), 0.5f)
                    << "segment " << i << " at frame " << frames.size()
                    << (g.Worm().IsCrawling() ? ", crawling" : "");
        };
        for (char m : moves) {
            if (!g.Map().isGamePlay) break;
            g.Move(m);
            sample();
            for (int frame = 0; frame < 60 * 20 && !ScriptRunner::Settled(); ++frame) {
                g.Frames(1);
                sample();
            }
        }
        ASSERT_TRUE(g.Worm().IsCrawling());
        for (int frame = 0; frame < 60 * 4 && g.Panel() == "panelGamePlay"; ++frame) {
            g.Frames(1);
            sample();
        }
    }
    EXPECT_GT(moving, 11 * static_cast<int>(c.moves.size()));
    EXPECT_GT(straightFrames, 12);
    for (size_t f = 0; f < frames.size(); ++f) {
        const Snapshot& s = frames[f];
        WormPose again = board::PoseOf(s.worm, s.exit, s.phases, s.now, s.grid, s.speed);
        ASSERT_EQ(again.Places(), s.places) << "frame " << f;
        EXPECT_EQ(again.Swallowed(), s.swallowed) << "frame " << f;
        EXPECT_EQ(Centreline(again), s.drawn) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plays, WormPoseOfPhases,
    testing::Values(
        // A straight step in the air, the drop to the floor, a step along it, a climb, a turn back
        // down, and the crawl into the exit.
        PhasesCase{"StepDropClimbAndCrawl", {".......", "cbaH...", ".......", "......E", "#######"}, "RRURD"},
        // Turns, a fall and the crawl of the first shipped level.
        PhasesCase{"TheFirstShippedLevel", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// While nothing the body is made of changes, its mesh is kept: at rest only a change of a
// segment's picture (the head's blink) makes it again; a step makes it every frame.
TEST(WormBodyMesh, IsMadeAgainOnlyWhenThePoseOrAPictureChanges) {
    GameFixture g(LevelText({LevelRecord({"......", "cbaH..", "######"})}),
                  {{"LevelNow", 0}, {"LevelPlayer", 0}});
    g.Settle();
    WormBody* body = BodyOf(g);
    ASSERT_TRUE(body);
    auto pictures = [&] {
        std::vector<const void*> out;
        for (auto& p : g.Worm().listPartWorm)
            out.push_back(p->gameObject().GetComponent<platform::Image>()->sprite.Value().get());
        return out;
    };
    body->Refresh();
    int64_t builds = body->Builds();
    auto seen = pictures();
    int changes = 0;
    for (int frame = 0; frame < 60 * 6; ++frame) {  // long enough for blinks
        g.Frames(1);
        if (pictures() != seen) seen = pictures(), ++changes;
        body->Refresh();
        ASSERT_FALSE(body->batches.empty());
    }
    EXPECT_GT(changes, 0) << "no blink in six seconds";
    EXPECT_EQ(body->Builds() - builds, changes);

    builds = body->Builds();
    g.Move('R');
    int frames = 0;
    while (!ScriptRunner::Settled() && frames < 60) {
        body->Refresh();
        g.Frames(1);
        ++frames;
    }
    EXPECT_GE(body->Builds() - builds, 11);
}

// ---------------------------------------------------------------- the mesh drawn alone

// Draws the body's batches alone on an empty surface, pixelsPerCell to a cell.
struct Alone {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<platform::SpriteTextures> sprites;
    float scale = 0;
    Vec2 origin;  // the board point at the surface's top left
    int w = 0, h = 0;

    ~Alone() { Free(); }
    void Free() {
        sprites.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        renderer = nullptr, surface = nullptr;
    }
    bool Draw(const platform::Mesh& mesh, float pixelsPerCell, float cell) {
        scale = pixelsPerCell / cell;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (auto& b : mesh.batches)
            for (auto& v : b.vertices)
                x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x),
                y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
        if (x1 < x0) return false;
        origin = {x0 - cell * 0.1f, y1 + cell * 0.1f};
        int nw = static_cast<int>((x1 - x0) * scale + pixelsPerCell * 0.2f) + 2;
        int nh = static_cast<int>((y1 - y0) * scale + pixelsPerCell * 0.2f) + 2;
        // One surface for every frame (its pictures are rasterised once); only the part used is
        // cleared. A longer worm than it holds is not drawn.
        if (!surface) {
            surface = SDL_CreateRGBSurfaceWithFormat(0, 1024, 1024, 32, SDL_PIXELFORMAT_ARGB8888);
            renderer = SDL_CreateSoftwareRenderer(surface);
            sprites = std::make_unique<platform::SpriteTextures>(renderer);
        }
        if (nw > surface->w || nh > surface->h) return false;
        w = nw, h = nh;
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_Rect used{0, 0, w + 1, h + 1};
        SDL_RenderSetClipRect(renderer, &used);  // before the clear: the last frame's may be smaller
        SDL_RenderFillRect(renderer, &used);
        platform::Affine2 m{scale, 0, 0, -scale, -origin.x * scale, origin.y * scale};
        for (auto& b : mesh.batches) {
            platform::SpriteTextures::Texture t;
            if (b.sprite) t = sprites->Get(*b.sprite, b.pictureSize.x * scale, b.pictureSize.y * scale);
            SDL_Texture* tex = t.texture;
            auto v = platform::MeshVertices(b, m, t.width, t.height);
            auto triangles = platform::MeshTriangles(b, v);
            // As the scene's renderer draws them: opaque pictures and colours unblended.
            SDL_SetRenderDrawBlendMode(renderer, tex ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            if (tex && b.opaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
            SDL_RenderGeometry(renderer, tex, v.data(), static_cast<int>(v.size()), triangles.data(),
                               static_cast<int>(triangles.size()));
            if (tex && b.opaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        }
        return true;
    }
    uint32_t Pixel(int x, int y) const {
        auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    bool Drawn(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && (Pixel(x, y) >> 24) >= 128;
    }
    Vec2 Board(int x, int y) const { return {origin.x + (x + 0.5f) / scale, origin.y - (y + 0.5f) / scale}; }
};

struct Findings {
    int samples = 0, pieces = 0, open = 0, far = 0, faceless = 0;
    std::string first;
    std::map<std::string, std::string> firsts;
    void Note(const std::string& what) {
        if (first.empty()) first = what;
    }
};

// One frame's body: one connected region, its edge all outline, every pixel near the centreline,
// the face showing until the crawl takes it.
std::vector<uint8_t> mask_;  // scratch: 0 blank, 1 drawn, 2 drawn and reached

void Check(const WormBody& body, Alone& alone, bool crawling, Findings& f, const std::string& where) {
    const WormPose* pose = body.Pose();
    if (!pose) return;
    if (!alone.Draw(body, 32, pose->Cell())) return;
    ++f.samples;
    const int w = alone.w, h = alone.h;
    // The drawn pixels once, with a blank rim so that every pixel has four neighbours.
    const int pw = w + 2;
    mask_.assign(static_cast<size_t>(pw * (h + 2)), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask_[static_cast<size_t>((y + 1) * pw + x + 1)] = alone.Drawn(x, y) ? 1 : 0;
    auto drawn = [&](int x, int y) { return mask_[static_cast<size_t>((y + 1) * pw + x + 1)] != 0; };
    int regions = 0, edge = 0, edgeLight = 0, dome = 0, domeArea = 0;
    const Vec2 headAt = pose->Point(pose->Places().front());
    const float domeRadius = 0.3f * pose->Cell();
    std::vector<std::pair<int, int>> stack, border;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!drawn(x, y)) continue;
            uint32_t p = alone.Pixel(x, y);
            int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            bool onEdge = !drawn(x - 1, y) || !drawn(x + 1, y) || !drawn(x, y - 1) || !drawn(x, y + 1);
            if (onEdge && crawling && pose->Swallowed() &&
                Dist(alone.Board(x, y), pose->Point(*pose->Swallowed())) < 0.48f * pose->Cell())
                onEdge = false;  // under the portal's disc
            if (onEdge) {
                ++edge;
                border.push_back({x, y});
                // The outline is #2B2340; a light edge pixel is body showing without it.
                if (r + g + b > 3 * 120) ++edgeLight;
            }
            if (mask_[static_cast<size_t>((y + 1) * pw + x + 1)] == 2) continue;  // seen
            ++regions;
            stack.push_back({x, y});
            mask_[static_cast<size_t>((y + 1) * pw + x + 1)] = 2;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                // Pixels that touch at a corner are one piece to the eye.
                const int dx[8] = {1, -1, 0, 0, 1, 1, -1, -1}, dy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
                for (int k = 0; k < 8; ++k) {
                    uint8_t& m = mask_[static_cast<size_t>((cy + dy[k] + 1) * pw + cx + dx[k] + 1)];
                    if (m == 1) m = 2, stack.push_back({cx + dx[k], cy + dy[k]});
                }
            }
        }
    // The head's dome: the pixels within its radius of the head's middle.
    {
        float cx = (headAt.x - alone.origin.x) * alone.scale, cy = (alone.origin.y - headAt.y) * alone.scale,
              rr = domeRadius * alone.scale;
        for (int y = std::max(0, static_cast<int>(cy - rr) - 1);
             y < std::min(h, static_cast<int>(cy + rr) + 2); ++y)
            for (int x = std::max(0, static_cast<int>(cx - rr) - 1);
                 x < std::min(w, static_cast<int>(cx + rr) + 2); ++x)
                if (Dist(alone.Board(x, y), headAt) < domeRadius) ++domeArea, dome += drawn(x, y);
    }
    if (regions == 0 && crawling) {  // all inside the exit
        --f.samples;
        return;
    }
    if (regions != 1) {
        ++f.pieces, f.Note(where + ": " + std::to_string(regions) + " regions");
        f.firsts.emplace("pieces", where + ": " + std::to_string(regions) + " regions");
    }
    // A pixel or two of a rasterised edge may land on the fill's rim; a gap is many.
    if (edgeLight > std::max(4, edge / 50)) {
        f.firsts.emplace("open", where + ": " + std::to_string(edgeLight) + " of " + std::to_string(edge));
        ++f.open, f.Note(where + ": " + std::to_string(edgeLight) + " of " + std::to_string(edge) +
                         " edge pixels without outline");
    }
    // The farthest pixels are on the edge.
    std::vector<Vec2> line;
    float u0 =
        pose->Swallowed() ? std::max(pose->Places().front(), *pose->Swallowed()) : pose->Places().front();
    float u1 = pose->Places().back() + 0.5f;
    for (float u = u0; u <= u1 + 1e-4f; u += 1.0f / 16) line.push_back(pose->Point(u));
    float limit = 0.6f * pose->Cell() + 1.5f / alone.scale;  // half a pixel's diagonal and rounding
    // (Crawling, the centreline outside the exit may be gone while the shrinking head is drawn.)
    if (line.size() < 2) line.assign(2, pose->Point(u0));
    // Any piece of the line near enough will do: the search starts at the last pixel's (the
    // border's pixels come in rows, mostly near the one before).
    size_t hint = 0;
    for (auto [x, y] : border) {
        Vec2 p = alone.Board(x, y);
        float best = 1e9f;
        const size_t from = hint;
        for (size_t k = 0; k + 1 < line.size() && best > limit; ++k) {
            size_t i = (from + k) % (line.size() - 1);
            Vec2 a = line[i], ab = line[i + 1] - a;
            float len2 = ab.SqrMagnitude();
            float t = len2 > 0 ? std::clamp(((p - a).x * ab.x + (p - a).y * ab.y) / len2, 0.0f, 1.0f) : 0;
            float d = Dist(p, a + ab * t);
            if (d < best) best = d, hint = i;
        }
        if (best > limit) {
            ++f.far,
                f.Note(where + ": a pixel " + std::to_string(best / pose->Cell()) + " cells off the path");
            f.firsts.emplace(
                "far", where + ": a pixel " + std::to_string(best / pose->Cell()) + " cells off the path");
            break;
        }
    }
    // The face: the head's dome drawn whole where the head is.
    if (!crawling && (!body.FaceShown() || dome < domeArea * 0.95)) {
        ++f.faceless, f.Note(where + ": no face");
        f.firsts.emplace("face",
                         where + ": no face, " + std::to_string(dome) + " of " + std::to_string(domeArea));
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kLevelStride =
    4;  // the sanitizers run every fourth level: the same checks, a quarter of the time
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int kLevelStride = 4;
#else
constexpr int kLevelStride = 1;
#endif
#else
constexpr int kLevelStride = 1;
#endif

constexpr int kShards = 4;

// Every shipped level's solution drawn alone at twelve points of each step of the worm (each move,
// each drop however far, each crawl step into the exit): one piece, outlined all round, near its
// path, with a face until the exit takes it. The levels are dealt to kShards tests, which run side
// by side; the sanitizers, three times slower, take every kLevelStride-th level of each.
class WormBodyDrawnAlone : public testing::TestWithParam<int> {};

TEST_P(WormBodyDrawnAlone, EveryShippedSolutionAtTwelvePointsAStep) {
    auto started = std::chrono::steady_clock::now();
    std::string text = ShippedLevelText();
    GameFixture g(text, {{"LevelNow", 0}, {"LevelPlayer", 0}});
    Alone alone;
    Findings f;
    int levels = 0, steps = 0;
    for (int i = GetParam() * kLevelStride; i < g.Map().allLevel; i += kShards * kLevelStride) {
        if (i > 0) {
            InfoPlayer::LevelNow = i;
            g.Map().CreateFromData();
            UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
        }
        g.Settle();
        const DataMap* level = g.Map().CurrentMap();
        ASSERT_TRUE(level);
        ++levels;
        int move = 0;
        // A frame is drawn when the step under way reaches its next twelfth (a step of one cell
        // takes twelve frames; a long drop takes more, and is seen at twelve of them).
        std::vector<rules::Cell> stepCells;
        int twelfth = -1;
        auto sample = [&] {
            WormBody* body = BodyOf(g);
            ASSERT_TRUE(body);
            body->Refresh();
            const WormPose* pose = body->Pose();
            if (!pose || pose->kind() == WormPose::Kind::Rest) return;
            const std::vector<rules::Cell>& cells = g.Map().board.worm;
            if (cells != stepCells) stepCells = cells, twelfth = -1, ++steps;
            int at = std::min(11, static_cast<int>(pose->Progress() * 12));
            if (at <= twelfth) return;
            twelfth = at;
            Check(*body, alone, g.Worm().IsCrawling(), f,
                  "level " + std::to_string(i + 1) + " move " + std::to_string(move));
        };
        for (auto& step : level->hints) {
            if (!g.Map().isGamePlay) break;
            char m = step.d == 3 ? 'R' : step.d == 1 ? 'U' : step.d == 2 ? 'D' : 'L';
            g.Move(m);
            sample();
            for (int frame = 0; frame < 60 * 20 && !ScriptRunner::Settled(); ++frame) {
                g.Frames(1);
                sample();
            }
            ++move;
        }
        EXPECT_TRUE(g.Worm().IsCrawling()) << "level " << i + 1;
        // The crawl into the exit, to its end.
        for (int frame = 0; frame < 60 * 4 && g.Panel() == "panelGamePlay"; ++frame) {
            g.Frames(1);
            sample();
        }
    }
    for (auto& [k, v] : f.firsts) std::printf("%s: %s\n", k.c_str(), v.c_str());
    EXPECT_EQ(f.pieces, 0) << f.first;
    EXPECT_EQ(f.open, 0) << f.first;
    EXPECT_EQ(f.far, 0) << f.first;
    EXPECT_EQ(f.faceless, 0) << f.first;
    // Each step seen at (nearly) all its twelve points: its first frame is the rest before it, and
    // a frame may fall on a twelfth's edge (more often in the sanitizers' slower builds).
    EXPECT_GE(f.samples, steps * 10);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%d levels, %d steps, %d frames drawn alone in %.2f s\n", levels, steps, f.samples, seconds);
}

INSTANTIATE_TEST_SUITE_P(Shard, WormBodyDrawnAlone, testing::Range(0, kShards));

}  // namespace
