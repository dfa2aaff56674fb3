// The scripted runner on the real scene: commands, errors, the dump, determinism.
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/script/script_runner.h"
#include "app/script/session_recorder.h"
#include "platform/loop/frame_loop.h"
#include "tests/game/frame_host.h"
#include "tests/game/game_fixture.h"

namespace {

// Both streams are copied into strings, so a result stays readable after the runner and its host
// are gone. A status of 0 goes with a script in which no command failed, 1 with one that had
// failures.
struct ScriptResult {
    std::string out, err;
    int status;
};

// A new host and runner are built on the same game for each call, so a second script in one test
// carries on from where the first left the board, while out and err hold only what the latest
// script wrote.
ScriptResult RunScript(GameFixture& g, const std::string& script) {
    FrameHost host(g.engine);
    std::ostringstream out, err;
    ScriptRunner runner(g.engine, host, out, err, &g.analytics);
    std::istringstream in(script);
    int status = runner.Run(in);
    return {out.str(), err.str(), status};
}

// Rows are drawn top first and y counts up from the bottom, so in the first board the worm's head
// H is at (1,1), its tail at (0,1), the apple at (3,1) and the exit at (4,1).
const std::string kLevel = LevelText({LevelRecord({"aH.@E", "#####"}), LevelRecord({"aH..", "####"})});

TEST(Script, MovesSettleAndDumpTheBoard) {
    GameFixture g(kLevel);
    ScriptResult r = RunScript(g, "# a comment\n\nsettle\nmove right\nsettle\ndump\n");
    EXPECT_EQ(r.status, 0) << r.err;
    auto d = nlohmann::json::parse(r.out);
    EXPECT_EQ(d["scene"], "Game");
    EXPECT_EQ(d["panel"], "panelGamePlay");
    // Cells are listed head first: a step right takes the head from (1,1) to (2,1), and the tail
    // moves into the cell the head left.
    EXPECT_EQ(d["board"]["worm"], nlohmann::json::parse("[[2,1],[1,1]]"));
    EXPECT_EQ(d["board"]["apples"], nlohmann::json::parse("[[3,1]]"));
    EXPECT_EQ(d["board"]["exit"], nlohmann::json::parse("[4,1]"));
    EXPECT_EQ(d["board"]["canControl"], nlohmann::json::parse("[true,true]"));
    EXPECT_EQ(d["sounds"], nlohmann::json::parse("[\"music\",\"move\"]"));  // the music starts with the scene
    EXPECT_EQ(d["analytics"][0]["name"], "START_LEVEL_001");
    EXPECT_EQ(d["prefs"]["StartLevel0"], 1);
    EXPECT_EQ(d["texts"]["Canvas/panelGamePlay/TopBar/txtLevelGame"], "Level 1 / 60");
}

// Play on the home screen: the worm there crawls off before the board comes, and the board
// slides in; settle waits for the board at its place, so the move after it is played there.
TEST(Script, SettleAfterPlayWaitsForTheBoard) {
    GameFixture g(kLevel);
    ScriptResult r = RunScript(g, "tap EventHome\nsettle\ntap PlayNow\nsettle\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // A settle that returned while the board was still sliding would leave a position other than
    // zero here.
    EXPECT_EQ(g.Map().GamePlay->LocalPosition(), platform::Vec3{});
    r = RunScript(g, "move right\nsettle\ndump\n");
    EXPECT_EQ(r.status, 0) << r.err;
    auto d = nlohmann::json::parse(r.out);
    EXPECT_EQ(d["panel"], "panelGamePlay");
    EXPECT_EQ(d["board"]["worm"], nlohmann::json::parse("[[2,1],[1,1]]"));
}

// The shop opened while the worm falls hides the board, whose routines stop with it: settle says
// so at once instead of waiting out its limit, and settles again once the board is back.
TEST(Script, SettleWithTheBoardHiddenFailsAtOnce) {
    GameFixture g(LevelText({LevelRecord({"aH...", "##...", ".....", ".....", "#####"})}));
    ScriptResult r = RunScript(g, "settle\nmove right\nsettle\nmove right\nframes 20\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(ScriptRunner::Settled()) << "the worm is still falling";
    const int64_t before = g.engine.clock.frame;
    r = RunScript(g, "tap OpenShop\nsettle\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.err,
        "error: line 2: settle: the board is in play but the gameplay screen is not shown, so it cannot "
        "settle\n");
    EXPECT_LT(g.engine.clock.frame - before, 60) << "as soon as nothing pending can move the board";
    // Closing the shop goes home; Play builds the board again, and it settles.
    r = RunScript(g, "tap CloseShop\nsettle\n");
    EXPECT_EQ(r.status, 1) << "still hidden, on the home screen";
    r = RunScript(g, "tap PlayNow\nsettle\nmove right\nsettle\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

// The dump tells a store whose saves fail, and why; a store that saves says it is not failing.
TEST(Script, TheDumpShowsAFailingStore) {
    {
        GameFixture g(kLevel);
        g.Store().Flush();
        auto d = nlohmann::json::parse(RunScript(g, "dump\n").out);
        EXPECT_EQ(d["store"], nlohmann::json::parse("{\"failing\": false, \"lastError\": null}"));
    }
    char tmpl[] = "/tmp/wriggle-unsaved-XXXXXX";
    std::filesystem::path root = mkdtemp(tmpl);
    { std::ofstream(root / "data") << "a file where the data folder should be"; }
    {
        GameFixture g(kLevel, {}, nullptr, (root / "data").string());
        g.Store().Flush();
        auto d = nlohmann::json::parse(RunScript(g, "dump\n").out);
        EXPECT_EQ(d["store"]["failing"], true);
        EXPECT_NE(d["store"]["lastError"].get<std::string>().find("cannot write " + (root / "data").string()),
                  std::string::npos)
            << d["store"];
    }
    std::filesystem::remove_all(root);
}

// Numbers are plain decimals, and a command takes only its own words: anything else is an error
// naming its line, and the rest of the script goes on.
TEST(Script, OnlyPlainDecimalsAndACommandsOwnWordsAreTaken) {
    GameFixture g(kLevel);
    for (const char* line :
         {"seconds 0x10", "seconds 1e3", "seconds +1", "seconds -1", "seconds -", "seconds nan",
          "frames 0x10", "frames 1.0", "frames 99999999999", "dump extra", "settle now", "drag MoveLeft 1e2",
          "drag MoveLeft 0x10", "pointer down 1e1 0", "pointer down 1 -"}) {
        const int64_t before = g.engine.clock.frame;
        ScriptResult r = RunScript(g, std::string("frames 1\n") + line + "\n");
        EXPECT_EQ(r.status, 1) << line;
        EXPECT_EQ(r.err.rfind("error: line 2: ", 0), 0u) << line << ": " << r.err;
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << line;
        EXPECT_EQ(g.engine.clock.frame - before, 1) << line << ": no frames beyond the first line's";
    }
    for (const char* line :
         {"seconds 0.5", "seconds 2", "frames 0", "drag MoveLeft -12.5 2", "pointer move .5 -3"}) {
        ScriptResult r = RunScript(g, std::string(line) + "\n");
        EXPECT_EQ(r.status, 0) << line << ": " << r.err;
    }
}

TEST(Script, UndoTakesTheLastMoveBackAndTheDumpCountsTheHistory) {
    GameFixture g(kLevel);
    // No settle stands between the undo and the second dump, so the board has to be back as soon
    // as the undo is done.
    ScriptResult r = RunScript(g, "settle\nmove right\nsettle\ndump\nundo\ndump\nundo\n");
    EXPECT_EQ(r.status, 0) << r.err;  // an undo with nothing to take back does nothing, and is no error
    std::istringstream lines(r.out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    auto a = nlohmann::json::parse(first), b = nlohmann::json::parse(second);
    EXPECT_EQ(a["board"]["undoDepth"], 1);
    EXPECT_EQ(a["board"]["moves"], 1);
    EXPECT_EQ(b["board"]["undoDepth"], 0);
    EXPECT_EQ(b["board"]["moves"], 0);
    EXPECT_EQ(b["board"]["worm"], nlohmann::json::parse("[[1,1],[0,1]]"));
    // A dump holds only the events since the dump before it, which is why the undo comes first
    // here and not the level start.
    EXPECT_EQ(b["analytics"][0]["name"], "undo");
}

TEST(Script, WinningPlaysThroughToTheNextLevel) {
    GameFixture g(kLevel);
    // Three steps right from (1,1) eat the apple at (3,1) on the second and enter the exit at
    // (4,1) on the third. The button to the next level is tapped 6 s after that, once the win card
    // offers it.
    ScriptResult r =
        RunScript(g,
                  "move right\nsettle\nmove right\nsettle\nmove right\nsettle\nseconds 2.5\ndump\n"
                  "seconds 3.5\ntap btnNoThank/btnNextLevel\nseconds 1.7\ndump\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    auto a = nlohmann::json::parse(first), b = nlohmann::json::parse(second);
    EXPECT_EQ(a["panel"], "panelWin");
    // LevelNow counts from 0, so 1 is the second level: the profile has already moved on while the
    // win card is up.
    EXPECT_EQ(a["profile"]["LevelNow"], 1);
    EXPECT_EQ(b["panel"], "panelGamePlay");
    EXPECT_EQ(b["board"]["worm"], nlohmann::json::parse("[[1,1],[0,1]]"));
    // Both boards start the worm in the same cells, so this event is what tells the second level
    // from a replay of the first.
    EXPECT_EQ(b["analytics"][0]["name"], "START_LEVEL_002");
}

TEST(Script, BadCommandsReportAndGoOn) {
    GameFixture g(kLevel);
    // The first five commands fail: an unknown word, a button that does not exist, one on a panel
    // that is not shown, an unknown key and a count that is no number. The move after them must
    // still be played.
    ScriptResult r = RunScript(
        g,
        "jump\ntap NoSuchButton\ntap panelWin/btnNextLevel\nkey Hyper\nframes x\nmove right\nsettle\ndump\n");
    EXPECT_EQ(r.status, 1);
    std::istringstream errs(r.err);
    int lines = 0;
    for (std::string l; std::getline(errs, l);) {
        // Searching backwards from position 0 can match only at the start of the line, so the
        // result is 0 exactly when the line begins with the prefix.
        EXPECT_EQ(l.rfind("error: line ", 0), 0u) << l;
        ++lines;
    }
    EXPECT_EQ(lines, 5);
    EXPECT_EQ(nlohmann::json::parse(r.out)["board"]["worm"], nlohmann::json::parse("[[2,1],[1,1]]"));
}

// Each move word taps its own arrow: the head's cell in the frame of the tap tells which.
struct MoveWordCase {
    const char* word;
    std::vector<std::string> picture;
    Cell head;
};
void PrintTo(const MoveWordCase& c, std::ostream* os) {
    *os << c.word;
}
class MoveWords : public ::testing::TestWithParam<MoveWordCase> {};

TEST_P(MoveWords, TapTheirArrow) {
    GameFixture g(LevelText({LevelRecord(GetParam().picture)}));
    ScriptResult r = RunScript(g, std::string("settle\nmove ") + GetParam().word + "\ndump\n");
    EXPECT_EQ(r.status, 0) << r.err;
    auto worm = nlohmann::json::parse(r.out)["board"]["worm"];
    EXPECT_EQ(worm[0], nlohmann::json::array({GetParam().head.first, GetParam().head.second}));
}

INSTANTIATE_TEST_SUITE_P(Script, MoveWords,
                         ::testing::Values(MoveWordCase{"right", {"......", "aH....", "######"}, {2, 1}},
                                           MoveWordCase{"left", {"......", "....Ha", "######"}, {3, 1}},
                                           MoveWordCase{"up", {"......", "aH....", "######"}, {1, 2}},
                                           MoveWordCase{"down", {"......", "aH....", "#.####"}, {1, 0}}),
                         [](const auto& info) { return std::string(info.param.word); });

// `seconds S` runs ceil(S x 60) frames of the time as written, whatever a float makes of it.
TEST(Script, SecondsRunTheFramesOfTheDecimalTimeRoundedUp) {
    const std::pair<const char*, int> cases[] = {
        {"4.15", 249}, {"1", 60},     {"0.5", 30}, {".5", 30},  {"0.01", 1},
        {"0.0166", 1}, {"0.0167", 2}, {"0", 0},    {"2.", 120}, {"1.0000000001", 61}};
    GameFixture g(kLevel);
    for (auto [text, frames] : cases) {
        ScriptResult r = RunScript(g, std::string("dump\nseconds ") + text + "\ndump\n");
        ASSERT_EQ(r.status, 0) << text << ": " << r.err;
        std::istringstream lines(r.out);
        std::string before, after;
        std::getline(lines, before);
        std::getline(lines, after);
        EXPECT_EQ(nlohmann::json::parse(after)["frame"].get<int>() -
                      nlohmann::json::parse(before)["frame"].get<int>(),
                  frames)
            << "seconds " << text;
    }
    for (const char* bad : {"-1", "x", "1.2.3", ".", "1000001", "1000000.5", "1e3"}) {
        ScriptResult r = RunScript(g, std::string("seconds ") + bad + "\n");
        EXPECT_EQ(r.status, 1) << "seconds " << bad;
    }
}

// A tap on a control that is shown but cannot be pressed yet is an error, and presses nothing.
TEST(Script, ATapOnAControlThatCannotBePressedIsAnError) {
    GameFixture g(kLevel);
    // The win card's way on is scaled to nothing for its first 3.5 s.
    ScriptResult r = RunScript(g,
                               "move right\nsettle\nmove right\nsettle\nmove right\nsettle\nseconds 2.5\n"
                               "tap btnNoThank/btnNextLevel\nseconds 0.5\ndump\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("btnNoThank/btnNextLevel is scaled to nothing"), std::string::npos) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["panel"], "panelWin");
    // Once it is pressed the gems fly under a cover that takes every press.
    r = RunScript(g,
                  "seconds 1\ntap btnNoThank/btnNextLevel\ntap btnNoThank/btnNextLevel\nseconds 2\ndump\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("btnNoThank/btnNextLevel is covered by"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    auto d = nlohmann::json::parse(r.out);
    EXPECT_EQ(d["panel"], "panelGamePlay");
    EXPECT_EQ(d["analytics"].size(), 1u) << d["analytics"];  // one next board
}

TEST(Script, KeysAndDragsGoThroughTheInputPath) {
    GameFixture g(kLevel);
    // The key takes the head to (2,1). The drag, 150 along and 8 across, counts as a second move
    // right onto the apple at (3,1), so the worm grows to three cells.
    ScriptResult r = RunScript(g, "key D\nsettle\ndrag BoardArea 150 8\nsettle\ndump\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["board"]["worm"], nlohmann::json::parse("[[3,1],[2,1],[1,1]]"));
}

TEST(Script, SameScriptGivesTheSameRun) {
    // The first two dumps fall in the middle of a move, so timing and animation are compared as
    // well as the boards at rest.
    const std::string script =
        "move right\nframes 7\ndump\nsettle\nmove right\nseconds 0.3\ndump\nsettle\ndump\n";
    // Parsing and writing again puts the keys in sorted order; the log is taken out because it is
    // not part of the comparison.
    auto strip = [](std::string s) {
        auto j = nlohmann::json::parse(s);
        j.erase("log");
        return j.dump();
    };
    std::string first, second;
    {
        // The inner blocks end the first game before the second is built.
        GameFixture g(kLevel);
        first = RunScript(g, script).out;
    }
    {
        GameFixture g(kLevel);
        second = RunScript(g, script).out;
    }
    std::istringstream a(first), b(second);
    std::string la, lb;
    int n = 0;
    while (std::getline(a, la) && std::getline(b, lb)) {
        EXPECT_EQ(strip(la), strip(lb));
        ++n;
    }
    // The loop stops at the shorter output, so without this count two empty runs would pass as
    // equal.
    EXPECT_EQ(n, 3);
}

// A window's loop wakes for input at once, so frames begin whenever input comes; a recording
// keeps the frame each input fell on, and its replay, frame for frame, ends the same. The session
// wins level 1 with keys (one queued behind a busy worm) and a swipe, skips the wait for the win
// card with a key (a jump ahead inside one frame), takes the way on, and cancels a press.
namespace {
class WakingFrontEnd : public platform::FrontEnd {
  public:
    std::map<int, std::vector<platform::InputEvent>> at;  // by loop frame
    int frame = 0;
    void PumpEvents(platform::Engine& e) override {
        for (auto& ev : at[frame]) e.PushInput(ev);
        ++frame;
    }
    void DrawFrame(platform::Engine&) override {}
    bool Minimised() const override { return false; }
    void WaitWhileMinimised(platform::Engine&) override {}
    bool WaitForInput(std::chrono::steady_clock::time_point) override { return true; }  // input came
};
}  // namespace

TEST(Script, ARecordedSessionReplaysExactly) {
    using platform::InputEvent;
    using platform::Key;
    std::string path = ::testing::TempDir() + "wriggle-session.txt";
    std::string recorded;
    {
        GameFixture g(kLevel);
        SessionRecorder recorder(path, g.engine.FramesStepped());  // the replay's fixture runs them too
        g.engine.SetInputListener([&](const InputEvent& e) { recorder.Hear(g.engine, e); });
        WakingFrontEnd front;
        auto key = [](Key k) { return InputEvent{InputEvent::Kind::KeyDown, {}, k}; };
        platform::Vec2 board = g.Find("BoardArea")->WorldPosition().xy();
        front.at[3] = {key(Key::Right)};
        front.at[5] = {key(Key::D)};  // the worm is busy: queued
        front.at[40] = {{InputEvent::Kind::PointerDown, board},
                        {InputEvent::Kind::PointerMove, board + platform::Vec2{70.3f, 1.7f}},
                        {InputEvent::Kind::PointerMove, board + platform::Vec2{150.25f, 3.1f}},
                        {InputEvent::Kind::PointerUp, board + platform::Vec2{150.25f, 3.1f}}};
        front.at[90] = {key(Key::Space)};  // skips the wait for the win card
        front.at[95] = {key(Key::Enter)};  // the way on
        front.at[200] = {{InputEvent::Kind::PointerDown, board}, {InputEvent::Kind::PointerCancel, board}};
        platform::FrameLoop loop(g.engine, front, platform::FrameTiming{1.0f / 60.0f, true, true});
        loop.Run(240);
        recorder.Finish(g.engine);
        recorded = RunScript(g, "dump\n").out;
        auto d = nlohmann::json::parse(recorded);
        ASSERT_EQ(d["profile"]["LevelNow"], 1) << "the session won level 1 and took the way on: " << recorded;
        ASSERT_EQ(d["panel"], "panelGamePlay") << recorded;
    }
    std::ifstream in(path);
    std::stringstream script;
    script << in.rdbuf();
    std::remove(path.c_str());
    GameFixture h(kLevel);
    ScriptResult replay = RunScript(h, script.str());
    ASSERT_EQ(replay.status, 0) << replay.err << script.str();
    auto strip = [](const std::string& line) {
        auto j = nlohmann::json::parse(line);
        j.erase("log");  // names the temporary data folder
        return j;
    };
    EXPECT_EQ(strip(replay.out), strip(recorded)) << script.str();
}

// The ads commands drive the scripted ad service; the dump's "ads" key says what it shows.
TEST(Script, AdsCommandsPlayAVideoAndAnInterstitialAndTheDumpFollows) {
    GameFixture g(kLevel, {{"GemPlayer", 4}});
    ScriptResult r =
        RunScript(g,
                  "tap EventHome\ndump\nads rewarded ready\nads interstitial ready\ntap btnGetGem\ndump\n"
                  "ads close\nseconds 2\ndump\nads rewarded skip\ntap btnGetGem\nads close\nseconds 2\n"
                  "ads rewarded none\ntap btnGetGem\nseconds 2\ndump\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<nlohmann::json> d;
    std::istringstream lines(r.out);
    for (std::string l; std::getline(lines, l);) d.push_back(nlohmann::json::parse(l));
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(
        d[0]["ads"],
        nlohmann::json::parse(
            R"({"shown":null,"rewardedWaiting":false,"interstitialsShown":0,"banner":true,"cooldown":false})"));
    EXPECT_EQ(d[1]["ads"]["shown"], "rewarded");
    EXPECT_EQ(d[1]["ads"]["rewardedWaiting"], true);
    EXPECT_EQ(d[2]["ads"]["shown"], nullptr);
    EXPECT_EQ(d[2]["ads"]["rewardedWaiting"], false);
    // The video closed after its reward pays 30 gems on top of the 4 at the start.
    EXPECT_EQ(d[2]["profile"]["GemPlayer"], 34);
    EXPECT_EQ(d[3]["profile"]["GemPlayer"], 34) << "a skipped video and none at all pay nothing";
    EXPECT_EQ(d[3]["ads"]["rewardedWaiting"], false);

    // The interstitial made ready in the first script is still ready, so winning the first level
    // again brings it up.
    r = RunScript(g, "tap EventBtnPlay\ntap ItemSelectLevel/0\nseconds 1\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunScript(
        g,
        "move right\nsettle\nmove right\nsettle\nmove right\nsettle\nseconds 2.5\ndump\nads close\ndump\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream more(r.out);
    std::string won, closed;
    std::getline(more, won);
    std::getline(more, closed);
    EXPECT_EQ(nlohmann::json::parse(won)["panel"], "panelWin");
    EXPECT_EQ(nlohmann::json::parse(won)["ads"]["shown"], "interstitial");
    EXPECT_EQ(nlohmann::json::parse(won)["ads"]["interstitialsShown"], 1);
    EXPECT_EQ(nlohmann::json::parse(won)["ads"]["cooldown"], true);
    EXPECT_EQ(nlohmann::json::parse(closed)["ads"]["shown"], nullptr);
}

TEST(Script, BadAdsCommandsReportAndGoOn) {
    GameFixture g(kLevel);
    // In order: no kind of ad, no state, a state that only rewarded videos take, an unknown kind,
    // and a word too many.
    ScriptResult r = RunScript(
        g, "ads\nads rewarded\nads interstitial skip\nads video ready\nads rewarded ready extra\ndump\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 5) << r.err;
    EXPECT_FALSE(r.out.empty());
}

}  // namespace
