// Undo: every accepted move can be taken back, from the gameplay screen and from the lose
// screen, back to exactly the state before it; the history starts afresh with every board.
#include <cstdio>
#include <random>
#include <sstream>

#include "tests/game/game_fixture.h"
#include "tests/game/random_boards.h"
#include "wriggle_solver/model.h"

namespace {

// Everything an undo must give back, as the rules and the hint guide see it.
struct BoardState {
    // Stones and apples are kept in the game's own order, so an undo that restores the same cells
    // in another order counts as a difference.
    Cells worm, stones, apples;
    platform::Vec2 dir{};
    // No list at all and an empty list are different states, and the comparison keeps them apart.
    std::optional<std::vector<int>> support;
    bool isHint = false;
    int countHint = 0;
    bool markerShown = false;
    platform::Vec3 markerPosition{}, markerAngles{};
    // Every member is compared exactly, floats included, so an undo has to put back the stored
    // values and not near ones. A member added here must also be filled in Capture, or it would be
    // equal in any two states.
    bool operator==(const BoardState&) const = default;
};

// Takes copies, so a state kept from before a move does not change with the board. The marker's
// place is read even while it is hidden, so an undo must restore that too.
BoardState Capture(GameFixture& g) {
    BoardState s;
    s.worm = g.WormCells();
    s.stones = g.StoneCells();
    for (auto& p : g.Map().posApple) s.apples.push_back(g.ToCell(p));
    s.dir = g.Worm().dir;
    s.support = g.Worm().listDistanceDown;
    s.isHint = g.Map().isHint;
    s.countHint = g.Map().countHint;
    platform::GameObject* marker = g.Map().imgItemHint.get();
    s.markerShown = marker->ActiveSelf();
    s.markerPosition = marker->LocalPosition();
    s.markerAngles = marker->LocalEuler();
    return s;
}

// The picture each segment shows, head first, by its file: what the body is drawn with.
std::vector<std::string> Pictures(GameFixture& g) {
    std::vector<std::string> out;
    for (auto& part : g.Worm().listPartWorm) {
        const platform::Image* img = part ? part->gameObject().GetComponent<platform::Image>() : nullptr;
        out.push_back(img && img->sprite ? img->sprite->path : "none");
    }
    return out;
}

std::string Describe(const Cells& cells) {
    std::ostringstream o;
    for (auto& c : cells) o << "(" << c.first << "," << c.second << ")";
    return o.str();
}

std::string Describe(const BoardState& s) {
    std::ostringstream o;
    o << "worm " << Describe(s.worm) << " stones " << Describe(s.stones) << " apples " << Describe(s.apples)
      << " dir " << s.dir.x << "," << s.dir.y << " support";
    if (s.support)
        for (int v : *s.support) o << " " << v;
    else
        o << " none";
    o << " hint " << s.isHint << "/" << s.countHint << " marker " << s.markerShown;
    return o.str();
}

Cells FromModel(const std::vector<solver::Cell>& cells) {
    Cells out;
    for (auto& c : cells) out.push_back({c.x, c.y});
    return out;
}

// The model's state after some moves, in the game's terms.
void ExpectSameAsModel(GameFixture& g, const solver::Model& model, int movesPlayed,
                       const std::string& where) {
    // The model plays by the rules without the scene, so this check also catches a board that was
    // already wrong when its state was captured, which comparing two captures would miss.
    EXPECT_EQ(g.WormCells(), FromModel(model.Worm())) << where;
    Cells stones;
    for (auto& s : model.Stones()) stones.push_back({s.cell.x, s.cell.y});
    EXPECT_EQ(g.StoneCells(), stones) << where;
    Cells apples;
    for (auto& p : g.Map().posApple) apples.push_back(g.ToCell(p));
    EXPECT_EQ(apples, FromModel(model.Apples())) << where;
    // Before the first move the heading is the neck-to-head step in board units.
    platform::Vec2 heading = g.Worm().dir * (movesPlayed == 0 ? 1.0f / g.Map().sizeBrick : 1.0f);
    // With a brick size of s, the starting dir is s long and is divided by s to give a step of 1;
    // after a move dir is already one cell long and is taken as it is.
    EXPECT_EQ(heading,
              (platform::Vec2{static_cast<float>(model.Heading().x), static_cast<float>(model.Heading().y)}))
        << where;
    // The support list is compared only once a move has been played. The assert protects the
    // dereference below it, but leaves just this helper; the caller has to look for failures
    // itself.
    if (movesPlayed > 0) {
        ASSERT_TRUE(g.Worm().listDistanceDown.has_value()) << where;
        EXPECT_EQ(*g.Worm().listDistanceDown, model.SupportList()) << where;
    }
}

}  // namespace

