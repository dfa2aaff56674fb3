// The daily puzzle: its dates and streak, and a day played on the real screens from the home
// screen's button and the calendar.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "game_fixture.h"
#include "levels/daily.h"
#include "screens/daily_calendar.h"

namespace {

using daily::Date;

// ---------------------------------------------------------------- dates

TEST(DailyDates, DayIndexAndDateAgree) {
    struct Case {
        Date date;
        int index;
    };
    // Index 0 is 1 January 2027 and earlier days count below zero. 29 February 2028 is 365 + 31 +
    // 28 = 424. 2100 is no leap year, so 1 March 2100 is 73 * 365 + 18 leap days + 59 = 26722.
    const Case cases[] = {
        {{2027, 1, 1}, 0},     {{2027, 1, 31}, 30},   {{2027, 2, 1}, 31},   {{2027, 2, 28}, 58},
        {{2027, 3, 1}, 59},    {{2027, 12, 31}, 364}, {{2028, 1, 1}, 365},  {{2028, 2, 29}, 424},
        {{2028, 3, 1}, 425},   {{2028, 12, 31}, 730}, {{2026, 12, 31}, -1}, {{2026, 1, 1}, -365},
        {{2100, 3, 1}, 26722},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(daily::DayIndex(c.date), c.index) << daily::FormatDate(c.date);
        EXPECT_EQ(daily::DateOf(c.index), c.date) << c.index;
    }
    // The round trip takes in days before index 0 and the leap day of 2028. ASSERT ends the test
    // at the first day that disagrees, where EXPECT could report hundreds.
    for (int day = -800; day < 1500; ++day) ASSERT_EQ(daily::DayIndex(daily::DateOf(day)), day);
    // Weekdays count from Monday as 0. 4 January 2027 is index 3, and (4 + 3) % 7 brings it to 0.
    EXPECT_EQ(daily::Weekday(0), 4);  // a Friday
    EXPECT_EQ(daily::Weekday(daily::DayIndex({2027, 1, 4})), 0);
}

TEST(DailyDates, OnlyRealDatesInTheOneFormatParse) {
    EXPECT_EQ(daily::ParseDate("2027-01-03"), (Date{2027, 1, 3}));
    EXPECT_EQ(daily::ParseDate("2028-02-29"), (Date{2028, 2, 29}));
    // Shape and calendar are both checked: missing zeros, other separators and text before or
    // after fail, and so do days their month lacks. 2100-02-29 fails because a century year is
    // leap only when 400 divides it. The sign and the leading space are inputs that common number
    // parsers would accept.
    for (const char* bad : {"", "2027-1-03", "2027-01-3", "27-01-03", "2027/01/03", "2027-02-29",
                            "2100-02-29", "2027-13-01", "2027-00-10", "2027-01-32", "2027-04-31",
                            "2027-01-03x", " 2027-01-03", "abcd-ef-gh", "+027-01-03", "0000-01-01"})
        EXPECT_FALSE(daily::ParseDate(bad)) << '"' << bad << '"';
}

// ---------------------------------------------------------------- the stored days

// A store of its own for the keys the daily levels read, and a date set for the test.
class DailyStore : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's prefs
        // file.
        dir_ = std::filesystem::temp_directory_path() / ("wriggle-daily-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        store_ = std::make_unique<platform::PrefStore>((dir_ / "prefs.json").string());
        scope_.emplace(platform::Services{.prefs = store_.get()});
    }
    void TearDown() override {
        // The test date outlives the fixture unless it is cleared here. The rest goes in reverse
        // order of SetUp: the scope holds a plain pointer to the store, so it has to end before
        // the store does.
        daily::SetToday(std::nullopt);
        scope_.reset();
        store_.reset();
        std::filesystem::remove_all(dir_);
    }
    // Marks a day solved the way the store keeps it, as a 1 under a key made from the day's index,
    // so the streak can be tested without playing a board.
    void Solve(const Date& d) { store_->SetInt(InfoPlayer::Key(daily::kSolved, daily::DayIndex(d)), 1); }

    std::filesystem::path dir_;
    std::unique_ptr<platform::PrefStore> store_;
    std::optional<platform::ServiceScope> scope_;
};

