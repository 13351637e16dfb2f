/*
 * Reads places out of a CSV table or a GeoJSON FeatureCollection and adds them to a Places,
 * telling the first fault with its line or feature number. ReadPlaces wraps the source in a Feed,
 * which buffers and checks the bytes, and picks the format by whether the first byte after blanks
 * is '{'. CSV is taken as one whole text, record by record; JSON is parsed straight from the Feed,
 * and the features go through a sink to PlaceMaker, so the tree of one feature is held at a time.
 * Places are added as they are read, so those before a fault are still in the Places when the
 * fault is returned.
 */
#include "journey/PlacesFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace journey {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string LineText(std::size_t line) { return "line " + std::to_string(line); }

// Whether the bytes are UTF-8: no stray continuation byte, no overlong form,
// no surrogate, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        // C0 and C1 could only begin an overlong form of an ASCII character, so two-byte leads
        // start at C2. That is why the range test after the loop has no case for length 2.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // A character cut off by the end of the text counts as bad here. Feed::Check therefore
        // holds back an unfinished character before calling this, unless the text is at its end.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte brings six more bits. E2 82 AC starts as 2, becomes 0x82 and
            // then 0x20AC.
            code = code << 6 | (next & 0x3F);
        }
        // The lead byte alone does not rule out overlong forms or codes that are too high: E0 80
        // 80 decodes to 0, below 0x800, and F4 90 80 80 decodes to 0x110000, so both are refused
        // here.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// The text of a places file as the readers take it: a window of its bytes,
// filled from the source a piece at a time and let go of behind the reader,
// so that a large file is never held whole. Positions are from the text's
// start (after a byte-order mark). Every byte is checked to be UTF-8 as it
// arrives; the first line that is not is kept.
class Feed {
public:
    // Serves both as the size of one read and as the least number of bytes Release drops at once:
    // 262,144.
    static constexpr std::size_t kPiece = std::size_t{256} << 10;

    Feed(track::ByteSource& source, std::uint64_t size) : source_(source), left_(size) {}

    // Whether the byte at `at` is there, reading on as needed.
    bool Has(std::size_t at) {
        // The subtraction is unsigned, so `at` must not lie before base_: a position already
        // released would wrap to a huge offset and have the rest of the source read in vain. False
        // means the end of the text or a failed read; readFailed() tells which.
        while (at - base_ >= window_.size()) {
            if (!ReadPiece()) {
                return false;
            }
        }
        return true;
    }
    // Does no reading and no range check, so Has must have returned true for this position first.
    char Byte(std::size_t at) const noexcept { return window_[at - base_]; }
    // Up to `count` bytes from `at`, fewer at the end; valid until the next call.
    std::string_view View(std::size_t at, std::size_t count) {
        if (count != 0) {
            Has(at + count - 1);
        }
        // Has may have come up short, so the start is held within the window; substr would throw
        // on a start past the end. A caller comparing the view with a word then sees a shorter
        // text and a mismatch.
        const std::size_t from = std::min(at - base_, window_.size());
        return std::string_view(window_).substr(from, count);
    }
    // Good until the window next grows or drops bytes, since either may move its storage.
    // JsonReader::Number takes its pointers after the last digit has been read in for this reason.
    const char* Pointer(std::size_t at) const noexcept { return window_.data() + (at - base_); }

    // The bytes before `at` are not asked for again.
    void Release(std::size_t at) {
        // Erasing moves the remaining bytes to the front, so it waits until a full piece can go
        // instead of doing this at every token. Calling with a position just past the last release
        // costs next to nothing.
        if (at - base_ < kPiece) {
            return;
        }
        const std::size_t drop = at - base_;
        // The line breaks about to be lost are added to lines_ before the erase, as LineOf can
        // count only what is still in the window.
        lines_ += static_cast<std::size_t>(std::count(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(drop), '\n'));
        window_.erase(0, drop);
        base_ = at;
    }

    // The line of `at`, from 1.
    std::size_t LineOf(std::size_t at) const {
        // `at` must not have been released. With 10 line breaks already dropped and 2 in the
        // window before `at`, the answer is 1 + 10 + 2 = 13.
        const std::size_t upTo = std::min(at - base_, window_.size());
        return 1 + lines_ +
               static_cast<std::size_t>(std::count(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(upTo), '\n'));
    }

    // Reads to the end, checking the rest is UTF-8, keeping none of it.
    void Drain() {
        while (ReadPiece()) {
            // Release ignores less than a full piece, so short reads gather in the window until
            // they make one. The window stays below two pieces while the rest of the file goes by.
            Release(base_ + window_.size());
        }
    }

    // Everything from `at` to the end, read in.
    std::string_view Rest(std::size_t at) {
        // Nothing is released on the way, so the window ends up holding the text from base_ on.
        // The view returned points into it and lasts until the Feed next reads or drops bytes.
        while (ReadPiece()) {
        }
        return std::string_view(window_).substr(std::min(at - base_, window_.size()));
    }

