// The board rules over packed states: a padded grid of what stays, keys of what moves.
#include "compact_engine.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace solver::internal {

namespace {

// Grid bits: the rules table's kinds of cell. What stays is set once; stones and the worm are marked
// per state and eaten apples unmarked, so that every rule is one test of a cell's bits. The packed
// grid knows the kinds below, in one byte with a bit of its own; a level holding any other kind is
// searched on the board engine instead (the search's reference path).
constexpr rules::Things kKnownThings =
    rules::kWall | rules::kThorn | rules::kGear | rules::kExit | rules::kApple | rules::kStone | rules::kWorm;
constexpr std::uint8_t kNearExit = 128;  // a move from here can put the head on the exit
static_assert((kKnownThings & ~rules::Things{0x7F}) == 0, "the packed grid keeps one bit of its own");

// A rules set as the packed grid's bits: the kinds it knows.
constexpr std::uint8_t Packed(rules::Things things) {
    return static_cast<std::uint8_t>(things & kKnownThings);
}
constexpr std::uint8_t kWall = Packed(rules::kWall);
constexpr std::uint8_t kThorn = Packed(rules::kThorn);
constexpr std::uint8_t kGear = Packed(rules::kGear);
constexpr std::uint8_t kExit = Packed(rules::kExit);
constexpr std::uint8_t kApple = Packed(rules::kApple);
constexpr std::uint8_t kStone = Packed(rules::kStone);
constexpr std::uint8_t kWorm = Packed(rules::kWorm);

constexpr std::uint8_t kHoldsWorm = Packed(rules::kHoldsWorm);
constexpr std::uint8_t kHoldsStone = Packed(rules::kHoldsStone);
constexpr std::uint8_t kBlocksPush = Packed(rules::kBlocksPush);
constexpr std::uint8_t kRestsAtExit = Packed(rules::kRestsAtExit);
constexpr std::uint8_t kBlocksWorm = Packed(rules::kBlocksWorm);
constexpr std::uint8_t kHazards = Packed(rules::kHazards);

// Bits of the head's cell when the support flag shares its 16 bits.
constexpr int kFoldedHeadBits = 14;

// Below this row a scan of kSupportDepth cells would leave the grid.
constexpr int kLowestLiveRow = kSupportDepth + 1;

void PutU16(std::uint8_t* bytes, int at, std::uint16_t v) {
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t GetU16(const std::uint8_t* bytes, int at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Set bits, without the library call that std::popcount is on a processor not known to count them.
int Ones(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555ull;
    bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<int>((bits * 0x0101010101010101ull) >> 56);
}

}  // namespace

bool CompactEngine::KnowsEveryKind(const Level& level) {
    return std::all_of(level.others.begin(), level.others.end(),
                       [](const rules::KindCell& o) { return (rules::ThingOf(o.kind) & kKnownThings) != 0; });
}

std::optional<CompactEngine> CompactEngine::Build(const Level& level, std::string* why, EngineRules rules,
                                                  StoneKeys stoneKeys) {
    auto fail = [&](std::string reason) -> std::optional<CompactEngine> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    const int maxLen = static_cast<int>(level.worm.size() + level.apples.size());
    if (level.worm.size() < 2) return fail("the worm has fewer than two segments");
    if (maxLen > kMaxWorm)
        return fail("the worm can grow longer than " + std::to_string(kMaxWorm) + " segments");
    if (static_cast<int>(level.stones.size()) > kMaxStones)
        return fail("more than " + std::to_string(kMaxStones) + " stones");
    if (static_cast<int>(level.apples.size()) > kMaxApples)
        return fail("more than " + std::to_string(kMaxApples) + " apples");
    for (const rules::KindCell& o : level.others)
        if ((rules::ThingOf(o.kind) & kKnownThings) == 0)
            return fail("the packed grid has no bit for " + std::string(rules::KindOf(o.kind).what));

    Cell lo = level.worm[0];
    Cell hi = level.worm[0];
    auto extend = [&](const std::vector<Cell>& cells) {
        for (Cell c : cells) {
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
        }
    };
    extend(level.walls);
    extend(level.stones);
    extend(level.thorns);
    extend(level.apples);
    extend(level.gears);
    extend(level.worm);
    if (level.exit) extend({*level.exit});

    // The padding leaves room for the worm to hang off the level's edges with stones around it;
    // a state that still reaches the padding's border is reported, not guessed at.
    const int spanW = hi.x - lo.x + 1;
    const int spanH = hi.y - lo.y + 1;
    int pad = kLowestLiveRow + maxLen + static_cast<int>(level.stones.size()) + 4;
    pad = std::min(pad, (256 - std::max(spanW, spanH)) / 2);
    if (pad <= kLowestLiveRow)
        return fail("the level is too wide or too tall for the solver (at most about 220 cells)");

    CompactEngine e;
    e.level_ = level;
    e.gridW_ = spanW + 2 * pad;
    e.gridH_ = spanH + 2 * pad;
    e.origin_ = {lo.x - pad, lo.y - pad};
    const std::size_t cells = static_cast<std::size_t>(e.gridW_) * static_cast<std::size_t>(e.gridH_);
    e.grid_.assign(cells, 0);
    e.live_.assign(cells, 0);
    e.appleIndex_.assign(cells, -1);
    e.stoneIndex_.assign(cells, 0);
    e.appleCells_.resize(level.apples.size());
    for (int y = kLowestLiveRow; y <= e.gridH_ - 2; ++y)
        for (int x = 1; x <= e.gridW_ - 2; ++x) e.live_[static_cast<std::size_t>(x * e.gridH_ + y)] = 1;

    for (Cell c : level.walls) e.grid_[e.CellIndex(c)] |= kWall;
    for (Cell c : level.thorns) e.grid_[e.CellIndex(c)] |= kThorn;
    for (Cell c : level.gears) e.grid_[e.CellIndex(c)] |= kGear;
    for (std::size_t i = 0; i < level.apples.size(); ++i) {
        const std::uint16_t at = e.CellIndex(level.apples[i]);
        e.grid_[at] |= kApple;
        e.appleIndex_[at] = static_cast<std::int16_t>(i);
        e.allApples_[i >> 6] |= std::uint64_t{1} << (i & 63);
        e.appleCells_[i] = at;
    }
    e.hazards_ = !level.thorns.empty() || !level.gears.empty();
    // What the grid marks now: no worm, no stone, every apple.
    Work& marked = e.parents_[static_cast<std::size_t>(e.current_)];
    marked.len = 0;
    marked.stones.fill(0);
    marked.layout = ~std::uint32_t{0};  // no layout's index
    marked.apples = e.allApples_;
    for (Move m : kAllMoves) {
        const rules::Step d = rules::Direction(m);
        e.delta_[static_cast<int>(m)] = d.x * e.gridH_ + d.y;
    }
    if (level.exit) {
        e.exit_ = e.CellIndex(*level.exit);
        e.grid_[e.exit_] |= kExit;
        for (int d : e.delta_) e.grid_[static_cast<std::size_t>(e.exit_ + d)] |= kNearExit;
    }

    e.rules_ = rules;
    e.initialLen_ = static_cast<int>(level.worm.size());
    e.stoneCount_ = static_cast<int>(level.stones.size());
    e.appleCount_ = static_cast<int>(level.apples.size());
    e.appleWords_ = (e.appleCount_ + 63) / 64;
    e.stoneWords_ = (e.stoneCount_ + 63) / 64;
    e.dirBytes_ = (maxLen - 1 + 3) / 4;
    e.dirWords_ = (e.dirBytes_ + 7) / 8;
    // A grid of at most 2^14 cells leaves the head's 16 bits two for the support flag.
    e.dirOffset_ = cells <= (std::size_t{1} << kFoldedHeadBits) ? 2 : 3;
    e.stoneOffset_ = e.dirOffset_ + e.dirBytes_;
    if (stoneKeys != StoneKeys::Cells && e.stoneCount_ > 0) {
        // The box of the level and a margin around it, in grid order, less the cells no stone enters.
        const int margin = stoneKeys == StoneKeys::Near ? 1 : maxLen + 1;
        std::vector<std::uint16_t> number(cells, 0);
        std::vector<std::uint16_t> cellOf{0};
        for (int x = std::max(1, pad - margin); x <= std::min(e.gridW_ - 2, pad + spanW - 1 + margin); ++x)
            for (int y = std::max(kLowestLiveRow, pad - margin);
                 y <= std::min(e.gridH_ - 2, pad + spanH - 1 + margin); ++y) {
                const auto at = static_cast<std::size_t>(x * e.gridH_ + y);
                if (e.grid_[at] & (kWall | kGear)) continue;
                number[at] = static_cast<std::uint16_t>(cellOf.size());
                cellOf.push_back(static_cast<std::uint16_t>(at));
                if (cellOf.size() >= (std::size_t{1} << 15)) break;
            }
        // Numbers across bytes cost their packing at every move: worth it only where they save much
        // (a large board's stones are kept as grid cells, the quicker to write).
        const int bits = std::bit_width(cellOf.size() - 1);
        if (bits <= (stoneKeys == StoneKeys::Near ? 8 : 12)) {
            e.stoneBits_ = bits;
            e.stoneNumber_ = std::move(number);
            e.numberedCell_ = std::move(cellOf);
        }
    }
    e.appleOffset_ = e.stoneOffset_ + (e.stoneBits_ * e.stoneCount_ + 7) / 8;
    const int bytes = e.appleOffset_ + (e.appleCount_ + 7) / 8;
    e.keyBytes_ = bytes;
    e.keyWords_ = (bytes + 7) / 8;
    return e;
}

bool CompactEngine::WorthInterning(int idBytes) const {
    return stoneBits_ != 16 && (stoneBits_ * stoneCount_ + 7) / 8 > idBytes;
}

// The key becomes the head, the flag, the steps, the apples and the layout's index.
void CompactEngine::InternLayouts(int idBytes) {
    idBytes_ = idBytes;
    layoutBytes_ = (stoneBits_ * stoneCount_ + 7) / 8;
    appleOffset_ = stoneOffset_;
    idOffset_ = appleOffset_ + (appleCount_ + 7) / 8;
    keyBytes_ = idOffset_ + idBytes_;
    keyWords_ = (keyBytes_ + 7) / 8;
}

std::uint16_t CompactEngine::CellIndex(Cell c) const {
    return static_cast<std::uint16_t>((c.x - origin_.x) * gridH_ + (c.y - origin_.y));
}

Cell CompactEngine::CellOf(std::uint16_t index) const {
    return {origin_.x + index / gridH_, origin_.y + index % gridH_};
}

// ============================================================================ keys

void CompactEngine::StartKey(int startSupport, std::uint64_t* key) const {
    Work w;
    w.len = initialLen_;
    for (int i = 0; i < w.len; ++i)
        w.worm[static_cast<std::size_t>(i)] = CellIndex(level_.worm[static_cast<std::size_t>(i)]);
    for (int i = 0; i < stoneCount_; ++i)
        w.stones[static_cast<std::size_t>(i)] = CellIndex(level_.stones[static_cast<std::size_t>(i)]);
    w.apples.fill(0);
    for (int i = 0; i < appleCount_; ++i)
        w.apples[static_cast<std::size_t>(i >> 6)] |= std::uint64_t{1} << (i & 63);
    w.dirs.fill(0);
    for (int i = 1; i < w.len; ++i) {
        const int step = w.worm[static_cast<std::size_t>(i)] - w.worm[static_cast<std::size_t>(i - 1)];
        // The codes follow Move: left -gridH, right +gridH, up +1, down -1.
        const std::uint64_t code = step == 1 ? 2 : step == -1 ? 3 : step > 0 ? 1 : 0;
        w.dirs[static_cast<std::size_t>((i - 1) >> 5)] |= code << (2 * ((i - 1) & 31));
    }
    w.support = std::clamp(startSupport, 0, 2);
    if (!(grid_[w.worm[0]] & kNearExit)) w.support = 0;
    w.layoutChanged = true;
    Encode(w, key);  // the level's own stones stand in its box, which has numbers
}

// Keys are little-endian byte strings; on a little-endian machine the stones and apples are copied
// whole, elsewhere byte by byte.
// Every bit past the worm's steps and the apples is 0 in a Work, so only the key's last word, which
// may have bytes that no field covers, needs clearing first.
bool CompactEngine::Encode(const Work& w, std::uint64_t* key) const {
    auto* bytes = reinterpret_cast<std::uint8_t*>(key);
    key[keyWords_ - 1] = 0;
    const int d = dirOffset_;
    if constexpr (std::endian::native != std::endian::little)
        std::memset(bytes + d, 0, static_cast<std::size_t>(keyWords_) * 8 - static_cast<std::size_t>(d));
    if (layouts_) {
        std::uint32_t id = w.layout;
        if (w.layoutChanged) {
            Layout layout;
            layout[static_cast<std::size_t>(LayoutWords() - 1)] = 0;
            auto* at = reinterpret_cast<std::uint8_t*>(layout.data());
            if (!PutNumbers(w, at, LayoutWords() * 8)) return false;
            id = static_cast<std::uint32_t>(layouts_->Intern(layout.data(), layouts_->Hash(layout.data())));
        }
        for (int k = 0; k < idBytes_; ++k) bytes[idOffset_ + k] = static_cast<std::uint8_t>(id >> (8 * k));
    } else if (stoneBits_ != 16 && !PutNumbers(w, bytes + stoneOffset_, keyWords_ * 8 - stoneOffset_)) {
        // Before the apples: the numbers of eight stones may be written as one word, 0 past the last.
        return false;
    }
    if (dirOffset_ == 2) {
        PutU16(bytes, 0, static_cast<std::uint16_t>(w.worm[0] | (w.support << kFoldedHeadBits)));
    } else {
        PutU16(bytes, 0, w.worm[0]);
        bytes[2] = static_cast<std::uint8_t>(w.support);
    }
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes + d, w.dirs.data(), static_cast<std::size_t>(dirBytes_));
        if (stoneBits_ == 16)
            std::memcpy(bytes + stoneOffset_, w.stones.data(), static_cast<std::size_t>(stoneCount_) * 2);
        std::memcpy(bytes + appleOffset_, w.apples.data(), static_cast<std::size_t>(appleCount_ + 7) / 8);
    } else {
        for (int i = 0; i < dirBytes_; ++i)
            bytes[d + i] =
                static_cast<std::uint8_t>(w.dirs[static_cast<std::size_t>(i >> 3)] >> (8 * (i & 7)));
        for (int i = 0; i < stoneCount_ && stoneBits_ == 16; ++i)
            PutU16(bytes, stoneOffset_ + 2 * i, w.stones[static_cast<std::size_t>(i)]);
        for (int i = 0; i < appleCount_; ++i)
            if ((w.apples[static_cast<std::size_t>(i >> 6)] >> (i & 63)) & 1)
                bytes[appleOffset_ + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    }
    return true;
}

// The stones' numbers, stoneBits_ each from the first bit of the stones' bytes on.
bool CompactEngine::PutNumbers(const Work& w, std::uint8_t* out, int room) const {
    const std::uint16_t* number = stoneNumber_.data();
    unsigned missing = 0;  // a stone on a cell without a number
    if (stoneBits_ == 8) {
        // Gathered in a word and written as one where the key has room for it, so that the key's
        // bytes, which the compiler must take for any object, are not written one by one.
        for (int i = 0; i < stoneCount_; i += 8) {
            std::uint64_t word = 0;
            const int n = std::min(8, stoneCount_ - i);
            for (int k = 0; k < n; ++k) {
                const std::uint16_t at = w.stones[static_cast<std::size_t>(i + k)];
                const std::uint16_t code = number[at];
                missing |= static_cast<unsigned>(code == 0) & static_cast<unsigned>(at != 0);
                word |= std::uint64_t{code} << (8 * k);
            }
            if (std::endian::native == std::endian::little && i + 8 <= room) {
                std::memcpy(out + i, &word, 8);
            } else {
                for (int k = 0; k < n; ++k) out[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
            }
        }
        return missing == 0;
    }
    // Locals, and a word at a time: a byte written to the key could be any member to the compiler.
    const int bits = stoneBits_;
    const int stones = stoneCount_;
    const std::uint16_t* cells = w.stones.data();
    std::uint64_t pending = 0;  // bits not yet written, from the first
    int count = 0;
    for (int i = 0; i < stones; ++i) {
        const std::uint16_t cell = cells[i];
        const std::uint16_t code = number[cell];
        missing |= static_cast<unsigned>(code == 0) & static_cast<unsigned>(cell != 0);
        pending |= std::uint64_t{code} << count;
        count += bits;
        if (count >= 32) {
            if constexpr (std::endian::native == std::endian::little) {
                const auto low = static_cast<std::uint32_t>(pending);
                std::memcpy(out, &low, 4);
            } else {
                for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(pending >> (8 * k));
            }
            out += 4;
            pending >>= 32;
            count -= 32;
        }
    }
    for (; count > 0; count -= 8, pending >>= 8) *out++ = static_cast<std::uint8_t>(pending);
    return missing == 0;
}

void CompactEngine::GetNumbers(const std::uint8_t* in, int room, Work& w) const {
    const std::uint16_t* cellOf = numberedCell_.data();
    if (stoneBits_ == 8) {
        for (int i = 0; i < stoneCount_; ++i) w.stones[static_cast<std::size_t>(i)] = cellOf[in[i]];
        return;
    }
    const int bits = stoneBits_;
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    // A stone's bits lie in the 8 bytes from its first; the last stones may end too near the end
    // for that and are read byte by byte.
    for (int i = 0; i < stoneCount_; ++i) {
        const int bit = i * bits;
        std::uint64_t word = 0;
        if (std::endian::native == std::endian::little && bit / 8 + 8 <= room) {
            std::memcpy(&word, in + bit / 8, 8);
        } else {
            for (int k = 0; k < 3; ++k)
                if (bit / 8 + k < (stoneCount_ * bits + 7) / 8)
                    word |= std::uint64_t{in[bit / 8 + k]} << (8 * k);
        }
        w.stones[static_cast<std::size_t>(i)] = cellOf[(word >> (bit % 8)) & mask];
    }
}

void CompactEngine::Decode(const std::uint64_t* key, Work& w, const Work* same) const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(key);
    if (layouts_) {
        std::uint32_t id = 0;
        for (int k = 0; k < idBytes_; ++k) id |= std::uint32_t{bytes[idOffset_ + k]} << (8 * k);
        w.layout = id;
        if (same && same->layout == id) {
            std::memcpy(w.stones.data(), same->stones.data(), static_cast<std::size_t>(stoneCount_) * 2);
        } else {
            Layout layout;
            layouts_->LoadKey(id, layout.data());
            GetNumbers(reinterpret_cast<const std::uint8_t*>(layout.data()), LayoutWords() * 8, w);
        }
    }
    for (int k = 0; k < appleWords_; ++k) w.apples[static_cast<std::size_t>(k)] = 0;
    for (int k = 0; k < dirWords_; ++k) w.dirs[static_cast<std::size_t>(k)] = 0;
    const int d = dirOffset_;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(w.dirs.data(), bytes + d, static_cast<std::size_t>(dirBytes_));
        std::memcpy(w.apples.data(), bytes + appleOffset_, static_cast<std::size_t>(appleCount_ + 7) / 8);
        if (stoneBits_ == 16)
            std::memcpy(w.stones.data(), bytes + stoneOffset_, static_cast<std::size_t>(stoneCount_) * 2);
    } else {
        for (int i = 0; i < dirBytes_; ++i)
            w.dirs[static_cast<std::size_t>(i >> 3)] |= std::uint64_t{bytes[d + i]} << (8 * (i & 7));
        for (int i = 0; i < appleCount_; ++i)
            if ((bytes[appleOffset_ + i / 8] >> (i % 8)) & 1)
                w.apples[static_cast<std::size_t>(i >> 6)] |= std::uint64_t{1} << (i & 63);
        for (int i = 0; i < stoneCount_ && stoneBits_ == 16; ++i)
            w.stones[static_cast<std::size_t>(i)] = GetU16(bytes, stoneOffset_ + 2 * i);
    }
    if (stoneBits_ != 16 && !layouts_) GetNumbers(bytes + stoneOffset_, keyWords_ * 8 - stoneOffset_, w);
    int left = 0;
    for (int word = 0; word < appleWords_; ++word) left += Ones(w.apples[static_cast<std::size_t>(word)]);
    w.len = initialLen_ + (appleCount_ - left);
    if (d == 2) {
        const std::uint16_t folded = GetU16(bytes, 0);
        w.worm[0] = folded & ((1u << kFoldedHeadBits) - 1);
        w.support = folded >> kFoldedHeadBits;
    } else {
        w.worm[0] = GetU16(bytes, 0);
        w.support = bytes[2];
    }
    for (int i = 1; i < w.len; ++i) {
        const auto code = (w.dirs[static_cast<std::size_t>((i - 1) >> 5)] >> (2 * ((i - 1) & 31))) & 3;
        w.worm[static_cast<std::size_t>(i)] =
            static_cast<std::uint16_t>(w.worm[static_cast<std::size_t>(i - 1)] + delta_[code]);
    }
}

