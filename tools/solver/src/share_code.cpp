// Writing and reading share codes (the format is described in wriggle_solver/share_code.h).
#include "wriggle_solver/share_code.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace solver {

namespace {

// A character's position here is its six-bit value, for writing and reading alike, so reordering
// the string would change the meaning of codes already shared. It is the URL-safe Base64 alphabet;
// it has no dot, which leaves the dot free to end the version number.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// The 24 bits of Checksum at six bits a character; ReadShareCode cuts this many characters off the
// end.
constexpr int kChecksumChars = 4;

// Collects bits, highest first, and turns them into characters only in Text, so fields need not
// line up with character boundaries. BitReader must take the same fields in the same order, since
// nothing in the stream marks where one ends.
class BitWriter {
  public:
    void Put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1u) != 0);
    }
    // Elias gamma of n >= 1: as many zeros as n has bits after its first, then n.
    void Gamma(std::uint32_t n) {
        // For n = 5 (binary 101) width ends at 2, so the bits are 00 and then 101. For n = 1 it is
        // a lone 1. Zero has no such form, which is why counts that may be zero are written plus
        // one.
        int width = 0;
        while ((n >> (width + 1)) != 0) ++width;
        Put(0, width);
        Put(n, width + 1);
    }
    size_t Size() const { return bits_.size(); }
    void Append(const BitWriter& other) { bits_.insert(bits_.end(), other.bits_.begin(), other.bits_.end()); }
    std::string Text() const {
        std::string out;
        // The last character is filled up with zero bits: 00101 becomes 001010, which is 10, the
        // letter K.
        for (size_t i = 0; i < bits_.size(); i += 6) {
            int v = 0;
            for (size_t k = 0; k < 6; ++k) v = v * 2 + (i + k < bits_.size() && bits_[i + k] ? 1 : 0);
            out += kAlphabet[static_cast<size_t>(v)];
        }
        return out;
    }

  private:
    std::vector<bool> bits_;
};

// Takes back what BitWriter wrote. Get and Gamma return false once the bits run out and then leave
// the output value alone, though the position may have moved, so a caller has to give up at the
// first failure.
class BitReader {
  public:
    explicit BitReader(std::vector<bool> bits) : bits_(std::move(bits)) {}
    bool Get(int bits, std::uint32_t* value) {
        std::uint32_t v = 0;
        // Zero bits succeed with the value 0, which is how a cell index on a one-cell board is
        // read.
        for (int i = 0; i < bits; ++i) {
            if (at_ >= bits_.size()) return false;
            v = v * 2 + (bits_[at_++] ? 1u : 0u);
        }
        *value = v;
        return true;
    }
    bool Gamma(std::uint32_t* n) {
        int zeros = 0;
        for (;;) {
            // Bounds the number to 25 bits, so that it fits in 32 and a long stretch of zeros is
            // refused early.
            if (at_ >= bits_.size() || zeros > 24) return false;
            if (bits_[at_]) break;
            ++zeros;
            ++at_;
        }
        // The first 1 has been seen but not consumed, as it is the top bit of the number itself.
        // The result is therefore at least 1, and callers can subtract 1 from a count without
        // wrapping.
        return Get(zeros + 1, n);
    }
    // Whatever is left is the padding to a whole character: fewer than six bits, all zero.
    bool OnlyPaddingLeft() const {
        if (bits_.size() - at_ >= 6) return false;
        return std::none_of(bits_.begin() + static_cast<std::ptrdiff_t>(at_), bits_.end(),
                            [](bool b) { return b; });
    }

  private:
    std::vector<bool> bits_;
    size_t at_ = 0;
};

// 32-bit FNV-1a with the top byte folded into the lowest, leaving 24 bits, exactly four
// characters. It is there to notice copying mistakes.
std::uint32_t Checksum(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (char c : text) {
        // The cast keeps the result the same on platforms where char is signed and where it is
        // not.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return (h ^ (h >> 24)) & 0xFFFFFFu;
}

std::string ChecksumText(std::string_view text) {
    BitWriter w;
    w.Put(Checksum(text), 24);
    return w.Text();
}

// The smallest width that can hold the indices 0 to cells - 1: 0 bits for 1 cell, 4 for 9 and 4
// for 16. With 9 cells the values 9 to 15 fit in the bits but name no cell, so the reader has to
// check the range.
int CellBits(int cells) {
    int bits = 0;
    while ((1 << bits) < cells) ++bits;
    return bits;
}

// Codes store a move as its position in kAllMoves in two bits, so that array's order is part of
// the format.
int MoveIndex(Move m) {
    return static_cast<int>(std::find(std::begin(kAllMoves), std::end(kAllMoves), m) - std::begin(kAllMoves));
}

// Empty when no single move leads from one cell to the other, as for two equal cells.
std::optional<Move> StepBetween(Cell from, Cell to) {
    for (Move m : kAllMoves)
        if (from + Delta(m) == to) return m;
    return std::nullopt;
}

}  // namespace

