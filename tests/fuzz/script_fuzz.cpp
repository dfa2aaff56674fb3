// A script through the runner on the real headless scene, with a frame budget per input.
#include <optional>
#include <sstream>

#include "app/script/script_runner.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

class BudgetHost : public ScriptHost {
  public:
    static constexpr int kFrameBudget = 300;
    explicit BudgetHost(fuzz::Game& g) : game_(g) {}
    void StepFrame() override {
        // A long wait ends the script, as a quit would: the fuzzer's time goes to other scripts.
        if (++frames_ > kFrameBudget) game_.engine.RequestQuit();
        if (!game_.engine.QuitRequested()) game_.Frames(1);
    }
    bool Screenshot(const std::string&, std::string* error) override {
        *error = "no screenshots while fuzzing";
        return false;
    }

  private:
    fuzz::Game& game_;
    int frames_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::optional<fuzz::Game> game;
    // One game serves input after input, as a long session would (building the scene is most of
    // an input's time); one that was asked to quit, by the budget or the script, is built afresh.
    if (!game || game->engine.QuitRequested()) {
        game.reset();
        game.emplace(fuzz::ShippedLevels());
    }
    BudgetHost host(*game);
    std::ostringstream out, err;
    ScriptRunner runner(game->engine, host, out, err, nullptr);
    std::istringstream in(fuzz::Text(data, size));
    runner.Run(in);
    return 0;
}
