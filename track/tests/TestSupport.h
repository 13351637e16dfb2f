#pragma once
// Helpers shared by the core's tests: record bytes, temporary files and a
// table that writes down every call the loader makes.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "track/RecordTable.h"
#include "track/TrackLoader.h"
#include "track/Text.h"
#include "track/TrackRecord.h"

namespace track::test {

// A record with the given bytes placed at the given offsets, the rest `fill`.
TrackRecord MakeRecord(std::initializer_list<std::pair<std::size_t, std::vector<std::uint8_t>>> parts,
                       std::uint8_t fill = 0);

// The worked example: 2019-12-25 08:30:05, 60.5, 123456.789, 45.67,
// 114.057865 east, 22.543123 north, 300 s.
TrackRecord WorkedExample();

// Converts an ASCII or UTF-8 literal to the core's text type.
Text T(const char* utf8);
// Back to UTF-8, for messages.
std::string U8(const Text& text);

Text PathText(const std::filesystem::path& path);

// A fresh folder removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> Bytes(const std::vector<TrackRecord>& records);

// A stand-in for an open file: a size and bytes, handed out in pieces of at
// most `piece` bytes. It may promise more bytes than it holds (a file that
// shrank) or hold more than it promises (one that grew).
class FakeSource final : public ByteSource {
public:
    FakeSource(std::optional<std::uint64_t> size, std::vector<std::uint8_t> bytes, std::uint32_t piece)
        : size_(size), bytes_(std::move(bytes)), piece_(piece) {}
    std::optional<std::uint64_t> Size() override;
    std::uint32_t Read(std::uint8_t* into, std::uint32_t count) override;

    int sizeCalls = 0;
    int reads = 0;

private:
    std::optional<std::uint64_t> size_;
    std::vector<std::uint8_t> bytes_;
    std::uint32_t piece_;
    std::size_t offset_ = 0;
};

// Records every call; GetRowCount answers with the rows appended so far,
// starting from `startRows`.
class RecordingTable final : public RecordTable {
public:
    explicit RecordingTable(std::int32_t startRows = 0) : rows_(startRows) {}

    std::int32_t GetRowCount() override;
    void AppendRow(const TrackRow& row) override;
    void ShowMessage(const Text& text) override;

    // "count", "append <col0>" and "message" in call order.
    std::vector<std::string> calls;
    std::vector<TrackRow> rows;
    std::vector<Text> messages;

private:
    std::int32_t rows_;
};

}  // namespace track::test
