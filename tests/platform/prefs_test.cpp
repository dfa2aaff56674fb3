// The preference store on real files: absent keys, persistence, damage, and crashes mid-write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

#include "platform/core/engine.h"

#include "platform/log/log.h"
#include "platform/services/services.h"
#include "platform/store/prefs.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {
// The key a burst writes for its i-th value.
std::string BurstKey(int i) {
    std::string k = "k";
    // Forty keys take turns, so writes 3 and 43 both go to k3 and the later value replaces the
    // earlier one. The crash test looks back over 40 writes for this reason.
    k += std::to_string(i % 40);
    return k;
}

// A fresh folder for one test, removed with all it holds when the object goes out of scope.
// Declare it before the stores that use it, so that they are destroyed while the folder still
// exists.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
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
    // The int and the float of a key are apart: a key stored as 12.5 reads as int 0, like an
    // absent one, and not as 12.
    EXPECT_EQ(s.GetInt("ProcessSkin"), 0);
    EXPECT_FALSE(s.HasKey("GemPlayer"));
}

TEST(PrefStore, ValuesSurviveReopen) {
    TempDir d;
    std::string file = (d.path / "prefs.json").string();
    {
        // No Flush is called here, so the values have to be in the file by the time this store's
        // destructor returns.
        PrefStore s(file);
        s.SetInt("GemPlayer", 130);
        s.SetInt("LevelNow", -3);
        s.SetFloat("ProcessSkin", 0.1f);
    }
    PrefStore s(file);
    EXPECT_EQ(s.GetInt("GemPlayer"), 130);
    EXPECT_EQ(s.GetInt("LevelNow"), -3);
    // Exact equality on purpose: 0.1f has to come back from the file as the very same float.
    EXPECT_EQ(s.GetFloat("ProcessSkin"), 0.1f);
}

TEST(PrefStore, DamagedFileIsKeptAsideAndStoreStartsEmpty) {
    TempDir d;
    std::string file = (d.path / "prefs.json").string();
    // Text that is no JSON, a top level that is an array, values that are a number, two bytes of
    // an unfinished byte order mark, and a number too large even for a double. The last one costs
    // the whole file, while 1e39 in the next test costs only its own key.
    for (std::string bad :
         {"{not json", "[1,2]", "{\"values\":5}", "\xEF\xBB", "{\"values\":{\"a\":{\"int\":1e400}}}"}) {
        { std::ofstream(file) << bad; }
        // Emptied first, so that the lines counted below come from this opening alone.
        Log::TakeLines();
        PrefStore s(file);
        EXPECT_EQ(s.All().size(), 0u) << bad;
        auto lines = Log::TakeLines();
        ASSERT_EQ(lines.size(), 1u) << bad;
        EXPECT_NE(lines[0].find("damaged"), std::string::npos);
        EXPECT_NE(lines[0].find("kept as " + file + ".damaged"), std::string::npos) << lines[0];
        EXPECT_FALSE(fs::exists(file));
        s.SetInt("GemPlayer", 5);
        s.Flush();
        // A second store reads the file while the first is still open, so the Flush before it is
        // needed for the 5 to be there.
        EXPECT_EQ(PrefStore(file).GetInt("GemPlayer"), 5);
        fs::remove(file);
    }
    int aside = 0;
    for (auto& entry : fs::directory_iterator(d.path))
        if (entry.path().filename().string().find("damaged") != std::string::npos) ++aside;
    // One for each of the five rounds: a newly damaged file must not replace one that was kept
    // earlier.
    EXPECT_EQ(aside, 5);
}

