// Animator controllers and the animator component.
#include "platform/anim/animator.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/json/files.h"
#include "platform/json/record.h"

namespace platform {

namespace {
// Turns controller JSON into state tables shared through a cache keyed by asset path, and plays
// one of them on an Image as a small state machine. Parse checks the initial state and the targets
// of next, triggers and bools up front, which is why playback can look states up with at().
// SetController, triggers, bools and the end of a state all go through Enter, which resets the
// playback fields and shows frame 0. Update then moves through the frames on the scaled clock and
// ShowFrame puts the current sprite on the image.
std::map<std::string, std::shared_ptr<const AnimatorController>> g_controllers;
}

// A failed read or parse throws before the cache is written, so a later call with the same path
// tries the file again.
std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& path) {
    auto it = g_controllers.find(path);
    if (it != g_controllers.end()) return it->second;
    std::string full = AssetPath(path), error;
    auto text = ReadTextFile(full, &error);
    if (!text) throw std::runtime_error("animator controller " + error);
    auto c = Parse(*text, full);
    // Parse creates the object as non-const, which makes casting const away legal here. It is done
    // before the controller is shared through the cache.
    std::const_pointer_cast<AnimatorController>(c)->path = path;
    g_controllers[path] = c;
    return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(const std::string& text,
                                                                    const std::string& name) {
    std::string error;
    auto j = ParseJson(text, &error);
    if (!j) throw std::runtime_error("animator controller " + name + ": " + error);
    auto fail = [&](const std::string& why) {
        return std::runtime_error("animator controller " + name + ": " + why);
    };
    auto c = std::make_shared<AnimatorController>();
    try {
        if (!j->contains("states") || !(*j)["states"].is_object()) throw fail("no \"states\" object");
        for (auto& [sname, s] : (*j)["states"].items()) {
            AnimationState st;
            st.name = sname;
            if (!s.contains("frames") || !s["frames"].is_array() || s["frames"].empty())
                throw fail("state \"" + sname + "\" has no frames");
            for (auto& f : s["frames"]) st.frames.push_back(SpriteCache::Load(f.get<std::string>()));
            float fps = s.value("fps", 8.0f);
            if (s.contains("durations")) {
                for (auto& d : s["durations"]) st.durations.push_back(d.get<float>());
                if (st.durations.size() != st.frames.size())
                    throw fail("state \"" + sname + "\": durations and frames differ in count");
            } else {
                // Checked only when fps is used: explicit durations make it irrelevant. The
                // default of 8 gives 1 / 8 = 0.125 s a frame.
                if (fps <= 0) throw fail("state \"" + sname + "\": fps must be above 0");
                st.durations.assign(st.frames.size(), 1.0f / fps);
            }
            st.loop = s.value("loop", true);
            st.next = s.value("next", std::string());
            st.hold = s.value("hold", false);
            st.final = s.value("final", false);
            c->states[sname] = std::move(st);
        }
        c->initial = j->value("initial", std::string());
        if (!c->states.count(c->initial)) throw fail("initial state \"" + c->initial + "\" is not a state");
        auto known = [&](const std::string& s, const std::string& where) {
            if (!c->states.count(s)) throw fail(where + " names an unknown state \"" + s + "\"");
        };
        // This waits until the whole state table is read, since a state may name one that comes
        // later in the file.
        for (auto& [sname, st] : c->states)
            if (!st.next.empty()) known(st.next, "state \"" + sname + "\" next");
        if (j->contains("triggers"))
            for (auto& [t, s] : (*j)["triggers"].items()) {
                c->triggers[t] = s.get<std::string>();
                known(c->triggers[t], "trigger \"" + t + "\"");
            }
        if (j->contains("bools"))
            for (auto& [b, r] : (*j)["bools"].items()) {
                BoolRule rule;
                // at() throws on a missing key, and the catch below turns that into an error
                // naming the controller.
                rule.onTrue = r.at("true").get<std::string>();
                rule.onFalse = r.at("false").get<std::string>();
                known(rule.onTrue, "bool \"" + b + "\"");
                known(rule.onFalse, "bool \"" + b + "\"");
                if (r.contains("when"))
                    for (auto& w : r["when"]) rule.when.push_back(w.get<std::string>());
                c->bools[b] = std::move(rule);
            }
    } catch (const nlohmann::json::exception& e) {
        throw fail(e.what());
    }
    return c;
}

// A null controller leaves the last sprite on the image, and Update then does nothing. The held
// trigger is reset here as well because Enter is not reached in that case.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    bools_.clear();
    heldTrigger_.reset();
    if (controller_) Enter(controller_->initial);
}