    // The line of the first bytes that are not UTF-8, once read.
    const std::optional<std::size_t>& notUtf8() const noexcept { return notUtf8_; }
    bool readFailed() const noexcept { return readFailed_; }

    // A byte-order mark at the start is passed over.
    void SkipBom() {
        // Must run before any Release: the bytes are erased without moving base_, which makes
        // position 0 the first byte after the mark. Line numbers are not disturbed, as the mark
        // holds no line break.
        if (View(0, kBom.size()) == kBom) {
            window_.erase(0, kBom.size());
        }
    }

private:
    bool ReadPiece() {
        // A failure is final: once readFailed_ is set the source is not asked again, and to the
        // readers the text simply ends there.
        if (left_ == 0 || readFailed_) {
            return false;
        }
        if (!piece_) {
            piece_ = std::make_unique<char[]>(kPiece);
        }
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, kPiece));
        const std::uint32_t got = source_.Read(reinterpret_cast<std::uint8_t*>(piece_.get()), static_cast<std::uint32_t>(want));
        // left_ is still above 0 here, so a read of nothing means the source ended before the size
        // it gave. A count above what was asked for cannot be true either, and appending it would
        // run past piece_.
        if (got == 0 || got > want) {
            readFailed_ = true;
            return false;
        }
        window_.append(piece_.get(), got);
        left_ -= got;
        // Reaching the promised size marks the last piece, after which an unfinished character has
        // nothing more to wait for and is a fault.
        Check(std::string_view(piece_.get(), got), left_ == 0);
        return true;
    }

    // Checks the new bytes, with those of a character cut at the end of the
    // last piece; one cut at the end of these waits for the next piece.
    void Check(std::string_view bytes, bool last) {
        // The first bad line is what gets told, so later pieces need no check once it is known.
        if (notUtf8_) {
            return;
        }
        std::string text = std::move(cut_);
        text.append(bytes);
        std::size_t end = text.size();
        if (!last) {
            // A lead byte within the last three whose character goes on.
            for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
                const auto c = static_cast<unsigned char>(text[text.size() - back]);
                if ((c & 0xC0) == 0x80) {
                    continue;
                }
                // The length the lead byte promises is set against the bytes present from it on.
                // If a piece ends in E2 82, the second step back finds E2, which wants 3 bytes and
                // has 2, so both are held back for the next piece. A byte that begins no character
                // is not judged here but by IsUtf8.
                const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (length > back) {
                    end = text.size() - back;
                }
                break;
            }
        }
        // When nothing was cut, `end` is the size of the text and this leaves cut_ empty. The
        // bytes held back are a lead byte and continuation bytes, so no line break is among them
        // and the line count stays right.
        cut_.assign(text, end, std::string::npos);
        const std::string_view checked = std::string_view(text).substr(0, end);
        if (!IsUtf8(checked)) {
            // The first line that is not.
            std::size_t line = checkedLines_ + 1;
            // Start of the line being tried. A line break byte is never part of a longer UTF-8
            // character, so lines can be checked one by one; the walk stops at the first that
            // fails. If every complete line passes, the fault is in the unfinished line at the
            // end, and `line` already has its number.
            std::size_t good = 0;
            for (std::size_t i = 1; i <= checked.size(); ++i) {
                if (checked[i - 1] == '\n' && IsUtf8(checked.substr(good, i - good))) {
                    good = i;
                    ++line;
                } else if (checked[i - 1] == '\n') {
                    break;
                }
            }
            notUtf8_ = line;
            return;
        }
        // Counts just the bytes checked so far, so that the next piece can number its lines from
        // here. It runs apart from lines_, which counts what has left the window.
        checkedLines_ += static_cast<std::size_t>(std::count(checked.begin(), checked.end(), '\n'));
    }

    track::ByteSource& source_;
    // Bytes the source still owes, going by the size it gave at the start. Reaching 0 is how the
    // end is known, not an empty read.
    std::uint64_t left_;
    bool readFailed_ = false;
    std::unique_ptr<char[]> piece_;   // the last read's bytes
    std::string window_;       // from base_
    std::size_t base_ = 0;
    std::size_t lines_ = 0;    // line breaks before base_
    std::string cut_;          // a character cut at the end of the last piece
    std::size_t checkedLines_ = 0;
    std::optional<std::size_t> notUtf8_;
};

