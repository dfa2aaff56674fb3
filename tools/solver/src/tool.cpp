// The wriggle-solve command: solve, check and rewrite the hints of a level text.
#include "tool.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "wriggle_solver/search.h"
#include "wriggle_solver/share_code.h"

namespace solver {

// ============================================================================ writing the level text

namespace {

using OrderedJson = nlohmann::ordered_json;

// Counted in bytes, not columns, so text outside ASCII fills a line sooner. WriteArray breaks
// lines between items only, so one item longer than this still stands whole on its line.
constexpr std::size_t kLineLimit = 110;

// Writes a value on one line by recursion, with a space after each comma and colon, which dump()
// alone leaves out: {"x":1,"y":2} becomes {"x": 1, "y": 2}. The recursion goes as deep as the
// value nests, so callers must have bounded the depth first, as ReplaceHints does.
std::string Inline(const OrderedJson& j) {
    std::string s;
    if (j.is_object()) {
        s += '{';
        bool first = true;
        for (const auto& [key, value] : j.items()) {
            if (!first) s += ", ";
            first = false;
            // The key goes through dump() as a JSON string, so that it is quoted and its special
            // characters are escaped.
            s += OrderedJson(key).dump() + ": " + Inline(value);
        }
        return s + '}';
    }
    if (j.is_array()) {
        s += '[';
        for (std::size_t i = 0; i < j.size(); ++i) s += (i ? ", " : "") + Inline(j[i]);
        return s + ']';
    }
    return j.dump();
}

// An array member of a record: on one line when it fits, else one board row (same "y") per line.
void WriteArray(const std::string& prefix, const OrderedJson& array, std::string& out) {
    std::string one = prefix + Inline(array);
    // The 3 is what WriteRecord has already put on the line: "  {" before a first member, three
    // spaces before one on a new line. So 107 bytes still fit and 108 do not. The comma or brace
    // that may follow is not counted.
    if (one.size() + 3 <= kLineLimit) {
        out += one;
        return;
    }
    const std::string indent(5, ' ');
    out += prefix + "[\n" + indent;
    std::size_t lineLength = indent.size();
    const OrderedJson* previous = nullptr;
    for (std::size_t i = 0; i < array.size(); ++i) {
        const std::string item = Inline(array[i]);
        if (i > 0) {
            // Both items must be objects with a "y" before it is compared, since reading a missing
            // key of a const object is undefined. Items with y 3, 3, 4 give a break before the
            // third; items without a "y" are broken by width alone.
            const bool newRow = previous->is_object() && array[i].is_object() && previous->contains("y") &&
                                array[i].contains("y") && (*previous)["y"] != array[i]["y"];
            // Counts the ", " before the item (2) and the comma that may follow it (1). On a line
            // of 90 bytes an item of 17 stays, as 90 + 2 + 17 + 1 = 110, and one of 18 goes to the
            // next line.
            if (newRow || lineLength + 2 + item.size() + 1 > kLineLimit) {
                out += ",\n" + indent;
                lineLength = indent.size();
            } else {
                out += ", ";
                lineLength += 2;
            }
        }
        out += item;
        lineLength += item.size();
        previous = &array[i];
    }
    out += "]";
}

// Lays out one record, its keys in the order they were read, as ordered_json keeps them. A record
// that is not an object is passed through on one line, so rewriting the text loses no entry and
// shifts no index.
void WriteRecord(const OrderedJson& record, std::string& out) {
    if (!record.is_object()) {
        out += "  " + Inline(record);
        return;
    }
    out += "  {";
    bool first = true;
    bool afterArray = false;
    for (const auto& [key, value] : record.items()) {
        const std::string prefix = OrderedJson(key).dump() + ": ";
        const bool big = value.is_array() || value.is_object();
        // Simple members share a line; a big one starts its own, and so does whatever follows it.
        // With id, width, bricks, hints and name in that order, id and width share the first line
        // and the other three each start a new one.
        if (!first) out += (big || afterArray) ? ",\n   " : ", ";
        first = false;
        if (big)
            WriteArray(prefix, value, out);
        else
            out += prefix + Inline(value);
        afterArray = big;
    }
    out += "}";
}

}  // namespace

// Parses the whole text, swaps in the new hints and writes every record again in this tool's
// layout, so values and key order survive but the input's spacing does not. The map's keys are
// positions in the top-level array. On failure it returns false with a message in error and leaves
// out untouched.
bool ReplaceHints(std::string_view text, const std::map<std::size_t, std::vector<HintStep>>& hints,
                  std::string* out, std::string* error) {
    OrderedJson root;
    text = WithoutByteOrderMark(text);
    // Writing recurses into every value, unknown keys included: the depth is bounded here.
    if (limits::NestingBeyond(text, kMaxJsonDepth) != std::string_view::npos) {
        *error = limits::TooDeepMessage(kMaxJsonDepth);
        return false;
    }
    // The parser reports bad JSON by throwing; it is turned into the false and message that
    // callers of this function test for.
    try {
        root = OrderedJson::parse(text.begin(), text.end());
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
    if (!root.is_array()) {
        *error = "the level text is not a JSON array of level records";
        return false;
    }
    for (const auto& [index, steps] : hints) {
        // An index past the end or a record that is not an object has no place for hints, so the
        // entry is passed over without an error.
        if (index >= root.size() || !root[index].is_object()) continue;
        OrderedJson list = OrderedJson::array();
        // The ordered type keeps x, y, d in this order in the written text. An empty list of steps
        // is written as an empty array, not left out.
        for (const HintStep& h : steps) list.push_back(OrderedJson{{"x", h.x}, {"y", h.y}, {"d", h.d}});
        root[index]["hints"] = std::move(list);  // replacing keeps the key where it was
    }
    std::string s = "[\n";
    for (std::size_t i = 0; i < root.size(); ++i) {
        WriteRecord(root[i], s);
        // JSON allows no comma after the last record. An empty array comes out as "[", a line
        // break and "]".
        s += i + 1 < root.size() ? ",\n" : "\n";
    }
    s += "]\n";
    *out = std::move(s);
    return true;
}

// ============================================================================ the command

namespace {

// Goes to the error stream, for --help as well as after a bad argument. The defaults it names are
// repeated by hand from Options, so a change there needs one here.
constexpr const char* kUsage =
    "usage: wriggle-solve [--levels FILE] [--level I] [--max-states N] [--check] [--write-hints OUT]\n"
    "                     [--start-support 0|1|2] [--forbid IDEA]... [--draw] [--to-code] [--code CODE]\n"
    "  --levels FILE       level text to read (default assets/levels.json)\n"
    "  --code CODE         read the one level from a share code instead of a level text\n"
    "  --to-code           print each level's share code (with its hint moves), one a line\n"
    "  --level I           only the level with index I (0-based)\n"
    "  --max-states N      stop a search after N distinct states and call the level unknown\n"
    "  --check             fail when a level's hint steps are not a solution, also with a support\n"
    "                      list of one or two entries carried over from an earlier level\n"
    "  --write-hints OUT   write the level text to OUT with each solved level's hints replaced\n"
    "                      by its shortest solution\n"
    "  --start-support K   search with K entries (0, 1, 2 meaning two or more) in the support list\n"
    "                      before the first move (default 0)\n"
    "  --forbid IDEA       search with a rule taken away, to show that a level needs it: push, eat,\n"
    "                      stone-fall, gear-hold, exit-rule or thorns; may be repeated\n"
    "  --draw              print each level's board under its line, and after each move of the\n"
    "                      shortest solution\n";

// What ParseArgs hands on once it has succeeded: maxStates is at least 1, startSupport is 0 to 2
// and so a valid index into kStartSupports, code never comes with an explicit --levels, and forbid
// is empty when writeHints is set. RunSolveTool relies on these without testing them again.
struct Options {
    std::string levels = "assets/levels.json";
    std::optional<std::size_t> level;
    std::uint64_t maxStates = SearchOptions{}.maxStates;
    bool check = false;
    std::optional<std::string> writeHints;
    int startSupport = 0;
    std::vector<Idea> forbid;
    bool draw = false;
    bool toCode = false;
    std::optional<std::string> code;
};

// Accepts only a string that is a number from end to end: an empty one, "12x", " 12", "+12" and a
// value too large for T all fail, as does "-1" for an unsigned T. After a failure *out may still
// have changed ("12x" stores 12), so it must not be used then.
template <class T>
bool ParseNumber(const std::string& s, T* out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, *out);
    return ec == std::errc() && p == end;
}

// Reads the arguments left to right, the program's name not among them. A repeated option
// overrides its earlier value, except --forbid, which adds up. An empty result means that the
// message or the usage is already printed, --help included, so the caller only has to return.
std::optional<Options> ParseArgs(const std::vector<std::string>& args, std::ostream& err) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i on to the value, so the loop's own step then passes it. The reference a was
        // bound before that and still names the option in messages. The next argument is taken as
        // it is, even if it starts with dashes.
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                err << "wriggle-solve: " << a << " needs a value\n" << kUsage;
                return nullptr;
            }
            return &args[++i];
        };
        auto bad = [&](const std::string& v) {
            err << "wriggle-solve: bad value '" << v << "' for " << a << "\n" << kUsage;
            return std::nullopt;
        };
        if (a == "--levels") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            o.levels = *v;
        } else if (a == "--level") {
            const std::string* v = value();
            std::size_t n = 0;
            if (!v) return std::nullopt;
            if (!ParseNumber(*v, &n)) return bad(*v);
            o.level = n;
        } else if (a == "--max-states") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            if (!ParseNumber(*v, &o.maxStates) || o.maxStates == 0) return bad(*v);
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--write-hints") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            o.writeHints = *v;
        } else if (a == "--start-support") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            // The number is read as a signed int, so "-1" parses and is refused by the range test.
            // The upper bound must match the last index of kStartSupports.
            if (!ParseNumber(*v, &o.startSupport) || o.startSupport < 0 || o.startSupport > 2) return bad(*v);
        } else if (a == "--forbid") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            const auto idea = IdeaFromName(*v);
            if (!idea) return bad(*v);
            o.forbid.push_back(*idea);
        } else if (a == "--draw") {
            o.draw = true;
        } else if (a == "--to-code") {
            o.toCode = true;
        } else if (a == "--code") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            o.code = *v;
        } else if (a == "--help" || a == "-h") {
            err << kUsage;
            return std::nullopt;
        } else {
            err << "wriggle-solve: unknown argument '" << a << "'\n" << kUsage;
            return std::nullopt;
        }
    }
    // The arguments themselves are searched because o.levels has a default and cannot tell whether
    // --levels was given. This and the next test come after the loop so that the order of the
    // options does not matter.
    if (o.code && std::find(args.begin(), args.end(), "--levels") != args.end()) {
        err << "wriggle-solve: --code reads its level from the code; it cannot go with --levels\n" << kUsage;
        return std::nullopt;
    }
    if (!o.forbid.empty() && o.writeHints) {
        err << "wriggle-solve: --write-hints writes solutions of the real game; it cannot go with --forbid\n"
            << kUsage;
        return std::nullopt;
    }
    return o;
}