TEST_F(DailyStore, StreakCountsSolvedDaysEndingTodayOrYesterday) {
    struct Case {
        const char* name;
        std::vector<Date> solved;
        Date today;
        int streak;
    };
    // The count runs backward from today, or from yesterday if today is still unsolved, and stops
    // at the first gap. With 1, 2, 4 and 5 January solved and today the 5th, it takes the 5th and
    // 4th and stops at the 3rd: 2. The last case runs back to index 0, with no earlier day to look
    // at.
    const Case cases[] = {
        {"none", {}, {2027, 1, 5}, 0},
        {"today alone", {{2027, 1, 5}}, {2027, 1, 5}, 1},
        {"yesterday keeps it", {{2027, 1, 3}, {2027, 1, 4}}, {2027, 1, 5}, 2},
        {"a missed day ends it", {{2027, 1, 1}, {2027, 1, 2}, {2027, 1, 4}, {2027, 1, 5}}, {2027, 1, 5}, 2},
        {"two days ago is gone", {{2027, 1, 2}, {2027, 1, 3}}, {2027, 1, 5}, 0},
        {"over a month's end", {{2027, 1, 30}, {2027, 1, 31}, {2027, 2, 1}}, {2027, 2, 1}, 3},
        {"over the year's end", {{2027, 12, 30}, {2027, 12, 31}, {2028, 1, 1}}, {2028, 1, 2}, 3},
        {"over a leap day", {{2028, 2, 28}, {2028, 2, 29}, {2028, 3, 1}}, {2028, 3, 1}, 3},
        {"back to the first day", {{2027, 1, 1}, {2027, 1, 2}}, {2027, 1, 2}, 2},
    };
    for (const Case& c : cases) {
        // All cases share one store, so the days of the case before are set to 0, which counts as
        // unsolved. The loop walks a copy of the entries while it writes to the store.
        auto keys = store_->All();
        for (auto& [k, v] : keys) store_->SetInt(k, 0);
        for (const Date& d : c.solved) Solve(d);
        EXPECT_EQ(daily::Streak(daily::DayIndex(c.today)), c.streak) << c.name;
    }
}

TEST_F(DailyStore, OnlyTodayPaysAndAClockSetBackMakesItAPastDay) {
    // SetToday fixes the date the game reads; SeeToday then records it as seen. The order matters,
    // since the latest day seen is what the second half of the test relies on.
    daily::SetToday(Date{2027, 3, 10});
    daily::SeeToday();
    int today = daily::Today();
    EXPECT_TRUE(daily::Pays(today, today));
    EXPECT_FALSE(daily::Pays(today - 1, today)) << "a past day never pays";
    store_->SetInt(InfoPlayer::Key(daily::kPaid, today), 1);
    EXPECT_FALSE(daily::Pays(today, today)) << "a day pays once";

    // The clock goes back a day: that day was seen as past, so it does not pay.
    daily::SetToday(Date{2027, 3, 9});
    daily::SeeToday();
    EXPECT_EQ(daily::LatestSeen(), daily::DayIndex({2027, 3, 10}));
    // The paid mark set above belongs to 10 March, index 68. 9 March is index 67 and was never
    // paid, so the refusal here can come only from the latest day seen.
    EXPECT_FALSE(daily::Pays(daily::Today(), daily::Today()));
}

// ---------------------------------------------------------------- played on the screens

// A walk of three steps right into the exit, and the same board with the worm one cell further.
const std::vector<std::string> kWalk = {"......", "baH..E", "######"};
const char* kWalkHints = R"([{"x":3,"y":1,"d":3},{"x":4,"y":1,"d":3},{"x":5,"y":1,"d":3}])";
// Seven cells wide where the daily board has six, so a test can tell from the map's width which of
// the two was built.
const std::vector<std::string> kMain = {".......", "baH...E", "#######"};

// One line per day, the first for index 0. A text of 40 days therefore covers indexes 0 to 39,
// which is 1 January to 9 February 2027.
std::shared_ptr<const std::string> DailyText(int days) {
    std::string text;
    for (int i = 0; i < days; ++i) text += LevelRecord(kWalk, kWalkHints) + "\n";
    return std::make_shared<const std::string>(text);
}

class DailyPlay : public ::testing::Test {
  protected:
    void TearDown() override { daily::SetToday(std::nullopt); }