// The bytes of a text in memory, as a source.
class TextSource final : public track::ByteSource {
public:
    // Keeps a view, not a copy: the text must outlive the source.
    explicit TextSource(std::string_view text) : text_(text) {}
    std::optional<std::uint64_t> Size() override { return text_.size(); }
    std::uint32_t Read(std::uint8_t* into, std::uint32_t count) override {
        const std::size_t n = std::min<std::size_t>(count, text_.size() - at_);
        std::copy_n(text_.data() + at_, n, reinterpret_cast<char*>(into));
        at_ += n;
        return static_cast<std::uint32_t>(n);
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// A decimal number as a places file writes one: an optional sign, digits
// with an optional point and exponent; nothing else (no "nan", no "inf").
std::optional<double> Decimal(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) {
        return std::nullopt;
    }
    // from_chars takes a leading minus but no plus, so the plus is removed by hand.
    if (text.front() == '+') {
        text.remove_prefix(1);
    }
    const std::string_view body = text.substr(text.front() == '-' ? 1 : 0);
    // from_chars would read "inf" and "nan" as numbers, so the first character after the sign must
    // be a digit or a point.
    if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.')) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12abc" parses as 12 but leaves `end` at the 'a' and is
    // refused. So is "1e999", which is out of a double's range.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Changes ASCII letters only. The bytes of longer UTF-8 characters are 0x80 or more and pass
// through as they are.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// --- CSV ----------------------------------------------------------------------

class CsvReader {
public:
    explicit CsvReader(std::string_view text) : text_(text) {}

    // The next record's fields and the line it begins on; false at the end.
    // A quote left open is a fault.
    bool Next(std::vector<std::string>& fields, std::size_t& line, std::optional<PlacesFileError>& fault) {
        fields.clear();
        // False is returned both at the end and for a fault, so a caller must look at `fault`
        // after its loop. A final line break does not start another record: "a\n" is one record,
        // not two.
        if (at_ >= text_.size()) {
            return false;
        }
        // Kept from before the fields are read, as a quoted field may span lines. A fault in such
        // a record then names the line where it starts.
        line = line_;
        std::string field;
        bool quoted = false;
        for (;;) {
            if (at_ >= text_.size()) {
                // The last record may lack a line break. It cannot be inside quotes here, because
                // OpenQuoteRunsOut has already refused a quote that is not closed.
                fields.push_back(std::move(field));
                return true;
            }
            const char c = text_[at_];
            if (quoted) {
                ++at_;
                if (c == '"') {
                    // Two quotes inside a quoted field stand for one. The text "a ""b""" gives a
                    // "b": each pair adds a quote and the single one at the end closes the field.
                    if (at_ < text_.size() && text_[at_] == '"') {
                        field += '"';
                        ++at_;
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == '\n') ++line_;
                    field += c;
                }
                continue;
            }
            // A quote opens a quoted field only when nothing has been gathered for the field yet.
            // In 5"x the quote is an ordinary character.
            if (c == '"' && field.empty()) {
                quoted = true;
                ++at_;
                // Looked up at once rather than noticed at the end of the text, where the rest of
                // the file would already have been gathered into one field. A good field costs a
                // second pass over its own length, since the search stops at its closing quote.
                if (OpenQuoteRunsOut()) {
                    fault = PlacesFileError{LineText(line), "a quoted field without its closing quote"};
                    return false;
                }
            } else if (c == ',') {
                fields.push_back(std::move(field));
                field.clear();
                ++at_;
            } else if (c == '\r' || c == '\n') {
                // CR LF is taken as one break, and a lone CR or LF also ends the record. An empty
                // line comes out as one empty field, which is how ReadCsv knows to skip it.
                at_ += (c == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ? 2 : 1;
                ++line_;
                fields.push_back(std::move(field));
                return true;
            } else {
                field += c;
                ++at_;
            }
        }
    }

private:
    // Whether no closing quote follows the one just opened.
    bool OpenQuoteRunsOut() const {
        for (std::size_t i = at_; i < text_.size(); ++i) {
            if (text_[i] == '"') {
                if (i + 1 < text_.size() && text_[i + 1] == '"') {
                    ++i;
                    continue;
                }
                return false;
            }
        }
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

std::optional<PlacesFileError> ReadCsv(std::string_view text, Places& places) {
    CsvReader reader(text);
    std::vector<std::string> fields;
    std::size_t line = 0;
    std::optional<PlacesFileError> fault;
    // The header: the first line that is not empty.
    bool header = false;
    while (reader.Next(fields, line, fault)) {
        // Next adds at least one field whenever it returns true, so front() is there to be looked
        // at.
        if (fields.size() > 1 || !fields.front().empty()) {
            header = true;
            break;
        }
    }
    if (fault) {
        return fault;
    }
    if (!header) {
        return PlacesFileError{"line 1", "no header row (name,lat,lng,radius[,speedLimit]) and no places"};
    }
    enum { kName, kLat, kLng, kRadius, kSpeedLimit, kColumns };
    // Written in lower case because header names go through Lower before they are compared, so
    // "speedLimit" and "SPEEDLIMIT" both match. The order must follow the enum above, which
    // indexes this array.
    constexpr std::string_view kNames[kColumns] = {"name", "lat", "lng", "radius", "speedlimit"};
    std::optional<std::size_t> column[kColumns];
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string name = Lower(fields[i]);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        // Columns may stand in any order, and a name not in the list is passed over.
        for (int k = 0; k < kColumns; ++k) {
            if (name == kNames[k]) {
                if (column[k]) {
                    return PlacesFileError{LineText(line), "the column " + name + " is named twice"};
                }
                column[k] = i;
            }
        }
    }
    // Stops before kSpeedLimit, the one column that may be left out. A new optional column belongs
    // after it in the enum, a required one before it.
    for (int k = 0; k < kSpeedLimit; ++k) {
        if (!column[k]) {
            return PlacesFileError{LineText(line), "the header row has no " + std::string(kNames[k]) +
                                                       " column (name,lat,lng,radius[,speedLimit])"};
        }
    }
    while (reader.Next(fields, line, fault)) {
        if (fields.size() == 1 && fields.front().empty()) {
            continue;
        }
        const auto cell = [&](int k) -> std::string_view {
            // A column that is absent, or a row shorter than the header, reads as an empty cell.
            // The view points into `fields` and holds until the next record is read.
            return column[k] && *column[k] < fields.size() ? std::string_view(fields[*column[k]]) : std::string_view();
        };
        const auto number = [&](int k, std::string_view what) -> std::optional<PlacesFileError> {
            if (!Decimal(cell(k))) {
                return PlacesFileError{LineText(line), std::string(what) + " is not a number: '" +
                                                           std::string(cell(k)) + "'"};
            }
            return std::nullopt;
        };
        // These checks come first so that the conversions below can dereference Decimal's result
        // without testing it. An empty cell is refused here too, as Decimal gives nothing for it.
        for (const auto& [k, what] : {std::pair{kLat, "lat"}, std::pair{kLng, "lng"}, std::pair{kRadius, "radius"}}) {
            if (auto problem = number(k, what)) {
                return problem;
            }
        }
        Place place;
        place.name = std::string(cell(kName));
        place.lat = *Decimal(cell(kLat));
        place.lng = *Decimal(cell(kLng));
        place.radiusMetres = *Decimal(cell(kRadius));
        std::string_view limit = cell(kSpeedLimit);
        // A blank cell means no limit. Anything else must be a proper speed, so a mistyped limit
        // is a fault and is not quietly dropped.
        if (limit.find_first_not_of(" \t") != std::string_view::npos) {
            const std::optional<double> kmh = Decimal(limit);
            const std::optional<std::uint32_t> tenths = kmh ? SpeedLimitTenths(*kmh) : std::nullopt;
            if (!tenths) {
                return PlacesFileError{LineText(line), "speedLimit is not a speed above 0 and at most 10000 km/h: '" +
                                                           std::string(limit) + "'"};
            }
            place.speedLimit = tenths;
        }
        if (std::optional<std::string> problem = PlaceProblem(place)) {
            return PlacesFileError{LineText(line), *problem};
        }
        // Tested before adding, so exactly kMostPlaces places fit and the next one is the fault.
        if (places.size() >= kMostPlaces) {
            return PlacesFileError{LineText(line), "more than 100000 places"};
        }
        places.Add(std::move(place));
    }
    // The loop ends at the end of the text, with no fault, or at an unclosed quote, whose fault is
    // passed on here.
    return fault;
}

// --- JSON ---------------------------------------------------------------------

struct Json {
    enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
    Kind kind = Kind::kNull;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;          // an array's, or an object's values
    std::vector<std::string> keys;    // an object's names, one per value

    const Json* Member(std::string_view name) const;
};

// Finds the first of repeated names. The result is null when the name is missing or when this is
// not an object, since keys is then empty. The pointer is into items and holds until items
// changes.
const Json* Json::Member(std::string_view name) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == name) return &items[i];
    }
    return nullptr;
}

// Takes the root object's "features" one by one, so that a file of many
// places is never held as one tree.
class FeatureSink {
public:
    virtual void Feature(Json& feature) = 0;

protected:
    // Protected and not virtual: a sink cannot be deleted through this base, so whoever makes one
    // owns it by its own type.
    ~FeatureSink() = default;
};

// A recursive descent parser with at_ as its one position. Each reading method starts with at_ on
// the first byte of its item and leaves it just past the last. On failure it returns false with
// the reason in what_ and at_ near the spot, from which Read makes the fault.
class JsonReader {
public:

    // With a sink, the root object keeps only its first "type" member: the
    // elements of its first "features" member, when that is an array, go to
    // the sink as they are read (the member stays an empty array), and every
    // other member is read and let go.
    JsonReader(Feed& text, FeatureSink& sink) : text_(text), sink_(&sink) {}

    std::optional<PlacesFileError> Read(Json& value) {
        Space();
        if (!Value(value, 0)) {
            return Fault();
        }
        Space();
        if (text_.Has(at_)) {
            what_ = "text after the JSON value";
            return Fault();
        }
        return std::nullopt;
    }

private:
    PlacesFileError Fault() const {
        return PlacesFileError{LineText(text_.LineOf(at_)), "not valid JSON: " + what_};
    }

    bool Fail(const char* what) {
        what_ = what;
        return false;
    }

    void Space() {
        // Everything before at_ has been taken by now, so the Feed may drop it. No method may keep
        // a position or pointer into the text across a call of Space.
        text_.Release(at_);
        while (text_.Has(at_) &&
               (text_.Byte(at_) == ' ' || text_.Byte(at_) == '\t' || text_.Byte(at_) == '\n' || text_.Byte(at_) == '\r')) {
            ++at_;
        }
    }

    bool Literal(std::string_view word) {
        if (text_.View(at_, word.size()) != word) {
            return Fail("an unknown word");
        }
        at_ += word.size();
        return true;
    }

