/*
 * Writes a record's date and time as XML text and parses the zone offset used for it.
 * ParseUtcOffset turns text into minutes, which both writers subtract from the recorded clock time
 * to reach UTC. PutXmlTime works out each record from nothing, while XmlTimes::Put keeps the
 * date's text and the local midnight between calls and computes them again when the date changes.
 * Both return the position after what they wrote.
 */
#include "formats/Times.h"

#include <algorithm>
#include <cstring>

#include "journey/Instant.h"
#include "track/CellText.h"

namespace formats {

using journey::CivilFromDays;
using journey::DateTime;
using journey::DateTimeOf;
using journey::DaysFromCivil;
using journey::IsRealDateTime;

char* PutXmlTime(char* at, const track::TrackRecord& record, const UtcOffset& offset) noexcept {
    const DateTime local = DateTimeOf(record);
    if (!IsRealDateTime(local)) {
        return nullptr;
    }
    if (!offset) {
        // As recorded: the table's text with a T between date and time.
        char* const start = at;
        at = track::PutDateTime(at, record);
        *std::find(start, at, ' ') = 'T';
        return at;
    }
    const std::int64_t seconds = DaysFromCivil(local.year, local.month, local.day) * 86400 +
                                 local.hour * 3600 + local.minute * 60 + local.second -
                                 std::int64_t{*offset} * 60;
    // Integer division rounds toward zero, so negative seconds are shifted first to round down: -1
    // gives day -1 and second 86399 of it.
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const auto inDay = static_cast<int>(seconds - days * 86400);
    const DateTime utc = CivilFromDays(days);
    using track::cell_text_detail::PutTwo;
    using track::cell_text_detail::PutUnsigned;
    // Record years run from 2000 to 2063; a day earlier is 1999 at most.
    at = PutUnsigned(at, static_cast<std::uint32_t>(utc.year));
    *at++ = '-';
    at = PutTwo(at, static_cast<unsigned>(utc.month));
    *at++ = '-';
    at = PutTwo(at, static_cast<unsigned>(utc.day));
    *at++ = 'T';
    at = PutTwo(at, static_cast<unsigned>(inDay / 3600));
    *at++ = ':';
    at = PutTwo(at, static_cast<unsigned>(inDay / 60 % 60));
    *at++ = ':';
    at = PutTwo(at, static_cast<unsigned>(inDay % 60));
    *at++ = 'Z';
    return at;
}

char* XmlTimes::Put(char* at, const track::TrackRecord& record) noexcept {
    using track::cell_text_detail::PutTwo;
    const std::uint32_t date = record.packedTime() & 0x7FFF;  // year, month and day
    // The masked value has 15 bits, so the initial ~0u matches no date and the first record fills
    // the cache.
    if (date != localDate_) {
        localDate_ = date;
        const DateTime local = DateTimeOf(record);
        // Checked as if at midnight, since the result is kept for the whole date: one record with
        // a bad hour must not condemn the others. Each record's own time is checked below.
        localDateReal_ = IsRealDateTime(DateTime{local.year, local.month, local.day, 0, 0, 0});
        localSeconds_ =
            DaysFromCivil(local.year, local.month, local.day) * 86400 - std::int64_t{offset_.value_or(0)} * 60;
        if (!offset_) {
            // As recorded: the table's date with a T after it.
            char text[track::kLongestDateTime];
            // PutDateTime writes the time as well, which date_ has no room for, so only the first
            // 10 characters are kept from a larger buffer.
            track::PutDateTime(text, record);
            std::memcpy(date_, text, sizeof date_ - 1);
            date_[sizeof date_ - 1] = 'T';
        }
    }
    const unsigned hour = record.hour();
    const unsigned minute = record.minute();
    const unsigned second = record.second();
    if (!localDateReal_ || hour > 23 || minute > 59 || second > 59) {
        return nullptr;
    }
    if (!offset_) {
        std::memcpy(at, date_, sizeof date_);
        at += sizeof date_;
        at = PutTwo(at, hour);
        *at++ = ':';
        at = PutTwo(at, minute);
        *at++ = ':';
        return PutTwo(at, second);
    }
    const std::int64_t seconds = localSeconds_ + hour * 3600 + minute * 60 + second;
    const std::int64_t day = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    // The UTC day can change within one local date, so it has a key of its own: at +08:00,
    // 07:59:59 still falls on the day before and 08:00:00 starts the next.
    if (day != utcDay_) {
        utcDay_ = day;
        const DateTime utc = CivilFromDays(day);
        char* text = track::cell_text_detail::PutUnsigned(date_, static_cast<std::uint32_t>(utc.year));
        *text++ = '-';
        text = PutTwo(text, static_cast<unsigned>(utc.month));
        *text++ = '-';
        text = PutTwo(text, static_cast<unsigned>(utc.day));
        *text = 'T';
    }
    std::memcpy(at, date_, sizeof date_);
    at += sizeof date_;
    const auto inDay = static_cast<unsigned>(seconds - day * 86400);
    at = PutTwo(at, inDay / 3600);
    *at++ = ':';
    at = PutTwo(at, inDay / 60 % 60);
    *at++ = ':';
    at = PutTwo(at, inDay % 60);
    *at++ = 'Z';
    return at;
}

UtcOffset ParseUtcOffset(track::TextView text) {
    // Zero is still an offset: times are then written with a Z, unlike with no offset.
    if (text == TRACK_TEXT("Z")) {
        return 0;
    }
    if (text.empty() || (text[0] != '+' && text[0] != '-')) {
        return std::nullopt;
    }
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1; };
    // Reads two characters, so it is called only once the length is known; -1 marks a non-digit.
    const auto twoDigits = [&](std::size_t i) {
        const int high = digit(i);
        const int low = digit(i + 1);
        return high < 0 || low < 0 ? -1 : high * 10 + low;
    };
    int hours = -1;
    int minutes = 0;
    switch (text.size()) {
        case 3:  // +HH
            hours = twoDigits(1);
            break;
        case 5:  // +HHMM
            hours = twoDigits(1);
            minutes = twoDigits(3);
            break;
        case 6:  // +HH:MM
            if (text[3] != ':') return std::nullopt;
            hours = twoDigits(1);
            minutes = twoDigits(4);
            break;
        default:
            return std::nullopt;
    }
    if (hours < 0 || minutes < 0 || minutes > 59) {
        return std::nullopt;
    }
    const int total = hours * 60 + minutes;
    // Tested before the sign is applied, so one limit serves both directions: "+14:00" is 840 and
    // passes, "-14:01" is 841 here and is refused.
    if (total > kLargestUtcOffset) {
        return std::nullopt;
    }
    return text[0] == '-' ? -total : total;
}

}  // namespace formats
