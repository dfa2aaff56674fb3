// Cost of one frame of the engine loop with 5,000 scene objects, 500 running tweens and 500
// pending delayed calls.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/engine.h"
#include "platform/store/prefs.h"
#include "platform/tween/tween.h"

using namespace platform;

namespace {

class Ticker : public Component {
  public:
    Ticker() {
        RegisterMethod("Tick", [this] { Invoke("Tick", 5.0f); });
    }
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

// One preference write as the main thread sees it, with the store's folder on disk (the current
// folder, or WRIGGLE_BENCH_DIR): the value changes and goes to the writer; the disk is the writer's.
// A store of the size a long-played game reaches (a start flag per level, skins).
void BM_PrefWriteOnMainThread(benchmark::State& state) {
    const char* where = std::getenv("WRIGGLE_BENCH_DIR");
    std::string tmpl = std::string(where && *where ? where : ".") + "/wriggle-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl.data());
    {
        PrefStore store(dir + "/prefs.json");
        for (int i = 0; i < 200; ++i) store.SetInt("StartLevel" + std::to_string(i), 1);
        store.Flush();
        int gems = 0;
        for (auto _ : state) store.SetInt("GemPlayer", ++gems);
        state.counters["saved"] = static_cast<double>(store.StoredWrites());
        store.Flush();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefWriteOnMainThread)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
