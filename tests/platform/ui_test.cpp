// Pointer routing: the topmost shown object takes a press, buttons fire on release over them,
// drags reach their handler, masks clip hits.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

using namespace platform;

namespace {
constexpr float kUiFrame = 1.0f / 60.0f;

// The position is relative to the parent, or to the canvas when the parent is null. The listener
// keeps the clicks pointer, so the counter must stay alive for as long as the button can be
// pressed.
GameObject* MakeButton(Engine& e, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size,
                       int* clicks) {
    auto* o = e.CreateObject(name, parent);
    o->SetLocalPosition(pos);
    o->size = size;
    o->AddComponent<Image>()->raycastTarget = true;
    o->AddComponent<Button>()->AddListener([clicks] { ++*clicks; });
    return o;
}

// Queues the press and the release before a single Step, so both are handled in one frame and
// their order in the queue is what makes them a click.
void Tap(Engine& e, Vec2 down, Vec2 up) {
    e.PushInput({InputEvent::Kind::PointerDown, down});
    e.PushInput({InputEvent::Kind::PointerUp, up});
    e.Step(kUiFrame);
}

// Logs the order of the drag callbacks and keeps a copy of the latest data, so a test can look at
// it after the step has ended.
struct Swipe : DragHandler {
    std::vector<std::string> events;
    PointerData last;
    void OnBeginDrag(const PointerData& d) override {
        events.push_back("begin");
        last = d;
    }
    void OnDrag(const PointerData& d) override {
        events.push_back("drag");
        last = d;
    }
    void OnEndDrag(const PointerData& d) override {
        events.push_back("end");
        last = d;
    }
};
}  // namespace

TEST(Pointer, ButtonFiresOnReleaseOverItOnly) {
    Engine e;
    int clicks = 0;
    // The button is centred on the origin and spans -50 to 50 on both axes, so (20, 20) is on it
    // and (300, 300) is not.
    MakeButton(e, "b", nullptr, {0, 0}, {100, 100}, &clicks);
    Tap(e, {10, 10}, {20, 20});
    EXPECT_EQ(clicks, 1);
    Tap(e, {10, 10}, {300, 300});  // released outside
    EXPECT_EQ(clicks, 1);
    Tap(e, {300, 300}, {10, 10});  // pressed outside
    EXPECT_EQ(clicks, 1);
}

TEST(Pointer, OverlayBlocksWhatLiesUnderIt) {
    Engine e;
    int clicks = 0;
    MakeButton(e, "b", nullptr, {0, 0}, {100, 100}, &clicks);
    // Created after the button, so it lies above it. It has no listener: the blocker takes the
    // press and nothing fires.
    auto* overlay = e.CreateObject("overlay");
    overlay->size = {kCanvasWidth, kCanvasHeight};
    overlay->AddComponent<InputBlocker>();
    Tap(e, {0, 0}, {0, 0});
    EXPECT_EQ(clicks, 0);
    overlay->SetActive(false);
    Tap(e, {0, 0}, {0, 0});
    EXPECT_EQ(clicks, 1);
}

TEST(Pointer, HiddenParentHidesButtonFromHits) {
    Engine e;
    int clicks = 0;
    auto* panel = e.CreateObject("panel");
    MakeButton(e, "b", panel, {0, 0}, {100, 100}, &clicks);
    // Only the parent is switched off. The button's own flag is untouched, so the hit test has to
    // take the ancestors into account.
    panel->SetActive(false);
    Tap(e, {0, 0}, {0, 0});
    EXPECT_EQ(clicks, 0);
    // Asks the router directly, which tells "nothing was hit" apart from "something was hit but
    // did not click".
    EXPECT_EQ(PointerRouter::Of(e).HitTest({0, 0}), nullptr);
}