// Entering the state already playing restarts it from its first frame.
void Animator::Enter(const std::string& state) {
    state_ = state;
    frame_ = 0;
    frameTime_ = 0;
    ended_ = false;
    heldTrigger_.reset();
    ShowFrame();
}

void Animator::ShowFrame() {
    if (!controller_) return;
    auto it = controller_->states.find(state_);
    if (it == controller_->states.end()) return;
    if (auto* img = gameObject().GetComponent<Image>()) {
        // The index is in range because Parse refuses a state without frames, Enter starts at 0
        // and Update steps within the count.
        img->sprite = it->second.frames[frame_];
        if (dressFrame) dressFrame(*img);
    }
}

void Animator::SetTrigger(const std::string& name) {
    // Recorded before the checks, so ignored triggers appear in the history too.
    history.push_back(name);
    if (!controller_) return;
    auto t = controller_->triggers.find(name);
    if (t == controller_->triggers.end()) return;
    const AnimationState& cur = controller_->states.at(state_);
    if (cur.final) return;
    // Once the one-shot has ended, ended_ is true and a trigger is taken at once instead of being
    // held.
    if (!cur.loop && cur.hold && !ended_) {
        heldTrigger_ = name;
        return;
    }
    Enter(t->second);
}

// The value is stored even if no rule uses it or the state is final, so GetBool reports it. Rules
// are applied at the moment of the call and are not looked at again when the state changes later.
void Animator::SetBool(const std::string& name, bool value) {
    history.push_back(name + (value ? "=true" : "=false"));
    bools_[name] = value;
    if (!controller_) return;
    auto r = controller_->bools.find(name);
    if (r == controller_->bools.end()) return;
    const AnimationState& cur = controller_->states.at(state_);
    if (cur.final) return;
    const auto& rule = r->second;
    if (value) {
        bool allowed =
            rule.when.empty() || std::find(rule.when.begin(), rule.when.end(), state_) != rule.when.end();
        // Setting true again while in the target state does not restart its animation.
        if (allowed && state_ != rule.onTrue) Enter(rule.onTrue);
    } else if (state_ == rule.onTrue) {
        Enter(rule.onFalse);
    }
}

bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::Update() {
    if (!controller_ || ended_) return;
    const AnimationState& st = controller_->states.at(state_);
    frameTime_ += engine().clock.deltaTime;
    // A long frame can pass several animation frames: with durations of 0.125 s, a delta of 0.3 s
    // moves on two frames and leaves 0.05 s.
    while (frameTime_ >= st.durations[frame_]) {
        frameTime_ -= st.durations[frame_];
        if (frame_ + 1 < static_cast<int>(st.frames.size())) {
            ++frame_;
        } else if (st.loop) {
            frame_ = 0;
        } else {
            ended_ = true;
            // A held trigger wins over next. With neither, the last frame stays and ended_ stops
            // further updates.
            if (heldTrigger_) {
                std::string t = *heldTrigger_;
                Enter(controller_->triggers.at(t));
            } else if (!st.next.empty()) {
                Enter(st.next);
            }
            // st still refers to the state just left, so the loop must not go on with it.
            return;
        }
        ShowFrame();
        // A frame of zero length is shown until the next Update. Without the break, a looping
        // state of such frames would spin here forever.
        if (st.durations[frame_] <= 0) break;
    }
}

}  // namespace platform
