// The controls table and what is made from it.
#include "app/game/layout/controls.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ui/ui.h"

namespace layout {

using platform::Key;
using P = platform::PadButton;

// The use's own keys come first, in table order, then the key each pad button stands for, unless
// the list already has it. Two pad buttons that stand for one key therefore add it once. otherKeys
// are left out: the front end turns those chords into a key before bindings see them.
std::vector<Key> ControlUse::AllKeys() const {
    std::vector<Key> all = keys;
    for (P p : pads)
        if (Key k = platform::KeyForPad(p); std::find(all.begin(), all.end(), k) == all.end())
            all.push_back(k);
    return all;
}

// Built once, at the first call, and shared by reference afterwards. Row order is the order of
// README's lines and of the bindings. Each control must equal the name of its button object letter
// for letter, except the worm's and the window's own, since BindControls finds buttons by that
// text. A screen may have several rows, as Board has, and one control may appear under several
// screens with different keys, as EventUndo and EventHome do.
const std::vector<ControlsRow>& ControlsTable() {
    static const std::vector<ControlsRow> kTable = {
        {ControlScreen::Board,
         "board",
         "four arrows; a swipe on the board",
         {{"move left", "left", {Key::Left, Key::A}, {P::DpadLeft}},
          {"move right", "right", {Key::Right, Key::D}, {P::DpadRight}},
          {"move up", "up", {Key::Up, Key::W}, {P::DpadUp}},
          {"move down", "down", {Key::Down, Key::S}, {P::DpadDown}}}},
        {ControlScreen::Board,
         "board",
         "undo (the curved arrow, above replay): takes the last move back, also while the worm moves",
         {{"EventUndo", "", {Key::Z, Key::Backspace}, {P::B}, {"Ctrl+Z"}}}},
        {ControlScreen::Board,
         "board",
         "replay (orange, bottom left)",
         {{"BtnReplayInGame", "", {Key::R}, {}}}},
        {ControlScreen::Board,
         "board",
         "hint (light bulb, bottom right): the step-by-step guide for a video",
         {{"EventHintGame", "", {Key::H}, {}}}},
        {ControlScreen::Board,
         "board",
         "home, shop (top left)",
         {{"EventHome", "home", {Key::Escape}, {P::Back}}}},
        {ControlScreen::Home,
         "home",
         "Play, Levels, shop, settings, free gems (video), the daily puzzle and its calendar, the editor and "
         "your levels",
         {{"PlayNow", "Play", {Key::Enter, Key::Space}, {P::A, P::Start}}}},
        {ControlScreen::Settings,
         "settings popup",
         "sound, music, Close",
         {{"CloseSetting", "Close", {Key::Escape}, {P::Back}}}},
        {ControlScreen::Calendar,
         "daily calendar",
         "a day's button, the month steps, Close",
         {{"EventPrevMonth", "month back", {Key::Left, Key::PageUp}, {P::DpadLeft, P::LeftShoulder}},
          {"EventNextMonth", "month on", {Key::Right, Key::PageDown}, {P::DpadRight, P::RightShoulder}},
          {"EventCloseCalendar", "Close", {Key::Escape}, {P::Back}}}},
        {ControlScreen::LevelSelect,
         "level selection",
         "a level's button, the page steps, a drag of the pages, home",
         {{"btnPre", "page back", {Key::Left, Key::PageUp}, {P::DpadLeft, P::LeftShoulder}},
          {"btnNext", "page on", {Key::Right, Key::PageDown}, {P::DpadRight, P::RightShoulder}},
          {"EventHome", "home", {Key::Escape}, {P::Back}}}},
        {ControlScreen::Win,
         "win card",
         "Next, x3 for a video",
         {{"btnNextLevel", "Next", {Key::Enter, Key::Space}, {P::A, P::Start}}}},
        {ControlScreen::LastWin,
         "win card after the last level",
         "Home, x3 for a video",
         {{"btnHome", "Home", {Key::Enter, Key::Space}, {P::A, P::Start}}}},
        {ControlScreen::AllDone,
         "\"all levels done\" card",
         "OK",
         {{"EventCloseAllDone", "OK", {Key::Enter, Key::Space, Key::Escape}, {P::A, P::Start, P::Back}}}},
        {ControlScreen::SkinOffer,
         "new-skin offer",
         "Get it (video), No thanks",
         {{"EventGetProcess", "Get it", {Key::Enter, Key::Space}, {P::A, P::Start}},
          {"EventNoThankProcessSkin", "No thanks", {Key::Escape}, {P::Back}}}},
        {ControlScreen::Lose,
         "lose card",
         "Undo (back to the board before the fatal move), Skip (video), Retry, Home",
         {{"EventUndo", "Undo", {Key::Z, Key::Backspace}, {P::B}},
          {"BtnReplayInGame", "Retry", {Key::Enter, Key::Space, Key::R}, {P::A, P::Start}},
          {"EventHome", "Home", {Key::Escape}, {P::Back}}}},
        {ControlScreen::Shop,
         "shop",
         "a skin's tile, buy with gems or a video, close",
         {{"CloseShop", "close", {Key::Escape}, {P::Back}}}},
        {ControlScreen::Ads,
         "ads",
         "Close (once shown)",
         {{"CloseAd", "Close", {Key::Escape, Key::Enter, Key::Space}, {P::Back, P::A, P::Start}}}},
        {ControlScreen::Everywhere,
         "everywhere",
         "",
         {{"full screen", "full screen", {Key::F11}, {}, {"Alt+Enter"}}}},
    };
    return kTable;
}

namespace {

// "a", "a or b", "a, b or c".
std::string OneOf(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        // With three names, i = 1 gives ", " (2 is not 3) and i = 2 gives " or " (3 is 3). With
        // two names only " or " is used, and an empty list leaves the text empty.
        if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
        out += names[i];
    }
    return out;
}

// One cell of README's table: the names of each use joined by OneOf, then its label, with "; "
// between uses. It lists pad buttons by their own names, not by the keys they stand for, so it
// reads keys and pads directly instead of calling AllKeys.
std::string Column(const ControlsRow& row, bool pad) {
    std::string out;
    for (const ControlUse& use : row.uses) {
        std::vector<std::string> names;
        if (pad) {
            for (P p : use.pads) names.push_back(platform::PadName(p));
        } else {
            for (Key k : use.keys) names.push_back(platform::KeyName(k));
            // Chords are shown to the reader here although BindControls never binds them.
            for (const char* other : use.otherKeys) names.push_back(other);
        }
        // A use with nothing to press in this column is left out with its label; replay has no pad
        // button, so its pad cell stays empty.
        if (names.empty()) continue;
        // Tests the text so far, not the index, so that a skipped first use leaves no "; " at the
        // start.
        if (!out.empty()) out += "; ";
        out += OneOf(names);
        if (*use.label) out += std::string(": ") + use.label;
    }
    return out;
}

}  // namespace