// Only what is in use, in words: the arrays are sized for the largest level, and a library copy of
// a length known only at run time costs more than the few words of a usual level.
void CompactEngine::Copy(Work& dst, const Work& src) const {
    dst.len = src.len;
    dst.support = src.support;
    dst.layout = src.layout;
    dst.layoutChanged = false;
    auto copy4 = [](std::uint16_t* to, const std::uint16_t* from, int count) {
        for (int i = 0; i < count; i += 4) std::memcpy(to + i, from + i, 8);
    };
    copy4(dst.worm.data(), src.worm.data(), src.len);
    copy4(dst.stones.data(), src.stones.data(), stoneCount_);
    for (int k = 0; k < appleWords_; ++k)
        dst.apples[static_cast<std::size_t>(k)] = src.apples[static_cast<std::size_t>(k)];
    for (int k = 0; k < dirWords_; ++k)
        dst.dirs[static_cast<std::size_t>(k)] = src.dirs[static_cast<std::size_t>(k)];
}

// Consecutive parents of a breadth-first search are mostly near relatives: most stones stand where
// they stood and most apples are as they were, so only what differs is marked anew.
void CompactEngine::Remark(const Work& from, const Work& to) {
    for (int i = 0; i < from.len; ++i)
        grid_[from.worm[static_cast<std::size_t>(i)]] &= static_cast<std::uint8_t>(~kWorm);
    // The stones that moved, found four at a time; all leave before any arrives, since one may
    // arrive where another left.
    std::array<std::uint8_t, kMaxStones> moved;
    int count = 0;
    int i = 0;
    for (; i + 4 <= stoneCount_; i += 4) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, &from.stones[static_cast<std::size_t>(i)], 8);
        std::memcpy(&b, &to.stones[static_cast<std::size_t>(i)], 8);
        if (a == b) continue;
        for (int k = i; k < i + 4; ++k)
            if (from.stones[static_cast<std::size_t>(k)] != to.stones[static_cast<std::size_t>(k)])
                moved[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(k);
    }
    for (; i < stoneCount_; ++i)
        if (from.stones[static_cast<std::size_t>(i)] != to.stones[static_cast<std::size_t>(i)])
            moved[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(i);
    for (int k = 0; k < count; ++k)
        if (const std::uint16_t s = from.stones[moved[static_cast<std::size_t>(k)]])
            grid_[s] &= static_cast<std::uint8_t>(~kStone);
    for (int k = 0; k < count; ++k) {
        const std::uint8_t j = moved[static_cast<std::size_t>(k)];
        if (const std::uint16_t s = to.stones[j]) {
            grid_[s] |= kStone;
            stoneIndex_[s] = j;
        }
    }
    for (int i = 0; i < to.len; ++i) grid_[to.worm[static_cast<std::size_t>(i)]] |= kWorm;
    std::array<std::uint16_t, kMaxApples> apples;  // cells whose apple came or went
    int changed = 0;
    for (int word = 0; word < appleWords_; ++word) {
        const std::uint64_t there = to.apples[static_cast<std::size_t>(word)];
        for (std::uint64_t bits = there ^ from.apples[static_cast<std::size_t>(word)]; bits;
             bits &= bits - 1) {
            const int bit = std::countr_zero(bits);
            const std::uint16_t at = appleCells_[static_cast<std::size_t>(word * 64 + bit)];
            grid_[at] =
                ((there >> bit) & 1) ? grid_[at] | kApple : static_cast<std::uint8_t>(grid_[at] & ~kApple);
            apples[static_cast<std::size_t>(changed++)] = at;
        }
    }

    // Which stones stand on nothing: only a stone that moved, or one above a cell that changed, can
    // have changed since the state before.
    auto test = [&](int j) {
        const std::uint16_t at = to.stones[static_cast<std::size_t>(j)];
        const std::uint64_t bit = std::uint64_t{1} << (j & 63);
        std::uint64_t& word = parentUnsettled_[static_cast<std::size_t>(j >> 6)];
        word = at && !Holds(static_cast<std::uint16_t>(at - 1), kHoldsStone) ? word | bit : word & ~bit;
    };
    auto above = [&](std::uint16_t cell) {
        const auto up = static_cast<std::uint16_t>(cell + 1);
        if (grid_[up] & kStone) test(stoneIndex_[up]);
    };
    for (int k = 0; k < count; ++k) {
        const std::uint8_t j = moved[static_cast<std::size_t>(k)];
        test(j);
        if (from.stones[j]) above(from.stones[j]);
        if (to.stones[j]) above(to.stones[j]);
    }
    for (int i = 0; i < from.len; ++i) above(from.worm[static_cast<std::size_t>(i)]);
    for (int i = 0; i < to.len; ++i) above(to.worm[static_cast<std::size_t>(i)]);
    for (int k = 0; k < changed; ++k) above(apples[static_cast<std::size_t>(k)]);
}

