// The daily levels: generated, measured and checked (see daily.h and docs/daily.md).
#include "daily.h"

#include "pictures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "wriggle_solver/measures.h"
#include "wriggle_solver/model.h"
#include "wriggle_solver/search.h"

namespace {

using namespace solver;
using levelgen::Picture;
using levelgen::Settled;

// ============================================================================ thresholds

constexpr int kMinMoves = 15, kMaxMoves = 40;
// Both limits are inclusive: a ratio of exactly 15 and a share of exactly 0.5 pass. Judge applies
// them to new boards and DailyCheck to the stored digest, so tightening them can fail days that
// are already written.
constexpr double kMinBestFirstRatio = 15, kMaxForcedShare = 0.5;
// Day 0 is 1 January of this year. DailyCheck compares dates as text, so another year here would
// contradict every digest line already written.
constexpr int kFirstYear = 2027;

// ============================================================================ pictures and records

Picture Trimmed(Picture p) {
    auto emptyRow = [](const std::string& r) { return r.find_first_not_of('.') == std::string::npos; };
    while (!p.empty() && emptyRow(p.front())) p.erase(p.begin());
    while (!p.empty() && emptyRow(p.back())) p.pop_back();
    // A picture of dots alone has lost all its rows by now. Past this point some row holds a
    // character other than a dot, so lo and hi are sure to be set.
    if (p.empty()) return p;
    std::size_t lo = std::string::npos, hi = 0;
    for (const auto& r : p) {
        std::size_t a = r.find_first_not_of('.'), b = r.find_last_not_of('.');
        // A blank row between others has no first character and must not widen the range.
        if (a != std::string::npos) lo = std::min(lo, a), hi = std::max(hi, b);
    }
    for (auto& r : p) {
        // Short rows are padded first, so that substr cannot start past their end and all rows
        // come out equally wide. With "..a" and ".b", lo is 1 and hi is 2, and the rows become
        // ".a" and "b.".
        r.resize(std::max(r.size(), hi + 1), '.');
        r = r.substr(lo, hi - lo + 1);
    }
    return p;
}

// The same board whatever empty border it has and whichever way round it faces.
std::string BoardKey(const Picture& picture) {
    Picture a = Trimmed(picture), b = a;
    for (auto& r : b) std::reverse(r.begin(), r.end());
    // The slash after each row keeps row breaks in the key, so the same characters cut into rows
    // of another width do not compare equal.
    std::string ka, kb;
    for (auto& r : a) ka += r + "/";
    for (auto& r : b) kb += r + "/";
    // Taking the smaller of the two readings gives a board and its mirror image one key: "#.H" and
    // "H.#" both give "#.H/", as '#' sorts before 'H'.
    return std::min(ka, kb);
}

// Writes one record as JSON on a single line, which the files need, as a day is a line. The digest
// holds a hash of this exact text, so even a changed space gives a different hash. Width and
// height come from the level and must be set before the call.
std::string RecordLine(int id, const Level& level, const std::vector<Brick>& bricks,
                       const std::vector<HintStep>& hints) {
    std::ostringstream s;
    s << "{\"id\":" << id << ",\"width\":" << level.width << ",\"height\":" << level.height
      << ",\"bricks\":[";
    for (std::size_t i = 0; i < bricks.size(); ++i)
        s << (i ? "," : "") << "{\"x\":" << bricks[i].x << ",\"y\":" << bricks[i].y
          << ",\"id\":" << bricks[i].id << "}";
    s << "],\"hints\":[";
    for (std::size_t i = 0; i < hints.size(); ++i)
        s << (i ? "," : "") << "{\"x\":" << hints[i].x << ",\"y\":" << hints[i].y << ",\"d\":" << hints[i].d
          << "}";
    s << "]}";
    return s.str();
}

std::uint64_t Fnv1a(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    // Read as unsigned char so that bytes above 127 hash the same whether plain char is signed or
    // not. The multiplication wraps modulo 2^64.
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Padded with zeros to 16 digits, so equal hashes are equal texts; the 17th byte is for the
// terminator.
std::string Hex(std::uint64_t v) {
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
}

// 2027-01-01 plus days, as the game names the day.
std::string DateOfDay(int day) {
    // Takes off whole years, then whole months, and what is left is the day of the month counted
    // from 0. Day 424 leaves 59 after 2027, then 28 after January 2028, which fits in a February
    // of 29 days: 2028-02-29. The day must not be negative.
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int y = kFirstYear, m = 0;
    for (;;) {
        bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        int len = leap ? 366 : 365;
        if (day < len) break;
        day -= len;
        ++y;
    }
    for (;; ++m) {
        bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        int len = kDays[m] + (m == 1 && leap);
        if (day < len) break;
        day -= len;
    }
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m + 1, day + 1);
    return b;
}

// ============================================================================ a day's figures

struct DayFigures {
    // Judge fills this struct by position, so the order of the fields has to match its list.
    int moves = 0;
    std::uint64_t reachable = 0;
    double forcedShare = 0;
    int trapSteps = 0;
    std::uint64_t bestFirst = 0;
    int longestRun = 0;
    std::string removals;  // "o:longer @:unsolvable ..." in board order; "-" for none
    // Gives the last eight of the digest's eleven columns, in the order of kDigestHeader.
    // DailyCheck compares this text character by character with the stored one, so the number of
    // decimals is part of the file format.
    std::string Text() const {
        char b[160];
        std::snprintf(b, sizeof b, "%d\t%llu\t%.3f\t%d\t%llu\t%.1f\t%d\t", moves,
                      static_cast<unsigned long long>(reachable), forcedShare, trapSteps,
                      static_cast<unsigned long long>(bestFirst),
                      moves ? static_cast<double>(bestFirst) / moves : 0.0, longestRun);
        // The removals are joined on outside the buffer because their length grows with the board.
        return b + removals;
    }
};

std::string DailyRemovalText(const std::vector<Removal>& removals) {
    std::string s;
    for (const Removal& r : removals)
        s += (s.empty() ? "" : " ") + std::string(1, r.kind) + ":" + EffectName(r.effect);
    // The dash also keeps the column count: DailyCheck splits with getline, which yields no cell
    // for an empty text after the last tab, and the line would then have ten columns instead of
    // eleven.
    return s.empty() ? "-" : s;
}

// Why a board cannot be a daily level, or empty; the figures when it can.
std::string Judge(const Level& level, DayFigures* f, std::vector<Move>* solution) {
    // The figures and the solution are written only after the last test, so a refused board leaves
    // the caller's variables as they were.
    Measures m = Measure(level);
    if (m.verdict != Verdict::Solvable) return VerdictName(m.verdict);
    if (!m.complete) return "too many states to measure";
    if (m.moves < kMinMoves || m.moves > kMaxMoves) return std::to_string(m.moves) + " moves";
    if (m.BestFirstRatio() < kMinBestFirstRatio)
        return "best-first ratio " + std::to_string(m.BestFirstRatio());
    if (m.forcedShare > kMaxForcedShare) return "forced share " + std::to_string(m.forcedShare);
    const std::vector<HintStep> hints = HintsFor(level, m.solution);
    // The same hints have to hold from three different starting lists: empty, one zero and two
    // zeros. One failure is enough to refuse the board.
    for (std::vector<int> start : {std::vector<int>{}, std::vector<int>{0}, std::vector<int>{0, 0}})
        if (!CheckHints(level, hints, start).empty()) return "depends on the carried support list";
    std::vector<Removal> removals = Removals(level, m.moves);
    // A thing whose removal has no effect is clutter, and one whose effect is unknown cannot be
    // shown to matter, so either refuses the board.
    for (const Removal& r : removals)
        if (r.effect == Effect::Nothing || r.effect == Effect::Unknown)
            return std::string("a '") + r.kind + "' that " +
                   (r.effect == Effect::Nothing ? "changes nothing" : "is not measured");
    *f = {m.moves,
          m.reachable,
          m.forcedShare,
          m.trapSteps,
          m.bestFirst,
          m.longestRun,
          DailyRemovalText(removals)};
    *solution = m.solution;
    return "";
}

// ============================================================================ making a board

struct Made {
    // The picture serves to compare boards; the line goes to the record file as it is and is what
    // the digest hashes.
    Picture picture;
    std::string line;  // the record
    DayFigures figures;
};

// Makes one board from a seed: Start draws a random one, Climb improves it by scored changes, Tidy
// strips it, and Judge has the last word. All chance comes from rng_, so one build gives one board
// per seed, and adding, dropping or reordering a draw changes the boards of all later days made.
class Maker {
  public:
    Maker(std::uint64_t seed) : rng_(seed) {}