// One bad value costs that value, never the rest of the player's progress.
TEST(PrefStore, BadValueIsDroppedOrClampedAloneWithALogLine) {
    // An integer written out in digits is clamped to the range of int, so 3000000000 reads as
    // 2147483647. The same amount written as 3e9 is dropped, and so are floats past the range of
    // float, which ends near 3.4e38.
    struct Case {
        const char* stored;
        std::optional<int> asInt;  // what the key reads as afterwards; nullopt: dropped
    } cases[] = {
        {"\"x\"", std::nullopt},
        {"{\"float\":1e39}", std::nullopt},
        {"{\"float\":-1e39}", std::nullopt},
        {"{\"float\":null}", std::nullopt},
        {"{\"int\":3e9}", std::nullopt},
        {"{\"int\":3000000000}", 2147483647},
        {"{\"int\":-3000000000}", -2147483647 - 1},
        {"{\"int\":18446744073709551615}", 2147483647},
    };
    TempDir d;
    std::string file = (d.path / "prefs.json").string();
    for (auto& c : cases) {
        {
            // The bad value stands between good ones, so a reader that gave up at it would lose
            // Skin2 and ProcessSkin. The stream is a temporary and closes at the end of the
            // statement, before the store opens the file.
            std::ofstream(file)
                << "{\"version\":1,\"values\":{\"LevelPlayer\":{\"int\":6},\"GemPlayer\":{\"int\":250},"
                   "\"bad\":"
                << c.stored << ",\"Skin2\":{\"int\":1},\"ProcessSkin\":{\"float\":40.5}}}";
        }
        Log::TakeLines();
        PrefStore s(file);
        auto lines = Log::TakeLines();
        ASSERT_EQ(lines.size(), 1u) << c.stored;
        EXPECT_NE(lines[0].find("\"bad\""), std::string::npos) << lines[0];
        // This word marks the loss of a whole file, which must not be reported for a single bad
        // value.
        EXPECT_EQ(lines[0].find("damaged"), std::string::npos) << lines[0];
        EXPECT_EQ(s.GetInt("LevelPlayer"), 6) << c.stored;
        EXPECT_EQ(s.GetInt("GemPlayer"), 250);
        EXPECT_EQ(s.GetInt("Skin2"), 1);
        EXPECT_EQ(s.GetFloat("ProcessSkin"), 40.5f);
        EXPECT_EQ(s.HasKey("bad"), c.asInt.has_value()) << c.stored;
        if (c.asInt) {
            EXPECT_EQ(s.GetInt("bad"), *c.asInt);
        }
    }
}

// A value the file could not hold is refused at the write, so the next start finds the store whole.
TEST(PrefStore, NeverWritesWhatItCannotReadBack) {
    TempDir d;
    std::string file = (d.path / "prefs.json").string();
    {
        PrefStore s(file);
        s.SetInt("LevelPlayer", 6);
        s.SetInt("GemPlayer", 250);
        s.SetFloat("ProcessSkin", 30.0f);
        Log::TakeLines();
        // JSON has no number for any of these. Each is refused with its own log line, and the 30
        // stored before stays in force.
        for (float f : {std::nanf(""), INFINITY, -INFINITY}) s.SetFloat("ProcessSkin", f);
        EXPECT_EQ(Log::TakeLines().size(), 3u);
        // The bytes FF and FE never occur in UTF-8, so this key could not be stored as valid JSON
        // text.
        s.SetInt("bad\xff\xfekey", 1);
        EXPECT_EQ(Log::TakeLines().size(), 1u);
        EXPECT_FALSE(s.HasKey("bad\xff\xfekey"));
        // An ordinary write after the refusals shows that saving goes on.
        s.SetInt("Skin3", 1);
    }
    Log::TakeLines();
    PrefStore s(file);
    EXPECT_TRUE(Log::TakeLines().empty());
    EXPECT_EQ(s.GetInt("LevelPlayer"), 6);
    EXPECT_EQ(s.GetInt("GemPlayer"), 250);
    EXPECT_EQ(s.GetFloat("ProcessSkin"), 30.0f);
    EXPECT_EQ(s.GetInt("Skin3"), 1);
}

// Something other than a regular file in the store's place is neither waited on nor read whole.
TEST(PrefStore, OnlyARegularFileUpToTheCapIsRead) {
    TempDir d;
    std::string file = (d.path / "prefs.json").string();
    // Opening a fifo for reading normally blocks until a writer turns up, and none does here, so a
    // plain open would hang the test.
    auto fifo = [&] { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); };
    // Reading /dev/zero never comes to an end, so a reader that looks for one would fill the
    // memory.
    auto zero = [&] { fs::create_symlink("/dev/zero", file); };
    auto huge = [&] {
        std::ofstream out(file);
        out << "{\"version\":1,\"values\":{\"a\":{\"int\":1}}}";
        // The text before the padding is a valid store and trailing spaces are legal JSON, so the
        // size is the one reason to refuse this file.
        out << std::string(DiskPrefFile::kMaxFileBytes, ' ');
    };
    std::pair<std::function<void()>, const char*> cases[] = {
        {fifo, "not a regular file"}, {zero, "not a regular file"}, {huge, "larger than"}};
    for (auto& [make, why] : cases) {
        make();
        Log::TakeLines();
        PrefStore s(file);
        auto lines = Log::TakeLines();
        ASSERT_EQ(lines.size(), 1u) << why;
        EXPECT_NE(lines[0].find(why), std::string::npos) << lines[0];
        EXPECT_TRUE(s.All().empty());
        s.SetInt("GemPlayer", 7);
        s.Flush();
        // symlink_status does not follow links: the save has to put a regular file in this place,
        // not write through the link into the device.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(PrefStore(file).GetInt("GemPlayer"), 7);
        // The name has to be free for the next round, since create_symlink fails on one that
        // exists.
        fs::remove(file);
    }
}

