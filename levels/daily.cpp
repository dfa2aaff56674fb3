// The daily puzzle: dates, the stored keys, the daily level text and the daily board.
#include "levels/daily.h"

#include <cstdio>
#include <ctime>

#include "levels/info_player.h"
#include "levels/map_manager.h"
#include "platform/analytics/analytics.h"
#include "platform/log/log.h"
#include "screens/ui_manager.h"

using namespace platform;

namespace daily {

// ---------------------------------------------------------------- dates

namespace {
// Days from 1970-01-01 of a civil date (H. Hinnant's algorithm, exact for every Gregorian date).
long DaysFromCivil(int y, int m, int d) {
    // January and February count as the end of the year before, so a leap day falls last in its
    // year and shifts no later month.
    y -= m <= 2;
    // Integer division truncates toward zero, so a negative year is moved down by 399 first to get
    // the floor: y = -1 gives era -1, not 0.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Days since 1 March: 1 March gives 0 and 1 January gives 306.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

const long kEpoch = DaysFromCivil(2027, 1, 1);
std::optional<Date> g_today;

// Reads n characters from position from with no bounds check; ParseDate tests the length first.
bool Digits(const std::string& s, size_t from, size_t n) {
    for (size_t i = from; i < from + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}
int Number(const std::string& s, size_t from, size_t n) {
    int v = 0;
    for (size_t i = from; i < from + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
}  // namespace

int DayIndex(const Date& d) {
    return static_cast<int>(DaysFromCivil(d.year, d.month, d.day) - kEpoch);
}

Date DateOf(int dayIndex) {
    long z = dayIndex + kEpoch + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Takes the leap days out of doe before dividing by 365. Day 0 arrives here with era 5 and doe
    // 9802, so yoe is 9796 / 365 = 26, doy 306 and mp 10, which gives 1 January; the year is 2000
    // + 26, plus 1 because January was counted with the year before.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

// The second remainder keeps days before day 0 in range: day -5 gives -1 % 7 = -1, then 6, a
// Sunday.
int Weekday(int dayIndex) {
    // 2027-01-01 is a Friday.
    return ((dayIndex + 4) % 7 + 7) % 7;
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::optional<Date> ParseDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !Digits(text, 0, 4) || !Digits(text, 5, 2) ||
        !Digits(text, 8, 2))
        return std::nullopt;
    Date d{Number(text, 0, 4), Number(text, 5, 2), Number(text, 8, 2)};
    // The month is checked before the call to DaysInMonth, which indexes its table with month - 1
    // unchecked.
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month))
        return std::nullopt;
    return d;
}

std::string FormatDate(const Date& d) {
    char s[16];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d", d.year, d.month, d.day);
    return s;
}

std::string ShortDate(const Date& d) {
    return std::to_string(d.day) + " " + std::string(kMonths[d.month - 1]).substr(0, 3);
}

std::string MonthTitle(int year, int month) {
    return std::string(kMonths[month - 1]) + " " + std::to_string(year);
}

int Today() {
    if (g_today) return DayIndex(*g_today);
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return DayIndex({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

void SetToday(std::optional<Date> date) {
    g_today = date;
}

// ---------------------------------------------------------------- stored keys

bool Solved(int day) {
    return day >= 0 && InfoPlayer::GetInt(InfoPlayer::Key(kSolved, day)) != 0;
}

int BestMoves(int day) {
    return day >= 0 ? InfoPlayer::GetInt(InfoPlayer::Key(kBest, day)) : 0;
}

bool Paid(int day) {
    return day >= 0 && InfoPlayer::GetInt(InfoPlayer::Key(kPaid, day)) != 0;
}

int LatestSeen() {
    // The stored number is the day plus 1, so day 0 is stored as 1 and a stored 0 reads back as
    // -1, no day seen.
    return InfoPlayer::GetInt(kSeen) - 1;
}

void SeeToday() {
    int today = Today();
    if (today >= 0 && today > LatestSeen()) InfoPlayer::SetInt(kSeen, today + 1);
}

int Streak(int today) {
    // An unsolved today does not break the streak yet: with days 3 to 5 solved, today 6 counts
    // back from 5 and gives 3, while today 7 starts at the unsolved 6 and gives 0.
    int day = Solved(today) ? today : today - 1;
    int n = 0;
    while (day >= 0 && Solved(day)) {
        ++n;
        --day;
    }
    return n;
}

bool Pays(int day, int today) {
    // With day 12 seen and the clock set back to 10, day 10 fails the LatestSeen() test and pays
    // nothing.
    return day >= 0 && day == today && day >= LatestSeen() && !Paid(day);
}

}  // namespace daily

// ---------------------------------------------------------------- the daily levels

void DailyLevels::Split() const {
    if (split_) return;
    // Set before the source is called, so a source that gives null is asked only once and Count()
    // stays 0.
    split_ = true;
    text_ = source_ ? source_() : nullptr;
    if (!text_) return;
    const std::string& t = *text_;
    size_t at = 0;
    while (at < t.size()) {
        size_t end = t.find('\n', at);
        if (end == std::string::npos) end = t.size();
        size_t first = t.find_first_not_of(" \t\r", at);
        // Blank lines are skipped and take no day number. The offsets refer to text_, which is
        // kept alive for the later reads in Level.
        if (first != std::string::npos && first < end) lines_.emplace_back(at, end - at);
        at = end + 1;
    }
    read_.resize(lines_.size());
    tried_.resize(lines_.size(), false);
}

const DataMap* DailyLevels::Level(int day) const {
    if (day < 0 || day >= Count()) return nullptr;
    auto i = static_cast<size_t>(day);
    if (!tried_[i]) {
        // Marked before the read, so a bad line is parsed and logged once and gives null from then
        // on.
        tried_[i] = true;
        // The brackets make the line an array of one record. A readable record may still be
        // unbuildable, hence the BoardFault test as well.
        LevelTextCheck check = CheckLevelText("[" + text_->substr(lines_[i].first, lines_[i].second) + "]");
        if (!check.readable || check.maps.size() != 1 || !BoardFault(check.maps[0]).empty())
            Log::Error("daily level " + daily::FormatDate(daily::DateOf(day)) +
                       " cannot be played: " + (check.readable ? "it has no worm" : check.error));
        else
            read_[i] = std::move(check.maps[0]);
    }
    // The pointer stays good across later calls, because read_ gets its size once, in Split.
    return read_[i] ? &*read_[i] : nullptr;
}

// ---------------------------------------------------------------- the component

DailyManager* DailyManager::instance = nullptr;

void DailyManager::Awake() {
    instance = this;
    daily::SeeToday();
}

void DailyManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

bool DailyManager::Playable(int day) const {
    // The date is tested before the level, so asking about a future day neither fetches the text
    // nor parses a line.
    return day >= 0 && day <= daily::Today() && levels.Level(day) != nullptr;
}

bool DailyManager::PlayDay(int day) {
    MapManager* map = MapManager::instance;
    if (!map || !Playable(day)) return false;
    // Awake notes the day only once; this catches a game left open past midnight.
    daily::SeeToday();
    // Set before the build, which takes the daily record while a day is active.
    activeDay_ = day;
    map->CreateFromData();
    if (UiManager* ui = UiManager::instance) ui->LoadPanel(ui->panelGamePlay.get());
    return true;
}

bool DailyManager::Won(int moves) {
    if (!Active()) return false;
    int day = activeDay_, today = daily::Today();
    InfoPlayer::SetInt(InfoPlayer::Key(daily::kSolved, day), 1);
    int best = daily::BestMoves(day);
    if (moves > 0 && (best == 0 || moves < best))
        InfoPlayer::SetInt(InfoPlayer::Key(daily::kBest, day), moves);
    // Must follow the write of kSolved, so that this win counts. A late win can join two runs:
    // with 5 and 7 solved and today 7, winning day 6 gives 3.
    InfoPlayer::SetInt(daily::kStreak, daily::Streak(today));
    std::string date = daily::FormatDate(daily::DateOf(day));
    Analytics::Current().LogEvent(kEventWin, {{"date", date}, {"moves", static_cast<double>(moves)}});
    // Only tells whether a reward is due; PayReward makes the payment and tests Pays again.
    return daily::Pays(day, today);
}

bool DailyManager::PayReward() {
    int today = daily::Today();
    // The map manager is tested before the day is marked paid, otherwise the mark could be stored
    // with no gems added.
    if (!Active() || !daily::Pays(activeDay_, today) || !MapManager::instance) return false;
    // Marked paid before the gems are added: a second press can never pay again.
    InfoPlayer::SetInt(InfoPlayer::Key(daily::kPaid, activeDay_), 1);
    MapManager::instance->UpdateGem(true, daily::kReward);
    return true;
}
