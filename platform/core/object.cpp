// Scene objects: hierarchy, shown state, transforms and component steps.
#include "platform/core/object.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/engine_internal.h"
#include "platform/tween/tween.h"

namespace platform {

using internal::EngineHooks;

// ---------------------------------------------------------------- Component

Engine& Component::engine() const {
    return object_->engine();
}

void Component::Invoke(const std::string& method, float seconds) {
    EngineHooks::ScheduleCall(engine(), this, method, seconds);
}
void Component::CancelInvoke(const std::string& method) {
    EngineHooks::CancelCalls(engine(), this, &method);
}
void Component::CancelInvoke() {
    EngineHooks::CancelCalls(engine(), this, nullptr);
}
bool Component::IsInvoking(const std::string& method) const {
    return EngineHooks::HasCall(engine(), this, method);
}

void Component::CallMethod(const std::string& method) {
    auto it = methods_.find(method);
    // An unknown name must not get past this branch: the throw keeps it->second below from reading
    // the end of the map.
    if (it == methods_.end())
        EngineHooks::ScheduleCall(engine(), this, method, 0);  // throws, naming the method
    it->second();
}

void Component::StartRoutine(Routine routine) {
    EngineHooks::StartRoutine(engine(), this, std::move(routine));
}
void Component::StopAllRoutines() {
    EngineHooks::StopRoutines(engine(), this);
}
int Component::RunningRoutines() const {
    return EngineHooks::CountRoutines(engine(), this);
}

// Registering a name again replaces the earlier method.
void Component::RegisterMethod(const std::string& name, std::function<void()> method) {
    methods_[name] = std::move(method);
}

// ---------------------------------------------------------------- GameObject

namespace {
std::atomic<uint64_t> g_serials{0};
}

// Serials start at 1. Relaxed order is enough, since the atomic add alone keeps them unique across
// threads.
GameObject::GameObject(Engine& engine, std::string n)
    : name(std::move(n)), engine_(&engine), serial_(g_serials.fetch_add(1, std::memory_order_relaxed) + 1) {
    // A new object counts as changed: if the last drawing began at epoch 7, the current epoch is
    // 8, and 8 is later than what that drawing holds.
    subtreeChangedAt_ = internal::changeEpoch.load(std::memory_order_relaxed);
}

void GameObject::MarkChanged() {
    // Every ancestor is stamped at least as late as its descendants, so the climb stops at the
    // first one already stamped in this epoch.
    const uint64_t now = internal::changeEpoch.load(std::memory_order_relaxed);
    for (GameObject* o = this; o && o->subtreeChangedAt_ != now; o = o->parent_) o->subtreeChangedAt_ = now;
}

void GameObject::SetLocalPosition(Vec3 p) {
    // An equal value is not stamped, so setting the same position every frame does not make the
    // subtree be drawn again.
    if (p == localPosition_) return;
    localPosition_ = p;
    MarkChanged();
}

void GameObject::SetLocalScale(Vec3 s) {
    if (s == localScale_) return;
    localScale_ = s;
    MarkChanged();
}

GameObject::~GameObject() {
    // Children go first, then the components, so that nothing below outlives what it points at.
    children_.clear();
    components_.clear();
}

bool GameObject::ActiveInHierarchy() const {
    // One hidden or destroyed ancestor is enough to hide everything below it.
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_ || o->destroyed_) return false;
    return true;
}

// Steps run only when the state in the hierarchy changes. Under a hidden parent just the flag is
// stored, and the parent's own RunEnable reaches this object later.
void GameObject::SetActive(bool active) {
    if (active == active_) return;
    bool was = ActiveInHierarchy();
    active_ = active;
    MarkChanged();
    bool now = ActiveInHierarchy();
    if (was && !now) RunDisable();
    if (!was && now) RunEnable();
}

void GameObject::RunEnable() {
    EngineHooks::Shown(*engine_);
    // Copies guard against components or children added by the steps themselves.
    auto comps = components_;
    for (auto& c : comps) {
        // Passes over components that have not had Awake yet and those already enabled. The
        // hierarchy is asked again for each one, because an earlier OnEnable may have hidden or
        // destroyed this object.
        if (!c->awoken_ || c->enabledCalled_ || !ActiveInHierarchy()) continue;
        c->enabledCalled_ = true;
        c->OnEnable();
    }
    auto kids = children_;
    // The parent is checked because a step may have moved the child elsewhere after the copy was
    // made.
    for (auto& ch : kids)
        if (ch->active_ && ch->parent_ == this && ActiveInHierarchy()) ch->RunEnable();
}

void GameObject::RunDisable() {
    auto comps = components_;
    for (auto& c : comps) {
        if (c->enabledCalled_) {
            // Cleared before the call, so that a nested hide from within OnDisable does not run
            // the step twice.
            c->enabledCalled_ = false;
            c->OnDisable();
        }
        // Comes after OnDisable, so routines started by that step are stopped too, and also covers
        // components whose OnEnable never ran.
        EngineHooks::StopRoutines(*engine_, c.get());
    }
    auto kids = children_;
    for (auto& ch : kids)
        if (ch->active_ && ch->parent_ == this) ch->RunDisable();
}

