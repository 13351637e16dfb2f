#pragma once
// Loading one track file into a RecordTable.

#include <cstdint>
#include <memory>
#include <optional>

#include "track/RecordTable.h"
#include "track/Text.h"

namespace track {

// The loader's two messages, shown whole.
inline constexpr const Char* kReadFailureMessage = TRACK_TEXT("文件读取失败，请检查文件路径是否正确");
inline constexpr const Char* kSizeMessage = TRACK_TEXT("文件大小有误，请检查文件是否正确");

// The text strictly between the path's last backslash and its last hyphen;
// empty when there is no hyphen after the last backslash.
Text DeviceIdFromPath(TextView path);

struct WholeFile {
    bool ok = false;                          // every byte of `size` was read
    std::unique_ptr<std::uint8_t[]> bytes;    // null when nothing was allocated
    std::uint32_t size = 0;                   // taken once, right after opening
    bool tooLarge = false;                    // the size does not fit 32 bits; nothing was read
};

// Where ReadWholeFile gets its bytes: an open file, or a stand-in in tests.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The full size in bytes, taken once; nothing when it cannot be told.
    virtual std::optional<std::uint64_t> Size() = 0;
    // Reads up to `count` bytes into `into`; returns how many arrived, 0 on
    // failure or at the end.
    virtual std::uint32_t Read(std::uint8_t* into, std::uint32_t count) = 0;
};

// Reads a whole source: the size once, then reads until it is all there or a
// read delivers nothing. Throws std::bad_alloc when no block of that size can
// be had.
WholeFile ReadWholeSource(ByteSource& source);

// Opens an existing regular file for reading only (others may read, write and
// delete it meanwhile); null when it cannot be opened. Its size is taken once,
// right after opening.
std::unique_ptr<ByteSource> OpenForReading(const Text& path);

// Opens the file with OpenForReading, reads it whole and closes it on every
// path. A file that cannot be opened gives ok = false, no bytes and size 0.
WholeFile ReadWholeFile(const Text& path);

// Checks a file already read and appends its records: the part of a load
// after the read.
void LoadTrackBytes(const Text& deviceId, const WholeFile& file, RecordTable& table);

// One whole load: either every 72-byte record becomes a row appended to the
// table, in file order, or exactly one message is shown and no row is added.
void LoadTrackFile(const Text& path, RecordTable& table);

}  // namespace track
