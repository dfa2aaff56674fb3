// The daily puzzle: one level a day, chosen by the player's local date, with its calendar,
// streak and once-a-day reward.
//
// Days are counted from 2027-01-01 (day 0); the daily level of day d is record d of the daily
// level text, one record a line. Everything the player did with the daily levels lives in the
// preference store under keys of its own (docs/daily.md).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "levels/data_map.h"
#include "platform/core/object.h"

// ---------------------------------------------------------------- dates

namespace daily {

struct Date {
    int year = 0, month = 0, day = 0;  // month 1-12, day 1-31
    bool operator==(const Date&) const = default;
};

// Days since 2027-01-01 (negative before it), in the proleptic Gregorian calendar.
int DayIndex(const Date& d);
Date DateOf(int dayIndex);
// 0 Monday ... 6 Sunday.
int Weekday(int dayIndex);
int DaysInMonth(int year, int month);
// "YYYY-MM-DD" exactly (four, two and two digits, a real date); nothing else.
std::optional<Date> ParseDate(const std::string& text);
std::string FormatDate(const Date& d);        // "2027-01-03"
std::string ShortDate(const Date& d);         // "3 Jan"
std::string MonthTitle(int year, int month);  // "January 2027"

// Today's day index: the local date of the machine, or the one set for tests and scripts.
int Today();
// Sets (or with nullopt clears) the date that Today() gives.
void SetToday(std::optional<Date> date);

// ---------------------------------------------------------------- stored keys

// Keys written as any stored value is: at the moment of the change.
inline constexpr const char* kSolved = "DailySolved";  // + day: 1 once the day's level was won
inline constexpr const char* kBest = "DailyBest";      // + day: the fewest moves it was won in
inline constexpr const char* kPaid = "DailyPaid";      // + day: 1 once its reward was paid
inline constexpr const char* kStreak = "DailyStreak";  // the streak as of the latest win
inline constexpr const char* kSeen = "DailySeen";      // 1 + the latest day index the game has seen

inline constexpr int kReward = 20;  // gems for a day's level won on its own day

bool Solved(int day);
int BestMoves(int day);
bool Paid(int day);
// The latest day the game has seen (-1: none yet).
int LatestSeen();
// Notes that today has been seen; a clock set back never lowers it.
void SeeToday();
// Consecutive solved days ending today, or yesterday when today is not solved yet.
int Streak(int today);
// A day pays its reward when it is today, no later day has been seen, and it has not paid yet.
bool Pays(int day, int today);

}  // namespace daily

// ---------------------------------------------------------------- the daily levels

// The daily level text: one level record (the level text's JSON form) on each line. The text is
// fetched the first time a day is asked for (not at the start: most sessions never open it), and a
// line is read when its day is first asked for.
class DailyLevels {
  public:
    using Source = std::function<std::shared_ptr<const std::string>()>;  // null: no daily levels
    DailyLevels() = default;
    explicit DailyLevels(Source source) : source_(std::move(source)) {}
    int Count() const {
        Split();
        return static_cast<int>(lines_.size());
    }
    // The record of a day, or null (no such day, or a line that does not read as a playable level;
    // that is logged once).
    const DataMap* Level(int day) const;

  private:
    void Split() const;
    Source source_;
    mutable bool split_ = false;
    mutable std::shared_ptr<const std::string> text_;
    mutable std::vector<std::pair<size_t, size_t>> lines_;  // start and length in text_
    mutable std::vector<std::optional<DataMap>> read_;
    mutable std::vector<bool> tried_;
};

// ---------------------------------------------------------------- the component

// Plays a day's level on the real gameplay screen: the board builder builds the daily record in
// place of the current level's, and a win there is a daily win (no level counters, no level
// reward, no skin progress, no next level).
class DailyManager : public platform::Component {
  public:
    static DailyManager* instance;

    DailyLevels levels;  // set by the scene

    void Awake() override;
    void OnDestroy() override;

    // The day being played, or -1 while the board is a main level's.
    int ActiveDay() const { return activeDay_; }
    bool Active() const { return activeDay_ >= 0; }
    const DataMap* ActiveLevel() const { return Active() ? levels.Level(activeDay_) : nullptr; }
    // Whether a day can be played: on or after day 0, not after today, and shipped.
    bool Playable(int day) const;

    // Builds the day's level and shows the gameplay screen. False when it cannot be played.
    bool PlayDay(int day);
    // The board is a main level's again (going home, to the level selection, or building one).
    void Leave() { activeDay_ = -1; }

    // The win step of a daily board: stores the day as solved, its best moves and the streak,
    // and reports the win. Returns true when the win card is to pay the day's reward.
    bool Won(int moves);
    // Pays the reward of the day just won, once per day, and never twice.
    bool PayReward();

    // The analytics events of the daily levels.
    static constexpr const char* kEventStart = "DAILY_START";
    static constexpr const char* kEventWin = "DAILY_WIN";

  private:
    int activeDay_ = -1;
};
