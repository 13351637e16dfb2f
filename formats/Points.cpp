/*
 * Supports a two-pass export of places. The first pass feeds each record to the scan, which counts
 * points and keeps the range of their times; a later pass writes the coordinates and stops if more
 * places turn up than were counted. Both test positions with journey::IsPlace, so their counts can
 * agree. The notes put the left-out and untimed counts into words.
 */
#include "formats/Points.h"

#include <algorithm>

#include "formats/Text.h"
#include "journey/Instant.h"
#include "journey/Place.h"
#include "track/CellText.h"

namespace formats {

track::Text CountText(std::uint64_t count, track::TextView one, track::TextView many) {
    track::Text text = ToText(count);
    text += count == 1 ? one : many;
    return text;
}

void WritePointNotes(Notes& notes, track::TextView path, std::uint64_t leftOut, std::uint64_t withoutTime) {
    if (leftOut != 0) {
        track::Text note(path);
        note += TRACK_TEXT(": ");
        note += CountText(leftOut, TRACK_TEXT(" record left out"), TRACK_TEXT(" records left out"));
        note += TRACK_TEXT(": latitude or longitude out of range");
        notes.Note(note);
    }
    if (withoutTime != 0) {
        track::Text note(path);
        note += TRACK_TEXT(": ");
        note += CountText(withoutTime, TRACK_TEXT(" record"), TRACK_TEXT(" records"));
        note += TRACK_TEXT(" written without a time: not a real date and time");
        notes.Note(note);
    }
}

bool PutPlaceList(OutputBuffer& out, std::span<const track::TrackRecord> records, std::uint64_t expected,
                  std::uint64_t& written, std::string_view first, std::string_view open, char between,
                  std::string_view close, bool onlyRealTimes) {
    // Upper bound for one entry, since Reserve must cover everything written before Advance: the
    // longer prefix, two coordinates, the separator and the ending.
    const std::size_t longest = std::max(first.size(), open.size()) + 2 * track::kLongestDegrees + 1 + close.size();
    for (const track::TrackRecord& record : records) {
        const std::int32_t lat = record.lat();
        const std::int32_t lon = record.lng();
        if (!journey::IsPlace(lat, lon) ||
            (onlyRealTimes && !journey::IsRealDateTime(journey::DateTimeOf(record)))) {
            continue;
        }
        // Tested before writing, so no more than `expected` places go out. Fewer still returns
        // true; only the caller can notice that, from `written`.
        if (written == expected) {
            return false;
        }
        char* at = out.Reserve(longest);
        // `written` carries over between calls, so a file passed in several batches gets `first`
        // just once.
        at = PutBytes(at, written++ == 0 ? first : open);
        at = track::PutDegrees(at, lon);
        *at++ = between;
        at = track::PutDegrees(at, lat);
        out.Advance(PutBytes(at, close));
    }
    return true;
}

void FileScan::Add(const track::TrackRecord& record, XmlTimes& times) noexcept {
    if (!journey::IsPlace(record.lat(), record.lng())) {
        ++leftOut;
        return;
    }
    ++points;
    char time[kLongestXmlTime];
    // A null end means no time was written: the record still counts in `points` but not in
    // `timed`.
    if (char* const end = times.Put(time, record)) {
        // Every time has the same form, so its text sorts as the time does.
        const std::string_view text(time, static_cast<std::size_t>(end - time));
        // The first time seeds both extremes; an empty `earliest` would sort before every text and
        // never be replaced. Times 10:00, 12:00, 09:00 on one day give first 10:00, last and
        // earliest 09:00, latest 12:00.
        if (timed++ == 0) {
            first.Set(time, end);
            earliest.Set(time, end);
            latest.Set(time, end);
        }
        if (text < earliest.View()) {
            earliest.Set(time, end);
        }
        if (text > latest.View()) {
            latest.Set(time, end);
        }
        last.Set(time, end);
    }
}

}  // namespace formats
