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
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "shop/data_shop.h"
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

// What the player has earned: the unlocked level, and the worth of the gems with the skins
// bought (each at its price), which a purchase keeps and a reward raises.
struct Progress {
    int level = 0;
    int worth = 0;
};

// The skins' prices in the shipped catalogue.
std::vector<int> SkinPrices() {
    std::vector<int> prices;
    for (const DetailDataShop& d : DataShop::Load("skins/catalogue.json").dataShops)
        prices.push_back(d.priceProduct);
    return prices;
}

Progress Earned(const std::function<int(const std::string&)>& get, const std::vector<int>& prices) {
    Progress p{get("LevelPlayer"), get("GemPlayer")};
    for (size_t k = 1; k < prices.size(); ++k)
        if (get("Skin" + std::to_string(k)) == 1) p.worth += prices[k];
    return p;
}

Progress Decode(const std::string& bytes, const std::vector<int>& prices) {
    platform::PrefStore::Values v;
    std::vector<std::string> dropped;
    std::string problem;
    if (!platform::PrefStore::Decode(bytes, &v, &dropped, &problem)) return {-1, -1};
    return Earned([&](const std::string& key) { return v.count(key) ? std::get<int>(v.at(key)) : 0; },
                  prices);
}

// What the child process tells the driver, in order: ready, a save the writer finished (what the
// disk then holds), a win card or a purchase shown to the player (what the player saw).
struct Report {
    enum Kind : int { Ready, Saved, WinShown, PurchaseShown } kind = Ready;
    Progress progress;
};

void Send(int fd, Report r) {
    if (write(fd, &r, sizeof r) != sizeof r) _exit(1);
}

// In the shop, with the player's taps: the cheapest skin not owned that the gems buy; then home
// and Play. The purchase is reported the moment it shows.
bool BuySkin(GameFixture& g, const std::vector<int>& prices, int fd) {
    int skin = 0;
    for (size_t k = 1; k < prices.size() && !skin; ++k)
        if (g.Store().GetInt("Skin" + std::to_string(k)) != 1 && prices[k] <= InfoPlayer::GemPlayer)
            skin = static_cast<int>(k);
    if (!skin || !g.Find("OpenShop")) return false;
    g.Tap("OpenShop");
    g.Tap("ItemShop/" + std::to_string(skin));
    g.Tap("BuyWithGem");
    Send(fd,
         {Report::PurchaseShown, Earned([&](const std::string& k) { return g.Store().GetInt(k); }, prices)});
    g.Tap("CloseShop");
    g.Tap("PlayNow");
    g.Seconds(1.6f);
    return true;
}

