// Breadth-first search over packed states with an open-addressing set of state indices.
#include "wriggle_solver/search.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "compact_engine.h"
#include "reference_search.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace solver {

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Solvable:
            return "solvable";
        case Verdict::Unsolvable:
            return "unsolvable";
        case Verdict::Unknown:
            return "unknown";
    }
    return "?";
}

const char* IdeaName(Idea idea) {
    switch (idea) {
        case Idea::Push:
            return "push";
        case Idea::Eat:
            return "eat";
        case Idea::StoneFall:
            return "stone-fall";
        case Idea::GearHold:
            return "gear-hold";
        case Idea::ExitRule:
            return "exit-rule";
        case Idea::Thorns:
            return "thorns";
    }
    return "?";
}

std::optional<Idea> IdeaFromName(std::string_view name) {
    for (Idea idea : kAllIdeas)
        if (name == IdeaName(idea)) return idea;
    return std::nullopt;
}

Level WithoutIdeas(Level level, const std::vector<Idea>& forbid) {
    auto has = [&](Idea idea) { return std::find(forbid.begin(), forbid.end(), idea) != forbid.end(); };
    if (has(Idea::Eat)) {
        level.walls.insert(level.walls.end(), level.apples.begin(), level.apples.end());
        level.apples.clear();
    }
    if (has(Idea::Thorns)) level.thorns.clear();
    if (has(Idea::GearHold)) {
        level.thorns.insert(level.thorns.end(), level.gears.begin(), level.gears.end());
        level.gears.clear();
    }
    return level;
}

namespace {

// Keys live once, in discovery order, in an arena of records; since the search is breadth-first the
// arena is also its queue. A record is the key's bytes (only those the engine fills, not its words).
// No parent is kept: states are expanded in order and their new successors appended in order, so the
// number of new successors of each expanded state (half a byte) places every state's parent, and the
// move from it is found again by expanding the parent (PathTo). The arena
// grows by chunks that double in size and never move, so growing copies nothing and a key's address
// stays valid while others are added. The set holds 4-byte slots: index + 1 in the low kIndexBits
// and the top bits of the key's hash as a tag above, so that most slots of other keys are passed
// without reading their records; 0 is an empty slot. A short key's full hash is not kept: a rehash
// computes it again from the records, read in order (a long key's record ends with it).
class StateStore {
  public:
    static constexpr int kIndexBits = 27;
    static constexpr std::uint32_t kIndexMask = (std::uint32_t{1} << kIndexBits) - 1;
    // The most keys a store holds: their indices + 1 fit in a slot.
    static constexpr std::uint64_t kMaxKeys = kIndexMask - 1;

    StateStore(int keyWords, int keyBytes)
        : words_(static_cast<std::size_t>(keyWords)),
          keyBytes_(static_cast<std::size_t>(keyBytes)),
          keepsHash_(keyBytes_ >= kKeptHashFrom),
          recordBytes_(keyBytes_ + (keepsHash_ ? 4 : 0)) {
        Spare& kept = Kept();
        std::swap(slotMemory_, kept.slots);
        Rehash(1u << 12);
    }

    std::size_t Size() const { return size_; }
    // Writes key i as the engine's words, the bytes past the key 0.
    void LoadKey(std::size_t i, std::uint64_t* key) const {
        key[words_ - 1] = 0;
        CopyKey(key, Record(i));
    }
    // State i was expanded (in order) and gave this many new states.
    void Expanded(std::size_t i, int added) {
        if ((i & 1) == 0)
            children_.push_back(static_cast<std::uint8_t>(added));
        else
            children_.back() = static_cast<std::uint8_t>(children_.back() | (added << 4));
    }
    int Children(std::size_t i) const { return (children_[i >> 1] >> (4 * (i & 1))) & 15; }
    // The parents of state i, i's first, back to the start (0), of a search that has expanded every
    // state before i.
    std::vector<std::size_t> Ancestors(std::size_t i) const {
        std::vector<std::size_t> chain;
        std::size_t first = 1;  // the first successor of state i
        for (std::size_t j = 0; j < i; ++j) first += static_cast<std::size_t>(Children(j));
        // The successors of j are first(j) to first(j + 1) - 1; walking j down finds each parent in
        // turn, since a parent comes before its successors.
        std::size_t x = i;
        for (std::size_t j = i; j-- > 0 && x != 0;) {
            first -= static_cast<std::size_t>(Children(j));
            if (x >= first) {
                chain.push_back(j);
                x = j;
            }
        }
        return chain;
    }
    enum class Added { New, Known, Full };

