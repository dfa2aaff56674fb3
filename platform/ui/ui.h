// UI pieces on the canvas: sprites, images, texts, buttons, rectangular masks, drag handlers and
// the pointer router that hands presses to the topmost shown object that takes input.
//
// The canvas is 1080 x 1920 units with its origin at the centre and y pointing up; every object's
// rectangle (GameObject::size around its pivot) is in its local units.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/object.h"

namespace platform {

inline constexpr float kCanvasWidth = 1080;
inline constexpr float kCanvasHeight = 1920;

// A picture: an SVG or PNG file under the assets folder, or pixels made at run time.
struct SpriteAsset {
    std::string path;           // relative to the assets folder; empty for pixels made at run time
    int width = 0, height = 0;  // pixel size of runtime pixels
    std::vector<uint8_t> rgba;  // runtime pixels, row-major, top row first
    uint64_t id = 0;            // unique per asset, for caches
};
using Sprite = std::shared_ptr<const SpriteAsset>;

// Sprites by path, loaded once. A missing file is an error that names it.
class SpriteCache {
  public:
    static void SetAssetsDir(std::string dir);
    static const std::string& AssetsDir();
    static Sprite Load(const std::string& path);  // throws std::runtime_error naming the file
    static Sprite FromPixels(int width, int height, std::vector<uint8_t> rgba);
    static void Clear();
};

enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial };

// What is drawn is Watched (see object.h): written whole, read through ->.
class Image : public Component {
  public:
    Watched<Sprite> sprite;
    Watched<Color> color{Color{}};
    Watched<FillMethod> fillMethod{FillMethod::None};
    Watched<float> fillAmount{1.0f};
    // Horizontal: from the right; vertical: from the top; radial: clockwise.
    Watched<bool> fillFromEnd{false};
    Watched<bool> maskable{true};  // clipped by the masks of its parents
    bool raycastTarget = false;    // takes pointer input
    Watched<bool> preserveAspect{false};
    // Drawn flipped top to bottom whenever its turn would show it upside down (a face that turns
    // to look the other way rather than standing on its head). Drawing only: the object's angles
    // and its hit area stay as they are.
    Watched<bool> keepUpright{false};
};

// Triangles in the object's local units, textured or in their vertices' colours only, drawn in
// the object's place in the drawing order (its batches in turn). For shapes that no rectangle
// holds, such as a body bent along a path.
class Mesh : public Component {
  public:
    struct Vertex {
        Vec2 position;
        Color color{};  // multiplies the texture's colour and alpha
        Vec2 uv;        // 0..1 across the picture, v = 0 at its top
    };
    struct Batch {
        Sprite sprite;       // none: the vertices' colours alone
        Vec2 pictureSize{};  // local units the whole picture spans, for rasterising it at its drawn size
        std::vector<Vertex> vertices;
        std::vector<int> indices;  // three per triangle
        // The picture is opaque wherever the triangles take it from: drawn without blending,
        // which the software rasteriser does several times faster.
        bool opaque = false;
    };
    // Walked every frame, with everything above it (Refresh may change the batches in place);
    // batches that came out of it as they were take the last frame's drawing.
    std::vector<Batch> batches;
    bool maskable = true;
    // Runs just before the mesh is drawn, so that a mesh that follows the game's state draws the
    // state the frame's step left. The drawing takes the batches as they are after it.
    virtual void Refresh() {}
};

enum class HAlign : uint8_t { Left, Center, Right };
enum class VAlign : uint8_t { Top, Middle, Bottom };

class Text : public Component {
  public:
    Watched<std::string> text;
    Watched<float> fontSize{48.0f};
    Watched<Color> color{Color{}};
    Watched<HAlign> hAlign{HAlign::Center};
    Watched<VAlign> vAlign{VAlign::Middle};
    Watched<Color> outlineColor{Color::Hex(0x2B2340)};
    Watched<float> outlineWidth{0.0f};  // canvas units; 0: none
    Watched<bool> bold{true};
    Watched<bool> maskable{true};
    // Drawn smaller, keeping its shape, when its lines would not fit the rectangle (a name of
    // the player's own in a label made for a short one); never larger than fontSize.
    Watched<bool> shrinkToFit{false};
    bool raycastTarget = false;
};

// Clips the images and texts below it (those marked maskable) to its rectangle.
class RectMask : public Component {};

