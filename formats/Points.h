#pragma once
// What the map formats (GPX, KML and GeoJSON) share: the notes about records
// left out or written without a time, and for KML and GeoJSON, which hold a
// file's times and places in separate sequences, the first pass over a file
// and the list of its places.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "formats/Notes.h"
#include "formats/Output.h"
#include "formats/Times.h"
#include "track/Text.h"
#include "track/TrackRecord.h"

namespace formats {

// "N record" or "N records" with what follows; the notes of a file.
track::Text CountText(std::uint64_t count, track::TextView one, track::TextView many);

// The two notes that the map formats write after a file: records left out for
// their position, and records written without a time.
void WritePointNotes(Notes& notes, track::TextView path, std::uint64_t leftOut, std::uint64_t withoutTime);

// A time as PutXmlTime writes it, kept between passes.
struct TimeText {
    char text[kLongestXmlTime];
    std::size_t size = 0;

    void Set(const char* from, const char* end) noexcept {
        size = static_cast<std::size_t>(end - from);
        std::memcpy(text, from, size);
    }
    std::string_view View() const noexcept { return {text, size}; }
};

// Writes each place (journey::IsPlace) among the records as `open`, longitude,
// `between`, latitude, `close`; `first` stands for `open` before the file's
// first place. With `onlyRealTimes`, only the places whose record has a real
// date and time. Counts them in `written`; returns false, having stopped, when
// there are more than `expected` (the file changed since it was counted).
bool PutPlaceList(OutputBuffer& out, std::span<const track::TrackRecord> records, std::uint64_t expected,
                  std::uint64_t& written, std::string_view first, std::string_view open, char between,
                  std::string_view close, bool onlyRealTimes = false);

// What the first pass over a file finds: the places and the times.
struct FileScan {
    std::uint64_t points = 0;       // records whose position is a place
    std::uint64_t timed = 0;        // of those, the ones with a real date and time
    std::uint64_t leftOut = 0;      // records whose position is not
    TimeText first;                 // the first and last real time among the points
    TimeText last;
    TimeText earliest;              // and the earliest and latest of them
    TimeText latest;


    void Add(const track::TrackRecord& record, XmlTimes& times) noexcept;
};

}  // namespace formats
