// Internal to the solver: the states a search has found, stored once each, and the set that finds
// them again.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace solver::internal {

// Keys live once, in discovery order, in an arena of records; since the search is breadth-first the
// arena is also its queue. A record is the key's bytes (only those the engine fills, not its words).
// No parent is kept: states are expanded in order and their new successors appended in order, so the
// number of new successors of each expanded state (half a byte) places every state's parent, and the
// move from it is found again by expanding the parent (MovesAlong). The arena
// grows by chunks that double in size and never move, so growing copies nothing and a key's address
// stays valid while others are added. The set holds 4-byte slots: index + 1 in the low kIndexBits
// and the top bits of the key's hash as a tag above, so that most slots of other keys are passed
// without reading their records; 0 is an empty slot. A short key's full hash is not kept: a rehash
// computes it again from the records, read in order (a long key's record ends with it). A store
// also keeps a search's layouts of stones (Intern), a layout's index being its record's.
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
        // The largest kept buffer: a search makes its state set before its smaller ones.
        Spare& kept = Kept();
        auto largest = std::max_element(kept.slots.begin(), kept.slots.end(),
                                        [](const Chunk& a, const Chunk& b) { return a.size < b.size; });
        if (largest != kept.slots.end()) {
            slotMemory_ = *largest;
            kept.slots.erase(largest);
        }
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
    // The walk from a state back through its parents to the start (0), in steps of a bounded number
    // of states, so that a search in slices can spread it over slices.
    struct Walk {
        std::size_t j = 0;               // the states below j are still to be passed, downwards
        std::size_t first = 0;           // the first successor of state j
        std::size_t x = 0;               // the state whose parent is looked for
        std::vector<std::size_t> chain;  // the parents found, nearest first
    };
    // Starts the walk from state i, whose successors are stored from first on (the states before i
    // all expanded).
    static Walk WalkFrom(std::size_t i, std::size_t first) { return {i, first, i, {}}; }
    // Passes at most steps states of the walk; true once it has reached the start.
    bool WalkOn(Walk& w, std::size_t steps) const {
        // The successors of j are first(j) to first(j + 1) - 1; walking j down finds each parent in
        // turn, since a parent comes before its successors.
        for (; w.j > 0 && w.x != 0 && steps > 0; --steps) {
            --w.j;
            w.first -= static_cast<std::size_t>(Children(w.j));
            if (w.x >= w.first) {
                w.chain.push_back(w.j);
                w.x = w.j;
            }
        }
        return w.j == 0 || w.x == 0;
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

    // Makes room for more keys now, so that adding them does not move the set; intoRoom: in the
    // buffer ReadyRoom readied, if it is there.
    void Reserve(std::size_t more, bool intoRoom = false) {
        if (BeginGrowth(more, intoRoom)) {
            std::size_t bytes = ~std::size_t{0};
            std::size_t keys = ~std::size_t{0};
            GrowOn(bytes, keys);
        }
    }

    // Reserve in steps: true when the set must grow to take more keys, and has begun to. Until
    // GrowOn has ended the growth, nothing may be looked up or added.
    bool BeginGrowth(std::size_t more, bool intoRoom = false) {
        // One rehash to the size needed, not one per doubling: each places every key again.
        const std::size_t count = SlotsFor(size_ + more);
        if (count == slotCount_) return false;
        // A buffer readied by ReadyRoom is already zeroed and in memory.
        const bool ready = intoRoom && room_.bytes && roomZeroed_ >= count * 4;
        if (ready) {
            std::free(slotMemory_.bytes);
            slotMemory_ = room_;
            room_ = {};
            roomZeroed_ = 0;
        }
        BeginRehash(count, ready);
        return true;
    }
    bool Growing() const { return growing_; }

    // What the store has zeroed of its sets' buffers, and the keys it has placed again, so far.
    struct Work {
        std::size_t zeroed = 0;
        std::size_t placed = 0;
    };
    Work WorkDone() const { return work_; }

    // Goes on with the growth, zeroing at most bytes of the set's buffer and then placing at most
    // keys again, each less what was done; true once it has ended (or there was none).
    bool GrowOn(std::size_t& bytes, std::size_t& keys) {
        if (!growing_) return true;
        std::uint32_t* slots = Slots();
        const std::size_t n = std::min(bytes, slotCount_ * 4 - zeroed_);
        std::memset(reinterpret_cast<std::uint8_t*>(slots) + zeroed_, 0, n);
        zeroed_ += n;
        work_.zeroed += n;
        bytes -= n;
        if (zeroed_ < slotCount_ * 4) return false;
        // The slots a block of keys goes to are asked for before any is written, so that their cache
        // misses overlap.
        constexpr std::size_t kBlock = 32;
        std::uint64_t* key = rehashKey_.data();
        std::uint32_t hashes[kBlock];
        while (placed_ < size_ && keys > 0) {
            const std::size_t first = placed_;
            const std::size_t count = std::min({kBlock, size_ - first, keys});
            for (std::size_t k = 0; k < count; ++k) {
                if (keepsHash_) {
                    std::memcpy(&hashes[k], Record(first + k) + keyBytes_, 4);
                } else {
                    LoadKey(first + k, key);
                    hashes[k] = Hash(key);
                }
                __builtin_prefetch(&slots[hashes[k] & mask_], 1);
            }
            for (std::size_t k = 0; k < count; ++k) {
                std::size_t s = hashes[k] & mask_;
                while (slots[s]) s = (s + 1) & mask_;
                slots[s] = (hashes[k] & ~kIndexMask) | static_cast<std::uint32_t>(first + k + 1);
            }
            placed_ += count;
            work_.placed += count;
            keys -= count;
        }
        growing_ = placed_ < size_;
        return !growing_;
    }

    // Takes and zeroes, at most bytes of it a call, the set's buffer for this many keys, so that
    // fresh memory's page faults are spread over calls rather than taken in one rehash; true once
    // the buffer is there (Reserve then uses it). A buffer kept from an earlier search needs none.
    bool ReadyRoom(std::size_t keys, std::size_t& bytes) {
        const std::size_t need = SlotsFor(keys) * 4;
        if (need <= slotMemory_.size) return true;
        if (room_.size < need) {
            std::free(room_.bytes);
            room_ = {};
            room_ = HugeChunk(need);
            roomZeroed_ = 0;
        }
        const std::size_t n = std::min(bytes, need - roomZeroed_);
        std::memset(room_.bytes + roomZeroed_, 0, n);
        roomZeroed_ += n;
        work_.zeroed += n;
        bytes -= n;
        return roomZeroed_ >= need;
    }

    // Adds key, whose hash is h, unless it is already stored or the store already holds limit keys.
    Added Insert(const std::uint64_t* key, std::uint32_t h, std::uint64_t limit) {
        std::uint32_t* slot = Probe(key, h);
        if (*slot) return Added::Known;
        if (size_ >= std::min(limit, kMaxKeys)) return Added::Full;
        Place(slot, key, h);
        return Added::New;
    }

    // The index of key, whose hash is h, added if it is not stored yet (with no limit but the
    // slots' index bits: the caller bounds what it adds).
    std::size_t Intern(const std::uint64_t* key, std::uint32_t h) {
        std::uint32_t* slot = Probe(key, h);
        if (*slot) return (*slot & kIndexMask) - 1;
        Place(slot, key, h);
        return size_ - 1;
    }

  private:
    // The slot that holds key, or the empty one where it would go.
    std::uint32_t* Probe(const std::uint64_t* key, std::uint32_t h) {
        if (Crowded(size_ + 1)) Rehash(slotCount_ * 2);
        std::uint32_t* slots = Slots();
        for (std::size_t s = h & mask_;; s = (s + 1) & mask_) {
            const std::uint32_t slot = slots[s];
            if (slot == 0 || (SameTag(slot, h) && SameKey(Record((slot & kIndexMask) - 1), key)))
                return &slots[s];
        }
    }
    void Place(std::uint32_t* slot, const std::uint64_t* key, std::uint32_t h) {
        *slot = (h & ~kIndexMask) | static_cast<std::uint32_t>(size_ + 1);
        std::uint8_t* record = Append();
        CopyKey(record, key);
        if (keepsHash_) std::memcpy(record + keyBytes_, &h, 4);
    }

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
    std::size_t SlotsFor(std::size_t keys) const {
        std::size_t count = slotCount_;
        while (Crowded(keys, count)) count *= 2;
        return count;
    }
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
        std::vector<Chunk> slots;  // the sets'
        ~Spare() {
            for (Chunk& c : chunks) std::free(c.bytes);
            for (Chunk& c : slots) std::free(c.bytes);
        }
    };
    static constexpr std::size_t kKeptBytes = std::size_t{512} << 20;

  public:
    static void LetSpareGo() {
        Spare& kept = Kept();
        for (Chunk& c : kept.chunks) std::free(c.bytes);
        kept.chunks.clear();
        for (Chunk& c : kept.slots) std::free(c.bytes);
        kept.slots.clear();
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
        for (const Chunk& c : kept.slots) held += c.size;
        if (slotMemory_.bytes && held + slotMemory_.size <= kKeptBytes) {
            held += slotMemory_.size;
            kept.slots.push_back(slotMemory_);
        } else {
            std::free(slotMemory_.bytes);
        }
        std::free(room_.bytes);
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

    // zeroed: the buffer holds count slots, all 0.
    void Rehash(std::size_t count, bool zeroed = false) {
        BeginRehash(count, zeroed);
        std::size_t bytes = ~std::size_t{0};
        std::size_t keys = ~std::size_t{0};
        GrowOn(bytes, keys);
    }
    void BeginRehash(std::size_t count, bool zeroed) {
        // The slots carry no full hash: each key's is computed again, the records read in order. So
        // the old set is not needed while the new one fills, and is let go first: the set never
        // holds more memory than its one buffer.
        // In huge pages where the system has them, as the records are: the slots are read at random.
        if (count * 4 > slotMemory_.size) {
            std::free(slotMemory_.bytes);
            slotMemory_ = {};
            slotMemory_ = HugeChunk(count * 4);
        }
        slotCount_ = count;
        mask_ = count - 1;
        growing_ = true;
        zeroed_ = zeroed ? count * 4 : 0;
        placed_ = 0;
    }

    std::size_t words_;
    std::vector<std::uint64_t> rehashKey_ = std::vector<std::uint64_t>(words_);  // a key read again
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
    Chunk room_;        // the set's next buffer, being readied (ReadyRoom)
    std::size_t roomZeroed_ = 0;
    std::size_t slotCount_ = 0;
    std::size_t mask_ = 0;
    // A growth under way: the bytes of the buffer zeroed, the keys placed again.
    bool growing_ = false;
    Work work_;
    std::size_t zeroed_ = 0;
    std::size_t placed_ = 0;
    std::vector<std::uint8_t> children_;  // Expanded's counts, two to a byte
};

}  // namespace solver::internal
