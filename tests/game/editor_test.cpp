// The level editor on its real scenes, driven through the scripted runner: taps, strokes and keys
// on the editor's controls, the live solver's answers, My levels on disk, and test play on the
// real gameplay board.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "app/editor/level_editor.h"
#include "app/editor/live_solver.h"
#include "app/game/game_scene.h"
#include "app/script/script_runner.h"
#include "figures.h"
#include "levels/data_map_json.h"
#include "levels/user_levels.h"
#include "platform/ads/ads.h"
#include "platform/analytics/analytics.h"
#include "platform/audio/audio.h"
#include "platform/log/log.h"
#include "platform/services/services.h"
#include "platform/store/prefs.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/ui.h"
#include "tests/game/frame_host.h"
#include "tests/game/layout_check.h"
#include "wriggle_solver/measures.h"
#include "wriggle_solver/share_code.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A bound on the solver's states that keeps the tests short, still far more than a frame's work.
constexpr int kMaxStates = 60'000;

// The game as a player starts it, in a data folder of its own that outlives restarts.
class EditorFixture {
  public:
    // ads: the ad service the game talks to, none when null.
    explicit EditorFixture(const fs::path& data, platform::ScriptedAds* ads = nullptr)
        : data_(data), ads_(ads) {
        Start();
    }
    ~EditorFixture() { Stop(); }

    // Quits and starts the game again on the same data folder (nothing of the session kept).
    void Restart() {
        Stop();
        Start();
    }

    // Runs a script; returns its dumps, one per "dump" line. Errors fail the test.
    std::vector<json> Run(const std::string& script) {
        FrameHost host(*engine);
        std::ostringstream out, err;
        ScriptRunner runner(*engine, host, out, err, &analytics);
        std::istringstream in(script);
        int status = runner.Run(in);
        EXPECT_EQ(status, 0) << err.str() << "\nscript:\n" << script;
        std::vector<json> dumps;
        std::istringstream lines(out.str());
        for (std::string l; std::getline(lines, l);) dumps.push_back(json::parse(l));
        return dumps;
    }
    json Dump() { return Run("dump\n").back(); }

    fs::path Data() const { return data_; }
    std::unique_ptr<platform::Engine> engine;
    platform::RecordingAnalytics analytics;
    std::unique_ptr<platform::PrefStore> store;
    std::unique_ptr<platform::ServiceScope> scope;

  private:
    void Start() {
        ResetEditorSession();
        store = std::make_unique<platform::PrefStore>((data_ / "prefs.json").string());
        scope = std::make_unique<platform::ServiceScope>(
            platform::Services{.prefs = store.get(), .analytics = &analytics, .ads = ads_});
        platform::SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
        platform::Log::SetEcho(false);
        platform::Log::TakeLines();
        platform::Audio::TakePlayed();
        config_.settings.Load(std::string(WRIGGLE_ASSETS_DIR) + "/settings.json");
        config_.levelText = ReadAll(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json");
        config_.openOnBoard = false;
        config_.settings.Set("LevelEditor.maxStates", kMaxStates);
        engine = std::make_unique<platform::Engine>();
        RegisterGameScene(*engine, config_);
        engine->LoadScene("Game");
        engine->Step(ScriptRunner::kFrame);
    }
    void Stop() {
        engine.reset();
        EndTestPlay();
        scope.reset();
        store.reset();
    }
    fs::path data_;
    platform::ScriptedAds* ads_;
    GameSceneConfig config_;
};

class Editor : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/wriggle-editor-XXXXXX";
        dir = mkdtemp(tmpl);
        game = std::make_unique<EditorFixture>(dir);
    }
    void TearDown() override {
        game.reset();
        fs::remove_all(dir);
    }
    // The status line with its line breaks taken out.
    static std::string Status(const json& dump) { return dump["editor"]["status"].get<std::string>(); }
    // The figures line with its line breaks taken out.
    static std::string Figures(const json& dump) {
        std::string t = dump["texts"].value("Canvas/panelEditor/txtFigures", "");
        std::replace(t.begin(), t.end(), '\n', ' ');
        return t;
    }
    static std::string Message(const json& dump, const std::string& panel = "panelEditor") {
        std::string t = dump["texts"].value("Canvas/" + panel + "/txtMessage", "");
        for (char& c : t)
            if (c == '\n') c = ' ';
        return t;
    }
    fs::path dir;
    std::unique_ptr<EditorFixture> game;
};

// From the home screen into the editor; the first board is blank but for a floor.
const char* kOpenEditor = "tap OpenEditor\nframes 2\n";
// A worm of three cells heading right, an exit three cells ahead of it on the floor.
const char* kSmallLevel =
    "key 5\nstroke cell2_1 cell1_1 cell0_1\n"
    "key 7\ntap cell5_1\n";

std::string SolveToolLine(const fs::path& levels) {
    std::string cmd = std::string(WRIGGLE_SOLVE_EXE) + " --check --levels " + levels.string() + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    if (p) pclose(p);
    return out;
}

// A level record of the given size as compact JSON: a floor, a worm of two heading right, an exit
// at the far end, and stones on the floor's second row to give it bulk.
std::string CompactRecord(int id, int width, int height, int stones) {
    std::string s = "{\"id\":" + std::to_string(id) + ",\"width\":" + std::to_string(width) +
                    ",\"height\":" + std::to_string(height) + ",\"bricks\":[";
    auto brick = [&](int x, int y, int code) {
        s += "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
             ",\"id\":" + std::to_string(code) + "},";
    };
    for (int x = 0; x < width; ++x) brick(x, 0, 1);
    brick(1, 1, 5);
    brick(0, 1, 6);
    brick(width - 1, 1, 8);
    for (int k = 0; k < stones; ++k) brick(k % width, 2 + k / width, 2);
    s.pop_back();
    return s + "],\"hints\":[]}";
}

// Runs the game in a child process on the fixture's data folder, plays the script there and then
// kills it with SIGKILL: no destructor, no leave, no flush runs after the script's last line.
void RunAndKill(const fs::path& data, const std::string& script) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        {
            EditorFixture child(data);
            child.Run(script);
            char done = ::testing::Test::HasFailure() ? 'f' : 'd';
            if (write(fds[1], &done, 1) != 1) _exit(1);
            for (;;) pause();
        }
    }
    close(fds[1]);
    char done = 0;
    ASSERT_EQ(read(fds[0], &done, 1), 1);
    close(fds[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(done, 'd') << "the script failed in the killed game";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// ---------------------------------------------------------------- make, prove, keep, play

// A levels file reached through a symbolic link is saved into the link's target; the link stays.
TEST(MyLevelsFile, ASymbolicLinkIsWrittenThrough) {
    char tmpl[] = "/tmp/wriggle-mylevels-XXXXXX";
    fs::path root = mkdtemp(tmpl);
    UserLevel level;
    level.map = JsonHelper::FromJson<DataMap>(
        "{\"Items\":[{\"id\":1,\"width\":4,\"height\":2,\"bricks\":[{\"x\":0,\"y\":0,\"id\":1},"
        "{\"x\":0,\"y\":1,\"id\":6},{\"x\":1,\"y\":1,\"id\":5},{\"x\":3,\"y\":1,\"id\":8}],\"hints\":[]}]}")
        [0];
    level.levelId = "0123456789abcdef";
    level.name = "first";
    fs::create_directory(root / "real");
    { std::ofstream(root / "real" / "mylevels.json") << WriteUserLevelText({level}); }
    fs::create_symlink("real/mylevels.json", root / UserLevels::kFileName);
    UserLevels list((root / UserLevels::kFileName).string());
    list.Load();
    ASSERT_EQ(list.Levels().size(), 1u) << list.Notice();
    level.levelId.clear();
    level.name = "second";
    ASSERT_TRUE(list.Add(level)) << list.Notice();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root / UserLevels::kFileName)));
    UserLevels again((root / "real" / "mylevels.json").string());
    again.Load();
    EXPECT_EQ(again.Levels().size(), 2u) << again.Notice();
    fs::remove_all(root);
}

TEST_F(Editor, BuildFromNothingProveSaveRestartAndPlayToAWin) {
    auto d =
        game->Run(std::string(kOpenEditor) + "dump\n" + kSmallLevel + "dump\nsettle\ndump\ntap Save\ndump\n");
    EXPECT_EQ(d[0]["scene"], "Editor");
    EXPECT_EQ(Status(d[0]).rfind("No worm", 0), 0u) << Status(d[0]);
    // The answer may already be there by the next frame; never another board's.
    EXPECT_TRUE(Status(d[1]) == "searching..." || Status(d[1]) == "solvable in 3 moves") << Status(d[1]);
    ASSERT_EQ(d[2]["editor"]["answer"]["verdict"], "solvable");
    std::string moves = d[2]["editor"]["answer"]["moves"];
    EXPECT_EQ(moves, "RRR");
    EXPECT_EQ(Status(d[2]), "solvable in 3 moves");
    EXPECT_EQ(d[3]["editor"]["slot"], 0);
    EXPECT_NE(Message(d[3]).find("Saved as My level 1"), std::string::npos);

    // The file is a level text that the solver tool reads and proves, hints and all.
    fs::path file = dir / UserLevels::kFileName;
    ASSERT_TRUE(fs::exists(file));
    std::string line = SolveToolLine(file);
    EXPECT_NE(line.find("level 0: solvable, 3 moves " + moves), std::string::npos) << line;
    EXPECT_NE(line.find("hints ok"), std::string::npos) << line;

    game->Restart();
    json prefsBefore = game->Dump()["prefs"];
    d = game->Run(
        "tap OpenMyLevels\nframes 2\ndump\ntap row0/Play\nframes 2\nseconds 1\ndump\n"
        "move right\nsettle\nmove right\nsettle\nmove right\nsettle\nseconds 2.5\ndump\nseconds 3.5\n");
    EXPECT_EQ(d[0]["texts"]["Canvas/panelMyLevels/row0/txtName"], "My level 1");
    EXPECT_EQ(d[0]["texts"]["Canvas/panelMyLevels/row0/txtInfo"], "8 x 6, 3 moves");
    EXPECT_EQ(d[1]["scene"], "EditorPlay");
    EXPECT_EQ(d[1]["panel"], "panelGamePlay");
    EXPECT_EQ(d[1]["board"]["worm"], json::parse("[[2,1],[1,1],[0,1]]"));
    EXPECT_EQ(d[1]["board"]["hint"]["shown"], false);  // the author plays it unaided
    EXPECT_EQ(d[2]["panel"], "panelWin");
    // Played from the list, the way back says where it goes.
    EXPECT_EQ(d[2]["texts"]["Canvas/panelWin/bgWin/btnNoThank/btnHome/label"], "My levels");

    // Back to the list; nothing of the main levels has changed, and no analytics went out.
    d = game->Run("tap btnNoThank/btnHome\nframes 2\ndump\n");
    EXPECT_EQ(d[0]["scene"], "Editor");
    EXPECT_EQ(d[0]["texts"]["Canvas/panelMyLevels/row0/txtName"], "My level 1");
    EXPECT_EQ(d[0]["prefs"], prefsBefore);
    EXPECT_TRUE(game->analytics.events.empty());
}