// Each board is played forward while its state and a model are stored after every move, then
// undone one move at a time against both. The states show that undo gives back what was there, the
// models that it was right.
TEST(Undo, RandomMovesTakenBackOneByOneRetraceEveryStateToTheStart) {
    // A fixed seed keeps ordinary runs the same; the environment variable replaces it to try other
    // boards.
    unsigned seed = 20261224;
    if (const char* s = std::getenv("WRIGGLE_SEED")) seed = static_cast<unsigned>(std::stoul(s));
    SCOPED_TRACE("seed " + std::to_string(seed) + " (set WRIGGLE_SEED to repeat)");
    std::mt19937 rng(seed);
    int undone = 0, fromLoseScreen = 0;
    for (int trial = 0; trial < 36; ++trial) {
        std::vector<std::string> board = RandomBoard(rng);
        std::string error;
        std::optional<solver::Level> built = solver::LevelFromPicture(board, &error);
        if (!built) continue;  // boards the model refuses
        const solver::Level level = *built;
        // A random line of accepted moves that does not win, stored as the level's hints, so that
        // the hint guide (on in the first level) walks along as far as the moves follow it.
        auto randomMove = [&] { return "LRUD"[std::uniform_int_distribution<int>(0, 3)(rng)]; };
        // One limit serves both calls of extend below, which measure the whole line, so the moves
        // played number at most 12. With a limit of 5 and 3 moves kept from the plan, at most 2
        // are added.
        int wanted = std::uniform_int_distribution<int>(1, 12)(rng);
        // Adds random moves to the line and keeps the model in step with it. The 40 tries bound
        // the search where nearly every direction is refused, so the line may end up shorter than
        // wanted, or even empty.
        auto extend = [&](solver::Model& model, std::string& line) {
            for (int tries = 0; tries < 40 && static_cast<int>(line.size()) < wanted; ++tries) {
                // A lost game ends the line, so a fatal move can only be its last one.
                if (model.GetOutcome() != solver::Outcome::Playing) return;
                char m = randomMove();
                // The move is tried on a copy, so a refused or winning one leaves the model as it
                // was.
                solver::Model next = model;
                if (!next.Play(*solver::MoveFromLetter(m))) continue;     // refused: nothing to take back
                if (next.GetOutcome() == solver::Outcome::Won) continue;  // a win is not taken back
                model = next;
                line += m;
            }
        };
        solver::Model planner(level);
        std::string plan;
        extend(planner, plan);
        // The comma is added once the text is longer than its opening bracket, so an empty plan
        // gives [] and no comma comes first.
        std::string hints = "[";
        for (const solver::HintStep& h : solver::HintsFor(level, *solver::MovesFromLetters(plan)))
            hints += (hints.size() > 1 ? "," : "") + std::string("{\"x\":") + std::to_string(h.x) +
                     ",\"y\":" + std::to_string(h.y) + ",\"d\":" + std::to_string(h.d) + "}";
        hints += "]";
        std::string record = LevelRecord(board, hints);
        // The moves played follow the hints for a while, then go their own way.
        std::string played = plan.substr(0, std::uniform_int_distribution<size_t>(0, plan.size())(rng));
        // Replaying the kept moves brings this model to where they end, so that extend goes on
        // from there. If they already end in a loss, nothing is added.
        solver::Model follower(level);
        for (char m : played) follower.Play(*solver::MoveFromLetter(m));
        extend(follower, played);

        GameFixture g(LevelText({record}));
        g.Settle();
        // Entry k of both lists is the board after k moves, with the start at 0; the undo loop
        // below relies on this.
        std::vector<solver::Model> models{solver::Model(level)};
        std::vector<BoardState> states{Capture(g)};
        std::string moves;
        for (char m : played) {
            solver::Model next = models.back();
            next.Play(*solver::MoveFromLetter(m));
            g.Move(m);
            // The model moves at once but the game animates, so the board must come to rest before
            // its state is captured.
            g.Settle();
            moves += m;
            models.push_back(next);
            states.push_back(Capture(g));
        }
        std::string where = "level " + record + "\nmoves " + moves;
        int n = static_cast<int>(moves.size());
        // One record for each accepted move: a move that the game refused but the model took would
        // show up here.
        ASSERT_EQ(g.Map().undo.Depth(), static_cast<size_t>(n)) << where;
        if (g.Panel() == "panelLose") ++fromLoseScreen;
        // k is the number of moves left after the undo. After three moves it runs 2, 1, 0 and the
        // board is compared with entries 2, 1 and 0.
        for (int k = n - 1; k >= 0; --k) {
            // Nothing settles after the tap, so the checks see the board exactly as the undo
            // leaves it. After a fatal move the first tap is made on the lose screen.
            g.Tap("EventUndo");
            std::string at = where + "\nafter undoing down to " + std::to_string(k) + " moves";
            ASSERT_EQ(g.Panel(), "panelGamePlay") << at;
            ASSERT_TRUE(g.Map().isGamePlay) << at;
            ASSERT_TRUE(g.Worm().CheckPartCanMove()) << at;
            EXPECT_EQ(g.Map().undo.Depth(), static_cast<size_t>(k)) << at;
            EXPECT_EQ(g.Map().MovesMade(), k) << at;
            BoardState now = Capture(g);
            EXPECT_EQ(now, states[static_cast<size_t>(k)]) << at << "\n got  " << Describe(now) << "\n want "
                                                           << Describe(states[static_cast<size_t>(k)]);
            ExpectSameAsModel(g, models[static_cast<size_t>(k)], k, at);
            // Stops at the first wrong state, as the undos after it would start from a board that
            // is already off.
            if (::testing::Test::HasFailure()) return;
            ++undone;
        }
        // Nothing more to take back; the board plays on from the start.
        g.Tap("EventUndo");
        // One tap more than there were moves must leave the starting board untouched.
        EXPECT_EQ(Capture(g), states[0]) << where;
    }
    // Refused boards and empty lines are passed over without an error, so this minimum makes sure
    // that enough undos were really tested; the count from the lose screen has its own below.
    EXPECT_GT(undone, 90);
    std::printf("undo: %d moves taken back; %d boards were undone from the lose screen\n", undone,
                fromLoseScreen);
    EXPECT_GT(fromLoseScreen, 3);
}

