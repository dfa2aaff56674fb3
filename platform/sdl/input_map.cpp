// Input translation.
#include "platform/sdl/input_map.h"

namespace platform {

// Turns SDL events into engine input. Handle takes each event: mouse and finger events go through
// the ownership state, so a single pointer reaches the engine at a time, while keys and controller
// buttons are looked up in two tables and pushed as key presses. Positions pass through the view
// and the pixel ratios that SetGeometry stores, so it must run again after a resize or presses
// land by the old layout. The last pushed position is remembered so that Cancel can end a gesture
// without an event of its own.
Key KeyForScancode(SDL_Scancode code) {
    // The digit row and the keypad's digits, 1 to 9 then 0, as SDL numbers them.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (code - SDL_SCANCODE_1));
    // The subtraction relies on SDL and Key both numbering the digits 1 to 9, then 0. The zero key
    // is nine codes after the one key, so it gives Num1 + 9, and the keypad gives the same keys as
    // the digit row.
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_0)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (code - SDL_SCANCODE_KP_1));
    // Scancodes are physical positions, so W, A, S and D stay in the same place on the keyboard
    // under another layout. Keys without a case give Unknown, which Handle drops.
    switch (code) {
        case SDL_SCANCODE_LEFT:
            return Key::Left;
        case SDL_SCANCODE_RIGHT:
            return Key::Right;
        case SDL_SCANCODE_UP:
            return Key::Up;
        case SDL_SCANCODE_DOWN:
            return Key::Down;
        case SDL_SCANCODE_W:
            return Key::W;
        case SDL_SCANCODE_A:
            return Key::A;
        case SDL_SCANCODE_S:
            return Key::S;
        case SDL_SCANCODE_D:
            return Key::D;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER:
            return Key::Enter;
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK:
            return Key::Escape;  // a phone's back key
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_F11:
            return Key::F11;
        case SDL_SCANCODE_R:
            return Key::R;
        case SDL_SCANCODE_H:
            return Key::H;
        case SDL_SCANCODE_Z:
            return Key::Z;
        case SDL_SCANCODE_PAGEUP:
            return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return Key::PageDown;
        case SDL_SCANCODE_Y:
            return Key::Y;
        default:
            return Key::Unknown;
    }
}

// Goes through PadButton, so KeyForPad alone decides which key a button means. Buttons without a
// case, such as the stick clicks, give Unknown and are dropped by Handle.
Key KeyForControllerButton(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return KeyForPad(PadButton::DpadUp);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return KeyForPad(PadButton::DpadDown);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return KeyForPad(PadButton::DpadLeft);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return KeyForPad(PadButton::DpadRight);
        case SDL_CONTROLLER_BUTTON_A:
            return KeyForPad(PadButton::A);
        case SDL_CONTROLLER_BUTTON_START:
            return KeyForPad(PadButton::Start);
        case SDL_CONTROLLER_BUTTON_B:
            return KeyForPad(PadButton::B);
        case SDL_CONTROLLER_BUTTON_BACK:
            return KeyForPad(PadButton::Back);
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return KeyForPad(PadButton::LeftShoulder);
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return KeyForPad(PadButton::RightShoulder);
        default:
            return Key::Unknown;
    }
}

// The ratios turn mouse coordinates into output pixels: a window 540 wide with 1080 pixels of
// output gives 2. A zero window size gives 1 instead of a division by zero.
void InputMapper::SetGeometry(const CanvasView& view, int windowWidth, int windowHeight) {
    view_ = view;
    pixelsPerPointX_ = windowWidth > 0 ? static_cast<float>(view.outputWidth) / windowWidth : 1;
    pixelsPerPointY_ = windowHeight > 0 ? static_cast<float>(view.outputHeight) / windowHeight : 1;
}

