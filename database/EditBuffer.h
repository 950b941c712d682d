#pragma once
// The changed values of the record being edited or inserted: only the fields given a
// value, in the order they were first given one. A text a field could not take is kept
// as typed, marked invalid, until the user corrects it. Internal to the data layer.

#include "database/engine/Value.h"

#include <optional>
#include <vector>

namespace db {

struct BufferEntry {
    int field;
    OwnedValue value;
    bool invalid = false;  // value holds the text the field could not take
};

class EditBuffer {
public:
    const BufferEntry* Find(int field) const;
    // Gives the field a value; returns what it held before (nullopt: no value), to be
    // put back with Restore.
    std::optional<BufferEntry> Set(int field, OwnedValue value, bool invalid);
    void Restore(int field, std::optional<BufferEntry> previous);
    void Clear() { entries_.clear(); }
    bool Empty() const { return entries_.empty(); }
    const std::vector<BufferEntry>& Entries() const { return entries_; }
    const BufferEntry* FirstInvalid() const;

private:
    std::vector<BufferEntry> entries_;
};

}  // namespace db