TEST(Undo, TheBoardComesBackAtOnceWithoutASlideOrALevelEvent) {
    GameFixture g(LevelText({LevelRecord({".....", "aH..E", "#####"})}));
    g.Seconds(1);
    g.Play("R");
    // Empties the events gathered so far, so the list taken after the undo holds only what the
    // undo itself sent.
    g.analytics.Take();
    platform::Audio::TakePlayed();
    g.Tap("EventUndo");
    EXPECT_EQ(g.WormCells(), (Cells{{1, 1}, {0, 1}}));
    EXPECT_EQ(g.Map().GamePlay->LocalPosition(), (platform::Vec3{0, 0, 0}));
    auto events = g.analytics.Take();
    // Exactly one event: building the board again must not report a level start.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "undo");
    // The level is reported counting from 1, although LevelNow counts from 0.
    EXPECT_EQ(events[0].params, (platform::AnalyticsParams{{"level", 1.0}}));
    // The worm takes the next move at once.
    g.Move('R');
    // The head's cell changes as soon as the move is accepted, so no settle is needed before
    // reading it.
    EXPECT_EQ(g.WormCells()[0], (Cell{2, 1}));
}

// The undo button is faded while there is nothing to take back: at the start, and once every
// move is taken back.
TEST(Undo, TheButtonIsFadedWhileThereIsNothingToUndo) {
    GameFixture g(LevelText({LevelRecord({".....", "aH..E", "#####"})}));
    g.Seconds(1);
    auto alpha = [&] { return g.Find("EventUndo")->GetComponent<platform::Image>()->color->a; };
    EXPECT_LT(alpha(), 0.6f);
    g.Play("R");
    EXPECT_EQ(alpha(), 1.0f);
    g.Tap("EventUndo");
    g.Frames(1);
    EXPECT_LT(alpha(), 0.6f);
}

