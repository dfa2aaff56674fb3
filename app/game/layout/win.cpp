// The win screen: the gem reward, the skin-progress bar, the video offer, the way on, and the
// offer of a full bar's skin.
#include "app/game/layout/controls.h"
#include "app/game/layout/screens.h"
#include "screens/panel_win.h"
#include "screens/ui_manager.h"

using namespace platform;

namespace layout {

namespace {

// The skin the bar fills towards: the unfilled part drawn faded, the filled part over it.
void BuildProgress(Engine& e, GameObject* card, PanelWin* win) {
    // BuildWin looks up "process", "txtProcess" and "caption" by these names under the card, so a
    // rename here has to be repeated there.
    GameObject* skin = Node(e, "process", card, {0, 262}, {230, 230});
    Image* blur = MakeImage(
        e, skin,
        {.name = "imgBlurProcess", .size = {230, 230}, .tint = Color{1, 1, 1, 0.3f}, .preserveAspect = true});
    // The two pictures lie exactly on each other and fill from opposite ends, so they meet without
    // overlapping when their amounts add up to 1. With the bar at 40%, the bright one needs 0.4
    // and the faded one 0.6. Neither amount is set here.
    blur->fillMethod = FillMethod::Horizontal;
    blur->fillFromEnd = true;
    Image* fill = MakeImage(e, skin, {.name = "imgProcess", .size = {230, 230}, .preserveAspect = true});
    fill->fillMethod = FillMethod::Horizontal;
    // Neither picture has a sprite yet. PanelWin receives both and has to give them the same skin,
    // or the halves will not match.
    win->imgBlurProcess = blur;
    win->imgProcess = fill;
    win->txtProcess = MakeLabel(e, card,
                                {.name = "txtProcess",
                                 .pos = {0, 100},
                                 .size = {400, 90},
                                 .text = "0%",
                                 .fontSize = 60,
                                 .style = LabelStyle::OnPanel});
    MakeLabel(e, card,
              {.name = "caption",
               .pos = {0, 30},
               .size = {600, 60},
               .text = "to a new skin",
               .fontSize = 40,
               .style = LabelStyle::OnPanel});
}

// Under the ribbon: the level and the moves used, the level's shortest solution and the mark of
// a win in as few moves.
void BuildResult(Engine& e, GameObject* card, PanelWin* win) {
    win->txtResult = MakeLabel(e, card,
                               {.name = "txtResult",
                                .pos = {0, 440},
                                .size = {660, 58},
                                .text = "Level 1: 0 moves",
                                .fontSize = 42,
                                .style = LabelStyle::OnPanel});
    win->txtShortest = MakeLabel(e, card,
                                 {.name = "txtShortest",
                                  .pos = {0, 394},
                                  .size = {500, 46},
                                  .text = "shortest: 0",
                                  .fontSize = 34,
                                  .style = LabelStyle::OnPanel});
    // The mark covers x 123 to 177, within the label's own box, which reaches x 250. A longer text
    // or a larger font could therefore run under it. It is not hidden here; PanelWin gets the
    // object to switch.
    win->imgBest =
        &MakeImage(e, card,
                   {.name = "imgBest", .pos = {150, 394}, .size = {54, 54}, .sprite = art::kIconBest})
             ->gameObject();
}

// After the bonus level: every level is done.
void BuildAllDone(Engine& e, GameObject* panel, PanelWin* win) {
    // Hung on the panel and not on the card, so that it can cover the whole screen and be shown
    // apart from the result.
    GameObject* popup = Node(e, "popupAllDone", panel, {0, 0}, kFullScreen);
    // Made before the card so that it lies behind it. As a raycast target it also catches presses
    // outside the card, which would otherwise reach the win screen's buttons.
    MakeImage(e, popup,
              {.name = "dim", .size = kFullScreen, .tint = Color::Hex(kInk, 0.5f), .raycastTarget = true});
    GameObject* card = Node(e, "card", popup, {0, 20}, {760, 640});
    AddImage(card, art::kPanel);
    // The card's top edge is 320 above its centre and the ribbon spans 205 to 375, so it stands
    // out 55 units over the edge.
    Ribbon(e, card, {0, 290}, {680, 170}, "Bonus", 64);
    MakeImage(e, card, {.name = "star", .pos = {0, 90}, .size = {150, 150}, .sprite = art::kIconBest});
    MakeLabel(e, card,
              {.name = "message",
               .pos = {0, -50},
               .size = {680, 90},
               .text = "all levels done",
               .fontSize = 60,
               .style = LabelStyle::OnPanel});
    GameObject* ok = MakeButton(e, card,
                                {.name = "EventCloseAllDone",
                                 .pos = {0, -200},
                                 .size = {300, 130},
                                 .background = art::kWideGreen,
                                 .label = "OK",
                                 .onClick = [win] { win->EventCloseAllDone(); }});
    // The popup is bound as a control screen of its own, with OK as its one control, separately
    // from the win card's buttons.
    BindControls(popup, {ControlScreen::AllDone}, {ok});
    popup->SetActive(false);
    win->popupAllDone = popup;
}

// Builds the offer hidden and hands it to PanelWin, which decides when to show it. Both buttons
// just call PanelWin's handlers; nothing here closes the popup, so the handlers are responsible
// for that too.
void BuildSkinOffer(Engine& e, GameObject* panel, PanelWin* win) {
    GameObject* popup = Node(e, "popupGetSkin", panel, {0, 20}, kFullScreen);
    MakeImage(e, popup,
              {.name = "dim", .size = kFullScreen, .tint = Color::Hex(kInk, 0.5f), .raycastTarget = true});
    GameObject* offer = Node(e, "card", popup, {0, 0}, {760, 900});
    AddImage(offer, art::kPanel);
    MakeLabel(e, offer,
              {.name = "title",
               .pos = {0, 340},
               .size = {640, 110},
               .text = "New skin!",
               .fontSize = 76,
               .style = LabelStyle::OnPanel});
    // Created without a sprite: the picture of the skin on offer has to be set through this field
    // before the popup is shown.
    win->imgGetProcess = MakeImage(
        e, offer, {.name = "imgGetProcess", .pos = {0, 80}, .size = {340, 340}, .preserveAspect = true});
    GameObject* get = MakeButton(e, offer,
                                 {.name = "EventGetProcess",
                                  .pos = {0, -170},
                                  .size = {400, 150},
                                  .background = art::kWideOrange,
                                  .label = "Get it",
                                  .onClick = [win] { win->EventGetProcess(); }});
    // A child of the button, so it moves and hides with it. It spans x -180 to -100, inside the
    // button's left edge at -200.
    MakeImage(e, get, {.name = "icon", .pos = {-140, 6}, .size = {80, 80}, .sprite = art::kIconVideo});
    GameObject* noThanks = MakeButton(e, offer,
                                      {.name = "EventNoThankProcessSkin",
                                       .pos = {0, -330},
                                       .size = {320, 120},
                                       .background = art::kWideBlue,
                                       .label = "No thanks",
                                       .onClick = [win] { win->EventNoThankProcessSkin(); }});
    BindControls(popup, {ControlScreen::SkinOffer}, {get, noThanks});
    popup->SetActive(false);
    win->popupGetSkin = popup;
}

}  // namespace

// The managers go unused because the controls on this screen call PanelWin instead. The component
// is therefore added first, and the helpers below fill in its fields as they create the objects.
GameObject* BuildWin(Engine& e, GameObject* canvas, const Managers&, const SceneSettings& set) {
    GameObject* p = Node(e, "panelWin", canvas, {0, 0}, kFullScreen);
    auto* win = p->AddComponent<PanelWin>();
    GameObject* card = ResultCard(e, p, "Well done!");
    // The reward and the bar's step come from the scene's settings. The "+ 10" given to txtGem
    // further down is a fixed starting text and does not follow plusGem.
    win->plusGem = set.RequireInt("PanelWin.plusGem");
    win->valueOneProcess = set.RequireFloat("PanelWin.valueOneProcess");
    BuildProgress(e, card, win);
    BuildResult(e, card, win);
    // Must come after BuildProgress, which creates these three objects. They are collected so that
    // PanelWin can switch them as a group.
    for (const char* name : {"process", "txtProcess", "caption"})
        win->levelOnly.emplace_back(card->Find(name));
    // The streak takes the place of the progress bar: it spans y 155 to 245, inside the skin
    // picture's 147 to 377. The two must not be shown together, which is why this one starts
    // hidden.
    win->txtStreak = MakeLabel(e, card,
                               {.name = "txtStreak",
                                .pos = {0, 200},
                                .size = {600, 90},
                                .text = "streak: 1 day",
                                .fontSize = 60,
                                .style = LabelStyle::OnPanel});
    win->txtStreak->gameObject().SetActive(false);

    // One node for the gem and the amount, so that hiding it removes both. Their positions are
    // relative to this node.
    GameObject* reward = Node(e, "reward", card, {0, -90}, {400, 110});
    win->reward = reward;
    win->posStartGem =
        &MakeImage(e, reward,
                   {.name = "posStartGem", .pos = {-80, 0}, .size = {100, 100}, .sprite = art::kGem})
             ->gameObject();
    win->txtGem = MakeLabel(e, reward,
                            {.name = "txtGem",
                             .pos = {60, 4},
                             .size = {200, 100},
                             .text = "+ 10",
                             .fontSize = 64,
                             .style = LabelStyle::OnPanel});

    // Over the card, under its buttons: they take presses as they pop up.
    AddSkipCover(e, card);
    // "x3" is only the label. The multiplying is left to EventPlusGemVideo, so a change of the
    // factor there needs a new text here.
    win->btnVideo = MakeButton(e, card,
                               {.name = "btnVideo",
                                .pos = {0, -250},
                                .size = {400, 150},
                                .background = art::kWideOrange,
                                .label = "x3",
                                .onClick = [win] { win->EventPlusGemVideo(); }});
    MakeImage(e, win->btnVideo.get(),
              {.name = "icon", .pos = {-130, 6}, .size = {80, 80}, .sprite = art::kIconVideo});
    // Next and Home are given no position of their own, so they lie on top of each other in the
    // middle of this node. Only one of them may be active at a time, while the node itself hides
    // or shows whichever it is.
    GameObject* noThank = Node(e, "btnNoThank", card, {0, -430}, {400, 150});
    win->btnNextLevel = MakeButton(e, noThank,
                                   {.name = "btnNextLevel",
                                    .size = {360, 140},
                                    .background = art::kWideGreen,
                                    .label = "Next",
                                    .onClick = [win] { win->EventNoThankWin(); }});
    win->btnHome = MakeButton(e, noThank,
                              {.name = "btnHome",
                               .size = {360, 140},
                               .background = art::kWideBlue,
                               .label = "Home",
                               .onClick = [win] { win->EventHomeWin(); }});
    win->btnNoThank = noThank;
    // Next while a next level exists, else home: whichever is shown.
    BindControls(card, {ControlScreen::Win, ControlScreen::LastWin},
                 {win->btnNextLevel.get(), win->btnHome.get()});

    // The popups are made after the card and under the same panel, so they lie over it, skip cover
    // and buttons included. Moving these calls above the card would put them beneath it.
    BuildSkinOffer(e, p, win);
    BuildAllDone(e, p, win);
    // Hidden only after everything is attached. Since the popups and the streak are switched off
    // individually, showing the panel does not bring them up.
    p->SetActive(false);
    return p;
}

}  // namespace layout
