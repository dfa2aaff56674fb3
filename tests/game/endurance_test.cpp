// Endurance of the real game: killed at random moments while it wins levels, and driven by random
// moves, taps and keys over every level and screen with the board's invariants checked at rest.
//
// Short by default; longer runs by environment (docs/reliability.md):
//   WRIGGLE_KILLS=1000 game_tests --gtest_filter='Kill.*'
//   WRIGGLE_SOAK_ACTIONS=1000000 game_tests --gtest_filter='Soak.*'   (the asan build's)
//   WRIGGLE_SEED=N repeats a run.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "tests/game/game_fixture.h"

namespace {

namespace fs = std::filesystem;

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

unsigned Seed() {
    unsigned seed = static_cast<unsigned>(EnvInt("WRIGGLE_SEED", 0));
    return seed ? seed : std::random_device{}();
}

std::string ShippedLevelText() {
    std::ifstream in(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

char MoveOfHint(int d) {
    return d == 3 ? 'R' : d == 1 ? 'U' : d == 2 ? 'D' : 'L';
}

// Plays the current level by its hints and goes on through the win screen, again and again.
void WinLevels(GameFixture& g, const std::function<bool()>& goOn) {
    int replay = 0;
    while (goOn()) {
        if (InfoPlayer::LevelNow >= g.Map().allLevel && g.Map().allLevel > 0) {
            // Every level won: on with earlier ones, as the level selection would choose them
            // (in memory only), so that wins and their saves go on.
            InfoPlayer::LevelNow = replay++ % g.Map().allLevel;
            g.Map().ReplayGame();
            g.Seconds(1.1f);
        }
        if (g.Panel() == "panelGamePlay" && g.Map().isGamePlay && ScriptRunner::Settled()) {
            const DataMap* level = g.Map().CurrentMap();
            for (auto& step : level->hints) {
                if (!g.Map().isGamePlay) break;
                g.Move(MoveOfHint(step.d));
                g.Settle();
            }
            g.Seconds(1);
        } else if (g.Find("EventNoThankProcessSkin")) {
            g.Tap("EventNoThankProcessSkin");  // a skin offer over the win screen: declined
            g.Seconds(1);
        } else if (g.Find("btnNextLevel")) {
            g.Tap("btnNextLevel");
            g.Seconds(2);
        } else {
            g.Frames(10);
        }
    }
}

struct Progress {
    int level = 0;
    int gems = 0;
};

Progress Decode(const std::string& bytes) {
    platform::PrefStore::Values v;
    std::vector<std::string> dropped;
    std::string problem;
    if (!platform::PrefStore::Decode(bytes, &v, &dropped, &problem)) return {-1, -1};
    auto get = [&](const char* key) { return v.count(key) ? std::get<int>(v.at(key)) : 0; };
    return {get("LevelPlayer"), get("GemPlayer")};
}

}  // namespace

// The game wins levels while it is killed at random moments (after a random number of saves). After every
// kill the store parses, holds at least what the writer had reported saved before the kill, and progress (the
// unlocked level and the gems, which this play only ever gains) never goes backwards.
TEST(Kill, StoreSurvivesKillsWhileLevelsAreWon) {
    const int kills = EnvInt("WRIGGLE_KILLS", 50);
    const unsigned seed = Seed();
    SCOPED_TRACE("WRIGGLE_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    char tmpl[] = "/tmp/wriggle-kill-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string file = dir + "/prefs.json";
    const std::string text = ShippedLevelText();
    Progress before;
    int reportedRounds = 0;
    for (int round = 0; round < kills; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            GameFixture g(text, {}, nullptr, dir);
            // Each save the writer finishes: what it holds, read back from the disk by the writer
            // itself (the only one that writes the file).
            g.Store().SetStoredListener([fd = fds[1], file](uint64_t) {
                platform::DiskPrefFile disk(file);
                std::string problem;
                Progress p = Decode(disk.Read(&problem).value_or(""));
                if (write(fd, &p, sizeof p) != sizeof p) _exit(1);
            });
            Progress ready{-2, -2};
            if (write(fds[1], &ready, sizeof ready) != sizeof ready) _exit(1);
            WinLevels(g, [] { return true; });
            _exit(0);
        }
        close(fds[1]);
        // The moment of the kill follows the game's own pace, so that a slow machine or a
        // sanitizer build kills as often during saves: after 0, 1 or 2 reported saves, then a
        // random 0-30 ms more (a save takes a few ms).
        const int savesBefore = std::uniform_int_distribution<int>(0, 2)(rng);
        Progress saved{-1, -1}, p;
        bool up = false;
        for (int seen = 0; seen < savesBefore || !up;) {
            // A game that stops saving (stuck on a screen) is killed all the same, 3 s on.
            pollfd wait{fds[0], POLLIN, 0};
            if (poll(&wait, 1, 3000) <= 0 || read(fds[0], &p, sizeof p) != sizeof p) break;
            if (p.level == -2)
                up = true;
            else
                saved = p, ++seen;
        }
        usleep(std::uniform_int_distribution<int>(0, 30000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        while (read(fds[0], &p, sizeof p) == sizeof p)
            if (p.level != -2) saved = p;
        close(fds[0]);
        reportedRounds += saved.level >= 0;

        platform::Log::SetEcho(false);
        platform::Log::TakeLines();
        platform::PrefStore store(file);
        EXPECT_TRUE(platform::Log::TakeLines().empty()) << "round " << round << ": the store was not whole";
        Progress now{store.GetInt("LevelPlayer"), store.GetInt("GemPlayer")};
        EXPECT_GE(now.level, saved.level) << "round " << round << ": a saved unlock was lost";
        EXPECT_GE(now.gems, saved.gems) << "round " << round << ": saved gems were lost";
        EXPECT_GE(now.level, before.level) << "round " << round << ": progress went backwards";
        EXPECT_GE(now.gems, before.gems) << "round " << round << ": gems went backwards";
        before = now;
    }
    // The kills came while the game was saving, not only before it began.
    EXPECT_GT(reportedRounds, kills / 3);
    EXPECT_GT(before.level, 0);
    std::printf("kill: %d kills, %d during saves, reached level index %d with %d gems, seed %u\n", kills,
                reportedRounds, before.level, before.gems, seed);
    fs::remove_all(dir);
}

// Random moves, taps on any shown control and keys, over every level (all unlocked) and every
// screen. Whenever the board is at rest: no two solid things share a cell, the worm's cells are
// neighbours in order, and control returns; no frame takes longer than a bound.
TEST(Soak, RandomPlayKeepsTheBoardsInvariants) {
    const int actions = EnvInt("WRIGGLE_SOAK_ACTIONS", 10000);
    const unsigned seed = Seed();
    SCOPED_TRACE("WRIGGLE_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    GameFixture g(ShippedLevelText(), {{"LevelPlayer", 10}, {"GemPlayer", 500}});
    using Clock = std::chrono::steady_clock;
    double slowest = 0;
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            auto t0 = Clock::now();
            g.engine.Step(GameFixture::kFrame);
            slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - t0).count());
        }
    };
    const platform::Key keys[] = {platform::Key::Left,  platform::Key::Right, platform::Key::Up,
                                  platform::Key::Down,  platform::Key::W,     platform::Key::A,
                                  platform::Key::S,     platform::Key::D,     platform::Key::Escape,
                                  platform::Key::Space, platform::Key::Enter};
    std::set<std::string> panels, scenes;
    int checks = 0;
    int settles[3] = {};  // by ScriptRunner::SettleOutcome
    for (int a = 0; a < actions; ++a) {
        int kind = pick(10);
        if (kind < 5) {
            const char* controls[] = {"MoveLeft", "MoveRight", "MoveUp", "MoveDown"};
            if (auto* o = g.Find(controls[pick(4)])) {
                platform::Vec2 c = o->WorldPosition().xy();
                g.engine.PushInput({platform::InputEvent::Kind::PointerDown, c});
                g.engine.PushInput({platform::InputEvent::Kind::PointerUp, c});
            }
        } else if (kind < 8) {
            std::vector<platform::GameObject*> buttons;
            platform::ForEachShownInDrawOrder(g.engine, [&](platform::GameObject& o) {
                if (o.GetComponent<platform::Button>()) buttons.push_back(&o);
            });
            if (!buttons.empty()) {
                platform::Vec2 c = buttons[static_cast<size_t>(pick(static_cast<int>(buttons.size())))]
                                       ->WorldPosition()
                                       .xy();
                g.engine.PushInput({platform::InputEvent::Kind::PointerDown, c});
                g.engine.PushInput({platform::InputEvent::Kind::PointerUp, c});
            }
        } else {
            g.engine.PushInput({platform::InputEvent::Kind::KeyDown, {}, keys[pick(11)]});
        }
        step(1 + pick(30));
        if (!UiManager::instance || !MapManager::instance || !WormManager::instance) {
            // A control led out of the game's scene (a prototype, say): back into it.
            scenes.insert(g.engine.SceneName());
            g.engine.LoadScene("Game");
            step(2);
            continue;
        }
        panels.insert(g.Panel());
        if (pick(3) == 0) {
            // What a script's settle does here: it comes to rest, or says at once that the board
            // is hidden, and never waits out its limit.
            auto outcome = ScriptRunner::SettleBoard([&] { step(1); });
            ++settles[static_cast<int>(outcome)];
            EXPECT_NE(outcome, ScriptRunner::SettleOutcome::TimedOut)
                << "action " << a << ": settle waited out its limit on " << g.Panel();
            if (!UiManager::instance || !MapManager::instance || !WormManager::instance) continue;
        }

        MapManager& map = g.Map();
        WormManager& worm = g.Worm();
        if (!map.isGamePlay || worm.IsCrawling() || !ScriptRunner::Settled() || worm.listPosPartWorm.empty())
            continue;
        ++checks;
        std::string where =
            "action " + std::to_string(a) + ", level " + std::to_string(map.CurrentMapIndex());
        std::set<std::pair<float, float>> solid;
        auto claim = [&](const std::vector<platform::Vec2>& cells, const char* what) {
            for (auto& p : cells)
                EXPECT_TRUE(solid.insert({p.x, p.y}).second)
                    << where << ": a second thing in a cell, " << what;
        };
        claim(map.listVectorMap, "wall");
        claim(map.listPosStone, "stone");
        claim(map.posApple, "apple");
        claim(worm.listPosPartWorm, "worm segment");
        for (size_t i = 1; i < worm.listPosPartWorm.size(); ++i) {
            platform::Vec2 d = worm.listPosPartWorm[i] - worm.listPosPartWorm[i - 1];
            EXPECT_EQ(std::fabs(d.x) + std::fabs(d.y), worm.sizePart)
                << where << ": segments " << i - 1 << " and " << i;
        }
        EXPECT_TRUE(worm.CheckPartCanMove()) << where << ": control did not return";
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(checks, actions / 20) << "the board was seldom at rest";
    EXPECT_GE(panels.size(), 4u) << "the random play saw few screens";
    // A freeze, not a slow machine: a long worm once took seconds a move.
    EXPECT_LT(slowest, 2.0) << "a frame took " << slowest << " s";
    std::printf(
        "soak: %d actions, %d checks at rest, %zu screens, slowest frame %.1f ms, settles: %d at rest, %d "
        "hidden, "
        "%d timed out, seed %u\n",
        actions, checks, panels.size(), slowest * 1000, settles[0], settles[1], settles[2], seed);
}
