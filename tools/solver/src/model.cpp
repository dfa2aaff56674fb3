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
    return "?";
}

// ============================================================================ the model

namespace {

bool Contains(const std::vector<Cell>& cells, Cell c) {
    return std::find(cells.begin(), cells.end(), c) != cells.end();
}

Cell Below(Cell c, int k) {
    return {c.x, c.y - k};
}

}  // namespace

Model::Model(Level level, std::vector<int> startSupport)
    : level_(std::move(level)), supportList_(std::move(startSupport)) {
    worm_ = level_.worm;
    for (std::size_t i = 0; i < level_.stones.size(); ++i)
        stones_.push_back({static_cast<int>(i), level_.stones[i]});
    apples_ = level_.apples;
    if (worm_.size() >= 2) heading_ = {worm_[0].x - worm_[1].x, worm_[0].y - worm_[1].y};
}

bool Model::IsWall(Cell c) const {
    return Contains(level_.walls, c);
}
bool Model::IsThorn(Cell c) const {
    return Contains(level_.thorns, c);
}
bool Model::IsGear(Cell c) const {
    return Contains(level_.gears, c);
}
bool Model::IsExit(Cell c) const {
    return level_.exit && *level_.exit == c;
}
bool Model::IsWorm(Cell c) const {
    return Contains(worm_, c);
}

int Model::StoneAt(Cell c) const {
    for (std::size_t i = 0; i < stones_.size(); ++i)
        if (stones_[i].cell == c) return static_cast<int>(i);
    return -1;
}

int Model::AppleAt(Cell c) const {
    auto it = std::find(apples_.begin(), apples_.end(), c);
    return it == apples_.end() ? -1 : static_cast<int>(it - apples_.begin());
}

rules::Things Model::ThingsAt(Cell c) const {
    rules::Things t = 0;
    if (IsWall(c)) t |= rules::kWall;
    if (IsThorn(c)) t |= rules::kThorn;
    if (IsGear(c)) t |= rules::kGear;
    if (IsExit(c)) t |= rules::kExit;
    if (AppleAt(c) >= 0) t |= rules::kApple;
    if (StoneAt(c) >= 0) t |= rules::kStone;
    if (IsWorm(c)) t |= rules::kWorm;
    return t;
}

std::optional<int> Model::FreeCellsBelow(Cell c, rules::Things holds) const {
    return rules::FreeCellsBelow([&](int k) { return ThingsAt(Below(c, k)); }, holds);
}

bool Model::OnHazard() const {
    for (Cell c : worm_)
        if (ThingsAt(c) & rules::kHazards) return true;
    return false;
}

void Model::End(Outcome outcome) {
    // The first ending stands; the game keeps only the first result screen meaningful.
    if (outcome_ == Outcome::Playing) outcome_ = outcome;
}

bool Model::Play(Move move) {
    if (outcome_ != Outcome::Playing) return false;
    const Cell d = Delta(move);
    const Cell target = worm_[0] + d;
    if (ThingsAt(target) & rules::kBlocksWorm) return false;  // the tail's cell too, though it would leave
    const int stone = StoneAt(target);
    if (stone >= 0 && (ThingsAt(target + d) & rules::kBlocksPush)) return false;

    // The stone moves before the worm, so its way is tested against the worm as it stood.
    if (stone >= 0) stones_[stone].cell = target + d;
    const Cell oldTail = worm_.back();
    for (std::size_t i = worm_.size() - 1; i > 0; --i) worm_[i] = worm_[i - 1];
    worm_[0] = target;
    heading_ = d;
    if (int apple = AppleAt(target); apple >= 0) {
        apples_.erase(apples_.begin() + apple);
        worm_.push_back(oldTail);  // the new tail fills the cell the tail has just left
    }
    Gravity();
    return true;
}

