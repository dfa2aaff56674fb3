// The home screen: the title, the worm, the level, play and level selection, the shop, free gems,
// cross-promotion and the settings popup with the sound and music switches.
#include <nlohmann/json.hpp>

#include <string>
#include <tuple>

#include "app/game/layout/controls.h"
#include "app/game/layout/screens.h"
#include "levels/daily.h"
#include "levels/map_manager.h"
#include "platform/device/device.h"
#include "screens/audio_manager.h"
#include "screens/daily_calendar.h"
#include "screens/panel_home.h"
#include "screens/ui_manager.h"
#include "services/cross_promo.h"

using namespace platform;

namespace layout {

namespace {

// A promoted game's tile, when the services file names an address for the promo file.
void BuildCrossPromo(Engine& e, GameObject* home, const nlohmann::json& services) {
    // A missing key reads as an empty string, and then neither the loader nor the tile is built.
    // The value() call throws when services is not a JSON object or when promoUrl holds something
    // other than a string.
    std::string promoUrl = services.value("promoUrl", std::string());
    if (promoUrl.empty()) return;
    // The loader hangs at the root and not under home, so hiding the home panel leaves its object
    // active.
    Node(e, "LoadCrossPromo", nullptr)->AddComponent<LoadCrossPromo>()->UrlData = promoUrl;
    GameObject* promo = Node(e, "CrossPromo", home, {400, 520}, {160, 160});
    // The component sits on the outer node and gets the inner one, with the picture and the
    // button, as adCrossPromo. Switching the inner node off therefore leaves the component's own
    // node active.
    auto* tile = promo->AddComponent<ShowCrossPromo>();
    GameObject* shown = Node(e, "adCrossPromo", promo, {0, 0}, {150, 150});
    AddImage(shown, art::kShopTile)->raycastTarget = true;
    shown->AddComponent<Button>()->AddListener([tile] { tile->EventClickCrossPromo(); });
    tile->adCrossPromo = shown;
    tile->imgIconGame = MakeImage(e, shown, {.name = "icon", .size = {120, 120}});
}

// A switch that reads at a glance: green and "on", or red with the slash and "off".
class SwitchLooks : public Component {
  public:
    Ref<GameObject> off;  // the slash, shown by the settings while the sound is off
    Ref<Text> label;
    std::string what;
    // Both pictures are loaded once for a switch, when the component is made, so Update has no
    // lookup to do and just assigns one of them.
    Sprite onPicture = SpriteCache::Load(art::kRoundGreen), offPicture = SpriteCache::Load(art::kRoundRed);

