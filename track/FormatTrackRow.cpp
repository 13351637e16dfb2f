/*
 * Builds the texts of one table row. Each cell but the device id is written by a Put function
 * directly into the row's own string, through Fill, which relies on the longest length given for
 * that cell.
 */
#include "track/CellText.h"
#include "track/TrackRow.h"

namespace track {
namespace {

// Writes a text of at most MaxLength characters straight into its string.
template <std::size_t MaxLength, class Writer>
void Fill(Text& text, Writer write) {
    // The string first grows to the longest text so that the writer has room, then is cut back to
    // what was written: a speed of 605 tenths gets 6 characters and keeps the 4 of "60.5".
    text.resize(MaxLength);
    Char* const begin = text.data();
    text.resize(static_cast<std::size_t>(write(begin) - begin));
}

}  // namespace

TrackRow FormatTrackRow(std::int32_t rowNumber, const Text& deviceId, const TrackRecord& record) {
    TrackRow row;
    Fill<kLongestRowNumber>(row[0], [&](Char* out) { return PutRowNumber(out, rowNumber); });
    row[1] = deviceId;
    Fill<kLongestDateTime>(row[2], [&](Char* out) { return PutDateTime(out, record); });
    Fill<kLongestDegrees>(row[3], [&](Char* out) { return PutLatitude(out, record); });
    Fill<kLongestDegrees>(row[4], [&](Char* out) { return PutLongitude(out, record); });
    Fill<kLongestSpeed>(row[5], [&](Char* out) { return PutSpeed(out, record); });
    Fill<kLongestMileage>(row[6], [&](Char* out) { return PutMileage(out, record); });
    Fill<kLongestFuel>(row[7], [&](Char* out) { return PutFuel(out, record); });
    Fill<kLongestParkingTime>(row[8], [&](Char* out) { return PutParkingTime(out, record); });
    return row;
}

}  // namespace track