// Two decimals in either unit: 0.01234 gives "12.34 ms" and 2.5 gives "2.50 s". The unit is chosen
// before rounding, so 0.999999 prints as "1000.00 ms".
std::string FormatTime(double seconds) {
    std::ostringstream s;
    s << std::fixed;
    if (seconds < 1)
        s << std::setprecision(2) << seconds * 1000 << " ms";
    else
        s << std::setprecision(2) << seconds << " s";
    return s.str();
}

// The support lists a level may inherit from the level before: empty, one entry, two entries.
const std::vector<int> kStartSupports[3] = {{}, {0}, {0, 0}};

// Checks a solution under every start support list; returns the first failure or an empty string.
std::string CheckEveryStart(const Level& level, const std::vector<HintStep>& hints) {
    // The empty list comes first, so hints that fail by themselves are reported plainly; the
    // suffix appears only when they work from an empty list and fail with a carried one. The bound
    // is the length of kStartSupports.
    for (int s = 0; s < 3; ++s) {
        std::string why = CheckHints(level, hints, kStartSupports[s]);
        if (!why.empty())
            return s == 0 ? why
                          : why + " (with " + std::to_string(s) + (s == 1 ? " entry" : " entries") +
                                " carried over in the support list)";
    }
    return {};
}

// The board before the first move and after each move of a solution, side by side in strips.
void DrawSolution(const Level& level, const std::vector<Move>& moves, const std::vector<int>& startSupport,
                  std::ostream& out) {
    // Playing changes the model, so each board is drawn and kept at once: boards[k] and labels[k]
    // belong to the position after k moves, 0 being the start.
    Model model(level, startSupport);
    std::vector<std::vector<std::string>> boards{model.Draw()};
    std::vector<std::string> labels{"start"};
    for (std::size_t k = 0; k < moves.size(); ++k) {
        model.Play(moves[k]);
        boards.push_back(model.Draw());
        labels.push_back(std::to_string(k + 1) + " " + MoveLetter(moves[k]));
    }
    // At least 5 columns for the label "start", plus 2 as a gap. The inner max keeps a negative
    // width from turning into a huge unsigned number. A level 10 wide takes 12 columns, so 100 /
    // 12 = 8 boards go in a strip.
    const std::size_t width =
        std::max<std::size_t>(static_cast<std::size_t>(std::max(level.width, 0)), 5) + 2;
    // At least one board, however wide: with 0 the loop below would never move on.
    const std::size_t perStrip = std::max<std::size_t>(1, 100 / width);
    for (std::size_t first = 0; first < boards.size(); first += perStrip) {
        const std::size_t last = std::min(boards.size(), first + perStrip);
        std::string line = "    ";
        for (std::size_t b = first; b < last; ++b)
            line += labels[b] + std::string(width - labels[b].size(), ' ');
        out << line << "\n";
        // The row count is taken from the strip's first board, so the others must have at least as
        // many rows, and no row may be longer than width, or the padding's subtraction would wrap
        // around.
        for (std::size_t row = 0; row < boards[first].size(); ++row) {
            line = "    ";
            for (std::size_t b = first; b < last; ++b)
                line += boards[b][row] + std::string(width - boards[b][row].size(), ' ');
            out << line << "\n";
        }
    }
}

