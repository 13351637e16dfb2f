#pragma once
// What the loader needs of the table that shows the rows.

#include <cstdint>

#include "track/Text.h"
#include "track/TrackRow.h"

namespace track {

class RecordTable {
public:
    // Rows in the table right now.
    virtual std::int32_t GetRowCount() = 0;
    // Adds the row after all existing rows.
    virtual void AppendRow(const TrackRow& row) = 0;
    // Shows a modal message with a single OK button; returns once dismissed.
    virtual void ShowMessage(const Text& text) = 0;

protected:
    RecordTable() = default;
    RecordTable(const RecordTable&) = default;
    RecordTable& operator=(const RecordTable&) = default;
    ~RecordTable() = default;
};

}  // namespace track
