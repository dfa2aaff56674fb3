// Scenario scripts run through the real wriggle binary; their dumps are compared with the
// expected values, and a script with a seed gives the same output twice.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

const std::string kDir = WRIGGLE_SCENARIOS;

struct Output {
    std::string out;
    int status;
};

// A shell command's standard output and exit status (-1 when it did not exit).
Output RunCommand(const std::string& cmd) {
    Output o{"", -1};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return o;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) o.out.append(buf.data(), n);
    int st = pclose(p);
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return o;
}

// Standard output; with errors, standard error follows it into out.
Output RunWriggle(const std::string& args, bool withErrors = false) {
    return RunCommand(std::string(WRIGGLE_EXE) + " --headless --scene Game " + args +
                      (withErrors ? " 2>&1" : " 2>/dev/null"));
}

// Every key of the expected object has the same value in the actual one (recursively for objects).
void ExpectSubset(const nlohmann::json& want, const nlohmann::json& got, const std::string& where) {
    for (auto& [k, v] : want.items()) {
        ASSERT_TRUE(got.contains(k)) << where << k;
        if (v.is_object())
            ExpectSubset(v, got[k], where + k + ".");
        else
            EXPECT_EQ(v, got[k]) << where << k;
    }
}

struct Scenario {
    const char* name;
    const char* prefs;
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

class Scenarios : public ::testing::TestWithParam<Scenario> {};

TEST_P(Scenarios, DumpMatchesExpected) {
    const Scenario& s = GetParam();
    Output o = RunWriggle("--levels " + kDir + "levels.json --script " + kDir + s.name + ".txt " + s.prefs);
    ASSERT_EQ(o.status, 0) << o.out;
    std::ifstream in(kDir + s.name + ".expected.json");
    nlohmann::json want = nlohmann::json::parse(in);
    ExpectSubset(want, nlohmann::json::parse(o.out), std::string(s.name) + ": ");
}

INSTANTIATE_TEST_SUITE_P(Binary, Scenarios,
                         ::testing::Values(Scenario{"win", ""},
                                           Scenario{"death", "--pref LevelNow=1 --pref LevelPlayer=1"},
                                           Scenario{"fallout", "--pref LevelNow=2 --pref LevelPlayer=2"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Binary, SameScriptAndSeedGiveTheSameOutput) {
    std::string args = "--seed 7 --levels " + kDir + "levels.json --script " + kDir + "win.txt";
    auto strip = [](const std::string& out) {
        std::istringstream lines(out);
        std::string all;
        for (std::string l; std::getline(lines, l);) {
            auto j = nlohmann::json::parse(l);
            j.erase("log");  // names the temporary data folder
            all += j.dump() + "\n";
        }
        return all;
    };
    Output a = RunWriggle(args), b = RunWriggle(args);
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(strip(a.out), strip(b.out));
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// --audio-out mixes 735 samples after every frame and writes them as mono 16-bit WAV; one script
// and seed give the same bytes, and the mix is not silence (the music plays on the home screen).
TEST(Binary, TheMixOfAScriptIsWrittenAndRepeats) {
    std::string dir = ::testing::TempDir(), a = dir + "mix_a.wav", b = dir + "mix_b.wav";
    std::string args = "--seed 7 --levels " + kDir + "levels.json --script " + kDir + "win.txt";
    ASSERT_EQ(RunWriggle(args + " --audio-out " + a).status, 0);
    ASSERT_EQ(RunWriggle(args + " --audio-out " + b).status, 0);
    std::string wav = ReadAll(a);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav[22], 1) << "mono";
    size_t samples = (wav.size() - 44) / 2;
    EXPECT_EQ(samples % 735, 0u) << "whole frames of 735 samples";
    EXPECT_GT(samples, 735u * 60);
    EXPECT_TRUE(wav == ReadAll(b)) << "the same mix twice";
    EXPECT_NE(wav.find_first_not_of('\0', 44), std::string::npos) << "not silence";
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}

TEST(Binary, BadInputExitsWithTwo) {
    std::string bad = testing::TempDir() + "bad-levels.json";
    { std::ofstream(bad) << "[{\"id\":1,\"bricks\":[]}]"; }
    EXPECT_EQ(RunWriggle("--levels " + bad + " --frames 1").status, 2);
    EXPECT_EQ(RunWriggle("--script /no/such/script.txt").status, 2);
    EXPECT_EQ(RunWriggle("--bogus").status, 2);
    EXPECT_EQ(RunWriggle("--setting MapManager.sizeBrick=big --frames 1").status, 2);
    EXPECT_EQ(RunWriggle("--ads maybe --frames 1").status, 2);
    Output noScene = RunWriggle("--scene '' --frames 1", true);
    EXPECT_EQ(noScene.status, 2);
    EXPECT_NE(noScene.out.find("--scene wants a scene name"), std::string::npos) << noScene.out;
}

// A date the daily puzzle cannot take is refused with one line.
TEST(Binary, BadTodayIsRefusedWithOneLine) {
    for (const char* date : {"2027-02-30", "2027-1-3", "tomorrow", "2027-01-03T00", ""}) {
        Output o = RunWriggle(std::string("--today '") + date + "' --frames 1", true);
        EXPECT_EQ(o.status, 2) << date;
        EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << date << ": " << o.out;
        EXPECT_EQ(o.out.rfind("wriggle: --today wants a date as YYYY-MM-DD", 0), 0u) << date << ": " << o.out;
    }
    EXPECT_EQ(RunWriggle("--today 2028-02-29 --frames 1").status, 0);
}

// The daily level of a date is the same in two processes: the same record index and board.
TEST(Binary, TheSameDateGivesTheSameDailyLevelInTwoRuns) {
    std::string script = testing::TempDir() + "daily-script.txt";
    { std::ofstream(script) << "seconds 4\ntap EventDaily\nsettle\ndump\n"; }
    nlohmann::json first;
    for (int run = 0; run < 2; ++run) {
        Output o = RunWriggle("--today 2027-06-15 --ads none --script " + script);
        ASSERT_EQ(o.status, 0) << o.out;
        nlohmann::json d = nlohmann::json::parse(o.out.substr(o.out.rfind("\n{") + 1));
        EXPECT_EQ(d["daily"]["date"], "2027-06-15");
        EXPECT_EQ(d["daily"]["index"], 165);
        EXPECT_EQ(d["daily"]["playing"], "2027-06-15");
        ASSERT_TRUE(d["board"].is_object());
        if (run == 0)
            first = d["board"];
        else
            EXPECT_EQ(d["board"], first);
    }
}

// Values the game cannot run with are refused at the start, each with a line.
TEST(Binary, BadSettingIsRefused) {
    for (const char* setting :
         {"MapManager.sizeBrick=nan", "MapManager.sizeBrick=inf", "MapManager.sizeBrick=1e300",
          "MapManager.allLevel=3e9", "MapManager.allLevel=2.5", "WormManager.speedMove=0",
          "WormManager.speedMove=-640", "WormManager.sizePart=-1", "MapManager.noSuchThing=1",
          "MapManager.sizeBrick=1e400", "WormManager.sizePart=100", "MapManager.sizeBrick=100"}) {
        Output o = RunWriggle(std::string("--setting ") + setting + " --frames 1", true);
        EXPECT_EQ(o.status, 2) << setting;
        EXPECT_NE(o.out.find("wriggle: --setting: "), std::string::npos) << setting << ": " << o.out;
    }
}

// Each tuning value is written once, in the settings file: one it lacks stops the start naming it.
TEST(Binary, SettingsFileWithoutATuningValueIsRefused) {
    std::string dir = testing::TempDir() + "assets-without-speed";
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir + "/settings.json")
            << R"({"MapManager.sizeBrick": 128, "WormManager.sizePart": 128})";
    }
    Output o = RunWriggle("--assets " + dir + " --frames 1", true);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.out.find("wriggle: settings file: no \"MapManager.allLevel\""), std::string::npos) << o.out;
    std::filesystem::remove_all(dir);
}