    std::unique_ptr<GameFixture> Open(const Date& today, const std::string& dataDir = {},
                                      const std::map<std::string, int>& prefs = {{"LevelNow", 1},
                                                                                 {"LevelPlayer", 1}}) {
        // The date is set before the game is constructed, so that everything the game does at its
        // start already sees it.
        daily::SetToday(today);
        auto g = std::make_unique<GameFixture>(LevelText({LevelRecord(kMain), LevelRecord(kMain)}), prefs,
                                               nullptr, dataDir, DailyText(40));
        g->Tap("EventHome");
        g->Frames(2);
        return g;
    }
    // Wins the daily board in front and goes home from its card; the gems' flight is waited out.
    void WinAndGoHome(GameFixture& g) {
        // The board has to be at rest before the moves are played. The waits follow the win
        // screen's timing: it opens 2 s after the crawl starts, and its buttons come 3.5 s later.
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        g.Settle();
        g.Play("RRR");
        g.Seconds(2.2f);
        ASSERT_EQ(g.Panel(), "panelWin");
        g.Seconds(3.6f);  // the card's buttons are in
        g.Tap("btnHome");
        g.Seconds(2.5f);
        ASSERT_EQ(g.Panel(), "panelHome");
    }
    static std::vector<std::string> Names(GameFixture& g) {
        std::vector<std::string> names;
        for (auto& e : g.analytics.Take()) names.push_back(e.name);
        return names;
    }
};

TEST_F(DailyPlay, TodaysWinPaysOnceAndLeavesTheLevelCountersAlone) {
    auto g = Open({2027, 1, 3});
    ASSERT_EQ(g->Panel(), "panelHome");
    // Drops the events logged while the game opened, so the names checked below come from the
    // daily play alone.
    g->analytics.Take();
    // Counts the stored keys that begin with StartLevel; rfind with position 0 matches only at the
    // front. The same count after the win shows whether the daily play added one.
    int startKeys = 0;
    for (auto& [k, v] : g->Store().All()) startKeys += k.rfind("StartLevel", 0) == 0;

    g->Tap("EventDaily");
    ASSERT_EQ(g->Panel(), "panelGamePlay");
    EXPECT_EQ(g->Map().CurrentMap()->width, 6) << "the daily record is built";
    WinAndGoHome(*g);

    auto names = Names(*g);
    EXPECT_NE(std::find(names.begin(), names.end(), "DAILY_START"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "DAILY_WIN"), names.end());
    // rfind from position 0 gives 0 for a name with that prefix and npos otherwise, so both being
    // nonzero means the name has neither prefix.
    for (auto& n : names) EXPECT_TRUE(n.rfind("START_LEVEL_", 0) && n.rfind("PLAY_LEVEL_", 0)) << n;
    EXPECT_EQ(g->Store().GetInt("LevelNow"), 1);
    EXPECT_EQ(g->Store().GetInt("LevelPlayer"), 1);
    EXPECT_EQ(InfoPlayer::LevelNow, 1);
    int startKeysAfter = 0;
    for (auto& [k, v] : g->Store().All()) startKeysAfter += k.rfind("StartLevel", 0) == 0;
    EXPECT_EQ(startKeysAfter, startKeys);
    EXPECT_EQ(g->Store().GetInt("GemPlayer"), daily::kReward);
    // The 2 in these keys is the day's index: 3 January 2027 is two days after index 0.
    EXPECT_EQ(g->Store().GetInt("DailySolved2"), 1);
    EXPECT_EQ(g->Store().GetInt("DailyBest2"), 3);
    EXPECT_TRUE(g->Find("EventDaily/solved")) << "the home button marks the day solved";

    // The same day again: won, but nothing more is paid.
    g->Tap("EventDaily");
    WinAndGoHome(*g);
    EXPECT_EQ(g->Store().GetInt("GemPlayer"), daily::kReward);
    // And the card did not offer the level's reward or the skin progress.
    EXPECT_EQ(g->Store().GetFloat("ProcessSkin"), 0.0f);
}