TEST_F(Editor, TestPlayFromTheEditorComesBackToTheSameBoardAfterALoss) {
    // A thorn between the worm and the exit: the first step kills it, and the lose screen leads back.
    auto d = game->Run(std::string(kOpenEditor) + kSmallLevel +
                       "key 3\ntap cell3_1\nsettle\ndump\n"
                       "tap TestPlay\nframes 2\nseconds 1\nmove right\nsettle\nseconds 3\ndump\n"
                       "tap panelLose/bgWin/EventHome\nframes 2\ndump\n");
    EXPECT_EQ(Status(d[0]), "no solution");
    EXPECT_EQ(d[1]["scene"], "EditorPlay");
    EXPECT_EQ(d[1]["panel"], "panelLose");
    EXPECT_EQ(d[2]["scene"], "Editor");
    EXPECT_EQ(d[2]["editor"]["bricks"], d[0]["editor"]["bricks"]);
    EXPECT_EQ(d[2]["editor"]["undo"], d[0]["editor"]["undo"]);  // the history is kept too
}

// A test play is a test: no ad of any kind, the level's name and its shortest solution on the win
// card, and the way back there at once.
TEST_F(Editor, TestPlayShowsNoAdsAndTheWinCardComparesWithTheShortest) {
    platform::ScriptedAds ads;
    ads.interstitial = platform::ScriptedFill::Ready;
    game.reset();
    game = std::make_unique<EditorFixture>(dir, &ads);
    auto d = game->Run(std::string(kOpenEditor) + kSmallLevel +
                       "settle\ntap Save\ntap TestPlay\nframes 2\nseconds 1\ndump\n"
                       "move right\nsettle\nmove right\nsettle\nmove right\nsettle\nseconds 2.2\ndump\n"
                       "tap btnNoThank/btnHome\nframes 2\ndump\n");
    EXPECT_EQ(d[0]["texts"]["Canvas/panelGamePlay/TopBar/txtLevelGame"], "Test play: My level 1");
    EXPECT_EQ(d[0]["texts"]["Canvas/panelGamePlay/TopBar/txtMoves"], "0 / 3");  // against the shortest
    ASSERT_EQ(d[1]["panel"], "panelWin");
    EXPECT_EQ(d[1]["texts"]["Canvas/panelWin/bgWin/txtResult"], "My level 1: 3 moves");
    EXPECT_EQ(d[1]["texts"]["Canvas/panelWin/bgWin/txtShortest"], "shortest: 3");
    EXPECT_EQ(d[1]["texts"]["Canvas/panelWin/bgWin/btnNoThank/btnHome/label"], "Editor");
    // Nothing is paid or filled by a test play, so the card shows neither.
    for (const char* shown : {"txtProcess", "caption", "reward/txtGem"})
        EXPECT_FALSE(d[1]["texts"].contains(std::string("Canvas/panelWin/bgWin/") + shown)) << shown;
    EXPECT_EQ(d[2]["scene"], "Editor");
    EXPECT_TRUE(
        d[2]["texts"].contains("Canvas/panelEditor/TopBar/header/title"));  // the editor, not the list
    EXPECT_EQ(d[2]["editor"]["bricks"].size(), 12u);
    EXPECT_EQ(ads.InterstitialsShown(), 0);
    EXPECT_FALSE(ads.BannerShown());
    for (const std::string& call : ads.calls) EXPECT_EQ(call.find("show"), std::string::npos) << call;
    game.reset();
}

// ---------------------------------------------------------------- editing

TEST_F(Editor, AQuickDragPaintsEveryCellOnItsWay) {
    // The pointer jumps from one end of the row to the other: the cells between are painted too.
    auto d = game->Run(std::string(kOpenEditor) + "key 2\nstroke cell0_4 cell7_4\ndump\nkey Z\ndump\n");
    std::vector<json> stones;
    for (auto& b : d[0]["editor"]["bricks"])
        if (b[2] == 2) stones.push_back(b);
    EXPECT_EQ(stones.size(), 8u) << json(stones);
    EXPECT_EQ(d[1]["editor"]["bricks"].size(), 8u);  // one stroke, one undo
}

TEST_F(Editor, UndoRedoAndThePalettesKeys) {
    auto d = game->Run(std::string(kOpenEditor) +
                       "key 2\ntap cell3_2\nkey 4\nstroke cell0_3 cell1_3 cell2_3\ndump\n"
                       "key Z\ndump\nkey Z\ndump\nkey Y\ndump\ntap Erase\ntap cell3_2\ndump\n");
    auto count = [](const json& dump, int code) {
        int n = 0;
        for (auto& b : dump["editor"]["bricks"]) n += b[2] == code;
        return n;
    };
    EXPECT_EQ(d[0]["editor"]["tool"], "Apple");
    EXPECT_EQ(count(d[0], 2), 1);
    EXPECT_EQ(count(d[0], 4), 3);  // one drag, one edit
    EXPECT_EQ(count(d[1], 4), 0);
    EXPECT_EQ(count(d[2], 2), 0);
    EXPECT_EQ(count(d[3], 2), 1);
    EXPECT_EQ(d[3]["editor"]["redo"], 1);
    EXPECT_EQ(count(d[4], 2), 0);
    EXPECT_EQ(d[4]["editor"]["redo"], 0);  // a new edit forgets what could be redone
}

// Every edge of the board: a side grown or cut keeps the content against the other sides, the
// content moves by a cell, the board turns over; what falls off goes (the whole worm if any of it
// does). Each is one step of the history.
TEST_F(Editor, EveryEdgeOfTheBoardGrowsShrinksAndMoves) {
    struct Case {
        const char* taps;
        int width, height;
        const char* worm;  // head first
        const char* exit;
        size_t floor;  // ground cells left
    } cases[] = {
        {"tap LeftMore\n", 9, 6, "[[3,1],[2,1],[1,1]]", "[6,1]", 8},
        {"tap LeftLess\n", 7, 6, "[]", "[4,1]", 7},
        {"tap RightLess\ntap RightLess\ntap RightLess\n", 5, 6, "[[2,1],[1,1],[0,1]]", "null", 5},
        {"tap BottomMore\n", 8, 7, "[[2,2],[1,2],[0,2]]", "[5,2]", 8},
        {"tap TopLess\n", 8, 5, "[[2,1],[1,1],[0,1]]", "[5,1]", 8},
        {"tap BottomLess\n", 8, 5, "[[2,0],[1,0],[0,0]]", "[5,0]", 0},
        {"tap ShiftRight\n", 8, 6, "[[3,1],[2,1],[1,1]]", "[6,1]", 7},
        {"tap ShiftLeft\n", 8, 6, "[]", "[4,1]", 7},
        {"tap ShiftUp\n", 8, 6, "[[2,2],[1,2],[0,2]]", "[5,2]", 8},
        {"tap Mirror\n", 8, 6, "[[5,1],[6,1],[7,1]]", "[2,1]", 8},
    };
    for (const Case& c : cases) {
        game->Restart();
        fs::remove(dir / EditorDraft::kFileName);
        auto d =
            game->Run(std::string(kOpenEditor) + kSmallLevel + "tap Edges\n" + c.taps + "tap Done\ndump\n");
        const json& e = d[0]["editor"];
        json worm = json::array(), exit = nullptr;
        size_t floor = 0;
        for (auto& b : e["bricks"]) {
            if (b[2] == 5 || b[2] == 6) worm.push_back({b[0], b[1]});
            if (b[2] == 8) exit = {b[0], b[1]};
            floor += b[2] == 1;
        }
        EXPECT_EQ(e["width"], c.width) << c.taps;
        EXPECT_EQ(e["height"], c.height) << c.taps;
        EXPECT_EQ(worm, json::parse(c.worm)) << c.taps;
        EXPECT_EQ(exit, json::parse(c.exit)) << c.taps;
        EXPECT_EQ(floor, c.floor) << c.taps;
        EXPECT_EQ(e["undo"], 2 + static_cast<int>(std::count(c.taps, c.taps + std::strlen(c.taps), '\n')))
            << c.taps;
        EXPECT_FALSE(d[0]["texts"].contains("Canvas/panelEditor/edges/card/title"));  // the card is closed
    }
}

// Every control of the editor, My levels and their cards is at least 44 CSS pixels on each side
// on a phone 360 pixels wide, where the canvas's 1080 units span the screen's width, and clear of
// the other controls and labels.
TEST_F(Editor, EveryControlIsBigEnoughToTouchOnAPhone) {
    game->Run(std::string(kOpenEditor) + kSmallLevel + "settle\ntap Save\n");
    constexpr float kLeast = 44.0f * platform::kCanvasWidth / 360.0f;
    std::vector<std::string> small;
    size_t buttons = 0;
    std::function<void(platform::GameObject*, float)> walk = [&](platform::GameObject* o, float scale) {
        if (!o->ActiveInHierarchy()) return;
        float s = scale * o->LocalScale().x;
        buttons += o->GetComponent<platform::Button>() != nullptr;
        if (o->GetComponent<platform::Button>() &&
            (o->size->x * s < kLeast - 0.5f || o->size->y * s < kLeast - 0.5f))
            small.push_back(o->Path() + " " + std::to_string(o->size->x * s) + " x " +
                            std::to_string(o->size->y * s));
        for (auto& c : o->Children()) walk(c.get(), s);
    };
    auto check = [&](const char* what) {
        buttons = 0;
        walk(game->engine->Find("Canvas"), 1.0f);
        EXPECT_GE(buttons, 3u) << what;
        EXPECT_TRUE(small.empty()) << what << ":\n" << json(small).dump(1);
        small.clear();
        // Nor does any lie over another or over a label not its own.
        EXPECT_EQ(json(layout_check::Overlaps(*game->engine)), json::array()) << what;
    };
    game->Run("settle\n");
    check("the editor");
    game->Run("tap Edges\n");
    check("the edges card");
    game->Run("tap edges/card/Done\ntap TopBar/header\n");
    check("the rename card");
    game->Run("tap rename/card/Cancel\ntap OpenMyLevels\nframes 1\n");
    check("my levels");
    game->Run("tap row0/Delete\n");
    check("the question");
    // A list of several pages, with a long message under it; a damaged list offering to bring back.
    std::string text = "[";
    for (int i = 0; i < 9; ++i) text += (i ? "," : "") + CompactRecord(i + 1, 6, 4, 1);
    std::ofstream(dir / "import.json") << text << "]";
    game->Run("tap confirm/card/Cancel\ntap Import\n");
    EXPECT_EQ(game->Dump()["texts"]["Canvas/panelMyLevels/txtPage"], "3 / 3");  // on the page of the last one
    check("my levels of three pages");
    std::ofstream(dir / UserLevels::kFileName) << text.substr(0, text.size() / 2);
    game->Restart();
    game->Run("tap OpenMyLevels\nframes 1\n");
    EXPECT_TRUE(game->Dump()["texts"].contains("Canvas/panelMyLevels/BringBack/label"));
    check("a damaged list");
}

