// Cost of one frame of the engine loop with 5,000 scene objects, 500 running tweens and 500
// pending delayed calls.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/tween/tween.h"

using namespace platform;

namespace {

class Ticker : public Component {
public:
    Ticker() { RegisterMethod("Tick", [this] { Invoke("Tick", 5.0f); }); }
    void Update() override { ++updates; }
    long updates = 0;
};

void BM_Frame(benchmark::State& state) {
    Engine e;
    GameObject* root = e.CreateObject("root");
    std::vector<GameObject*> objects;
    for (int i = 0; i < 5000; ++i) {
        // A shallow tree: 50 groups of 99 children, like a board and its screens.
        GameObject* parent = i % 100 == 0 ? root : objects[static_cast<size_t>(i / 100 * 100)];
        GameObject* o = e.CreateObject("o" + std::to_string(i), parent);
        o->SetLocalPosition(Vec3{static_cast<float>(i % 37), static_cast<float>(i % 53), 0});
        objects.push_back(o);
    }
    for (int i = 0; i < 500; ++i) {
        auto* t = objects[static_cast<size_t>(i * 10)]->AddComponent<Ticker>();
        t->Invoke("Tick", 1000.0f + static_cast<float>(i));  // pending for the whole run
        MoveLocal(objects[static_cast<size_t>(i * 10 + 1)], {100, 100, 0}, 2).SetLoops(-1, LoopType::Yoyo);
    }
    e.Step(1.0f / 60);
    for (auto _ : state) e.Step(1.0f / 60);
    state.counters["tweens"] = static_cast<double>(e.Tweens().Count());
    state.counters["calls"] = static_cast<double>(e.PendingCallCount());
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