void CompactEngine::BeginParent(const std::uint64_t* key) {
    Work& parent = parents_[current_ ^ 1];
    Decode(key, parent, layouts_ ? &parents_[current_] : nullptr);
    Remark(parents_[current_], parent);
    current_ ^= 1;
    parentOnHazard_ = hazards_ && OnHazard(parent);
}

// The count and the grid's address are held in locals: a byte written to the grid could be any
// object to the compiler, which would read them again after each write.
void CompactEngine::Undo() {
    std::uint8_t* grid = grid_.data();
    const std::uint32_t* undo = undo_.data();
    for (int k = undoCount_; k-- > 0;) grid[undo[k] & 0xffff] = static_cast<std::uint8_t>(undo[k] >> 16);
    undoCount_ = 0;
}

// A stone standing on cell may fall now: in this pass when it comes after the stone being tested
// (current), else in the next one. current is -1 outside a pass: the next pass tests it.
void CompactEngine::Vacated(const Work& w, std::uint16_t cell, int current) {
    const auto above = static_cast<std::uint16_t>(cell + 1);
    if (!(grid_[above] & kStone)) return;
    int j = 0;
    while (w.stones[static_cast<std::size_t>(j)] != above) ++j;
    StoneSet& set = j > current && current >= 0 ? mayFall_ : mayFallNext_;
    set[static_cast<std::size_t>(j >> 6)] |= std::uint64_t{1} << (j & 63);
}

