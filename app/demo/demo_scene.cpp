// The demo scene's layout and its small behaviours.
#include "app/demo/demo_scene.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/log/log.h"
#include "platform/sdl/canvas_view.h"
#include "platform/ui/gui.h"
#include "platform/ui/tiles.h"
#include "platform/ui/ui.h"
#include "rules/rules.h"

namespace demo {

using namespace platform;

namespace {

// Builds one scene whose cards each show a front-end feature or two, and keeps them moving with
// small components. Registration hands the engine a function that runs Build inside one create
// batch. Build lays out objects through the node, picture, panel and label helpers, then wires
// components by setting their public pointers and numbers. From there the components run by
// themselves, reading the clock, keys or pointer and writing to an image, text, transform or
// camera. The cards do not depend on one another, but a component's pointers have to be set before
// its first callback.
constexpr float kPi = 3.14159265358979f;
const Color kInk = Color::Hex(0x2B2340);
const Color kWhite = Color::Hex(0xFFFFFF);

// Art is being drawn while this demo exists: a missing picture shows as a plain rectangle.
Sprite Art(const std::string& path) {
    // A failed load arrives as an exception. Catching it for each picture costs the scene only
    // that picture, where letting it out would end Build halfway.
    try {
        return SpriteCache::Load(path);
    } catch (const std::exception& e) {
        Log::Error(std::string("demo: ") + e.what());
        return nullptr;
    }
}

// The other helpers go through here, so their positions are offsets from the parent too. A null
// parent makes a top-level object, as for the canvas and the snake's grid; objects that only carry
// a transform or children pass a zero size.
GameObject* Node(Engine& e, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
    auto* o = e.CreateObject(name, parent);
    o->SetLocalPosition(pos);
    o->size = size;
    return o;
}

// Returns the image rather than its object, so a caller can go on to set fill, tint or aspect;
// gameObject() leads back when it needs to add components or children.
Image* Picture(Engine& e, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size,
               const std::string& art) {
    auto* img = Node(e, name, parent, pos, size)->AddComponent<Image>();
    img->sprite = Art(art);
    return img;
}

// No sprite is set, so the colour alone is what shows.
Image* Panel(Engine& e, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size, Color color) {
    auto* img = Node(e, name, parent, pos, size)->AddComponent<Image>();
    img->color = color;
    return img;
}

Text* Label(Engine& e, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size,
            const std::string& text, float fontSize, Color color, float outline = 0) {
    auto* t = Node(e, name, parent, pos, size)->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->outlineWidth = outline;
    return t;
}

// A card: a soft panel with a caption along its top.
GameObject* Card(Engine& e, const std::string& name, GameObject* parent, Vec2 pos, const std::string& caption,
                 bool panel = true) {
    // The caption is 44 high around y = 135, so it ends at 113; content placed below that stays
    // clear of it.
    auto* card = Node(e, name, parent, pos, {500, 330});
    if (panel) card->AddComponent<Image>()->color = Color::Hex(0xFFFFFF, 0.45f);
    Label(e, "caption", card, {0, 135}, {480, 44}, caption, 30, kInk);
    return card;
}

class Spin : public Component {
  public:
    float degreesPerSecond = 45;
    void Update() override {
        auto& o = gameObject();
        Vec3 a = o.LocalEuler();
        // Scaling by the frame's time makes the speed independent of the frame rate: 45 degrees a
        // second is a full turn in 8 seconds. The sign picks the direction, and x and y are
        // written back as read, so a tilt or mirroring survives.
        o.SetLocalEuler({a.x, a.y, a.z + degreesPerSecond * engine().clock.deltaTime});
    }
};

// Sweeps an image's fill amount from 0 to 1 and back.
class FillCycle : public Component {
  public:
    float period = 3;
    // An offset in whole cycles, not seconds: 0.5 starts half a period along.
    float phase = 0;
    void Update() override {
        if (auto* img = gameObject().GetComponent<Image>()) {
            float t = static_cast<float>(engine().clock.time) / period + phase;
            // The cosine gives a smooth sweep: t = 0 gives 0, t = 0.25 gives 0.5, t = 0.5 gives 1,
            // and t = 1 is back at 0. The period is a divisor, so it must not be zero.
            img->fillAmount = 0.5f - 0.5f * std::cos(2 * kPi * t);
        }
    }
};

// Moves its object left and right across its parent's mask.
class Patrol : public Component {
  public:
    float reach = 260;
    float period = 4;
    void Update() override {
        float t = static_cast<float>(engine().clock.time);
        Vec3 p = gameObject().LocalPosition();
        // The place is worked out from the clock and not from the last position, so no error
        // builds up over time. Any x given when the object was made is overwritten. With a period
        // of 4 the object is at +reach after 1 second and at -reach after 3.
        gameObject().SetLocalPosition(Vec3{reach * std::sin(2 * kPi * t / period), p.y, p.z});
    }
};

// Drags its content sideways, within limits.
class DragStrip : public DragHandler {
  public:
    // Has to be set before the first drag, since both handlers use it directly.
    GameObject* content = nullptr;
    float minX = -400, maxX = 0;
    void OnBeginDrag(const PointerData&) override { startX_ = content->LocalPosition().x; }
    void OnDrag(const PointerData& d) override {
        Vec3 p = content->LocalPosition();
        // Each move is start plus the whole pointer travel since the press, not a sum of small
        // moves. Starting at -40 with the pointer 100 to the right gives 60, held at 0; the strip
        // then waits until the pointer has come back to within 40 of the press, so it stays under
        // the finger. The clamp needs minX to be no greater than maxX.
        float x = std::clamp(startX_ + d.position.x - d.pressPosition.x, minX, maxX);
        content->SetLocalPosition(Vec3{x, p.y, p.z});
    }

