// The level-selection screen: one button per level, 15 to a page, on a strip of pages that the
// player drags or steps through; a row of dots marks the current page.
#pragma once

#include "platform/core/object.h"
#include "platform/time/routine.h"
#include "platform/ui/ui.h"

class SwipPage;

// One level button.
class ItemSelectLevel : public platform::Component {
  public:
    int id = 0;
    platform::Ref<platform::Image> imgBg;
    platform::Ref<platform::GameObject> iconLock;
    // Marks: a level passed (below the frontier), and one won in its shortest solution's moves.
    platform::Ref<platform::GameObject> iconDone, iconBest;
    platform::Ref<platform::Text> txtLevel;
    bool isUnlock = false;
    platform::Sprite bgLock, bgUnlock, bgSelect;

    // The look, each time the button is shown: the frontier, an unlocked level, or a locked one.
    void OnEnable() override;
    // Plays the level when it is unlocked; LevelNow is set in memory only.
    void EventLoadLevel();

  private:
    void ShowMarks();
};

// The head of one page: the chapters its levels belong to, each with the stars won in it (a star is
// a level won in its shortest solution's moves, the mark of the level button), one line each.
class PageChapters : public platform::Component {
  public:
    int first = 0, count = 0;  // the page's levels
    platform::Ref<platform::Text> txtChapters;

    void OnEnable() override { Refresh(); }
    void Refresh();
    // A level of the table won in its shortest solution's moves.
    static bool HasStar(int index);
};

// Builds the pages and buttons the first time the screen is shown.
class PanelSelectLevel : public platform::Component {
  public:
    platform::Ref<platform::GameObject> parentItem;
    platform::Template prfItem, prfPage;
    platform::Ref<SwipPage> swipPage;
    int numberItemOnePage = 15;
    int amoutPage = 0;
    int numberItemPage = 0;
    int countLevel = 0;
    float pageWidth = 1000;  // pages lie side by side on the strip, this far apart

    void Start() override;
};

// Moves the strip of pages: drags, snaps, the step buttons and the dots.
class SwipPage : public platform::DragHandler {
  public:
    SwipPage();

    platform::Vec3 panelLocation{};
    platform::Ref<platform::GameObject> page;  // its width is the page width
    float percentThreshold = 0.2f;
    float easing = 0.5f;
    int totalPages = 0;
    platform::Template prfDot;  // two children: the current-page look, then the other-page look
    platform::Ref<platform::GameObject> parentDot;
    platform::Ref<platform::GameObject> btnNext, btnPre;
    int currentPage = 1;
    bool isSwip = false;
    float sizeXPage = 0;

    void Start() override;
    void OnBeginDrag(const platform::PointerData& d) override;
    void OnDrag(const platform::PointerData& d) override;
    void OnEndDrag(const platform::PointerData& d) override;

    void EventNextEndPre(bool isNext);
    void UpdatePage(bool isNextPage);
    void LoadDot();
    void UpdateDot();
    void delayLoadDot();

  private:
    platform::Routine SmoothMove(platform::Vec3 start, platform::Vec3 end, float seconds);
    void SnapBack();
};
