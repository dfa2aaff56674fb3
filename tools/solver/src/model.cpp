// The step-by-step board model: moves, pushes, eating, the gravity step and the exit rule.
#include "wriggle_solver/model.h"

#include <algorithm>
#include <utility>

namespace solver {

// ============================================================================ cells and moves

std::string MovesToLetters(const std::vector<Move>& moves) {
    std::string s;
    s.reserve(moves.size());
    for (Move m : moves) s.push_back(MoveLetter(m));
    return s;
}

// One unknown letter rejects the whole string rather than being skipped, so a caller never gets a
// shortened move list. An empty string is accepted and gives an empty list.
std::optional<std::vector<Move>> MovesFromLetters(std::string_view letters) {
    std::vector<Move> moves;
    for (char c : letters) {
        auto m = MoveFromLetter(c);
        if (!m) return std::nullopt;
        moves.push_back(*m);
    }
    return moves;
}

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Playing:
            return "playing";
        case Outcome::Won:
            return "won";
        case Outcome::Died:
            return "died";
        case Outcome::FellOut:
            return "fell out";
    }
    // Reached only when the value matches none of the cases above; the switch has no default
    // branch.
    return "?";
}

// ============================================================================ the model

Model::Model(Level level, std::vector<int> startSupport)
    : level_(std::move(level)), board_(rules::Board::FromLevel(level_, std::move(startSupport))) {}

// Play passes on the outcome of each accepted move, so Playing arrives here too and leaves the
// field as it was.
void Model::End(Outcome outcome) {
    // The first ending stands; the game keeps only the first result screen meaningful.
    if (outcome_ == Outcome::Playing) outcome_ = outcome;
}

// Plays one whole turn: the move, then gravity, then a landing if one is due. An empty result
// means the move was refused, and board is assigned only after that check. The result describes
// this turn alone; keeping the first ending across turns is left to Model::End.
std::optional<Outcome> PlayMove(rules::Board& board, Move move) {
    auto moved = rules::MoveStep(board, move);
    if (!moved.events.accepted) return std::nullopt;
    auto gravity = rules::GravityStep(moved.board);
    board = std::move(gravity.board);
    const rules::GravityEvents& g = gravity.events;
    // A win returns before the checks below, so it outranks a hazard or a fall reported by the
    // same gravity step.
    if (g.won) return Outcome::Won;
    Outcome outcome = Outcome::Playing;
    auto end = [&](Outcome o) {
        if (outcome == Outcome::Playing) outcome = o;
    };
    // The order of these three checks is the priority of the losses, because end() keeps the
    // first. A worm that meets a hazard and also falls out in one turn counts as Died, not
    // FellOut.
    if (g.hazard) end(Outcome::Died);
    if (g.worm == rules::WormFall::FallsOut) end(Outcome::FellOut);
    // The landing step looks at the board as gravity left it, and only its hazard event is used
    // here; the board it returns is not stored.
    if (g.landingDue && rules::LandingStep(board).events.hazard) end(Outcome::Died);
    return outcome;
}

// True means the move was accepted, even if it lost the level. False covers both a refused move
// and a level that had already ended, so callers that must tell these apart check GetOutcome
// first.
bool Model::Play(Move move) {
    if (outcome_ != Outcome::Playing) return false;
    std::optional<Outcome> outcome = PlayMove(board_, move);
    if (!outcome) return false;
    End(*outcome);
    return true;
}

// ============================================================================ pictures

namespace {

// The picture alphabet is the kinds' letters; '.' (or ' ') is empty and the body's letters are
// 'a'..'z' other than those of a kind ('o'), from the neck to the tail.
int BrickOfPictureChar(char ch) {
    // Zero stands for "no kind has this letter", which BricksFromPicture uses to go on to the body
    // letters.
    const std::optional<rules::Brick> kind = rules::BrickFromLetter(ch);
    return kind ? rules::Code(*kind) : 0;
}

char PictureChar(int code) {
    const std::optional<rules::Brick> kind = rules::BrickFromCode(code);
    return kind && rules::KindOf(*kind).letter != 0 ? rules::KindOf(*kind).letter : '?';
}

char BodyLetter(std::size_t index) {
    return static_cast<char>('a' + (index - 1) % 26);
}

}  // namespace

std::vector<std::string> Model::Draw() const {
    // Negative sizes become 0 first, since casting them to size_t would ask for an enormous
    // picture.
    const int w = std::max(level_.width, 0);
    const int h = std::max(level_.height, 0);
    std::vector<std::string> rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
    auto put = [&](Cell c, char ch) {
        // Cells outside the level are dropped silently, so a worm or stone beyond the edge can
        // still be drawn in part.
        if (c.x < 0 || c.x >= w || c.y < 0 || c.y >= h) return;
        // Board y grows upwards while rows run from the top down. With h = 3, a cell at y = 0
        // lands in row 2, the last one.
        rows[static_cast<std::size_t>(h - 1 - c.y)][static_cast<std::size_t>(c.x)] = ch;
    };
    // Later kinds cover earlier ones: what moves is drawn over what stays.
    if (level_.exit) put(*level_.exit, PictureChar(kBrickExit));
    // Fixed things are read from level_, while apples, stones and the worm come from board_, which
    // holds their current places.
    for (Cell c : level_.thorns) put(c, PictureChar(kBrickThorn));
    for (Cell c : level_.gears) put(c, PictureChar(kBrickGear));
    for (const rules::KindCell& o : level_.others) put(o.cell, PictureChar(rules::Code(o.kind)));
    for (Cell c : level_.walls) put(c, PictureChar(kBrickWall));
    for (Cell c : board_.apples) put(c, PictureChar(kBrickApple));
    for (const Stone& s : board_.stones) put(s.cell, PictureChar(kBrickStone));
    // Runs from tail to head so the head is written last and stays visible where cells overlap.
    // Testing before decrementing also lets the unsigned index handle an empty worm.
    for (std::size_t i = board_.worm.size(); i-- > 0;)
        put(board_.worm[i], i == 0 ? PictureChar(kBrickHead) : BodyLetter(i));
    return rows;
}

