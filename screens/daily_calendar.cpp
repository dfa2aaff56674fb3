// The daily puzzle's calendar.
#include "screens/daily_calendar.h"

#include "levels/daily.h"
#include "screens/audio_manager.h"

using namespace platform;

// Lays one month out over a fixed grid of cells, steps between months and starts the day that is
// pressed. The year and month on show are the state the methods share: opening the calendar or an
// accepted month step sets them, and Refresh must follow to redraw everything from them. Drawing
// and pressing both go through DayOfCell, so a press starts the day its label shows.
void DailyCalendar::OnEnable() {
    // Always opens on today's month (or the first month, before the first day).
    daily::Date today = daily::DateOf(std::max(0, daily::Today()));
    year_ = today.year;
    month_ = today.month;
    Refresh();
}

// A month becomes one number so that years join without a gap: December 2027 is 24336 and January
// 2028 is 24337. Before the first day today's index is negative, and raising it to 0 keeps the
// first month open.
bool DailyCalendar::HasMonth(int year, int month) const {
    daily::Date last = daily::DateOf(std::max(0, daily::Today()));
    int key = year * 12 + month, first = 2027 * 12 + 1, latest = last.year * 12 + last.month;
    return key >= first && key <= latest;
}

// The weekday of the 1st is the number of blank cells before it. With weekday 4, cell 4 is the 1st
// and cell 3 gives day 0, hence -1.
int DailyCalendar::DayOfCell(int cell) const {
    int first = daily::DayIndex({year_, month_, 1});
    int day = cell - daily::Weekday(first) + 1;
    if (day < 1 || day > daily::DaysInMonth(year_, month_)) return -1;
    return first + day - 1;
}

void DailyCalendar::Refresh() {
    DailyManager* manager = DailyManager::instance;
    int today = daily::Today();
    if (Text* t = txtMonth.get()) t->text = daily::MonthTitle(year_, month_);
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
        Cell& c = cells[static_cast<size_t>(i)];
        int day = DayOfCell(i);
        GameObject* b = c.button.get();
        if (!b) continue;
        b->SetActive(day >= 0);
        if (day < 0) continue;
        bool playable = manager && manager->Playable(day);
        if (Text* t = c.label.get()) {
            t->text = std::to_string(daily::DateOf(day).day);
            t->color = t->color->WithAlpha(playable ? 1.0f : 0.35f);
        }
        if (auto* button = b->GetComponent<Button>()) button->interactable = playable;
        if (GameObject* s = c.solved.get()) s->SetActive(daily::Solved(day));
        if (GameObject* r = c.today.get()) r->SetActive(day == today);
    }
    int y = year_, m = month_;
    if (GameObject* p = btnPrev.get()) p->SetActive(HasMonth(m == 1 ? y - 1 : y, m == 1 ? 12 : m - 1));
    if (GameObject* n = btnNext.get()) n->SetActive(HasMonth(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1));
    std::string message;
    // The message stays empty when today's puzzle can be played.
    if (today < 0)
        message = "The first daily puzzle comes on 1 Jan 2027";
    else if (!manager || !manager->Playable(today))
        message = "No new puzzle today: play one from the archive";
    if (Text* t = txtMessage.get()) t->text = message;
}

void DailyCalendar::EventPrevMonth() {
    int y = month_ == 1 ? year_ - 1 : year_, m = month_ == 1 ? 12 : month_ - 1;
    // The range is checked here as well as in Refresh, so a call while the button is hidden
    // neither moves nor clicks.
    if (!HasMonth(y, m)) return;
    year_ = y;
    month_ = m;
    AudioManager::Click();
    Refresh();
}

void DailyCalendar::EventNextMonth() {
    int y = month_ == 12 ? year_ + 1 : year_, m = month_ == 12 ? 1 : month_ + 1;
    if (!HasMonth(y, m)) return;
    year_ = y;
    month_ = m;
    AudioManager::Click();
    Refresh();
}

void DailyCalendar::EventPlayCell(int cell) {
    int day = DayOfCell(cell);
    DailyManager* manager = DailyManager::instance;
    if (day < 0 || !manager || !manager->Playable(day)) return;
    AudioManager::Click();
    gameObject().SetActive(false);
    manager->PlayDay(day);
}

void DailyCalendar::EventClose() {
    AudioManager::Click();
    gameObject().SetActive(false);
}
