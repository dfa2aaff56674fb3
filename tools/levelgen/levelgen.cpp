// wriggle-levelgen: proposes, builds and reports Wriggle levels with the solver.
//
//   wriggle-levelgen propose TEMPLATE [options]
//   wriggle-levelgen propose LEVELS.json --level I [options]
//       Hill-climbs boards from a template picture, or from an existing level, and prints the best
//       candidates as pictures, each with its score, shortest solution, states, dead ends and the
//       mechanics its solution uses.
//   wriggle-levelgen build SOURCE OUT.json [--against LEVELS.json]
//       Turns the level source (pictures grouped in chapters) into the level text, checks every rule
//       of a shipped level set, and with --against that LEVELS.json holds exactly these boards.
//   wriggle-levelgen report LEVELS.json [--source SOURCE] [--csv OUT.csv] [--markdown OUT.md] [--sheet
//   OUT.txt]
//       Solves every level and writes the table of the level set, the chart's figures and an artsheet
//       layout of every board.
//
// See docs/levels.md.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "daily.h"
#include "figures.h"
#include "pictures.h"
#include "wriggle_solver/measures.h"
#include "wriggle_solver/model.h"
#include "wriggle_solver/search.h"

namespace {

using namespace solver;
using namespace levelgen;

using levelgen::Picture;

constexpr int kMaxWidth = 12;
constexpr int kMaxHeight = 16;

// ============================================================================ pictures

Picture Padded(Picture p) {
    std::size_t w = 0;
    for (const auto& row : p) w = std::max(w, row.size());
    for (auto& row : p) row.resize(w, '.');
    return p;
}

Picture Mirrored(Picture p) {
    p = Padded(std::move(p));
    for (auto& row : p) std::reverse(row.begin(), row.end());
    return p;
}

std::string Joined(const Picture& p) {
    std::string s;
    for (const auto& row : p) s += row + "\n";
    return s;
}

std::optional<Level> Build(const Picture& p, std::string* error) {
    return LevelFromPicture(Padded(p), error);
}

using levelgen::Settled;

// ============================================================================ what a solution uses

struct Mechanics {
    int pushes = 0;
    int eats = 0;
    int stoneFalls = 0;  // moves after which some stone lies lower than it was pushed to
    int carries = 0;     // moves after which a stone rests on the worm
    int drops = 0;       // moves after which the worm fell
    int upMoves = 0;

