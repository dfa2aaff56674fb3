// Quick result screens. While the game waits to show a result (the crawl into the exit, then the
// win card until its buttons pop up; or the time between a death and the lose card) a press of a
// key, a pad button or the screen jumps ahead to the moment the card's buttons take presses. The
// jump runs the frames the wait would have run, at once (Engine::FastForward), so every step of
// the wait happens once and in its order, and nothing is paid twice or skipped. The press that
// skips is used up; the undo keys still undo (after a death they take the fatal move back).
#pragma once

#include <optional>

#include "platform/core/input.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

class ResultSkip : public platform::Component {
  public:
    static ResultSkip* instance;

    // Over the screens (under the ads), shown while a wait runs: takes the keys, its bindings
    // holding the undo keys. Keys are decided in the frame's per-frame step, where this component
    // runs before the key presser. Presses come earlier, in the input step, so the press covers
    // (SkipPress, on the board and on the win card under its buttons) ask at each press.
    platform::Ref<platform::GameObject> keyCover;

    enum class Wait { None, Win, Lose };
    // The wait running now.
    Wait Current() const;
    // Jumps to the end of the wait running now, if any.
    void Skip();

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

  private:
    bool Live(Wait w) const;
    Wait skipped_ = Wait::None;
    // A confirm pressed after the skip, while the jump had not reached the card: pressed on the
    // card once its buttons are live.
    std::optional<platform::Key> confirm_;
};

// The cover's press: while a wait runs, a press anywhere skips it; otherwise presses go through.
class SkipPress : public platform::DragHandler {
  public:
    bool TakesPresses() const override;
    void OnPointerDown(const platform::PointerData&) override;
};