Snapshot CompactEngine::Unpack(const std::uint64_t* key) const {
    Work w;
    Decode(key, w);
    Snapshot s;
    for (int i = 0; i < w.len; ++i) s.worm.push_back(CellOf(w.worm[static_cast<std::size_t>(i)]));
    for (int i = 0; i < stoneCount_; ++i) {
        const std::uint16_t at = w.stones[static_cast<std::size_t>(i)];
        s.stones.push_back(at ? std::optional<Cell>(CellOf(at)) : std::nullopt);
    }
    for (int i = 0; i < appleCount_; ++i)
        s.apples.push_back((w.apples[static_cast<std::size_t>(i >> 6)] >> (i & 63)) & 1);
    s.support = w.support;
    return s;
}

// ============================================================================ steps

bool CompactEngine::Refuses(Move move) const {
    const int d = delta_[static_cast<int>(move)];
    const auto target = static_cast<std::uint16_t>(Parent().worm[0] + d);
    if (Holds(target, kBlocksWorm)) return true;
    if (!Holds(target, kStone)) return false;
    // Stones and walls only stand on live cells, so target is live and target + d in the grid.
    return !rules_.push || Holds(static_cast<std::uint16_t>(target + d), kBlocksPush);
}

void CompactEngine::Expand(const std::uint64_t* key, StepKind kinds[4], std::uint64_t* keys) {
    BeginParent(key);
    for (int m = 0; m < 4; ++m) {
        if (Refuses(static_cast<Move>(m))) {
            kinds[m] = StepKind::Refused;
            continue;
        }
        Copy(scratch_, Parent());
        kinds[m] = Simulate(scratch_, static_cast<Move>(m));
        if (kinds[m] == StepKind::Next &&
            !Encode(scratch_, keys + static_cast<std::ptrdiff_t>(m) * keyWords_))
            kinds[m] = StepKind::NeedsWideKeys;
        Undo();
    }
}

