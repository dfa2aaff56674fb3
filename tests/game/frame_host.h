// A script host that steps the engine by fixed frames and has no screen to take pictures of.
#pragma once

#include <string>

#include "app/script/script_runner.h"
#include "platform/core/engine.h"

class FrameHost : public ScriptHost {
  public:
    explicit FrameHost(platform::Engine& e) : engine(e) {}
    void StepFrame() override { engine.Step(ScriptRunner::kFrame); }
    bool Screenshot(const std::string&, std::string* error) override {
        *error = "no screen here";
        return false;
    }
    platform::Engine& engine;
};