    std::string Text() const {
        std::string s;
        auto add = [&](const char* name, int n) {
            if (n == 0) return;
            if (!s.empty()) s += ", ";
            s += std::string(name) + " " + std::to_string(n);
        };
        add("push", pushes);
        add("eat", eats);
        add("stone falls", stoneFalls);
        add("carry", carries);
        add("drops", drops);
        return s.empty() ? "walk" : s;
    }
};

Mechanics Replay(const Level& level, const std::vector<Move>& moves) {
    Mechanics m;
    Model model(level);
    for (Move move : moves) {
        const Cell target = model.Worm()[0] + Delta(move);
        std::vector<Stone> before = model.Stones();
        const std::size_t apples = model.Apples().size();
        bool pushed = false;
        for (const Stone& s : before)
            if (s.cell == target) pushed = true;
        model.Play(move);
        if (pushed) ++m.pushes;
        if (model.Apples().size() < apples) ++m.eats;
        if (move == Move::Up) ++m.upMoves;
        if (model.Worm()[0].y < target.y && model.GetOutcome() == Outcome::Playing) ++m.drops;
        bool fell = false;
        for (const Stone& s : model.Stones())
            for (const Stone& b : before)
                if (b.id == s.id &&
                    s.cell.y < b.cell.y - (pushed && b.cell == target && move == Move::Down ? 1 : 0))
                    fell = true;
        if (model.Stones().size() < before.size()) fell = true;
        if (fell) ++m.stoneFalls;
        bool carry = false;
        for (const Stone& s : model.Stones())
            for (Cell c : model.Worm())
                if (s.cell == c + Cell{0, 1}) carry = true;
        if (carry) ++m.carries;
    }
    return m;
}

// ============================================================================ judging a board

struct Judgement {
    bool ok = false;
    std::string why;  // when not ok
    SearchResult result;
    Mechanics mechanics;
    Measures measures;  // with a depth score only
    double score = 0;
    bool inWindow = true;  // the best-first count is within --best-first
};

// A stone with nothing right under it hangs in the air until the first move's gravity step.
std::optional<Cell> FloatingStone(const Level& level) {
    auto in = [](const std::vector<Cell>& cells, Cell c) {
        return std::find(cells.begin(), cells.end(), c) != cells.end();
    };
    for (Cell s : level.stones) {
        const Cell below{s.x, s.y - 1};
        if (!in(level.walls, below) && !in(level.stones, below) && !in(level.apples, below) &&
            !in(level.gears, below) && !in(level.worm, below))
            return s;
    }
    return std::nullopt;
}

// Solved, proved to need each idea of needs, and not won with a support list left by another level;
// and, unless allowed, no stone hanging in the air at the start.
Judgement Judge(const Level& level, const std::vector<Idea>& needs, std::uint64_t maxStates, int minMoves,
                int maxMoves = 1 << 30, bool floating = false) {
    Judgement j;
    if (!floating && FloatingStone(level)) {
        j.why = "a stone hangs in the air at the start";
        return j;
    }
    j.result = Solve(level, {.maxStates = maxStates});
    if (j.result.verdict != Verdict::Solvable) {
        j.why = VerdictName(j.result.verdict);
        return j;
    }
    const int moves = static_cast<int>(j.result.moves.size());
    if (moves < minMoves || moves > maxMoves) {
        j.why = std::to_string(moves) + " moves";
        return j;
    }
    const std::vector<HintStep> hints = HintsFor(level, j.result.moves);
    for (std::vector<int> start : {std::vector<int>{0}, std::vector<int>{0, 0}})
        if (!CheckHints(level, hints, start).empty()) {
            j.why = "depends on the support list carried over";
            return j;
        }
    for (Idea idea : needs) {
        const SearchResult without = Solve(level, {.maxStates = maxStates, .forbid = {idea}});
        // A danger is needed when it makes the way longer; an ability when nothing wins without it.
        const bool danger = idea == Idea::Thorns || idea == Idea::ExitRule;
        const bool needed =
            without.verdict == Verdict::Unsolvable ||
            (danger && without.verdict == Verdict::Solvable && without.moves.size() < j.result.moves.size());
        if (!needed) {
            j.why = std::string("does not need ") + IdeaName(idea);
            return j;
        }
    }
    j.mechanics = Replay(level, j.result.moves);
    j.ok = true;
    // Long, wide and full of traps: a dead end is a state where every move is refused or loses.
    j.score = moves + 1.5 * std::log2(static_cast<double>(j.result.states) + 1) +
              0.5 * std::log2(static_cast<double>(j.result.deadEnds) + 1);
    return j;
}

std::string Describe(const Judgement& j) {
    std::ostringstream s;
    s << j.result.moves.size() << " moves " << MovesToLetters(j.result.moves) << ", " << j.result.states
      << " states, " << j.result.deadEnds << " dead ends, " << j.mechanics.Text();
    return s.str();
}

// ============================================================================ propose

std::string Fixed(double v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

constexpr const char* kUsage =
    "usage: wriggle-levelgen propose TEMPLATE|LEVELS.json --level I [--palette CHARS] [--need IDEA]... "
    "[--iterations N]\n"
    "                        [--restarts N] [--keep N] [--seed N] [--max-states N] [--min-moves N]\n"
    "                        [--max-moves N] [--density F] [--clutter F] [--floating]\n"
    "       wriggle-levelgen build SOURCE OUT.json [--against LEVELS.json] [--chapters CHAPTERS.json]\n"
    "       wriggle-levelgen report LEVELS.json [--source SOURCE] [--csv OUT] [--markdown OUT] [--sheet "
    "OUT]\n"
    "                        [--write-digest OUT] [--digest DIGEST [--sample N]] [--known-misses FILE] "
    "[--jobs N]\n"
    "       wriggle-levelgen tidy SOURCE\n";

// A template: its picture, and the options written in it on lines starting with ";!".
Picture ReadPicture(const std::string& path, std::vector<std::string>* options) {
    std::ifstream in(path);
    Picture p;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(";!", 0) == 0) {
            std::istringstream words(line.substr(2));
            for (std::string w; words >> w;) options->push_back(w);
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        p.push_back(line);
    }
    return Padded(p);
}

int Propose(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::vector<std::string> written;
    Picture tmpl;
    if (args[0].size() > 5 && args[0].substr(args[0].size() - 5) == ".json") {
        // Mutation of an existing level: its board is the template, every free or wall cell may change.
        const auto at = std::find(args.begin(), args.end(), "--level");
        const LevelText text = LoadLevelFile(args[0]);
        const std::size_t index =
            at != args.end() && at + 1 != args.end() ? std::stoul(*(at + 1)) : text.records.size();
        if (index >= text.records.size() || !text.records[index].level) {
            std::cerr << args[0] << ": give --level I of a readable record\n";
            return 2;
        }
        tmpl = Padded(Model(*text.records[index].level).Draw());
    } else {
        tmpl = ReadPicture(args[0], &written);
    }
    if (tmpl.empty()) {
        std::cerr << args[0] << ": no template picture\n";
        return 1;
    }
    std::string palette = "#.";
    std::vector<Idea> needs, decide;
    std::uint8_t wantKinds = 0;  // insight kinds the score asks for
    std::pair<std::uint64_t, std::uint64_t> bestFirstRange{0, ~std::uint64_t{0}};
    int iterations = 600, restarts = 4, keep = 6, minMoves = 1, maxMoves = 60;
    bool floating = false;  // may a stone hang in the air at the start
    bool depth = true;      // score by the depth figures (false: by length, states and dead ends)
    double clutter = 0.3;   // score lost per occupied cell that may change
    std::uint64_t maxStates = 400'000, seed = 1;
    double density = 0.35;  // chance that a free cell starts as something other than '.'
    // The template's own options first, so that the command line overrides them.
    std::vector<std::string> all = written;
    all.insert(all.end(), args.begin() + 1, args.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string& a = all[i];
        const std::string v = i + 1 < all.size() ? all[i + 1] : "";
        ++i;
        if (a == "--palette")
            palette = v;
        else if (a == "--need") {
            auto idea = IdeaFromName(v);
            if (!idea) {
                std::cerr << "unknown idea " << v << "\n";
                return 2;
            }
            needs.push_back(*idea);
        } else if (a == "--want-kind") {
            const auto claim = ClaimFromName(v);
            if (!claim || claim->kind != ClaimKind::Kind) {
                std::cerr << "unknown insight kind " << v << "\n";
                return 2;
            }
            wantKinds |= claim->insight;
        } else if (a == "--best-first") {
            const auto colon = v.find(':');
            bestFirstRange = {std::stoull(v.substr(0, colon)), colon == std::string::npos
                                                                   ? ~std::uint64_t{0}
                                                                   : std::stoull(v.substr(colon + 1))};
        } else if (a == "--decide") {
            auto idea = IdeaFromName(v);
            if (!idea) {
                std::cerr << "unknown idea " << v << "\n";
                return 2;
            }
            decide.push_back(*idea);
        } else if (a == "--iterations")
            iterations = std::stoi(v);
        else if (a == "--restarts")
            restarts = std::stoi(v);
        else if (a == "--keep")
            keep = std::stoi(v);
        else if (a == "--seed")
            seed = std::stoull(v);
        else if (a == "--max-states")
            maxStates = std::stoull(v);
        else if (a == "--min-moves")
            minMoves = std::stoi(v);
        else if (a == "--level")
            continue;  // read with the level text above
        else if (a == "--max-moves")
            maxMoves = std::stoi(v);
        else if (a == "--by-length") {
            depth = false;
            --i;  // takes no value
        } else if (a == "--floating") {
            floating = true;
            --i;  // takes no value
        } else if (a == "--density")
            density = std::stod(v);
        else if (a == "--clutter")
            clutter = std::stod(v);
        else {
            std::cerr << "unknown argument " << a << "\n" << kUsage;
            return 2;
        }
    }
    // Cells marked '?' change; without any, every free or wall cell may change.
    std::vector<std::pair<int, int>> free;
    for (int r = 0; r < static_cast<int>(tmpl.size()); ++r)
        for (int c = 0; c < static_cast<int>(tmpl[0].size()); ++c)
            if (tmpl[r][c] == '?') free.push_back({r, c});
    const bool marked = !free.empty();
    if (!marked)
        for (int r = 0; r < static_cast<int>(tmpl.size()); ++r)
            for (int c = 0; c < static_cast<int>(tmpl[0].size()); ++c)
                if (tmpl[r][c] == '.' || tmpl[r][c] == '#') free.push_back({r, c});
    std::string things;  // the palette without '.'
    for (char ch : palette)
        if (ch != '.') things += ch;

    std::mt19937_64 rng(seed);
    auto uniform = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };

    std::map<std::string, std::pair<Judgement, Picture>> best;  // picture text -> judgement
    auto remember = [&](const Picture& p, const Judgement& j) {
        best.emplace(Joined(p), std::make_pair(j, p));
        if (static_cast<int>(best.size()) > keep * 8) {
            auto worst = std::min_element(best.begin(), best.end(), [](const auto& a, const auto& b) {
                return a.second.first.score < b.second.first.score;
            });
            best.erase(worst);
        }
    };
    auto judge = [&](const Picture& p) {
        std::string error;
        auto level = Build(p, &error);
        Judgement j;
        if (!level) return j;
        j = Judge(*level, needs, maxStates, minMoves, maxMoves, floating);
        if (j.ok && depth) {
            // Deep rather than long: the score is the depth figures', and every state must be seen.
            j.measures = Measure(*level, {.maxStates = maxStates});
            if (!j.measures.complete) {
                j.ok = false;
                j.why = "too many states to measure";
                return j;
            }
            j.score = DepthScore(j.measures);
            if (wantKinds & ~j.measures.kinds) j.score -= 15;  // a kind of insight asked for is missing
            if (j.measures.bestFirst < bestFirstRange.first || j.measures.bestFirst > bestFirstRange.second) {
                // Out of the window a place in the set asks for: scored by the distance to it.
                const double at = static_cast<double>(std::max<std::uint64_t>(j.measures.bestFirst, 1));
                const double to =
                    static_cast<double>(j.measures.bestFirst < bestFirstRange.first ? bestFirstRange.first
                                                                                    : bestFirstRange.second);
                j.score -= 20 * std::abs(std::log2(at / to));
                j.inWindow = false;
            }
            for (Idea idea : decide)
                if (!Decides(Solve(*level, {.maxStates = maxStates, .forbid = {idea}}), j.measures.moves,
                             idea)) {
                    j.ok = false;
                    j.why = std::string(IdeaName(idea)) + " does not decide it";
                    return j;
                }
        }
        for (auto [r, c] : free)
            if (p[r][c] != '.') j.score -= clutter;
        return j;
    };
    // Clears every changeable cell that the solution does not need: the same length or longer.
    auto tidy = [&](Picture p, Judgement j) {
        for (bool changed = true; changed;) {
            changed = false;
            for (auto [r, c] : free) {
                if (p[r][c] == '.') continue;
                Picture q = p;
                q[r][c] = '.';
                Judgement k = judge(q);
                // A thing that changes nothing goes; a wall, or any cell when judged by length,
                // goes when the level stays as long and, judged by depth, as deep.
                const bool thing = p[r][c] != '#';
                const bool same = k.ok && k.result.moves.size() == j.result.moves.size();
                if (depth ? (same && (thing || k.score >= j.score))
                          : (k.ok && k.result.moves.size() >= j.result.moves.size())) {
                    p = q;
                    j = k;
                    changed = true;
                }
            }
        }
        return std::make_pair(j, p);
    };

    for (int restart = 0; restart < restarts; ++restart) {
        // Even restarts grow from an empty board, which is most often solvable; odd ones start from a
        // random fill, which reaches boards the climb from empty does not.
        Picture cur = tmpl;
        for (auto [r, c] : free) {
            const bool fill = restart % 2 == 1 && chance(density) && !things.empty();
            if (marked || fill) cur[r][c] = fill ? things[uniform(things.size())] : '.';
        }
        Judgement curJ = judge(cur);
        for (int it = 0; it < iterations; ++it) {
            Picture next = cur;
            const int changes = 1 + static_cast<int>(uniform(3));
            for (int k = 0; k < changes; ++k) {
                auto [r, c] = free[uniform(free.size())];
                next[r][c] = palette[uniform(palette.size())];
            }
            if (!floating) next = Settled(next);
            Judgement nextJ = judge(next);
            const double temperature = 3.0 * (1.0 - static_cast<double>(it) / iterations);
            const bool better =
                nextJ.ok && (!curJ.ok || nextJ.score >= curJ.score - temperature * chance(0.3));
            if (better || (!curJ.ok && !nextJ.ok)) {
                cur = next;
                curJ = nextJ;
                if (curJ.ok) remember(cur, curJ);
            }
        }
    }
    std::vector<std::pair<Judgement, Picture>> list;
    for (auto& [text, jp] : best) list.push_back(jp);
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return a.first.score > b.first.score; });
    if (static_cast<int>(list.size()) > keep) list.resize(static_cast<std::size_t>(keep));
    for (auto& jp : list) jp = tidy(jp.second, jp.first);
    std::set<std::string> printed;
    for (const auto& [j, p] : list) {
        if (!j.inWindow || !printed.insert(Joined(p)).second) continue;
        std::cout << "; score " << std::lround(j.score) << ": " << Describe(j);
        if (depth)
            std::cout << "; kinds " << static_cast<int>(j.measures.kinds) << "; forced "
                      << Fixed(j.measures.forcedShare, 2) << ", traps " << j.measures.trapSteps
                      << ", best-first " << j.measures.bestFirst << " ("
                      << Fixed(j.measures.BestFirstRatio(), 1) << "), run " << j.measures.longestRun
                      << ", reachable " << j.measures.reachable;
        std::cout << "\n" << Joined(p) << "\n";
    }
    if (list.empty()) std::cerr << "no candidate met the conditions\n";
    return list.empty() ? 1 : 0;
}