  private:
    float startX_ = 0;
};

// Counts the taps of a button and plays a blip for each.
class TapCounter : public Component {
  public:
    Text* counter = nullptr;
    AudioSource* sound = nullptr;
    int taps = 0;
    // Runs from the button's listener, not every frame, so the label shows whatever Build wrote
    // until the first tap. Sound and label are each optional.
    void Tapped() {
        ++taps;
        if (sound) sound->Play();
        if (counter) counter->text = "taps: " + std::to_string(taps);
    }
};

// Shows the last key the game received and where the last press landed.
class InputEcho : public Component {
  public:
    Text* text = nullptr;
    void Update() override {
        // Starts at 1, leaving out the key with value 0. If several keys go down in one frame, the
        // one with the highest value wins, because later matches overwrite earlier ones.
        for (int k = 1; k < static_cast<int>(Key::Count); ++k)
            if (engine().IsKeyPressed(static_cast<Key>(k))) last_ = KeyName(static_cast<Key>(k));
        if (text) text->text = "last key: " + last_;
    }

  private:
    std::string last_ = "none";
};

// A classic snake running round a small grid, seen through the top-down camera in an inset of the
// screen that follows a card of the canvas; its score is an immediate-mode label.
class SnakeInset : public GuiBehaviour {
  public:
    Camera* camera = nullptr;
    GameObject* anchor = nullptr;  // the card whose rectangle the inset fills
    // Head first: a piece's index is the number of steps it trails behind the head.
    std::vector<GameObject*> body;
    // Must hold at least one tile by the time Start runs, because FitCamera begins its bounds with
    // the first one.
    std::vector<TileRenderer*> cells;
    // Must be above zero, or the catch-up loop in Update would not end.
    float stepSeconds = 0.18f;
    // Build lays the tiles from these two numbers and Advance walks by them, so changing them
    // after the build would part the snake from its grid.
    int columns = 10, rows = 6;