// The non-body bricks come out in reading order, followed by the body bricks from neck to tail.
// Rows may differ in length, and error is written only for an unknown character and may be null.
std::optional<std::vector<Brick>> BricksFromPicture(const std::vector<std::string>& rows,
                                                    std::string* error) {
    std::vector<Brick> bricks;
    std::vector<std::pair<int, Cell>> body;  // letter order, cell
    const int height = static_cast<int>(rows.size());
    for (int r = 0; r < height; ++r) {
        const std::string& row = rows[static_cast<std::size_t>(r)];
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            const char ch = row[static_cast<std::size_t>(x)];
            // The last row is y = 0: in a picture of three rows, r = 0 gives y = 2.
            const int y = height - 1 - r;
            if (ch == '.' || ch == ' ') continue;
            const int code = BrickOfPictureChar(ch);  // before the body letters: 'o' is a stone
            if (code == 0 && ch >= 'a' && ch <= 'z') {
                body.push_back({ch - 'a', {x, y}});
                continue;
            }
            if (code == 0) {
                if (error) *error = std::string("unknown picture character '") + ch + "'";
                return std::nullopt;
            }
            bricks.push_back({x, y, code});
        }
    }
    // Body bricks carry no index, so their order in the list is what records the worm's shape. A
    // row "cab" yields the cells x = 1, 2, 0. Equal letters keep their reading order because the
    // sort is stable.
    std::stable_sort(body.begin(), body.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, cell] : body) bricks.push_back({cell.x, cell.y, kBrickBody});
    return bricks;
}

std::optional<Level> LevelFromPicture(const std::vector<std::string>& rows, std::string* error) {
    auto bricks = BricksFromPicture(rows, error);
    if (!bricks) return std::nullopt;
    auto level = BuildLevel(*bricks, error);
    if (level) {
        int width = 0;
        for (const std::string& row : rows) width = std::max(width, static_cast<int>(row.size()));
        // Dots produce no bricks, so the size is taken from the picture itself. A picture five
        // wide whose last two columns are empty stays five wide.
        level->width = width;
        level->height = static_cast<int>(rows.size());
    }
    return level;
}

// ============================================================================ hint steps

std::vector<HintStep> HintsFor(const Level& level, const std::vector<Move>& moves,
                               std::vector<int> startSupport) {
    Model model(level, std::move(startSupport));
    std::vector<HintStep> hints;
    for (Move m : moves) {
        // The head's cell right after the move is where the worm was sent, before any fall.
        const Cell target = model.Worm()[0] + Delta(m);
        // A refused move, or one after the ending, gives no hint and leaves the model unchanged,
        // so the next target is still measured from the right head cell.
        if (!model.Play(m)) continue;
        hints.push_back({target.x, target.y, HintCode(m)});
    }
    return hints;
}

// Replays the hints on a fresh model and returns an empty string on success, or else a message
// about the first problem. Step numbers in messages count from 0.
std::string CheckHints(const Level& level, const std::vector<HintStep>& hints,
                       std::vector<int> startSupport) {
    if (hints.empty()) return "no hint steps";
    Model model(level, std::move(startSupport));
    for (std::size_t k = 0; k < hints.size(); ++k) {
        const HintStep& h = hints[k];
        const std::string where = "hint step " + std::to_string(k);
        auto move = MoveFromHintCode(h.d);
        if (!move) return where + ": marker code " + std::to_string(h.d) + " is not a move";
        // Tested before Play, which would also return false here and make an ended level look like
        // a refused move.
        if (model.GetOutcome() != Outcome::Playing)
            return where + ": the level already ended (" + OutcomeName(model.GetOutcome()) + ")";
        const Cell target = model.Worm()[0] + Delta(*move);
        // Compared before playing, because gravity may move the head away from the cell the step
        // names.
        if (!(target == Cell{h.x, h.y}))
            return where + ": the move " + MoveLetter(*move) + " brings the head to (" +
                   std::to_string(target.x) + "," + std::to_string(target.y) + "), the step says (" +
                   std::to_string(h.x) + "," + std::to_string(h.y) + ")";
        if (!model.Play(*move))
            return where + ": the move " + std::string(1, MoveLetter(*move)) + " is refused";
    }
    // Checked only after the last step, so hints that end in a loss or leave the level still in
    // play are both rejected.
    if (model.GetOutcome() != Outcome::Won)
        return std::string("after the last hint step the worm has not won (") +
               OutcomeName(model.GetOutcome()) + ")";
    return {};
}

}  // namespace solver