    void Update() override {
        // The slash is the one record of the state; nothing is stored here that could drift from
        // it. ActiveSelf reads the slash's own flag, and a slash that is gone counts as on. With
        // what set to "Sound" and the slash active, the button turns red and the label reads
        // "Sound off".
        GameObject* slash = off.get();
        bool isOff = slash && slash->ActiveSelf();
        if (Image* img = gameObject().GetComponent<Image>()) img->sprite = isOff ? offPicture : onPicture;
        if (Text* t = label.get()) t->text = what + (isOff ? " off" : " on");
    }
};

// Shows the full-screen button while the device offers full screen (a browser page that may fill
// the screen and does not yet; never a desktop window, which has F11).
class FullScreenOffer : public Component {
  public:
    // The component lives on the home panel and refers to the button from there. Placed on the
    // button, it would be hidden together with the object it has to show again.
    Ref<GameObject> button;
    void Update() override {
        GameObject* b = button.get();
        bool offered = Device::Current().FullScreenOffered();
        // SetActive is called on a change and not at every Update, so a steady offer costs one
        // comparison.
        if (b && b->ActiveSelf() != offered) b->SetActive(offered);
    }
};

// The settings popup: a card with the sound and music switches, closed (flat) at the start. It
// opens above the level label, over the worm, so the level stays in sight.
void BuildSettings(Engine& e, GameObject* home, PanelHome* homePanel, AudioManager* audio, HomeScreen& s) {
    // The slashes go into s, through which BuildHome hands them to its caller, and the popup goes
    // into homePanel. Both the Close button and the gear button of the home screen call the same
    // OpenCloseSetting, so that method has to work in both directions.
    GameObject* popup = Node(e, "setting", home, {0, 330}, {700, 640});
    AddImage(popup, art::kPanel);
    popup->AddComponent<InputBlocker>();
    MakeLabel(e, popup,
              {.name = "title",
               .pos = {0, 210},
               .size = {600, 110},
               .text = "Settings",
               .fontSize = 72,
               .style = LabelStyle::OnPanel});
    // Green is just the starting background: SwitchLooks sets the picture from the slash at each
    // Update. A press calls the audio manager alone and touches neither the colour nor the label.
    GameObject* soundSwitch = MakeButton(e, popup,
                                         {.name = "SettingSound",
                                          .pos = {-140, 30},
                                          .size = {180, 180},
                                          .background = art::kRoundGreen,
                                          .icon = art::kIconSound,
                                          .onClick = [audio] { audio->SettingSound(); }});
    GameObject* musicSwitch = MakeButton(e, popup,
                                         {.name = "SettingMusic",
                                          .pos = {140, 30},
                                          .size = {180, 180},
                                          .background = art::kRoundGreen,
                                          .icon = art::kIconMusic,
                                          .onClick = [audio] { audio->SettingMusic(); }});
    // Both slashes must be in s before the loop below, which copies them for SwitchLooks, and
    // before SettingGame takes them. They are children of their buttons, made after the icon, so
    // they lie over it.
    s.soundOff = &MakeImage(e, soundSwitch,
                            {.name = "SoundOff", .pos = {0, 4}, .size = {108, 108}, .sprite = art::kIconOff})
                      ->gameObject();
    s.musicOff = &MakeImage(e, musicSwitch,
                            {.name = "MusicOff", .pos = {0, 4}, .size = {108, 108}, .sprite = art::kIconOff})
                      ->gameObject();
    for (auto [button, off, what] :
         {std::tuple{soundSwitch, s.soundOff, "Sound"}, std::tuple{musicSwitch, s.musicOff, "Music"}}) {
        auto* looks = button->AddComponent<SwitchLooks>();
        looks->off = off;
        looks->what = what;
        // The label is a child of the popup, not of the button, and takes its x from the button to
        // stay under it. At x -140 and 140 the two labels, 260 wide, end at -10 and 10, which
        // leaves 20 units between them.
        looks->label = MakeLabel(e, popup,
                                 {.name = std::string(what) + "State",
                                  .pos = {button->LocalPosition().x, -105},
                                  .size = {260, 70},
                                  .fontSize = 44,
                                  .style = LabelStyle::OnPanel});
    }
    GameObject* close = MakeButton(e, popup,
                                   {.name = "CloseSetting",
                                    .pos = {0, -225},
                                    .size = {300, 116},
                                    .background = art::kWideRed,
                                    .label = "Close",
                                    .onClick = [homePanel] { homePanel->OpenCloseSetting(); }});
    auto* settingGame = popup->AddComponent<SettingGame>();
    settingGame->offSound = s.soundOff;
    settingGame->offMusic = s.musicOff;
    BindControls(popup, {ControlScreen::Settings}, {close});
    // Closed means a height scale of 0 on an object that stays active, unlike the calendar, which
    // is switched off with SetActive. Code that asks whether the popup is active gets yes in both
    // states.
    popup->SetLocalScale(Vec3{1, 0, 1});
    homePanel->setting = popup;
}

// The daily puzzle in the middle band, clear of the title and the rows of controls: its button
// with today's date under it and the solved mark to the worm's left, the calendar's to its right.
void BuildDaily(Engine& e, GameObject* home, PanelHome* homePanel) {
    // The button covers x from -515 to -265 and the worm's picture starts at -230, so 35 units
    // stay free between them. Widening either one uses up that gap.
    GameObject* button = MakeButton(e, home,
                                    {.name = "EventDaily",
                                     .pos = {-390, -20},
                                     .size = {250, 250},
                                     .background = art::kRoundOrange,
                                     .onClick = [homePanel] { homePanel->EventDaily(); }});
    MakeImage(e, button, {.name = "icon", .pos = {0, 30}, .size = {120, 120}, .sprite = art::kIconPlay});
    MakeLabel(e, button,
              {.name = "label", .pos = {0, -52}, .size = {230, 60}, .text = "Daily", .fontSize = 50});
    // A child of home rather than of the button, placed by hand: the button ends at y -145 and
    // this box starts at -158. Moving the button means moving the label too.
    homePanel->txtDaily = MakeLabel(
        e, home, {.name = "txtDaily", .pos = {-390, -190}, .size = {300, 64}, .text = "", .fontSize = 48});
    // The mark is a child of the button and moves with it. At 84 from the centre and 84 wide it
    // reaches 126, so it sits in the corner of the button, whose half size is 125.
    homePanel->markDaily =
        &MakeImage(e, button, {.name = "solved", .pos = {84, 84}, .size = {84, 84}, .sprite = art::kIconDone})
             ->gameObject();
    MakeButton(e, home,
               {.name = "EventOpenCalendar",
                .pos = {390, -20},
                .size = {120, 120},
                .icon = art::kIconCalendar,
                .onClick = [homePanel] { homePanel->EventOpenCalendar(); }});
}

// The calendar popup: a month of day buttons (Monday first), the month's title with steps to the
// months before and after, and a note when there is no puzzle for today.
void BuildCalendar(Engine& e, GameObject* home, PanelHome* homePanel) {
    GameObject* popup = Node(e, "calendar", home, {0, 0}, kFullScreen);
    // The dim layer takes presses, so they do not reach the home screen beside the card. It is
    // made before the card to lie beneath it.
    MakeImage(e, popup,
              {.name = "dim", .size = kFullScreen, .tint = Color::Hex(kInk, 0.5f), .raycastTarget = true});
    GameObject* card = Node(e, "card", popup, {0, 60}, {960, 1300});
    AddImage(card, art::kPanel);
    auto* cal = popup->AddComponent<DailyCalendar>();
    Ribbon(e, card, {0, 600}, {800, 170}, "Daily puzzles", 60);
    cal->txtMonth = MakeLabel(e, card,
                              {.name = "txtMonth",
                               .pos = {0, 440},
                               .size = {560, 90},
                               .text = "January 2027",
                               .fontSize = 56,
                               .style = LabelStyle::OnPanel});
    cal->btnPrev = MakeButton(e, card,
                              {.name = "EventPrevMonth",
                               .pos = {-360, 440},
                               .size = {120, 120},
                               .icon = art::kIconPrev,
                               .onClick = [cal] { cal->EventPrevMonth(); }});
    cal->btnNext = MakeButton(e, card,
                              {.name = "EventNextMonth",
                               .pos = {360, 440},
                               .size = {120, 120},
                               .icon = art::kIconNext,
                               .onClick = [cal] { cal->EventNextMonth(); }});
    static const char* const kWeekdays[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    // Seven columns 124 apart, centred on the card, run from x -372 to 372. Day buttons 112 wide
    // leave gaps of 12 and end at 428 on either side, inside the card's half width of 480.
    const float step = 124, left = -3 * step, top = 320;
    for (int d = 0; d < 7; ++d)
        MakeLabel(e, card,
                  {.name = std::string("weekday") + kWeekdays[d],
                   .pos = {left + d * step, top},
                   .size = {110, 56},
                   .text = kWeekdays[d],
                   .fontSize = 38,
                   .style = LabelStyle::OnPanel});
    for (int i = 0; i < DailyCalendar::kCells; ++i) {
        // The index runs along the rows, so i % 7 is the weekday column, 0 for Monday, and i / 7
        // the week. Cell 9 is column 2 of row 1: x is -372 + 248 = -124 and y is 320 - 110 - 124 =
        // 86. The weekday names above use the same left and step and must keep doing so.
        Vec2 at{left + (i % 7) * step, top - 110 - (i / 7) * step};
        GameObject* b = MakeButton(e, card,
                                   {.name = "day" + std::to_string(i),
                                    .pos = at,
                                    .size = {112, 112},
                                    .background = art::kRoundBlue,
                                    .onClick = [cal, i] { cal->EventPlayCell(i); }});
        DailyCalendar::Cell c;
        c.button = b;
        // At 124 the ring is larger than the 112 button and shows 6 units around it. It equals the
        // column step, so a larger ring would run into its neighbours' space.
        c.today = &MakeImage(e, b, {.name = "today", .size = {124, 124}, .sprite = art::kLevelCurrent})
                       ->gameObject();
        c.label =
            MakeLabel(e, b, {.name = "label", .pos = {0, 4}, .size = {100, 70}, .text = "1", .fontSize = 44});
        c.solved =
            &MakeImage(e, b, {.name = "solved", .pos = {36, -36}, .size = {54, 54}, .sprite = art::kIconDone})
                 ->gameObject();
        // Cells are added in loop order, so a cell's place in the list matches the i that its
        // button captured by value and passes to EventPlayCell. Reordering the list would make a
        // button play another day.
        cal->cells.push_back(c);
    }
    cal->txtMessage = MakeLabel(e, card,
                                {.name = "txtMessage",
                                 .pos = {0, -500},
                                 .size = {860, 56},
                                 .text = "",
                                 .fontSize = 40,
                                 .style = LabelStyle::OnPanel});
    GameObject* close = MakeButton(e, card,
                                   {.name = "EventCloseCalendar",
                                    .pos = {0, -590},
                                    .size = {300, 116},
                                    .background = art::kWideRed,
                                    .label = "Close",
                                    .onClick = [cal] { cal->EventClose(); }});
    // The bound list reads btnPrev and btnNext back from the calendar component, so this call has
    // to come after both are assigned.
    BindControls(popup, {ControlScreen::Calendar}, {close, cal->btnPrev.get(), cal->btnNext.get()});
    popup->SetActive(false);
    homePanel->calendar = popup;
}

}  // namespace

// Children made later lie over earlier ones, so the order of the calls below is part of the
// layout. The button handlers keep copies of the manager pointers from m, which must therefore
// stay valid for as long as the buttons can be pressed.
HomeScreen BuildHome(Engine& e, GameObject* canvas, const Managers& m, const nlohmann::json& services) {
    HomeScreen s;
    GameObject* home = s.panel = Node(e, "panelHome", canvas, {0, 0}, kFullScreen);
    s.title = Node(e, "titleHome", home, {0, 1150}, {900, 260});
    AddText(s.title, "Wriggle", 190, LabelStyle::Title);
    GameObject* worm = &MakeImage(e, home,
                                  {.name = "worm",
                                   .pos = {0, -40},
                                   .size = {460, 460},
                                   .sprite = art::kWormPreview,
                                   .preserveAspect = true})
                            ->gameObject();
    Text* level = MakeLabel(
        e, home,
        {.name = "txtLevel", .pos = {0, -340}, .size = {600, 110}, .text = "Level 1", .fontSize = 72});
    // The component has to exist before the buttons, because their handlers copy this pointer. The
    // Build functions below also fill in its remaining fields.
    auto* homePanel = home->AddComponent<PanelHome>();
    homePanel->worm = worm;
    homePanel->txtLevel = level;

    GameObject* play = MakeButton(e, home,
                                  {.name = "PlayNow",
                                   .pos = {0, -540},
                                   .size = {420, 164},
                                   .background = art::kWideGreen,
                                   .label = "Play",
                                   .onClick = [homePanel] { homePanel->PlayNow(); }});
    // The handler copies the map pointer out of m. Capturing m itself by reference would leave it
    // dangling once BuildHome has returned and its caller has let go of the struct.
    MakeButton(e, home,
               {.name = "OpenShop", .pos = {-275, 850}, .icon = art::kIconShop, .onClick = [map = m.map] {
                    map->OpenShop();
                }});
    s.freeGems = MakeButton(e, home,
                            {.name = "btnGetGem",
                             .pos = {400, 700},
                             .background = art::kRoundOrange,
                             .icon = art::kGem,
                             .onClick = [ui = m.ui] { ui->GetGemVideo(); }});
    // The video badge is a child of the button, so showing or hiding freeGems carries it along.
    MakeImage(e, s.freeGems,
              {.name = "video", .pos = {48, -48}, .size = {64, 64}, .sprite = art::kIconVideo});
    BuildCrossPromo(e, home, services);
    MakeButton(
        e, home,
        {.name = "OpenCloseSetting", .pos = {-440, 850}, .icon = art::kIconSettings, .onClick = [homePanel] {
             homePanel->OpenCloseSetting();
         }});
    GameObject* fullScreen = MakeButton(
        e, home, {.name = "FullScreen", .pos = {440, 850}, .icon = art::kIconFullScreen, .onClick = [] {
                      Device::Current().EnterFullScreen();
                  }});
    // Sets the right state at once; otherwise the button would show until the first Update of
    // FullScreenOffer, even where full screen is not offered.
    fullScreen->SetActive(Device::Current().FullScreenOffered());
    home->AddComponent<FullScreenOffer>()->button = fullScreen;
    BuildDaily(e, home, homePanel);
    // Must follow BuildDaily. The open popup covers x -350 to 350 and y 10 to 650, which overlaps
    // the inner edges of the daily button and of the calendar button, and it has to lie over them.
    BuildSettings(e, home, homePanel, m.audio, s);
    MakeButton(e, home,
               {.name = "EventBtnPlay",
                .pos = {0, -735},
                .size = {360, 140},
                .background = art::kWideBlue,
                .label = "Levels",
                .onClick = [ui = m.ui] { ui->EventBtnPlay(); }});
    // Over every control of the screen while the worm crawls off after Play.
    GameObject* lock = Node(e, "lockPlay", home, {0, 0}, kFullScreen);
    lock->AddComponent<InputBlocker>();
    // Off from the start, since an active blocker of full screen size would keep presses from the
    // controls beneath it.
    lock->SetActive(false);
    homePanel->lockPlay = lock;
    // Made last so that the calendar, with its dim layer, lies over the controls, the settings
    // popup and the lock.
    BuildCalendar(e, home, homePanel);
    BindControls(home, {ControlScreen::Home}, {play});
    return s;
}

}  // namespace layout