    void Start() override {
        // Places the pieces before the first frame; Build leaves them all at the grid's origin.
        Advance();
        FitCamera();
    }
    void Update() override {
        // Done every frame so that the inset follows a resized window or a moved card.
        FitCamera();
        timer_ += engine().clock.deltaTime;
        // A loop, because a slow frame can cover several steps: 0.5 seconds takes two steps of
        // 0.18 and carries 0.14 over, which keeps the average speed right.
        while (timer_ >= stepSeconds) {
            timer_ -= stepSeconds;
            Advance();
        }
    }
    void OnGUI(Gui& gui) override {
        if (!camera || cells.empty()) return;
        // The band above the grid, in screen pixels.
        Bounds b = cells.front()->GetBounds();
        for (auto* t : cells) b.Encapsulate(t->GetBounds());
        // The far edge in z is the top of the grid on screen, and pixel y runs downwards, so
        // left.y - r.y is the height of the free band that FitCamera left.
        Vec2 left = camera->WorldToScreenPoint({b.min.x, 0, b.max.z});
        Rect r = camera->PixelRect();
        GuiStyle style;
        // The text follows the band's height but does not go below 8: a band of 40 pixels gives
        // 22, one of 10 would give 5 and is raised.
        style.fontSize = std::max(8, static_cast<int>((left.y - r.y) * 0.55f));
        style.alignment = TextAnchor::MiddleLeft;
        style.color = kWhite;
        gui.Label({left.x, r.y, r.width, left.y - r.y}, "OnGUI label: step " + std::to_string(steps_), style);
    }