    // Two chains over the even and the odd words, so that their multiplications overlap.
    std::uint32_t Hash(const std::uint64_t* key) const {
        std::uint64_t a = 0x9E3779B97F4A7C15ull ^ words_;
        std::uint64_t b = 0xD6E8FEB86659FD93ull;
        auto mix = [](std::uint64_t h, std::uint64_t word) {
            h ^= word;
            h *= 0xBF58476D1CE4E5B9ull;
            return h ^ (h >> 31);
        };
        std::size_t i = 0;
        for (; i + 1 < words_; i += 2) {
            a = mix(a, key[i]);
            b = mix(b, key[i + 1]);
        }
        if (i < words_) a = mix(a, key[i]);
        std::uint64_t h = (a ^ (b * 0x94D049BB133111EBull)) * 0x94D049BB133111EBull;
        h ^= h >> 29;
        return static_cast<std::uint32_t>(h);
    }

    // Asks for the slot of a hash to be brought into the cache while other work goes on.
    void Prefetch(std::uint32_t h) const { __builtin_prefetch(&Slots()[h & mask_]); }

    // Brings into the cache the stored key that a lookup of a hash would compare first, if any.
    void PrefetchMatch(std::uint32_t h) const {
        const std::uint32_t* slots = Slots();
        for (std::size_t s = h & mask_; slots[s]; s = (s + 1) & mask_) {
            if (!SameTag(slots[s], h)) continue;
            const std::uint8_t* record = Record((slots[s] & kIndexMask) - 1);
            __builtin_prefetch(record);
            __builtin_prefetch(record + recordBytes_ - 1);
            return;
        }
    }

    // Makes room for more keys now, so that adding them does not move the set.
    void Reserve(std::size_t more) {
        // One rehash to the size needed, not one per doubling: each places every key again.
        std::size_t count = slotCount_;
        while (Crowded(size_ + more, count)) count *= 2;
        if (count != slotCount_) Rehash(count);
    }

    // Adds key, whose hash is h, unless it is already stored or the store already holds limit keys.
    Added Insert(const std::uint64_t* key, std::uint32_t h, std::uint64_t limit) {
        if (Crowded(size_ + 1)) Rehash(slotCount_ * 2);
        std::uint32_t* slots = Slots();
        for (std::size_t s = h & mask_;; s = (s + 1) & mask_) {
            const std::uint32_t slot = slots[s];
            if (slot == 0) {
                if (size_ >= std::min(limit, kMaxKeys)) return Added::Full;
                slots[s] = (h & ~kIndexMask) | static_cast<std::uint32_t>(size_ + 1);
                std::uint8_t* record = Append();
                CopyKey(record, key);
                if (keepsHash_) std::memcpy(record + keyBytes_, &h, 4);
                return Added::New;
            }
            if (SameTag(slot, h) && SameKey(Record((slot & kIndexMask) - 1), key)) return Added::Known;
        }
    }

  private:
    // A key's bytes copied and compared 8 at a time, the last 8 ending at the key's end (overlapping
    // the ones before), so that no library call is made for a length known only at run time.
    void CopyKey(void* to, const void* from) const {
        auto* dst = static_cast<std::uint8_t*>(to);
        const auto* src = static_cast<const std::uint8_t*>(from);
        if (keyBytes_ < 8) {
            std::memcpy(dst, src, keyBytes_);
            return;
        }
        for (std::size_t at = 0; at + 8 < keyBytes_; at += 8) std::memcpy(dst + at, src + at, 8);
        std::memcpy(dst + keyBytes_ - 8, src + keyBytes_ - 8, 8);
    }
    bool SameKey(const void* a, const void* b) const {
        const auto* x = static_cast<const std::uint8_t*>(a);
        const auto* y = static_cast<const std::uint8_t*>(b);
        if (keyBytes_ < 8) return std::memcmp(x, y, keyBytes_) == 0;
        auto word = [](const std::uint8_t* p) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            return w;
        };
        for (std::size_t at = 0; at + 8 < keyBytes_; at += 8)
            if (word(x + at) != word(y + at)) return false;
        return word(x + keyBytes_ - 8) == word(y + keyBytes_ - 8);
    }

