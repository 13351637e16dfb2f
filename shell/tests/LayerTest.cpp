// The pure rules of the shell and its Win32 layer.

#include <filesystem>
#include <iterator>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AboutDlg.h"
#include "DroppedFiles.h"
#include "Outputs.h"
#include "TableText.h"
#include "win/App.h"
#include "win/FileDialog.h"
#include "win/Window.h"

namespace {

using namespace std::string_literals;

// The expected values follow from comparing `id & 0xFFF0` with 0x0010, because Windows uses the
// low four bits of a WM_SYSCOMMAND id itself. 0x0013 gives 0x0010 and matches, while 0x0110 keeps
// its bit 8 and does not. SC_MOVE | 2 is 0xF012, which would pass for the about command if bits 12
// to 15 were dropped as well.
TEST(AboutCommand, MaskKeepsBitsFourToFifteen) {
    struct Case {
        UINT id;
        bool about;
    };
    const Case cases[] = {
        {0x0010, true},  {0x0013, true},  {0x001F, true},  {0x10010, true},  // bits 16 and up are ignored
        {0x0000, false}, {0x000F, false}, {0x0020, false}, {0x0110, false},
        {SC_CLOSE, false}, {SC_MOVE | 2, false}, {SC_KEYMENU, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAboutCommand(c.id), c.about) << std::hex << "id 0x" << c.id;
    }
}

// The cases fit (client - icon + 1) / 2 on each axis: 160 wide with a 32 icon gives 129 / 2 = 64,
// and 37 high with a 16 icon gives 22 / 2 = 11. A client area smaller than the icon makes the
// origin negative, where a shift or a floor would be one off from C++'s division.
TEST(MinimisedIcon, CentredWithDivisionTruncatingTowardZero) {
    struct Case {
        int clientWidth, clientHeight, iconWidth, iconHeight;
        LONG x, y;
    };
    const Case cases[] = {
        {0, 0, 32, 32, -15, -15},  // -31 / 2: toward zero, not down to -16
        {1, 2, 32, 32, -15, -14},
        {32, 32, 32, 32, 0, 0},
        {33, 34, 32, 32, 1, 1},
        {160, 37, 32, 16, 64, 11},
        {0, 0, 48, 48, -23, -23},
    };
    for (const Case& c : cases) {
        const POINT at = win::CenteredIconOrigin(c.clientWidth, c.clientHeight, c.iconWidth, c.iconHeight);
        EXPECT_EQ(at.x, c.x) << c.clientWidth << "x" << c.clientHeight << ", icon " << c.iconWidth;
        EXPECT_EQ(at.y, c.y) << c.clientWidth << "x" << c.clientHeight << ", icon " << c.iconHeight;
    }
}

TEST(AppName, FileNameWithoutDirectoryAndExtension) {
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"C:\\Program Files\\Gorvane\\Gorvane.exe", L"Gorvane"},
        {L"C:\\tools.d\\轨迹查看.exe", L"轨迹查看"},   // a dot in a directory is not the extension
        {L"C:\\tools\\gorvane.v2.exe", L"gorvane.v2"},  // only the last dot starts it
        {L"\\\\?\\C:\\very\\long\\path\\Gorvane.exe", L"Gorvane"},
        {L"\\\\server\\share\\Gorvane", L"Gorvane"},
        {L"Gorvane.exe", L"Gorvane"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win::AppNameFromPath(c.path), c.name);
    }
}

TEST(AppName, IsThisExecutablesName) {
    EXPECT_EQ(win::AppName(), L"gorvane_shell_tests");
}