// A damaged file in a folder that cannot be changed stays where it is, and the log says that.
TEST(PrefStore, LogSaysWhatHappenedWhenTheDamagedFileCannotBeMoved) {
    TempDir d;
    // mkdtemp makes the folder for its owner only. The child may run as another user and still has
    // to enter it and read the file.
    fs::permissions(d.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    std::string file = (d.path / "prefs.json").string();
    { std::ofstream(file) << "{not json"; }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Giving up root cannot be undone, so it happens in a child process, which sends its log line
    // back through the pipe.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Without write permission on the folder; root is made someone else for that.
        if (geteuid() == 0 ? setuid(65534) != 0 : chmod(d.path.c_str(), 0555) != 0) _exit(3);
        Log::SetEcho(false);
        Log::TakeLines();
        PrefStore s(file);
        auto lines = Log::TakeLines();
        std::string line = lines.empty() ? "" : lines[0];
        if (write(fds[1], line.data(), line.size()) < 0) _exit(4);
        // _exit skips destructors and exit handlers, so the child neither removes the folder
        // through its copy of TempDir nor runs the parent's cleanup.
        _exit(0);
    }
    // The read loop ends only when every write end is closed, so the parent has to give up its own
    // copy first.
    close(fds[1]);
    std::string line;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) line.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Write permission comes back before the assertion that may leave the test, because TempDir
    // needs it to remove the folder.
    chmod(d.path.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(line.find("could not be kept as " + file + ".damaged"), std::string::npos) << line;
    EXPECT_NE(line.find("left in place"), std::string::npos) << line;
    EXPECT_TRUE(fs::exists(file));
}

// A disk file whose writes can be held up, to show what the main thread does meanwhile.
class HeldFile : public PrefFile {
  public:
    HeldFile(std::string path, std::vector<std::string>& seen) : seen_(seen), disk_(std::move(path)) {}
    std::optional<std::string> Read(std::string* problem) override { return disk_.Read(problem); }
    std::string SetAside() override { return disk_.SetAside(); }
    bool Write(const std::string& bytes, std::string* error) override {
        std::unique_lock lock(m_);
        // The entry is counted before the wait, so WaitEntered can return while the write is still
        // held. Waiting releases the mutex, which lets Open take it; once open, later writes pass
        // straight through.
        ++entered_;
        cv_.notify_all();
        cv_.wait(lock, [&] { return open_; });
        seen_.push_back(bytes);
        return disk_.Write(bytes, error);
    }
    std::string Name() const override { return disk_.Name(); }
    void Open() {
        std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    void WaitEntered() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return entered_ > 0; });
    }

  private:
    std::vector<std::string>& seen_;  // every save, in the order the disk got them
    DiskPrefFile disk_;
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
    int entered_ = 0;
};

TEST(PrefStore, WritesGoOnWhileTheDiskIsHeldAndLandInOrder) {
    TempDir d;
    std::string file = (d.path / "prefs.json").string();
    // Declared outside the file object because the store owns that one and destroys it, while the
    // saves are looked at afterwards.
    std::vector<std::string> seen;
    auto held = std::make_unique<HeldFile>(file, seen);
    // Ownership moves to the store below, so this pointer is good only as long as the store lives.
    HeldFile* h = held.get();
    {
        PrefStore s(std::move(held));
        s.SetInt("n", 0);
        // Without this wait the writer might not have reached the disk yet, and the writes below
        // would not be made against a held one.
        h->WaitEntered();
        // The writer is stuck in the disk; the game's writes still return at once.
        for (int i = 1; i <= 500; ++i) s.SetInt("n", i);
        // The first write and the 500 of the loop. None counts as stored while the file is held.
        EXPECT_EQ(s.QueuedWrites(), 501u);
        EXPECT_EQ(s.StoredWrites(), 0u);
        h->Open();
        s.Flush();
        // This counts writes, not saves: one save may cover many writes, so the list of saves can
        // be shorter than 501.
        EXPECT_EQ(s.StoredWrites(), 501u);
    }
    // Every save held the store as it was after some write, and the saves went forward.
    int previous = -1;
    for (auto& bytes : seen) {
        PrefStore::Values v;
        std::vector<std::string> dropped;
        std::string problem;
        ASSERT_TRUE(PrefStore::Decode(bytes, &v, &dropped, &problem)) << problem;
        // Values may skip but have to rise from save to save, as in 0, then 500. Starting from -1
        // lets the first 0 pass.
        int n = std::get<int>(v.at("n"));
        EXPECT_GT(n, previous);
        previous = n;
    }
    EXPECT_EQ(previous, 500);
    EXPECT_EQ(PrefStore(file).GetInt("n"), 500);
}