    static bool SameTag(std::uint32_t slot, std::uint32_t h) { return ((slot ^ h) & ~kIndexMask) == 0; }
    // Linear probing stays short up to three quarters full; the tags keep the longer runs cheap.
    // A long key's slots are a small part of its state's memory: its set stays at most half full,
    // so that a lookup passes fewer slots.
    bool Crowded(std::size_t keys) const { return Crowded(keys, slotCount_); }
    bool Crowded(std::size_t keys, std::size_t slots) const {
        return keepsHash_ ? keys * 2 > slots : keys * 4 > slots * 3;
    }

    // Chunk c holds the records from kFirstChunk * (2^c - 1) on, kFirstChunk * 2^c of them.
    static constexpr int kFirstChunkBits = 10;
    static constexpr std::size_t kFirstChunk = std::size_t{1} << kFirstChunkBits;

    struct Chunk {
        std::uint8_t* bytes = nullptr;
        std::size_t size = 0;  // what was taken, at least the chunk's records
    };

    // Fresh memory costs the kernel a page fault and the zeroing of every page, which was half of a
    // large search. A finished search leaves its chunks and its set's buffers to the next search on
    // the same thread (up to kKeptBytes), so a run of searches takes its pages once.
    struct Spare {
        std::vector<Chunk> chunks;
        Chunk slots;  // the set's
        ~Spare() {
            for (Chunk& c : chunks) std::free(c.bytes);
            std::free(slots.bytes);
        }
    };
    static constexpr std::size_t kKeptBytes = std::size_t{512} << 20;

  public:
    static void LetSpareGo() {
        Spare& kept = Kept();
        for (Chunk& c : kept.chunks) std::free(c.bytes);
        kept.chunks.clear();
        std::free(kept.slots.bytes);
        kept.slots = {};
    }

  private:
    static Spare& Kept() {
        thread_local Spare spare;
        return spare;
    }

    // Large chunks are asked for in huge pages where the system has them (a search of a million
    // states otherwise spends a tenth of its time in page faults).
    static Chunk NewChunk(std::size_t bytes) {
        Spare& kept = Kept();
        // The smallest kept chunk that holds it.
        auto best = kept.chunks.end();
        for (auto it = kept.chunks.begin(); it != kept.chunks.end(); ++it)
            if (it->size >= bytes && (best == kept.chunks.end() || it->size < best->size)) best = it;
        if (best != kept.chunks.end()) {
            Chunk c = *best;
            kept.chunks.erase(best);
            return c;
        }
        return HugeChunk(bytes);
    }
    static Chunk HugeChunk(std::size_t bytes) {
        std::uint8_t* p = nullptr;
#if defined(MADV_HUGEPAGE)
        constexpr std::size_t kHugePage = std::size_t{2} << 20;
        if (bytes >= 2 * kHugePage) {
            bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            p = static_cast<std::uint8_t*>(std::aligned_alloc(kHugePage, bytes));
            if (p) madvise(p, bytes, MADV_HUGEPAGE);
        }
#endif
        if (!p) p = static_cast<std::uint8_t*>(std::malloc(bytes));
        if (!p) throw std::bad_alloc();
        return {p, bytes};
    }

  public:
    ~StateStore() {
        Spare& kept = Kept();
        std::size_t held = 0;
        for (const Chunk& c : kept.chunks) held += c.size;
        // The set's buffer was taken from the kept one, which is empty now.
        if (held + slotMemory_.size <= kKeptBytes) {
            held += slotMemory_.size;
            std::swap(slotMemory_, kept.slots);
        }
        std::free(slotMemory_.bytes);
        for (Chunk& c : chunks_) {
            if (held + c.size <= kKeptBytes) {
                held += c.size;
                kept.chunks.push_back(c);
            } else {
                std::free(c.bytes);
            }
        }
    }
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

  private:
    std::uint32_t* Slots() const {
        return reinterpret_cast<std::uint32_t*>(slotMemory_.bytes);
    }
    std::uint8_t* Record(std::size_t i) const {
        const std::size_t j = i + kFirstChunk;
        const int top = std::bit_width(j) - 1;
        return chunks_[static_cast<std::size_t>(top - kFirstChunkBits)].bytes +
               (j ^ (std::size_t{1} << top)) * recordBytes_;
    }

    std::uint8_t* Append() {
        if (size_ == capacity_) {
            const std::size_t records = kFirstChunk << chunks_.size();
            chunks_.push_back(NewChunk(records * recordBytes_));
            capacity_ += records;
        }
        return Record(size_++);
    }