// Undo in the middle of a move: at the glide, the gravity step, the fall or the landing's eve.
// The move's pending calls never run, the queue behind it is emptied, and the board stands as
// it did before the move.
class UndoDuringAMove : public ::testing::TestWithParam<int> {};

TEST_P(UndoDuringAMove, CancelsItAndRestoresTheBoardBeforeIt) {
    // The step right leaves the ledge: a glide, the gravity step, a fall of one row, a landing.
    GameFixture g(LevelText({LevelRecord({"H....E", "a.....", "##.###"})}));
    g.Settle();
    BoardState before = Capture(g);
    const std::vector<std::string> pictures = Pictures(g);
    g.Move('R');
    g.engine.PushInput({platform::InputEvent::Kind::KeyDown, {}, platform::Key::Right});  // queued
    g.Frames(GetParam());
    ASSERT_TRUE(g.Map().isGamePlay);
    ASSERT_FALSE(g.Worm().CheckPartCanMove());
    platform::Audio::TakePlayed();
    g.Tap("EventUndo");
    EXPECT_EQ(Capture(g), before) << Describe(Capture(g));
    // In the very frame of the undo the segments show their head, bend and tail pictures again.
    EXPECT_EQ(Pictures(g), pictures);
    EXPECT_EQ(g.Map().undo.Depth(), 0u);
    EXPECT_EQ(g.Map().MovesMade(), 0);
    EXPECT_FALSE(g.Worm().HasKeptMove());
    EXPECT_TRUE(g.Worm().CheckPartCanMove());
    g.Seconds(1.5f);
    EXPECT_EQ(Capture(g), before) << Describe(Capture(g));
    for (const std::string& clip : platform::Audio::TakePlayed()) EXPECT_NE(clip, "drop");
    g.Move('R');  // the worm takes the next move at once
    EXPECT_EQ(g.WormCells()[0], (Cell{1, 2}));
}

// Frames after the move: the glide (the gravity step falls due at frame 12), the fall, its end.
INSTANTIATE_TEST_SUITE_P(Undo, UndoDuringAMove, ::testing::Values(1, 6, 13, 17, 21));

TEST(Undo, BetweenADeathAndTheLoseCardTheUndoKeysTakeTheFatalMoveBack) {
    for (platform::Key key : {platform::Key::Z, platform::Key::Backspace}) {
        GameFixture g(LevelText({LevelRecord({"aH^.E", "#####"})}));
        g.Settle();
        g.Move('R');
        ASSERT_TRUE(g.StepUntil([&] { return !g.Map().isGamePlay; }));
        g.Frames(30);  // the lose card is due two seconds after the death
        ASSERT_EQ(g.Panel(), "panelGamePlay");
        g.engine.PushInput({platform::InputEvent::Kind::KeyDown, {}, key});
        g.Frames(1);
        EXPECT_EQ(g.WormCells(), (Cells{{1, 1}, {0, 1}})) << platform::KeyName(key);
        EXPECT_TRUE(g.Map().isGamePlay);
        g.Seconds(3);
        EXPECT_EQ(g.Panel(), "panelGamePlay");
    }
}