// One level as a level text of one record: its bricks (rules::BricksOf) and the hint steps.
std::string LevelTextOf(const Level& level) {
    nlohmann::json bricks = nlohmann::json::array(), hints = nlohmann::json::array();
    for (const Brick& b : rules::BricksOf(level)) bricks.push_back({{"x", b.x}, {"y", b.y}, {"id", b.id}});
    for (const HintStep& h : level.hints) hints.push_back({{"x", h.x}, {"y", h.y}, {"d", h.d}});
    nlohmann::json record = {{"id", level.id},
                             {"width", level.width},
                             {"height", level.height},
                             {"bricks", bricks},
                             {"hints", hints}};
    // The record is wrapped in an array because a level text is one, also for ReplaceHints, which
    // gets this same text when --code and --write-hints go together.
    return nlohmann::json::array({record}).dump() + "\n";
}

}  // namespace

// Results go to out and complaints to err. Returns 2 when the arguments, the source or a record in
// it cannot be used, 1 when something asked for failed, and 0 otherwise. A failing level does not
// stop the run: the levels after it are still handled, and the exit code is settled at the end.
int RunSolveTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const auto options = ParseArgs(args, err);
    if (!options) return 2;
    const Options& o = *options;

    std::string text;
    // A code's level goes through the same reading as a file's, written as a level text of one record.
    const std::string source = o.code ? "code" : o.levels;
    if (o.code) {
        ShareCodeRead read = ReadShareCode(*o.code);
        if (!read.level) {
            err << "code: " << read.error << "\n";
            return 2;
        }
        // Only a warning: the level itself was read, so the run goes on with it and the exit code
        // is not affected.
        if (read.hintsDropped) err << "code: its hint moves do not win the level; they are left out\n";
        text = LevelTextOf(*read.level);
    } else {
        std::string why;
        std::optional<std::string> read = limits::ReadBoundedFile(o.levels, limits::kDataFileBytes, &why);
        if (!read) {
            err << o.levels << ": " << why << "\n";
            return 2;
        }
        text = std::move(*read);
    }
    const LevelText levels = ReadLevelText(text);
    // Share codes need no search, so this branch returns before any level is solved, and --check,
    // --draw and --write-hints have no effect with it. An error of the whole text falls through to
    // the report below.
    if (o.toCode && levels.error.empty()) {
        bool unwritten = false;
        for (std::size_t i = o.level.value_or(0);
             i < (o.level ? *o.level + 1 : levels.records.size()) && i < levels.records.size(); ++i) {
            const LevelRecord& record = levels.records[i];
            // Starts as the record's own reading error, which is what gets reported when there is
            // no level to encode; otherwise WriteShareCode is given the string for its message.
            std::string error = record.error;
            std::optional<std::string> code;
            if (record.level) code = WriteShareCode(*record.level, true, &error);
            if (code) {
                out << *code << "\n";
            } else {
                err << source << ": record " << i << ": " << error << "\n";
                unwritten = true;
            }
        }
        return unwritten ? 1 : 0;
    }
    if (!levels.error.empty()) {
        err << source << ": " << levels.error << "\n";
        return 2;
    }
    // Must come before the loop below, which indexes records up to *o.level without a bounds check
    // of its own.
    if (o.level && *o.level >= levels.records.size()) {
        err << source << ": no level " << *o.level << " (the text holds " << levels.records.size() << ")\n";
        return 1;
    }

    bool failed = false;
    // A record that breaks the level format or draws a board the rules cannot play makes the file
    // itself bad, as the game refuses it at its start.
    bool refused = false;
    // Holds only solutions that the model has confirmed, by record index. A level missing here
    // keeps its old hints when the text is written.
    std::map<std::size_t, std::vector<HintStep>> newHints;
    const std::size_t from = o.level.value_or(0);
    const std::size_t to = o.level ? *o.level + 1 : levels.records.size();
    for (std::size_t i = from; i < to; ++i) {
        const LevelRecord& record = levels.records[i];
        out << "level " << i << ": ";
        if (!record.level) {
            out << "unreadable\n";
            err << source << ": record " << i << ": " << record.error << "\n";
            failed = true;
            refused = true;
            continue;
        }
        const Level& level = *record.level;
        const SearchResult r =
            Solve(level, {.maxStates = o.maxStates, .startSupport = o.startSupport, .forbid = o.forbid});
        out << VerdictName(r.verdict);
        if (r.verdict == Verdict::Solvable)
            out << ", " << r.moves.size() << " moves " << MovesToLetters(r.moves);
        out << ", " << r.states << " states, " << FormatTime(r.seconds);
        if (r.stateLimitReached) out << " (state limit reached)";
        if (r.leftGrid) out << " (some moves left the searched area)";
        if (!r.note.empty()) out << " (" << r.note << ")";
        // Two forbidden ideas print as " (without A, B)": the first opens the bracket, the last
        // closes it, and an empty list prints nothing.
        for (std::size_t f = 0; f < o.forbid.size(); ++f)
            out << (f ? ", " : " (without ") << IdeaName(o.forbid[f])
                << (f + 1 == o.forbid.size() ? ")" : "");

        // With a rule taken away the solution is one of another game, which the model does not play.
        if (r.verdict == Verdict::Solvable && o.forbid.empty()) {
            // The search's compact engine and the plain model must agree on the solution.
            const std::vector<HintStep> hints = HintsFor(level, r.moves, kStartSupports[o.startSupport]);
            // Replayed from the same start support list as the search used, since a solution found
            // with entries in the list need not work without them.
            const std::string model = CheckHints(level, hints, kStartSupports[o.startSupport]);
            if (!model.empty()) {
                err << source << ": record " << i << ": the model does not confirm the solution: " << model
                    << "\n";
                failed = true;
            } else {
                newHints[i] = hints;
                // The solution counts as confirmed already, so a failure under another start list
                // is only noted on the level's line: it neither drops the new hints nor changes
                // the exit code.
                const std::string carried = CheckEveryStart(level, hints);
                if (!carried.empty()) out << " (depends on the earlier level: " << carried << ")";
            }
        }
        // Tests the hints stored in the level, not the ones just found, so it gives an answer even
        // when the search stopped at its state limit. Hints longer than the found solution are
        // still ok and only get a remark.
        if (o.check) {
            const std::string why = CheckEveryStart(level, level.hints);
            if (why.empty()) {
                out << ", hints ok";
                if (r.verdict == Verdict::Solvable && level.hints.size() > r.moves.size())
                    out << " but " << level.hints.size() << " long";
            } else {
                out << ", hints FAIL";
                err << source << ": record " << i << ": hints are not a solution: " << why << "\n";
                failed = true;
            }
        }
        out << "\n";
        // Without a solution of the full game the move list is empty, and only the starting board
        // is drawn.
        if (o.draw)
            DrawSolution(level,
                         r.verdict == Verdict::Solvable && o.forbid.empty() ? r.moves : std::vector<Move>{},
                         kStartSupports[o.startSupport], out);
        // Counts as a failure, yet the file is still written below with the new hints of the
        // levels that were solved.
        if (o.writeHints && r.verdict != Verdict::Solvable) {
            err << source << ": record " << i << ": no solution found; its hints are kept as they were\n";
            failed = true;
        }
    }

    if (o.writeHints) {
        std::string written, error;
        // Uses the text as it was read at the start, so that the indices in newHints still name
        // the same records. It is built before the output is opened, so an error here leaves an
        // existing file as it was, and OUT may be the file the levels came from.
        if (!ReplaceHints(text, newHints, &written, &error)) {
            err << source << ": " << error << "\n";
            return 1;
        }
        std::ofstream file(*o.writeHints, std::ios::binary | std::ios::trunc);
        file << written;
        // Closing flushes what is still buffered, so a full disk may show only here. The test
        // comes after it and also catches a file that could not be opened.
        file.close();
        if (!file) {
            err << *o.writeHints << ": cannot write\n";
            return 1;
        }
    }
    // A refused record sets both flags, so it has to be tested first for its 2 to win over the 1.
    return refused ? 2 : failed ? 1 : 0;
}

}  // namespace solver
