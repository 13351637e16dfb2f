// Feeds arbitrary bytes through the loader and through the block-by-block
// stream as if they were a file, in arbitrary pieces, and checks that both
// decide alike and hand out the same records.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "track/TrackLoader.h"
#include "track/TrackStream.h"

namespace {

// The first byte decides how many bytes each read hands out (1 to 256);
// the rest is the file.
class Source final : public track::ByteSource {
public:
    Source(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::optional<std::uint64_t> Size() override { return size_; }
    std::uint32_t Read(std::uint8_t* into, std::uint32_t count) override {
        const std::size_t n = std::min<std::size_t>({std::size_t{count}, size_ - offset_, piece});
        std::memcpy(into, data_ + offset_, n);
        offset_ += n;
        return static_cast<std::uint32_t>(n);
    }
    std::size_t piece = 256;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

class CheckingTable final : public track::RecordTable {
public:
    std::int32_t GetRowCount() override { return rows; }
    void AppendRow(const track::TrackRow& row) override {
        if (messages != 0) std::abort();
        if (row[2].size() != 19) std::abort();
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i != 1 && row[i].empty()) std::abort();
        }
        ++rows;
    }
    void ShowMessage(const track::Text&) override {
        if (++messages != 1 || rows != 0) std::abort();
    }
    std::int32_t rows = 0;
    int messages = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Source source(data + 1, size - 1);
    source.piece = static_cast<std::size_t>(data[0]) + 1;
    const auto file = track::ReadWholeSource(source);
    CheckingTable table;
    track::LoadTrackBytes(TRACK_TEXT("12345"), file, table);
    const bool whole = (size - 1) % track::kRecordSize == 0 && size > 1;
    if (whole != (table.messages == 0)) std::abort();
    if (whole && static_cast<std::size_t>(table.rows) != (size - 1) / track::kRecordSize) std::abort();

    // The stream, in small blocks so that a short input crosses several.
    Source again(data + 1, size - 1);
    again.piece = source.piece;
    track::TrackStream stream(&again, data[0] % 5 + 1);
    if ((stream.Refusal() == nullptr) != whole) std::abort();
    std::size_t offset = 1;
    for (auto records = stream.Next(); !records.empty(); records = stream.Next()) {
        for (const auto& record : records) {
            if (std::memcmp(record.bytes.data(), data + offset, track::kRecordSize) != 0) std::abort();
            offset += track::kRecordSize;
        }
    }
    if (stream.Failed() || (whole && offset != size)) std::abort();

    // Leaving trailing bytes out: every whole record, in order, and the rest
    // counted; refused only when there is no whole record.
    Source third(data + 1, size - 1);
    third.piece = source.piece;
    track::TrackStream salvaged(&third, data[0] % 3 + 1, track::TrackStream::Trailing::kLeaveOut);
    const std::size_t records = (size - 1) / track::kRecordSize;
    if ((salvaged.Refusal() == nullptr) != (records != 0)) std::abort();
    if (records != 0 && salvaged.TrailingBytes() != (size - 1) % track::kRecordSize) std::abort();
    offset = 1;
    for (auto block = salvaged.Next(); !block.empty(); block = salvaged.Next()) {
        for (const auto& record : block) {
            if (std::memcmp(record.bytes.data(), data + offset, track::kRecordSize) != 0) std::abort();
            offset += track::kRecordSize;
        }
    }
    if (salvaged.Failed() || offset != 1 + records * track::kRecordSize) std::abort();
    return 0;
}