TEST(Undo, TheLoseScreenGoesAndTheWormStandsBeforeTheFatalMove) {
    GameFixture g(LevelText({LevelRecord({"aH^.E", "#####"})}));
    g.Settle();
    const std::vector<std::string> pictures = Pictures(g);
    g.Play("R");
    ASSERT_EQ(g.Panel(), "panelLose");
    ASSERT_NE(g.Find("bgWin/EventUndo"), nullptr);
    g.Tap("bgWin/EventUndo");
    EXPECT_EQ(g.Panel(), "panelGamePlay");
    EXPECT_EQ(g.WormCells(), (Cells{{1, 1}, {0, 1}}));
    EXPECT_EQ(Pictures(g), pictures);
    EXPECT_TRUE(g.Map().isGamePlay);
    // No lose screen follows later: what the fatal move set going ended with it.
    g.Seconds(3);
    EXPECT_EQ(g.Panel(), "panelGamePlay");
}

// Every way to a new board leaves nothing to take back.
struct FreshBoardCase {
    const char* name;
    // Called with one move in the history; it must leave a new board up, or one that a settle will
    // finish.
    std::function<void(GameFixture&)> build;
};
// GoogleTest finds this by the type's namespace and prints the case by name, as it has no readable
// form for the function inside.
void PrintTo(const FreshBoardCase& c, std::ostream* os) {
    *os << c.name;
}
class FreshBoard : public ::testing::TestWithParam<FreshBoardCase> {};