    void Rehash(std::size_t count) {
        // The slots carry no full hash: each key's is computed again, the records read in order. So
        // the old set is not needed while the new one fills, and is let go first: the set never
        // holds more memory than its one buffer.
        // In huge pages where the system has them, as the records are: the slots are read at random.
        if (count * 4 > slotMemory_.size) {
            std::free(slotMemory_.bytes);
            slotMemory_ = {};
            slotMemory_ = HugeChunk(count * 4);
        }
        std::uint32_t* slots = Slots();
        std::memset(slots, 0, count * 4);
        slotCount_ = count;
        mask_ = count - 1;
        // The slots a block of keys goes to are asked for before any is written, so that their cache
        // misses overlap.
        constexpr std::size_t kBlock = 32;
        std::vector<std::uint64_t> key(words_);
        std::uint32_t hashes[kBlock];
        for (std::size_t first = 0; first < size_; first += kBlock) {
            const std::size_t n = std::min(kBlock, size_ - first);
            for (std::size_t k = 0; k < n; ++k) {
                if (keepsHash_) {
                    std::memcpy(&hashes[k], Record(first + k) + keyBytes_, 4);
                } else {
                    LoadKey(first + k, key.data());
                    hashes[k] = Hash(key.data());
                }
                __builtin_prefetch(&slots[hashes[k] & mask_], 1);
            }
            for (std::size_t k = 0; k < n; ++k) {
                std::size_t s = hashes[k] & mask_;
                while (slots[s]) s = (s + 1) & mask_;
                slots[s] = (hashes[k] & ~kIndexMask) | static_cast<std::uint32_t>(first + k + 1);
            }
        }
    }

    std::size_t words_;
    std::size_t keyBytes_;
    // A long key's record keeps its hash too (4 bytes): hashing every key again at each rehash costs
    // more than that on a large board, and a short key's 4 bytes would be a fifth of its memory.
    static constexpr std::size_t kKeptHashFrom = 32;
    bool keepsHash_;
    std::size_t recordBytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::vector<Chunk> chunks_;
    Chunk slotMemory_;  // the set: slotCount_ slots
    std::size_t slotCount_ = 0;
    std::size_t mask_ = 0;
    std::vector<std::uint8_t> children_;  // Expanded's counts, two to a byte
};

// The moves from the start to state index: each is the move whose successor from the parent is the
// state itself (the first such, as the search added it).
std::vector<Move> PathTo(const StateStore& store, internal::CompactEngine& engine, std::size_t index) {
    std::vector<std::size_t> chain = store.Ancestors(index);
    std::reverse(chain.begin(), chain.end());
    chain.push_back(index);
    const auto words = static_cast<std::size_t>(engine.KeyWords());
    std::vector<std::uint64_t> from(words), to(words), next(4 * words);
    std::vector<Move> moves;
    for (std::size_t k = 1; k < chain.size(); ++k) {
        store.LoadKey(chain[k - 1], from.data());
        store.LoadKey(chain[k], to.data());
        internal::StepKind kinds[4];
        engine.Expand(from.data(), kinds, next.data());
        for (int m = 0; m < 4; ++m) {
            if (kinds[m] == internal::StepKind::Next &&
                std::equal(to.begin(), to.end(), next.begin() + static_cast<std::ptrdiff_t>(m * words))) {
                moves.push_back(static_cast<Move>(m));
                break;
            }
        }
    }
    return moves;
}

}  // namespace

// What a search carries from one slice to the next: everything Solve once kept on its stack.
struct Search::State {
    // States are expanded in batches of the states already found, and only then are the successors
    // looked up and added, in the same order as one state at a time: the set soon outgrows the cache,
    // and this way every slot and every stored key a lookup reads was asked for well before.
    static constexpr std::size_t kBatch = 8;
    struct Batch {
        std::size_t count = 0;
        internal::StepKind kinds[kBatch][4] = {};
        std::uint32_t hashes[kBatch][4] = {};
        std::vector<std::uint64_t> next;  // the successors' keys
    };

    SearchOptions options;
    Level level;  // with the forbidden ideas of the board taken away
    internal::EngineRules rules;
    SearchResult result;
    std::optional<internal::CompactEngine> engine;
    std::optional<StateStore> store;
    std::uint64_t limit = 0;
    std::size_t words = 0;
    std::vector<std::uint64_t> parent;
    Batch batches[2];  // the batch being added and the one after it
    int current = 0;
    bool aheadReady = false;  // the batch after the current one is expanded
    std::size_t i = 0;        // the next state whose successors are added
    bool done = false;
    bool roomMade = false;  // the set has room for the limit (options.roomFrom)
    // Instead of engine and store, for a level the packed grid cannot hold.
    std::unique_ptr<internal::ReferenceSearch> reference;