// Writes size, walls, worm, cell lists, other kinds, exit and hints, in the order ReadShareCode
// takes them. On failure it returns nothing and sets *error, so error must point to a string.
std::optional<std::string> WriteShareCode(const Level& level, bool withHints, std::string* error) {
    const int w = level.width, h = level.height;
    if (w < 1 || h < 1 || w * h > kShareCodeMaxCells) {
        *error = "a board of " + std::to_string(w) + " x " + std::to_string(h) +
                 " cells cannot be shared; a code carries up to " + std::to_string(kShareCodeMaxCells) +
                 " cells";
        return std::nullopt;
    }
    const int cellBits = CellBits(w * h);
    bool inside = true;
    // An outside cell only clears the flag and counts as cell 0, which keeps the wall lookup in
    // range and lets the writing go on. The flag is tested once, after the last cell is written.
    auto index = [&](Cell c) -> std::uint32_t {
        if (c.x < 0 || c.y < 0 || c.x >= w || c.y >= h) {
            inside = false;
            return 0;
        }
        return static_cast<std::uint32_t>(c.y * w + c.x);
    };

    BitWriter out;
    out.Gamma(static_cast<std::uint32_t>(w));
    out.Gamma(static_cast<std::uint32_t>(h));

    std::vector<bool> wall(static_cast<size_t>(w * h), false);
    for (Cell c : level.walls) wall[index(c)] = true;
    // Both forms of the walls are built and the shorter is kept, the bitmap on a tie; one bit
    // tells the reader which it is.
    BitWriter bitmap, runs;
    for (bool b : wall) bitmap.Put(b ? 1 : 0, 1);
    // Runs alternate starting with empty cells, so a wall in the first cell gives an empty run of
    // length 0, written as 1. A row of wall, wall, empty gives the lengths 0, 2, 1, written as 1,
    // 3, 2.
    bool kind = false;
    std::uint32_t run = 0;
    for (bool b : wall) {
        if (b != kind) {
            runs.Gamma(run + 1);
            run = 0;
            kind = b;
        }
        ++run;
    }
    runs.Gamma(run + 1);
    bool useRuns = runs.Size() < bitmap.Size();
    out.Put(useRuns ? 1 : 0, 1);
    out.Append(useRuns ? runs : bitmap);

    if (level.worm.size() < 2) {
        *error = "a level without a worm of two segments cannot be shared";
        return std::nullopt;
    }
    out.Put(index(level.worm[0]), cellBits);
    // The segments after the head; at least one is certain here, so no 1 is added.
    out.Gamma(static_cast<std::uint32_t>(level.worm.size() - 1));
    for (size_t i = 1; i < level.worm.size(); ++i) {
        std::optional<Move> step = StepBetween(level.worm[i - 1], level.worm[i]);
        if (!step) {
            *error = "the worm's segments are not neighbours";
            return std::nullopt;
        }
        out.Put(static_cast<std::uint32_t>(MoveIndex(*step)), 2);
    }
    // This order must match the list of brick codes in ReadShareCode, as the lists carry no label.
    for (const std::vector<Cell>* list : {&level.stones, &level.thorns, &level.apples, &level.gears}) {
        out.Gamma(static_cast<std::uint32_t>(list->size() + 1));
        for (Cell c : *list) out.Put(index(c), cellBits);
    }
    // The other kinds, by code in the order they first appear, only in the version that has them.
    std::vector<std::pair<int, std::vector<Cell>>> others;
    for (const rules::KindCell& o : level.others) {
        const int code = rules::Code(o.kind);
        auto it =
            std::find_if(others.begin(), others.end(), [code](const auto& k) { return k.first == code; });
        if (it == others.end()) it = others.insert(others.end(), {code, {}});
        it->second.push_back(o.cell);
    }
    // A level without other kinds stays at version 1, which readers of that version can still
    // read.
    const int version = others.empty() ? 1 : 2;
    if (version >= 2) {
        out.Gamma(static_cast<std::uint32_t>(others.size() + 1));
        for (const auto& [code, cells] : others) {
            out.Gamma(static_cast<std::uint32_t>(code));
            out.Gamma(static_cast<std::uint32_t>(cells.size() + 1));
            for (Cell c : cells) out.Put(index(c), cellBits);
        }
    }
    out.Put(level.exit ? 1 : 0, 1);
    if (level.exit) out.Put(index(*level.exit), cellBits);

    std::vector<Move> moves;
    for (const HintStep& s : level.hints)
        if (std::optional<Move> m = MoveFromHintCode(s.d)) moves.push_back(*m);
    // If even one hint does not translate to a move, all are left out and the level is still
    // shared.
    withHints = withHints && !level.hints.empty() && moves.size() == level.hints.size();
    out.Put(withHints ? 1 : 0, 1);
    if (withHints) {
        out.Gamma(static_cast<std::uint32_t>(moves.size() + 1));
        for (Move m : moves) out.Put(static_cast<std::uint32_t>(MoveIndex(m)), 2);
    }
    if (!inside) {
        *error =
            "a cell lies outside the board's " + std::to_string(w) + " x " + std::to_string(h) + " cells";
        return std::nullopt;
    }
    return SealShareCode(out.Text(), version);
}