void GameObject::MarkDestroyed() {
    // Set first, so that the whole subtree already reads as hidden while the hooks below run. The
    // object stays in its parent's list here; this only marks it and lets go of its calls and
    // tweens.
    destroyed_ = true;
    MarkChanged();
    for (auto& c : components_) EngineHooks::ComponentWillDie(*engine_, c.get());
    engine_->Tweens().Kill(this);
    for (auto& ch : children_) ch->MarkDestroyed();
}

GameObject* GameObject::Child(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[index].get();
}

// A linear search, among the scene's roots when there is no parent; -1 when the object is not in
// the list.
int GameObject::SiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : engine_->Roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::SetAsLastSibling() {
    if (!parent_) {
        // A root goes to the end of the scene's roots (drawn last, on top).
        if (engine_->Roots().empty() || engine_->Roots().back().get() == this) return;
        // A root has no parent to stamp, so the new order is reported as a scene write instead.
        internal::NoteSceneWrite();
        // Keeps the object alive between the detach and the attach, when the list of roots may no
        // longer own it.
        std::shared_ptr<GameObject> self = shared_from_this();
        EngineHooks::DetachRoot(*engine_, this);
        EngineHooks::AttachRoot(*engine_, self);
        return;
    }
    auto& list = parent_->children_;
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    if (it == list.end() || std::next(it) == list.end()) return;
    // The list is the owner, so a second reference is taken before the erase.
    auto self = *it;
    list.erase(it);
    list.push_back(std::move(self));
    parent_->MarkChanged();
}

void GameObject::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    if (it == list.end()) return;
    auto self = *it;
    list.erase(it);
    // The index counts places after the removal. Moving A to 2 in A B C D leaves B C D and then
    // gives B C A D; -1 is clamped to 0, and 99 to 3, the end.
    size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
    list.insert(list.begin() + static_cast<long>(at), std::move(self));
    parent_->MarkChanged();
}

void GameObject::SetParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    // The world values must be read before the links change, since they are computed through the
    // old parent.
    Vec3 worldPos = WorldPosition();
    float worldRot = WorldRotationZ();
    Affine2 world = WorldMatrix();
    bool was = ActiveInHierarchy();

    std::shared_ptr<GameObject> self = shared_from_this();
    if (parent_) {
        // The old parent is stamped while still linked, because its drawing loses this child.
        parent_->MarkChanged();
        auto& list = parent_->children_;
        list.erase(std::remove(list.begin(), list.end(), self), list.end());
    } else {
        EngineHooks::DetachRoot(*engine_, this);
    }
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(self);
    else
        EngineHooks::AttachRoot(*engine_, self);
    // Moved under another parent: its stamp may be later than the new ancestors'.
    MarkChanged();
    if (parent_) parent_->MarkChanged();

    if (keepWorld) {
        SetWorldPosition(worldPos);
        float parentRot = parent_ ? parent_->WorldRotationZ() : 0;
        // Only the difference from the new parent's turn is stored: a world angle of 90 under a
        // parent at 120 gives -30, kept as 330.
        localEuler_.z = NormalizeDegrees(worldRot - parentRot);
        // Scale: the world scale along each axis divided by the new parent's.
        float sx = std::sqrt(world.a * world.a + world.b * world.b);
        float sy = std::sqrt(world.c * world.c + world.d * world.d);
        if (parent_) {
            Affine2 pw = parent_->WorldMatrix();
            float px = std::sqrt(pw.a * pw.a + pw.b * pw.b), py = std::sqrt(pw.c * pw.c + pw.d * pw.d);
            // An axis the new parent scales to zero is left undivided.
            if (px != 0) sx /= px;
            if (py != 0) sy /= py;
        }
        // The lengths above are never negative, so the sign of the old local scale is put back;
        // otherwise a negative scale would lose its flip.
        localScale_.x = std::copysign(sx, localScale_.x);
        localScale_.y = std::copysign(sy, localScale_.y);
        MarkChanged();
    }
    // Steps run last, when parent and transform are settled. A move between two shown parents runs
    // neither.
    bool now = ActiveInHierarchy();
    if (was && !now) RunDisable();
    if (!was && now) RunEnable();
}