TEST(Pointer, AFlatCoverTakesNoPressAnywhere) {
    // A popup closed by scaling it flat, with its parent away from the origin: nothing under or
    // beside it is covered, and while it is flat nothing of it takes a press.
    Engine e;
    int under = 0, inside = 0;
    // Placed where the popup covers it at full scale: the popup spans x -350 to 350 and y 10 to
    // 650, and this centre is (-300, 300).
    MakeButton(e, "under", nullptr, {-300, 300}, {100, 100}, &under);
    auto* popup = e.CreateObject("popup");
    popup->SetLocalPosition(Vec2{0, 330});
    popup->size = {700, 640};
    popup->AddComponent<InputBlocker>();
    MakeButton(e, "inside", popup, {0, 0}, {100, 100}, &inside);
    // Height zero collapses the popup and its child onto the line y = 330. The second tap below
    // lands exactly on that line, the hardest place for a flat object to refuse a hit.
    popup->SetLocalScale(Vec3{1, 0, 1});
    Tap(e, {-300, 300}, {-300, 300});
    Tap(e, {0, 330}, {0, 330});
    EXPECT_EQ(under, 1);
    EXPECT_EQ(inside, 0);
    // Back at full scale the same tap clicks, which shows that the earlier zero came from the flat
    // scale and not from a misplaced button.
    popup->SetLocalScale(Vec3{1, 1, 1});
    Tap(e, {0, 330}, {0, 330});
    EXPECT_EQ(inside, 1);
}

TEST(Pointer, LaterSiblingIsOnTop) {
    Engine e;
    int first = 0, second = 0;
    MakeButton(e, "first", nullptr, {0, 0}, {100, 100}, &first);
    MakeButton(e, "second", nullptr, {40, 0}, {100, 100}, &second);
    // The first button spans x -50 to 50 and the second -10 to 90. At 20 both are hit and the
    // later one wins; at -40 only the first is there.
    Tap(e, {20, 0}, {20, 0});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    Tap(e, {-40, 0}, {-40, 0});
    EXPECT_EQ(first, 1);
}

TEST(Pointer, MaskClipsHits) {
    Engine e;
    int clicks = 0;
    auto* mask = e.CreateObject("mask");
    mask->size = {100, 100};
    mask->AddComponent<RectMask>();
    // The button spans x 30 to 130 and the mask -50 to 50, so only the strip from 30 to 50 can be
    // pressed: 110 is clipped, 40 is not.
    MakeButton(e, "b", mask, {80, 0}, {100, 100}, &clicks);
    Tap(e, {110, 0}, {110, 0});  // on the button, outside the mask
    EXPECT_EQ(clicks, 0);
    Tap(e, {40, 0}, {40, 0});
    EXPECT_EQ(clicks, 1);
}

TEST(Pointer, DragCarriesPressAndCurrentPositionAndCancelsClick) {
    Engine e;
    int clicks = 0;
    auto* strip = e.CreateObject("strip");
    strip->size = {1000, 400};
    // The handler sits on the strip while the press lands on its child button, so the drag has to
    // find its handler further up the parents.
    auto* swipe = strip->AddComponent<Swipe>();
    MakeButton(e, "level", strip, {0, 0}, {100, 100}, &clicks);
    e.PushInput({InputEvent::Kind::PointerDown, {0, 0}});
    e.PushInput({InputEvent::Kind::PointerMove, {-30, 0}});
    e.PushInput({InputEvent::Kind::PointerMove, {-60, 0}});
    e.PushInput({InputEvent::Kind::PointerUp, {-60, 0}});
    e.Step(kUiFrame);
    // Two moves give one begin, one drag for each move, and an end on release.
    EXPECT_EQ(swipe->events, (std::vector<std::string>{"begin", "drag", "drag", "end"}));
    // The last data comes from OnEndDrag: the press position is still the starting point, while
    // the current one has followed the pointer.
    EXPECT_EQ(swipe->last.pressPosition, (Vec2{0, 0}));
    EXPECT_EQ(swipe->last.position, (Vec2{-60, 0}));
    EXPECT_EQ(clicks, 0);
}

// ---------------------------------------------------------------- keys

