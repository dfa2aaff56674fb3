// Internal to the solver: the wriggle-solve command, callable in-process by tests.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "wriggle_solver/model.h"

namespace solver {

// Runs wriggle-solve with its arguments (without the program name). Returns the exit status:
// 0 all well, 1 a level could not be played, solved or checked, 2 bad arguments or a level file
// that breaks the format (not JSON, a record with a missing array or a value out of its limits).
int RunSolveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Rewrites a level text with the hints of the given record indices replaced, keeping every other key
// and value of every record in its order. One record per group of lines, so that a change to one
// level shows as a change to its lines only. Returns false with error set when text is not a JSON
// array.
bool ReplaceHints(std::string_view text, const std::map<std::size_t, std::vector<HintStep>>& hints,
                  std::string* out, std::string* error);

}  // namespace solver