// A gear looks the same in the editor as on the board: its palette tile and its cells show the
// blade under the still mount. The tile's pair fits inside the tile; a cell's mount stands up into
// the cell above, where a stone's bottom lies, over that cell's square.
TEST_F(Editor, AGearShowsItsMountInThePaletteAndOnTheBoard) {
    game->Run(std::string(kOpenEditor) + "key 6\ntap cell3_1\nsettle\n");
    std::function<platform::GameObject*(platform::GameObject*, const std::string&)> find =
        [&](platform::GameObject* o, const std::string& tail) -> platform::GameObject* {
        const std::string path = o->Path();
        if (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0)
            return o;
        for (auto& c : o->Children())
            if (platform::GameObject* f = find(c.get(), tail)) return f;
        return nullptr;
    };
    // Each picture an active part of `o` shows, with its drawn top and bottom and its sides.
    struct Shown {
        std::string sprite;
        float left, right, bottom, top;
    };
    std::function<void(platform::GameObject*, std::vector<Shown>&)> shown = [&](platform::GameObject* o,
                                                                                std::vector<Shown>& out) {
        if (!o->ActiveInHierarchy()) return;
        auto* img = o->GetComponent<platform::Image>();
        if (img && img->sprite) {
            platform::Vec2 c[4];
            o->WorldCorners(c);
            out.push_back({img->sprite->path, std::min({c[0].x, c[1].x, c[2].x, c[3].x}),
                           std::max({c[0].x, c[1].x, c[2].x, c[3].x}),
                           std::min({c[0].y, c[1].y, c[2].y, c[3].y}),
                           std::max({c[0].y, c[1].y, c[2].y, c[3].y})});
        }
        for (auto& ch : o->Children()) shown(ch.get(), out);
    };
    auto sprites = [](const std::vector<Shown>& v) {
        std::set<std::string> s;
        for (const Shown& p : v) s.insert(p.sprite);
        return s;
    };
    const std::set<std::string> pair{"art/board/gear.svg", "art/board/gear_mount.svg"};
    platform::Engine& e = *game->engine;
    platform::GameObject* tile = find(e.Find("Canvas"), "/Palette/Gear");
    ASSERT_TRUE(tile);
    std::vector<Shown> onTile;
    shown(find(tile, "/icon"), onTile);
    EXPECT_EQ(sprites(onTile), pair);
    platform::Vec2 t[4];
    tile->WorldCorners(t);
    for (const Shown& p : onTile) {
        EXPECT_GE(p.left, std::min(t[0].x, t[2].x)) << p.sprite;
        EXPECT_LE(p.right, std::max(t[0].x, t[2].x)) << p.sprite;
        EXPECT_GE(p.bottom, std::min(t[0].y, t[2].y)) << p.sprite;
        EXPECT_LE(p.top, std::max(t[0].y, t[2].y)) << p.sprite;
    }
    // On the board: the gear's cell shows the pair (and not the blade alone), the cell beside it neither.
    std::vector<Shown> onCell, beside, cellPictures;
    platform::GameObject* cell = find(e.Find("Canvas"), "/cell3_1");
    ASSERT_TRUE(cell);
    shown(cell, cellPictures);
    for (auto& ch : cell->Parent()->Children()) {
        if (ch->name != "gear") continue;
        const float d = (ch->LocalPosition().xy() - cell->LocalPosition().xy()).Magnitude();
        shown(ch.get(), d < 1 ? onCell : beside);
    }
    EXPECT_EQ(sprites(onCell), pair);
    EXPECT_TRUE(beside.empty());
    EXPECT_FALSE(sprites(cellPictures).count("art/board/gear.svg"));
    platform::Vec2 c[4];
    cell->WorldCorners(c);
    const float top = std::max({c[0].y, c[1].y, c[2].y, c[3].y}),
                side = top - std::min({c[0].y, c[1].y, c[2].y, c[3].y});
    for (const Shown& p : onCell) {
        if (p.sprite != "art/board/gear_mount.svg") continue;
        EXPECT_NEAR(p.top, top + side * 30 / 128, 0.5f);
    }
    // Drawn after every cell's square, so the cell above does not cover the pads.
    EXPECT_EQ(cell->Parent()->Children().back()->name, "mark");
}

TEST_F(Editor, InvalidBoardsSayWhatIsWrong) {
    struct Case {
        const char* name;
        const char* edits;
        const char* status;
    } cases[] = {
        {"no worm", "key 7\ntap cell5_1\n", "No worm"},
        {"one cell", "key 5\ntap cell2_1\nkey 7\ntap cell5_1\n", "The worm is one cell long"},
        {"no exit", "key 5\nstroke cell2_1 cell1_1\n", "No exit"},
        {"covered worm", "key 5\nstroke cell2_1 cell1_1\nkey 7\ntap cell5_1\nkey 2\ntap cell1_1\n",
         "No worm"},
    };
    for (const Case& c : cases) {
        game->Restart();
        fs::remove(dir / EditorDraft::kFileName);  // each case on a blank board
        auto d = game->Run(std::string(kOpenEditor) + c.edits + "settle\ndump\n");
        EXPECT_EQ(Status(d[0]).rfind(c.status, 0), 0u) << c.name << ": " << Status(d[0]);
        EXPECT_EQ(d[0]["editor"]["answer"], nullptr) << c.name;
        EXPECT_EQ(d[0]["editor"]["solver"]["busy"], false) << c.name;
        // Test play is refused with the same reason.
        d = game->Run("tap TestPlay\nframes 2\ndump\n");
        EXPECT_EQ(d[0]["scene"], "Editor") << c.name;
        EXPECT_NE(Message(d[0]).find("cannot be played yet"), std::string::npos) << c.name;
    }
}

// A list written by an older game may hold a level with two exits: it is kept, and says so
// wherever it would be played or passed on, since the game would play the last exit and only draw
// the other.
TEST_F(Editor, ALevelWithTwoExitsFromAnOlderListIsNotPlayedNorShared) {
    std::string two = CompactRecord(1, 6, 4, 0);
    two.insert(two.find("],\"hints\""), ",{\"x\":2,\"y\":1,\"id\":8}");
    std::ofstream(dir / UserLevels::kFileName) << "[" << CompactRecord(1, 5, 4, 0) << "," << two << "]";
    game->Restart();
    auto d = game->Run(
        "tap OpenMyLevels\nframes 1\ntap row1/Share\ndump\ntap row1/Play\nframes 2\ndump\n"
        "tap row1/Edit\nsettle\ndump\ntap TestPlay\nframes 2\ndump\n");
    const std::string says = "Two exits, at (5, 1) and (2, 1): a level has one, erase the other.";
    EXPECT_EQ(d[0]["editor"]["levels"], 2);
    EXPECT_EQ(d[0]["texts"]["Canvas/panelMyLevels/row1/txtInfo"], "6 x 4, not playable");
    EXPECT_NE(Message(d[0], "panelMyLevels").find("cannot be shared before it can be played"),
              std::string::npos)
        << Message(d[0], "panelMyLevels");
    EXPECT_EQ(d[1]["scene"], "Editor");  // not played
    // Said in lines that keep each cell's coordinates together.
    const std::string why = d[1]["texts"].value("Canvas/panelMyLevels/txtMessage", "");
    EXPECT_NE(why.find("(5, 1)"), std::string::npos) << why;
    EXPECT_NE(why.find("(2, 1)"), std::string::npos) << why;
    EXPECT_EQ(Status(d[2]), says);
    EXPECT_EQ(d[2]["editor"]["answer"], nullptr);
    EXPECT_EQ(d[3]["scene"], "Editor");
    EXPECT_NE(Message(d[3]).find("cannot be played yet: Two exits"), std::string::npos) << Message(d[3]);
}

TEST_F(Editor, AWormPathThatCrossesItselfOrLeavesTheBoardIsRefused) {
    auto d = game->Run(std::string(kOpenEditor) +
                       "key 5\nstroke cell2_2 cell3_2 cell3_3 cell2_3 cell2_2\ndump\n"
                       "stroke cell7_2 cell7_3 Size\ndump\n"
                       // Stepping back onto the cell before shortens the path instead.
                       "stroke cell2_2 cell3_2 cell4_2 cell3_2\ndump\n");
    EXPECT_TRUE(d[0]["editor"]["bricks"].size() == 8u);
    EXPECT_NE(Message(d[0]).find("crossed itself"), std::string::npos) << Message(d[0]);
    EXPECT_NE(Message(d[1]).find("left the board"), std::string::npos) << Message(d[1]);
    EXPECT_EQ(d[1]["editor"]["undo"], 0);
    std::vector<json> worm;
    for (auto& b : d[2]["editor"]["bricks"])
        if (b[2] == 5 || b[2] == 6) worm.push_back(b);
    EXPECT_EQ(json(worm), json::parse("[[2,2,5],[3,2,6]]"));
}

// A level's name is typed on the editor's own keyboard (a tap on the title); it is the name in My
// levels, in the file and on the win card, and the level's id does not change with it.
TEST_F(Editor, ALevelIsRenamedOnTheEditorsKeyboard) {
    auto d =
        game->Run(std::string(kOpenEditor) + kSmallLevel + "settle\ntap Save\ndump\ntap TopBar/header\n" +
                  "tap keyErase\ntap keyErase\ntap keyErase\ntap keyErase\ntap keyErase\ntap keyErase\n"
                  "tap keyErase\ntap keyErase\ntap keyErase\ntap keyErase\ntap keyErase\n"
                  "tap keyC\ntap keyA\ntap keyV\ntap keyE\ntap keySpace\ntap keyShift\ntap key2\n"
                  "dump\ntap rename/card/Done\ndump\ntap OpenMyLevels\nframes 1\ndump\n");
    EXPECT_EQ(d[1]["texts"]["Canvas/panelEditor/rename/card/txtName"], "Cave 2_");
    EXPECT_EQ(d[2]["texts"]["Canvas/panelEditor/TopBar/header/title"], "Cave 2");
    EXPECT_EQ(d[2]["editor"]["levelId"], d[0]["editor"]["levelId"]);
    EXPECT_EQ(d[3]["texts"]["Canvas/panelMyLevels/row0/txtName"], "Cave 2");
    json back = json::parse(ReadAll(dir / UserLevels::kFileName));
    EXPECT_EQ(back[0]["name"], "Cave 2");
    EXPECT_EQ(back[0]["levelId"], d[0]["editor"]["levelId"]);
    EXPECT_TRUE(back[0]["id"].is_number_integer());  // the game's own key stays a number, not the id
}

