#include "track/TrackStream.h"

#include <algorithm>

namespace track {

TrackStream::TrackStream(ByteSource* source, std::size_t blockRecords, Trailing trailing, RecordRoom* room)
    : source_(source), room_(room), blockRecords_(std::max<std::size_t>(blockRecords, 1)) {
    const auto size = source_ ? source_->Size() : std::nullopt;
    // The same order of checks as a whole load: unreadable, then empty (a
    // read failure), then not whole records. The stream holds a block at a
    // time, so no size is too large for it.
    if (!size) {
        refusal_ = kReadFailureMessage;
        return;
    }
    if (*size == 0) {
        refusal_ = kReadFailureMessage;
        return;
    }
    const std::uint64_t extra = *size % kRecordSize;
    if (extra != 0 && (trailing == Trailing::kRefuse || *size < kRecordSize)) {
        refusal_ = kSizeMessage;
        return;
    }
    size_ = *size - extra;
    trailing_ = extra;
    remaining_ = size_;
    static_assert(sizeof(TrackRecord) == kRecordSize && alignof(TrackRecord) == 1);
    if (room_ == nullptr) {
        block_ = std::make_unique_for_overwrite<std::byte[]>(
            static_cast<std::size_t>(std::min<std::uint64_t>(blockRecords_, RecordCount())) * kRecordSize);
    }
    // A file whose first block cannot be read is refused whole, as a load
    // refuses a file it cannot read to the end.
    ready_ = Fill();
    if (failed_) {
        refusal_ = kReadFailureMessage;
        ready_ = 0;
        trailing_ = 0;
        failed_ = false;
    }
}

std::span<const TrackRecord> TrackStream::Next() {
    if (refusal_ != nullptr) return {};
    if (ready_ == 0 && !failed_ && remaining_ != 0) ready_ = Fill();
    const std::size_t count = ready_;
    ready_ = 0;
    return {records_, count};
}

std::size_t TrackStream::Fill() {
    const std::size_t capacity = std::min<std::uint64_t>(blockRecords_, RecordCount()) * kRecordSize;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, remaining_));
    records_ = room_ != nullptr ? room_->Take(want / kRecordSize) : Block();
    // Records are plain bytes: the block is filled through its object
    // representation, whatever pieces the reads hand out.
    auto* const bytes = reinterpret_cast<std::uint8_t*>(records_);
    std::size_t filled = 0;
    while (filled < want) {
        const auto asked = static_cast<std::uint32_t>(want - filled);
        const std::uint32_t got = source_->Read(bytes + filled, asked);
        if (got == 0 || got > asked) {
            failed_ = true;
            break;
        }
        filled += got;
    }
    remaining_ -= filled;
    return filled / kRecordSize;
}

}  // namespace track