    // `value` must be a fresh Json: String appends to its text, and for "false" the flag is left
    // at its default.
    bool Value(Json& value, std::size_t depth) {
        if (!text_.Has(at_)) {
            return Fail("the text ends where a value should be");
        }
        switch (text_.Byte(at_)) {
            case '{': return Object(value, depth + 1);
            case '[': return Array(value, depth + 1);
            case '"': value.kind = Json::Kind::kString; return String(value.text);
            case 't': value.kind = Json::Kind::kBool; value.boolean = true; return Literal("true");
            case 'f': value.kind = Json::Kind::kBool; return Literal("false");
            case 'n': value.kind = Json::Kind::kNull; return Literal("null");
            default: value.kind = Json::Kind::kNumber; return Number(value.number);
        }
    }

    bool Object(Json& value, std::size_t depth) {
        // Each level of nesting is a further round of calls, so this limit is what keeps a deeply
        // nested text from using up the stack.
        if (depth > kMostJsonDepth) {
            return Fail("nested too deep");
        }
        value.kind = Json::Kind::kObject;
        ++at_;
        Space();
        if (text_.Has(at_) && text_.Byte(at_) == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            Space();
            // Also reached after a comma, so a comma before the closing brace is refused.
            if (!text_.Has(at_) || text_.Byte(at_) != '"') {
                return Fail("an object's member without a quoted name");
            }
            std::string key;
            if (!String(key)) return false;
            Space();
            if (!text_.Has(at_) || text_.Byte(at_) != ':') {
                return Fail("a member's name without ':'");
            }
            ++at_;
            Space();
            // The root object has depth 1, as Read starts at 0 and Value adds one. Objects deeper
            // down, features among them, are kept whole.
            if (sink_ != nullptr && depth == 1) {
                if (!RootMember(value, std::move(key), depth)) return false;
            } else {
                value.keys.push_back(std::move(key));
                value.items.emplace_back();
                if (!Value(value.items.back(), depth)) return false;
            }
            Space();
            if (text_.Has(at_) && text_.Byte(at_) == ',') {
                ++at_;
                continue;
            }
            if (text_.Has(at_) && text_.Byte(at_) == '}') {
                ++at_;
                return true;
            }
            return Fail("an object not closed by '}'");
        }
    }

    bool RootMember(Json& root, std::string key, std::size_t depth) {
        // Asked before the key is moved from. Only the first member of a name counts, so a second
        // "features" is read for its syntax and its elements do not reach the sink.
        const bool first = root.Member(key) == nullptr;
        if (first && key == "features" && text_.Has(at_) && text_.Byte(at_) == '[') {
            root.keys.push_back(std::move(key));
            root.items.emplace_back();
            // The depth passed is the one Value would have given this array, so features meet the
            // same nesting limit either way.
            return Array(root.items.back(), depth + 1, sink_);
        }
        Json member;
        if (!Value(member, depth)) return false;
        // "features" gets here when it is not an array. It is kept so that ReadGeoJson sees its
        // wrong kind and refuses the file.
        if (first && (key == "type" || key == "features")) {
            root.keys.push_back(std::move(key));
            root.items.push_back(std::move(member));
        }
        return true;
    }