// The checksum is taken over the body alone, the same span the reader checks it against.
std::string SealShareCode(std::string_view body, int version) {
    return std::string(kShareCodePrefix) + std::to_string(version) + "." + std::string(body) +
           ChecksumText(body);
}

// Works in stages: trim the text, check prefix, version and checksum, unpack the bits into bricks,
// then let BuildLevel judge the board. r.level is filled only at the end, so a failure returns an
// error and no level.
ShareCodeRead ReadShareCode(std::string_view text) {
    ShareCodeRead r;
    auto fail = [&](std::string why) {
        r.error = std::move(why);
        return r;
    };
    // Accepts a whole link as well; 7 is the length of the marker searched for.
    if (size_t link = text.find("#level="); link != std::string_view::npos) text.remove_prefix(link + 7);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    const char* kNotACode = "That is not a Wriggle level code.";
    const char* kDamaged =
        "That level code is damaged: a character is missing or changed. Copy it again whole.";
    if (text.substr(0, kShareCodePrefix.size()) != kShareCodePrefix) return fail(kNotACode);
    text.remove_prefix(kShareCodePrefix.size());
    size_t dot = text.find('.');
    // At most six digits are let through, so std::stoi below can neither throw nor overflow.
    if (dot == 0 || dot == std::string_view::npos || dot > 6 ||
        !std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(dot),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return fail(kNotACode);
    const int version = std::stoi(std::string(text.substr(0, dot)));
    if (version < 1 || version > kShareCodeVersion)
        return fail("That level code is for version " + std::to_string(version) +
                    " of the code; this game reads versions 1 to " + std::to_string(kShareCodeVersion) + ".");
    text.remove_prefix(dot + 1);
    // At least one body character must remain, and the subtraction on the next line cannot wrap.
    if (text.size() <= static_cast<size_t>(kChecksumChars)) return fail(kDamaged);
    std::string_view body = text.substr(0, text.size() - kChecksumChars);
    if (ChecksumText(body) != text.substr(body.size())) return fail(kDamaged);

    std::vector<bool> bits;
    for (char c : body) {
        size_t v = kAlphabet.find(c);
        if (v == std::string_view::npos) return fail(kDamaged);
        for (int i = 5; i >= 0; --i) bits.push_back(((v >> i) & 1u) != 0);
    }
    BitReader in(std::move(bits));
    std::uint32_t w = 0, h = 0, form = 0;
    if (!in.Gamma(&w) || !in.Gamma(&h) || w * h > static_cast<std::uint32_t>(kShareCodeMaxCells) ||
        !in.Get(1, &form))
        return fail(kDamaged);
    const std::uint32_t cells = w * h;
    const int cellBits = CellBits(static_cast<int>(cells));
    auto cellOf = [&](std::uint32_t i) { return Cell{static_cast<int>(i % w), static_cast<int>(i / w)}; };
    auto readCell = [&](Cell* c) {
        std::uint32_t i = 0;
        if (!in.Get(cellBits, &i) || i >= cells) return false;
        *c = cellOf(i);
        return true;
    };

    std::vector<Brick> bricks;
    if (form == 0) {
        for (std::uint32_t i = 0; i < cells; ++i) {
            std::uint32_t b = 0;
            if (!in.Get(1, &b)) return fail(kDamaged);
            if (b) bricks.push_back({cellOf(i).x, cellOf(i).y, kBrickWall});
        }
    } else {
        bool wallRun = false;
        for (std::uint32_t at = 0; at < cells; wallRun = !wallRun) {
            std::uint32_t run = 0;
            // A run may not pass the last cell. The loop condition keeps at below cells, so the
            // right side does not wrap either.
            if (!in.Gamma(&run) || run - 1 > cells - at) return fail(kDamaged);
            for (std::uint32_t k = 0; k + 1 < run; ++k, ++at)
                if (wallRun) bricks.push_back({cellOf(at).x, cellOf(at).y, kBrickWall});
        }
    }

    Cell head;
    std::uint32_t segments = 0;
    if (!readCell(&head) || !in.Gamma(&segments) || segments > static_cast<std::uint32_t>(kMaxWormLength))
        return fail(kDamaged);
    bricks.push_back({head.x, head.y, kBrickHead});
    for (Cell at = head; segments > 0; --segments) {
        std::uint32_t m = 0;
        if (!in.Get(2, &m)) return fail(kDamaged);
        // A step may leave the board here; the bricks are checked for that once all are read.
        at = at + Delta(kAllMoves[m]);
        bricks.push_back({at.x, at.y, kBrickBody});
    }
    for (int code : {kBrickStone, kBrickThorn, kBrickApple, kBrickGear}) {
        std::uint32_t count = 0;
        if (!in.Gamma(&count) || count - 1 > cells) return fail(kDamaged);
        for (std::uint32_t k = 1; k < count; ++k) {
            Cell c;
            if (!readCell(&c)) return fail(kDamaged);
            bricks.push_back({c.x, c.y, code});
        }
    }
    // One means no other kinds, so a version 1 code skips the loop without reading a bit for it.
    std::uint32_t otherKinds = 1;
    if (version >= 2 && (!in.Gamma(&otherKinds) || otherKinds - 1 > cells)) return fail(kDamaged);
    for (std::uint32_t k = 1; k < otherKinds; ++k) {
        std::uint32_t code = 0, count = 0;
        if (!in.Gamma(&code) || !in.Gamma(&count) || count - 1 > cells) return fail(kDamaged);
        // The code is compared while still unsigned, before the cast. An unknown kind gets its own
        // message, since the checksum has already matched and another copy would not help.
        const std::optional<rules::Brick> kind = code <= static_cast<std::uint32_t>(rules::kBrickCount)
                                                     ? rules::BrickFromCode(static_cast<int>(code))
                                                     : std::nullopt;
        if (!kind)
            return fail("That level code holds a kind of cell this game does not know (code " +
                        std::to_string(code) + "); a newer game reads it.");
        // Kinds with their own list are not accepted in this section.
        if (rules::HasOwnList(*kind)) return fail(kDamaged);
        for (std::uint32_t n = 1; n < count; ++n) {
            Cell c;
            if (!readCell(&c)) return fail(kDamaged);
            bricks.push_back({c.x, c.y, static_cast<int>(code)});
        }
    }
    std::uint32_t hasExit = 0;
    if (!in.Get(1, &hasExit)) return fail(kDamaged);
    if (hasExit) {
        Cell c;
        if (!readCell(&c)) return fail(kDamaged);
        bricks.push_back({c.x, c.y, kBrickExit});
    }
    std::uint32_t hasMoves = 0, count = 0;
    std::vector<Move> moves;
    if (!in.Get(1, &hasMoves)) return fail(kDamaged);
    if (hasMoves) {
        if (!in.Gamma(&count) || count == 0) return fail(kDamaged);
        for (std::uint32_t k = 1; k < count; ++k) {
            std::uint32_t m = 0;
            if (!in.Get(2, &m)) return fail(kDamaged);
            moves.push_back(kAllMoves[m]);
        }
    }
    // Leftover bits mean the fields were not read as they were written.
    if (!in.OnlyPaddingLeft()) return fail(kDamaged);

    // The worm may leave the board or cross itself in a code that was never written by a game.
    for (const Brick& b : bricks)
        if (b.x < 0 || b.y < 0 || b.x >= static_cast<int>(w) || b.y >= static_cast<int>(h))
            return fail("That level code describes a board the game cannot play: the worm leaves the board.");
    std::string why;
    std::optional<Level> level = BuildLevel(bricks, &why);
    if (!level) return fail("That level code describes a board the game cannot play: " + why + ".");
    // BuildLevel sees only the bricks, which need not reach the board's edges, so the size comes
    // from the code.
    level->width = static_cast<int>(w);
    level->height = static_cast<int>(h);
    if (!moves.empty()) {
        std::vector<HintStep> hints = HintsFor(*level, moves);
        level->hints = hints;
        // Moves that do not hold up on the built level cost only the hints: the level is still
        // returned, with hintsDropped set to tell the caller.
        if (hints.size() != moves.size() || !CheckHints(*level, hints).empty()) {
            level->hints.clear();
            r.hintsDropped = true;
        }
    }
    r.level = std::move(level);
    return r;
}

}  // namespace solver