// Each stone in creation order looks at most kSupportDepth cells down and falls onto the first thing
// that holds it, seeing the stones before it where they have just landed. A stone with nothing below
// leaves the board at once, so nothing later in the pass rests on it.
void Model::StonesPass() {
    for (std::size_t i = 0; i < stones_.size();) {
        const Cell at = stones_[i].cell;
        const std::optional<int> free = FreeCellsBelow(at, rules::kHoldsStone);
        if (!free) {
            stones_.erase(stones_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        stones_[i].cell = Below(at, *free);
        ++i;
    }
}

// The exit rule refuses only one case: the worm has just moved up, stands in one column, and the
// support list of the previous gravity step had no entries or two or more with no segment resting
// directly on a wall, apple or stone. The exit itself and the worm's own cells are not rests here.
bool Model::ExitRuleHolds() const {
    const std::size_t previous = supportList_.size();
    if (previous == 1) return true;
    if (previous >= 2) {
        for (Cell c : worm_)
            if (ThingsAt(Below(c, 1)) & rules::kRestsAtExit) return true;
    }
    if (!(heading_ == Cell{0, 1})) return true;
    for (Cell c : worm_)
        if (c.x != worm_[0].x) return true;
    return false;
}

void Model::Gravity() {
    if (IsExit(worm_[0]) && ExitRuleHolds()) {
        End(Outcome::Won);
        return;  // nothing else is looked at, and the support list keeps the previous step's
    }
    if (OnHazard()) End(Outcome::Died);  // the step still runs to its end, as in the game
    if (!stones_.empty()) StonesPass();

    std::vector<int> support;
    for (Cell c : worm_)
        if (const std::optional<int> free = FreeCellsBelow(c, rules::kHoldsWorm)) support.push_back(*free);
    supportList_ = support;

    if (support.empty()) {
        for (Cell& c : worm_) c.y -= kSupportDepth;
        End(Outcome::FellOut);
    } else {
        const int drop = *std::min_element(support.begin(), support.end());
        if (drop == 0) {
            if (!stones_.empty()) StonesPass();
            return;  // the worm stands; no landing test
        }
        for (Cell& c : worm_) c.y -= drop;
    }
    // After a drop the worm is not tested for support again until the next move, so a stone that
    // falls from under it now leaves it hanging.
    if (!stones_.empty()) StonesPass();
    if (OnHazard()) End(Outcome::Died);
}

// ============================================================================ pictures

namespace {

// The picture alphabet, but for the empty '.' (or ' ') and the body's letters: 'a'..'z' other
// than those below ('o'), from the neck to the tail.
constexpr std::pair<char, int> kPictureAlphabet[] = {
    {'#', kBrickWall}, {'o', kBrickStone}, {'^', kBrickThorn}, {'@', kBrickApple},
    {'*', kBrickGear}, {'E', kBrickExit},  {'H', kBrickHead},
};

int BrickOfPictureChar(char ch) {
    for (auto [c, code] : kPictureAlphabet)
        if (c == ch) return code;
    return 0;
}

char PictureChar(int code) {
    for (auto [c, brick] : kPictureAlphabet)
        if (brick == code) return c;
    return '?';
}

char BodyLetter(std::size_t index) {
    return static_cast<char>('a' + (index - 1) % 26);
}

}  // namespace

std::vector<std::string> Model::Draw() const {
    const int w = std::max(level_.width, 0);
    const int h = std::max(level_.height, 0);
    std::vector<std::string> rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
    auto put = [&](Cell c, char ch) {
        if (c.x < 0 || c.x >= w || c.y < 0 || c.y >= h) return;
        rows[static_cast<std::size_t>(h - 1 - c.y)][static_cast<std::size_t>(c.x)] = ch;
    };
    // Later kinds cover earlier ones: what moves is drawn over what stays.
    if (level_.exit) put(*level_.exit, PictureChar(kBrickExit));
    for (Cell c : level_.thorns) put(c, PictureChar(kBrickThorn));
    for (Cell c : level_.gears) put(c, PictureChar(kBrickGear));
    for (Cell c : level_.walls) put(c, PictureChar(kBrickWall));
    for (Cell c : apples_) put(c, PictureChar(kBrickApple));
    for (const Stone& s : stones_) put(s.cell, PictureChar(kBrickStone));
    for (std::size_t i = worm_.size(); i-- > 0;)
        put(worm_[i], i == 0 ? PictureChar(kBrickHead) : BodyLetter(i));
    return rows;
}

std::optional<std::vector<Brick>> BricksFromPicture(const std::vector<std::string>& rows,
                                                    std::string* error) {
    std::vector<Brick> bricks;
    std::vector<std::pair<int, Cell>> body;  // letter order, cell
    const int height = static_cast<int>(rows.size());
    for (int r = 0; r < height; ++r) {
        const std::string& row = rows[static_cast<std::size_t>(r)];
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            const char ch = row[static_cast<std::size_t>(x)];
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
        if (!model.Play(m)) continue;
        hints.push_back({target.x, target.y, HintCode(m)});
    }
    return hints;
}

std::string CheckHints(const Level& level, const std::vector<HintStep>& hints,
                       std::vector<int> startSupport) {
    if (hints.empty()) return "no hint steps";
    Model model(level, std::move(startSupport));
    for (std::size_t k = 0; k < hints.size(); ++k) {
        const HintStep& h = hints[k];
        const std::string where = "hint step " + std::to_string(k);
        auto move = MoveFromHintCode(h.d);
        if (!move) return where + ": marker code " + std::to_string(h.d) + " is not a move";
        if (model.GetOutcome() != Outcome::Playing)
            return where + ": the level already ended (" + OutcomeName(model.GetOutcome()) + ")";
        const Cell target = model.Worm()[0] + Delta(*move);
        if (!(target == Cell{h.x, h.y}))
            return where + ": the move " + MoveLetter(*move) + " brings the head to (" +
                   std::to_string(target.x) + "," + std::to_string(target.y) + "), the step says (" +
                   std::to_string(h.x) + "," + std::to_string(h.y) + ")";
        if (!model.Play(*move))
            return where + ": the move " + std::string(1, MoveLetter(*move)) + " is refused";
    }
    if (model.GetOutcome() != Outcome::Won)
        return std::string("after the last hint step the worm has not won (") +
               OutcomeName(model.GetOutcome()) + ")";
    return {};
}

}  // namespace solver