// With a 540 x 960 window over 1080 x 1920 pixels, the mouse at (270, 480) becomes pixel (540,
// 960) and canvas (0, 0), the centre. Nothing is clamped, so a press on the letterbox gives a
// point outside the canvas.
Vec2 InputMapper::WindowToCanvas(float x, float y) const {
    return view_.ToCanvas({x * pixelsPerPointX_, y * pixelsPerPointY_});
}

// Does nothing unless a pointer is held. Once the owner is None, the late release of the same
// button or finger fails the owner checks in Handle, so no PointerUp follows the cancel.
void InputMapper::Cancel(Engine& engine) {
    if (owner_ == Owner::None) return;
    owner_ = Owner::None;
    engine.PushInput({InputEvent::Kind::PointerCancel, last_});
}

// A press held by the mouse carries on.
void InputMapper::CancelTouch(Engine& engine) {
    if (owner_ == Owner::Finger) Cancel(engine);
}

bool InputMapper::Handle(const SDL_Event& e, Engine& engine) {
    // Every pointer event from Handle passes here, which keeps last_ current for Cancel.
    auto push = [&](InputEvent::Kind kind, Vec2 p) {
        last_ = p;
        engine.PushInput({kind, p});
        return true;
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Touches arrive as finger events; SDL's mouse copies of them would press twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            // A click while a finger holds the pointer is dropped, and its release too, since the
            // owner is not Mouse by then.
            if (owner_ != Owner::None) return false;
            owner_ = Owner::Mouse;
            return push(InputEvent::Kind::PointerDown, WindowToCanvas(e.button.x, e.button.y));
        case SDL_MOUSEMOTION:
            // Movement without a held button is not passed on.
            if (e.motion.which == SDL_TOUCH_MOUSEID || owner_ != Owner::Mouse) return false;
            return push(InputEvent::Kind::PointerMove, WindowToCanvas(e.motion.x, e.motion.y));
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            // The press may have been refused or cancelled; a release without its press must not
            // reach the engine.
            if (owner_ != Owner::Mouse) return false;
            owner_ = Owner::None;
            return push(InputEvent::Kind::PointerUp, WindowToCanvas(e.button.x, e.button.y));
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window.
            Vec2 p = view_.ToCanvas({e.tfinger.x * view_.outputWidth, e.tfinger.y * view_.outputHeight});
            if (e.type == SDL_FINGERDOWN) {
                // A held mouse button keeps the pointer; only a finger gives way to a newer
                // finger.
                if (owner_ == Owner::Mouse) return false;
                // A new finger takes the pointer: the gesture of one resting elsewhere ends
                // without effect, and the new finger's tap presses what it lands on.
                if (owner_ == Owner::Finger) Cancel(engine);
                owner_ = Owner::Finger;
                // The id tells this finger's later events from those of others still on the
                // screen.
                finger_ = e.tfinger.fingerId;
                return push(InputEvent::Kind::PointerDown, p);
            }
            // Finger 1 down, then finger 2 down pushes down, cancel, down. Finger 1 may still move
            // and lift, but its id no longer matches, so only finger 2 ends the gesture.
            if (owner_ != Owner::Finger || e.tfinger.fingerId != finger_) return false;
            if (e.type == SDL_FINGERMOTION) return push(InputEvent::Kind::PointerMove, p);
            owner_ = Owner::None;
            return push(InputEvent::Kind::PointerUp, p);
        }
        case SDL_KEYDOWN: {
            if (e.key.repeat) return false;  // "pressed this frame" means newly pressed
            Key k = KeyForScancode(e.key.keysym.scancode);
            if (k == Key::Unknown) return false;
            // Key events carry no position and leave last_ alone. Key releases fall to the default
            // case, so the engine is told of presses only.
            InputEvent ev{InputEvent::Kind::KeyDown, {}, k};
            engine.PushInput(ev);
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN: {
            Key k = KeyForControllerButton(e.cbutton.button);
            if (k == Key::Unknown) return false;
            InputEvent ev{InputEvent::Kind::KeyDown, {}, k};
            engine.PushInput(ev);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace platform