// ============================================================================ the level source

struct SourceLevel {
    std::string chapter;
    std::string insight;
    std::vector<Idea> needs;
    Picture picture;
    int line = 0;
    std::vector<Claim> claims;  // what the insight says, checked by the report: needs, then claims lines

    std::vector<Claim> AllClaims() const {
        std::vector<Claim> all;
        for (Idea idea : needs) all.push_back({ClaimKind::Needs, idea});
        for (const Claim& c : claims)
            if (std::none_of(all.begin(), all.end(),
                             [&](const Claim& a) { return ClaimName(a) == ClaimName(c); }))
                all.push_back(c);
        return all;
    }
};

// "== Chapter" opens a chapter; "-- insight" opens a level; "needs IDEA..." follows it; then the
// picture's rows up to a blank line. Lines starting with ';' are comments.
std::vector<SourceLevel> ReadSource(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot open";
        return {};
    }
    std::vector<SourceLevel> levels;
    std::string chapter;
    bool inLevel = false;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == ';') continue;
        if (line.rfind("== ", 0) == 0) {
            chapter = line.substr(3);
            inLevel = false;
        } else if (line.rfind("-- ", 0) == 0) {
            levels.push_back({chapter, line.substr(3), {}, {}, n, {}});
            inLevel = true;
        } else if (inLevel && line.rfind("needs ", 0) == 0) {
            std::istringstream words(line.substr(6));
            for (std::string w; words >> w;) {
                auto idea = IdeaFromName(w);
                if (!idea) {
                    *error = path + ":" + std::to_string(n) + ": unknown idea " + w;
                    return {};
                }
                levels.back().needs.push_back(*idea);
            }
        } else if (inLevel && line.rfind("claims ", 0) == 0) {
            std::istringstream words(line.substr(7));
            for (std::string w; words >> w;) {
                auto claim = ClaimFromName(w);
                if (!claim) {
                    *error = path + ":" + std::to_string(n) + ": unknown claim " + w;
                    return {};
                }
                levels.back().claims.push_back(*claim);
            }
        } else if (line.empty()) {
            if (inLevel && !levels.back().picture.empty()) inLevel = false;
        } else if (inLevel) {
            levels.back().picture.push_back(line);
        }
    }
    return levels;
}

std::string BrickJson(int x, int y, int id) {
    return "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) +
           ", \"id\": " + std::to_string(id) + "}";
}

// The boards a level text holds, as the game builds them, compared field by field.
bool SameBoard(const Level& a, const Level& b) {
    return a.id == b.id && a.width == b.width && a.height == b.height && a.walls == b.walls &&
           a.stones == b.stones && a.thorns == b.thorns && a.apples == b.apples && a.gears == b.gears &&
           a.worm == b.worm && a.exit == b.exit;
}

// The chapters file of the game's level selection: each chapter's first level index and name.
std::string ChaptersJson(const std::vector<SourceLevel>& source) {
    std::string out = "[\n";
    bool firstOne = true;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (i > 0 && source[i].chapter == source[i - 1].chapter) continue;
        std::string name;
        for (char ch : source[i].chapter)
            name += ch == '"' || ch == '\\' ? std::string("\\") + ch : std::string(1, ch);
        out += std::string(firstOne ? "" : ",\n") + "  {\"first\": " + std::to_string(i) + ", \"name\": \"" +
               name + "\"}";
        firstOne = false;
    }
    return out + "\n]\n";
}