// A script's failures are reported, never taken for success: a write to a full device, a wait
// longer than a frame count holds.
TEST(Binary, ScriptCommandsThatCannotDoWhatTheySayFail) {
    const std::string missing = testing::TempDir() + "no-such-folder";
    const std::string intoMissing = "screenshot " + missing + "/shot.png";
    for (const std::string command :
         {"screenshot /dev/full", "seconds 4e7", "seconds inf", intoMissing.c_str()}) {
        std::string script = testing::TempDir() + "failing-script.txt";
        { std::ofstream(script) << command << "\ndump\n"; }
        Output o = RunWriggle("--levels " + kDir + "levels.json --script " + script, true);
        EXPECT_EQ(o.status, 1) << command << ": " << o.out;
        EXPECT_NE(o.out.find("error: line 1:"), std::string::npos) << command << ": " << o.out;
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "a screenshot makes no folders";
    Output shot = RunWriggle("--frames 1 --screenshot /dev/full", true);
    EXPECT_NE(shot.status, 0);
    EXPECT_NE(shot.out.find("cannot write PNG /dev/full: No space left on device"), std::string::npos)
        << shot.out;
}

// A dump replaces bytes that are not UTF-8 (here in the log line naming the data folder) instead
// of aborting the rest of the script.
TEST(Binary, DumpOfStateThatIsNotUtf8GoesOn) {
    std::string data = testing::TempDir() + "data-\xff\xfe";
    std::string script = testing::TempDir() + "dump-script.txt";
    { std::ofstream(script) << "dump\nframes 1\ndump\n"; }
    Output o = RunWriggle("--data-dir '" + data + "' --levels " + kDir + "levels.json --script " + script);
    EXPECT_EQ(o.status, 0);
    std::istringstream lines(o.out);
    int dumps = 0;
    for (std::string l; std::getline(lines, l);) {
        auto j = nlohmann::json::parse(l);
        dumps += j.contains("frame");
    }
    EXPECT_EQ(dumps, 2);
    std::filesystem::remove_all(data);
}

// A level file the game cannot take stops the start with status 2 and a line naming the file.
TEST(Binary, BadLevelFileIsNamed) {
    std::string overflow = testing::TempDir() + "overflow-levels.json";
    { std::ofstream(overflow) << "[{\"id\":1e400,\"bricks\":[],\"hints\":[]}]"; }
    Output o = RunWriggle("--levels " + overflow + " --frames 1", true);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.out.find("wriggle: " + overflow + ": JSON error number overflow"), std::string::npos)
        << o.out;
}

