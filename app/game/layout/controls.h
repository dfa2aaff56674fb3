// The game's controls table: for every screen, which key and which pad button press which of its
// controls. The layouts bind their screens' keys from it, README's controls table is written from
// it (ControlsMarkdown), and the keys test presses every entry.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/object.h"

namespace layout {

// Where the keys act: a screen, or a card or popup on it that takes the keys while it shows.
enum class ControlScreen {
    Board,
    Home,
    Settings,
    Calendar,
    LevelSelect,
    Win,
    LastWin,  // the win card after the last offered level
    AllDone,
    SkinOffer,
    Lose,
    Shop,
    Ads,
    Everywhere
};

// One control and what presses it. control names the button object on the screen; "move left",
// "move right", "move up" and "move down" are the worm's own keys (WormManager::ControlWorm),
// "full screen" the window's.
struct ControlUse {
    const char* control;
    const char* label;  // as the table says it; empty: the row's buttons say what it does
    std::vector<platform::Key> keys;
    std::vector<platform::PadButton> pads;
    std::vector<const char*> otherKeys = {};  // chords the front end turns into a key (Ctrl+Z)
    // The keys that press it: its own and those its pad buttons stand for.
    std::vector<platform::Key> AllKeys() const;
};

struct ControlsRow {
    ControlScreen screen;
    const char* where;
    const char* buttons;
    std::vector<ControlUse> uses;
};

const std::vector<ControlsRow>& ControlsTable();

// README's table: | where | buttons | keys | pad |, one line per row.
std::string ControlsMarkdown();

// Adds key bindings to `cover` for the uses of these screens whose control is among `buttons`
// (by object name), in table order. A use of these screens with no button among them is a
// mistake of the layout and throws, except the worm's and the window's own keys.
void BindControls(platform::GameObject* cover, std::initializer_list<ControlScreen> screens,
                  std::initializer_list<platform::GameObject*> buttons);

}  // namespace layout
