#pragma once
// Reading a track file's records a block at a time, in constant memory: the
// way to go through a file of any size without holding it whole.
//
// The stream decides at once, before any record is handed out, what a load of
// the same file would decide: the same refusals, with the same messages, but
// for one: a load refuses a file of 4 GiB or more, which it cannot hold whole,
// while the stream takes any size. An accepted file then gives its records in
// file order. A read that fails later
// (the file shrank, or the device failed) ends the stream early; Failed() then
// tells, and the records handed out before stay valid output.
//
// On request (Trailing::kLeaveOut) a file whose size is not a whole number of
// records gives its whole records and leaves the bytes after them out; a file
// without one whole record is refused as always. The window's loader never
// asks for this.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "track/Text.h"
#include "track/TrackLoader.h"
#include "track/TrackRecord.h"

namespace track {

// Where a stream reads its records, for a reader that keeps a block's records
// after it asks for the next (to make their rows on other threads, say): each
// read goes into room that Take gives, instead of into the stream's own block,
// which each read fills again. The records then stay where they were read for
// as long as the room's owner keeps them.
class RecordRoom {
public:
    virtual ~RecordRoom() = default;
    // Room for at least `count` records, which the stream's next read fills
    // and its Next() then hands out where they lie. Asked again before every
    // read; room whose records were not handed on may be given again.
    virtual TrackRecord* Take(std::size_t count) = 0;

protected:
    RecordRoom() = default;
    RecordRoom(const RecordRoom&) = default;
    RecordRoom& operator=(const RecordRoom&) = default;
};

class TrackStream {
public:
    // What becomes of bytes after the last whole record.
    enum class Trailing {
        kRefuse,    // the file is refused, as a load refuses it
        kLeaveOut,  // the whole records are read, the rest is left out
    };

    // About 1 MiB of records.
    static constexpr std::size_t kBlockRecords = (std::size_t{1} << 20) / kRecordSize;

    // Takes the source's size and reads the first block. A null source is a
    // file that could not be opened. The source, and `room` when given (each
    // read then goes into the room it gives), must outlive the stream.
    explicit TrackStream(ByteSource* source, std::size_t blockRecords = kBlockRecords,
                         Trailing trailing = Trailing::kRefuse, RecordRoom* room = nullptr);
    TrackStream(const TrackStream&) = delete;
    TrackStream& operator=(const TrackStream&) = delete;

    // Null when the file is accepted; otherwise the message a load of it
    // shows (kReadFailureMessage or kSizeMessage), and Next() gives nothing.
    const Char* Refusal() const noexcept { return refusal_; }

    // How many records an accepted file holds.
    std::uint64_t RecordCount() const noexcept { return size_ / kRecordSize; }

    // The next records, at most a block of them; empty once the file is done
    // or a read has failed. Valid until the next call, or, read into a
    // RecordRoom's room, as long as its owner keeps that.
    std::span<const TrackRecord> Next();

    // Whether a read failed before the last record of an accepted file.
    bool Failed() const noexcept { return failed_; }

    // The bytes after the last whole record that were left out
    // (Trailing::kLeaveOut); 0 otherwise.
    std::uint64_t TrailingBytes() const noexcept { return trailing_; }

private:
    // Reads up to a block into the stream's block or the room's: the whole
    // records that arrived, at records_.
    std::size_t Fill();

    // The records read ahead: a block of plain bytes, in which the records
    // (an aggregate of bytes) live as a read fills them. Made as TrackRecords
    // they would be zeroed first, a touch of every page of a fresh block on
    // every file for nothing.
    TrackRecord* Block() const noexcept { return reinterpret_cast<TrackRecord*>(block_.get()); }

    ByteSource* source_;
    RecordRoom* room_;
    std::unique_ptr<std::byte[]> block_;   // only without a room
    TrackRecord* records_ = nullptr;       // where the last read went
    std::size_t blockRecords_;
    std::uint64_t size_ = 0;       // the whole records' bytes
    std::uint64_t trailing_ = 0;   // bytes after them, left out
    std::uint64_t remaining_ = 0;  // bytes not read yet
    std::size_t ready_ = 0;        // records read ahead, not handed out yet
    const Char* refusal_ = nullptr;
    bool failed_ = false;
};

}  // namespace track