StepKind CompactEngine::Step(const std::uint64_t* key, Move move, std::uint64_t* out) {
    BeginParent(key);
    if (Refuses(move)) {
        return StepKind::Refused;
    }
    Copy(scratch_, Parent());
    StepKind kind = Simulate(scratch_, move);
    if (kind == StepKind::Next && !Encode(scratch_, out)) kind = StepKind::NeedsWideKeys;
    Undo();
    return kind;
}

// The cells below a cell are the bytes before it, so the scan reads them as two words and finds the
// nearest byte with a bit of mask. No mask has the top bit, so adding 0x7f to a byte's masked bits
// carries into its top bit exactly when one is set, and never into the next byte.
int CompactEngine::FreeBelow(std::uint16_t cell, std::uint8_t mask) const {
    static_assert(kSupportDepth > 8 && kSupportDepth <= 16, "the scan below reads two words");
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kLow = 0x7f7f7f7f7f7f7f7full;
        constexpr std::uint64_t kTop = 0x8080808080808080ull;
        const std::uint64_t m = 0x0101010101010101ull * mask;
        std::uint64_t near = 0;  // the 8 cells right below, the nearest in the top byte
        std::uint64_t far = 0;   // the 8 below those
        std::memcpy(&near, &grid_[cell - 8u], 8);
        std::memcpy(&far, &grid_[cell - 16u], 8);
        near = ((near & m) + kLow) & kTop;
        if (near) return std::countl_zero(near) / 8;
        far = ((far & m) + kLow) & kTop & ~(~std::uint64_t{0} >> (8 * (kSupportDepth - 8)));
        if (far) return 8 + std::countl_zero(far) / 8;
        return kSupportDepth;
    } else {
        for (int free = 0; free < kSupportDepth; ++free)
            if (Holds(static_cast<std::uint16_t>(cell - 1 - free), mask)) return free;
        return kSupportDepth;
    }
}

