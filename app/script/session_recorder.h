// Writes what the player does as a script that replays the session: the frames between inputs
// ("frames N", the frame each input fell on), pointer events and keys. Recorded sessions run
// fixed frames, so the replay's frames are the recording's, input for input.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/core/engine.h"

class SessionRecorder {
  public:
    // framesBefore: the frames a replay has run when its first command comes (a script starts after
    // the scene's first frame); the recording counts from there.
    explicit SessionRecorder(const std::string& path, int64_t framesBefore);
    // An input event as its frame hands it to the game (Engine::SetInputListener).
    void Hear(platform::Engine& e, const platform::InputEvent& ev);
    // The frames up to the end, and a dump.
    void Finish(platform::Engine& e);

  private:
    std::ofstream out_;
    int64_t written_ = 0;
};
