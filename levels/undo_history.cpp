// The undo history.
#include "levels/undo_history.h"

// Recording and undoing both work at the back of a deque, so overflow can drop old records from
// the front.
void UndoHistory::Push(BoardRecord record) {
    records_.push_back(std::move(record));
    while (records_.size() > kCapacity) records_.pop_front();
}

std::optional<BoardRecord> UndoHistory::Pop() {
    if (records_.empty()) return std::nullopt;
    BoardRecord last = std::move(records_.back());
    records_.pop_back();
    return last;
}