    std::uint64_t* Successor(Batch& batch, std::size_t b, int m) {
        return batch.next.data() + (b * 4 + static_cast<std::size_t>(m)) * words;
    }

    // Builds the engine and the store and stores the start state; done when the level cannot be
    // searched.
    void Begin(internal::StoneKeys keys);
    internal::StoneKeys stoneKeys = internal::StoneKeys::Near;
};

Search::Search(const Level& level, const SearchOptions& options) : state_(std::make_unique<State>()) {
    const auto started = std::chrono::steady_clock::now();
    State& s = *state_;
    s.options = options;
    auto has = [&](Idea idea) {
        return std::find(options.forbid.begin(), options.forbid.end(), idea) != options.forbid.end();
    };
    if (options.referenceEngine || !internal::CompactEngine::KnowsEveryKind(level)) {
        for (Idea idea : {Idea::Push, Idea::StoneFall, Idea::ExitRule})
            if (has(idea)) {
                s.result.note = std::string("the board engine cannot take away the idea ") + IdeaName(idea);
                s.done = true;
                return;
            }
        s.reference =
            std::make_unique<internal::ReferenceSearch>(WithoutIdeas(level, options.forbid), options);
        s.result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return;
    }
    s.rules.push = !has(Idea::Push);
    s.rules.stonesFall = !has(Idea::StoneFall);
    s.rules.exitRule = !has(Idea::ExitRule);
    s.level = options.forbid.empty() ? level : WithoutIdeas(level, options.forbid);
    s.Begin(internal::StoneKeys::Near);
    s.result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void Search::State::Begin(internal::StoneKeys keys) {
    stoneKeys = keys;
    if (store) {
        // The records of a narrower key are no use to the wider one: let them go rather than hold
        // both.
        store.reset();
        StateStore::LetSpareGo();
    }
    engine = internal::CompactEngine::Build(level, &result.note, rules, keys);
    i = 0;
    roomMade = false;
    if (!engine) {
        done = true;
        return;
    }
    words = static_cast<std::size_t>(engine->KeyWords());
    store.emplace(engine->KeyWords(), engine->KeyBytes());
    parent.resize(words);
    for (Batch& batch : batches) batch.next.resize(kBatch * 4 * words);
    engine->StartKey(options.startSupport, parent.data());
    store->Insert(parent.data(), store->Hash(parent.data()), 1);
    // Indices fill the low bits of a slot; the limit keeps them there.
    limit = std::min<std::uint64_t>(std::max<std::uint64_t>(options.maxStates, 1), StateStore::kMaxKeys);
}

Search::~Search() = default;
Search::Search(Search&&) noexcept = default;
Search& Search::operator=(Search&&) noexcept = default;

bool Search::Done() const {
    return state_->done;
}
const SearchResult& Search::Result() const {
    return state_->result;
}

bool Search::Run(double seconds) {
    State& s = *state_;
    if (s.done) return true;
    if (s.reference) {
        s.done = s.reference->Run(s.result, seconds);
        return s.done;
    }
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto after = [&](double sec) {
        return started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sec));
    };
    const double spent = s.result.seconds;
    const auto deadline = after(s.options.maxSeconds - spent);
    const auto sliceEnd = after(seconds);
    SearchResult& result = s.result;
    StateStore& store = *s.store;
    // Ends the slice; true when the answer is there.
    auto pause = [&](bool done) {
        result.seconds = spent + std::chrono::duration<double>(Clock::now() - started).count();
        if (done) result.states = store.Size();
        s.done = done;
        s.aheadReady = false;  // a slice after this one expands its first batch again
        return done;
    };
    // A stone went where the numbered keys cannot follow: the search starts again with keys that
    // hold any cell, and counts from the start.
    auto widen = [&] {
        const std::string note = result.note;
        result = SearchResult{};
        result.seconds = spent + std::chrono::duration<double>(Clock::now() - started).count();
        result.note = note;
        s.aheadReady = false;
        s.Begin(s.stoneKeys == internal::StoneKeys::Near ? internal::StoneKeys::Far
                                                         : internal::StoneKeys::Cells);
        const double left = std::chrono::duration<double>(sliceEnd - Clock::now()).count();
        return Run(seconds > 0 ? std::max(left, 1e-6) : 0);
    };
    // Expands the states from start on, up to a batch, asks for their successors' slots, and says
    // whether the keys can go on as they are.
    auto expand = [&](State::Batch& batch, std::size_t start) {
        batch.count = std::min(State::kBatch, store.Size() - start);
        for (std::size_t b = 0; b < batch.count; ++b) {
            store.LoadKey(start + b, s.parent.data());
            s.engine->Expand(s.parent.data(), batch.kinds[b], s.Successor(batch, b, 0));
            for (int m = 0; m < 4; ++m) {
                if (batch.kinds[b][m] == internal::StepKind::NeedsWideKeys) return false;
                if (batch.kinds[b][m] != internal::StepKind::Next) continue;
                batch.hashes[b][m] = store.Hash(s.Successor(batch, b, m));
                store.Prefetch(batch.hashes[b][m]);
            }
        }
        return true;
    };
    auto prefetchMatches = [&](const State::Batch& batch) {
        for (std::size_t b = 0; b < batch.count; ++b)
            for (int m = 0; m < 4; ++m)
                if (batch.kinds[b][m] == internal::StepKind::Next) store.PrefetchMatch(batch.hashes[b][m]);
    };
    const std::size_t first = s.i;  // a slice expands at least one state, so that slices go on
    if (s.options.roomFrom > 0 && !s.roomMade && store.Size() >= s.options.roomFrom) {
        store.Reserve(static_cast<std::size_t>(s.limit) - std::min<std::size_t>(store.Size(), s.limit));
        s.roomMade = true;
    }
    // The longest time between two looks at the clock in this slice: the slice ends early by that
    // much, so that the states up to the next look do not take it past its end.
    Clock::duration gap{};
    auto looked = started;
    for (;;) {
        std::size_t& i = s.i;
        State::Batch& now = s.batches[s.current];
        if (!s.aheadReady) {
            if (i >= store.Size()) break;
            if (!expand(now, i)) return widen();
            prefetchMatches(now);
        }
        // The next batch is expanded while this one's slots and stored keys come into the cache,
        // when its states are already there; its stored keys are asked for once this one is added.
        State::Batch& ahead = s.batches[s.current ^ 1];
        const std::size_t aheadStart = i + now.count;
        s.aheadReady = aheadStart < store.Size();
        if (s.aheadReady && !expand(ahead, aheadStart)) return widen();
        store.Reserve(4 * now.count);

        for (std::size_t b = 0; b < now.count; ++b, ++i) {
            // The clock and the flag are read once per 1024 states, so that they cost nothing. A
            // slice may end here: the next one expands this batch again from state i, which gives
            // the same successors, so the answer is the one of a search in one go.
            if ((i & 1023) == 1023) {
                if (s.options.cancel && s.options.cancel->load(std::memory_order_relaxed)) {
                    result.cancelled = true;
                    return pause(true);
                }
                const auto clock = Clock::now();
                gap = std::max(gap, clock - looked);
                looked = clock;
                if (s.options.maxSeconds > 0 && clock >= deadline) {
                    result.timeLimitReached = true;
                    return pause(true);
                }
                if (seconds > 0 && clock + gap >= sliceEnd && i != first) return pause(false);
            }
            ++result.expanded;
            bool goesOn = false;
            int fresh = 0;  // successors added
            for (int m = 0; m < 4; ++m) {
                const internal::StepKind kind = now.kinds[b][m];
                if (kind == internal::StepKind::Died || kind == internal::StepKind::FellOut)
                    ++result.losingMoves;
                goesOn = goesOn || kind == internal::StepKind::Next;
                if (kind == internal::StepKind::Won) {
                    result.moves = PathTo(store, *s.engine, i);
                    result.moves.push_back(static_cast<Move>(m));
                    result.verdict = Verdict::Solvable;
                    return pause(true);
                }
                if (kind == internal::StepKind::Outside) result.leftGrid = true;
                if (kind != internal::StepKind::Next) continue;
                const StateStore::Added added =
                    store.Insert(s.Successor(now, b, m), now.hashes[b][m], s.limit);
                if (added == StateStore::Added::Full) {
                    result.stateLimitReached = true;
                    return pause(true);
                }
                fresh += added == StateStore::Added::New;
            }
            store.Expanded(i, fresh);
            if (!goesOn) ++result.deadEnds;
        }
        if (s.aheadReady) prefetchMatches(ahead);
        s.current ^= 1;
    }
    result.verdict = result.leftGrid ? Verdict::Unknown : Verdict::Unsolvable;
    return pause(true);
}

SearchResult Solve(const Level& level, const SearchOptions& options) {
    Search search(level, options);
    search.Run();
    return search.Result();
}

}  // namespace solver