int BuildSet(std::vector<std::string> args) {
    std::string against, chaptersPath;
    for (std::size_t i = 2; i + 1 < args.size();) {
        if (args[i] == "--against")
            against = args[i + 1];
        else if (args[i] == "--chapters")
            chaptersPath = args[i + 1];
        else
            break;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    }
    if (args.size() != 2) {
        std::cerr << kUsage;
        return 2;
    }
    std::string error;
    const std::vector<SourceLevel> source = ReadSource(args[0], &error);
    if (!error.empty()) {
        std::cerr << error << "\n";
        return 1;
    }
    bool failed = false;
    auto fail = [&](const SourceLevel& s, std::size_t i, const std::string& why) {
        std::cerr << args[0] << ":" << s.line << ": level " << i << " (" << s.insight << "): " << why << "\n";
        failed = true;
    };
    std::map<std::string, std::size_t> seen;
    std::vector<Level> built;
    std::string out = "[\n";
    for (std::size_t i = 0; i < source.size(); ++i) {
        const SourceLevel& s = source[i];
        const Picture p = Padded(s.picture);
        const int h = static_cast<int>(p.size());
        const int w = h ? static_cast<int>(p[0].size()) : 0;
        if (w > kMaxWidth || h > kMaxHeight)
            fail(s, i, "larger than " + std::to_string(kMaxWidth) + " x " + std::to_string(kMaxHeight));
        bool left = false, bottom = false;
        for (int r = 0; r < h; ++r) left = left || p[r][0] != '.';
        for (int c = 0; c < w; ++c) bottom = bottom || (h && p[h - 1][c] != '.');
        if (!left || !bottom || (h && p[0].find_first_not_of('.') == std::string::npos))
            fail(s, i, "the picture has an empty edge row or column");
        for (const Picture& form : {p, Mirrored(p)}) {
            auto [at, fresh] = seen.emplace(Joined(form), i);
            if (!fresh && at->second != i)
                fail(s, i, "the same board as level " + std::to_string(at->second) + " or its mirror");
        }
        const auto pictured = Build(p, &error);
        if (!pictured) {
            fail(s, i, error);
            continue;
        }
        // Bricks row by row from the bottom; the worm last, head first, then the body from the neck.
        // Stones are created in this order, so the level is judged as built from these bricks.
        std::vector<Brick> bricks;
        std::vector<std::string> rows;
        for (int y = 0; y < h; ++y) {
            std::string row;
            for (int x = 0; x < w; ++x) {
                const char ch = p[static_cast<std::size_t>(h - 1 - y)][static_cast<std::size_t>(x)];
                const int id = ch == '#'   ? kBrickWall
                               : ch == 'o' ? kBrickStone
                               : ch == '^' ? kBrickThorn
                               : ch == '@' ? kBrickApple
                               : ch == '*' ? kBrickGear
                               : ch == 'E' ? kBrickExit
                                           : 0;
                if (!id) continue;
                bricks.push_back({x, y, id});
                row += (row.empty() ? "" : ", ") + BrickJson(x, y, id);
            }
            if (!row.empty()) rows.push_back(row);
        }
        std::string worm;
        for (std::size_t k = 0; k < pictured->worm.size(); ++k) {
            const Cell c = pictured->worm[k];
            bricks.push_back({c.x, c.y, k ? kBrickBody : kBrickHead});
            worm += (k ? ", " : "") + BrickJson(c.x, c.y, k ? kBrickBody : kBrickHead);
        }
        rows.push_back(worm);
        auto level = BuildLevel(bricks, &error);
        if (!level) {
            fail(s, i, error);
            continue;
        }
        level->id = static_cast<int>(i) + 1;
        level->width = w;
        level->height = h;
        built.push_back(*level);
        const Judgement j = Judge(*level, s.needs, SearchOptions{}.maxStates, 2, 1 << 30, false);
        if (!j.ok) {
            fail(s, i, j.why);
            continue;
        }
        std::cerr << "level " << i << ": " << Describe(j) << "\n";
        out += "  {\"id\": " + std::to_string(i + 1) + ", \"width\": " + std::to_string(w) +
               ", \"height\": " + std::to_string(h) + ",\n   \"bricks\": [\n";
        for (std::size_t r = 0; r < rows.size(); ++r)
            out += "     " + rows[r] + (r + 1 < rows.size() ? ",\n" : "],\n");
        out += "   \"hints\": []}";
        out += i + 1 < source.size() ? ",\n" : "\n";
    }
    out += "]\n";
    if (failed) return 1;
    if (!chaptersPath.empty()) {
        // With --against the shipped chapters must be the source's; else they are written.
        if (!against.empty()) {
            std::ifstream in(chaptersPath, std::ios::binary);
            std::stringstream shipped;
            shipped << in.rdbuf();
            if (shipped.str() != ChaptersJson(source)) {
                std::cerr << chaptersPath << ": not the chapters of the source\n";
                return 1;
            }
        } else {
            std::ofstream file(chaptersPath, std::ios::binary | std::ios::trunc);
            file << ChaptersJson(source);
        }
    }
    if (!against.empty()) {
        // The shipped level text must hold exactly these boards, in this order.
        const std::string& shippedPath = against;
        const LevelText shipped = LoadLevelFile(shippedPath);
        if (!shipped.error.empty() || shipped.records.size() != built.size()) {
            std::cerr << shippedPath << ": " << shipped.records.size() << " records, the source has "
                      << built.size() << " levels " << shipped.error << "\n";
            return 1;
        }
        for (std::size_t i = 0; i < built.size(); ++i)
            if (!shipped.records[i].level || !SameBoard(*shipped.records[i].level, built[i])) {
                std::cerr << shippedPath << ": record " << i << " is not the board of the source's level "
                          << i << " (" << source[i].insight << ")\n";
                failed = true;
            }
        if (failed) return 1;
    }
    // The solver's own writer then lays the records out and fills in the hints.
    std::ofstream file(args[1], std::ios::binary | std::ios::trunc);
    file << out;
    return file ? 0 : 1;
}

// ============================================================================ report

std::string ElementNames(const Level& l) {
    std::string s;
    auto add = [&](const char* name, std::size_t n) {
        if (!n) return;
        if (!s.empty()) s += ", ";
        s += std::to_string(n) + " " + name;
    };
    add("stones", l.stones.size());
    add("apples", l.apples.size());
    add("thorns", l.thorns.size());
    add("gears", l.gears.size());
    return s.empty() ? "-" : s;
}