TEST_P(FreshBoard, ClearsTheHistory) {
    GameFixture g(
        LevelText({LevelRecord({".....", "aH..E", "#####"}), LevelRecord({".....", "aH..E", "#####"}),
                   LevelRecord({".....", "aH..E", "#####"})}));
    g.Settle();
    g.Play("R");
    // Makes sure there is something to clear, or the zero below would prove nothing.
    ASSERT_EQ(g.Map().undo.Depth(), 1u);
    GetParam().build(g);
    g.Settle();
    EXPECT_EQ(g.Map().undo.Depth(), 0u);
    EXPECT_EQ(g.Map().MovesMade(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Undo, FreshBoard,
    ::testing::Values(FreshBoardCase{"Replay", [](GameFixture& g) { g.Tap("BtnReplayInGame"); }},
                      FreshBoardCase{"LevelSelect",
                                     [](GameFixture& g) {
                                         // The level chosen is the one already being played, so
                                         // the history must be cleared even when the same board
                                         // comes back.
                                         g.Tap("EventHome");
                                         g.Tap("EventBtnPlay");
                                         g.Frames(2);
                                         g.Tap("ItemSelectLevel/0");
                                     }},
                      FreshBoardCase{"NextLevel",
                                     [](GameFixture& g) {
                                         // The test has already moved once, to (2,1); two more
                                         // steps reach the exit at (4,1).
                                         g.Play("RR");
                                         g.Seconds(4);  // the way on appears after 3.5 s
                                         g.Tap("btnNextLevel");
                                         g.Seconds(2);  // the gems fly, then the next board
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Undo, NotOfferedAfterAWin) {
    GameFixture g(
        LevelText({LevelRecord({".....", "aH.E.", "#####"}), LevelRecord({".....", "aH..E", "#####"})}));
    g.Settle();
    g.Play("R");
    // Move does not wait for the worm, so the test can catch it on its way into the exit.
    g.Move('R');
    // Play is over as soon as the worm starts into the exit, well before the win card; that gap is
    // where the undo is tapped.
    g.StepUntil([&] { return !g.Map().isGamePlay; });
    ASSERT_TRUE(g.Worm().IsCrawling());
    g.Tap("EventUndo");  // during the crawl into the exit
    // Both moves are still recorded, so the tap took nothing back.
    EXPECT_EQ(g.Map().undo.Depth(), 2u);
    g.Seconds(2.5f);
    EXPECT_EQ(g.Panel(), "panelWin");
    EXPECT_EQ(g.Find("EventUndo"), nullptr);
}

TEST(Undo, TheHistoryKeepsTheLatestTenThousandRecords) {
    UndoHistory h;
    // With a capacity of C, records 0 to C+4 go in and the five oldest, 0 to 4, drop out. The
    // first one popped is therefore C+4 and the last one 5.
    for (int i = 0; i < static_cast<int>(UndoHistory::kCapacity) + 5; ++i) {
        BoardRecord r;
        r.moves = i;
        h.Push(r);
    }
    EXPECT_EQ(h.Depth(), UndoHistory::kCapacity);
    EXPECT_EQ(h.Pop()->moves, static_cast<int>(UndoHistory::kCapacity) + 4);
    int oldest = -1;
    while (auto r = h.Pop()) oldest = r->moves;
    EXPECT_EQ(oldest, 5);
    EXPECT_FALSE(h.Pop().has_value());
}

namespace {
struct Rect {
    platform::Vec2 lo, hi;
    // The comparisons are strict, so rectangles that only share an edge do not overlap: 0 to 10
    // and 10 to 20 are clear of each other.
    bool Overlaps(const Rect& o) const {
        return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y;
    }
};
Rect WorldRect(const platform::GameObject& o) {
    platform::Vec2 c[4];
    o.WorldCorners(c);
    Rect r{c[0], c[0]};
    for (auto& p : c) {
        r.lo = {std::min(r.lo.x, p.x), std::min(r.lo.y, p.y)};
        r.hi = {std::max(r.hi.x, p.x), std::max(r.hi.y, p.y)};
    }
    return r;
}
// The undo control of the shown screen is clear of every other control and of the banner.
void ExpectUndoClear(GameFixture& g) {
    platform::GameObject* undo = g.Find("EventUndo");
    ASSERT_NE(undo, nullptr);
    Rect u = WorldRect(*undo);
    platform::ForEachShownInDrawOrder(g.engine, [&](platform::GameObject& o) {
        if (&o == undo || !o.GetComponent<platform::PointerTarget>() ||
            !o.GetComponent<platform::PointerTarget>()->TakesPresses() ||
            o.GetComponent<platform::InputBlocker>())
            return;
        if (o.name == game_names::kBoardArea) return;  // the board's swipe area: checked below
        EXPECT_FALSE(u.Overlaps(WorldRect(o))) << "the undo control covers " << o.Path();
    });
    platform::GameObject* banner = g.engine.Find("HouseAds/banner");
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(banner->ActiveInHierarchy());
    EXPECT_FALSE(u.Overlaps(WorldRect(*banner))) << "the undo control lies under the banner";
    EXPECT_GE(u.lo.y, -platform::kCanvasHeight / 2);
}
}  // namespace

TEST(Undo, TheControlsStandClearOfTheOtherControlsAndTheBanner) {
    platform::HouseAdsSettings ads;
    ads.loadSeconds = 0.1f;
    GameFixture g(LevelText({LevelRecord({".....", "aH..E", "#####"}), LevelRecord({"aH^.E", "#####"})}), {},
                  &ads);
    g.Seconds(1);  // the banner has loaded
    ExpectUndoClear(g);
    // Below the board's area, so that a swipe near the board's foot never lands on it.
    EXPECT_LE(WorldRect(*g.Find("EventUndo")).hi.y, WorldRect(*g.Find(game_names::kBoardArea)).lo.y);
    // Counting from 0, this is the second board, where one step right is fatal and brings up the
    // lose screen.
    InfoPlayer::LevelNow = 1;
    g.Map().CreateFromData();
    g.Settle();
    g.Play("R");
    g.Seconds(1.2f);
    // An interstitial may have come up with the lose screen; it is closed so that the card's
    // controls can be measured.
    if (g.Find("CloseAd")) g.Tap("CloseAd");
    ASSERT_EQ(g.Panel(), "panelLose");
    g.Seconds(0.6f);  // the card has popped in
    ExpectUndoClear(g);
}