// Keys go to the card in front: with the name's keyboard or the edges card open, the board's keys
// (the palette, undo, redo, home) do nothing to the board behind; Backspace erases, Enter is Done
// and Escape is Cancel.
TEST_F(Editor, KeysGoToTheCardInFront) {
    auto d = game->Run(
        std::string(kOpenEditor) + kSmallLevel +
        "tap Save\ntap TopBar/header\nkey Z\nkey 2\nkey Backspace\nkey Backspace\ndump\nkey Enter\ndump\n"
        "tap TopBar/header\nkey Escape\ndump\n"
        "tap Edges\nkey Z\nkey Y\nkey 3\ndump\nkey Escape\ndump\n");
    for (const json& seen : d) {
        EXPECT_EQ(seen["scene"], "Editor");
        EXPECT_EQ(seen["editor"]["bricks"].size(), 12u);  // nothing undone
        EXPECT_EQ(seen["editor"]["tool"], "Exit");
    }
    EXPECT_EQ(d[0]["texts"]["Canvas/panelEditor/rename/card/txtName"], "My level_");
    EXPECT_EQ(d[1]["texts"]["Canvas/panelEditor/TopBar/header/title"], "My level");
    EXPECT_FALSE(d[1]["texts"].contains("Canvas/panelEditor/rename/card/txtName"));
    EXPECT_FALSE(d[2]["texts"].contains("Canvas/panelEditor/rename/card/txtName"));
    EXPECT_EQ(d[2]["texts"]["Canvas/panelEditor/TopBar/header/title"], "My level");
    EXPECT_TRUE(d[3]["texts"].contains("Canvas/panelEditor/edges/card/title"));
    EXPECT_FALSE(d[4]["texts"].contains("Canvas/panelEditor/edges/card/title"));
}

// An import reads each record as the game does: a board the level reader refuses (a stone on a
// wall, worm cells that are not neighbours) is left out with the reader's own words, and so is one
// with two exits (the game would play the last and draw the other); hint steps that do not win the
// level are dropped, those that do are kept.
TEST_F(Editor, ImportTakesOnlyWhatTheGamePlaysAndHintsThatWin) {
    auto record = [](const std::string& bricks, const std::string& hints) {
        return R"({"id":1,"width":5,"height":2,"bricks":[{"x":0,"y":0,"id":1},{"x":1,"y":0,"id":1},)"
               R"({"x":2,"y":0,"id":1},{"x":3,"y":0,"id":1},{"x":4,"y":0,"id":1},)" +
               bricks + R"(],"hints":[)" + hints + "]}";
    };
    const std::string worm = R"({"x":1,"y":1,"id":5},{"x":0,"y":1,"id":6})";
    const std::string win = R"({"x":2,"y":1,"d":3},{"x":3,"y":1,"d":3})";
    std::ofstream(dir / "import.json")
        << "[" << record(worm + R"(,{"x":4,"y":1,"id":8},{"x":0,"y":0,"id":2})", "") << ","
        << record(worm + R"(,{"x":3,"y":1,"id":8},{"x":2,"y":1,"id":8})", "") << ","
        << record(R"({"x":2,"y":1,"id":5},{"x":0,"y":1,"id":6},{"x":4,"y":1,"id":8})", "") << ","
        << record(worm + R"(,{"x":3,"y":1,"id":8})", R"({"x":2,"y":1,"d":3})") << ","
        << record(worm + R"(,{"x":3,"y":1,"id":8})", win) << "]";
    auto readerSays = [](std::vector<solver::Brick> bricks) {
        for (int x = 0; x < 5; ++x) bricks.push_back({x, 0, 1});
        std::string why;
        EXPECT_FALSE(solver::BuildLevel(bricks, &why));
        return why;
    };
    const std::string overlap = readerSays({{1, 1, 5}, {0, 1, 6}, {4, 1, 8}, {0, 0, 2}});
    const std::string apart = readerSays({{2, 1, 5}, {0, 1, 6}, {4, 1, 8}});
    auto d = game->Run("tap OpenMyLevels\nframes 1\ntap Import\ndump\n");
    std::string m = Message(d[0], "panelMyLevels");
    EXPECT_EQ(d[0]["editor"]["levels"], 2) << m;
    EXPECT_NE(m.find("2 levels imported"), std::string::npos) << m;
    EXPECT_NE(m.find("record 1: " + overlap), std::string::npos) << m;
    EXPECT_NE(m.find("record 2: Two exits, at (3, 1) and (2, 1)"), std::string::npos) << m;
    EXPECT_NE(m.find("record 3: " + apart), std::string::npos) << m;
    EXPECT_NE(m.find("record 4: its hint steps do not win it"), std::string::npos) << m;
    EXPECT_EQ(m.find("record 5"), std::string::npos) << m;
    EXPECT_EQ(d[0]["texts"]["Canvas/panelMyLevels/row0/txtInfo"], "5 x 2, not proved");
    EXPECT_EQ(d[0]["texts"]["Canvas/panelMyLevels/row1/txtInfo"], "5 x 2, 2 moves");
    // Opened in the editor, the level without hints is proved and gets its solution.
    d = game->Run("tap row0/Edit\nsettle\nframes 2\ntap OpenMyLevels\nframes 1\ndump\n");
    EXPECT_EQ(d[0]["texts"]["Canvas/panelMyLevels/row0/txtInfo"], "5 x 2, 2 moves");
}

// ---------------------------------------------------------------- the live solver

// A wide open 12 x 16 field with many apples and the exit in the top right corner: a search of far
// more states than the tests' bound, and far longer than a frame.
DataMap OpenFieldOfApples() {
    DataMap m;
    m.id = 1;
    m.width = 12;
    m.height = 16;
    for (int x = 0; x < 12; ++x) m.bricks.push_back({x, 0, 1});
    m.bricks.push_back({1, 1, 5});
    m.bricks.push_back({0, 1, 6});
    for (int i = 0; i < 14; ++i) m.bricks.push_back({(i * 5) % 12, 2 + (i * 7) % 13, 4});
    m.bricks.push_back({11, 15, 8});
    return m;
}

