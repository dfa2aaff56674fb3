// Scene objects, their transforms and components, and weak references to them.
//
// Ownership: a scene owns its root objects, an object owns its children and its components.
// Everything else holds weak references (Ref), which read as empty once the target is gone.
// Destruction is deferred to the end of the frame; until then a destroyed object is hidden and
// IsDestroyed() reads true.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"
#include "platform/time/routine.h"

namespace platform {

class Engine;
class GameObject;
class Component;
namespace internal {
class EngineHooks;
}

// ---- what a drawing of the scene may keep from the last frame
//
// A drawing keeps what it recorded of a subtree while nothing in it changed. Two records say what
// changed. An object's own setters (transform, shown state, order, parent, components) stamp it and
// its ancestors with the current change epoch, so a drawer that started a frame at epoch P knows
// that a subtree stamped at most P is as it drew it. The fields of objects and components that
// drawing reads and that code writes directly (sizes, pictures, colours, texts) are Watched: a
// write of a different value counts in SceneWrites, which no object is named by, and a drawer
// that sees it changed walks the whole scene again.
namespace internal {
inline std::atomic<uint64_t> changeEpoch{1};
inline std::atomic<uint64_t> sceneWrites{0};
inline void NoteSceneWrite() {
    sceneWrites.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace internal

// Writes of a different value to any Watched field, and changes to any scene's list of roots.
inline uint64_t SceneWrites() {
    return internal::sceneWrites.load(std::memory_order_relaxed);
}
// Starts a drawing of the scenes: returns the epoch up to which changes are in it (a change made
// from now on is stamped later).
inline uint64_t BeginChangeEpoch() {
    return internal::changeEpoch.fetch_add(1, std::memory_order_relaxed);
}

// A field that drawing depends on: reads as its value; a write of a different value is counted
// (SceneWrites). Members are read through -> (a picture's through the picture's own ->), and
// changed by writing the whole value.
template <class T>
class Watched {
  public:
    Watched() = default;
    Watched(const T& v) : value_(v) {}
    Watched(T&& v) : value_(std::move(v)) {}
    Watched(const Watched&) = default;
    Watched& operator=(const Watched& o) { return *this = o.value_; }
    Watched& operator=(T v) {
        if (!(value_ == v)) {
            value_ = std::move(v);
            internal::NoteSceneWrite();
        }
        return *this;
    }
    template <class U>
    Watched& operator+=(const U& u) {
        T v = value_;
        v += u;
        return *this = std::move(v);
    }
    template <class U>
    Watched& operator-=(const U& u) {
        T v = value_;
        v -= u;
        return *this = std::move(v);
    }
    operator const T&() const { return value_; }
    const T& Value() const { return value_; }
    decltype(auto) operator->() const {
        if constexpr (requires(const T& v) { v.operator->(); })
            return (value_);
        else
            return &value_;
    }
    decltype(auto) operator*() const requires requires(const T& v) { *v; }
    { return *value_; }
    explicit operator bool() const requires std::is_class_v<T> && requires(const T& v) {
        static_cast<bool>(v);
    }
    { return static_cast<bool>(value_); }
    bool operator==(const Watched& o) const { return value_ == o.value_; }
    template <class U>
        bool operator==(const U& o) const requires(!std::is_same_v<U, Watched>) &&
        requires(const T& v, const U& u) {
        v == u;
    }
    { return value_ == o; }

    template <class Stream>
    friend Stream& operator<<(Stream& out, const Watched& w) requires requires(Stream& s, const T& v) {
        s << v;
    }
    {
        out << w.value_;
        return out;
    }

  private:
    T value_{};
};

// A weak reference to an object or a component.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p)
        : ptr_(p ? std::weak_ptr<T>(std::static_pointer_cast<T>(p->SharedSelf())) : std::weak_ptr<T>()) {}
    Ref(const std::shared_ptr<T>& p) : ptr_(p) {}
    T* get() const { return ptr_.lock().get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return !ptr_.expired(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

  private:
    std::weak_ptr<T> ptr_;
};

// A component: the unit of game behaviour, attached to one scene object.
class Component : public std::enable_shared_from_this<Component> {
  public:
    virtual ~Component() = default;

    GameObject& gameObject() const { return *object_; }
    Engine& engine() const;
    std::shared_ptr<Component> SharedSelf() { return shared_from_this(); }

    // Steps, called by the engine.
    virtual void Awake() {}     // creation
    virtual void OnEnable() {}  // shown (also at creation when shown)
    virtual void Start() {}     // first frame at which the object is shown, before any Update
    // Every frame while shown. This step of the base class does nothing, and a component whose
    // class has none of its own is not called for it again (so an override never calls it).
    virtual void Update() { hasUpdate_ = false; }
    virtual void OnDisable() {}  // hidden (also at destruction when shown)
    virtual void OnDestroy() {}  // destroyed

    // Delayed calls by method name. Hiding does not cancel them; destruction does.
    void Invoke(const std::string& method, float seconds);
    void CancelInvoke(const std::string& method);
    void CancelInvoke();
    bool IsInvoking(const std::string& method) const;
    // Runs a method by the name it was registered under; an unknown name throws.
    void CallMethod(const std::string& method);

    // Timed routines owned by this component. The first step runs inside StartRoutine.
    // Hiding or destroying the object stops them.
    void StartRoutine(Routine routine);
    void StopAllRoutines();
    int RunningRoutines() const;

  protected:
    // Lists a method that delayed calls may name.
    void RegisterMethod(const std::string& name, std::function<void()> method);

  private:
    friend class GameObject;
    friend class Engine;
    friend class internal::EngineHooks;
    GameObject* object_ = nullptr;
    std::map<std::string, std::function<void()>, std::less<>> methods_;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran more recently than OnDisable
    bool hasUpdate_ = true;       // false once the base class's empty Update ran
    uint64_t created_ = 0;        // the order of creation, which is the order of the frame steps
};

// The number of live instances of a class, kept by a member of each: a pass over the scene that
// looks for them can be skipped while there are none.
template <class T>
class LiveCount {
  public:
    LiveCount() { count_.fetch_add(1, std::memory_order_relaxed); }
    LiveCount(const LiveCount&) : LiveCount() {}
    LiveCount& operator=(const LiveCount&) { return *this; }
    ~LiveCount() { count_.fetch_sub(1, std::memory_order_relaxed); }
    static int Live() { return count_.load(std::memory_order_relaxed); }

  private:
    static inline std::atomic<int> count_{0};
};

// A scene object: name, shown/hidden state, transform, children in sibling order, components.
class GameObject : public std::enable_shared_from_this<GameObject> {
  public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    Engine& engine() const { return *engine_; }
    std::shared_ptr<GameObject> SharedSelf() { return shared_from_this(); }

    // ---- shown / hidden
    bool ActiveSelf() const { return active_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);
    bool IsDestroyed() const { return destroyed_; }

    // ---- hierarchy
    GameObject* Parent() const { return parent_; }
    const std::vector<std::shared_ptr<GameObject>>& Children() const { return children_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    GameObject* Child(int index) const;
    int SiblingIndex() const;
    void SetAsLastSibling();
    // Moves this child to place index among its siblings (drawn after those before it).
    void SetSiblingIndex(int index);
    // Moves this object under another parent (nullptr: the scene root). By default the world
    // position, rotation and scale are kept.
    void SetParent(GameObject* parent, bool keepWorld = true);
    // Finds a descendant by a '/'-separated path of names ("panel/btnHome").
    GameObject* Find(std::string_view path) const;
    // Finds the first descendant (depth first, this object included) with the given name.
    GameObject* FindDeep(std::string_view name);
    std::string Path() const;

    // ---- transform
    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    void SetLocalPosition(Vec2 p) { SetLocalPosition(Vec3(p, 0)); }
    // Local Euler angles in degrees, each normalised to [0, 360).
    Vec3 LocalEuler() const { return localEuler_; }
    void SetLocalEuler(Vec3 e);
    void SetLocalRotationZ(float degrees) { SetLocalEuler({0, 0, degrees}); }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);
    void SetLocalScale(float s) { SetLocalScale(Vec3{s, s, s}); }
    // Drawn mirrored left to right: the y angle is 180.
    bool MirroredX() const;
    bool MirroredY() const;

    Affine2 LocalMatrix() const;
    Affine2 WorldMatrix() const;
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 p);
    float WorldRotationZ() const;
    // Sets the world rotation (a z angle, unmirrored): local angles relative to the parent's.
    void SetWorldEuler(Vec3 e);

    // ---- rectangle: size in local units around the pivot (0.5, 0.5 = centre)
    Watched<Vec2> size{Vec2{0, 0}};
    Watched<Vec2> pivot{Vec2{0.5f, 0.5f}};
    // The four corners of the rectangle in world units.
    void WorldCorners(Vec2 out[4]) const;
    bool ContainsWorldPoint(Vec2 p) const;

    // ---- components
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren() const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->GetComponentsInChildren(out);
    }
    const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

    // ---- changes (see Watched)
    // Stamps this object and its ancestors: what is drawn of it is to be drawn again. Its own
    // setters call it; a component whose drawing changes otherwise (a press) calls it too.
    void MarkChanged();
    // The latest change epoch at which this object or anything below it was stamped.
    uint64_t SubtreeChangedAt() const { return subtreeChangedAt_; }
    // Unique for the life of the program (an address may be taken again by a new object).
    uint64_t Serial() const { return serial_; }
    // Where a drawer keeps what it drew of this object, so that it finds it without a lookup: the
    // drawer's own serial and a place in its records. One drawer at a time holds it; the others
    // keep their own index.
    struct DrawerSlot {
        uint64_t drawer = 0;
        uint32_t index = 0;
    };
    DrawerSlot& Slot() const { return slot_; }

  private:
    friend class Engine;
    void Attach(std::shared_ptr<Component> c);
    void RunEnable();   // shown in the hierarchy: OnEnable of every component below
    void RunDisable();  // hidden in the hierarchy: OnDisable and stop routines below
    void MarkDestroyed();

    Engine* engine_;
    GameObject* parent_ = nullptr;
    std::vector<std::shared_ptr<GameObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
    Vec3 localPosition_{};
    Vec3 localEuler_{};
    Vec3 localScale_{1, 1, 1};
    bool active_ = true;
    bool destroyed_ = false;
    uint64_t subtreeChangedAt_ = 0;
    uint64_t serial_ = 0;
    mutable DrawerSlot slot_;
};

// A template ("prefab"): a named function that builds an object tree under a fresh root.
struct Template {
    std::string name;
    std::function<void(GameObject& root)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

}  // namespace platform
