// The solver's level reader, a short search of every record, the hints of what it found checked by
// the model, and the hint writer over the whole text.
#include <cstdlib>

#include "tests/fuzz/fuzz_support.h"
#include "tool.h"
#include "wriggle_solver/search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = fuzz::Text(data, size);
    solver::LevelText levels = solver::ReadLevelText(text);
    std::map<std::size_t, std::vector<solver::HintStep>> hints;
    for (size_t i = 0; i < levels.records.size() && i < 4; ++i) {
        const auto& r = levels.records[i];
        if (!r.level) continue;
        solver::SearchOptions options;
        options.maxStates = 2000;
        solver::SearchResult result = solver::Solve(*r.level, options);
        if (result.verdict == solver::Verdict::Solvable) {
            hints[i] = solver::HintsFor(*r.level, result.moves);
            if (!solver::CheckHints(*r.level, hints[i]).empty())
                std::abort();  // the engine and the model disagree
        }
        (void)solver::CheckHints(*r.level, r.level->hints);
    }
    std::string written, error;
    if (solver::ReplaceHints(text, hints, &written, &error) && levels.error.empty()) {
        solver::LevelText back = solver::ReadLevelText(written);
        if (!back.error.empty() || back.records.size() != levels.records.size()) std::abort();
    }
    return 0;
}