// One artsheet layout command per board piece; boards side by side, COLS to a row, each in a
// 12 x 16 frame.
void SheetBoard(const Level& l, int originCol, int originRow, std::ostream& out) {
    const int frameH = kMaxHeight, frameW = kMaxWidth;
    const int ox = originCol + (frameW - l.width) / 2;
    const int oy = originRow + (frameH - l.height);  // boards stand on the frame's floor
    auto at = [&](Cell c, std::string_view pic, const std::string& extra = "", float rise = 0) {
        out << "put " << ox + c.x << " " << static_cast<float>(oy + (l.height - 1 - c.y)) - rise << " " << pic
            << extra << "\n";
    };
    auto isWall = [&](Cell c) { return std::find(l.walls.begin(), l.walls.end(), c) != l.walls.end(); };
    for (Cell c : l.walls)
        at(c, isWall(c + Cell{0, 1}) ? "art/board/ground_fill.svg" : "art/board/ground_top.svg");
    for (Cell c : l.stones) at(c, "art/board/stone.svg");
    for (Cell c : l.thorns) at(c, "art/board/thorn.svg");
    // A kind's still picture over its art, as the game draws it: the gear's blade under its mount.
    const rules::Kind& gear = rules::KindOf(rules::Brick::Gear);
    for (Cell c : l.gears) {
        at(c, gear.art);
        at(c, gear.over, "", gear.overRise);
    }
    for (Cell c : l.apples) at(c, "art/board/apple.svg");
    if (l.exit) at(*l.exit, "art/board/exit.svg");
    // Clockwise rotation that turns a picture facing right to face direction d.
    auto rot = [](Cell d) { return d.x > 0 ? 0 : d.x < 0 ? 180 : d.y > 0 ? 270 : 90; };
    const auto& wm = l.worm;
    for (std::size_t i = 0; i < wm.size(); ++i) {
        if (i == 0) {
            at(wm[0], "skins/default/head_idle.svg",
               " " + std::to_string(rot({wm[0].x - wm[1].x, wm[0].y - wm[1].y})));
        } else if (i + 1 == wm.size()) {
            const Cell d{wm[i - 1].x - wm[i].x, wm[i - 1].y - wm[i].y};
            at(wm[i], std::string("skins/default/tail_") + (i % 2 ? "dark" : "light") + ".svg",
               " " + std::to_string(rot(d)));
        } else {
            const Cell u{wm[i - 1].x - wm[i].x, wm[i - 1].y - wm[i].y};  // toward the head
            const Cell v{wm[i].x - wm[i + 1].x, wm[i].y - wm[i + 1].y};  // travel into this one
            const std::string shade = i % 2 ? "dark" : "light";
            if (u == v) {
                at(wm[i], "skins/default/body_straight_" + shade + ".svg", " " + std::to_string(rot(u)));
            } else {
                // The corner picture joins its left edge to its top edge at rest; pick the turn that
                // joins the side facing the segment behind to the side facing the one ahead.
                const Cell back{-v.x, -v.y};
                auto side = [](Cell d) { return d.x < 0 ? 0 : d.y > 0 ? 1 : d.x > 0 ? 2 : 3; };  // L T R B
                const int a = side(back), b = side(u);
                // Rotations (clockwise) take L,T -> T,R -> R,B -> B,L.
                int r = 0;
                for (int k = 0; k < 4; ++k)
                    if ((a == k && b == (k + 1) % 4) || (b == k && a == (k + 1) % 4)) r = k * 90;
                at(wm[i], "skins/default/body_corner_" + shade + ".svg", " " + std::to_string(r));
            }
        }
    }
}

// "3 unsolvable, 2 longer, 1 shorter", by what taking each thing away does.
std::string RemovalText(const std::vector<Removal>& removals) {
    std::map<Effect, int> count;
    for (const Removal& r : removals) ++count[r.effect];
    std::string s;
    for (Effect e : {Effect::Unsolvable, Effect::Longer, Effect::Shorter, Effect::Nothing, Effect::Unknown})
        if (count[e]) s += (s.empty() ? "" : ", ") + std::to_string(count[e]) + " " + EffectName(e);
    return s.empty() ? "-" : s;
}

// The figures of one level the digest line was written for, against a fresh measure of the board:
// empty when they agree.
std::string Disagreement(const Level& level, const LevelFigures& kept, bool removals) {
    const Measures fresh = Measure(level);
    const Measures& k = kept.measures;
    std::string s;
    auto differ = [&](const char* what, auto a, auto b) {
        if (a != b)
            s += std::string(s.empty() ? "" : ", ") + what + " " + std::to_string(b) + " kept, " +
                 std::to_string(a) + " measured";
    };
    differ("moves", fresh.moves, k.moves);
    differ("reachable", fresh.reachable, k.reachable);
    differ("forced", fresh.forcedSteps, k.forcedSteps);
    differ("traps", fresh.trapSteps, k.trapSteps);
    differ("best-first", fresh.bestFirst, k.bestFirst);
    differ("run", fresh.longestRun, k.longestRun);
    differ("kinds", fresh.kinds, k.kinds);
    if (fresh.solution != k.solution) s += std::string(s.empty() ? "" : ", ") + "another solution";
    if (removals) {
        const std::vector<Removal> r = Removals(level, fresh.moves);
        differ("removed things", r.size(), kept.removals.size());
        for (std::size_t i = 0; i < std::min(r.size(), kept.removals.size()); ++i)
            if (r[i].effect != kept.removals[i].effect || !(r[i].cell == kept.removals[i].cell))
                s += std::string(s.empty() ? "" : ", ") + "removing the " + r[i].kind + " at " +
                     std::to_string(r[i].cell.x) + "," + std::to_string(r[i].cell.y) + " is " +
                     EffectName(r[i].effect);
    }
    return s;
}