TEST_F(DailyPlay, NoSecondPayAfterARestartOrWithTheClockSetBack) {
    // mkdtemp writes the final name into its argument, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/wriggle-daily-play-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    {
        // Each block is one run of the game: the fixture is destroyed at the closing brace, before
        // the next one opens the same directory.
        auto g = Open({2027, 2, 5}, dir);
        g->Tap("EventDaily");
        WinAndGoHome(*g);
        EXPECT_EQ(g->Store().GetInt("GemPlayer"), daily::kReward);
    }
    {
        // The empty prefs seed no counters, so the gems compared below are those the first run
        // left in the directory.
        auto g = Open({2027, 2, 5}, dir, {});
        g->Tap("EventDaily");
        WinAndGoHome(*g);
        EXPECT_EQ(g->Store().GetInt("GemPlayer"), daily::kReward) << "paid once per date, across a restart";
    }
    {
        // The clock set back a day: a day before the latest seen is a past day and pays nothing.
        auto g = Open({2027, 2, 4}, dir, {});
        g->Tap("EventDaily");
        WinAndGoHome(*g);
        EXPECT_EQ(g->Store().GetInt("GemPlayer"), daily::kReward);
        // Solving and paying are kept apart: the day is marked solved although it brought no gems.
        EXPECT_EQ(g->Store().GetInt(InfoPlayer::Key(daily::kSolved, daily::DayIndex({2027, 2, 4}))), 1);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(DailyPlay, ThePastDaysOfTheCalendarPlayWithoutPay) {
    auto g = Open({2027, 2, 3});
    g->Tap("EventOpenCalendar");
    auto* cal = g->Find("calendar")->GetComponent<DailyCalendar>();
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->ShownMonth(), 2);
    EXPECT_FALSE(g->Find("EventNextMonth")) << "no month after today's";
    g->Tap("EventPrevMonth");
    EXPECT_EQ(cal->ShownMonth(), 1);
    EXPECT_FALSE(g->Find("EventPrevMonth")) << "no month before the first day";
    // January 2027 begins on a Friday: its 20th is in cell 4 + 19.
    ASSERT_EQ(cal->DayOfCell(23), daily::DayIndex({2027, 1, 20}));
    // Day buttons are named by cell, not by date: day23 is 20 January, and day22, checked at the
    // end, is the 19th.
    g->Tap("calendar/card/day23");
    ASSERT_EQ(g->Panel(), "panelGamePlay");
    WinAndGoHome(*g);
    EXPECT_EQ(g->Store().GetInt("GemPlayer"), 0) << "a past day pays nothing";
    EXPECT_EQ(g->Store().GetInt(InfoPlayer::Key(daily::kSolved, daily::DayIndex({2027, 1, 20}))), 1);
    g->Tap("EventOpenCalendar");
    g->Tap("EventPrevMonth");
    EXPECT_TRUE(g->Find("calendar/card/day23/solved"));
    EXPECT_FALSE(g->Find("calendar/card/day22/solved"));
}

TEST_F(DailyPlay, LosingOffersNoSkipAndAReplayBuildsTheDayAgain) {
    // 2 January is index 1, so the game reads the second record of the text below.
    daily::SetToday(Date{2027, 1, 2});
    // A daily board whose first step right walks onto a thorn.
    auto text = std::make_shared<const std::string>(LevelRecord({"......", "baH^.E", "######"}) + "\n" +
                                                    LevelRecord({"......", "baH^.E", "######"}) + "\n");
    GameFixture g(LevelText({LevelRecord(kMain), LevelRecord(kMain)}), {}, nullptr, {}, text);
    g.Tap("EventHome");
    g.Tap("EventDaily");
    g.Tap("BtnReplayInGame");
    g.Settle();
    EXPECT_EQ(g.Map().CurrentMap()->width, 6) << "the replay builds the daily board again";
    g.Play("R");
    // Just past the 2 s between a death and the lose screen.
    g.Seconds(2.2f);
    ASSERT_EQ(g.Panel(), "panelLose");
    EXPECT_FALSE(g.Find("panelLose/bgWin/btnVideo")) << "a daily level has no skip";
}

TEST_F(DailyPlay, BeforeTheFirstDayAndPastTheLastTheButtonOpensTheCalendar) {
    // The two dates lie just outside and well outside the shipped days: index -1, and index 31 +
    // 28 = 59 where the last is 39.
    for (Date today : {Date{2026, 12, 31}, Date{2027, 3, 1}}) {  // 40 days shipped: the last is 9 Feb
        auto g = Open(today);
        g->Tap("EventDaily");
        // The calendar opens over the home screen, so the panel in front does not change.
        EXPECT_EQ(g->Panel(), "panelHome") << daily::FormatDate(today);
        ASSERT_TRUE(g->Find("calendar")) << daily::FormatDate(today);
        auto* message = g->Find("calendar/card/txtMessage")->GetComponent<platform::Text>();
        EXPECT_FALSE(message->text->empty());
    }
}

}  // namespace
