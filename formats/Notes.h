#pragma once
// Where the notes of an export go: files refused or cut short, records left
// out or written without a time. gorvane-export writes each as a line on
// standard error; the window collects them.

#include <vector>

#include "track/Text.h"

namespace formats {

class Notes {
public:
    virtual ~Notes() = default;
    // One note, a line without its end, the file's path first.
    virtual void Note(track::TextView line) = 0;

protected:
    Notes() = default;
    Notes(const Notes&) = default;
    Notes& operator=(const Notes&) = default;
};

// Keeps every note, in order.
class CollectedNotes final : public Notes {
public:
    void Note(track::TextView line) override { lines.emplace_back(line); }
    std::vector<track::Text> lines;
};

}  // namespace formats