    // A board that passes Judge, within the tries given; nullopt when none did.
    std::optional<Made> Make(int id, int tries) {
        // The generator is not seeded again between tries, so each try goes on from where the last
        // one stopped and starts from another board.
        for (int t = 0; t < tries; ++t) {
            Picture start = Start();
            std::optional<Picture> climbed = Climb(start);
            if (!climbed) continue;
            std::string error;
            // Converted through bricks here, unlike in Score, because the record lists the bricks
            // themselves.
            auto bricks = BricksFromPicture(*climbed, &error);
            if (!bricks) continue;
            auto level = BuildLevel(*bricks, &error);
            if (!level) continue;
            // Set from the picture before Judge and RecordLine see the level, since RecordLine
            // writes these two values into the record.
            level->width = static_cast<int>((*climbed)[0].size());
            level->height = static_cast<int>(climbed->size());
            Made made;
            std::vector<Move> solution;
            // Climb went by a quick score from capped searches. Judge measures the board in full,
            // so a good climb may still be refused here.
            if (!Judge(*level, &made.figures, &solution).empty()) continue;
            made.picture = *climbed;
            made.line = RecordLine(id, *level, *bricks, HintsFor(*level, solution));
            return made;
        }
        return std::nullopt;
    }

  private:
    // A number from 0 to n - 1; n must not be zero.
    std::size_t Uniform(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

    // A random board: a floor with gaps, a few ledges, the worm on the floor's left and the exit
    // up on the right.
    Picture Start() {
        // Boards are 7 to 11 cells wide and 6 to 10 high.
        w_ = 7 + static_cast<int>(Uniform(5));
        h_ = 6 + static_cast<int>(Uniform(5));
        Picture p(static_cast<std::size_t>(h_), std::string(static_cast<std::size_t>(w_), '.'));
        // Here y counts upwards from the floor while the picture's rows run from the top, so on a
        // board 6 high, y = 0 is row 5.
        auto at = [&](int x, int y) -> char& {
            return p[static_cast<std::size_t>(h_ - 1 - y)][static_cast<std::size_t>(x)];
        };
        for (int x = 0; x < w_; ++x) at(x, 0) = Chance(0.8) ? '#' : '.';
        const int len = 2 + static_cast<int>(Uniform(3));
        // The floor is made solid under the worm and one cell beyond its head, whatever gaps the
        // draw above left there.
        for (int x = 0; x < len + 1; ++x) at(x, 0) = '#';
        at(len - 1, 1) = 'H';
        // The body runs left from the head in letters: with len 3 the head is at x = 2, 'a' at 1
        // and 'b' at 0.
        for (int k = 1; k < len; ++k) at(len - 1 - k, 1) = static_cast<char>('a' + k - 1);
        const int ledges = 2 + static_cast<int>(Uniform(3));
        for (int i = 0; i < ledges; ++i) {
            // Ledges start at height 2, so they cannot overwrite the worm, which lies at height 1.
            int y = 2 + static_cast<int>(Uniform(static_cast<std::size_t>(h_ - 2)));
            int x0 = static_cast<int>(Uniform(static_cast<std::size_t>(w_)));
            int n = 1 + static_cast<int>(Uniform(4));
            for (int x = x0; x < std::min(w_, x0 + n); ++x)
                if (at(x, y) == '.') at(x, y) = '#';
        }
        // The exit falls in the right half and the upper half: on a 7 by 6 board, x from 3 to 6
        // and y from 3 to 5. It is placed last and may replace a ledge cell.
        exitX_ = w_ / 2 + static_cast<int>(Uniform(static_cast<std::size_t>(w_ - w_ / 2)));
        exitY_ = h_ / 2 + static_cast<int>(Uniform(static_cast<std::size_t>(h_ - h_ / 2)));
        at(exitX_, exitY_) = 'E';
        return p;
    }

    struct Quick {
        bool ok = false;
        double score = 0;
        int moves = 0;
    };

    // Solved, a daily length, and how hard a greedy player finds it.
    Quick Score(const Picture& p) {
        Quick q;
        std::string error;
        auto level = LevelFromPicture(p, &error);
        if (!level) return q;
        // The cap keeps the many searches of a climb short. A board not solved within it counts as
        // unsolved, even if a longer search would solve it.
        SearchResult r = Solve(*level, {.maxStates = 300'000});
        if (r.verdict != Verdict::Solvable) return q;
        q.moves = static_cast<int>(r.moves.size());
        std::uint64_t greedy = BestFirst(*level, 300'000);
        double ratio = q.moves ? static_cast<double>(greedy) / q.moves : 0;
        int things = 0;
        for (const auto& row : p)
            for (char ch : row) things += ch == 'o' || ch == '@' || ch == '^' || ch == '*';
        const double shortBy = std::max(0, kMinMoves - q.moves), longBy = std::max(0, q.moves - kMaxMoves);
        // Twenty moves and 620 greedy states give a ratio of 31, so 4 * log2(32) = 20, plus 1.6
        // for the moves, less 1 for five things: 20.6. The ratio stops paying at 80. A length
        // outside the range costs 1.5 a move instead of ruling the board out, so a climb can pass
        // through such boards.
        q.score = 4 * std::log2(1 + std::min(ratio, 80.0)) + 0.08 * q.moves - 1.5 * (shortBy + longBy) -
                  0.2 * things;
        q.ok = true;
        return q;
    }

    // Changes a few cells at a time and keeps the better boards (sometimes a worse one early on).
    std::optional<Picture> Climb(Picture cur) {
        // Repeats are weights: of 19 characters 7 are empty cells and 5 are ground, while '^'
        // comes only once.
        static const char kPalette[] = "#####.......@@oo^**";
        Quick curQ = Score(cur);
        // Kept apart from cur, which may move to a worse board later.
        Picture best = cur;
        Quick bestQ = curQ;
        const int iterations = 260;
        for (int it = 0; it < iterations; ++it) {
            Picture next = cur;
            const int changes = 1 + static_cast<int>(Uniform(3));
            for (int k = 0; k < changes; ++k) {
                std::size_t r = Uniform(next.size()), c = Uniform(next[0].size());
                char& cell = next[r][c];
                // The worm and the exit are not painted over. A draw that lands on them is spent,
                // so a step may change fewer cells than it drew.
                if (cell == 'H' || cell == 'E' || (cell >= 'a' && cell <= 'z')) continue;
                cell = kPalette[Uniform(sizeof kPalette - 1)];
            }
            // Settled before scoring, so that the score belongs to the very board that is kept.
            next = Settled(next);
            Quick q = Score(next);
            // The allowance shrinks evenly from 2 towards 0. Halfway, at step 130, it is 1: a
            // board scoring 17 can replace one scoring 18, but only on the 30 % of draws where
            // Chance is true, as otherwise the allowance is multiplied by 0.
            const double temperature = 2.0 * (1.0 - static_cast<double>(it) / iterations);
            if (q.ok && (!curQ.ok || q.score >= curQ.score - temperature * Chance(0.3))) {
                cur = next;
                curQ = q;
                if (!bestQ.ok || q.score > bestQ.score) best = next, bestQ = q;
            } else if (!curQ.ok && !q.ok) {
                // Until a solvable board turns up there is no score to compare, so the walk takes
                // each change. Once cur is solvable, an unsolvable board is not accepted any more.
                cur = next;
            }
        }
        if (!bestQ.ok || bestQ.moves < kMinMoves || bestQ.moves > kMaxMoves) return std::nullopt;
        return Tidy(best);
    }

    // Takes away every stone, apple, thorn and gear that the level does without.
    Picture Tidy(Picture p) {
        // The scan starts over after each removal, because Settled may have moved other things and
        // a thing needed before may now be spare. It ends when a full pass removes nothing.
        for (bool changed = true; changed;) {
            changed = false;
            std::string error;
            auto level = LevelFromPicture(p, &error);
            if (!level) return p;
            SearchResult r = Solve(*level, {.maxStates = 300'000});
            if (r.verdict != Verdict::Solvable) return p;
            for (std::size_t row = 0; row < p.size() && !changed; ++row)
                for (std::size_t c = 0; c < p[row].size() && !changed; ++c) {
                    char ch = p[row][c];
                    if (ch != 'o' && ch != '@' && ch != '^' && ch != '*') continue;
                    Picture q = p;
                    q[row][c] = '.';
                    q = Settled(q);
                    auto without = LevelFromPicture(q, &error);
                    if (!without) continue;
                    SearchResult s = Solve(*without, {.maxStates = 300'000});
                    // Only an equally long solution counts as doing without: if 22 moves become
                    // 24, or the board becomes unsolvable, the thing stays. This also keeps the
                    // length within the range that Climb has just checked.
                    if (s.verdict == Verdict::Solvable && s.moves.size() == r.moves.size()) {
                        p = q;
                        changed = true;
                    }
                }
        }
        return p;
    }

    std::mt19937_64 rng_;
    int w_ = 0, h_ = 0, exitX_ = 0, exitY_ = 0;
};

// ============================================================================ files

std::vector<std::string> ReadLines(const std::string& path) {
    // A file that cannot be opened reads as no lines, which is how the first run starts at day 0.
    // Blank lines are dropped, so a day's number is its place among the lines that hold text.
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The boards of the main level set, by key.
std::map<std::string, int> MainBoards(const std::string& path, std::string* error) {
    std::map<std::string, int> keys;
    // Without --against there is nothing to compare with, which is not an error.
    if (path.empty()) return keys;
    LevelText text = LoadLevelFile(path);
    if (!text.error.empty()) {
        *error = path + ": " + text.error;
        return keys;
    }
    for (std::size_t i = 0; i < text.records.size(); ++i)
        if (text.records[i].level)
            keys.emplace(BoardKey(Model(*text.records[i].level).Draw()), static_cast<int>(i));
    return keys;
}

std::optional<Level> ReadRecordLine(const std::string& line, std::string* error) {
    LevelText text = ReadLevelText("[" + line + "]");
    if (!text.error.empty()) {
        *error = text.error;
        return std::nullopt;
    }
    // The line must hold exactly one record, since a line stands for one day.
    if (text.records.size() != 1 || !text.records[0].level) {
        *error = text.records.empty() ? "no record" : text.records[0].error;
        return std::nullopt;
    }
    return text.records[0].level;
}

// The first line of a digest is compared with this text as a whole, so renaming a column makes
// DailyCheck refuse the files written before.
const char* kDigestHeader =
    "day\tdate\trecord\tmoves\treachable\tforced\ttraps\tbestfirst\tratio\tlongest_run\tremovals";

// Shared by both commands: days, jobs and seed matter only to DailyGenerate, sample and minDays
// only to DailyCheck. An option of the other command is accepted and has no effect.
struct Options {
    std::vector<std::string> files;
    std::string against;
    int days = 730, jobs = 1, sample = 6, minDays = 730;
    std::uint64_t seed = 20270101;
};

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::size_t files) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        auto number = [&]() -> std::optional<long long> {
            auto v = value();
            // Digits only, so a sign or an empty word is refused. The option's branch then fails,
            // and as a still names the option, the chain ends in the last branch and the usage
            // text is shown.
            if (!v || v->empty() || v->find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            return std::stoll(*v);
        };
        std::optional<long long> n;
        if (a == "--against") {
            auto v = value();
            if (!v) return std::nullopt;
            o.against = *v;
        } else if (a == "--days" && (n = number())) {
            o.days = static_cast<int>(*n);
        } else if (a == "--jobs" && (n = number()) && *n > 0) {
            o.jobs = static_cast<int>(*n);
        } else if (a == "--seed" && (n = number())) {
            o.seed = static_cast<std::uint64_t>(*n);
        } else if (a == "--sample" && (n = number())) {
            o.sample = static_cast<int>(*n);
        } else if (a == "--min-days" && (n = number())) {
            o.minDays = static_cast<int>(*n);
        } else if (!a.empty() && a[0] != '-') {
            o.files.push_back(a);
        } else {
            return std::nullopt;
        }
    }
    if (o.files.size() != files) return std::nullopt;
    return o;
}

const char* kDailyUsage =
    "usage: wriggle-levelgen daily OUT.jsonl DIGEST.tsv --days N [--against LEVELS.json] [--jobs J] [--seed "
    "S]\n"
    "       wriggle-levelgen daily-check DAILY.jsonl DIGEST.tsv [--against LEVELS.json] [--min-days N] "
    "[--sample K]\n";

}  // namespace

// ============================================================================ the commands

int DailyGenerate(const std::vector<std::string>& args) {
    std::optional<Options> o = ParseOptions(args, 2);
    if (!o) {
        std::cerr << kDailyUsage;
        return 2;
    }
    std::string error;
    std::map<std::string, int> main = MainBoards(o->against, &error);
    if (!error.empty()) {
        std::cerr << error << "\n";
        return 1;
    }
    // The days made before stay as they are.
    std::vector<std::string> lines = ReadLines(o->files[0]);
    std::vector<std::string> digest = ReadLines(o->files[1]);
    if (!digest.empty() && digest[0] == kDigestHeader) digest.erase(digest.begin());
    // Records and digest lines are paired by position alone, so with unequal counts the new days
    // would be added against the wrong lines.
    if (digest.size() != lines.size()) {
        std::cerr << o->files[1] << ": " << digest.size() << " digest lines for " << lines.size()
                  << " days\n";
        return 1;
    }
    std::set<std::string> seen;
    for (auto& [key, index] : main) seen.insert(key);
    for (const std::string& line : lines) {
        auto level = ReadRecordLine(line, &error);
        if (!level) {
            std::cerr << o->files[0] << ": " << error << "\n";
            return 1;
        }
        seen.insert(BoardKey(Model(*level).Draw()));
    }
    // New days follow the stored ones: with 700 lines and --days 730, thirty are made, numbered
    // 700 to 729. Asking for fewer days than exist makes none and removes none.
    const int first = static_cast<int>(lines.size());
    std::vector<std::optional<Made>> made(static_cast<std::size_t>(std::max(0, o->days - first)));
    // The attempt that gave each day's board, kept between rounds so that a rejected day goes on
    // to a new seed instead of repeating the same board.
    std::vector<int> attempt(made.size(), 0);
    std::mutex lock;
    // Days are made apart, each from a seed of its own and its attempt, so that a day's board does
    // not depend on how many jobs ran; a board alike an earlier day's is made again.
    for (bool again = true; again;) {
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        for (int j = 0; j < o->jobs; ++j)
            workers.emplace_back([&] {
                // The atomic counter hands each index to one worker, so no two of them make the
                // same day in a round. Days kept from an earlier round are passed over.
                for (std::size_t i; (i = next++) < made.size();) {
                    if (made[i]) continue;
                    const int day = first + static_cast<int>(i);
                    // Goes on until a board is found, so after the join every slot is filled and
                    // the loops below may use it without a test.
                    for (int a = attempt[i];; ++a) {
                        Maker maker(o->seed * 1000003ull + static_cast<std::uint64_t>(day) * 7919ull +
                                    static_cast<std::uint64_t>(a));
                        // Record ids count from 1, days from 0.
                        if (auto m = maker.Make(day + 1, 8)) {
                            // Held for the progress line too, so that the output of two workers
                            // does not mix.
                            std::lock_guard<std::mutex> g(lock);
                            made[i] = std::move(m);
                            attempt[i] = a;
                            std::cerr << "day " << day << " " << DateOfDay(day) << ": "
                                      << made[i]->figures.Text() << "\n";
                            break;
                        }
                    }
                }
            });
        for (auto& w : workers) w.join();
        again = false;
        // Runs after all workers have ended and in day order, so of two boards alike the earlier
        // day keeps its own, whichever was finished first. The keys here come from pictures, those
        // of stored days from Model's Draw, so both must write a board with the same characters.
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (!seen.insert(BoardKey(made[i]->picture)).second) {
                std::cerr << "day " << first + static_cast<int>(i)
                          << ": alike an earlier board, made again\n";
                made[i].reset();
                ++attempt[i];
                again = true;
            }
        }
        // Only keys of new days are taken out; those of the main levels and of the stored days
        // stay for all rounds.
        if (again)  // the keys of the days kept are taken again in the next round
            for (std::size_t i = 0; i < made.size(); ++i)
                if (made[i]) seen.erase(BoardKey(made[i]->picture));
    }
    // Records are appended, leaving the old lines untouched. The digest is written anew from the
    // lines read above, which also puts the header in place when the file is new.
    std::ofstream out(o->files[0], std::ios::app);
    std::ofstream dig(o->files[1], std::ios::trunc);
    dig << kDigestHeader << "\n";
    for (const std::string& d : digest) dig << d << "\n";
    for (std::size_t i = 0; i < made.size(); ++i) {
        const int day = first + static_cast<int>(i);
        out << made[i]->line << "\n";
        // The hash is of the record without its line break, which is how ReadLines gives it back
        // to DailyCheck.
        dig << day << "\t" << DateOfDay(day) << "\t" << Hex(Fnv1a(made[i]->line)) << "\t"
            << made[i]->figures.Text() << "\n";
    }
    if (!out || !dig) {
        std::cerr << "cannot write " << o->files[0] << " or " << o->files[1] << "\n";
        return 1;
    }
    std::cerr << made.size() << " days made; " << first + static_cast<int>(made.size()) << " in all\n";
    return 0;
}

int DailyCheck(const std::vector<std::string>& args) {
    std::optional<Options> o = ParseOptions(args, 2);
    if (!o) {
        std::cerr << kDailyUsage;
        return 2;
    }
    std::string error;
    int failures = 0;
    // Counts and carries on, so that one run lists all the days at fault. The errors that return
    // at once are those that leave no records or digest lines to pair.
    auto fail = [&](int day, const std::string& why) {
        std::cerr << o->files[0] << ": day " << day << " (" << DateOfDay(day) << "): " << why << "\n";
        ++failures;
    };
    std::map<std::string, int> main = MainBoards(o->against, &error);
    if (!error.empty()) {
        std::cerr << error << "\n";
        return 1;
    }
    std::vector<std::string> lines = ReadLines(o->files[0]);
    std::vector<std::string> digest = ReadLines(o->files[1]);
    if (digest.empty() || digest[0] != kDigestHeader) {
        std::cerr << o->files[1] << ": no digest header\n";
        return 1;
    }
    digest.erase(digest.begin());
    if (static_cast<int>(lines.size()) < o->minDays) {
        std::cerr << o->files[0] << ": " << lines.size() << " days, fewer than " << o->minDays << "\n";
        ++failures;
    }
    if (digest.size() != lines.size()) {
        std::cerr << o->files[1] << ": " << digest.size() << " lines for " << lines.size() << " days\n";
        return 1;
    }
    std::map<std::string, int> seen;
    std::vector<Level> levels;
    for (int day = 0; day < static_cast<int>(lines.size()); ++day) {
        const std::string& line = lines[static_cast<std::size_t>(day)];
        std::vector<std::string> f;
        std::stringstream cells(digest[static_cast<std::size_t>(day)]);
        for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
        auto level = ReadRecordLine(line, &error);
        // A record that cannot be read still adds an empty level, so that an index into levels
        // remains the day's number for the sample below.
        levels.push_back(level.value_or(Level{}));
        if (!level) {
            fail(day, error);
            continue;
        }
        // Tested before any column is used: it makes sure that all eleven are there and that the
        // line belongs to this record, which the numbers read below rely on.
        if (f.size() != 11 || f[0] != std::to_string(day) || f[1] != DateOfDay(day) ||
            f[2] != Hex(Fnv1a(line))) {
            fail(day, "its digest line does not name this record");
            continue;
        }
        const int moves = std::stoi(f[3]);
        const double forced = std::stod(f[5]), ratio = std::stod(f[8]);
        // A record has one hint a move, so the two counts must agree.
        if (moves != static_cast<int>(level->hints.size())) fail(day, "its hints are not its digest's moves");
        if (moves < kMinMoves || moves > kMaxMoves) fail(day, std::to_string(moves) + " moves");
        if (ratio < kMinBestFirstRatio) fail(day, "best-first ratio " + f[8]);
        if (forced > kMaxForcedShare) fail(day, "forced share " + f[5]);
        // Found by the words in the removals column, so these two must match the names EffectName
        // gives to the effects that Judge refuses.
        if (f[10].find("nothing") != std::string::npos || f[10].find("unknown") != std::string::npos)
            fail(day, "a thing that changes nothing: " + f[10]);
        for (std::vector<int> start : {std::vector<int>{}, std::vector<int>{0}, std::vector<int>{0, 0}})
            if (std::string why = CheckHints(*level, level->hints, start); !why.empty())
                fail(day, "hints with " + std::to_string(start.size()) + " carried entries: " + why);
        const std::string key = BoardKey(Model(*level).Draw());
        if (auto m = main.find(key); m != main.end())
            fail(day, "alike main level " + std::to_string(m->second + 1));
        // The first day with a board keeps the entry, so later copies are all reported against
        // that day.
        if (auto [at, fresh] = seen.emplace(key, day); !fresh)
            fail(day, "alike day " + std::to_string(at->second));
    }
    // The digest's figures, solved and measured again for a sample spread over the days.
    const int n = static_cast<int>(levels.size());
    // Takes days from the middle of equal stretches: for 730 days and a sample of 6 these are 60,
    // 182 and so on up to 669. The product is made in long long so that it does not overflow, and
    // a sample larger than the number of days measures some of them again.
    for (int k = 0; k < o->sample && n > 0; ++k) {
        const int day =
            static_cast<int>((static_cast<long long>(k) * n + n / 2) / std::max(1, o->sample)) % n;
        DayFigures figures;
        std::vector<Move> solution;
        if (std::string why = Judge(levels[static_cast<std::size_t>(day)], &figures, &solution);
            !why.empty()) {
            fail(day, "measured again: " + why);
            continue;
        }
        const std::string& line = digest[static_cast<std::size_t>(day)];
        // Drops day, date and hash, that is, all up to the third tab, leaving the eight columns
        // that DayFigures writes.
        const std::string want = line.substr(line.find('\t', line.find('\t', line.find('\t') + 1) + 1) + 1);
        if (figures.Text() != want)
            fail(day, "measured again: " + figures.Text() + " against the digest's " + want);
    }
    if (failures) {
        std::cerr << failures << " failures\n";
        return 1;
    }
    std::cout << lines.size() << " daily levels, every digest line holds; " << o->sample
              << " measured again\n";
    return 0;
}