bool CompactEngine::OnHazard(const Work& w) const {
    for (int i = 0; i < w.len; ++i)
        if (Holds(w.worm[static_cast<std::size_t>(i)], kHazards)) return true;
    return false;
}

// w.support is still the previous step's flag here: this step builds its own list only later.
bool CompactEngine::ExitRuleHolds(const Work& w, Move move) const {
    if (!rules_.exitRule || w.support == 1) return true;
    if (w.support >= 2) {
        for (int i = 0; i < w.len; ++i)
            if (Holds(static_cast<std::uint16_t>(w.worm[static_cast<std::size_t>(i)] - 1), kRestsAtExit))
                return true;
    }
    if (move != Move::Up) return true;
    const int column = w.worm[0] / gridH_;
    for (int i = 1; i < w.len; ++i)
        if (w.worm[static_cast<std::size_t>(i)] / gridH_ != column) return true;
    return false;
}

// The head's new step to the neck goes in front; the tail's step falls off unless the worm grows.
void CompactEngine::ShiftSteps(Work& w, std::uint64_t code, bool grows) const {
    const int steps = grows ? w.len : w.len - 1;  // after the move
    const int words = (2 * steps + 63) / 64;
    for (int k = words - 1; k > 0; --k)
        w.dirs[static_cast<std::size_t>(k)] =
            (w.dirs[static_cast<std::size_t>(k)] << 2) | (w.dirs[static_cast<std::size_t>(k - 1)] >> 62);
    w.dirs[0] = (w.dirs[0] << 2) | code;
    const int topBits = 2 * steps - 64 * (words - 1);
    if (topBits < 64) w.dirs[static_cast<std::size_t>(words - 1)] &= (std::uint64_t{1} << topBits) - 1;
    // A step shifted past the last word in use would have gone to the next, which stays 0.
}

