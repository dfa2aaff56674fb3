// The preference store on real files: absent keys, persistence, damage, and crashes mid-write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/log/log.h"
#include "platform/store/prefs.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {
// The key a burst writes for its i-th value.
std::string BurstKey(int i) {
    std::string k = "k";
    k += std::to_string(i % 40);
    return k;
}

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/wriggle-prefs-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};
}  // namespace

TEST(PrefStore, AbsentKeyReadsZeroAndTypesStayApart) {
    TempDir d;
    PrefStore s((d.path / "prefs.json").string());
    EXPECT_EQ(s.GetInt("GemPlayer"), 0);
    EXPECT_EQ(s.GetFloat("ProcessSkin"), 0.0f);
    s.SetFloat("ProcessSkin", 12.5f);
    EXPECT_EQ(s.GetInt("ProcessSkin"), 0);
    EXPECT_FALSE(s.HasKey("GemPlayer"));
}

TEST(PrefStore, ValuesSurviveReopen) {
    TempDir d;
    std::string file = (d.path / "prefs.json").string();
    {
        PrefStore s(file);
        s.SetInt("GemPlayer", 130);
        s.SetInt("LevelNow", -3);
        s.SetFloat("ProcessSkin", 0.1f);
    }
    PrefStore s(file);
    EXPECT_EQ(s.GetInt("GemPlayer"), 130);
    EXPECT_EQ(s.GetInt("LevelNow"), -3);
    EXPECT_EQ(s.GetFloat("ProcessSkin"), 0.1f);
}

TEST(PrefStore, DamagedFileIsKeptAsideAndStoreStartsEmpty) {
    TempDir d;
    std::string file = (d.path / "prefs.json").string();
    for (std::string bad : {"{not json", "[1,2]", "{\"values\":{\"a\":\"x\"}}"}) {
        { std::ofstream(file) << bad; }
        Log::TakeLines();
        PrefStore s(file);
        EXPECT_EQ(s.All().size(), 0u) << bad;
        auto lines = Log::TakeLines();
        ASSERT_EQ(lines.size(), 1u) << bad;
        EXPECT_NE(lines[0].find("damaged"), std::string::npos);
        EXPECT_FALSE(fs::exists(file));
        s.SetInt("GemPlayer", 5);
        EXPECT_EQ(PrefStore(file).GetInt("GemPlayer"), 5);
        fs::remove(file);
    }
    int aside = 0;
    for (auto& entry : fs::directory_iterator(d.path))
        if (entry.path().filename().string().find("damaged") != std::string::npos) ++aside;
    EXPECT_EQ(aside, 3);
}

// A writer child reports each value whose write has returned; it is killed at a random moment.
// Reopening must always succeed with every reported value in place.
TEST(PrefStore, KilledMidBurstAlwaysReopensWithEveryReturnedWrite) {
    TempDir d;
    std::string file = (d.path / "prefs.json").string();
    unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    Log::SetEcho(false);
    for (int round = 0; round < 25; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            PrefStore s(file);
            for (int i = 0;; ++i) {
                s.SetInt(BurstKey(i), round * 100000 + i);
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
            }
        }
        close(fds[1]);
        usleep(std::uniform_int_distribution<int>(200, 6000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        int last = -1, v;
        while (read(fds[0], &v, sizeof v) == sizeof v) last = v;
        close(fds[0]);
        Log::TakeLines();
        PrefStore s(file);
        EXPECT_TRUE(Log::TakeLines().empty()) << "round " << round << ": the store was found damaged";
        for (int i = std::max(0, last - 39); i <= last; ++i) {
            int got = s.GetInt(BurstKey(i));
            EXPECT_GE(got, round * 100000 + i) << "round " << round << " write " << i;
        }
    }
    Log::SetEcho(true);
}