// A slow disk, to show that a suspend waits for it.
class SlowFile : public DiskPrefFile {
  public:
    using DiskPrefFile::DiskPrefFile;
    bool Write(const std::string& bytes, std::string* error) override {
        // 30 milliseconds leave a suspend that did not wait with fewer stored than queued writes.
        usleep(30000);
        return DiskPrefFile::Write(bytes, error);
    }
};

TEST(PrefStore, SuspendFlushesWhatIsStored) {
    TempDir d;
    std::string file = (d.path / "prefs.json").string();
    PrefStore s(std::make_unique<SlowFile>(file));
    // The engine is not handed the store. It finds it through the services table, so the scope has
    // to be in place before the step.
    ServiceScope installed({.prefs = &s});
    Engine engine;
    s.SetInt("GemPlayer", 1);
    s.SetInt("GemPlayer", 2);
    engine.PushInput({InputEvent::Kind::Suspend});
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(s.StoredWrites(), s.QueuedWrites());
    // Read through a separate file object, so the check sees the disk and not what the store holds
    // in memory.
    std::string problem;
    EXPECT_NE(DiskPrefFile(file).Read(&problem).value_or("").find("\"int\": 2"), std::string::npos);
}

// A writer child reports each write that its store has saved; it is killed at a random moment.
// Reopening must always succeed with every saved value in place.
TEST(PrefStore, KilledMidBurstAlwaysReopensWithEverySavedWrite) {
    TempDir d;
    std::string file = (d.path / "prefs.json").string();
    unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    // Adds the seed to each failure message, so the same delays can be drawn again, though
    // scheduling still varies.
    SCOPED_TRACE("seed " + std::to_string(seed));
    Log::SetEcho(false);
    for (int round = 0; round < 25; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            // Opens what the round before left behind. The loop below has no end: the child runs
            // until it is killed or its report fails.
            PrefStore s(file);
            // Write i is the store's (i + 1)-th.
            s.SetStoredListener([fd = fds[1]](uint64_t stored) {
                // A write this small to a pipe is atomic, so the kill cannot leave half a number
                // for the parent.
                int i = static_cast<int>(stored) - 1;
                if (write(fd, &i, sizeof i) != sizeof i) _exit(1);
            });
            for (int i = 0;; ++i) {
                // The round is part of the value, so leftovers of earlier rounds are smaller than
                // anything written now: round 2 starts at 200000. This holds while a round stays
                // under 100000 writes.
                s.SetInt(BurstKey(i), round * 100000 + i);
                if (i % 64 == 0) usleep(100);
            }
        }
        close(fds[1]);
        usleep(std::uniform_int_distribution<int>(200, 6000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        // The child has to be gone before the store is opened here, or two processes could be
        // writing the same file.
        waitpid(pid, &status, 0);
        // Stays -1 if the child died before its first report. The check below then runs from 0 to
        // -1, that is, not at all.
        int last = -1, v;
        while (read(fds[0], &v, sizeof v) == sizeof v) last = v;
        close(fds[0]);
        Log::TakeLines();
        PrefStore s(file);
        EXPECT_TRUE(Log::TakeLines().empty()) << "round " << round << ": the store was found damaged";
        // The last 40 reported writes are the newest reported for each key: with 100 as the last,
        // these are 61 to 100. Older ones have been overwritten.
        for (int i = std::max(0, last - 39); i <= last; ++i) {
            // At least, not equal: a later write to the same key may have reached the disk without
            // being reported, so k20 may hold write 60 where write 20 is checked.
            int got = s.GetInt(BurstKey(i));
            EXPECT_GE(got, round * 100000 + i) << "round " << round << " write " << i;
        }
    }
    Log::SetEcho(true);
}