// An empty path gives this object itself. Hidden children are found, destroyed ones are not. The
// first child with a matching name is taken without going back, so a second "panel" beside it is
// not searched.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& ch : cur->children_)
            if (!ch->destroyed_ && ch->name == part) {
                next = ch.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        // For "panel/btnHome" the slash is at 5, the part is "panel" and "btnHome" remains;
        // without a slash nothing remains and the loop ends.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

GameObject* GameObject::FindDeep(std::string_view n) {
    if (!destroyed_ && name == n) return this;
    for (auto& ch : children_)
        if (auto* f = ch->FindDeep(n)) return f;
    return nullptr;
}

// Begins with the root's own name, whereas Find begins below the object it is called on.
std::string GameObject::Path() const {
    return parent_ ? parent_->Path() + "/" + name : name;
}

void GameObject::SetLocalEuler(Vec3 e) {
    // Normalised before the comparison, so setting 360 where 0 is stored counts as no change.
    Vec3 n{NormalizeDegrees(e.x), NormalizeDegrees(e.y), NormalizeDegrees(e.z)};
    if (n == localEuler_) return;
    localEuler_ = n;
    MarkChanged();
}

// Half a degree of tolerance: 179.6 counts as mirrored, 179 does not.
static bool Near180(float deg) {
    return std::fabs(deg - 180.0f) < 0.5f;
}
bool GameObject::MirroredX() const {
    return Near180(localEuler_.y);
}
bool GameObject::MirroredY() const {
    return Near180(localEuler_.x);
}

Affine2 GameObject::LocalMatrix() const {
    // Scale, then the turn about z, then the mirrors, then the move.
    float rad = localEuler_.z * 3.14159265358979f / 180.0f;
    float cs = std::cos(rad), sn = std::sin(rad);
    // A half turn about y flips x, and one about x flips y. Other x and y angles have no effect on
    // the matrix.
    float fx = MirroredX() ? -1.0f : 1.0f, fy = MirroredY() ? -1.0f : 1.0f;
    Affine2 m;
    // The mirrors act on the turned result but not on the move. With z = 90 and scale (2, 1), the
    // point (1, 0) goes to (0, 2) before the position is added.
    m.a = fx * cs * localScale_.x;
    m.b = fy * sn * localScale_.x;
    m.c = fx * -sn * localScale_.y;
    m.d = fy * cs * localScale_.y;
    m.tx = localPosition_.x;
    m.ty = localPosition_.y;
    return m;
}

Affine2 GameObject::WorldMatrix() const {
    // Computed anew up to the root on each call; nothing is cached, so no setter has to invalidate
    // it.
    return parent_ ? parent_->WorldMatrix() * LocalMatrix() : LocalMatrix();
}

Vec3 GameObject::WorldPosition() const {
    if (!parent_) return localPosition_;
    Vec2 p = parent_->WorldMatrix().Apply(localPosition_.xy());
    // Depth simply adds up along the parents; their scale does not affect it.
    return {p.x, p.y, parent_->WorldPosition().z + localPosition_.z};
}

void GameObject::SetWorldPosition(Vec3 p) {
    if (!parent_) return SetLocalPosition(p);
    Vec2 l = parent_->WorldMatrix().Inverse().Apply(p.xy());
    SetLocalPosition(Vec3{l.x, l.y, p.z - parent_->WorldPosition().z});
}

float GameObject::WorldRotationZ() const {
    float z = localEuler_.z;
    // Sums the z angles alone: 350 under a parent at 20 gives 10. Mirrors and negative scales are
    // not taken into account.
    return parent_ ? NormalizeDegrees(parent_->WorldRotationZ() + z) : z;
}

void GameObject::SetWorldEuler(Vec3 e) {
    float parentRot = parent_ ? parent_->WorldRotationZ() : 0;
    // Only z is made relative to the parent; x and y are stored as local angles.
    SetLocalEuler({e.x, e.y, e.z - parentRot});
}

void GameObject::WorldCorners(Vec2 out[4]) const {
    Affine2 m = WorldMatrix();
    const Vec2 &pv = pivot, &sz = size;
    // With pivot 0.5 and size 100 by 40 the corners span -50 to 50 and -20 to 20; they go around
    // the rectangle from the low x, low y one.
    float x0 = -pv.x * sz.x, y0 = -pv.y * sz.y;
    float x1 = x0 + sz.x, y1 = y0 + sz.y;
    out[0] = m.Apply({x0, y0});
    out[1] = m.Apply({x1, y0});
    out[2] = m.Apply({x1, y1});
    out[3] = m.Apply({x0, y1});
}

bool GameObject::ContainsWorldPoint(Vec2 p) const {
    // An object scaled flat covers no area (a closed popup takes no press where it would open).
    Affine2 m = WorldMatrix();
    if (m.a * m.d - m.b * m.c == 0) return false;
    Vec2 l = m.Inverse().Apply(p);
    const Vec2 &pv = pivot, &sz = size;
    float x0 = -pv.x * sz.x, y0 = -pv.y * sz.y;
    // Tested in local space, so turned and scaled objects need no special case. The edges count as
    // inside.
    return l.x >= x0 && l.x <= x0 + sz.x && l.y >= y0 && l.y <= y0 + sz.y;
}

void GameObject::Attach(std::shared_ptr<Component> c) {
    // Set before the engine is told, since the component reaches its engine through its object.
    c->object_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    MarkChanged();
    EngineHooks::ComponentAttached(*engine_, raw);
}

}  // namespace platform