// The components that take presses install the engine's pointer router when they are created,
// so that a scene with controls hears the pointer and the core needs no knowledge of the UI.
// A subclass that has an Awake of its own calls this one.
class PointerTarget : public Component {
  public:
    void Awake() override;
    // Whether it takes presses now; one that does not lets them through to what lies below.
    virtual bool TakesPresses() const { return true; }
};

// Takes presses so that what lies under it gets none (an overlay).
class InputBlocker : public PointerTarget {};

// A button fires when a press that began on it is released over it. While pressed it is drawn
// slightly smaller, so that the player sees the press.
class Button : public PointerTarget {
  public:
    std::vector<std::function<void()>> onClick;
    bool interactable = true;
    Watched<float> pressedScale{0.92f};
    bool IsPressed() const { return pressed_; }
    void AddListener(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
    void Click();  // runs the listeners, as a release over the button does
    void SetPressed(bool pressed);

  private:
    bool pressed_ = false;
    Vec3 restScale_{1, 1, 1};
};

// Keys that press controls. The topmost shown object that has key bindings or blocks presses (a
// popup over its screen, an ad over everything, an overlay) takes the keys pressed this frame: a
// key bound there clicks the first of its buttons that is shown and takes presses; other keys do
// nothing, since a cover takes keys as it takes presses. An object scaled flat counts as hidden.
class KeyBindings : public Component {
  public:
    struct Binding {
        Key key;
        Ref<Button> button;
    };
    std::vector<Binding> bindings;

    // Binds each key to the button on the object (which must have one).
    KeyBindings& Bind(std::initializer_list<Key> keys, GameObject* button);
    KeyBindings& Bind(const std::vector<Key>& keys, GameObject* button);
    // Presses what the keys pressed this frame are bound to on the topmost cover; true when a
    // key pressed a button.
    static bool PressKeys(Engine& engine);
    // The topmost shown object that takes the keys (one with key bindings, or that blocks
    // presses), or nullptr.
    static GameObject* TopCover(const Engine& engine);
    // True when a press of the key would press a button on the topmost cover now.
    static bool Binds(Engine& engine, Key key);
};

// Presses bound keys every frame (KeyBindings::PressKeys); one in each scene that binds keys.
class KeyPresser : public Component {
  public:
    void Update() override { KeyBindings::PressKeys(engine()); }
};

// Keeps the children of its object in rows: child i at first + (i % columns, -(i / columns))
// times spacing, so that items made at run time fall into place.
class GridLayout : public Component {
  public:
    int columns = 3;
    Vec2 spacing{100, 100};
    Vec2 first{0, 0};  // the first child's place
    void Update() override;
};

// Positions in canvas units.
struct PointerData {
    Vec2 position;
    Vec2 pressPosition;
};

// A component that receives drags that start on it or on an object below it, and the press and
// release around them (a press released without moving is a tap: no drag steps come between).
class DragHandler : public PointerTarget {
  public:
    virtual void OnPointerDown(const PointerData&) {}
    virtual void OnPointerUp(const PointerData&) {}
    virtual void OnBeginDrag(const PointerData&) {}
    virtual void OnDrag(const PointerData&) {}
    virtual void OnEndDrag(const PointerData&) {}
};

// Hands pointer events to scene objects: the engine's pointer sink, installed by Of().
class PointerRouter : public PointerSink {
  public:
    explicit PointerRouter(Engine& engine) : engine_(engine) {}
    // The router of this engine, installed as its pointer sink on first use.
    static PointerRouter& Of(Engine& engine);
    void HandlePointer(const InputEvent& e) override;
    // The topmost shown object under the point that takes input, or nullptr.
    GameObject* HitTest(Vec2 canvasPoint) const;
    // Movement in canvas units after which a press becomes a drag.
    float dragThreshold = 12;

  private:
    Engine& engine_;
    Ref<GameObject> pressed_;
    Ref<Button> button_;
    Ref<DragHandler> drag_;
    Vec2 pressPosition_{};
    bool down_ = false;
    bool dragging_ = false;
};

// Walks the shown objects in drawing order: parents before children, siblings in order.
void ForEachShownInDrawOrder(const Engine& engine, const std::function<void(GameObject&)>& fn);

// The world rectangle (as min/max) that the masks above an object leave visible; false when
// no mask lies above it.
bool ClipRectFor(const GameObject& object, Vec2& min, Vec2& max);

}  // namespace platform