// Cells are written as they stand, without escaping, so the table's texts must hold no | and no
// line break.
std::string ControlsMarkdown() {
    std::string out = "| where | buttons | keys | pad |\n|---|---|---|---|\n";
    for (const ControlsRow& row : ControlsTable())
        out += std::string("| ") + row.where + " | " + row.buttons + " | " + Column(row, false) + " | " +
               Column(row, true) + " |\n";
    return out;
}

void BindControls(platform::GameObject* cover, std::initializer_list<ControlScreen> screens,
                  std::initializer_list<platform::GameObject*> buttons) {
    // Each call adds its own KeyBindings, so one call should name all the screens that share a
    // cover. The component is there before any button is looked up and stays if a lookup throws.
    auto* bindings = cover->AddComponent<platform::KeyBindings>();
    for (const ControlsRow& row : ControlsTable()) {
        if (std::find(screens.begin(), screens.end(), row.screen) == screens.end()) continue;
        for (const ControlUse& use : row.uses) {
            // Copied into a string so that the comparisons below go by text; comparing two const
            // char* would compare addresses.
            std::string control = use.control;
            // rfind from position 0 matches only at the start, so this is a prefix test. These
            // uses must be skipped before the lookup: they name no button object, and the pad's
            // own buttons are called MoveLeft and so on, so the search would fail and throw.
            if (control.rfind("move ", 0) == 0 || control == "full screen") continue;
            // Null entries are passed over, so a button that was not built counts as absent and
            // its use throws below. If two buttons share a name, the first in the list gets the
            // keys.
            auto it = std::find_if(buttons.begin(), buttons.end(),
                                   [&](platform::GameObject* b) { return b && b->name == control; });
            // Only this direction is checked: a button passed in that no row of these screens
            // names gets no keys, and nothing reports it.
            if (it == buttons.end()) throw std::logic_error("no button " + control + " to bind keys to");
            // The pad's keys are bound along with the use's own, which is how a pad button comes
            // to press the same control.
            bindings->Bind(use.AllKeys(), *it);
        }
    }
}

}  // namespace layout
