// Sprites, buttons, masks and the pointer router.
#include "platform/ui/ui.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/net/picture.h"

namespace platform {

// ---------------------------------------------------------------- sprites

namespace {
std::string g_assetsDir = "assets";
std::map<std::string, Sprite> g_sprites;
// Atomic, so that sprites made on different threads still get different ids. The map above has no
// lock, so calls that use the cache belong on one thread.
std::atomic<uint64_t> g_nextSpriteId{1};
}  // namespace

// Cached sprites stay as they are: the cache is keyed by the relative path, so a path loaded under
// the old folder keeps its sprite until Clear().
void SpriteCache::SetAssetsDir(std::string dir) {
    g_assetsDir = std::move(dir);
}
const std::string& SpriteCache::AssetsDir() {
    return g_assetsDir;
}

// Checks a sprite file without decoding it: the asset gets only its path and an id. Every check
// comes before the entry is stored, so a load that throws caches nothing and the next call reads
// the file again.
Sprite SpriteCache::Load(const std::string& path) {
    auto it = g_sprites.find(path);
    if (it != g_sprites.end()) return it->second;
    std::string full = (std::filesystem::path(g_assetsDir) / path).string();
    std::ifstream in(full, std::ios::binary);
    if (!in) throw std::runtime_error("sprite file not found: " + full);
    // The first 512 bytes serve all the checks below. An SVG whose "<svg" tag starts later than
    // that, after a long comment for instance, is refused. The resize cuts the buffer to what a
    // shorter file really gave.
    std::string head(512, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    // The ending is compared with case, and a bare ".svg" with no name before it does not count.
    bool svg = path.size() > 4 && path.substr(path.size() - 4) == ".svg";
    bool png = path.size() > 4 && path.substr(path.size() - 4) == ".png";
    if (svg && head.find("<svg") == std::string::npos)
        throw std::runtime_error("sprite file is not SVG: " + full);
    // Compared from offset 1, because a PNG signature starts with a non-text byte before the
    // letters.
    if (png && head.compare(1, 3, "PNG") != 0) throw std::runtime_error("sprite file is not PNG: " + full);
    if (png) {
        // Its size is known before the front end decodes it: a header that claims a huge picture
        // stops here.
        std::string why;
        auto size = ReadPictureSize(head, &why);
        if (!size) throw std::runtime_error("sprite file " + full + ": " + why);
        if (auto wrong = CheckPictureSize(*size, PictureLimits{}))
            throw std::runtime_error("sprite file " + full + ": " + *wrong);
    }
    if (!svg && !png) throw std::runtime_error("sprite file is neither SVG nor PNG: " + full);
    auto s = std::make_shared<SpriteAsset>();
    s->path = path;
    s->id = g_nextSpriteId++;
    g_sprites[path] = s;
    return s;
}

// Never cached: each call makes a new asset with its own id, even for the same pixels.
Sprite SpriteCache::FromPixels(int width, int height, std::vector<uint8_t> rgba) {
    auto s = std::make_shared<SpriteAsset>();
    s->width = width;
    s->height = height;
    s->rgba = std::move(rgba);
    s->id = g_nextSpriteId++;
    return s;
}

void SpriteCache::Clear() {
    g_sprites.clear();
}

// ---------------------------------------------------------------- buttons

void Button::Click() {
    if (!interactable) return;
    // Runs a copy, since a listener may add or remove listeners, or destroy the button, while the
    // loop is running.
    auto listeners = onClick;
    for (auto& fn : listeners) fn();
}

void Button::SetPressed(bool pressed) {
    // The router calls this on every pointer move during a press; only a real change marks the
    // object for redrawing.
    if (pressed == pressed_) return;
    pressed_ = pressed;
    gameObject().MarkChanged();  // drawn smaller while pressed
}

// ---------------------------------------------------------------- layout

void GridLayout::Update() {
    // Counts the children placed, not their index in the list, so a destroyed child leaves no gap,
    // while an inactive one keeps its cell. With 3 columns the fifth child (i = 4) lands in column
    // 1, row 1: one spacing right of first and one below it.
    int i = 0;
    for (auto& child : gameObject().Children()) {
        if (child->IsDestroyed()) continue;
        int n = columns > 0 ? columns : 1;
        float col = static_cast<float>(i % n), row = static_cast<float>(i / n);
        child->SetLocalPosition(
            Vec3{first.x + spacing.x * col, first.y - spacing.y * row, child->LocalPosition().z});
        ++i;
    }
}

// ---------------------------------------------------------------- traversal and masks

static void Walk(GameObject& o, const std::function<void(GameObject&)>& fn) {
    // An inactive or destroyed object hides its whole subtree. A parent is visited before its
    // children and siblings in list order, so whatever is visited later is drawn on top; hit
    // testing and TopCover rely on this.
    if (!o.ActiveSelf() || o.IsDestroyed()) return;
    fn(o);
    // Taken after fn has run and held as a copy, so that changes to the children during the
    // descent do not upset the loop.
    auto kids = o.Children();
    for (auto& ch : kids) Walk(*ch, fn);
}

void ForEachShownInDrawOrder(const Engine& engine, const std::function<void(GameObject&)>& fn) {
    auto roots = engine.Roots();
    for (auto& r : roots) Walk(*r, fn);
}

// Intersects the masks of the ancestors; a mask on the object itself does not clip it. Returns
// false, with min and max untouched, when there is none. A rotated mask counts as the upright box
// around its corners.
bool ClipRectFor(const GameObject& object, Vec2& min, Vec2& max) {
    bool any = false;
    for (const GameObject* p = object.Parent(); p; p = p->Parent()) {
        if (!p->GetComponent<RectMask>()) continue;
        Vec2 c[4];
        p->WorldCorners(c);
        Vec2 lo = c[0], hi = c[0];
        for (auto& v : c) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
        }
        if (!any) {
            min = lo;
            max = hi;
            any = true;
        } else {
            // Masks that do not overlap leave min beyond max: x spans 0 to 100 and 200 to 300 give
            // min 200 and max 100. Every point then fails the test in HitTest, so nothing there
            // can be hit.
            min = {std::max(min.x, lo.x), std::max(min.y, lo.y)};
            max = {std::min(max.x, hi.x), std::min(max.y, hi.y)};
        }
    }
    return any;
}

// ---------------------------------------------------------------- pointer

static bool TakesInput(const GameObject& o) {
    // A target that refuses presses lets them through to what lies beneath, even when its image or
    // text is a raycast target.
    if (auto* target = o.GetComponent<PointerTarget>(); target && !target->TakesPresses()) return false;
    if (auto* img = o.GetComponent<Image>(); img && img->raycastTarget) return true;
    if (auto* txt = o.GetComponent<Text>(); txt && txt->raycastTarget) return true;
    return o.GetComponent<PointerTarget>() != nullptr;  // an overlay, a button or a drag handler
}

GameObject* PointerRouter::HitTest(Vec2 p) const {
    GameObject* hit = nullptr;
    ForEachShownInDrawOrder(engine_, [&](GameObject& o) {
        if (o.size->x <= 0 || o.size->y <= 0 || !TakesInput(o) || !o.ContainsWorldPoint(p)) return;
        Vec2 lo, hi;
        if (ClipRectFor(o, lo, hi) && (p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y)) return;
        // Overwritten by each later match, so the object drawn last, the topmost, wins.
        hit = &o;
    });
    return hit;
}

template <class T>
static T* FirstUp(GameObject* o) {
    // Starts at the object itself, so a press on a label inside a button finds the button. A null
    // object, from a press that hit nothing, gives null.
    for (; o; o = o->Parent())
        if (auto* c = o->GetComponent<T>()) return c;
    return nullptr;
}

static bool IsWithin(const GameObject* o, const GameObject* ancestor) {
    for (; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

void PointerTarget::Awake() {
    // Called only for its effect: it installs the router as the engine's pointer sink if it is not
    // there yet.
    PointerRouter::Of(engine());
}

// ---------------------------------------------------------------- keys

KeyBindings& KeyBindings::Bind(std::initializer_list<Key> keys, GameObject* button) {
    return Bind(std::vector<Key>(keys), button);
}

KeyBindings& KeyBindings::Bind(const std::vector<Key>& keys, GameObject* button) {
    Button* b = button ? button->GetComponent<Button>() : nullptr;
    // Thrown before anything is added, so a failed call leaves the bindings unchanged.
    if (!b) throw std::invalid_argument("a key binding needs a button");
    for (Key k : keys) bindings.push_back({k, b});
    return *this;
}

namespace {
// True when the object's world scale is zero along an axis, which makes the determinant 0: it
// covers no area and cannot be seen, though it is still active.
bool Flat(const GameObject& o) {
    Affine2 m = o.WorldMatrix();
    return m.a * m.d - m.b * m.c == 0;
}
}  // namespace

namespace {
// The buttons of the topmost shown cover (an object with key bindings or one that blocks input)
// that the key presses, in binding order.
template <class Fn>
void ForEachBoundButton(Engine& engine, Fn&& fn) {
    GameObject* cover = KeyBindings::TopCover(engine);
    KeyBindings* keys = cover ? cover->GetComponent<KeyBindings>() : nullptr;
    // A cover that only blocks input has no bindings, so it silences the keys of everything
    // beneath it.
    if (!keys) return;
    for (const KeyBindings::Binding& b : keys->bindings) {
        Button* button = b.button.get();
        if (!button || !button->interactable) continue;
        GameObject& o = button->gameObject();
        if (!o.ActiveInHierarchy() || Flat(o)) continue;
        // Stops at once when fn returns true. PressKeys depends on it: the click may have changed
        // or destroyed the bindings being looped over.
        if (fn(b.key, *button)) return;
    }
}
}  // namespace

bool KeyBindings::PressKeys(Engine& engine) {
    bool any = false;
    // A cheap test first, so that frames without a key press do not walk the scene to find the
    // cover.
    for (int k = 1; k < static_cast<int>(Key::Count) && !any; ++k)
        any = engine.IsKeyPressed(static_cast<Key>(k));
    if (!any) return false;
    // One press a frame: the first pressed key, in binding order, that finds a button.
    bool pressed = false;
    ForEachBoundButton(engine, [&](Key key, Button& button) {
        if (!engine.IsKeyPressed(key)) return false;
        button.Click();
        return pressed = true;
    });
    return pressed;
}

// Answers for this moment only: a key whose button is hidden, flat, not interactable or under
// another cover counts as unbound.
bool KeyBindings::Binds(Engine& engine, Key key) {
    bool bound = false;
    ForEachBoundButton(engine, [&](Key k, Button&) { return bound = k == key; });
    return bound;
}

GameObject* KeyBindings::TopCover(const Engine& engine) {
    GameObject* cover = nullptr;
    ForEachShownInDrawOrder(engine, [&](GameObject& o) {
        if ((o.GetComponent<KeyBindings>() || o.GetComponent<InputBlocker>()) && !Flat(o)) cover = &o;
    });
    return cover;
}

PointerRouter& PointerRouter::Of(Engine& engine) {
    if (auto* router = dynamic_cast<PointerRouter*>(engine.GetPointerSink())) return *router;
    auto router = std::make_unique<PointerRouter>(engine);
    // Taken before the move; it stays valid because only the pointer changes hands, not the
    // router. A sink of another type is replaced.
    PointerRouter& out = *router;
    engine.SetPointerSink(std::move(router));
    return out;
}

void PointerRouter::HandlePointer(const InputEvent& e) {
    PointerData data{e.position, pressPosition_};
    switch (e.kind) {
        case InputEvent::Kind::PointerDown: {
            GameObject* target = HitTest(e.position);
            pressed_ = target;
            // Button and drag handler are looked up separately, so one press can serve both, such
            // as a button inside a scrolling page.
            Button* b = FirstUp<Button>(target);
            button_ = b && b->interactable ? b : nullptr;
            drag_ = FirstUp<DragHandler>(target);
            pressPosition_ = e.position;
            down_ = true;
            dragging_ = false;
            if (auto* bt = button_.get()) bt->SetPressed(true);
            if (auto* d = drag_.get()) d->OnPointerDown(data);
            break;
        }
        case InputEvent::Kind::PointerMove: {
            if (!down_) break;
            data.pressPosition = pressPosition_;
            // Measured from where the press began, not from the last move, so slow movement adds
            // up. The move that starts the drag also sends OnDrag below.
            if (!dragging_ && drag_ && (e.position - pressPosition_).Magnitude() > dragThreshold) {
                dragging_ = true;
                // A drag taken by something else than the pressed button cancels its click.
                if (auto* bt = button_.get(); bt && &bt->gameObject() != &drag_->gameObject()) {
                    bt->SetPressed(false);
                    button_ = nullptr;
                }
                if (auto* d = drag_.get()) d->OnBeginDrag(data);
            }
            if (dragging_)
                if (auto* d = drag_.get()) d->OnDrag(data);
            // Sliding off the button releases its pressed look and sliding back restores it; the
            // click is decided only on release.
            if (auto* bt = button_.get()) bt->SetPressed(IsWithin(HitTest(e.position), &bt->gameObject()));
            break;
        }
        case InputEvent::Kind::PointerUp: {
            if (!down_) break;
            down_ = false;
            data.pressPosition = pressPosition_;
            // The handler hears the end of the drag, then the release, and the button clicks last.
            // Each reference is read again before use, since a callback may destroy the object
            // behind it.
            if (dragging_)
                if (auto* d = drag_.get()) d->OnEndDrag(data);
            if (auto* d = drag_.get()) d->OnPointerUp(data);
            dragging_ = false;
            if (auto* bt = button_.get()) {
                bt->SetPressed(false);
                if (bt->gameObject().ActiveInHierarchy() && IsWithin(HitTest(e.position), &bt->gameObject()))
                    bt->Click();
            }
            button_ = nullptr;
            drag_ = nullptr;
            pressed_ = nullptr;
            break;
        }
        case InputEvent::Kind::PointerCancel: {
            // The press ends as if it had come back to where it began and been lifted off every
            // button: a drag ends with no distance (pages snap back, a swipe moves nothing), no
            // button clicks.
            if (!down_) break;
            down_ = false;
            data = {pressPosition_, pressPosition_};
            if (dragging_)
                if (auto* d = drag_.get()) d->OnEndDrag(data);
            if (auto* d = drag_.get()) d->OnPointerUp(data);
            dragging_ = false;
            if (auto* bt = button_.get()) bt->SetPressed(false);
            button_ = nullptr;
            drag_ = nullptr;
            pressed_ = nullptr;
            break;
        }
        default:
            break;
    }
}

}  // namespace platform
