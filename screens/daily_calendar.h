// The daily puzzle's calendar: a month of days, the solved ones marked, any past day playable.
#pragma once

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/ui/ui.h"

class DailyCalendar : public platform::Component {
  public:
    static constexpr int kCells = 42;  // six weeks, Monday first

    // One day's button: its number, the solved mark and the ring of today.
    struct Cell {
        platform::Ref<platform::GameObject> button;
        platform::Ref<platform::Text> label;
        platform::Ref<platform::GameObject> solved, today;
    };
    std::vector<Cell> cells;
    platform::Ref<platform::Text> txtMonth, txtMessage;
    platform::Ref<platform::GameObject> btnPrev, btnNext;

    void OnEnable() override;

    // The month on show, and the steps between months (from January 2027 up to today's month).
    int ShownYear() const { return year_; }
    int ShownMonth() const { return month_; }
    void EventPrevMonth();
    void EventNextMonth();
    // Plays the day of a cell (when it can be played) and closes the calendar.
    void EventPlayCell(int cell);
    void EventClose();
    // The day a cell shows in the month on show (a day index), or -1 outside the month.
    int DayOfCell(int cell) const;

  private:
    void Refresh();
    bool HasMonth(int year, int month) const;
    int year_ = 2027, month_ = 1;
};