int Report(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::string csvPath, mdPath, sheetPath, sourcePath, digestPath, writeDigestPath, knownPath;
    int jobs = 6, sample = 0;
    for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--source")
            sourcePath = args[i + 1];
        else if (args[i] == "--csv")
            csvPath = args[i + 1];
        else if (args[i] == "--markdown")
            mdPath = args[i + 1];
        else if (args[i] == "--sheet")
            sheetPath = args[i + 1];
        else if (args[i] == "--digest")
            digestPath = args[i + 1];
        else if (args[i] == "--write-digest")
            writeDigestPath = args[i + 1];
        else if (args[i] == "--jobs")
            jobs = std::max(1, std::stoi(args[i + 1]));
        else if (args[i] == "--known-misses")
            knownPath = args[i + 1];
        else if (args[i] == "--sample")
            sample = std::stoi(args[i + 1]);
        else {
            std::cerr << kUsage;
            return 2;
        }
    }
    const LevelText text = LoadLevelFile(args[0]);
    if (!text.error.empty()) {
        std::cerr << args[0] << ": " << text.error << "\n";
        return 1;
    }
    std::vector<SourceLevel> source;
    if (!sourcePath.empty()) {
        std::string error;
        source = ReadSource(sourcePath, &error);
        if (!error.empty()) {
            std::cerr << error << "\n";
            return 1;
        }
    }
    const int n = static_cast<int>(text.records.size());
    std::vector<Level> levels;
    for (int i = 0; i < n; ++i) {
        const auto& rec = text.records[static_cast<std::size_t>(i)];
        if (!rec.level) {
            std::cerr << args[0] << ": record " << i << ": " << rec.error << "\n";
            return 1;
        }
        levels.push_back(*rec.level);
    }
    const SetShape shape{.offered = n - 1};
    auto claimsOf = [&](int i) {
        return i < static_cast<int>(source.size()) ? source[static_cast<std::size_t>(i)].AllClaims()
                                                   : std::vector<Claim>{};
    };
    auto isLate = [&](int i) { return i + 1 >= shape.lateFrom && i + 1 <= shape.offered; };

    std::vector<LevelFigures> figures(static_cast<std::size_t>(n));
    bool failed = false;
    if (!digestPath.empty()) {
        // The kept figures, for these very boards and claims; a sample is measured again.
        std::ifstream in(digestPath);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#') lines.push_back(line);
        if (static_cast<int>(lines.size()) != n) {
            std::cerr << digestPath << ": " << lines.size() << " levels, the level text has " << n
                      << ": write it again with --write-digest\n";
            return 1;
        }
        for (int i = 0; i < n; ++i) {
            std::string fp;
            LevelFigures& f = figures[static_cast<std::size_t>(i)];
            if (!ParseDigestLine(lines[static_cast<std::size_t>(i)], &fp, &f)) {
                std::cerr << digestPath << ": line of level " << i + 1 << " is not a digest line\n";
                return 1;
            }
            std::string claims, kept;
            for (const Claim& c : claimsOf(i)) claims += ClaimName(c) + ";";
            for (const auto& c : f.claims) kept += ClaimName(c.claim) + ";";
            if (fp != BoardFingerprint(levels[static_cast<std::size_t>(i)]) || claims != kept ||
                (isLate(i) && f.decides.size() != std::size(kMixedIdeas))) {
                std::cerr << digestPath << ": level " << i + 1
                          << " is not the board or the claims it was written for: write it again with "
                             "--write-digest\n";
                failed = true;
            }
        }
        if (failed) return 1;
        // Every sample-th level is measured again, and every other one of those its removals too.
        if (sample > 0) {
            std::atomic<int> next{0};
            std::vector<std::string> wrong(static_cast<std::size_t>(n));
            std::vector<std::thread> pool;
            for (int t = 0; t < jobs; ++t)
                pool.emplace_back([&] {
                    for (int i; (i = next++) < n;) {
                        if (i % sample != 0) continue;
                        const auto u = static_cast<std::size_t>(i);
                        wrong[u] = Disagreement(levels[u], figures[u], i % (2 * sample) == 0);
                    }
                });
            for (auto& t : pool) t.join();
            for (int i = 0; i < n; ++i)
                if (!wrong[static_cast<std::size_t>(i)].empty()) {
                    std::cerr << digestPath << ": level " << i + 1 << ": "
                              << wrong[static_cast<std::size_t>(i)]
                              << ": write it again with --write-digest\n";
                    failed = true;
                }
            if (failed) return 1;
        }
    } else {
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < jobs; ++t)
            pool.emplace_back([&] {
                for (int i; (i = next++) < n;) {
                    const auto u = static_cast<std::size_t>(i);
                    figures[u] = MeasureLevel(levels[u], claimsOf(i), isLate(i));
                }
            });
        for (auto& t : pool) t.join();
    }

    std::ostringstream csv, md, sheet, digest;
    csv << "index,moves,bestfirst\n";
    digest << "# The figures of every level of " << args[0]
           << ", one line each, written by wriggle-levelgen report --write-digest (docs/levels.md).\n";
    md << "| level | size | teaches | on the board | moves | states | forced | trap steps | best-first (× "
          "moves) "
          "| run | removing each thing | claims |\n"
       << "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    const int cols = 8;
    sheet << "# Every board of the level set, made by wriggle-levelgen report --sheet.\n"
          << "root ../assets\ngrid " << cols * (kMaxWidth + 1) << " "
          << ((n + cols - 1) / cols) * (kMaxHeight + 1) << "\nbg sky\n";
    std::vector<SetLevel> set;
    for (int i = 0; i < n; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const Level& l = levels[u];
        const LevelFigures& f = figures[u];
        const Measures& m = f.measures;
        set.push_back({i < static_cast<int>(source.size()) ? source[u].chapter : "", f});
        digest << DigestLine(l, f) << "\n";
        csv << i << "," << m.moves << "," << m.bestFirst << "\n";
        const std::string teaches = i < static_cast<int>(source.size()) ? source[u].insight : "";
        std::string claims;
        for (const auto& c : f.claims)
            claims += (claims.empty() ? "" : "; ") + ClaimName(c.claim) + (c.check.holds ? " ✓" : " ✗");
        std::string ideas;
        for (const auto& [idea, yes] : f.decides)
            if (yes) ideas += std::string(ideas.empty() ? "" : ", ") + IdeaName(idea);
        if (!ideas.empty()) claims += (claims.empty() ? "" : "; ") + std::string("decided by ") + ideas;
        std::string kinds;
        for (std::uint8_t kind : kAllInsightKinds)
            if (m.kinds & kind) kinds += std::string(kinds.empty() ? "" : ", ") + InsightKindName(kind);
        if (!kinds.empty()) claims += (claims.empty() ? "" : "; ") + kinds;
        md << "| " << (i + 1 == n ? std::string("bonus") : std::to_string(i + 1)) << " | " << l.width << " × "
           << l.height << " | " << teaches << " | " << ElementNames(l) << " | " << m.moves << " | "
           << m.reachable << (m.complete ? "" : "+") << " | " << Fixed(m.forcedShare, 2) << " | "
           << m.trapSteps << " | " << m.bestFirst << " (" << Fixed(m.BestFirstRatio(), 1) << ") | "
           << m.longestRun << " | " << RemovalText(f.removals) << " | " << (claims.empty() ? "-" : claims)
           << " |\n";
        SheetBoard(l, (i % cols) * (kMaxWidth + 1), (i / cols) * (kMaxHeight + 1), sheet);
    }
    const std::vector<std::string> misses = TargetFailures(set, shape);
    std::ostringstream targets;
    for (const std::string& miss : misses) targets << "target missed: " << miss << "\n";
    auto write = [](const std::string& path, const std::string& s) {
        if (path.empty()) return;
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << s;
    };
    write(csvPath, csv.str());
    write(mdPath, md.str());
    write(sheetPath, sheet.str());
    write(writeDigestPath, digest.str());
    if (mdPath.empty() && digestPath.empty()) std::cout << md.str();
    std::cerr << targets.str();
    std::cerr << n << " levels, " << misses.size() << " targets missed\n";
    if (!knownPath.empty()) {
        // The misses a set still has, written down: the run passes when they are exactly these, so
        // that a new miss fails and a mended one must be struck from the list.
        std::ifstream in(knownPath);
        std::set<std::string> known, now(misses.begin(), misses.end());
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#') known.insert(line);
        bool same = true;
        for (const std::string& m : now)
            if (!known.count(m)) {
                std::cerr << "a new miss: " << m << "\n";
                same = false;
            }
        for (const std::string& m : known)
            if (!now.count(m)) {
                std::cerr << knownPath << ": met now, strike it from the list: " << m << "\n";
                same = false;
            }
        return same ? 0 : 1;
    }
    return misses.empty() ? 0 : 1;
}

