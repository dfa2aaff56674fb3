// The layout check shared by the screens' tests: on a settled screen, no pressable control lies
// over another, and none lies over a text label that is not its own.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace layout_check {

struct Rect {
    float left, bottom, right, top;
};

inline Rect WorldRect(const platform::GameObject& o) {
    platform::Vec2 c[4];
    o.WorldCorners(c);
    Rect r{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const auto& p : c) {
        r.left = std::min(r.left, p.x), r.right = std::max(r.right, p.x);
        r.bottom = std::min(r.bottom, p.y), r.top = std::max(r.top, p.y);
    }
    return r;
}

// Touching edges are no overlap; the slack also forgives rounding in scaled parents.
inline bool Overlap(const Rect& a, const Rect& b) {
    constexpr float kSlack = 1.0f;
    return std::min(a.right, b.right) - std::max(a.left, b.left) > kSlack &&
           std::min(a.top, b.top) - std::max(a.bottom, b.bottom) > kSlack;
}

inline bool IsWithin(const platform::GameObject* o, const platform::GameObject* ancestor) {
    for (; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

inline bool WithinAControl(const platform::GameObject* o) {
    for (; o; o = o->Parent())
        if (o->GetComponent<platform::Button>()) return true;
    return false;
}

// Whether the label lies under a popup or a cover: something drawn after it, not a control nor
// what the label is on, that takes presses at the label's centre (a card, a dim, a blocker).
inline bool Covered(const std::vector<platform::GameObject*>& drawn, size_t at) {
    const platform::GameObject* label = drawn[at];
    platform::Vec2 centre = label->WorldPosition().xy();
    for (size_t i = at + 1; i < drawn.size(); ++i) {
        const platform::GameObject* o = drawn[i];
        auto* img = o->GetComponent<platform::Image>();
        bool blocks = (img && img->raycastTarget) || o->GetComponent<platform::InputBlocker>();
        if (blocks && !IsWithin(label, o) && !WithinAControl(o) && o->ContainsWorldPoint(centre)) return true;
    }
    return false;
}

// Every pair of shown controls, and of a shown control and a shown label not its own, whose
// rectangles overlap. A control counts when a press at its centre reaches it: one under a popup
// or a screen's cover takes no press and is out of the way.
inline std::vector<std::string> Overlaps(platform::Engine& engine) {
    std::vector<platform::GameObject*> controls, labels;
    auto& router = platform::PointerRouter::Of(engine);
    std::vector<platform::GameObject*> drawn;
    platform::ForEachShownInDrawOrder(engine, [&](platform::GameObject& o) { drawn.push_back(&o); });
    for (size_t i = 0; i < drawn.size(); ++i) {
        platform::GameObject* o = drawn[i];
        if (o->GetComponent<platform::Button>() && IsWithin(router.HitTest(o->WorldPosition().xy()), o))
            controls.push_back(o);
        auto* text = o->GetComponent<platform::Text>();
        if (text && !text->text.Value().empty() && !Covered(drawn, i)) labels.push_back(o);
    }
    std::vector<std::string> found;
    for (size_t i = 0; i < controls.size(); ++i) {
        Rect a = WorldRect(*controls[i]);
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (!IsWithin(controls[j], controls[i]) && !IsWithin(controls[i], controls[j]) &&
                Overlap(a, WorldRect(*controls[j])))
                found.push_back(controls[i]->Path() + " over " + controls[j]->Path());
        for (auto* label : labels)
            if (!IsWithin(label, controls[i]) && !IsWithin(controls[i], label) &&
                Overlap(a, WorldRect(*label)))
                found.push_back(controls[i]->Path() + " over the label " + label->Path());
    }
    if (controls.size() < 2) found.push_back("only " + std::to_string(controls.size()) + " controls shown");
    return found;
}

}  // namespace layout_check