// A record whose board the rules cannot play stops the game's start as it stops the solver: status
// 2 and the same line, naming the file, the record and the fault.
TEST(Binary, BoardTheRulesCannotPlayIsRefusedAsTheSolverRefusesIt) {
    struct Case {
        const char* name;
        const char* bricks;
        const char* why;
    };
    const Case cases[] = {
        {"wall-on-head", R"({"x":1,"y":1,"id":5},{"x":0,"y":1,"id":6},{"x":1,"y":1,"id":1})",
         "cell (1,1) holds both a wall and a worm segment"},
        {"two-on-head", R"({"x":1,"y":1,"id":5},{"x":1,"y":1,"id":6})",
         "worm segments 0 (1,1) and 1 (1,1) are not neighbours"},
        {"apart", R"({"x":1,"y":1,"id":5},{"x":3,"y":1,"id":6})",
         "worm segments 0 (1,1) and 1 (3,1) are not neighbours"},
        {"no-head", R"({"x":1,"y":1,"id":6},{"x":0,"y":1,"id":6})", "no worm head (no brick with code 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = testing::TempDir() + "refused-" + c.name + ".json";
        std::ofstream(path) << R"([{"id":1,"width":4,"height":2,"bricks":[{"x":0,"y":0,"id":1},)" << c.bricks
                            << R"(],"hints":[]}])";
        std::string line = path + ": record 0: " + c.why + "\n";
        Output game = RunWriggle("--levels " + path + " --frames 1", true);
        EXPECT_EQ(game.status, 2);
        EXPECT_EQ(game.out, "wriggle: " + line);
        Output solve = RunCommand(std::string(WRIGGLE_SOLVE_EXE) + " --levels " + path + " 2>&1 >/dev/null");
        EXPECT_EQ(solve.status, 2);
        EXPECT_EQ(solve.out, line);
    }
}

// In a window the level text is checked while SDL starts: a text the game cannot take still stops
// the start before any scene, with status 2 and the one line a headless start gives (after the
// window's own log lines).
TEST(Binary, BadLevelFileStopsAWindowedStartWithTheSameLine) {
    const char* texts[] = {
        R"([{"id":1e400,"bricks":[],"hints":[]}])",
        R"([{"id":1,"width":4,"height":2,"bricks":[{"x":0,"y":0,"id":1},{"x":1,"y":1,"id":6}],"hints":[]}])",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Named by the process: test runs of other checkouts may share the temporary folder.
        const std::string tag = std::to_string(::getpid());
        std::string path = testing::TempDir() + "windowed-bad-levels-" + tag + ".json";
        { std::ofstream(path) << text; }
        Output headless = RunWriggle("--levels " + path + " --frames 1", true);
        ASSERT_EQ(headless.status, 2);
        ASSERT_EQ(std::count(headless.out.begin(), headless.out.end(), '\n'), 1) << headless.out;
        std::string data = testing::TempDir() + "windowed-bad-levels-data-" + tag;
        // The software renderer: a GL driver would only slow the test (and leaks under the sanitizers).
        Output windowed =
            RunCommand("SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software " + std::string(WRIGGLE_EXE) +
                       " --scene Game --frames 3 --levels " + path + " --data-dir " + data + " 2>&1");
        EXPECT_EQ(windowed.status, 2) << windowed.out;
        // The line stands whole, first or after the window's own lines.
        EXPECT_TRUE(windowed.out.rfind(headless.out, 0) == 0 ||
                    windowed.out.find("\n" + headless.out) != std::string::npos)
            << windowed.out;
        std::filesystem::remove_all(data);
    }
}

// The allocator's settings hold for every thread of a windowed start (the level text's check, the
// libraries' loader, the workers that rasterise pictures and render texts): one arena, and large
// blocks that are mappings of their own even after a larger one was freed.
TEST(Binary, AWindowedStartKeepsOneArenaAndGivesLargeBlocksBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator stands in for glibc's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizers' allocator stands in for glibc's";
#endif
#endif
    const std::string tag = std::to_string(::getpid());
    const std::string report = testing::TempDir() + "malloc-probe-" + tag + ".txt";
    const std::string data = testing::TempDir() + "malloc-probe-data-" + tag;
    std::filesystem::remove(report);
    Output run =
        RunCommand("SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software MALLOC_PROBE_OUT=" + report +
                   " LD_PRELOAD=" + MALLOC_PROBE + " " + WRIGGLE_EXE +
                   " --scene Game --frames 3 --data-dir " + data + " 2>&1");
    std::filesystem::remove_all(data);
    ASSERT_EQ(run.status, 0) << run.out;
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(report);
    EXPECT_EQ(text.str(), "arenas 1\nmapped 1\n");
}

// Scripts choose the ad service: the house ads (drawn over the game), scripted ones, or none.
TEST(Binary, AdsOptionChoosesTheServiceScriptsDrive) {
    std::string script = testing::TempDir() + "ads-script.txt";
    { std::ofstream(script) << "ads rewarded ready\ntap btnGetGem\nads close\nseconds 2\ndump\n"; }
    auto gems = [](const Output& o) { return nlohmann::json::parse(o.out)["profile"]["GemPlayer"]; };
    Output scripted = RunWriggle("--ads scripted --script " + script);
    EXPECT_EQ(scripted.status, 0);
    EXPECT_EQ(gems(scripted), 30);
    Output none = RunWriggle("--ads none --script " + script);
    EXPECT_EQ(none.status, 1) << "ads commands need the scripted service";
    EXPECT_EQ(gems(none), 0);
    EXPECT_EQ(nlohmann::json::parse(none.out)["ads"]["banner"], false);
}

// Another level text brings its own count: the top bar of its first level names it (the
// scenarios' file holds two levels and a bonus), and a --setting still overrides it.
TEST(Binary, AnotherLevelTextCountsItsOwnLevels) {
    std::string script = testing::TempDir() + "count-script.txt";
    { std::ofstream(script) << "tap PlayNow\nseconds 1.1\ndump\n"; }
    auto titles = [](const Output& o) {
        const nlohmann::json texts = nlohmann::json::parse(o.out)["texts"];
        std::string all;
        for (const auto& text : texts)
            if (text.get<std::string>().rfind("Level ", 0) == 0) all += text.get<std::string>() + ";";
        return all;
    };
    Output own = RunWriggle("--levels " + kDir + "levels.json --script " + script);
    ASSERT_EQ(own.status, 0) << own.out;
    EXPECT_NE(titles(own).find("Level 1 / 2;"), std::string::npos) << titles(own);
    Output set =
        RunWriggle("--levels " + kDir + "levels.json --setting MapManager.allLevel=1 --script " + script);
    ASSERT_EQ(set.status, 0) << set.out;
    EXPECT_NE(titles(set).find("Level 1 / 1;"), std::string::npos) << titles(set);
}

TEST(Binary, FailedCommandGivesStatusOne) {
    std::string script = testing::TempDir() + "bad-script.txt";
    { std::ofstream(script) << "tap NoSuchThing\ndump\n"; }
    Output o = RunWriggle("--levels " + kDir + "levels.json --script " + script);
    EXPECT_EQ(o.status, 1);
    EXPECT_FALSE(o.out.empty());
}

}  // namespace

