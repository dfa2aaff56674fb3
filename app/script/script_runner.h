// The scripted runner: drives the game from a text script, one command a line, and prints the
// game's state as one line of JSON on request. Replays, scenario tests and level authors use it.
#pragma once

#include <functional>

#include <functional>
#include <iosfwd>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"

// What the runner needs from the program around it.
class ScriptHost {
  public:
    virtual ~ScriptHost() = default;
    // Runs one frame of 1/60 s (and shows it, in a window).
    virtual void StepFrame() = 0;
    // Writes the canvas as PNG; false with error set when it cannot.
    virtual bool Screenshot(const std::string& path, std::string* error) = 0;
};

class ScriptRunner {
  public:
    ScriptRunner(platform::Engine& engine, ScriptHost& host, std::ostream& out, std::ostream& err,
                 platform::RecordingAnalytics* analytics);

    // Runs every line; 0 when every command ran, 1 when any failed.
    int Run(std::istream& script);
    // Runs one line (numbered for messages); false when it failed.
    bool RunLine(const std::string& line, int lineNumber);
    // The state as the dump prints it; takes the sounds, analytics and log lines since the last dump.
    nlohmann::json Dump();
    // The shown object a script names: a full path or a '/'-separated tail of one.
    platform::GameObject* FindShown(const std::string& path) const;
    // The worm takes moves and nothing glides, or gameplay is off and the board has come to rest.
    static bool Settled();
    // The board is in play but its screen is hidden (the shop opened during a move, say): hiding
    // stopped its routines, so it cannot come to rest until the screen is shown again.
    static bool BoardHidden();
    // What `settle` does: one frame at a time (frame()) until Settled, at most maxFrames; Hidden
    // at once when the board cannot settle.
    enum class SettleOutcome { Settled, Hidden, TimedOut };
    static SettleOutcome SettleBoard(const std::function<void()>& frame, int maxFrames = kSettleFrames);
    static constexpr int kSettleFrames = 60 * 20;

    static constexpr float kFrame = 1.0f / 60.0f;

  private:
    bool Fail(int line, const std::string& message);
    bool Ads(const std::vector<std::string>& words, const std::string& line, int lineNumber);
    nlohmann::json AdsState() const;
    void Frames(int n);
    platform::Engine& engine_;
    ScriptHost& host_;
    std::ostream& out_;
    std::ostream& err_;
    platform::RecordingAnalytics* analytics_;
};