// Plays the current level by its hints and goes on through the win screen, again and again;
// after every second win, buys a skin when the gems allow.
void WinLevels(GameFixture& g, int fd, const std::vector<int>& prices) {
    int replay = 0, wins = 0;
    for (;;) {
        if (InfoPlayer::LevelNow >= g.Map().allLevel && g.Map().allLevel > 0) {
            // Every level won: on with earlier ones, as the level selection would choose them
            // (in memory only), so that wins and their saves go on.
            InfoPlayer::LevelNow = replay++ % g.Map().allLevel;
            g.Map().ReplayGame();
            g.Seconds(1.1f);
        }
        if (g.Panel() == "panelGamePlay" && g.Map().isGamePlay && ScriptRunner::Settled()) {
            if (wins % 2 == 1 && BuySkin(g, prices, fd)) ++wins;
            const DataMap* level = g.Map().CurrentMap();
            for (auto& step : level->hints) {
                if (!g.Map().isGamePlay) break;
                g.Move(MoveOfHint(step.d));
                g.Settle();
            }
            if (g.StepUntil([&] { return g.Panel() == "panelWin"; }, 4)) {
                ++wins;
                Send(fd, {Report::WinShown,
                          Earned([&](const std::string& k) { return g.Store().GetInt(k); }, prices)});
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

}  // namespace

// The game wins levels and buys skins while it is killed at random moments: after a random number
// of saves, or 0-20 ms after a win card or a purchase is shown. After every kill the store parses,
// holds at least what the writer had reported saved and what the player was shown, and progress
// (the unlocked level, and the gems with the skins at their prices, which this play only ever
// gains) never goes backwards.
TEST(Kill, StoreSurvivesKillsWhileLevelsAreWonAndSkinsBought) {
    const int kills = EnvInt("WRIGGLE_KILLS", 50);
    const unsigned seed = Seed();
    SCOPED_TRACE("WRIGGLE_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    char tmpl[] = "/tmp/wriggle-kill-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string file = dir + "/prefs.json";
    const std::string text = ShippedLevelText();
    platform::SpriteCache::SetAssetsDir(WRIGGLE_ASSETS_DIR);
    const std::vector<int> prices = SkinPrices();
    Progress before;
    int reportedRounds = 0, shownKills[2] = {};
    for (int round = 0; round < kills; ++round) {
        // What the rounds go by: saves, a shown win, a shown purchase (while a skin is left to buy).
        int trigger = std::uniform_int_distribution<int>(0, 2)(rng);
        // The skins are soon all bought, so the first round always waits for a purchase: every
        // run kills just after one at least once, whatever its seed and the machine's pace.
        if (round == 0) trigger = 2;
        {
            platform::PrefStore now(file);
            bool skinLeft = false;
            for (size_t k = 1; k < prices.size(); ++k)
                skinLeft |= now.GetInt("Skin" + std::to_string(k)) != 1;
            if (trigger == 2 && !skinLeft) trigger = 1;
        }
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The first round's gems pay for the skins.
        std::map<std::string, int> prefs;
        if (!fs::exists(file)) prefs["GemPlayer"] = 2000;
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            GameFixture g(text, prefs, nullptr, dir);
            // Each save the writer finishes: what it holds, read back from the disk by the writer
            // itself (the only one that writes the file).
            g.Store().SetStoredListener([fd = fds[1], file, &prices](uint64_t) {
                platform::DiskPrefFile disk(file);
                std::string problem;
                Send(fd, {Report::Saved, Decode(disk.Read(&problem).value_or(""), prices)});
            });
            Send(fds[1], {});
            WinLevels(g, fds[1], prices);
            _exit(0);
        }
        close(fds[1]);
        // The moment of the kill follows the game's own pace, so that a slow machine or a
        // sanitizer build kills as often during saves: after 0, 1 or 2 reported saves and a random
        // 0-30 ms more (a save takes a few ms), or 0-20 ms after a win card or a purchase shows.
        const int savesBefore = std::uniform_int_distribution<int>(0, 2)(rng);
        // The last save reported, the last win shown (its level) and the last purchase shown (its
        // worth): a purchase is stored before it shows, a win's unlock two seconds before.
        Progress saved{-1, -1}, shown{-1, -1};
        Report r;
        int saves = 0;
        bool up = false, triggered = false;
        auto take = [&](const Report& got) {
            if (got.kind == Report::Ready) up = true;
            if (got.kind == Report::Saved) saved = got.progress, ++saves;
            if (got.kind == Report::WinShown) shown.level = got.progress.level;
            if (got.kind == Report::PurchaseShown) shown.worth = got.progress.worth;
        };
        // A game that stops saving or showing (stuck on a screen) is killed all the same, 3 s after
        // it is up; its start has 20 s of its own, since a loaded machine or a sanitizer build can
        // take seconds to build the first scene, and a round killed before it is up tests nothing.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!triggered) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd wait{fds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0 ||
                read(fds[0], &r, sizeof r) != sizeof r)
                break;
            const bool wasUp = up;
            take(r);
            if (up && !wasUp) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            triggered = up && (trigger == 0   ? saves >= savesBefore
                               : trigger == 1 ? r.kind == Report::WinShown
                                              : r.kind == Report::PurchaseShown);
        }
        usleep(std::uniform_int_distribution<int>(0, trigger == 0 ? 30000 : 20000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        while (read(fds[0], &r, sizeof r) == sizeof r) take(r);
        close(fds[0]);
        reportedRounds += saved.level >= 0;
        if (triggered && trigger > 0) ++shownKills[trigger - 1];

        platform::Log::SetEcho(false);
        platform::Log::TakeLines();
        platform::PrefStore store(file);
        EXPECT_TRUE(platform::Log::TakeLines().empty()) << "round " << round << ": the store was not whole";
        Progress now = Earned([&](const std::string& k) { return store.GetInt(k); }, prices);
        EXPECT_GE(now.level, saved.level) << "round " << round << ": a saved unlock was lost";
        EXPECT_GE(now.worth, saved.worth) << "round " << round << ": saved gems or skins were lost";
        EXPECT_GE(now.level, shown.level) << "round " << round << ": a shown win was lost";
        EXPECT_GE(now.worth, shown.worth) << "round " << round << ": a shown purchase or reward was lost";
        EXPECT_GE(now.level, before.level) << "round " << round << ": progress went backwards";
        EXPECT_GE(now.worth, before.worth) << "round " << round << ": gems or skins went backwards";
        before = now;
    }
    // The kills came while the game was saving, and right after wins and purchases were shown.
    EXPECT_GT(reportedRounds, kills / 3);
    EXPECT_GT(before.level, 0);
    EXPECT_GT(shownKills[0], 0);
    EXPECT_GT(shownKills[1], 0);
    std::printf(
        "kill: %d kills, %d during saves, %d just after a win shown, %d just after a purchase shown, "
        "reached level index %d worth %d, seed %u\n",
        kills, reportedRounds, shownKills[0], shownKills[1], before.level, before.worth, seed);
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
