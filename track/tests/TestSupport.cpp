/*
 * Builds track records byte by byte, converts between UTF-8 and the core's text type, and plays
 * the file and the table that the core works with. Tests flatten records with Bytes, then either
 * write them to disk through TempDir or serve them from FakeSource. On Windows both text
 * conversions go through the system calls; elsewhere the text passes through unchanged.
 */
#include "TestSupport.h"

#include <algorithm>
#include <fstream>
#include <random>

#ifdef _WIN32
#include <windows.h>
#endif

namespace track::test {

TrackRecord MakeRecord(std::initializer_list<std::pair<std::size_t, std::vector<std::uint8_t>>> parts,
                       std::uint8_t fill) {
    TrackRecord record;
    record.bytes.fill(fill);
    for (const auto& [offset, bytes] : parts) {
        // at() throws when a part runs past the record, so a wrong offset fails the test instead
        // of writing outside it.
        for (std::size_t i = 0; i < bytes.size(); ++i) record.bytes.at(offset + i) = bytes[i];
    }
    return record;
}

TrackRecord WorkedExample() {
    // Words are stored low byte first: 2C 01 00 00 is 0x12C, or 300 s. The A5 fill keeps the
    // uninterpreted bytes from being zero.
    return MakeRecord({{0, {0x13, 0x67, 0xE4, 0x15, 0x5D, 0xC2, 0x75, 0x04, 0x15, 0xCD, 0x5B, 0x07}},
                       {40, {0x89, 0x62, 0xCC, 0x06, 0x13, 0xFB, 0x57, 0x01}},
                       {52, {0x2C, 0x01, 0x00, 0x00}}},
                      0xA5);
}

Text T(const char* utf8) {
#ifdef _WIN32
    // Length -1 makes the count include the terminating null, which the resize below drops:
    // "a.dat" counts 6 and ends as 5 characters.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    Text text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), length);
    text.resize(static_cast<std::size_t>(length - 1));
    return text;
#else
    return utf8;
#endif
}

std::string U8(const Text& text) {
#ifdef _WIN32
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                        nullptr, nullptr);
    return out;
#else
    return text;
#endif
}

Text PathText(const std::filesystem::path& path) { return path.native(); }

TempDir::TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("gorvane-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overload reports failure without throwing, since an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    // Going through T keeps names outside ASCII intact on Windows. A subfolder in the name must
    // already exist.
    const auto file = path_ / std::filesystem::path(T(name.c_str()));
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::vector<std::uint8_t> Bytes(const std::vector<TrackRecord>& records) {
    std::vector<std::uint8_t> bytes;
    for (const auto& record : records) bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.end());
    return bytes;
}

std::int32_t RecordingTable::GetRowCount() {
    calls.push_back("count");
    return rows_;
}

void RecordingTable::AppendRow(const TrackRow& row) {
    calls.push_back("append " + U8(row[0]));
    rows.push_back(row);
    ++rows_;
}

void RecordingTable::ShowMessage(const Text& text) {
    calls.push_back("message");
    messages.push_back(text);
}

std::optional<std::uint64_t> FakeSource::Size() {
    ++sizeCalls;
    return size_;
}

std::uint32_t FakeSource::Read(std::uint8_t* into, std::uint32_t count) {
    // offset_ never passes the end, so this cannot wrap. With 60 bytes and pieces of 50, large
    // reads return 50, 10 and then 0.
    const auto left = static_cast<std::uint32_t>(bytes_.size() - offset_);
    const std::uint32_t n = std::min({count, piece_, left});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_), n, into);
    offset_ += n;
    ++reads;
    return n;
}

}  // namespace track::test