// A level made in the editor is in the data folder after the game quits, and the next start
// plays it to a win from My levels, with the player's stored values untouched.
TEST(Binary, AnEditorLevelIsKeptAcrossARestartAndPlays) {
    std::string data = testing::TempDir() + "wriggle-editor-restart";
    std::filesystem::remove_all(data);
    std::string make = data + "-make.txt", play = data + "-play.txt";
    {
        std::ofstream(make)
            << "key 5\nstroke cell2_1 cell1_1 cell0_1\nkey 7\ntap cell5_1\nsettle\ntap Save\ndump\n";
        std::ofstream(play)
            << "tap OpenMyLevels\nframes 2\ntap row0/Play\nseconds 1\n"
               "move right\nsettle\nmove right\nsettle\nmove right\nsettle\nseconds 2.5\ndump\n";
    }
    Output a = RunWriggle("--scene Editor --data-dir " + data + " --script " + make);
    ASSERT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(nlohmann::json::parse(a.out)["editor"]["status"], "solvable in 3 moves");
    ASSERT_TRUE(std::filesystem::exists(data + "/mylevels.json"));
    Output b = RunWriggle("--scene Editor --data-dir " + data + " --script " + play);
    ASSERT_EQ(b.status, 0) << b.out;
    auto d = nlohmann::json::parse(b.out);
    EXPECT_EQ(d["scene"], "EditorPlay");
    EXPECT_EQ(d["panel"], "panelWin");
    EXPECT_EQ(d["analytics"], nlohmann::json::array());
    // The test play's counters went to a stand-in store: none reached the player's file.
    std::ifstream prefs(data + "/prefs.json");
    std::string stored((std::istreambuf_iterator<char>(prefs)), {});
    EXPECT_EQ(stored.find("StartLevel0"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("ProcessSkin"), std::string::npos) << stored;
    std::filesystem::remove_all(data);
}