// One stones pass over the stones that may fall, in creation order.
bool CompactEngine::StonesPass(Work& w) {
    if (!rules_.stonesFall) return true;
    // Only the words of the level's stones: the others stay 0.
    for (int word = 0; word < stoneWords_; ++word) {
        mayFall_[static_cast<std::size_t>(word)] = mayFallNext_[static_cast<std::size_t>(word)];
        mayFallNext_[static_cast<std::size_t>(word)] = 0;
    }
    for (int word = 0; word < stoneWords_; ++word) {
        // Re-read each time: a fall may add a later stone of this same word.
        while (std::uint64_t bits = mayFall_[static_cast<std::size_t>(word)]) {
            const int i = word * 64 + std::countr_zero(bits);
            mayFall_[static_cast<std::size_t>(word)] = bits & (bits - 1);
            const std::uint16_t at = w.stones[static_cast<std::size_t>(i)];
            if (!at) continue;
            const int free = FreeBelow(at, kHoldsStone);
            if (free == 0) continue;
            w.layoutChanged = true;
            Set(at, static_cast<std::uint8_t>(grid_[at] & ~kStone));
            if (free == kSupportDepth) {
                w.stones[static_cast<std::size_t>(i)] = 0;  // out of the board, and out of the pass at once
            } else {
                const auto to = static_cast<std::uint16_t>(at - free);
                w.stones[static_cast<std::size_t>(i)] = to;
                Set(to, grid_[to] | kStone);
                if (!Live(to)) return false;
            }
            Vacated(w, at, i);
        }
    }
    return true;
}

