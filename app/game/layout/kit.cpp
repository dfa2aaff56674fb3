// Building blocks of the scene layouts.
#include "app/game/layout/kit.h"

#include <algorithm>

using namespace platform;

namespace layout {

GameObject* Node(Engine& e, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
    // A null parent makes a root object, as the loaders and managers use; otherwise pos is
    // relative to the parent.
    GameObject* o = e.CreateObject(name, parent);
    o->SetLocalPosition(pos);
    o->size = size;
    return o;
}

Image* AddImage(GameObject* o, const char* sprite, Color tint) {
    auto* img = o->AddComponent<Image>();
    // A null or empty name leaves the image without a picture, which gives a plain rectangle in
    // the tint; the dim layer of ResultCard relies on this.
    if (sprite && *sprite) img->sprite = SpriteCache::Load(sprite);
    img->color = tint;
    return img;
}

GearPicture AddGearPicture(Engine& e, GameObject* parent, float square, bool fitted) {
    // Fitted, the cell is chosen so that cell plus rise equals the square, and the centre drops by
    // half the rise. Were the rise 0.2, a square of 240 would give a cell of 200 centred at y -20:
    // the blade's bottom at -120 and the mount's top at 120.
    const float cell = fitted ? square / (1 + art::kGearMountRise) : square;
    const Vec2 centre{0, fitted ? -cell * art::kGearMountRise * 0.5f : 0};
    GearPicture g{Node(e, "blade", parent, centre, {cell, cell}),
                  Node(e, "mount", parent, centre, {cell, cell})};
    AddImage(g.blade, art::kGear);
    // Lowering the pivot lifts the mount by the rise while its position stays the blade's centre.
    g.mount->pivot = {0.5f, 0.5f - art::kGearMountRise};
    AddImage(g.mount, art::kGearMount);
    return g;
}

Text* AddText(GameObject* o, const std::string& text, float fontSize, LabelStyle style) {
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = Color::Hex(style == LabelStyle::OnPanel ? kInk : kWhite);
    t->outlineWidth = style == LabelStyle::OnPanel ? 0.0f : style == LabelStyle::Title ? 12.0f : 5.0f;
    return t;
}

Image* MakeImage(Engine& e, GameObject* parent, const ImageDef& def) {
    Image* img = AddImage(Node(e, def.name, parent, def.pos, def.size), def.sprite, def.tint);
    img->preserveAspect = def.preserveAspect;
    img->raycastTarget = def.raycastTarget;
    return img;
}

Text* MakeLabel(Engine& e, GameObject* parent, const LabelDef& def) {
    return AddText(Node(e, def.name, parent, def.pos, def.size), def.text, def.fontSize, def.style);
}

GameObject* MakeButton(Engine& e, GameObject* parent, ButtonDef def) {
    GameObject* b = Node(e, def.name, parent, def.pos, def.size);
    AddImage(b, def.background)->raycastTarget = true;
    // The def is taken by value so that the handler can be moved out of it; onClick must not be
    // used after this line.
    b->AddComponent<Button>()->AddListener(std::move(def.onClick));
    if (def.icon) {
        // The shorter side decides, so 150 by 150 and 400 by 150 both give an icon of 90.
        float side = std::min(def.size.x, def.size.y) * 0.6f;
        GameObject* ic = Node(e, "icon", b, {0, 4}, {side, side});
        ic->SetLocalRotationZ(def.iconTurn);
        AddImage(ic, def.icon);
    }
    if (!def.label.empty())
        MakeLabel(e, b,
                  {.name = "label",
                   .pos = {0, 6},
                   .size = {def.size.x - 20, def.size.y - 20},
                   .text = def.label,
                   .fontSize = def.size.y * 0.36f});
    return b;
}

void Ribbon(Engine& e, GameObject* parent, Vec2 pos, Vec2 size, const std::string& title, float fontSize) {
    GameObject* header = Node(e, "header", parent, pos, size);
    AddImage(header, art::kPanelHeader);
    MakeLabel(
        e, header,
        {.name = "title", .pos = {0, 12}, .size = {size.x - 160, 120}, .text = title, .fontSize = fontSize});
}

GameObject* ResultCard(Engine& e, GameObject* panel, const std::string& title) {
    // The dim layer and the card are siblings, the dim first to lie behind, so scaling or moving
    // the card leaves the backdrop in place.
    GameObject* dim = Node(e, "dim", panel, {0, 0}, kFullScreen);
    AddImage(dim, nullptr, Color::Hex(kInk, 0.4f));
    dim->AddComponent<InputBlocker>();
    GameObject* card = Node(e, "bgWin", panel, {0, 20}, {800, 1180});
    AddImage(card, art::kPanel);
    Ribbon(e, card, {0, 560}, {720, 180}, title, 64);
    return card;
}

}  // namespace layout
