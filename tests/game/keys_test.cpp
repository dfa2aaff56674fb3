// The keyboard and the pad everywhere: keys press the controls that each screen binds them to,
// on the topmost screen or cover only; and moves by key, pad or swipe made while the worm is busy
// are queued and played in order when control returns, never after a screen change.
#include <fstream>
#include <sstream>

#include "app/game/layout/controls.h"
#include "levels/daily.h"
#include "platform/core/input.h"
#include "screens/event_ani_money.h"
#include "screens/panel_home.h"
#include "screens/panel_win.h"
#include "screens/select_level.h"
#include "tests/game/game_fixture.h"

using platform::Key;

namespace {

// Only the key down is sent, with no matching key up, and one frame is stepped so that the engine
// has handled it on return. A check straight after sees the result of that single frame. Effects
// that take longer need their own wait.
void Press(GameFixture& g, Key k) {
    g.engine.PushInput({platform::InputEvent::Kind::KeyDown, {}, k});
    g.Frames(1);
}

// Three short levels: a worm two steps from the exit, a thorn right in front, and one more.
std::string Levels() {
    // Row 0 is the wall line, so the worm lies in row 1 with its head at (1, 1). On the first and
    // third boards "RRR" takes the head through 2 and 3 to the exit at x = 4. On the second a
    // single "R" ends on the thorn at (2, 1). The helpers below rely on these counts.
    return LevelText({LevelRecord({".....", "aH..E", "#####"}), LevelRecord({"aH^.E", "#####"}),
                      LevelRecord({".....", "aH..E", "#####"})});
}

}  // namespace

// ---------------------------------------------------------------- keys press controls

struct KeyCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    // Runs on a board that has settled in for half a second. An empty function leaves the key to
    // act on the board itself.
    std::function<void(GameFixture&)> before;  // brings the screen up
    Key key;
    // Called one frame after the key, so a case whose effect takes time steps further frames
    // before it looks.
    std::function<void(GameFixture&)> check;  // what the key did
};
// GoogleTest finds this by argument type and prints the name when a case fails. Without it the
// parameter would be shown as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}
class KeysPress : public ::testing::TestWithParam<KeyCase> {};

// House ads run here instead of the scripted ones, so an interstitial really covers the screen and
// takes input. That is why the lose and win helpers look for a "CloseAd" control before they check
// the panel.
TEST_P(KeysPress, TheControlTheScreenBindsThemTo) {
    platform::HouseAdsSettings ads = QuickAds();
    GameFixture g(Levels(), {}, &ads);
    g.Seconds(0.5f);  // the board has slid in and the ads have loaded
    GetParam().before(g);
    Press(g, GetParam().key);
    GetParam().check(g);
}

