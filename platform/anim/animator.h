// Frame animations driven by named triggers and booleans, read from a controller file.
//
// Controller file (JSON):
//   { "initial": "State",
//     "states": { "State": { "frames": ["path.svg", ...], "fps": 8, "durations": [2.0, 0.1],
//                            "loop": true, "next": "Other", "hold": true, "final": true } },
//     "triggers": { "Trigger": "State" },
//     "bools": { "Bool": { "true": "State", "false": "State", "when": ["State", ...] } } }
// A trigger moves to its state (restarting it); a trigger the controller does not know is
// ignored. A one-shot state with "hold" keeps the latest trigger that arrives while it plays and
// takes it when it ends. A "final" state ignores every parameter.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace platform {

struct AnimationState {
    std::string name;
    std::vector<Sprite> frames;
    std::vector<float> durations;  // seconds per frame
    bool loop = true;
    std::string next;
    bool hold = false;
    bool final = false;
};

struct AnimatorController {
    std::string path;
    std::string initial;
    std::map<std::string, AnimationState> states;
    std::map<std::string, std::string> triggers;
    struct BoolRule {
        std::string onTrue, onFalse;
        std::vector<std::string> when;
    };
    std::map<std::string, BoolRule> bools;

    // Reads a controller file under the assets folder; throws std::runtime_error naming the
    // file and what is wrong. Controllers are cached by path.
    static std::shared_ptr<const AnimatorController> Load(const std::string& path);
    static std::shared_ptr<const AnimatorController> Parse(const std::string& text, const std::string& name);
};

// Plays a controller's states on the image of its object.
class Animator : public Component {
  public:
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& Controller() const { return controller_; }
    void SetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    const std::string& StateName() const { return state_; }
    int FrameIndex() const { return frame_; }
    // The triggers and booleans set so far, in order, for tests ("Head", "HaMom=true", ...).
    std::vector<std::string> history;
    // Called each time a frame is put on the image, to dress it (say, with a variant of the
    // picture for the way the object is turned); none by default.
    std::function<void(Image&)> dressFrame;

    void Update() override;

  private:
    void Enter(const std::string& state);
    void ShowFrame();
    std::shared_ptr<const AnimatorController> controller_;
    std::map<std::string, bool> bools_;
    std::string state_;
    std::optional<std::string> heldTrigger_;
    int frame_ = 0;
    float frameTime_ = 0;
    bool ended_ = false;
};

}  // namespace platform