    bool Array(Json& value, std::size_t depth, FeatureSink* sink = nullptr) {
        if (depth > kMostJsonDepth) {
            return Fail("nested too deep");
        }
        value.kind = Json::Kind::kArray;
        ++at_;
        Space();
        if (text_.Has(at_) && text_.Byte(at_) == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            Space();
            if (sink != nullptr) {
                // Made anew for each element and freed at the end of the round, so memory does not
                // grow with the number of features.
                Json item;
                if (!Value(item, depth)) return false;
                sink->Feature(item);
            } else {
                value.items.emplace_back();
                // The reference stays good during the call, because the nested value adds to its
                // own items and not to this list.
                if (!Value(value.items.back(), depth)) return false;
            }
            Space();
            if (text_.Has(at_) && text_.Byte(at_) == ',') {
                ++at_;
                continue;
            }
            if (text_.Has(at_) && text_.Byte(at_) == ']') {
                ++at_;
                return true;
            }
            return Fail("an array not closed by ']'");
        }
    }

    bool Hex4(std::uint32_t& code) {
        // Asking for the last of the four digits brings in the others too, so the loop can use
        // Byte without further checks.
        if (!text_.Has(at_ + 3)) return Fail("a \\u escape cut short");
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_.Byte(at_++);
            code <<= 4;
            if (c >= '0' && c <= '9') code |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') code |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return Fail("a \\u escape that is not hexadecimal");
        }
        return true;
    }