// A multiple selection arrives as the folder, then the bare names, each ended by a null, with one
// more null at the end; a single file arrives as one full path. The names keep the order of the
// buffer: b, a, c is not sorted.
TEST(OpenFileSelection, SplitsFolderAndNamesIntoFullPaths) {
    struct Case {
        // A std::wstring built with the `s` suffix, since a plain pointer would end at the first
        // embedded null. In a new case, a name starting with a digit from 0 to 7 must not directly
        // follow `\0`: the compiler would read both as one octal escape.
        std::wstring selection;
        std::vector<std::wstring> paths;
    };
    const Case cases[] = {
        {L"C:\\trk\\12345-20191201.dat\0\0"s, {L"C:\\trk\\12345-20191201.dat"}},
        {L"C:\\trk\0b.dat\0a.dat\0c.dat\0\0"s, {L"C:\\trk\\b.dat", L"C:\\trk\\a.dat", L"C:\\trk\\c.dat"}},
        {L"C:\\\0a.dat\0b.dat\0\0"s, {L"C:\\a.dat", L"C:\\b.dat"}},  // a drive's root ends in a backslash already
        {L"\\\\server\\share\\轨迹\0车辆-1.dat\0车辆-2.dat\0\0"s,
         {L"\\\\server\\share\\轨迹\\车辆-1.dat", L"\\\\server\\share\\轨迹\\车辆-2.dat"}},
        {L"C:\\trk\\one.dat"s, {L"C:\\trk\\one.dat"}},  // no terminating nulls at all
        {L"\0\0"s, {}},
        {L""s, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win::SplitOpenFileSelection(c.selection), c.paths) << "case with " << c.paths.size() << " paths";
    }
}