  private:
    void FitCamera() {
        if (!camera || !anchor) return;
        // The card's rectangle on the canvas, as fractions of the screen.
        CanvasView view = CanvasView::Fit(ScreenWidth(), ScreenHeight());
        Vec2 c[4];
        anchor->WorldCorners(c);
        // Corner 3 serves as the top left and corner 1 as the bottom right. In pixels y grows
        // downwards, so br.y - tl.y is a positive height.
        Vec2 tl = view.ToPixel({c[3].x, c[3].y}), br = view.ToPixel({c[1].x, c[1].y});
        float w = static_cast<float>(ScreenWidth()), h = static_cast<float>(ScreenHeight());
        // Set before Aspect is read below, so that the size is worked out for the new rectangle.
        camera->viewport = {tl.x / w, tl.y / h, (br.x - tl.x) / w, (br.y - tl.y) / h};
        // Fit the grid's bounds to the viewport whatever its aspect, leaving a band above it
        // for the label.
        Bounds b = cells.front()->GetBounds();
        for (auto* t : cells) b.Encapsulate(t->GetBounds());
        // Margins in world units, where neighbouring cells are 1 apart: top is the label's band,
        // side goes on the left, right and bottom.
        const float top = 1.3f, side = 0.25f;
        float aspect = camera->Aspect();
        // This is half the visible height. The first value is what the height needs, the second
        // what the width needs, turned into a height by the aspect; the larger lets both fit. A
        // grid measuring 10 by 6 at aspect 1.92 needs 3.775 and about 2.73, so the height decides;
        // at aspect 1 the width does, with 5.25.
        camera->orthographicSize =
            std::max((b.Size().z + top + side) * 0.5f, (b.Size().x + 2 * side) * 0.5f / aspect);
        Vec3 centre = b.Center();
        // Moving up by half the difference of the margins, 0.525, puts the spare room above the
        // grid instead of sharing it. The bounds are in world space and this position is local;
        // the two agree because the grid object stays at the origin, unturned and unscaled.
        camera->gameObject().SetLocalPosition(Vec3{centre.x, 10, centre.z + (top - side) * 0.5f});
    }
    void Advance() {
        ++steps_;
        // Round the grid's border, one cell per step.
        int loop = 2 * (columns - 1) + 2 * (rows - 1);
        for (size_t i = 0; i < body.size(); ++i) {
            // The remainder of a negative number is negative, so loop is added and the remainder
            // taken again: -2 on a loop of 28 becomes 26. That matters for a body longer than the
            // steps taken so far.
            int k = ((steps_ - static_cast<int>(i)) % loop + loop) % loop;
            // Each side owns its first corner and leaves its last to the next side, so no corner
            // takes two steps. On 10 by 6, k = 0 to 8 runs right along z = 0, 9 to 13 up the side
            // x = 9, 14 to 22 back along z = 5, and 23 to 27 down x = 0.
            int x, z;
            if (k < columns - 1)
                x = k, z = 0;
            else if (k < columns - 1 + rows - 1)
                x = columns - 1, z = k - (columns - 1);
            else if (k < 2 * (columns - 1) + rows - 1)
                x = columns - 1 - (k - (columns - 1 + rows - 1)), z = rows - 1;
            else
                x = 0, z = rows - 1 - (k - (2 * (columns - 1) + rows - 1));
            body[i]->SetLocalPosition(Vec3{static_cast<float>(x), 0, static_cast<float>(z)});
        }
    }
    float timer_ = 0;
    // Start advances to 7, which puts the five pieces at x = 7 down to 3 on the first side, in a
    // straight line.
    int steps_ = 6;
};

std::vector<int16_t> Blip() {
    // A short falling chirp with a quick fade, made here so the demo needs no sound files.
    const int rate = 44100;
    // Multiplies before dividing to stay exact in integers: 5292 samples, or 0.12 seconds.
    const int n = rate * 12 / 100;
    std::vector<int16_t> s(n);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / n;
        double freq = 880 - 440 * t;
        // The phase is summed sample by sample because the pitch keeps changing. Multiplying the
        // current pitch by the elapsed time instead would make the heard pitch fall to 0 at the
        // end, not to 440.
        phase += 2 * 3.14159265358979 * freq / rate;
        // The first factor rises from 0 over about 220 samples and the squared one falls towards
        // 0, so neither end of the sound starts or stops with a click.
        double env = std::min(1.0, i / (0.005 * rate)) * (1 - t) * (1 - t);
        // The peak of 12000 is well inside the 16-bit range, so the cast cannot overflow.
        s[static_cast<size_t>(i)] = static_cast<int16_t>(std::sin(phase) * env * 12000);
    }
    return s;
}

void Build(Engine& e) {
    auto* root = Node(e, "Canvas", nullptr, {0, 0}, {kCanvasWidth, kCanvasHeight});
    Label(e, "title", root, {0, 875}, {1000, 110}, "Wriggle front end", 72, kWhite, 6);

    const float L = -262, R = 262;
    // Rows are 345 apart and columns 524, which leaves gaps of 15 and 24 between cards of 500 by
    // 330.
    const float rows[5] = {640, 295, -50, -395, -740};

    // Turned and mirrored pictures.
    auto* turn = Card(e, "turn", root, {L, rows[0]}, "turn and mirror");
    // The gear's blade turns in its still mount, as on the board.
    Picture(e, "gear", turn, {-160, -20}, {130, 130}, "art/board/gear.svg")
        ->gameObject()
        .AddComponent<Spin>();
    const rules::Kind& gear = rules::KindOf(rules::Brick::Gear);
    // The rules table names the picture laid over the gear and how far it rises, as a share of its
    // height. Lowering the pivot by that share lifts the picture while its position stays equal to
    // the blade's.
    Picture(e, "gearMount", turn, {-160, -20}, {130, 130}, std::string(gear.over))->gameObject().pivot = {
        0.5f, 0.5f - gear.overRise};
    Picture(e, "apple", turn, {-10, 20}, {110, 110}, "art/board/apple.svg");
    auto* mirrored = Picture(e, "appleMirrored", turn, {110, 20}, {110, 110}, "art/board/apple.svg");
    // A half turn about the vertical axis shows the picture from behind, which swaps left and
    // right but not up and down.
    mirrored->gameObject().SetLocalEuler({0, 180, 0});
    auto* arrow = Picture(e, "arrow", turn, {50, -95}, {90, 90}, "art/board/hint_arrow.svg");
    arrow->gameObject().SetLocalRotationZ(30);
    arrow->color = Color::Hex(0xFFFFFF, 0.8f);

    // The three fill methods.
    auto* fills = Card(e, "fills", root, {R, rows[0]}, "fill: across, up, round");
    Picture(e, "barFrame", fills, {0, 60}, {440, 44}, "art/ui/bar_frame.svg");
    auto* bar = Picture(e, "barFill", fills, {0, 60}, {440, 44}, "art/ui/bar_fill.svg");
    bar->fillMethod = FillMethod::Horizontal;
    auto* barCycle = bar->gameObject().AddComponent<FillCycle>();
    // With the clock at 0, the phases here and below start the bar at about 0.71, the gem at 0.21
    // and the dial at 0.02; the differing periods keep them out of step.
    barCycle->phase = 0.68f;
    auto* gem = Picture(e, "gem", fills, {-110, -55}, {130, 130}, "art/ui/gem.svg");
    gem->fillMethod = FillMethod::Vertical;
    auto* gemCycle = gem->gameObject().AddComponent<FillCycle>();
    gemCycle->period = 4;
    gemCycle->phase = 0.85f;
    Picture(e, "dial", fills, {110, -55}, {150, 150}, "art/ui/btn_round_blue.svg")->color =
        Color::Hex(0xFFFFFF, 0.35f);
    auto* dial = Picture(e, "dialFill", fills, {110, -55}, {150, 150}, "art/ui/btn_round_orange.svg");
    dial->fillMethod = FillMethod::Radial;
    dial->fillFromEnd = true;
    auto* dialCycle = dial->gameObject().AddComponent<FillCycle>();
    dialCycle->period = 5;
    dialCycle->phase = 0.95f;

    // A mask clipping a moving child.
    auto* maskCard = Card(e, "mask", root, {L, rows[1]}, "mask clips a moving child");
    auto* window = Panel(e, "window", maskCard, {0, -25}, {300, 200}, Color::Hex(0x2B2340, 0.75f));
    window->gameObject().AddComponent<RectMask>();
    // The stone is a child of the window, not of the card, because the mask has to be on its
    // parent.
    auto* rock = Picture(e, "stone", &window->gameObject(), {0, 0}, {170, 170}, "art/board/stone.svg");
    // Its centre swings to 260 either side while the window's edge is at 150, so the clipping
    // shows at both ends. Patrol writes the position and Spin the rotation, so they can share the
    // object.
    rock->gameObject().AddComponent<Patrol>();
    rock->gameObject().AddComponent<Spin>()->degreesPerSecond = -30;

    // A button with press feedback and a sound; the second one is held down to show the look.
    auto* buttons = Card(e, "buttons", root, {R, rows[1]}, "press feedback and sound");
    auto* tap = Picture(e, "tap", buttons, {-105, 10}, {220, 86}, "art/ui/btn_green.svg");
    tap->raycastTarget = true;
    auto* tapButton = tap->gameObject().AddComponent<Button>();
    Label(e, "label", &tap->gameObject(), {0, 4}, {200, 70}, "Tap me", 36, kWhite, 3);
    auto* counter = tap->gameObject().AddComponent<TapCounter>();
    counter->sound = tap->gameObject().AddComponent<AudioSource>();
    counter->sound->clip = MakeClip("blip", Blip());
    counter->counter = Label(e, "taps", buttons, {-105, -85}, {220, 50}, "taps: 0", 30, kInk);
    // The listener keeps a bare pointer to the counter, which holds up because button and counter
    // belong to the same object.
    tapButton->AddListener([counter] { counter->Tapped(); });
    auto* held = Picture(e, "held", buttons, {125, 10}, {220, 86}, "art/ui/btn_orange.svg");
    held->gameObject().AddComponent<Button>()->SetPressed(true);
    Label(e, "label", &held->gameObject(), {0, 4}, {200, 70}, "Held", 36, kWhite, 3);
    Label(e, "note", buttons, {125, -85}, {220, 50}, "pressed look", 30, kInk);

    // Alignment, outline and lines.
    auto* texts = Card(e, "texts", root, {L, rows[2]}, "text: align, outline, lines");
    const HAlign aligns[3] = {HAlign::Left, HAlign::Center, HAlign::Right};
    const char* words[3] = {"left", "centre", "right"};
    for (int i = 0; i < 3; ++i) {
        auto* t = Label(e, words[i], texts, {0, 75 - 48.0f * i}, {440, 46}, words[i], 34, kInk);
        t->hAlign = aligns[i];
        t->bold = i != 1;
    }
    // As wide as the three labels and centred on the middle one, so its edges show what each word
    // is aligned to.
    Panel(e, "guide", texts, {0, 27}, {440, 140}, Color::Hex(0x2B2340, 0.08f));
    auto* two = Label(e, "lines", texts, {0, -95}, {440, 110}, "Two lines\nwith an outline", 40,
                      Color::Hex(0xF6B93B), 4);
    two->outlineColor = kInk;

    // A strip dragged sideways inside a mask.
    auto* dragCard = Card(e, "drag", root, {R, rows[2]}, "drag the strip");
    auto* slot = Panel(e, "slot", dragCard, {0, -20}, {440, 150}, Color::Hex(0x2B2340, 0.15f));
    slot->gameObject().AddComponent<RectMask>();
    // The slot takes the pointer and holds the drag handler, so a drag can also begin between
    // icons; only the strip inside it moves.
    slot->raycastTarget = true;
    auto* strip = Node(e, "strip", &slot->gameObject(), {-40, 0}, {0, 0});
    const char* icons[] = {"icon_play",     "icon_home", "icon_shop",   "icon_sound", "icon_music",
                           "icon_settings", "icon_hint", "icon_replay", "icon_lock",  "icon_check"};
    for (int i = 0; i < 10; ++i)
        Picture(e, icons[i], strip, {-170 + 110.0f * i, 0}, {96, 96},
                std::string("art/ui/") + icons[i] + ".svg");
    auto* drag = slot->gameObject().AddComponent<DragStrip>();
    drag->content = strip;
    // The 10 and 110 repeat the icon count and spacing above and must change with them. At -700
    // the last icon, at 820 in the strip, is centred at 120 with its right edge at 168, inside the
    // slot's 220; at 0 the first icon's left edge is at -218.
    drag->minX = -(10 * 110 - 440) - 40;
    drag->maxX = 0;

    // An animator cycling frames.
    auto* animCard = Card(e, "animator", root, {L, rows[3]}, "animator frames");
    auto* head = Picture(e, "head", animCard, {-100, -25}, {170, 170}, "skins/default/head_idle.svg");
    // Parsing comes before the animator is added, so on failure the head simply keeps its still
    // picture and the remaining cards are built.
    try {
        auto controller = AnimatorController::Parse(R"({
            "initial": "Chew",
            "states": { "Chew": { "frames": ["skins/default/head_idle.svg", "skins/default/head_open.svg",
                                             "skins/default/head_eat_0.svg", "skins/default/head_eat_1.svg"],
                                  "fps": 3, "loop": true } } })",
                                                    "demo chew");
        head->gameObject().AddComponent<Animator>()->SetController(controller);
    } catch (const std::exception& ex) {
        Log::Error(std::string("demo: ") + ex.what());
    }
    auto* body = Picture(e, "body", animCard, {60, -25}, {150, 150}, "skins/default/body_straight_light.svg");
    try {
        body->gameObject().AddComponent<Animator>()->SetController(
            AnimatorController::Load("skins/default/controller.json"));
    } catch (const std::exception& ex) {
        Log::Error(std::string("demo: ") + ex.what());
    }
    Picture(e, "tail", animCard, {185, -25}, {110, 110}, "skins/default/tail_light.svg");

    // Pixels made at run time, and a picture kept at its aspect.
    auto* pix = Card(e, "pixels", root, {R, rows[3]}, "run-time pixels, kept aspect");
    std::vector<uint8_t> rgba(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Four bytes a pixel, row after row.
            uint8_t* p = &rgba[static_cast<size_t>((y * 64 + x) * 4)];
            // Squares of 16 pixels, four to a side: pixel (20, 5) is in square (1, 0), whose odd
            // sum makes it light.
            bool dark = ((x / 16) + (y / 16)) % 2 == 0;
            p[0] = dark ? 0x7B : 0xB3, p[1] = dark ? 0x5C : 0x9D, p[2] = dark ? 0xD6 : 0xFF, p[3] = 255;
        }
    auto* checks = Node(e, "checks", pix, {-130, -25}, {150, 150})->AddComponent<Image>();
    checks->sprite = SpriteCache::FromPixels(64, 64, std::move(rgba));
    Panel(e, "box", pix, {95, -25}, {200, 200}, Color::Hex(0x2B2340, 0.12f));
    auto* fit = Picture(e, "fit", pix, {95, -25}, {200, 200}, "art/ui/btn_blue.svg");
    fit->preserveAspect = true;

    // The top-down camera's inset. Its card has no panel: a canvas picture would cover the
    // camera's view, which is drawn first.
    auto* insetCard = Card(e, "inset", root, {L, rows[4]}, "camera, tiles, OnGUI", false);
    // FitCamera reads this object's corners. Its top is at 100, just below the caption.
    auto* insetArea = Node(e, "area", insetCard, {0, -25}, {480, 250});
    // A top-level object, because its coordinates are world units with one per cell, not canvas
    // units.
    auto* grid = Node(e, "SnakeGrid", nullptr, {0, 0}, {0, 0});
    auto* cam = Node(e, "Camera", grid, {0, 0}, {0, 0})->AddComponent<Camera>();
    cam->backgroundColor = kInk;
    auto* snake = grid->AddComponent<SnakeInset>();
    snake->camera = cam;
    snake->anchor = insetArea;
    for (int z = 0; z < snake->rows; ++z)
        for (int x = 0; x < snake->columns; ++x) {
            auto* cell = Node(e, "cell", grid, {0, 0}, {0, 0});
            cell->SetLocalPosition(Vec3{static_cast<float>(x), 0, static_cast<float>(z)});
            cell->SetLocalScale(0.92f);
            auto* t = cell->AddComponent<TileRenderer>();
            t->material.color = (x + z) % 2 ? Color::Hex(0x4E9A34) : Color::Hex(0x6CC04A);
            snake->cells.push_back(t);
        }
    auto* apple = Node(e, "apple", grid, {0, 0}, {0, 0});
    apple->SetLocalPosition(Vec3{5, 0, 3});
    apple->SetLocalScale(0.7f);
    apple->AddComponent<TileRenderer>()->material.color = Color::Hex(0xE8453C);
    // Pushed head first, in the order Advance counts them; the head is larger and darker.
    for (int i = 0; i < 5; ++i) {
        auto* part = Node(e, "snake", grid, {0, 0}, {0, 0});
        part->SetLocalScale(i == 0 ? 0.95f : 0.8f);
        part->AddComponent<TileRenderer>()->material.color =
            i == 0 ? Color::Hex(0xF6B93B) : Color::Hex(0xFFE08A);
        snake->body.push_back(part);
    }

    // What the input mapping delivers.
    auto* keys = Card(e, "keys", root, {R, rows[4]}, "keys and game pad");
    auto* echo = keys->AddComponent<InputEcho>();
    echo->text = Label(e, "lastKey", keys, {0, 30}, {460, 50}, "last key: none", 34, kInk);
    Label(e, "hint", keys, {0, -60}, {460, 110},
          "arrows, WASD, Space, Enter,\nEscape, d-pad; F11 full screen", 26, kInk)
        ->bold = false;
}

}  // namespace

void RegisterDemoScene(Engine& engine) {
    engine.RegisterScene(kSceneName, [](Engine& e) {
        // One batch spans the whole build, since many fields are filled only after AddComponent
        // returns; the snake's Start, for one, needs its tiles already listed.
        e.BeginCreate();
        Build(e);
        e.EndCreate();
    });
}

}  // namespace demo