namespace {
// LevelNow counts from 0, so 1 is the board with the thorn. It is read when the board is built,
// hence the CreateFromData call after it. ASSERT_EQ returns from the enclosing function on
// failure, which is why this helper is void. It ends the helper only, and the calling test carries
// on.
void OnLoseScreen(GameFixture& g) {
    InfoPlayer::LevelNow = 1;
    g.Map().CreateFromData();
    g.Settle();
    g.Play("R");
    g.Seconds(1.2f);
    if (g.Find("CloseAd")) g.Tap("CloseAd");  // the lose screen's interstitial
    ASSERT_EQ(g.Panel(), "panelLose");
}
// Needs the first board, which the fixture starts on: three moves right reach its exit. Play
// settles the board after each move, so none of them is queued.
void OnWinScreen(GameFixture& g) {
    g.Play("RRR");
    g.Seconds(1.2f);
    if (g.Find("CloseAd")) g.Tap("CloseAd");
    ASSERT_EQ(g.Panel(), "panelWin");
    g.Seconds(3.5f);  // the way on appears
}
void OnLevelSelect(GameFixture& g) {
    // Just three records are loaded. The raised count gives the selection a second page, which the
    // paging cases turn to, and it is set before the selection opens.
    g.Map().allLevel = 20;
    g.Tap("EventHome");
    g.Tap("EventBtnPlay");
    g.Seconds(0.1f);
}
// Reads the running count of board builds. A caller keeps the value and compares it with a later
// one to learn how many boards were built in between.
int BuildsAfter(GameFixture& g) {
    return g.Map().BuildCount();
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysPress,
    ::testing::Values(
        KeyCase{"EscapeOnTheBoardGoesHome", [](GameFixture&) {}, Key::Escape,
                [](GameFixture& g) { EXPECT_EQ(g.Panel(), "panelHome"); }},
        KeyCase{"RReplaysAsTheButtonDoes", [](GameFixture& g) { g.Play("R"); }, Key::R,
                [](GameFixture& g) {
                    // The move right had put the head at (2, 1). Being back at (1, 1) shows that
                    // the board was set up again.
                    EXPECT_EQ(g.WormCells()[0], (Cell{1, 1}));
                    EXPECT_EQ(ManagerAds::ins->interstitialRequests, 1);  // the replay's, paced as ever
                }},
        KeyCase{"HAsksForTheHintVideo", [](GameFixture&) {}, Key::H,
                [](GameFixture&) { EXPECT_EQ(ManagerAds::ins->rewardedRequests, 1); }},
        KeyCase{"ZUndoes", [](GameFixture& g) { g.Play("R"); }, Key::Z,
                [](GameFixture& g) {
                    EXPECT_EQ(g.WormCells()[0], (Cell{1, 1}));
                }},
        KeyCase{"BackspaceUndoes", [](GameFixture& g) { g.Play("R"); }, Key::Backspace,
                [](GameFixture& g) {
                    EXPECT_EQ(g.WormCells()[0], (Cell{1, 1}));
                }},
        KeyCase{"EnterPlaysFromHome", [](GameFixture& g) { g.Tap("EventHome"); }, Key::Enter,
                [](GameFixture& g) {
                    // The change from home to the board takes time, so the panel is checked after
                    // the wait and not in the frame of the key.
                    g.Seconds(1.1f);
                    EXPECT_EQ(g.Panel(), "panelGamePlay");
                }},
        KeyCase{"EscapeClosesTheSettings",
                [](GameFixture& g) {
                    g.Tap("EventHome");
                    g.Tap("OpenCloseSetting");
                    g.Seconds(1.1f);
                },
                Key::Escape,
                [](GameFixture& g) {
                    // The open flag must drop in the frame of the key, while home stays the shown
                    // panel: Escape closes the settings and does nothing more.
                    EXPECT_FALSE(g.Find("panelHome")->GetComponent<PanelHome>()->isOpenSetting);
                    EXPECT_EQ(g.Panel(), "panelHome");
                }},
        KeyCase{"SpaceDoesNotPlayThroughTheOpenSettings",
                [](GameFixture& g) {
                    g.Tap("EventHome");
                    g.Tap("OpenCloseSetting");
                    g.Seconds(1.1f);
                },
                Key::Space,
                [](GameFixture& g) {
                    // The same wait after which EnterPlaysFromHome finds the board. A press that
                    // leaked through to the play button would have changed the panel by now.
                    g.Seconds(1.1f);
                    EXPECT_EQ(g.Panel(), "panelHome");
                }},
        KeyCase{"EscapeClosesTheShop", [](GameFixture& g) { g.Tap("OpenShop"); }, Key::Escape,
                [](GameFixture& g) { EXPECT_EQ(g.Panel(), "panelHome"); }},
        KeyCase{"EscapeLeavesTheLevelSelection", OnLevelSelect, Key::Escape,
                [](GameFixture& g) { EXPECT_EQ(g.Panel(), "panelHome"); }},
        KeyCase{"RightPagesTheLevelSelection", OnLevelSelect, Key::Right,
                [](GameFixture& g) { EXPECT_EQ(g.Find("strip")->GetComponent<SwipPage>()->currentPage, 2); }},
        KeyCase{"TheRightShoulderPagesTheLevelSelection", OnLevelSelect, Key::PageDown,
                [](GameFixture& g) { EXPECT_EQ(g.Find("strip")->GetComponent<SwipPage>()->currentPage, 2); }},
        KeyCase{"EnterRetriesAfterALoss", OnLoseScreen, Key::Enter,
                [](GameFixture& g) {
                    EXPECT_EQ(g.Panel(), "panelGamePlay");
                    // An empty undo history tells a retry from an undo: the board is built afresh,
                    // with no move left to take back.
                    EXPECT_EQ(g.Map().undo.Depth(), 0u);
                }},
        KeyCase{"ZUndoesTheFatalMove", OnLoseScreen, Key::Z,
                [](GameFixture& g) {
                    EXPECT_EQ(g.Panel(), "panelGamePlay");
                    // The fatal move went from (1, 1) onto the thorn at (2, 1). Undo takes back
                    // just that move and returns to play.
                    EXPECT_EQ(g.WormCells()[0], (Cell{1, 1}));
                }},
        KeyCase{"EnterTakesTheWayOnAfterAWin", OnWinScreen, Key::Enter,
                [](GameFixture& g) {
                    // Read one frame after Enter, so the build counted below is one that comes
                    // later, during the two seconds. Exactly one more is wanted: a way on taken
                    // twice would add two.
                    int before = BuildsAfter(g);
                    g.Seconds(2);  // the gems fly, then the next board
                    EXPECT_EQ(g.Panel(), "panelGamePlay");
                    EXPECT_EQ(g.Map().BuildCount(), before + 1);
                }},
        KeyCase{"EscapeClosesAnAdOnceItsCloseControlShows",
                [](GameFixture& g) {
                    ManagerAds::ins->ShowInterstitial([] {});
                    g.Frames(1);
                    Press(g, Key::Escape);  // too early: the close control is not shown yet
                    EXPECT_TRUE(g.engine.Find("HouseAds/ad")->ActiveInHierarchy());
                    // Passes the second after which the close control shows, so that the Escape
                    // under test finds something to press.
                    g.Seconds(1.1f);
                },
                Key::Escape,
                [](GameFixture& g) {
                    g.Frames(1);
                    // The ad's object stays in the scene after it closes, so it is looked up by
                    // its full path and asked whether it is active.
                    EXPECT_FALSE(g.engine.Find("HouseAds/ad")->ActiveInHierarchy());
                    EXPECT_EQ(g.Panel(), "panelGamePlay");  // the ad took the key, not the board
                }},
        KeyCase{"TheGemFlightTakesKeys",
                [](GameFixture&) {
                    // No frame is stepped here, so Escape arrives in the flight's first frame. On
                    // a bare board the same key goes home, as the first case shows, so staying on
                    // the board proves that the flight took it.
                    EventAniMoney::instance->RunAniMoney({0, 0, 0}, [](bool) {});
                },
                Key::Escape, [](GameFixture& g) { EXPECT_EQ(g.Panel(), "panelGamePlay"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- kept moves

TEST(KeptMove, KeysWhileTheWormIsBusyArePlayedInTheOrderMade) {
    // A ledge: the first step right drops the worm a row; up then right must play as typed.
    GameFixture g(LevelText({LevelRecord({"......E", "aH.....", "##..###", "##.####", "#######"})}));
    g.Settle();
    Press(g, Key::Right);
    // The test means something only if the worm is still busy one frame after the first press.
    // Otherwise the next keys would be played directly and never queued.
    ASSERT_FALSE(g.Worm().CheckPartCanMove());
    Press(g, Key::Right);  // busy: queued
    Press(g, Key::Up);
    Press(g, Key::Right);
    // Three and not four: the first press found the worm free and was played at once.
    EXPECT_EQ(g.Worm().QueuedMoves(), 3u);
    g.Settle();
    EXPECT_FALSE(g.Worm().HasKeptMove());
    EXPECT_EQ(g.Map().MovesMade(), 4);
    // The head starts at (1, 3), goes right to (2, 3) and (3, 3), drops to (3, 2) over the gap,
    // climbs back to (3, 3) and steps right to (4, 3). If the queued "up" were played before the
    // fall, the head would end a row higher.
    EXPECT_EQ(g.WormCells()[0], (Cell{4, 3}));
}

TEST(KeptMove, ARefusedQueuedMoveIsDroppedAndTheNextTried) {
    GameFixture g(Levels());
    g.Settle();
    Press(g, Key::Right);
    Press(g, Key::Left);  // into the neck: refused when its turn comes
    Press(g, Key::Right);
    g.Settle();
    // The first step leaves the head at (2, 1) with the neck at (1, 1), so left is blocked. The
    // last press then takes the head to (3, 1). The count of two below shows that a refused move
    // is not counted as made.
    EXPECT_EQ(g.WormCells()[0], (Cell{3, 1}));
    EXPECT_EQ(g.Map().MovesMade(), 2);
}

TEST(KeptMove, TheQueueHoldsSixtyFourMoves) {
    // Wide enough that the worm, starting at x = 1, cannot reach the far side with the 100 presses
    // made. The exit sits a row above the worm's path, so the level is not won while the queue
    // drains.
    const int width = 200;
    GameFixture g(LevelText({LevelRecord(
        {std::string(width - 1, '.') + "E", "aH" + std::string(width - 2, '.'), std::string(width, '#')})}));
    g.Settle();
    for (int i = 0; i < 100; ++i) Press(g, i % 2 ? Key::Right : Key::D);  // a new press every frame
    // A hundred presses in a hundred frames come faster than the worm can play them. The queue
    // fills and the surplus presses are lost.
    EXPECT_EQ(g.Worm().QueuedMoves(), WormManager::kMoveQueueCapacity);
    // Some moves were already played while the keys went in. Taking the count here leaves just the
    // queued ones to be measured.
    int made = g.Map().MovesMade();
    // Draining the queue gets 30 seconds, since Settle gives up after 20. The result is not
    // checked here because the count below would come out short on a timeout. Settle then waits
    // for the last move, which has left the queue but may still be playing.
    g.StepUntil([&] { return !g.Worm().HasKeptMove(); }, 30);
    g.Settle();
    EXPECT_EQ(g.Map().MovesMade(), made + static_cast<int>(WormManager::kMoveQueueCapacity));
}

// The end of play empties the queue: the moves were meant for a board that is over.
TEST(KeptMove, ADeathOrAWinEmptiesTheQueue) {
    // The thorn is one step away and the exit two, so play ends after one or two moves. At least
    // two of the four presses are then left over.
    for (const char* row : {"aH^..", "aH.E."}) {
        GameFixture g(LevelText({LevelRecord({".....", row, "#####"})}));
        g.Settle();
        Press(g, Key::Right);
        Press(g, Key::Right);  // queued: onto the thorn or into the exit
        Press(g, Key::Right);
        Press(g, Key::Right);
        ASSERT_TRUE(g.StepUntil([&] { return !g.Map().isGamePlay; })) << row;
        g.Frames(2);
        EXPECT_FALSE(g.Worm().HasKeptMove()) << row;
        EXPECT_LE(g.Map().MovesMade(), 2) << row;
        // Half a second more, in which a move that had survived would push the head off the thorn
        // at (2, 1).
        g.Frames(30);
        if (row[2] == '^') {
            EXPECT_EQ(g.WormCells()[0], (Cell{2, 1})) << "the dead worm stays on the thorn";
        }
    }
}

// The shipped level with the longest stored solution, typed at ten keys a second from its hints.
TEST(KeptMove, ASolutionTypedAtTenKeysASecondWins) {
    std::ifstream in(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json");
    std::stringstream ss;
    ss << in.rdbuf();
    auto parsed = solver::ReadLevelText(ss.str());
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    // Starts from record 0, which must hold a level because its hints are the first measured
    // against. A later record replaces it only if it has strictly more hints, so the first of
    // equals wins.
    size_t longest = 0;
    for (size_t i = 0; i < parsed.records.size(); ++i)
        if (parsed.records[i].level &&
            parsed.records[i].level->hints.size() > parsed.records[longest].level->hints.size())
            longest = i;
    const solver::Level& level = *parsed.records[longest].level;
    // The index is written to the store before the scene loads, so the fixture opens straight on
    // this level. The ASSERT on CurrentMapIndex confirms it, since the hints would make no sense
    // on another board.
    GameFixture g(ss.str(),
                  {{"LevelNow", static_cast<int>(longest)}, {"LevelPlayer", static_cast<int>(longest)}});
    g.Settle();
    ASSERT_EQ(g.Map().CurrentMapIndex(), static_cast<int>(longest));
    for (auto& step : level.hints) {
        auto move = solver::MoveFromHintCode(step.d);
        ASSERT_TRUE(move);
        Key k = *move == rules::Move::Left    ? Key::Left
                : *move == rules::Move::Right ? Key::Right
                : *move == rules::Move::Up    ? Key::Up
                                              : Key::Down;
        Press(g, k);
        // With the frame stepped by Press this makes six frames a key, a tenth of a second at 60
        // frames a second. Keys arrive before earlier moves have finished, so much of the solution
        // passes through the queue.
        g.Frames(5);
    }
    // The worm crawls once it has reached the exit, so this is the sign of a win. The time allows
    // for moves still queued after the last key.
    ASSERT_TRUE(g.StepUntil([&] { return g.Worm().IsCrawling(); }, 30)) << "level index " << longest;
    // Equal counts show that no press was lost, refused or played twice on the way.
    EXPECT_EQ(g.Map().MovesMade(), static_cast<int>(level.hints.size()));
}

TEST(KeptMove, ASwipeWhileTheWormIsBusyIsKeptToo) {
    GameFixture g(Levels());
    g.Settle();
    g.Move('R');
    // Mostly sideways, so it reads as a move right. Move stepped a single frame, so the worm is
    // still busy with its first step. Played in turn, the two moves take the head from 1 to 3.
    g.Swipe({0, 200}, {140, 10});
    g.Settle();
    g.Settle();
    EXPECT_EQ(g.WormCells()[0], (Cell{3, 1}));
}

TEST(KeptMove, TheOnScreenArrowsStillDropAPressWhileBusy) {
    GameFixture g(Levels());
    g.Settle();
    g.Move('R');
    g.Move('R');
    // Checked before settling, while a kept press would still be waiting. The head then ends at
    // (2, 1), one step from its start, where a key or a swipe would have brought it to (3, 1).
    EXPECT_FALSE(g.Worm().HasKeptMove());
    g.Settle();
    g.Settle();
    EXPECT_EQ(g.WormCells()[0], (Cell{2, 1}));
}

// A kept move is never played on another board or screen than the one it was made on.
struct ScreenChangeCase {
    const char* name;
    std::function<void(GameFixture&)> change;
    // Empty for a change that ends away from the board, where the head's cell is not checked.
    std::optional<Cell> head;  // where the head stands after it, when a board is shown
};
void PrintTo(const ScreenChangeCase& c, std::ostream* os) {
    *os << c.name;
}
class KeptMoveAfterAChange : public ::testing::TestWithParam<ScreenChangeCase> {};

TEST_P(KeptMoveAfterAChange, IsDropped) {
    GameFixture g(Levels());
    g.Settle();
    Press(g, Key::Right);
    Press(g, Key::Right);  // kept
    // Guards the test's premise: with nothing kept, the later check that the queue is empty would
    // pass without proving anything.
    ASSERT_TRUE(g.Worm().HasKeptMove());
    GetParam().change(g);
    // Long enough for a surviving move to be played. It would show as a head one cell further
    // right than expected.
    g.Seconds(2);
    EXPECT_FALSE(g.Worm().HasKeptMove());
    if (GetParam().head) {
        EXPECT_EQ(g.WormCells()[0], *GetParam().head);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeptMoveAfterAChange,
    ::testing::Values(
        ScreenChangeCase{"Replay", [](GameFixture& g) { g.Tap("BtnReplayInGame"); }, Cell{1, 1}},
        ScreenChangeCase{"Home", [](GameFixture& g) { g.Tap("EventHome"); }, std::nullopt},
        ScreenChangeCase{"HomeAndBackToTheSameLevel",
                         [](GameFixture& g) {
                             g.Tap("EventHome");
                             g.Tap("PlayNow");
                             g.Seconds(1.1f);
                         },
                         Cell{1, 1}},
        ScreenChangeCase{"ShopAndBack",
                         [](GameFixture&) {
                             // No frame runs between the two calls, so the queue has to be emptied
                             // by the panel change itself. The board is not rebuilt: the first
                             // move stands at (2, 1), and only the kept one is gone.
                             UiManager::instance->LoadPanel(UiManager::instance->panelShop.get());
                             UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
                         },
                         Cell{2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the controls table

namespace {

using layout::ControlScreen;

// Works on the first and third boards, where "RRR" wins, but not on the one with the thorn.
// Callers that want another kind of win screen set the level count before calling.
void ShowWinCard(GameFixture& g) {
    g.Settle();
    g.Play("RRR");
    g.Seconds(1.2f);
    if (g.Find("CloseAd")) g.Tap("CloseAd");  // the win screen's interstitial
    ASSERT_EQ(g.Panel(), "panelWin");
    g.Seconds(3.5f);  // the way on appears
}

// Brings up the screen where a row's keys act.
void ShowScreen(GameFixture& g, ControlScreen screen) {
    // Each case starts from the board that the fixture opens on, and leaves its screen ready for
    // one key press.
    switch (screen) {
        case ControlScreen::Board:
        case ControlScreen::Everywhere:
            g.Settle();
            g.Play("R");  // a move to take back
            break;
        case ControlScreen::Home:
            g.Tap("EventHome");
            g.Seconds(0.1f);
            break;
        case ControlScreen::Settings:
            g.Tap("EventHome");
            g.Tap("OpenCloseSetting");
            g.Seconds(1.1f);
            break;
        case ControlScreen::Calendar:
            // A fixed date keeps the months shown independent of the day the test runs. It is
            // shared state that outlives the fixture, so the calling test puts it back.
            daily::SetToday(daily::Date{2027, 3, 10});
            g.Tap("EventHome");
            g.Tap("EventOpenCalendar");
            g.Tap("EventPrevMonth");  // February: both month steps are shown
            break;
        case ControlScreen::LevelSelect:
            // More levels than OnLevelSelect uses, because here a page is needed on both sides of
            // the one shown.
            g.Map().allLevel = 60;
            g.Tap("EventHome");
            g.Tap("EventBtnPlay");
            g.Seconds(0.1f);
            g.Tap("btnNext");  // the second of several pages: both page steps are shown
            g.Seconds(0.6f);
            break;
        case ControlScreen::Win:
            ShowWinCard(g);
            break;
        case ControlScreen::LastWin:
            // With a count of one, the board being played is the last level, so its win has no
            // next level to offer.
            g.Map().allLevel = 1;
            ShowWinCard(g);
            break;
        case ControlScreen::AllDone:
            g.Map().allLevel = 2;
            // Indices count from 0, so with two levels this is one past the last. The first and
            // third records share a picture, which keeps "RRR" a winning line.
            InfoPlayer::LevelNow = 2;
            g.Map().CreateFromData();
            UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
            ShowWinCard(g);
            ASSERT_NE(g.Find("popupAllDone"), nullptr);
            break;
        case ControlScreen::SkinOffer:
            ShowWinCard(g);
            // The popup is switched on directly, which spares the test the wins that would fill
            // the bar.
            g.engine.Find("Canvas/panelWin")
                ->GetComponent<PanelWin>()
                ->popupGetSkin->SetActive(true);  // a full bar
            break;
        case ControlScreen::Lose:
            OnLoseScreen(g);
            break;
        case ControlScreen::Shop:
            g.Tap("OpenShop");
            break;
        case ControlScreen::Ads:
            ManagerAds::ins->ShowInterstitial([] {});
            g.Seconds(1.1f);  // its close control shows after a second
            break;
    }
}

struct TableEntry {
    // Both pointers lead into the table that layout::ControlsTable() gives, and GoogleTest copies
    // the entries but not the rows. The table must therefore outlive the tests.
    const layout::ControlsRow* row;
    const layout::ControlUse* use;
    Key key;
    std::string pressedBy;  // the key's or the pad button's name
};
void PrintTo(const TableEntry& e, std::ostream* os) {
    *os << e.row->where << ": " << e.pressedBy << " -> " << e.use->control;
}

// Makes one entry for each key and each pad button, so a use with two keys and one button yields
// three tests. A pad button is turned into the key it maps to, and the test presses that key.
std::vector<TableEntry> TableEntries() {
    std::vector<TableEntry> out;
    for (const layout::ControlsRow& row : layout::ControlsTable())
        for (const layout::ControlUse& use : row.uses) {
            for (Key k : use.keys) out.push_back({&row, &use, k, platform::KeyName(k)});
            for (platform::PadButton p : use.pads)
                out.push_back(
                    {&row, &use, platform::KeyForPad(p), std::string("pad ") + platform::PadName(p)});
        }
    return out;
}

}  // namespace

class ControlsTable : public ::testing::TestWithParam<TableEntry> {};

// Every entry of the table: on its screen, its key (or pad button) presses its control and no other.
TEST_P(ControlsTable, EachKeyPressesItsControl) {
    const TableEntry& entry = GetParam();
    std::string control = entry.use->control;
    if (control == "full screen") GTEST_SKIP() << "the window's own: tests/front/input_test.cpp";
    // Moves have no single button to listen to, so they are judged by where the head goes. The
    // text after the five characters of "move " must be a word that MoveFromWord knows, because
    // its result is used unchecked.
    if (control.rfind("move ", 0) == 0) {
        // A worm with room on every side but its neck's: the neck lies right for a move left.
        rules::Move move = *rules::MoveFromWord(control.substr(5));
        // The head starts at (2, 1) in both pictures. In the second one the floor is open below
        // it, which leaves room for a move down, while the neck at (1, 1) rests on the wall and
        // keeps the worm from falling first.
        GameFixture g(LevelText(
            {LevelRecord(move == rules::Move::Left ? std::vector<std::string>{".....", "..Ha.", "#####"}
                                                   : std::vector<std::string>{".....", ".aH..", "##.##"})}));
        g.Settle();
        platform::Vec2 head = g.Worm().listPosPartWorm[0];
        Press(g, entry.key);
        // The list holds the new position in the frame of the press, before the worm has settled,
        // so one step of one part's size is compared directly.
        EXPECT_EQ(g.Worm().listPosPartWorm[0], head + WormManager::UnitOf(move) * g.Worm().sizePart);
        return;
    }
    // A destructor resets the date however the test ends, so a calendar entry cannot change what
    // later tests see as today. It is declared before the fixture and so runs after the fixture is
    // gone.
    struct ClockBack {
        ~ClockBack() { daily::SetToday(std::nullopt); }  // the calendar's date
    } clockBack;
    platform::HouseAdsSettings ads = QuickAds();
    GameFixture g(Levels(), {}, &ads);
    g.Seconds(0.5f);
    ShowScreen(g, entry.row->screen);
    std::vector<std::string> clicked;
    // Listeners go on only once the screen is up, so the taps that led there are not recorded.
    // Each one keeps its own copy of the button's name.
    platform::ForEachShownInDrawOrder(g.engine, [&](platform::GameObject& o) {
        if (auto* b = o.GetComponent<platform::Button>())
            b->AddListener([&clicked, name = o.name] { clicked.push_back(name); });
    });
    Press(g, entry.key);
    // Comparing the whole list fails if nothing was pressed, if another button answered, or if the
    // right one was pressed twice.
    EXPECT_EQ(clicked, std::vector<std::string>{control});
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlsTable, ::testing::ValuesIn(TableEntries()), [](const auto& info) {
    // The index keeps names unique even when two entries become alike once other characters are
    // replaced. GoogleTest accepts only letters, digits and underscores, and "pad " alone already
    // brings in a space.
    std::string name = std::to_string(info.index) + "_" + info.param.row->where + "_" + info.param.pressedBy;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// README's controls table is the table the game binds its keys from.
TEST(Controls, ReadmeShowsTheTable) {
    std::ifstream in(std::string(WRIGGLE_ASSETS_DIR) + "/../README.md");
    ASSERT_TRUE(in) << "README.md";
    std::string table, line;
    bool inTable = false;
    while (std::getline(in, line)) {
        // The header line must match this text exactly. If it does not, nothing is collected and
        // the comparison below fails against an empty table.
        if (line.rfind("| where | buttons | keys | pad |", 0) == 0) inTable = true;
        // The table ends at the first line that does not begin with a bar. getline strips line
        // ends, so each is added back for an exact comparison.
        if (inTable && line.rfind("|", 0) != 0) break;
        if (inTable) table += line + "\n";
    }
    EXPECT_EQ(table, layout::ControlsMarkdown()) << "README's controls table should read:\n"
                                                 << layout::ControlsMarkdown();
}