namespace {
// A screen with a button bound to Enter; the presser runs the bindings every frame.
struct KeyScreen {
    GameObject* panel;
    GameObject* button;
    // The button's listener holds the address of this counter, so a KeyScreen must stay where it
    // is once MakeKeyScreen has filled it.
    int clicks = 0;
};
// The panel fills the canvas, so a screen made later covers the earlier ones completely. Both keys
// are bound to the one button.
void MakeKeyScreen(Engine& e, const std::string& name, KeyScreen& s) {
    s.panel = e.CreateObject(name);
    s.panel->size = {kCanvasWidth, kCanvasHeight};
    s.button = MakeButton(e, name + "Ok", s.panel, {0, 0}, {100, 100}, &s.clicks);
    s.panel->AddComponent<KeyBindings>()->Bind({Key::Enter, Key::Space}, s.button);
}
// The position in the event is left empty because a key press has none. The step lets the
// KeyPresser act on the key, so the engine must already contain one.
void PressKey(Engine& e, Key k) {
    e.PushInput({InputEvent::Kind::KeyDown, {}, k});
    e.Step(kUiFrame);
}
}  // namespace

TEST(Keys, TheTopmostScreenTakesTheKeysAndAFlatOrHiddenOneDoesNot) {
    Engine e;
    e.CreateObject("presser")->AddComponent<KeyPresser>();
    KeyScreen below, above;
    MakeKeyScreen(e, "below", below);
    MakeKeyScreen(e, "above", above);
    EXPECT_TRUE(KeyBindings::Binds(e, Key::Enter));
    EXPECT_FALSE(KeyBindings::Binds(e, Key::Escape));
    PressKey(e, Key::Enter);
    EXPECT_EQ(above.clicks, 1);
    EXPECT_EQ(below.clicks, 0);
    PressKey(e, Key::Escape);  // bound to nothing on top: nothing, and nothing below either
    EXPECT_EQ(above.clicks + below.clicks, 1);
    above.panel->SetLocalScale(Vec3{1, 0, 1});  // a closed popup, scaled flat
    // Uses the second key of the binding, so this step also shows that every key in the list
    // reaches the button.
    PressKey(e, Key::Space);
    EXPECT_EQ(below.clicks, 1);
    // The scale is restored before the panel is hidden, so the next press tests the inactive flag
    // alone.
    above.panel->SetLocalScale(1);
    above.panel->SetActive(false);
    PressKey(e, Key::Enter);
    EXPECT_EQ(below.clicks, 2);
}

TEST(Keys, AnOverlayTakesKeysAsItTakesPresses) {
    Engine e;
    e.CreateObject("presser")->AddComponent<KeyPresser>();
    KeyScreen screen;
    MakeKeyScreen(e, "screen", screen);
    GameObject* overlay = e.CreateObject("overlay");
    overlay->size = {kCanvasWidth, kCanvasHeight};
    overlay->AddComponent<InputBlocker>();
    // The overlay has no bindings of its own, yet it is on top, so the screen below it counts as
    // binding nothing.
    EXPECT_FALSE(KeyBindings::Binds(e, Key::Enter));
    PressKey(e, Key::Enter);
    EXPECT_EQ(screen.clicks, 0);
    overlay->SetActive(false);
    PressKey(e, Key::Enter);
    EXPECT_EQ(screen.clicks, 1);
}

TEST(Keys, AHiddenOrDisabledButtonIsNotPressed) {
    Engine e;
    e.CreateObject("presser")->AddComponent<KeyPresser>();
    KeyScreen screen;
    MakeKeyScreen(e, "screen", screen);
    int other = 0;
    GameObject* second = MakeButton(e, "second", screen.panel, {0, 200}, {100, 100}, &other);
    // A second binding for Enter on the same panel. Bindings are tried in the order they were
    // added, so this one matters only when the first button cannot be pressed.
    screen.panel->GetComponent<KeyBindings>()->Bind({Key::Enter}, second);
    screen.button->SetActive(false);  // the first binding's button: skipped for the next
    PressKey(e, Key::Enter);
    EXPECT_EQ(other, 1);
    EXPECT_TRUE(KeyBindings::Binds(e, Key::Enter));
    // This button stays visible but no longer reacts. With the first one hidden, no binding for
    // Enter has a usable button left, and Binds() must agree with what a press does.
    second->GetComponent<Button>()->interactable = false;
    EXPECT_FALSE(KeyBindings::Binds(e, Key::Enter));
    PressKey(e, Key::Enter);
    EXPECT_EQ(other, 1);
    EXPECT_EQ(screen.clicks, 0);
}