TEST(TableText, HeadingsThenOneLinePerRowWithTabsAndCrLf) {
    const wchar_t* const headings[] = {L" ", L"devIDNO", L"Lat"};
    // Column 0 writes the row number it was given, so the case {0, 2, 3} shows that the values in
    // `rows` are passed on, not their positions.
    const auto cell = [](int row, int column, std::wstring& out) {
        out += column == 0 ? std::to_wstring(row) : column == 1 ? L"车辆" : L"";  // an empty last cell stays a cell
    };
    struct Case {
        std::vector<int> rows;
        std::wstring text;
    };
    const Case cases[] = {
        {{}, L" \tdevIDNO\tLat\r\n"},
        {{7}, L" \tdevIDNO\tLat\r\n7\t车辆\t\r\n"},
        {{0, 2, 3}, L" \tdevIDNO\tLat\r\n0\t车辆\t\r\n2\t车辆\t\r\n3\t车辆\t\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TableText(headings, c.rows, cell), c.text) << c.rows.size() << " rows";
    }
}

// The expected order puts B-1.DAT before a-9.dat, so names compare by character code with case
// counting, yet .DAT is still taken as a track file's extension.
TEST(DroppedFiles, FilesInTheDropsOrderFoldersGiveTheirTrackFilesInNameOrder) {
    namespace fs = std::filesystem;
    std::random_device random;
    const fs::path top = fs::temp_directory_path() / (L"gorvane drop " + std::to_wstring(random()));
    const auto touch = [&](const std::wstring& name) {
        fs::create_directories((top / name).parent_path());
        std::ofstream(top / name) << "x";
        return (top / name).wstring();
    };
    const std::wstring a = touch(L"a.dat");
    const std::wstring text = touch(L"notes.txt");
    touch(L"trips\\b-2.dat");
    touch(L"trips\\B-1.DAT");
    touch(L"trips\\a-9.dat");
    touch(L"trips\\readme.txt");
    touch(L"trips\\inner\\deeper.dat");  // folders inside a dropped folder are not entered
    // A folder whose name ends like a track file's must not be listed as one.
    fs::create_directories(top / L"trips\\folder.dat");
    fs::create_directories(top / L"empty");
    const std::wstring trips = (top / L"trips").wstring();

    // A missing .dat path is passed on rather than dropped, whereas notes.txt is left out even
    // though it was dropped directly.
    EXPECT_EQ(TrackFilesInDrop({trips, text, a, (top / L"empty").wstring(), (top / L"missing.dat").wstring()}),
              (std::vector<std::wstring>{trips + L"\\B-1.DAT", trips + L"\\a-9.dat", trips + L"\\b-2.dat", a,
                                         (top / L"missing.dat").wstring()}));
    EXPECT_EQ(TrackFilesInDrop({text}), std::vector<std::wstring>{});
    // Duplicates stay, in keeping with WriteOutput, where a path given twice counts twice.
    EXPECT_EQ(TrackFilesInDrop({a, a}), (std::vector<std::wstring>{a, a}));

    std::error_code ignored;
    fs::remove_all(top, ignored);
}

TEST(SaveDialog, ANameWithoutExtensionGetsTheChosenTypes) {
    const struct {
        const wchar_t* path;
        const wchar_t* pattern;
        const wchar_t* saved;
    } cases[] = {
        {L"C:\\trk\\day", L"*.csv", L"C:\\trk\\day.csv"},
        {L"C:\\trk\\day.txt", L"*.csv", L"C:\\trk\\day.txt"},       // the user's own extension stays
        {L"C:\\trk.old\\day", L"*.gpx", L"C:\\trk.old\\day.gpx"},   // a dot in a folder is no extension
        {L"C:\\trk\\.day", L"*.kml", L"C:\\trk\\.day.kml"},         // nor a leading dot
        {L"C:\\trk\\day", L"*.*", L"C:\\trk\\day"},                 // no single extension to add
        {L"C:\\trk\\车辆 & 1", L"*.geojson", L"C:\\trk\\车辆 & 1.geojson"},
    };
    for (const auto& c : cases) {
        // Streamed as a path because a narrow stream does not print a wchar_t pointer as text.
        EXPECT_EQ(win::WithTypeExtension(c.path, c.pattern), c.saved) << std::filesystem::path(c.path);
    }
}

// The writing behind Save as: replaced only when complete, with every file
// read whole; otherwise the old file stays and the failure says why.
TEST(SaveOutput, ReplacesTheFileOnlyWhenEveryFileWasReadWhole) {
    namespace fs = std::filesystem;
    std::random_device random;
    const fs::path folder = fs::temp_directory_path() / (L"gorvane save " + std::to_wstring(random()));
    fs::create_directories(folder);
    // The temporary stream closes at the end of its statement, so the file is complete before its
    // path is returned. Binary mode keeps the byte count exact.
    const auto write = [&](const std::wstring& name, std::size_t bytes) {
        std::ofstream(folder / name, std::ios::binary) << std::string(bytes, '\1');
        return (folder / name).wstring();
    };
    const std::wstring good = write(L"12345-1.dat", 2 * 72);
    // One whole record of 72 bytes and 5 bytes of another, so the reading is cut short after
    // `good` has already been exported.
    const std::wstring bad = write(L"67890-1.dat", 72 + 5);
    const std::wstring target = write(L"saved & 表.csv", 3);  // "\1\1\1": the old file

    WriteOutcome outcome = WriteOutput(Output::kCsv, {good, bad}, target);
    EXPECT_FALSE(outcome.written);
    ASSERT_EQ(outcome.notes.size(), 1u);
    // Searching backwards from position 0 can match only there, which makes this a test for a
    // prefix.
    EXPECT_EQ(outcome.notes[0].rfind(bad, 0), 0u) << "the note names the file first";
    std::ifstream in(fs::path(target), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\1\1\1") << "the old file stays";
    // Closed before the next writes, as an open handle can keep Windows from replacing the file;
    // the stream is opened again below for the report.
    in.close();

    // `good` reads whole, so this failure has to come from the file system and carry an error code
    // instead of notes.
    outcome = WriteOutput(Output::kCsv, {good}, (folder / L"no such folder" / L"x.csv").wstring());
    EXPECT_FALSE(outcome.written);
    EXPECT_NE(outcome.error, 0u) << "the system's reason";

    // The target keeps its .csv name throughout: the format follows `type.output`, not the
    // extension. The old file held 3 bytes, hence the limit.
    for (const OutputType& type : kOutputTypes) {
        outcome = WriteOutput(type.output, {good, good}, target);
        EXPECT_TRUE(outcome.written) << type.pattern;
        EXPECT_GT(fs::file_size(target), 3u) << type.pattern;
    }
    // The report, like Show on a map's, speaks the window's language.
    outcome = WriteOutput(Output::kReport, {good}, target);
    ASSERT_TRUE(outcome.written);
    in.open(fs::path(target), std::ios::binary);
    const std::string page(std::istreambuf_iterator<char>(in), {});
    in.close();
    // The one option `lang = "zh"` shows in two places: as zh-CN on the html element and as zh in
    // the page's data.
    EXPECT_NE(page.find("<html lang=\"zh-CN\">"), std::string::npos);
    EXPECT_NE(page.find(",\"lang\":\"zh\""), std::string::npos);

    // The three are the two track files and the target. A leftover temporary file, or a "no such
    // folder" created by the failed write, would raise the count.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename());
    EXPECT_EQ(left.size(), 3u) << "no temporary file stays behind";
    // With an error code remove_all does not throw, so a failed clean-up cannot fail the test.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