TEST_F(Editor, AnEditWhileTheSolverRunsCancelsItAndNoStaleAnswerIsShown) {
    // The open field without its exit, with three blocks on its floor.
    DataMap m = OpenFieldOfApples();
    m.bricks.pop_back();
    for (int x = 2; x < 11; x += 3) m.bricks.push_back({x, 1, 1});
    Session().open = true;
    Session().board = EditorBoard(m);
    auto d = game->Run(std::string(kOpenEditor) + "settle\ndump\nkey 7\ntap cell11_15\ndump\n");
    auto waitUntilStarted = [](int n) {
        for (int i = 0; i < 5000 && LevelEditor::instance->Solver().GetCounts().started < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    auto more = [&](const std::string& script) {
        auto m = game->Run(script);
        d.insert(d.end(), m.begin(), m.end());
    };
    // The exit makes it playable; as soon as the search is under way the exit goes again. The
    // search stops, and what it would have said never shows, however long one waits.
    waitUntilStarted(1);
    more("key 8\ntap cell11_15\ndump\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    more("frames 2\ndump\n");
    // Back again; this time the search runs to its end (the state bound on this open field).
    more("key 7\ntap cell11_15\nsettle\ndump\n");

    EXPECT_EQ(Status(d[0]), "No exit: pick Exit and place the portal.");
    EXPECT_EQ(Status(d[1]), "searching...");
    EXPECT_EQ(d[1]["editor"]["solver"]["busy"], true);
    EXPECT_EQ(Status(d[2]), "No exit: pick Exit and place the portal.");
    EXPECT_EQ(Status(d[3]), "No exit: pick Exit and place the portal.");
    EXPECT_EQ(d[3]["editor"]["answer"], nullptr);
    EXPECT_EQ(d[3]["editor"]["solver"],
              json::parse(R"({"busy":false,"started":1,"cancelled":1,"finished":0})"));
    const json& last = d[4]["editor"];
    EXPECT_EQ(last["solver"]["finished"], 1) << last["solver"];
    // The answer is the one that a fresh search of this board with the same bound gives.
    auto level = EditorBoard(Session().board.Map()).ToLevel();
    ASSERT_TRUE(level);
    solver::SearchOptions limits;
    limits.maxStates = kMaxStates;
    solver::SearchResult fresh = solver::Solve(*level, limits);
    EXPECT_TRUE(fresh.stateLimitReached);
    EXPECT_EQ(last["answer"]["verdict"], solver::VerdictName(fresh.verdict));
    EXPECT_EQ(last["answer"]["states"], fresh.states);
    EXPECT_EQ(Status(d[4]), "too big to prove: 60,000 states searched");
    EXPECT_EQ(d[4]["texts"]["Canvas/panelEditor/Actions/KeepSearching/label"], "Keep\nsearching");
}

// The open field of apples with the exit a step ahead of the worm: proved at once, while measuring
// it explores the field to the tests' bound, far longer than a frame. Until the figures come the
// line says they are on their way; past the bound there is no forced share.
TEST_F(Editor, TheFiguresLineSaysWhatIsStillOnItsWay) {
    DataMap m = OpenFieldOfApples();
    std::erase_if(m.bricks, [](const DataBricks& b) { return b.id == 8; });
    m.bricks.push_back({2, 1, 8});
    Session().open = true;
    Session().board = EditorBoard(m);
    json d;
    game->Run(kOpenEditor);
    for (int i = 0; i < 5000 && Status(d = game->Run("frames 1\ndump\n")[0]) != "solvable in 1 move"; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_EQ(Status(d), "solvable in 1 move");
    const std::string pending = Figures(d);
    // Measuring 60,000 states takes tens of milliseconds: the answer is nearly always seen first.
    if (d["editor"]["figures"].is_null()) {
        EXPECT_EQ(pending.rfind("1 state searched; measuring...", 0), 0u) << pending;
        EXPECT_NE(pending.find("checking objects..."), std::string::npos) << pending;
    }
    d = game->Run("settle\ndump\n")[0];
    const std::string done = Figures(d);
    EXPECT_EQ(d["editor"]["figures"]["complete"], false);
    EXPECT_NE(done.find("forced share: too many states"), std::string::npos) << done;
    EXPECT_EQ(done.find("checking objects..."), std::string::npos) << done;
}

// The checks of a board's things have a total of their own, four times the proof's bound: on the
// field of fourteen apples with its exit up the left side, each check searches some 22,000 states,
// so they stop before the last things; those stay unmarked, whatever they do, and the line says how
// far the checks went. Keep searching checks every thing, with four times the total.
TEST_F(Editor, TheChecksOfTheThingsStopAtTheirTotalAndKeepSearchingGoesOn) {
    Session().open = true;
    Session().board = EditorBoard(OpenFieldOfApples());
    auto d = game->Run(std::string(kOpenEditor) + "key 7\ntap cell0_7\nsettle\ndump\n");
    ASSERT_EQ(Status(d[0]), "solvable in 29 moves");
    const auto level = EditorBoard(Session().board.Map()).ToLevel();
    ASSERT_TRUE(level);
    const std::vector<solver::Removal> all = solver::Removals(*level, 29, kMaxStates);
    ASSERT_EQ(all.size(), 14u);
    // The cells of the first things found changing nothing, in the board's order of cells.
    auto nothingAmong = [&](std::size_t first) {
        std::vector<solver::Cell> cells;
        for (std::size_t i = 0; i < first; ++i)
            if (all[i].effect == solver::Effect::Nothing) cells.push_back(all[i].cell);
        std::sort(cells.begin(), cells.end(), [](solver::Cell a, solver::Cell b) {
            return std::pair{a.y, a.x} < std::pair{b.y, b.x};
        });
        json listed = json::array();
        for (solver::Cell c : cells) listed.push_back({c.x, c.y});
        return listed;
    };
    json f = d[0]["editor"]["figures"];
    ASSERT_EQ(f["checked"], true);
    EXPECT_EQ(f["things"], 14);
    const std::size_t answered = f["answered"];
    EXPECT_GT(answered, 0u);
    EXPECT_LT(answered, 14u) << "the checks did not stop at their total";
    EXPECT_EQ(d[0]["editor"]["marked"], nothingAmong(answered));
    std::string line = Figures(d[0]);
    EXPECT_NE(line.find("checking objects: stopped after " + std::to_string(answered) + " of 14."),
              std::string::npos)
        << line;

    d = game->Run("tap KeepSearching\nsettle\ndump\n");
    f = d[0]["editor"]["figures"];
    EXPECT_EQ(f["answered"], 14);
    EXPECT_EQ(d[0]["editor"]["marked"], nothingAmong(14));
    line = Figures(d[0]);
    EXPECT_EQ(line.find("stopped"), std::string::npos) << line;
}

// Past its budget the search can be asked to go on: each time with four times the states.
TEST_F(Editor, KeepSearchingSearchesAgainWithALargerBudget) {
    Session().open = true;
    Session().board = EditorBoard(OpenFieldOfApples());
    auto d = game->Run(std::string(kOpenEditor) + "settle\ndump\ntap KeepSearching\ndump\nsettle\ndump\n");
    EXPECT_EQ(d[0]["editor"]["answer"]["states"], kMaxStates);
    EXPECT_EQ(Status(d[1]), "searching...");
    const json& again = d[2]["editor"];
    EXPECT_EQ(again["solver"]["finished"], 2) << again["solver"];
    EXPECT_EQ(again["answer"]["states"], 4 * kMaxStates);
    EXPECT_EQ(Status(d[2]), "too big to prove: 240,000 states searched");
    // An edit starts again from the first budget.
    d = game->Run("key 1\ntap cell6_1\nsettle\ndump\n");
    EXPECT_EQ(d[0]["editor"]["answer"]["states"], kMaxStates);
}

// Where the page has one thread the solver searches in slices, one a frame: a search takes many
// frames, its answer is the one of a search in one go, and a new request drops the search under way.
TEST(LiveSolverSlices, SearchesAFewMillisecondsAFrameAndDropsAnOlderBoard) {
    const std::optional<solver::Level> big = EditorBoard(OpenFieldOfApples()).ToLevel();
    ASSERT_TRUE(big);
    solver::SearchOptions limits;
    limits.maxStates = kMaxStates;
    LiveSolver live(limits, LiveSolver::Mode::Slices);
    auto frames = [&](std::uint64_t revision) {
        int n = 0;
        for (; n < 100000; ++n) {
            live.Pump(0.001);
            if (auto a = live.TakeAnswer()) {
                EXPECT_EQ(a->revision, revision);
                return std::pair{n + 1, a->result};
            }
        }
        ADD_FAILURE() << "no answer";
        return std::pair{n, solver::SearchResult{}};
    };
    live.Request(1, *big);
    EXPECT_TRUE(live.Busy());
    live.Pump(0.001);
    live.Request(2, *big, 2);  // the first search goes; this one may store twice as many states
    const auto [pumps, answer] = frames(2);
    const solver::SearchResult whole = solver::Solve(*big, {.maxStates = 2 * kMaxStates});
    EXPECT_EQ(answer.states, whole.states);
    EXPECT_EQ(answer.expanded, whole.expanded);
    EXPECT_EQ(solver::VerdictName(answer.verdict), solver::VerdictName(whole.verdict));
    // At a slice per 1024 states or a millisecond, whichever is later.
    EXPECT_GT(pumps, 20) << "the search ran in too few slices";
    EXPECT_FALSE(live.Busy());
    const LiveSolver::Counts c = live.GetCounts();
    EXPECT_EQ(c.started, 2);
    EXPECT_EQ(c.cancelled, 1);
    EXPECT_EQ(c.finished, 1);
}

// A solvable board's figures follow its answer, in slices too: first its measures, then what each
// thing's removal does; a newer board's request drops them, wherever they were.
TEST(LiveSolverSlices, TheFiguresOfASolvedBoardFollowItsAnswerAndGoWithIt) {
    std::string why;
    const auto ledge = solver::LevelFromPicture(
        {"........", "......E.", ".....###", "........", "baH.o.^.", "########"}, &why);
    const auto corridor = solver::LevelFromPicture({"^.....", "aH@..E", "######"}, &why);
    ASSERT_TRUE(ledge && corridor) << why;
    solver::SearchOptions limits;
    limits.maxStates = kMaxStates;
    LiveSolver live(limits, LiveSolver::Mode::Slices);
    // The shortest of slices: each is one piece of the work.
    auto pumpUntil = [&](auto&& got) {
        for (int n = 0; n < 100000; ++n) {
            live.Pump(1e-9);
            if (got()) return n + 1;
        }
        ADD_FAILURE() << "nothing came";
        return 0;
    };
    live.Request(1, *ledge);
    std::optional<LiveSolver::Answer> answer;
    const int answerPumps = pumpUntil([&] { return (answer = live.TakeAnswer()).has_value(); });
    ASSERT_EQ(answer->result.verdict, solver::Verdict::Solvable);
    EXPECT_TRUE(live.Busy()) << "the measures come after the answer";
    std::vector<LiveSolver::Figures> seen;
    const int pumps = pumpUntil([&] {
        if (auto f = live.TakeFigures()) seen.push_back(*f);
        return !seen.empty() && seen.back().checked;
    });
    EXPECT_GT(pumps, 2) << "the measures and checks ran in too few slices";
    EXPECT_FALSE(live.Busy());
    ASSERT_FALSE(seen.empty());
    const levelgen::LevelFigures report = levelgen::MeasureLevel(*ledge, {}, false);
    EXPECT_EQ(seen.back().revision, 1u);
    EXPECT_EQ(seen.back().measures.bestFirst, report.measures.bestFirst);
    EXPECT_EQ(seen.back().measures.forcedSteps, report.measures.forcedSteps);
    ASSERT_EQ(seen.back().removals.size(), report.removals.size());
    for (std::size_t i = 0; i < report.removals.size(); ++i)
        EXPECT_EQ(seen.back().removals[i].effect, report.removals[i].effect);
    // Each slice that worked is logged with the stage it began in, in the job's order; a Pump with
    // nothing to do logs none.
    const std::vector<LiveSolver::Slice> slices = live.TakeSlices();
    ASSERT_EQ(slices.size(), static_cast<std::size_t>(answerPumps + pumps));
    EXPECT_EQ(slices.front().stage, LiveSolver::Stage::Proof);
    EXPECT_EQ(slices.back().stage, LiveSolver::Stage::Checks);
    for (std::size_t i = 1; i < slices.size(); ++i) {
        EXPECT_LE(slices[i - 1].stage, slices[i].stage) << i;
        EXPECT_LE(slices[i - 1].at + slices[i - 1].ms, slices[i].at) << i;
    }
    live.Pump(1e-9);
    EXPECT_TRUE(live.TakeSlices().empty());

    // The same board again, and a new one as soon as its answer is there: none of its figures show.
    live.Request(2, *ledge);
    pumpUntil([&] { return live.TakeAnswer().has_value(); });
    live.Pump(1e-9);
    live.Request(3, *corridor);
    seen.clear();
    pumpUntil([&] {
        if (auto f = live.TakeFigures()) seen.push_back(*f);
        live.TakeAnswer();
        return !seen.empty() && seen.back().checked;
    });
    ASSERT_FALSE(seen.empty());
    for (const auto& f : seen) EXPECT_EQ(f.revision, 3u);
    EXPECT_EQ(seen.back().removals.size(), 2u);  // the corridor's apple and thorn
}

// The list tells what the solver said of each level: its length, no solution, or too big to
// prove; a count of one is one thing.
TEST_F(Editor, TheListSaysWhatTheSolverFoundOfEachLevel) {
    Session().open = true;
    Session().board = EditorBoard(OpenFieldOfApples());
    auto d =
        game->Run(std::string(kOpenEditor) +
                  "settle\ntap Save\ndump\ntap OpenMyLevels\nframes 1\ntap NewLevel\n" + kSmallLevel +
                  "key 3\ntap cell3_1\nsettle\ntap Save\ndump\ntap OpenMyLevels\nframes 1\ntap NewLevel\n"
                  "key 5\nstroke cell2_1 cell1_1\nkey 7\ntap cell3_1\nsettle\ndump\ntap Save\ndump\n"
                  "tap OpenMyLevels\nframes 1\ndump\n");
    // Saved without a solution, a level says why it has no hint steps.
    EXPECT_EQ(Message(d[0]), "Saved as My level 1. It is too big to prove yet, so it has no hint steps.");
    EXPECT_EQ(Message(d[1]), "Saved as My level 2. It has no solution.");
    EXPECT_EQ(Status(d[2]), "solvable in 1 move");
    EXPECT_EQ(Message(d[3]), "Saved as My level 3.");
    d.erase(d.begin(), d.begin() + 3);
    EXPECT_EQ(d[1]["texts"]["Canvas/panelMyLevels/row0/txtInfo"], "12 x 16, too big to prove");
    EXPECT_EQ(d[1]["texts"]["Canvas/panelMyLevels/row1/txtInfo"], "8 x 6, no solution");
    EXPECT_EQ(d[1]["texts"]["Canvas/panelMyLevels/row2/txtInfo"], "8 x 6, 1 move");
    std::string shrink = "tap BackToEditor\n";
    for (int i = 0; i < 8; ++i) shrink += "tap WidthLess\n";
    d = game->Run(shrink + "dump\n");
    EXPECT_EQ(d[0]["editor"]["width"], 1);
    EXPECT_EQ(Message(d[0]).rfind("The board is 1 cell wide", 0), 0u) << Message(d[0]);
}

TEST_F(Editor, ShowSolutionPlaysTheShortestSolutionOnTheBoard) {
    auto d = game->Run(std::string(kOpenEditor) + kSmallLevel +
                       "settle\ntap ShowSolution\nseconds 0.5\ndump\n"
                       "seconds 2\ndump\n");
    std::string m0 = Message(d[0]);
    EXPECT_EQ(m0.rfind("Solution: move 1 of 3", 0), 0u) << m0;
    EXPECT_EQ(Message(d[1]), "That is the shortest solution.");
    EXPECT_EQ(d[1]["editor"]["bricks"], d[0]["editor"]["bricks"]);  // the board itself is unchanged
}

// A ledge the worm reaches only by the stone's step, and a thorn under the ledge that no shortest
// way comes near: "solvable in 7 moves".
const char* kLedgeLevel =
    "key 5\nstroke cell2_1 cell1_1 cell0_1\n"
    "key 2\ntap cell4_1\n"
    "key 3\ntap cell6_1\n"
    "key 1\nstroke cell5_3 cell6_3 cell7_3\n"
    "key 7\ntap cell6_4\n";

std::string Fixed(double v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// The cells the level report finds changing nothing when taken away, as the dump lists cells.
json NothingCells(const levelgen::LevelFigures& f) {
    json cells = json::array();
    for (const solver::Removal& r : f.removals)
        if (r.effect == solver::Effect::Nothing) cells.push_back({r.cell.x, r.cell.y});
    return cells;
}

// A solved board shows the level report's measures and marks on the board exactly the things whose
// removal changes nothing; an edit takes the marks away at once, and the new board gets its own.
TEST_F(Editor, TheFiguresAreTheReportsAndOnlyWhatChangesNothingIsMarked) {
    auto d = game->Run(std::string(kOpenEditor) + kLedgeLevel + "settle\ndump\n");
    const json& e = d[0]["editor"];
    ASSERT_EQ(Status(d[0]), "solvable in 7 moves");
    auto level = EditorBoard(Session().board.Map()).ToLevel();
    ASSERT_TRUE(level);
    const levelgen::LevelFigures report = levelgen::MeasureLevel(*level, {}, false);
    ASSERT_EQ(report.removals.size(), 2u);
    ASSERT_TRUE(report.measures.complete);
    EXPECT_EQ(NothingCells(report), json::parse("[[6,1]]"));  // the thorn, not the stone
    EXPECT_EQ(e["figures"]["checked"], true);
    EXPECT_EQ(e["figures"]["bestFirst"], report.measures.bestFirst);
    EXPECT_EQ(e["figures"]["forcedSteps"], report.measures.forcedSteps);
    EXPECT_DOUBLE_EQ(e["figures"]["bestFirstRatio"].get<double>(), report.measures.BestFirstRatio());
    EXPECT_DOUBLE_EQ(e["figures"]["forcedShare"].get<double>(), report.measures.forcedShare);
    EXPECT_EQ(e["marked"], NothingCells(report));
    const std::string figures = Figures(d[0]);
    EXPECT_NE(
        figures.find(std::to_string(e["answer"]["states"].get<int>()) +
                     " states searched; best-first ratio " + Fixed(report.measures.BestFirstRatio(), 1) +
                     ", forced share " + Fixed(report.measures.forcedShare, 2)),
        std::string::npos)
        << figures;
    EXPECT_NE(figures.find("A red cross: the level takes 7 moves without that thing too."), std::string::npos)
        << figures;

    // A block over the stone makes the step of its own: the marks of the old board go with the
    // edit, before any answer; then the stone is marked too.
    d = game->Run("key 1\ntap cell4_2\ndump\nsettle\ndump\n");
    auto edited = EditorBoard(Session().board.Map()).ToLevel();
    ASSERT_TRUE(edited);
    const levelgen::LevelFigures again = levelgen::MeasureLevel(*edited, {}, false);
    EXPECT_EQ(NothingCells(again), json::parse("[[4,1],[6,1]]"));
    // The worker may answer a board this small within the edit's own frame: then the new board's
    // marks and figures are already there, but never the old board's.
    if (d[0]["editor"]["figures"].is_null()) {
        EXPECT_EQ(d[0]["editor"]["marked"], json::array());
    } else {
        EXPECT_EQ(d[0]["editor"]["marked"], NothingCells(again));
        EXPECT_EQ(d[0]["editor"]["figures"]["bestFirst"], again.measures.bestFirst);
    }
    EXPECT_EQ(d[1]["editor"]["marked"], NothingCells(again));
    EXPECT_EQ(d[1]["editor"]["figures"]["bestFirst"], again.measures.bestFirst);
}

// ---------------------------------------------------------------- my levels on disk

TEST_F(Editor, ADamagedLevelsFileIsKeptAsideAndNeverOverwritten) {
    const std::string damaged = "[{\"id\": 1, \"bricks\": [ oops";
    std::ofstream(dir / UserLevels::kFileName) << damaged;
    game->Restart();
    auto d = game->Run("tap OpenMyLevels\nframes 2\ndump\ntap NewLevel\n" + std::string(kSmallLevel) +
                       "tap Save\ndump\n");
    std::string m = Message(d[0], "panelMyLevels");
    EXPECT_NE(m.find("damaged"), std::string::npos) << m;
    EXPECT_NE(m.find("mylevels.json.damaged"), std::string::npos) << m;
    EXPECT_EQ(ReadAll(dir / "mylevels.json.damaged"), damaged);
    EXPECT_EQ(d[1]["editor"]["levels"], 1);
    // A second damage does not take the first one's place.
    std::ofstream(dir / UserLevels::kFileName) << "not json";
    game->Restart();
    game->Run("tap OpenMyLevels\nframes 2\n");
    EXPECT_EQ(ReadAll(dir / "mylevels.json.damaged"), damaged);
    EXPECT_EQ(ReadAll(dir / "mylevels.json.damaged-1"), "not json");
}

// A file cut off in its third record: the two whole ones before the break can be brought back,
// once, beside what the new list holds already.
TEST_F(Editor, TheLevelsStillReadableInADamagedFileCanBeBroughtBack) {
    std::string cut = "[" + CompactRecord(1, 5, 4, 0) + ",\n" + CompactRecord(2, 6, 4, 1) + ",\n" +
                      CompactRecord(3, 7, 4, 0).substr(0, 40);
    std::ofstream(dir / UserLevels::kFileName) << cut;
    game->Restart();
    auto d = game->Run("tap OpenMyLevels\nframes 1\ndump\ntap NewLevel\n" + std::string(kSmallLevel) +
                       "tap Save\ntap OpenMyLevels\nframes 1\ntap BringBack\ndump\n");
    std::string m = Message(d[0], "panelMyLevels");
    EXPECT_NE(m.find("2 levels can still be read from it"), std::string::npos) << m;
    EXPECT_TRUE(d[0]["texts"].contains("Canvas/panelMyLevels/BringBack/label"));
    EXPECT_EQ(d[1]["editor"]["levels"], 3);
    m = Message(d[1], "panelMyLevels");
    EXPECT_EQ(m.rfind("2 levels brought back from", 0), 0u) << m;
    EXPECT_FALSE(d[1]["texts"].contains("Canvas/panelMyLevels/BringBack/label"));
    EXPECT_EQ(d[1]["texts"]["Canvas/panelMyLevels/row1/txtInfo"], "5 x 4, not proved");
    EXPECT_EQ(d[1]["texts"]["Canvas/panelMyLevels/row2/txtInfo"], "6 x 4, not proved");
    EXPECT_EQ(ReadAll(dir / "mylevels.json.damaged"), cut);  // the damaged file stays as it was
}

TEST_F(Editor, ImportNamesTheRecordsItLeavesOut) {
    std::ofstream(dir / "import.json")
        << R"([{"id":1,"width":3,"height":2,"bricks":[{"x":1,"y":1,"id":5},{"x":0,"y":1,"id":6}],"hints":[],)"
           R"("name":"Cave","author":"Ann"},)"
           R"({"id":2,"width":3,"height":2,"bricks":[]},)"
           R"({"id":3,"width":20,"height":2,"bricks":[],"hints":[]}])";
    auto d = game->Run("tap OpenMyLevels\nframes 2\ndump\ntap Import\ndump\n");
    // The empty list names the button that makes a level.
    EXPECT_EQ(d[0]["texts"]["Canvas/panelMyLevels/txtEmpty"], "No levels yet.\nPress New level to make one.");
    d.erase(d.begin());
    // The record's own name and author come along.
    EXPECT_EQ(d[0]["texts"]["Canvas/panelMyLevels/row0/txtName"], "Cave");
    EXPECT_EQ(d[0]["texts"]["Canvas/panelMyLevels/row0/txtInfo"], "3 x 2, not playable\nby Ann");
    std::string m = Message(d[0], "panelMyLevels");
    EXPECT_NE(m.find("1 level imported"), std::string::npos) << m;
    EXPECT_NE(m.find("record 2: no \"hints\" array"), std::string::npos) << m;
    EXPECT_NE(m.find("record 3: a board of 20 x 2 cells"), std::string::npos) << m;
    EXPECT_EQ(d[0]["editor"]["levels"], 1);

    std::ofstream(dir / "import.json") << "[{\"id\": 1,";
    d = game->Run("tap Import\ndump\n");
    m = Message(d[0], "panelMyLevels");
    EXPECT_NE(m.find("import.json"), std::string::npos) << m;
    EXPECT_NE(m.find("line 1"), std::string::npos) << m;

    // Something that is not a regular file is refused, not read (a pipe would hang the game).
    fs::remove(dir / "import.json");
    ASSERT_EQ(mkfifo((dir / "import.json").c_str(), 0600), 0);
    d = game->Run("tap Import\ndump\n");
    m = Message(d[0], "panelMyLevels");
    EXPECT_NE(m.find("not a regular file"), std::string::npos) << m;
    EXPECT_EQ(d[0]["editor"]["levels"], 1);
}

TEST_F(Editor, ImportRefusesNumbersTheGameCannotReadExactly) {
    // A fractional coordinate would be cut to a whole cell and a huge one would not fit an int:
    // both records are left out, named, instead of being read as something else.
    std::ofstream(dir / "import.json")
        << R"([{"id":1,"width":3,"height":2,"bricks":[{"x":1.5,"y":1,"id":5},{"x":0,"y":1,"id":6}],"hints":[]},)"
           R"({"id":2,"width":3,"height":2,"bricks":[{"x":1,"y":1,"id":5},{"x":1e10,"y":1,"id":6}],"hints":[]},)"
           R"({"id":3,"width":3,"height":2,"bricks":[{"x":1,"y":1,"id":5},{"x":0,"y":1,"id":6}],"hints":[]}])";
    auto d = game->Run("tap OpenMyLevels\nframes 2\ntap Import\ndump\n");
    std::string m = Message(d[0], "panelMyLevels");
    EXPECT_NE(m.find("1 level imported"), std::string::npos) << m;
    EXPECT_NE(m.find("record 1: brick 0"), std::string::npos) << m;
    EXPECT_NE(m.find("record 2: brick 1"), std::string::npos) << m;
    EXPECT_EQ(d[0]["editor"]["levels"], 1);
}

TEST_F(Editor, DuplicateDeleteWithConfirmationAndExport) {
    game->Run(std::string(kOpenEditor) + kSmallLevel + "settle\ntap Save\ntap OpenMyLevels\nframes 1\n");
    auto d = game->Run(
        "tap row0/Copy\ndump\ntap row1/Delete\ndump\ntap confirm/card/Cancel\ndump\n"
        "tap row1/Delete\ntap confirm/card/Confirm\ndump\ntap row0/Export\ndump\n"
        "tap row0/Delete\nkey Escape\ndump\n");
    EXPECT_EQ(d[0]["editor"]["levels"], 2);
    EXPECT_EQ(d[1]["texts"]["Canvas/panelMyLevels/confirm/card/txtConfirm"],
              "Delete My level 2?\nThis cannot be undone.");
    EXPECT_EQ(d[2]["editor"]["levels"], 2);
    EXPECT_FALSE(d[2]["texts"].contains("Canvas/panelMyLevels/confirm/card/txtConfirm"));
    EXPECT_EQ(d[3]["editor"]["levels"], 1);
    // The export is the level text of that one level, on the clipboard and in a file.
    std::string exported = ReadAll(dir / "my-level-1.json");
    EXPECT_EQ(platform::Clipboard::Last(), exported);
    LevelImport back = ReadImportedLevels(exported);
    ASSERT_EQ(back.levels.size(), 1u);
    EXPECT_EQ(WriteUserLevelText(back.levels), exported);
    EXPECT_EQ(back.levels[0].name, "My level 1");
    // Escape answers the question with Keep, and stays in the list.
    EXPECT_EQ(d[5]["scene"], "Editor");
    EXPECT_EQ(d[5]["editor"]["levels"], 1);
    EXPECT_FALSE(d[5]["texts"].contains("Canvas/panelMyLevels/confirm/card/txtConfirm"));
    EXPECT_TRUE(d[5]["texts"].contains("Canvas/panelMyLevels/row0/txtName"));
}

TEST_F(Editor, AnUnsavedBoardIsNotReplacedWithoutAsking) {
    game->Run(std::string(kOpenEditor) + kSmallLevel +
              "tap Save\nkey 2\ntap cell4_1\ntap OpenMyLevels\nframes 1\n");
    auto d = game->Run(
        "tap NewLevel\ndump\ntap confirm/card/Cancel\ntap BackToEditor\ndump\n"
        "tap OpenMyLevels\ntap NewLevel\ntap confirm/card/Confirm\ndump\n");
    EXPECT_EQ(d[0]["texts"]["Canvas/panelMyLevels/confirm/card/txtConfirm"],
              "The board in the editor is not saved.\nOpen another one anyway?");
    EXPECT_EQ(d[0]["texts"]["Canvas/panelMyLevels/confirm/card/Confirm/label"], "Open");
    EXPECT_EQ(d[1]["editor"]["slot"], 0);  // kept, stone and all
    EXPECT_EQ(d[1]["editor"]["bricks"].back(), json::parse("[4,1,2]"));
    EXPECT_EQ(d[2]["editor"]["slot"], -1);
    EXPECT_EQ(d[2]["editor"]["bricks"].size(), 8u);  // a new board: its floor
}

// The level open in the editor deleted from the list: its board stays in the editor as a board not
// saved, says so, and is kept as such.
TEST_F(Editor, DeletingTheLevelOpenInTheEditorLeavesItsBoardUnsaved) {
    auto d = game->Run(std::string(kOpenEditor) + kSmallLevel +
                       "tap Save\ntap OpenMyLevels\nframes 1\ntap row0/Delete\ntap confirm/card/Confirm\n"
                       "tap BackToEditor\nframes 1\ndump\n");
    EXPECT_EQ(d[0]["editor"]["levels"], 0);
    EXPECT_EQ(d[0]["editor"]["slot"], -1);
    EXPECT_EQ(d[0]["editor"]["bricks"].size(), 12u);
    EXPECT_EQ(d[0]["texts"]["Canvas/panelEditor/TopBar/header/title"], "New level*");
    EXPECT_EQ(Message(d[0]).rfind("This board's level was deleted", 0), 0u) << Message(d[0]);
    game->Restart();
    d = game->Run(std::string(kOpenEditor) + "dump\n");
    EXPECT_EQ(d[0]["editor"]["bricks"].size(), 12u);
    EXPECT_NE(Message(d[0]).find("Your board from last time is back"), std::string::npos) << Message(d[0]);
    // The list, left with no level, is an empty list and not a damaged one.
    EXPECT_FALSE(fs::exists(dir / "mylevels.json.damaged"));
    EXPECT_EQ(d[0]["editor"]["levels"], 0);
}

// A board with changes not saved comes back at the next start, in its place in the list; once
// saved, nothing is kept beside the list; a kept board that cannot be read is left out.
TEST_F(Editor, AnUnsavedBoardOutlivesAQuit) {
    fs::path draft = dir / EditorDraft::kFileName;
    // A saved level changed afterwards by a stone, then the game quits from the editor.
    auto before = game->Run(std::string(kOpenEditor) + kSmallLevel + "tap Save\nkey 2\ntap cell4_1\ndump\n");
    game->Restart();
    ASSERT_TRUE(fs::exists(draft));
    auto d = game->Run(std::string(kOpenEditor) + "dump\n");
    EXPECT_EQ(d[0]["editor"]["bricks"], before[0]["editor"]["bricks"]);
    EXPECT_EQ(d[0]["editor"]["slot"], 0);
    EXPECT_NE(Message(d[0]).find("Your board from last time is back"), std::string::npos) << Message(d[0]);
    EXPECT_EQ(d[0]["texts"]["Canvas/panelEditor/TopBar/header/title"], "My level 1*");

    // Saved: the list holds it and nothing is kept beside it; the next start opens a blank board.
    game->Run("tap Save\n");
    EXPECT_FALSE(fs::exists(draft));
    game->Restart();
    d = game->Run(std::string(kOpenEditor) + "dump\n");
    EXPECT_EQ(d[0]["editor"]["bricks"].size(), 8u);
    EXPECT_EQ(d[0]["editor"]["slot"], -1);

    // Its level opened again and changed, the editor left for home, then the list lost its
    // levels: the board comes back as a new level.
    game->Run(
        "tap OpenMyLevels\nframes 1\ntap row0/Edit\nkey 3\ntap cell6_3\n"
        "tap panelEditor/TopBar/EventHome\nframes 2\n");
    game->Restart();
    fs::remove(dir / UserLevels::kFileName);
    d = game->Run(std::string(kOpenEditor) + "dump\n");
    EXPECT_EQ(d[0]["editor"]["bricks"].size(), 14u);
    EXPECT_EQ(d[0]["editor"]["bricks"].back(), json::parse("[6,3,3]"));
    EXPECT_EQ(d[0]["editor"]["slot"], -1);

    for (const char* damaged :
         {"{\"slot\": 0, \"levels\": [", "[]", "{\"slot\": 0, \"levels\": []}",
          "{\"slot\": 0, \"levels\": [{\"width\": 40, \"height\": 3, \"bricks\": [], \"hints\": []}]}"}) {
        game->engine.reset();
        { std::ofstream(draft) << damaged; }
        game->Restart();
        d = game->Run(std::string(kOpenEditor) + "dump\n");
        EXPECT_EQ(d[0]["editor"]["bricks"].size(), 8u) << damaged;
        EXPECT_EQ(Message(d[0]).find("last time"), std::string::npos) << damaged;
    }
}

// ---------------------------------------------------------------- share codes

// Share puts the level's code on the clipboard; Paste reads it back into a new level of the same
// board. A code that is damaged, of another version or of a board the game cannot play gives one
// sentence and adds nothing.
TEST_F(Editor, ShareAndPasteCarryALevelAsItsCode) {
    auto d = game->Run(std::string(kOpenEditor) + kSmallLevel +
                       "key 2\ntap cell6_3\nsettle\ntap Save\ntap OpenMyLevels\nframes 1\n"
                       "tap row0/Share\ndump\ntap Paste\ndump\n");
    std::string code = platform::Clipboard::Last();
    EXPECT_EQ(code.rfind("wg1.", 0), 0u) << code;
    EXPECT_EQ(Message(d[0], "panelMyLevels"), "The code of My level 1 is on the clipboard: " + code);
    EXPECT_EQ(d[1]["editor"]["levels"], 2);
    EXPECT_EQ(Message(d[1], "panelMyLevels"), "My level 2 added from its code.");
    json back = json::parse(ReadAll(dir / UserLevels::kFileName));
    auto cells = [](const json& record) {
        std::vector<std::array<int, 3>> out;
        for (auto& b : record["bricks"]) out.push_back({b["x"], b["y"], b["id"]});
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(cells(back[1]), cells(back[0]));
    EXPECT_EQ(back[1]["hints"], back[0]["hints"]);  // the solution came along

    // A stone on a wall: a code no game writes, but one that can be made.
    solver::Level bad = *EditorBoard(Session().board.Map()).ToLevel();
    bad.stones.push_back(bad.walls[0]);
    std::string error;
    const std::string badBoard = *solver::WriteShareCode(bad, false, &error);
    std::string damaged = code;
    damaged[8] = damaged[8] == 'A' ? 'B' : 'A';
    struct Case {
        std::string clipboard;
        std::string message;
    } cases[] = {
        {damaged, "That level code is damaged"},
        {"wg9." + code.substr(4), "That level code is for version 9"},
        {"my level", "That is not a Wriggle level code."},
        {badBoard, "That level code describes a board the game cannot play: "},
    };
    for (const Case& c : cases) {
        platform::Clipboard::Copy(c.clipboard);
        d = game->Run("tap Paste\ndump\n");
        EXPECT_EQ(d[0]["editor"]["levels"], 2) << c.clipboard;
        EXPECT_EQ(Message(d[0], "panelMyLevels").rfind(c.message, 0), 0u) << Message(d[0], "panelMyLevels");
    }
    // A board that cannot be played yet has no code.
    d = game->Run("tap NewLevel\ntap Save\ntap OpenMyLevels\nframes 1\ntap row2/Share\ndump\n");
    EXPECT_NE(Message(d[0], "panelMyLevels").find("cannot be shared before it can be played"),
              std::string::npos)
        << Message(d[0], "panelMyLevels");
}

// An address that ends in a code opens straight into the test play of its level, with the way to
// keep it; won and added, the level is in My levels. A code that cannot be read opens My levels
// with the reason, and adds nothing.
TEST_F(Editor, ALevelOpenedFromItsCodeIsPlayedAndCanBeAdded) {
    std::string error;
    // The board kSmallLevel draws: a worm of three on the floor, the exit three cells ahead.
    DataMap m = EditorBoard::Blank(8, 6).Map();
    for (DataBricks b : {DataBricks{2, 1, 5}, DataBricks{1, 1, 6}, DataBricks{0, 1, 6}, DataBricks{5, 1, 8}})
        m.bricks.push_back(b);
    solver::Level level = *EditorBoard(m).ToLevel();
    level.hints = solver::HintsFor(level, {solver::Move::Right, solver::Move::Right, solver::Move::Right});
    const std::string code = *solver::WriteShareCode(level, true, &error);
    Session().sharedCode = "https://example.org/wriggle/#level=" + code;
    game->engine->LoadScene("SharedLevel");
    auto d = game->Run(
        "frames 2\nseconds 1\ndump\nmove right\nsettle\nmove right\nsettle\nmove right\nsettle\n"
        "seconds 2.2\ndump\n");
    // The win card's result, its way to keep the level and its way back, each clear of the others.
    EXPECT_EQ(json(layout_check::Overlaps(*game->engine)), json::array());
    for (const json& more :
         game->Run("tap bgWin/AddToMyLevels\ndump\ntap btnNoThank/btnHome\nframes 2\ndump\n"))
        d.push_back(more);
    EXPECT_EQ(d[0]["panel"], "panelGamePlay");
    EXPECT_EQ(d[0]["texts"]["Canvas/panelGamePlay/AddToMyLevels/label"], "Add to My levels");
    EXPECT_EQ(d[0]["board"]["worm"], json::parse("[[2,1],[1,1],[0,1]]"));
    ASSERT_EQ(d[1]["panel"], "panelWin");
    EXPECT_EQ(d[1]["texts"]["Canvas/panelWin/bgWin/txtShortest"], "shortest: 3");
    EXPECT_EQ(d[2]["texts"]["Canvas/panelWin/bgWin/AddToMyLevels/label"], "Added as My level 1");
    EXPECT_EQ(d[3]["scene"], "Editor");
    EXPECT_EQ(d[3]["editor"]["levels"], 1);
    EXPECT_EQ(d[3]["texts"]["Canvas/panelMyLevels/row0/txtInfo"], "8 x 6, 3 moves");
    EXPECT_EQ(game->analytics.events.size(), 0u);

    Session().sharedCode = "wg1.AAAA";
    game->engine->LoadScene("SharedLevel");
    d = game->Run("frames 2\ndump\n");
    EXPECT_EQ(d[0]["scene"], "SharedLevel");
    EXPECT_EQ(Message(d[0], "panelMyLevels").rfind("That level code is damaged", 0), 0u)
        << Message(d[0], "panelMyLevels");
    EXPECT_EQ(d[0]["editor"]["levels"], 1);
}

// ---------------------------------------------------------------- nothing lost

// The board in the editor is bound to its level by the level's id, whatever happens to the list
// after the draft was written: four levels imported, the third changed, the editor left for home,
// the first deleted or copied (each moves the third's place), the game killed. At the next start
// Save writes the third level's place.
TEST_F(Editor, AKillAfterTheListChangedUnderTheDraftSavesTheRightLevel) {
    struct Case {
        const char* change;
        std::vector<int> widths;  // of the levels in the list after the Save
        size_t changed;           // where the third level now stands
    } cases[] = {
        {"tap row0/Delete\ntap confirm/card/Confirm\n", {6, 7, 8}, 1},
        {"tap row0/Copy\n", {5, 5, 6, 7, 8}, 3},
    };
    std::string text = "[";
    for (int i = 0; i < 4; ++i) text += (i ? "," : "") + CompactRecord(i + 1, 5 + i, 4, 0);
    for (const Case& c : cases) {
        game.reset();
        fs::remove_all(dir);
        fs::create_directory(dir);
        std::ofstream(dir / "import.json") << text << "]";
        RunAndKill(dir,
                   std::string("tap OpenMyLevels\nframes 1\ntap Import\ntap row2/Edit\nkey 2\ntap cell3_3\n"
                               "tap panelEditor/TopBar/EventHome\nframes 2\ntap OpenMyLevels\nframes 1\n") +
                       c.change + "frames 1\n");
        game = std::make_unique<EditorFixture>(dir);
        auto d = game->Run(std::string(kOpenEditor) + "tap Save\ndump\n");
        EXPECT_EQ(d[0]["editor"]["width"], 7) << c.change;
        json back = json::parse(ReadAll(dir / UserLevels::kFileName));
        std::vector<int> widths;
        for (const auto& l : back) widths.push_back(l["width"]);
        // The others as they were, the third with its stone: none lost, none twice.
        EXPECT_EQ(widths, c.widths) << c.change;
        ASSERT_LT(c.changed, back.size());
        EXPECT_EQ(back[c.changed]["bricks"].back()["id"], 2) << c.change;
        for (size_t i = 0; i < back.size(); ++i) {
            if (i == c.changed) continue;
            EXPECT_EQ(back[i]["bricks"].size(), back[i]["width"].get<size_t>() + 3) << c.change;
        }
    }
}

// A change is on the disk within a second, so a crash a second after it loses nothing; and edits
// that never pause are kept at least once a second while they go on.
TEST_F(Editor, ABoardChangedASecondBeforeAKillComesBack) {
    game.reset();
    RunAndKill(dir, std::string(kOpenEditor) + kSmallLevel + "seconds 1\n");
    game = std::make_unique<EditorFixture>(dir);
    auto d = game->Run(std::string(kOpenEditor) + "dump\n");
    EXPECT_EQ(d[0]["editor"]["bricks"].size(), 12u);
    EXPECT_NE(Message(d[0]).find("Your board from last time is back"), std::string::npos) << Message(d[0]);

    // A stone every three frames for a second and a half, the game killed at the last one: the
    // board comes back with all but the stones of the last second at most.
    game.reset();
    fs::remove(dir / EditorDraft::kFileName);
    std::string stones = std::string(kOpenEditor) + "key 2\n";
    int placed = 0;
    for (int y = 2; y < 6; ++y)
        for (int x = 0; x < 8; ++x, ++placed)
            stones += "tap cell" + std::to_string(x) + "_" + std::to_string(y) + "\nframes 2\n";
    RunAndKill(dir, stones);
    game = std::make_unique<EditorFixture>(dir);
    d = game->Run(std::string(kOpenEditor) + "dump\n");
    int back = 0;
    for (auto& b : d[0]["editor"]["bricks"]) back += b[2] == 2;
    EXPECT_GE(back, placed - 20) << "stones placed: " << placed;  // 20 stones take a second
    EXPECT_LE(back, placed);
}

// An import just under the import's old bound grows past it when written with its names and
// layout: the list reads back whatever it wrote, all of it, and wrote it once.
TEST_F(Editor, ALargeImportIsReadBackWhole) {
    std::string text = "[";
    int records = 0;
    while (text.size() < 4'150'000) {
        text += (records ? "," : "") + CompactRecord(records + 1, 12, 16, 20);
        ++records;
    }
    text += "]";
    ASSERT_LT(text.size(), size_t{4} << 20);
    std::ofstream(dir / "import.json") << text;
    auto d = game->Run("tap OpenMyLevels\nframes 1\ntap Import\ndump\n");
    EXPECT_EQ(d[0]["editor"]["levels"], records);
    EXPECT_GT(fs::file_size(dir / UserLevels::kFileName), size_t{4} << 20);
    game->Restart();
    d = game->Run("tap OpenMyLevels\nframes 1\ndump\n");
    EXPECT_EQ(d[0]["editor"]["levels"], records);
    EXPECT_EQ(Message(d[0], "panelMyLevels"), "");
    EXPECT_FALSE(fs::exists(dir / "mylevels.json.damaged"));
}

// The list's one bound, on a small scale: an import that would pass it is refused whole, before
// anything is written; what stays under it is written and read back under the same bound.
TEST_F(Editor, AnImportPastTheListsBoundIsRefusedWholeAndNothingIsWritten) {
    const fs::path file = dir / "bounded.json";
    const size_t bound = 4096;
    UserLevels list(file.string(), bound);
    list.Load();
    LevelImport some =
        ReadImportedLevels("[" + CompactRecord(1, 6, 4, 2) + "," + CompactRecord(2, 6, 4, 2) + "]");
    ASSERT_TRUE(list.AddAll(some.levels));
    const std::string before = ReadAll(file);
    std::string many = "[";
    for (int i = 0; i < 12; ++i) many += (i ? "," : "") + CompactRecord(i + 1, 8, 6, 6);
    LevelImport big = ReadImportedLevels(many + "]");
    ASSERT_EQ(big.levels.size(), 12u);
    EXPECT_FALSE(list.AddAll(big.levels));
    EXPECT_EQ(list.Notice(),
              "That would make your levels file larger than 4096 bytes (the most it may hold); "
              "nothing was changed.");
    EXPECT_EQ(list.Levels().size(), 2u);
    EXPECT_EQ(ReadAll(file), before);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    UserLevels again(file.string(), bound);
    again.Load();
    EXPECT_EQ(again.Levels().size(), 2u);
    EXPECT_EQ(again.Notice(), "");
}

// A file saved by a text editor that puts a byte-order mark in front is read as it stands: the
// list, an import and the board kept from last time.
TEST_F(Editor, FilesWithAByteOrderMarkAreRead) {
    const std::string mark = "\xEF\xBB\xBF";
    std::ofstream(dir / UserLevels::kFileName) << mark << "[" << CompactRecord(1, 6, 4, 2) << "]";
    std::ofstream(dir / "import.json") << mark << "[" << CompactRecord(1, 7, 4, 2) << "]";
    game->Restart();
    auto d = game->Run("tap OpenMyLevels\nframes 1\ndump\ntap Import\ndump\n");
    EXPECT_EQ(d[0]["editor"]["levels"], 1);
    EXPECT_EQ(Message(d[0], "panelMyLevels"), "");
    EXPECT_FALSE(fs::exists(dir / "mylevels.json.damaged"));
    EXPECT_EQ(d[1]["editor"]["levels"], 2) << Message(d[1], "panelMyLevels");

    game->Run("tap row0/Edit\nkey 2\ntap cell4_3\n");
    game->Restart();  // the changed board is kept on the way out
    const fs::path draft = dir / EditorDraft::kFileName;
    const std::string kept = ReadAll(draft);
    ASSERT_FALSE(kept.empty());
    game->engine.reset();
    std::ofstream(draft) << mark << kept;
    game->Restart();
    d = game->Run(std::string(kOpenEditor) + "dump\n");
    EXPECT_NE(Message(d[0]).find("Your board from last time is back"), std::string::npos) << Message(d[0]);
    EXPECT_EQ(d[0]["editor"]["bricks"].back(), json::parse("[4,3,2]"));
}

}  // namespace
