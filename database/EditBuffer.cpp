/*
 * Entries are found by linear search and kept one per field, so Set followed directly by Restore
 * with its result leaves the buffer, order included, as it was.
 */
#include "database/EditBuffer.h"

#include <algorithm>

namespace db {

const BufferEntry* EditBuffer::Find(int field) const {
    for (const BufferEntry& e : entries_)
        if (e.field == field) return &e;
    return nullptr;
}

std::optional<BufferEntry> EditBuffer::Set(int field, OwnedValue value, bool invalid) {
    for (BufferEntry& e : entries_)
        if (e.field == field) {
            // Copied before the move below overwrites the entry, so the caller can undo the
            // change.
            std::optional<BufferEntry> previous = e;
            e.value = std::move(value);
            e.invalid = invalid;
            return previous;
        }
    entries_.push_back(BufferEntry{field, std::move(value), invalid});
    return std::nullopt;
}

void EditBuffer::Restore(int field, std::optional<BufferEntry> previous) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [field](const BufferEntry& e) { return e.field == field; });
    // After a Clear the entry is gone, and an old value is not brought back.
    if (it == entries_.end()) return;
    if (previous)
        *it = std::move(*previous);
    else
        entries_.erase(it);
}

const BufferEntry* EditBuffer::FirstInvalid() const {
    for (const BufferEntry& e : entries_)
        if (e.invalid) return &e;
    return nullptr;
}

}  // namespace db
