// Level text through the game's entry check, the solver's reader (they must agree), the builder and
// a few moves on the real headless scene.
#include <cstdlib>

#include "board/worm_manager.h"
#include "levels/data_map.h"
#include "levels/info_player.h"
#include "levels/map_manager.h"
#include "tests/fuzz/fuzz_support.h"
#include "wriggle_solver/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::Game game(fuzz::ShippedLevels());
    std::string text = fuzz::Text(data, size);
    LevelTextCheck check = CheckLevelText(text);
    solver::LevelText solved = solver::ReadLevelText(text);
    // A text whose every record the solver reads as well-formed is one the game takes.
    bool wellFormed = solved.error.empty();
    for (auto& r : solved.records) wellFormed &= !r.malformed;
    if (wellFormed && !check.readable) std::abort();
    if (!check.readable) return 0;

    MapManager& map = *MapManager::instance;
    map.txtDataMap = text;
    map.ReadDataMap();
    if (static_cast<int>(map.dataMaps.size()) != check.records) std::abort();
    static const char* kMoves[] = {"MoveRight", "MoveUp", "MoveLeft", "MoveDown"};
    for (int level = 0; level < std::min(check.records, 3); ++level) {
        InfoPlayer::LevelNow = level;
        map.CreateFromData();
        game.Frames(1);
        for (size_t m = 0; m < 4 && map.isGamePlay; ++m) {
            game.Tap(kMoves[(m + static_cast<size_t>(level) + size) % 4]);
            game.Frames(20);
        }
    }
    return 0;
}
