/*
 * Follows a track file from its path or byte source to the rows and messages a table receives.
 * Most tests write real files into a temporary folder and load them into a recording table, whose
 * list of calls shows that a refused file gives one message and no rows. The ReadWholeSource tests
 * use a fake source instead, to produce short reads and sizes that disagree with the bytes
 * present.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "track/TrackLoader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace track {
namespace {

using test::Bytes;
using test::FakeSource;
using test::MakeRecord;
using test::PathText;
using test::RecordingTable;
using test::T;
using test::TempDir;
using test::U8;
using Strings = std::vector<std::string>;

const std::string kReadFailure = U8(kReadFailureMessage);
const std::string kSize = U8(kSizeMessage);

// Record k of a test file: its speed word is k, so rows are told apart.
TrackRecord Numbered(std::uint8_t k) { return MakeRecord({{4, {k, 0, 0, 0}}}); }

// Records(3) is 216 bytes whose speed cells read 0.0, 0.1 and 0.2, so a row's speed tells which
// record it came from.
std::vector<std::uint8_t> Records(std::uint8_t count) {
    std::vector<TrackRecord> records;
    for (std::uint8_t k = 0; k < count; ++k) records.push_back(Numbered(k));
    return Bytes(records);
}

Strings Messages(const RecordingTable& table) {
    Strings out;
    for (const auto& message : table.messages) out.push_back(U8(message));
    return out;
}

TEST(LoadTrackFile, ChecksSizeBeforeAddingAnyRow) {
    // 71 bytes hold no whole record, 145 are two records and one byte over, and 215 are three
    // records less one byte. In the last two the leading records are intact, yet none may be
    // added: the refusal covers the whole file. An empty file counts as a read failure, not as a
    // wrong size.
    const struct {
        std::size_t size;
        Strings calls;
        Strings messages;
    } cases[] = {
        {0, {"message"}, {kReadFailure}},
        {71, {"message"}, {kSize}},
        {72, {"count", "append 0"}, {}},
        {144, {"count", "append 0", "count", "append 1"}, {}},
        {145, {"message"}, {kSize}},
        {72 * 3 - 1, {"message"}, {kSize}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto bytes = Records(3);
        bytes.resize(c.size, 0x11);
        RecordingTable table;
        LoadTrackFile(PathText(dir.Write("12345-1.dat", bytes)), table);
        EXPECT_EQ(table.calls, c.calls);
        EXPECT_EQ(Messages(table), c.messages);
    }
}

TEST(LoadTrackFile, AppendsRecordsInFileOrderWithTheDeviceId) {
    TempDir dir;
    // A speed word of 7 is seven tenths, hence "0.7" below. The id is compared on Windows only,
    // because a slash does not separate folders when the id is taken from a path.
    const auto path = dir.Write("12345-20191201.dat", Bytes({test::WorkedExample(), Numbered(7)}));
    RecordingTable table;
    LoadTrackFile(PathText(path), table);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(U8(table.rows[0][2]), "2019-12-25 08:30:05");
    EXPECT_EQ(U8(table.rows[0][4]), "114.057865");
    EXPECT_EQ(U8(table.rows[1][5]), "0.7");
#ifdef _WIN32
    // Full Windows paths: the id is the text between the last backslash and hyphen.
    EXPECT_EQ(U8(table.rows[0][1]), "12345");
    EXPECT_EQ(U8(table.rows[1][1]), "12345");
#endif
    EXPECT_TRUE(table.messages.empty());
}

TEST(LoadTrackFile, TakesAnyNameAndExtension) {
    TempDir dir;
    // The first two names have no hyphen to end a device id, which must not stop the load.
    for (const char* name : {"trace.bin", "no_extension", "车辆-0001.dat"}) {
        SCOPED_TRACE(name);
        RecordingTable table;
        LoadTrackFile(PathText(dir.Write(name, Records(1))), table);
        EXPECT_EQ(table.rows.size(), 1u);
        EXPECT_TRUE(table.messages.empty());
    }
}

TEST(LoadTrackFile, RowNumbersRunOnAcrossLoads) {
    TempDir dir;
    const auto three = PathText(dir.Write("a-1.dat", Records(3)));
    const auto two = PathText(dir.Write("b-1.dat", Records(2)));
    // 100 bytes are one record and 28 over, so this load is refused and must use up no row
    // numbers: the rows are 3 + 2 + 0 + 3, numbered 0 to 7.
    const auto bad = PathText(dir.Write("c-1.dat", std::vector<std::uint8_t>(100)));
    RecordingTable table;
    LoadTrackFile(three, table);
    LoadTrackFile(two, table);
    LoadTrackFile(bad, table);
    LoadTrackFile(three, table);
    Strings numbers;
    for (const auto& row : table.rows) numbers.push_back(U8(row[0]));
    EXPECT_EQ(numbers, (Strings{"0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(Messages(table), Strings{kSize});
    EXPECT_EQ(U8(table.rows[3][5]), "0.0");  // the second file starts again at its own record 0
    EXPECT_EQ(U8(table.rows[7][5]), "0.2");
}

TEST(LoadTrackFile, NumbersFromTheTablesCount) {
    TempDir dir;
    // The table starts its count at 41 although no row is recorded yet, so numbering must come
    // from that count and not from the rows added by the load.
    RecordingTable table(41);
    LoadTrackFile(PathText(dir.Write("a-1.dat", Records(2))), table);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(U8(table.rows[0][0]), "41");
    EXPECT_EQ(U8(table.rows[1][0]), "42");
}

TEST(LoadTrackFile, UnreadablePathsGiveTheReadFailureMessage) {
    TempDir dir;
    // A loadable file, so that a path cut off at its embedded NUL would give a row instead of the
    // message.
    const auto real = PathText(dir.Write("a-1.dat", Records(1)));
    const Text cases[] = {
        PathText(dir.path() / "missing-1.dat"),
        PathText(dir.path()),  // a folder
        real + Text(1, Char(0)) + T("x"),  // an embedded NUL names no file
    };
    for (const auto& path : cases) {
        SCOPED_TRACE(U8(path));
        RecordingTable table;
        LoadTrackFile(path, table);
        EXPECT_EQ(table.calls, Strings{"message"});
        EXPECT_EQ(Messages(table), Strings{kReadFailure});
    }
}

TEST(LoadTrackFile, FileDeletedAfterItWasChosen) {
    TempDir dir;
    const auto path = dir.Write("a-1.dat", Records(1));
    std::filesystem::remove(path);
    RecordingTable table;
    LoadTrackFile(PathText(path), table);
    EXPECT_EQ(Messages(table), Strings{kReadFailure});
}

// The tool only reads, so a file it may not write must still load.
TEST(LoadTrackFile, LoadsReadOnlyFiles) {
    TempDir dir;
    const auto path = dir.Write("a-1.dat", Records(2));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
#ifndef _WIN32
    // Root may write a file whatever its mode; an immutable file it may not.
    bool immutable = false;
    if (const int fd = open(path.c_str(), O_RDONLY); fd >= 0) {
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            // Setting the flag needs privileges and a file system that supports it. Where it
            // fails, `immutable` stays false and the test relies on the permission bits alone.
            immutable = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
    }
    if (immutable) {
        // Confirms that the flag works: even root is now refused write access, so a load that
        // asked for it would fail.
        ASSERT_LT(open(path.c_str(), O_RDWR), 0);
    }
#endif
    RecordingTable table;
    LoadTrackFile(PathText(path), table);
#ifndef _WIN32
    // The flag has to be cleared first: while it is set, the file's permissions cannot be changed,
    // nor can the file be deleted.
    if (immutable) {
        const int fd = open(path.c_str(), O_RDONLY);
        int flags = 0;
        ioctl(fd, FS_IOC_GETFLAGS, &flags);
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
        close(fd);
    }
#endif
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    EXPECT_EQ(table.rows.size(), 2u);
    EXPECT_TRUE(table.messages.empty());
}

#ifdef _WIN32
// Another program holding the file open: it loads while that program lets
// others read, and fails when it does not.
TEST(LoadTrackFile, RespectsOtherOpenersSharing) {
    TempDir dir;
    const auto path = dir.Write("a-1.dat", Records(1));
    // Windows checks sharing both ways: the earlier opener must share what the loader asks for,
    // and the loader must share the access the earlier opener already has. The second case
    // therefore passes only if the loader lets others write.
    const struct {
        const char* name;
        DWORD access, share;
        bool loads;
    } cases[] = {
        {"reader sharing read only", GENERIC_READ, FILE_SHARE_READ, true},
        {"writer sharing read and write", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"reader sharing nothing", GENERIC_READ, 0, false},
        {"writer sharing write only", GENERIC_WRITE, FILE_SHARE_WRITE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HANDLE other = CreateFileW(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        RecordingTable table;
        LoadTrackFile(PathText(path), table);
        // Closed before the next case, whose own open could otherwise clash with this handle.
        CloseHandle(other);
        EXPECT_EQ(table.rows.size(), c.loads ? 1u : 0u);
        EXPECT_EQ(Messages(table), c.loads ? Strings{} : Strings{kReadFailure});
    }
}
#endif

// A size past 32 bits is refused whole, not read as its low 32 bits
// (4 GiB + 72 would otherwise pass for a one-record file).
TEST(LoadTrackFile, RefusesFilesOf4GiBAndMore) {
    TempDir dir;
    // The low 32 bits of these sizes are 0 and 72. Cut to them, the first would look like an empty
    // file and give the read failure message instead of the size message.
    for (const std::uint64_t size : {0x100000000ull, 0x100000000ull + 72}) {
        SCOPED_TRACE(size);
        const auto path = dir.Write("big-1.dat", Records(1));
        std::error_code error;
        std::filesystem::resize_file(path, size, error);
        if (error) GTEST_SKIP() << "no sparse file of " << size << " bytes here: " << error.message();
        RecordingTable table;
        LoadTrackFile(PathText(path), table);
        EXPECT_EQ(table.calls, Strings{"message"});
        EXPECT_EQ(Messages(table), Strings{kSize});
        std::filesystem::remove(path);
    }
}

TEST(ReadWholeSource, ReadsUntilEverythingArrivedOrNothingMore) {
    const auto bytes = Records(2);
    // `size` is what the source claims, `present` what it really holds, and `piece` the most one
    // read returns: in pieces of 7, 144 bytes take 21 reads. The file that shrank to 100 bytes
    // still has a whole first record, but no row may come of it.
    const struct {
        const char* name;
        std::optional<std::uint64_t> size;
        std::size_t present;
        std::uint32_t piece;
        bool ok;
        Strings calls;
    } cases[] = {
        {"one read", 144, 144, 1000, true, {"count", "append 0", "count", "append 1"}},
        {"short reads are continued", 144, 144, 7, true, {"count", "append 0", "count", "append 1"}},
        {"shrank while read", 144, 100, 1000, false, {"message"}},
        {"grew while read: only the size taken at first", 72, 144, 1000, true, {"count", "append 0"}},
        {"size unknown", std::nullopt, 144, 1000, false, {"message"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSource source(c.size, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + c.present), c.piece);
        const WholeFile file = ReadWholeSource(source);
        EXPECT_EQ(file.ok, c.ok);
        // The size is asked for once, so a file that grows meanwhile cannot change how much is
        // read.
        EXPECT_EQ(source.sizeCalls, 1);
        RecordingTable table;
        LoadTrackBytes(T("id"), file, table);
        EXPECT_EQ(table.calls, c.calls);
        if (!c.ok) {
            EXPECT_EQ(Messages(table), Strings{kReadFailure});
        }
    }
}

TEST(ReadWholeSource, EmptyAndOversizedSourcesAreNotRead) {
    FakeSource empty(0, {}, 1000);
    const WholeFile none = ReadWholeSource(empty);
    // `ok` is true although there are no bytes, so it must not be taken as a promise of a buffer.
    EXPECT_TRUE(none.ok);
    EXPECT_FALSE(none.bytes);
    EXPECT_EQ(empty.reads, 0);

    // The source really holds 72 bytes, just what the low 32 bits of its size claim, so a
    // shortened size would load without complaint.
    FakeSource huge(0x100000000ull + 72, Records(1), 1000);
    const WholeFile big = ReadWholeSource(huge);
    EXPECT_TRUE(big.tooLarge);
    EXPECT_FALSE(big.bytes);
    EXPECT_EQ(huge.reads, 0);
}

}  // namespace
}  // namespace track