StepKind CompactEngine::Simulate(Work& w, Move move) {
    const int d = delta_[static_cast<int>(move)];
    const std::uint16_t head = w.worm[0];
    const auto target = static_cast<std::uint16_t>(head + d);
    for (int word = 0; word < stoneWords_; ++word)
        mayFallNext_[static_cast<std::size_t>(word)] = parentUnsettled_[static_cast<std::size_t>(word)];
    if (grid_[target] & kStone) {
        const auto beyond = static_cast<std::uint16_t>(target + d);
        int i = 0;
        while (w.stones[static_cast<std::size_t>(i)] != target) ++i;
        w.stones[static_cast<std::size_t>(i)] = beyond;
        w.layoutChanged = true;
        Set(target, static_cast<std::uint8_t>(grid_[target] & ~kStone));
        Set(beyond, grid_[beyond] | kStone);
        mayFallNext_[static_cast<std::size_t>(i >> 6)] |= std::uint64_t{1} << (i & 63);
        if (!Live(beyond)) return StepKind::Outside;
        // The head takes the stone's old cell, so whatever stood on it keeps standing.
    }

    const std::uint16_t tail = w.worm[static_cast<std::size_t>(w.len - 1)];
    std::memmove(&w.worm[1], &w.worm[0], static_cast<std::size_t>(w.len - 1) * sizeof(std::uint16_t));
    w.worm[0] = target;
    ShiftSteps(w, static_cast<std::uint64_t>(move) ^ 1, grid_[target] & kApple);
    if (grid_[target] & kApple) {
        const int a = appleIndex_[target];
        w.apples[static_cast<std::size_t>(a >> 6)] &= ~(std::uint64_t{1} << (a & 63));
        Set(target, static_cast<std::uint8_t>((grid_[target] | kWorm) & ~kApple));
        w.worm[static_cast<std::size_t>(w.len++)] = tail;  // the tail's old cell stays marked
    } else {
        Set(target, grid_[target] | kWorm);
        Set(tail, static_cast<std::uint8_t>(grid_[tail] & ~kWorm));
        Vacated(w, tail, -1);
    }
    if (!Live(target)) return StepKind::Outside;

    if (target == exit_ && ExitRuleHolds(w, move)) return StepKind::Won;
    // The other segments stand where the parent's did, which were tested when it was made.
    if (hazards_ && (parentOnHazard_ ? OnHazard(w) : Holds(target, kHazards))) return StepKind::Died;
    if (stoneCount_ && !StonesPass(w)) return StepKind::Outside;

    // Only the smallest entry and the number of entries up to two matter, and the number only while
    // the head is next to the exit; the scan stops as soon as more segments cannot change either.
    const int entriesWanted = (grid_[w.worm[0]] & kNearExit) ? 2 : 1;
    int entries = 0;
    int drop = kSupportDepth;
    for (int i = 0; i < w.len; ++i) {
        const int free = FreeBelow(w.worm[static_cast<std::size_t>(i)], kHoldsWorm);
        if (free < kSupportDepth) {
            ++entries;
            drop = std::min(drop, free);
        }
        if (drop == 0 && entries >= entriesWanted) break;
    }
    if (entries == 0) return StepKind::FellOut;
    if (drop == 0) {
        if (stoneCount_ && !StonesPass(w)) return StepKind::Outside;
    } else {
        for (int i = 0; i < w.len; ++i) {
            const std::uint16_t c = w.worm[static_cast<std::size_t>(i)];
            Set(c, static_cast<std::uint8_t>(grid_[c] & ~kWorm));
        }
        bool inside = true;
        for (int i = 0; i < w.len; ++i) {
            auto& c = w.worm[static_cast<std::size_t>(i)];
            c = static_cast<std::uint16_t>(c - drop);
            Set(c, grid_[c] | kWorm);
            inside = inside && Live(c);
        }
        if (!inside) return StepKind::Outside;
        if (stoneCount_) {
            // Cells the worm left, and not taken again by its own segments, may drop stones.
            for (int i = 0; i < w.len; ++i) {
                const auto old = static_cast<std::uint16_t>(w.worm[static_cast<std::size_t>(i)] + drop);
                if (!(grid_[old] & kWorm)) Vacated(w, old, -1);
            }
            if (!StonesPass(w)) return StepKind::Outside;
        }
        if (hazards_ && OnHazard(w)) return StepKind::Died;
    }
    // The scan above stopped early only with drop 0, so entries is exact wherever the head now is.
    w.support = (grid_[w.worm[0]] & kNearExit) ? std::min(entries, 2) : 0;
    return StepKind::Next;
}

}  // namespace solver::internal
