// Building blocks of the scene layouts: nodes, images, labels and buttons made from definition
// structs whose defaults are the common case, so that a screen's file reads as a list of places.
#pragma once

#include <functional>
#include <string>

#include "app/game/layout/art.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace layout {

// ---------------------------------------------------------------- palette

inline constexpr unsigned kInk = 0x2B2340;
inline constexpr unsigned kWhite = 0xFFFFFF;
inline constexpr platform::Vec2 kFullScreen{platform::kCanvasWidth, platform::kCanvasHeight};

// ---------------------------------------------------------------- definitions

struct ImageDef {
    std::string name{};
    platform::Vec2 pos{};
    platform::Vec2 size{};
    const char* sprite = nullptr;  // none: a plain tinted rectangle, or a picture set later
    platform::Color tint{};
    bool preserveAspect = false;
    bool raycastTarget = false;  // takes presses
};

enum class LabelStyle {
    OnColour,  // white with an ink outline, over art
    OnPanel,   // ink without an outline, on a light card
    Title,     // white with a heavy outline: the game's name
};

struct LabelDef {
    std::string name{};
    platform::Vec2 pos{};
    platform::Vec2 size{};
    std::string text{};
    float fontSize = 48;
    LabelStyle style = LabelStyle::OnColour;
};

// A round button shows an icon, a wide one a label; both may be given.
struct ButtonDef {
    std::string name{};
    platform::Vec2 pos{};
    platform::Vec2 size{150, 150};
    const char* background = art::kRoundBlue;
    const char* icon = nullptr;  // centred, 60 % of the shorter side
    float iconTurn = 0;          // degrees, counter-clockwise
    std::string label{};
    std::function<void()> onClick{};
};

// ---------------------------------------------------------------- makers

platform::GameObject* Node(platform::Engine& e, const std::string& name, platform::GameObject* parent,
                           platform::Vec2 pos = {}, platform::Vec2 size = {});
// An image on an existing node.
platform::Image* AddImage(platform::GameObject* o, const char* sprite, platform::Color tint = {});
// A label on an existing node.
platform::Text* AddText(platform::GameObject* o, const std::string& text, float fontSize,
                        LabelStyle style = LabelStyle::OnColour);

// A gear as every screen shows it: the blade (to turn on the board) under its still mount, both
// children of `parent`. The blade fills a `square` centred on the parent and the mount stands
// higher by kGearMountRise of it; `fitted` shrinks the pair and lowers it so that the whole of it,
// the mount's rise included, lies inside that square (a tile's icon, a card's picture).
struct GearPicture {
    platform::GameObject* blade;
    platform::GameObject* mount;
};
GearPicture AddGearPicture(platform::Engine& e, platform::GameObject* parent, float square,
                           bool fitted = false);

platform::Image* MakeImage(platform::Engine& e, platform::GameObject* parent, const ImageDef& def);
platform::Text* MakeLabel(platform::Engine& e, platform::GameObject* parent, const LabelDef& def);
platform::GameObject* MakeButton(platform::Engine& e, platform::GameObject* parent, ButtonDef def);

// A ribbon with a title, at the top of a screen or a card.
void Ribbon(platform::Engine& e, platform::GameObject* parent, platform::Vec2 pos, platform::Vec2 size,
            const std::string& title, float fontSize);
// The dimmed backdrop and the card of a result screen, under its ribbon; returns the card.
platform::GameObject* ResultCard(platform::Engine& e, platform::GameObject* panel, const std::string& title);

}  // namespace layout
