// The wriggle executable: registers the scenes and hands over to the runner.
#include <cstdio>
#include <stdexcept>

#include "app/demo/demo_scene.h"
#include "platform/sdl/app_runner.h"

int main(int argc, char** argv) {
    platform::AppOptions options;
    try {
        options = platform::ParseAppOptions(argc, argv);
        if (!options.rest.empty())
            throw std::invalid_argument("unknown argument \"" + options.rest.front() + "\"");
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "wriggle: %s\n%s", e.what(), platform::AppUsage("wriggle").c_str());
        return 2;
    }
    platform::AppSetup setup;
    setup.registerScenes = [](platform::Engine& engine, const platform::AppOptions&) {
        demo::RegisterDemoScene(engine);
    };
    setup.firstScene = demo::kSceneName;
    return platform::RunApp(options, setup);
}
