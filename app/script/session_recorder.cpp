// Recording a session as a script.
#include "app/script/session_recorder.h"

#include <stdexcept>

using namespace platform;

SessionRecorder::SessionRecorder(const std::string& path, int64_t framesBefore)
    : out_(path), written_(framesBefore) {
    if (!out_) throw std::runtime_error("cannot write the recording " + path);
    out_.precision(9);  // positions exactly as the game saw them
    out_ << "# a recorded session: replay it with wriggle --script FILE\n";
}

void SessionRecorder::Hear(Engine& e, const InputEvent& ev) {
    const char* kind = nullptr;
    switch (ev.kind) {
        case InputEvent::Kind::PointerDown:
            kind = "down";
            break;
        case InputEvent::Kind::PointerMove:
            kind = "move";
            break;
        case InputEvent::Kind::PointerUp:
            kind = "up";
            break;
        case InputEvent::Kind::PointerCancel:
            kind = "cancel";
            break;
        case InputEvent::Kind::KeyDown:
            break;
        default:
            return;
    }
    // Events reach the game in the frame now running; the gap before it runs first. Frames are
    // counted as stepped: a jump ahead inside a frame replays inside the same frame.
    if (e.FramesStepped() > written_) {
        out_ << "frames " << (e.FramesStepped() - written_) << "\n";
        written_ = e.FramesStepped();
    }
    if (kind)
        out_ << "pointer " << kind << " " << ev.position.x << " " << ev.position.y << "\n";
    else
        out_ << "keydown " << KeyName(ev.key) << "\n";
    out_.flush();
}

void SessionRecorder::Finish(Engine& e) {
    if (e.FramesStepped() > written_) out_ << "frames " << (e.FramesStepped() - written_) << "\n";
    out_ << "dump\n";
}
