/*
 * Turns one track file into table rows: the device id is cut from the path, the bytes are read
 * into one block, and each record is formatted and appended in file order. Reading reports its
 * outcome only through the fields of WholeFile; LoadTrackBytes turns a bad one into a message. Its
 * checks all come before the first append, so a rejected file adds no row.
 */
#include "track/TrackLoader.h"

#include <span>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace track {
namespace {

// A whole file's block is filled once, page by page. Where the system hands
// out huge pages on request, asking for them makes that several times faster
// (far fewer page faults); elsewhere this does nothing.
void PreferHugePages([[maybe_unused]] std::uint8_t* block, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size < 2 * kHugePage) return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    // madvise wants a page-aligned start, so the range shrinks inward to whole pages. Its result
    // is ignored because the call is only a hint.
    const auto begin = (first + page - 1) & ~(page - 1);
    const auto end = (first + size) & ~(page - 1);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace

Text DeviceIdFromPath(TextView path) {
    const auto hyphen = path.rfind(Char('-'));
    const auto separator = path.rfind(Char('\\'));
    const auto start = separator == TextView::npos ? 0 : separator + 1;
    // A hyphen in a folder name does not count: in C:\a-b\X.dat the last hyphen is at 4 and the
    // name starts at 7, so the id is empty.
    if (hyphen == TextView::npos || hyphen < start) return {};
    return Text(path.substr(start, hyphen - start));
}

WholeFile ReadWholeSource(ByteSource& source) {
    WholeFile file;
    const auto size = source.Size();
    if (!size) return file;
    if (*size > UINT32_MAX) {
        file.tooLarge = true;
        return file;
    }
    file.size = static_cast<std::uint32_t>(*size);
    if (file.size == 0) {
        file.ok = true;
        return file;
    }
    file.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(file.size);
    PreferHugePages(file.bytes.get(), file.size);
    std::uint32_t total = 0;
    while (total < file.size) {
        const std::uint32_t got = source.Read(file.bytes.get() + total, file.size - total);
        // A count above what was asked for would carry total past the block; leaving here keeps ok
        // false.
        if (got == 0 || got > file.size - total) break;
        total += got;
    }
    file.ok = total == file.size;
    return file;
}

void LoadTrackBytes(const Text& deviceId, const WholeFile& file, RecordTable& table) {
    if (file.tooLarge) {
        table.ShowMessage(kSizeMessage);
        return;
    }
    // An empty file arrives with ok set but no bytes, and gets the read failure message here.
    if (!file.ok || !file.bytes || file.size == 0) {
        table.ShowMessage(kReadFailureMessage);
        return;
    }
    if (file.size % kRecordSize != 0) {
        table.ShowMessage(kSizeMessage);
        return;
    }
    const std::span<const std::uint8_t> bytes(file.bytes.get(), file.size);
    for (std::size_t offset = 0; offset < bytes.size(); offset += kRecordSize) {
        const auto record = TrackRecord::FromBytes(bytes.subspan(offset).first<kRecordSize>());
        // Asking the table for each row continues the numbering after the rows it already holds.
        const std::int32_t rowNumber = table.GetRowCount();
        table.AppendRow(FormatTrackRow(rowNumber, deviceId, record));
    }
}

void LoadTrackFile(const Text& path, RecordTable& table) {
    const Text deviceId = DeviceIdFromPath(path);
    const WholeFile file = ReadWholeFile(path);
    LoadTrackBytes(deviceId, file, table);
}

}  // namespace track