// ============================================================================ tidy

// Takes away, one at a time, each stone, apple, thorn and gear whose removal leaves the shortest
// solution as long as it was, as long as the board still meets the rules of the set (no hanging
// stone, the needed ideas still needed); rewrites the source's pictures in place.
int Tidy(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << "usage: wriggle-levelgen tidy SOURCE\n";
        return 2;
    }
    std::string error;
    const std::vector<SourceLevel> source = ReadSource(args[0], &error);
    if (!error.empty()) {
        std::cerr << error << "\n";
        return 1;
    }
    std::vector<std::string> lines;
    {
        std::ifstream in(args[0]);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    std::vector<Picture> tidied(source.size());
    std::vector<int> taken(source.size(), 0);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < 6; ++t)
        pool.emplace_back([&] {
            for (std::size_t i; (i = next++) < source.size();) {
                Picture p = Padded(source[i].picture);
                for (bool changed = true; changed;) {
                    changed = false;
                    std::string e;
                    const auto level = Build(p, &e);
                    if (!level) break;
                    const SearchResult r = Solve(*level);
                    if (r.verdict != Verdict::Solvable) break;
                    const int h = static_cast<int>(p.size());
                    for (const Removal& rm : Removals(*level, static_cast<int>(r.moves.size()))) {
                        if (rm.effect != Effect::Nothing) continue;
                        Picture q = p;
                        q[static_cast<std::size_t>(h - 1 - rm.cell.y)][static_cast<std::size_t>(rm.cell.x)] =
                            '.';
                        const auto without = Build(q, &e);
                        if (!without || !Judge(*without, source[i].needs, SearchOptions{}.maxStates, 2).ok)
                            continue;
                        p = q;
                        ++taken[i];
                        changed = true;
                        break;
                    }
                }
                tidied[i] = p;
            }
        });
    for (auto& t : pool) t.join();
    for (std::size_t i = 0; i < source.size(); ++i) {
        // The picture's rows follow the level's "-- " line and its needs and claims lines.
        std::size_t at = static_cast<std::size_t>(source[i].line);
        while (at < lines.size() &&
               (lines[at].rfind("needs ", 0) == 0 || lines[at].rfind("claims ", 0) == 0 ||
                (!lines[at].empty() && lines[at][0] == ';')))
            ++at;
        for (std::size_t r = 0; r < tidied[i].size(); ++r) {
            std::string row = tidied[i][r];
            // Keep the source's own row lengths where the padding added dots only.
            const std::string& old = lines[at + r];
            if (row.size() > old.size() && row.find_first_not_of('.', old.size()) == std::string::npos)
                row.resize(old.size());
            lines[at + r] = row;
        }
        if (taken[i])
            std::cerr << "level " << i + 1 << ": " << taken[i] << " things that changed nothing taken away\n";
    }
    std::ofstream out(args[0], std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "propose") return Propose(args);
    if (command == "build") return BuildSet(args);
    if (command == "report") return Report(args);
    if (command == "daily") return DailyGenerate(args);
    if (command == "daily-check") return DailyCheck(args);
    if (command == "tidy") return Tidy(args);
    std::cerr << kUsage;
    return 2;
}
