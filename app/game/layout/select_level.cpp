// The level-selection screen: a ribbon, a masked window onto the strip of pages, dots and steps.
#include "screens/select_level.h"
#include "app/game/layout/controls.h"
#include "app/game/layout/screens.h"
#include "screens/ui_manager.h"

using namespace platform;

namespace layout {

namespace {

// The three backgrounds are loaded here, once, and captured by value: the lambda runs for each
// button made, long after this function has returned, and must own its sprites.
Template LevelButton() {
    Sprite locked = SpriteCache::Load(art::kLevelLocked);
    Sprite unlocked = SpriteCache::Load(art::kLevelUnlocked);
    Sprite current = SpriteCache::Load(art::kLevelCurrent);
    return Template{
        "ItemSelectLevel", [locked, unlocked, current](GameObject& root) {
            Engine& e = root.engine();
            root.size = {180, 180};
            auto* bg = root.AddComponent<Image>();
            // The button added below sits on this same object, so its background is what a press
            // has to hit.
            bg->raycastTarget = true;
            auto* item = root.AddComponent<ItemSelectLevel>();
            root.AddComponent<Button>()->AddListener([item] { item->EventLoadLevel(); });
            GameObject* lock =
                &MakeImage(e, &root,
                           {.name = "iconLock", .pos = {0, 6}, .size = {84, 84}, .sprite = art::kIconLock})
                     ->gameObject();
            Text* label =
                MakeLabel(e, &root, {.name = "txtLevel", .pos = {0, 8}, .size = {160, 120}, .fontSize = 72});
            // In the top right corner: passed, or won in the fewest moves.
            item->iconDone =
                &MakeImage(e, &root,
                           {.name = "iconDone", .pos = {62, 62}, .size = {62, 62}, .sprite = art::kIconDone})
                     ->gameObject();
            // Same centre as iconDone and slightly larger: 62 + 35 = 97 against the button's half
            // size of 90, so the mark sticks out 7 units past the edges.
            item->iconBest =
                &MakeImage(e, &root,
                           {.name = "iconBest", .pos = {62, 62}, .size = {70, 70}, .sprite = art::kIconBest})
                     ->gameObject();
            // The image has been given no sprite so far. The item gets it together with all three
            // backgrounds, and the choice among them is left to the item.
            item->imgBg = bg;
            item->iconLock = lock;
            item->txtLevel = label;
            item->bgLock = locked;
            item->bgUnlock = unlocked;
            item->bgSelect = current;
            root.SetActive(false);  // shown by the game once its id is set
        }};
}

// Both images fill the same 44 by 44 square and neither is hidden here, so a dot shows a single
// state only once one of them is switched off.
Template PageDot() {
    return Template{
        "dot", [](GameObject& root) {
            root.size = {44, 44};
            MakeImage(root.engine(), &root, {.name = "on", .size = {44, 44}, .sprite = art::kDotOn});
            MakeImage(root.engine(), &root, {.name = "off", .size = {44, 44}, .sprite = art::kDotOff});
        }};
}

}  // namespace

GameObject* BuildLevelSelect(Engine& e, GameObject* canvas, const Managers& m) {
    GameObject* select = Node(e, "panelSelectLevel", canvas, {0, 0}, kFullScreen);
    Ribbon(e, select, {0, 690}, {640, 160}, "Levels", 72);
    // The lambda copies the manager's pointer instead of holding a reference to m, so it does not
    // depend on m outliving this call. The pointer must already be set when the screen is built.
    GameObject* home = MakeButton(
        e, select, {.name = "EventHome", .pos = {-440, 850}, .icon = art::kIconHome, .onClick = [ui = m.ui] {
                        ui->EventHome();
                    }});

    // The mask clips what hangs below this node, so the strip and its pages must stay inside it.
    // Centred on y 20, it spans y -530 to 570.
    GameObject* window = Node(e, "viewport", select, {0, 20}, {1000, 1100});
    window->AddComponent<RectMask>();
    GameObject* strip = Node(e, "strip", window, {0, 0}, {1000, 1100});
    auto* pager = strip->AddComponent<SwipPage>();
    GameObject* pages = Node(e, "parentItem", strip);
    pager->page = window;

    auto* panel = select->AddComponent<PanelSelectLevel>();
    panel->parentItem = pages;
    panel->swipPage = pager;
    // Equal to the width of the window, the strip and the page template, so that one page fills
    // the window. Change these widths together.
    panel->pageWidth = 1000;
    // Above the grid (its first row's top near y 320): the chapters of the page's levels.
    panel->prfPage =
        Template{"page", [](GameObject& root) {
                     root.size = {1000, 1100};
                     auto* head = root.AddComponent<PageChapters>();
                     // Relative to the page's centre the label spans y 330 to 550: from just above
                     // the grid's first row up to the page's top edge.
                     head->txtChapters = MakeLabel(
                         root.engine(), &root,
                         {.name = "txtChapters", .pos = {0, 440}, .size = {960, 220}, .fontSize = 34});
                 }};
    panel->prfItem = LevelButton();
    // The dots and the steps just under the grid (its last row ends near y -300).
    pager->parentDot = Node(e, "parentDot", select, {0, -400});
    pager->prfDot = PageDot();
    // The dots and steps are children of select, not of the strip, so they are neither clipped by
    // the mask nor carried along with the pages.
    pager->btnPre = MakeButton(
        e, select, {.name = "btnPre", .pos = {-330, -400}, .icon = art::kIconPrev, .onClick = [pager] {
                        pager->EventNextEndPre(false);
                    }});
    pager->btnNext = MakeButton(
        e, select, {.name = "btnNext", .pos = {330, -400}, .icon = art::kIconNext, .onClick = [pager] {
                        pager->EventNextEndPre(true);
                    }});
    // Has to follow the two assignments above: it reads the step buttons back out of the pager.
    BindControls(select, {ControlScreen::LevelSelect}, {home, pager->btnPre.get(), pager->btnNext.get()});
    select->SetActive(false);
    return select;
}

}  // namespace layout