    // Writes the code as 1 to 4 bytes of UTF-8. 0xE9 becomes C3 A9: the top bits, 3, go into the
    // lead byte and the low six, 0x29, into the next. String has joined or refused surrogates
    // before calling this.
    static void AppendCode(std::string& into, std::uint32_t code) {
        if (code < 0x80) {
            into += static_cast<char>(code);
        } else if (code < 0x800) {
            into += static_cast<char>(0xC0 | code >> 6);
            into += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            into += static_cast<char>(0xE0 | code >> 12);
            into += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            into += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            into += static_cast<char>(0xF0 | code >> 18);
            into += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            into += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            into += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool String(std::string& into) {
        ++at_;   // the opening quote
        for (;;) {
            if (!text_.Has(at_)) {
                return Fail("a string without its closing quote");
            }
            const char c = text_.Byte(at_++);
            if (c == '"') {
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return Fail("a control character in a string");
            }
            if (c != '\\') {
                // Bytes of 0x80 and above are copied unchecked, as the Feed looks at the encoding
                // of the whole text and ReadGeoJson tells that fault first.
                into += c;
                continue;
            }
            if (!text_.Has(at_)) {
                return Fail("a string without its closing quote");
            }
            switch (const char e = text_.Byte(at_++)) {
                case '"': into += '"'; break;
                case '\\': into += '\\'; break;
                case '/': into += '/'; break;
                case 'b': into += '\b'; break;
                case 'f': into += '\f'; break;
                case 'n': into += '\n'; break;
                case 'r': into += '\r'; break;
                case 't': into += '\t'; break;
                case 'u': {
                    std::uint32_t code = 0;
                    if (!Hex4(code)) return false;
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        std::uint32_t low = 0;
                        if (text_.View(at_, 2) != "\\u") return Fail("a lone surrogate in a \\u escape");
                        at_ += 2;
                        if (!Hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return Fail("a lone surrogate in a \\u escape");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        return Fail("a lone surrogate in a \\u escape");
                    }
                    AppendCode(into, code);
                    break;
                }
                default:
                    (void)e;
                    return Fail("an unknown escape in a string");
            }
        }
    }

    // The grammar is walked by hand first because from_chars is looser than JSON: it would take
    // "01", "1." or "inf". Its job is then just to convert the span found.
    bool Number(double& number) {
        const std::size_t start = at_;
        const auto digits = [&] {
            const std::size_t from = at_;
            while (text_.Has(at_) && text_.Byte(at_) >= '0' && text_.Byte(at_) <= '9') ++at_;
            return at_ - from;
        };
        if (text_.Has(at_) && text_.Byte(at_) == '-') ++at_;
        const std::size_t intStart = at_;
        const std::size_t whole = digits();
        // Value sends every byte that begins no other kind of value here, so this is also the
        // message for a stray character, such as the ']' after a comma.
        if (whole == 0) return Fail("an unexpected character");
        if (whole > 1 && text_.Byte(intStart) == '0') return Fail("a number with a leading zero");
        if (text_.Has(at_) && text_.Byte(at_) == '.') {
            ++at_;
            if (digits() == 0) return Fail("a number without digits after its point");
        }
        if (text_.Has(at_) && (text_.Byte(at_) == 'e' || text_.Byte(at_) == 'E')) {
            ++at_;
            if (text_.Has(at_) && (text_.Byte(at_) == '+' || text_.Byte(at_) == '-')) ++at_;
            if (digits() == 0) return Fail("a number without digits in its exponent");
        }
        // The digits are still in the window as one run, because nothing since `start` was noted
        // has called Space and so released them.
        const auto [end, error] = std::from_chars(text_.Pointer(start), text_.Pointer(at_), number);
        if (error == std::errc::result_out_of_range) {
            return Fail("a number out of range");
        }
        if (error != std::errc() || end != text_.Pointer(at_)) {
            return Fail("a number that cannot be read");
        }
        return true;
    }

    Feed& text_;
    FeatureSink* sink_ = nullptr;
    std::size_t at_ = 0;
    std::string what_;
};

// --- GeoJSON ------------------------------------------------------------------

std::optional<std::string> ReadPosition(const Json& json, Vertex& vertex) {
    if (json.kind != Json::Kind::kArray || json.items.size() < 2) {
        return "a position that is not [longitude, latitude]";
    }
    // More than two numbers are allowed, as a position may carry an altitude. The extra ones must
    // be numbers but are not used.
    for (const Json& item : json.items) {
        if (item.kind != Json::Kind::kNumber) return "a position that is not [longitude, latitude]";
    }
    // GeoJSON puts longitude first; swapping these two lines would misplace every shape.
    vertex.lng = json.items[0].number;
    vertex.lat = json.items[1].number;
    return std::nullopt;
}

std::optional<std::string> ReadPolygon(const Json& json, Polygon& polygon) {
    if (json.kind != Json::Kind::kArray || json.items.empty()) {
        return "a polygon's coordinates that are not a list of rings";
    }
    for (const Json& ringJson : json.items) {
        if (ringJson.kind != Json::Kind::kArray) {
            return "a polygon's ring that is not a list of positions";
        }
        std::vector<Vertex> ring;
        ring.reserve(ringJson.items.size());
        for (const Json& position : ringJson.items) {
            Vertex vertex;
            if (auto problem = ReadPosition(position, vertex)) return problem;
            ring.push_back(vertex);
        }
        // GeoJSON closes a ring by repeating its first position, while Polygon does not need the
        // repeat. A, B, C, A is stored as three vertices; A, B, A comes down to two and is refused
        // below.
        if (ring.size() > 1 && ring.front().lat == ring.back().lat && ring.front().lng == ring.back().lng) {
            ring.pop_back();   // the closing position
        }
        if (ring.size() < 3) {
            return std::string("a polygon ring of fewer than 3 distinct points");
        }
        polygon.rings.push_back(std::move(ring));
    }
    return std::nullopt;
}

// Fills `place` as it goes, so after a problem it is half made and must be thrown away. The text
// returned does not say which feature it concerns; PlaceMaker adds that.
std::optional<std::string> ReadFeature(const Json& feature, Place& place) {
    if (feature.kind != Json::Kind::kObject) return "not an object";
    const Json* type = feature.Member("type");
    if (type == nullptr || type->kind != Json::Kind::kString || type->text != "Feature") {
        return "not a Feature";
    }
    const Json* properties = feature.Member("properties");
    const Json* name = properties && properties->kind == Json::Kind::kObject ? properties->Member("name") : nullptr;
    if (name == nullptr || name->kind != Json::Kind::kString || name->text.empty()) {
        return "no name (a \"name\" property holding text)";
    }
    place.name = name->text;
    // `properties` needs no check: a name was found in it above, so it is there and is an object.
    // A null limit counts as none, while one of another kind, such as text, is a fault.
    if (const Json* limit = properties->Member("speedLimit"); limit && limit->kind != Json::Kind::kNull) {
        const std::optional<std::uint32_t> tenths =
            limit->kind == Json::Kind::kNumber ? SpeedLimitTenths(limit->number) : std::nullopt;
        if (!tenths) return "speedLimit is not a speed above 0 and at most 10000 km/h";
        place.speedLimit = tenths;
    }
    const Json* geometry = feature.Member("geometry");
    const Json* geometryType = geometry && geometry->kind == Json::Kind::kObject ? geometry->Member("type") : nullptr;
    const Json* coordinates = geometry && geometry->kind == Json::Kind::kObject ? geometry->Member("coordinates") : nullptr;
    if (geometryType == nullptr || geometryType->kind != Json::Kind::kString || coordinates == nullptr) {
        return "no geometry (Polygon, MultiPolygon or Point with a radius)";
    }
    const std::string& kind = geometryType->text;
    if (kind == "Point") {
        Vertex centre;
        if (auto problem = ReadPosition(*coordinates, centre)) return problem;
        const Json* radius = properties->Member("radius");
        if (radius == nullptr || radius->kind != Json::Kind::kNumber) {
            return "a Point without a numeric \"radius\" property (metres)";
        }
        place.lat = centre.lat;
        place.lng = centre.lng;
        // The value itself is not judged here; PlaceProblem does that at the end. The polygons
        // stay empty, which is what makes the place a circle for IsCircle.
        place.radiusMetres = radius->number;
    } else if (kind == "Polygon") {
        // Added before it is read so that ReadPolygon can fill it in place. The radius stays 0, as
        // it must for an area.
        place.polygons.emplace_back();
        if (auto problem = ReadPolygon(*coordinates, place.polygons.back())) return problem;
    } else if (kind == "MultiPolygon") {
        if (coordinates->kind != Json::Kind::kArray || coordinates->items.empty()) {
            return "a MultiPolygon's coordinates that are not a list of polygons";
        }
        for (const Json& polygon : coordinates->items) {
            place.polygons.emplace_back();
            if (auto problem = ReadPolygon(polygon, place.polygons.back())) return problem;
        }
    } else {
        return "a " + kind + " geometry (Polygon, MultiPolygon or Point with a radius)";
    }
    return PlaceProblem(place);
}

// Makes each feature a place as it is read. The first fault is kept and
// told once the whole text is known to be JSON, as a fault of the JSON is
// told first.
class PlaceMaker final : public FeatureSink {
public:
    explicit PlaceMaker(Places& places) : places_(places) {}

    void Feature(Json& feature) override {
        // Counted before the early return, so the number is the element's index in the array, from
        // 0. Features after a fault are still parsed by the reader, but no more places are made.
        const std::size_t i = count_++;
        if (fault_) {
            return;
        }
        Place place;
        if (std::optional<std::string> problem = ReadFeature(feature, place)) {
            fault_ = PlacesFileError{Where(i), *problem};
        } else if (places_.size() >= kMostPlaces) {
            fault_ = PlacesFileError{Where(i), "more than 100000 places"};
        } else {
            places_.Add(std::move(place));
        }
    }

    const std::optional<PlacesFileError>& fault() const noexcept { return fault_; }

private:
    static std::string Where(std::size_t i) { return "features[" + std::to_string(i) + "]"; }

    Places& places_;
    std::size_t count_ = 0;
    std::optional<PlacesFileError> fault_;
};

std::optional<PlacesFileError> ReadGeoJson(Feed& text, Places& places) {
    PlaceMaker maker(places);
    Json root;
    // A fault's line is worked out inside Read, while the bytes around it are in the window. The
    // Drain that follows may drop them.
    std::optional<PlacesFileError> fault = JsonReader(text, maker).Read(root);
    // Bytes that are not UTF-8 anywhere are told first.
    text.Drain();
    if (const std::optional<std::size_t> line = text.notUtf8()) {
        return PlacesFileError{LineText(*line), "not UTF-8 text"};
    }
    if (fault) {
        return fault;
    }
    // Checked after the reading, because "type" may come after "features" in the file. By then
    // places may already have been added, even when the root turns out not to be a
    // FeatureCollection.
    const Json* type = root.kind == Json::Kind::kObject ? root.Member("type") : nullptr;
    const Json* features = root.kind == Json::Kind::kObject ? root.Member("features") : nullptr;
    if (type == nullptr || type->kind != Json::Kind::kString || type->text != "FeatureCollection" ||
        features == nullptr || features->kind != Json::Kind::kArray) {
        return PlacesFileError{"line 1", "not a GeoJSON FeatureCollection"};
    }
    return maker.fault();
}

}  // namespace

std::optional<PlacesFileError> ReadPlaces(track::ByteSource& source, Places& places, bool& readFailed) {
    const std::optional<std::uint64_t> size = source.Size();
    // Without a size the Feed could not tell the end of the text from a failed read, so nothing is
    // read and `places` is left as it was.
    readFailed = !size;
    if (readFailed) {
        return std::nullopt;
    }
    Feed text(source, *size);
    text.SkipBom();
    std::size_t first = 0;
    // Looks ahead without releasing anything, so both readers still start at position 0 and count
    // the blank lines in their line numbers.
    while (text.Has(first) && (text.Byte(first) == ' ' || text.Byte(first) == '\t' || text.Byte(first) == '\r' ||
                               text.Byte(first) == '\n')) {
        ++first;
    }
    std::optional<PlacesFileError> fault;
    if (text.Has(first) && text.Byte(first) == '{') {
        fault = ReadGeoJson(text, places);
    } else {
        // A CSV file is read whole.
        const std::string_view whole = text.Rest(0);
        if (const std::optional<std::size_t> line = text.notUtf8()) {
            fault = PlacesFileError{LineText(*line), "not UTF-8 text"};
        } else if (!text.readFailed()) {
            fault = ReadCsv(whole, places);
        }
    }
    // A failed read looks to the parsers like a text that ends early, so a fault they report may
    // only be a sign of it. The failure is told in its place, and the caller must look at
    // readFailed before taking an empty result as success.
    readFailed = text.readFailed();
    return readFailed ? std::nullopt : fault;
}

std::optional<PlacesFileError> ReadPlaces(std::string_view text, Places& places) {
    TextSource source(text);
    // Not passed on, as it stays false: TextSource knows its size and delivers that many bytes.
    bool readFailed = false;
    return ReadPlaces(source, places, readFailed);
}

}  // namespace journey
