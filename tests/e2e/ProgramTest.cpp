// End-to-end tests: the real Gorvane.exe, started and worked from outside.
// Usage: gorvane_e2e <path of Gorvane.exe> [gtest options]

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <optional>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>
#include <random>
#include <string_view>

#include "Remote.h"
#include "track/TrackLoader.h"
#include "track/TrackRow.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::wstring>;

fs::path g_exe;
fs::path g_export;      // gorvane-export.exe, for the outputs of the context menu's commands
fs::path g_pageOpener;  // the stand-in for the browser

const std::wstring kReadFailure = track::kReadFailureMessage;
const std::wstring kSize = track::kSizeMessage;
const std::wstring kAboutCaption = L"关于 Gorvane";

// Record k of a test file: distinct in every shown field.
track::TrackRecord Record(std::uint32_t k) {
    track::TrackRecord record;
    const auto put = [&](std::size_t at, std::uint32_t word) {
        for (std::size_t i = 0; i < 4; ++i) record.bytes[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
    };
    put(0, 19 | 12u << 6 | 25u << 10 | 8u << 15 | (k % 60) << 20 | 5u << 26);
    put(4, (600 + k) | (4567 + k) << 14);
    put(8, 123456789 + k);
    put(40, 114057865 + k);
    put(44, static_cast<std::uint32_t>(-22543123 - static_cast<std::int32_t>(k)));
    put(52, 300 + k);
    return record;
}

// A fresh folder of track files, removed at the end.
class Folder {
public:
    Folder() {
        std::random_device random;
        path_ = fs::temp_directory_path() / (L"gorvane e2e " + std::to_wstring(random()));
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }
    // A folder inside this one.
    fs::path Sub(const std::wstring& name) {
        fs::create_directories(path_ / name);
        return path_ / name;
    }
    // A file of `count` records, numbered from `first`, plus `extra` bytes.
    fs::path Write(const std::wstring& name, std::uint32_t count, std::uint32_t first = 0, std::size_t extra = 0) {
        const fs::path file = path_ / name;
        std::ofstream out(file, std::ios::binary);
        for (std::uint32_t k = first; k < first + count; ++k) {
            const auto record = Record(k);
            out.write(reinterpret_cast<const char*>(record.bytes.data()), track::kRecordSize);
        }
        out << std::string(extra, '\x5a');
        return file;
    }

private:
    fs::path path_;
};

// The rows a file of `count` records starting at `first` must show from row `row` on.
std::vector<Strings> ExpectedRows(const fs::path& file, std::uint32_t count, std::uint32_t first, int row) {
    std::vector<Strings> rows;
    const auto id = track::DeviceIdFromPath(file.wstring());
    for (std::uint32_t k = first; k < first + count; ++k) {
        const auto texts = track::FormatTrackRow(row++, id, Record(k));
        rows.emplace_back(texts.begin(), texts.end());
    }
    return rows;
}

std::vector<Strings> Rows(const Program& program) {
    const RemoteList list = program.List();
    std::vector<Strings> rows;
    for (int item = 0, count = list.Count(); item < count; ++item) rows.push_back(list.Row(item));
    return rows;
}

std::vector<Strings> Join(std::vector<Strings> a, const std::vector<Strings>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::wstring> ChildTexts(HWND dialog) {
    std::vector<std::wstring> texts;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        texts.push_back(WindowText(child));
    return texts;
}

// Dismisses the message box that must be showing and returns its caption and
// text; then, unless told not to, waits until the program is idle again.
std::pair<std::wstring, std::wstring> TakeMessage(const Program& program, bool settle = true) {
    HWND box = program.WaitForMessageBox();
    if (box == nullptr) return {L"<no message box>", L""};
    std::pair<std::wstring, std::wstring> seen{WindowText(box), WindowText(GetDlgItem(box, 0xFFFF))};
    EXPECT_EQ(SendMessageW(GetDlgItem(box, 1088), STM_GETICON, 0, 0), 0) << "the message box shows an icon";
    EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
    EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
    PressButton(box, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    if (settle) program.Settle();
    return seen;
}

TEST(Program, StartsWithAnEmptyTableOfNineColumns) {
    Program program(g_exe);
    const RemoteList list = program.List();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.ExtendedStyle(), static_cast<DWORD>(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT));
    const struct {
        const wchar_t* heading;
        int width;
    } want[] = {{L" ", 40},    {L"devIDNO", 80}, {L"datetime", 150}, {L"Lat", 100},        {L"Lng", 100},
                {L"Speed", 100}, {L"Mileage", 100}, {L"Fuel", 100},  {L"ParkingTime", 100}};
    const auto columns = list.Columns();
    ASSERT_EQ(columns.size(), std::size(want));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(columns[i].heading, want[i].heading);
        EXPECT_EQ(columns[i].width, want[i].width);
        EXPECT_EQ(columns[i].format & LVCFMT_JUSTIFYMASK, LVCFMT_CENTER);
    }
    EXPECT_EQ(WindowText(program.Item(1000)), L"");
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(program.Main(), GWL_STYLE));
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
    EXPECT_NE(style & WS_SYSMENU, 0u);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(program.Main(), nullptr), &gui));
    EXPECT_EQ(gui.hwndFocus, program.Item(IDOK)) << "the focus starts on OK";
}

TEST(Program, ListsTheRecordsOfChosenFilesAndAppendsFurtherFiles) {
    Folder folder;
    const auto first = folder.Write(L"12345-20191201.dat", 3);
    const auto second = folder.Write(L"车辆-粤B0001-2019.dat", 2, 10);
    Program program(g_exe);
    SetText(program.Item(1000), L"C:\\typed\\99999-1.dat");

    program.Open({first});
    const auto rows = Rows(program);
    ASSERT_EQ(rows, ExpectedRows(first, 3, 0, 0));
    // The worked example's texts, spelled out once.
    EXPECT_EQ(rows[0][1], L"12345");
    EXPECT_EQ(rows[0][2], L"2019-12-25 08:00:05");
    EXPECT_EQ(rows[0][3], L"-22.543123");
    EXPECT_EQ(rows[0][4], L"114.057865");
    EXPECT_EQ(rows[0][8], L"300 s");

    program.Open({second});
    EXPECT_EQ(Rows(program), Join(ExpectedRows(first, 3, 0, 0), ExpectedRows(second, 2, 10, 3)));
    EXPECT_EQ(Rows(program)[3][1], L"车辆-粤B0001");

    program.Open({first});  // the same file again: its rows once more, numbered on
    EXPECT_EQ(program.List().Count(), 8);
    EXPECT_EQ(program.List().Text(7, 0), L"7");
    EXPECT_TRUE(program.OtherWindows().empty()) << "a successful load shows nothing";
    EXPECT_EQ(WindowText(program.Item(1000)), L"C:\\typed\\99999-1.dat") << "the path box is left alone";
}

TEST(Program, LoadsEveryFileSelectedAtOnceInTheDialogsOrder) {
    Folder folder;
    const auto a = folder.Write(L"111-a.dat", 2, 0);
    const auto b = folder.Write(L"222-b.dat", 1, 20);
    const auto c = folder.Write(L"333-c.dat", 3, 40);
    Program program(g_exe);
    program.Open({b, a, c});
    EXPECT_EQ(Rows(program),
              Join(Join(ExpectedRows(b, 1, 20, 0), ExpectedRows(a, 2, 0, 1)), ExpectedRows(c, 3, 40, 3)));
}

const std::wstring kHeadingLine = L" \tdevIDNO\tdatetime\tLat\tLng\tSpeed\tMileage\tFuel\tParkingTime\r\n";

// The clipboard text of these rows under the headings.
std::wstring CopiedText(const std::vector<Strings>& rows) {
    std::wstring text = kHeadingLine;
    for (const Strings& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) text += row[i] + (i + 1 < row.size() ? L"\t" : L"\r\n");
    }
    return text;
}

std::vector<Strings> Slice(const std::vector<Strings>& rows, std::size_t first, std::size_t last) {
    return std::vector<Strings>(rows.begin() + static_cast<std::ptrdiff_t>(first),
                                rows.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

// Does `act` and returns the clipboard's text once the program has put new
// text there (the old text when it never does). While it waits, the test
// only watches the clipboard's sequence number: opening the clipboard to
// look would hold it, and the program, finding it held, would rightly make
// no copy. The clipboard is read only after it has changed.
std::wstring NewClipboardTextAfter(const std::function<void()>& act, const std::wstring& old) {
    DWORD seen = GetClipboardSequenceNumber();
    act();
    std::wstring text = old;
    WaitUntil([&] {
        const DWORD now = GetClipboardSequenceNumber();
        if (now == seen) return false;
        seen = now;
        return (text = ClipboardText()) != old;
    });
    return text;
}

// Types Ctrl+C: see NewClipboardTextAfter.
std::wstring CopyWithCtrlC(const std::wstring& old) {
    return NewClipboardTextAfter([] { TypeCtrlKey('C'); }, old);
}

// Keys typed into the program through the system's input: Ctrl+A, Ctrl+C.
// The program takes them in order, so once Ctrl+A has selected every row, an
// earlier Ctrl+C has been handled.
TEST(Program, CopiesTheSelectedRowsWithCtrlC) {
    Folder folder;
    const auto first = folder.Write(L"12345-20191201.dat", 5);
    const auto second = folder.Write(L"车辆-粤B0001-2019.dat", 3, 10);
    const auto all = Join(ExpectedRows(first, 5, 0, 0), ExpectedRows(second, 3, 10, 5));
    Program program(g_exe);
    program.Open({first});
    program.Open({second});
    ASSERT_EQ(Rows(program), all);
    const RemoteList list = program.List();
    program.FocusList();

    // Nothing selected: the clipboard keeps what it had.
    SetClipboardText(L"earlier text");
    TypeCtrlKey('C');
    TypeCtrlKey('A');
    ASSERT_TRUE(WaitUntil([&] { return list.SelectedCount() == 8; })) << "Ctrl+A selects every row";
    EXPECT_EQ(ClipboardText(), L"earlier text");

    // Every row.
    EXPECT_EQ(CopyWithCtrlC(L"earlier text"), CopiedText(all));

    // A range, in table order.
    list.Select(-1, -1, false);
    list.Select(2, 6);
    EXPECT_EQ(CopyWithCtrlC(CopiedText(all)), CopiedText(Slice(all, 2, 6)));
    EXPECT_TRUE(program.OtherWindows().empty()) << "copying shows nothing";
    EXPECT_EQ(Rows(program), all) << "copying changes no row";
}

TEST(Program, CopiesNothingAndSaysNothingWhileTheClipboardIsHeld) {
    Folder folder;
    const auto file = folder.Write(L"12345-1.dat", 4);
    const auto rows = ExpectedRows(file, 4, 0, 0);
    Program program(g_exe);
    program.Open({file});
    const RemoteList list = program.List();
    program.FocusList();
    SetClipboardText(L"earlier text");
    list.Select(0, 1);
    ASSERT_TRUE(WaitUntil([] { return OpenClipboard(nullptr) != FALSE; }));
    for (int i = 0; i < 5; ++i) TypeCtrlKey('C');  // as a held-down key repeats
    TypeCtrlKey('A');
    const bool handled = WaitUntil([&] { return list.SelectedCount() == 4; });
    program.Settle();
    CloseClipboard();
    ASSERT_TRUE(handled);
    EXPECT_TRUE(program.OtherWindows().empty()) << "no message";
    EXPECT_EQ(ClipboardText(), L"earlier text");
    EXPECT_EQ(Rows(program), rows);

    // Once the clipboard is free, the keys work again.
    EXPECT_EQ(CopyWithCtrlC(L"earlier text"), CopiedText(rows));
}

// Files and folders dropped on the window load as if chosen together in the
// open-file dialog, in the drop's order; a folder gives its *.dat files in
// name order; whatever is not a track file is left out.
TEST(Program, DroppedFilesAndFoldersLoadInTheDropsOrder) {
    Folder folder;
    const auto a = folder.Write(L"111-a.dat", 2, 0);
    const auto c = folder.Write(L"333-c.dat", 3, 40);
    const auto trips = folder.Sub(L"trips");
    const auto b = folder.Write(L"trips\\222-b.dat", 1, 20);
    const auto d = folder.Write(L"trips\\111-d.DAT", 2, 30);
    folder.Write(L"trips\\notes.txt", 1);
    folder.Sub(L"trips\\inner");
    folder.Write(L"trips\\inner\\999-deeper.dat", 1);
    Program program(g_exe);
    program.Open({a});  // rows go on counting after a load from the dialog

    program.Drop({c, trips, a});
    const auto expected = Join(Join(Join(ExpectedRows(a, 2, 0, 0), ExpectedRows(c, 3, 40, 2)),
                                    Join(ExpectedRows(d, 2, 30, 5), ExpectedRows(b, 1, 20, 7))),
                               ExpectedRows(a, 2, 0, 8));
    ASSERT_TRUE(WaitUntil([&] { return program.List().Count() >= 10; }));
    program.Settle();
    EXPECT_EQ(Rows(program), expected);
    EXPECT_TRUE(program.OtherWindows().empty());
}

TEST(Program, DroppedFilesThatAreNotTrackFilesAreLeftOut) {
    Folder folder;
    const auto good = folder.Write(L"12345-1.dat", 2);
    const auto broken = folder.Write(L"broken-1.dat", 1, 0, 5);
    const auto text = folder.Write(L"notes.txt", 1);
    const auto picture = folder.Write(L"photo.jpg", 3);
    const auto empty = folder.Sub(L"nothing here");
    Program program(g_exe);

    // Only things that are no track file: one message for the whole drop.
    program.Drop({text, picture, empty});
    auto [caption, message] = TakeMessage(program);
    EXPECT_EQ(caption, L"Gorvane");
    EXPECT_EQ(message, L"没有可打开的 .dat 文件");
    EXPECT_EQ(program.List().Count(), 0);
    EXPECT_TRUE(program.OtherWindows().empty()) << "one message, no more";

    // Track files among them: those load, a refused one says so as from the
    // dialog, and the rest are passed over in silence.
    program.Drop({text, broken, picture, good});
    std::tie(caption, message) = TakeMessage(program);
    EXPECT_EQ(message, kSize);
    ASSERT_TRUE(WaitUntil([&] { return program.List().Count() == 2; }));
    program.Settle();
    EXPECT_EQ(Rows(program), ExpectedRows(good, 2, 0, 0));
    EXPECT_TRUE(program.OtherWindows().empty());
}

// The cursor that the system shows: under Wine, that of the thread in front,
// the program's. Its handles are the program's own: they are compared with
// the cursor it shows when idle, not with this process's wait cursor.
HCURSOR ShownCursor() {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    return GetCursorInfo(&info) ? info.hCursor : nullptr;
}

// Polls, without sending the busy program anything, until the shown cursor
// is `wanted` (or is not, with `is` false).
bool WaitForCursor(HCURSOR wanted, bool is = true) {
    return WaitUntil([&] { return (ShownCursor() == wanted) == is; }, 30s);
}

TEST(Program, CursorWaitsWhileRowsGoInAndIsTheArrowForEveryMessage) {
    Folder folder;
    const auto big = folder.Write(L"12345-big.dat", 40000);
    const auto broken = folder.Write(L"broken-1.dat", 1, 0, 5);
    const auto empty = folder.Write(L"empty-1.dat", 0);
    Program program(g_exe);
    program.PointAtList();
    ASSERT_TRUE(WaitUntil([] { return ShownCursor() != nullptr; }));
    const HCURSOR arrow = ShownCursor();

    // A drop: a message first, then a long load, then a message again.
    program.Drop({broken, big, empty});
    ASSERT_NE(program.WaitForMessageBox(), nullptr);
    EXPECT_TRUE(WaitForCursor(arrow)) << "the user answers the message with the arrow";
    EXPECT_EQ(TakeMessage(program, false).second, kSize);
    ASSERT_TRUE(WaitForCursor(arrow, false)) << "no wait cursor while the rows go in";
    const HCURSOR wait = ShownCursor();
    ASSERT_NE(program.WaitForMessageBox(60s), nullptr);
    EXPECT_EQ(program.List().Count(), 40000);
    EXPECT_TRUE(WaitForCursor(arrow));
    EXPECT_EQ(TakeMessage(program).second, kReadFailure);
    EXPECT_TRUE(WaitForCursor(arrow)) << "the arrow is back once the load is over";

    // The open command.
    HWND dialog = program.ClickOpen();
    ASSERT_NE(dialog, nullptr);
    program.ChooseFiles(dialog, {big});
    EXPECT_TRUE(WaitForCursor(wait));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    program.Settle();
    EXPECT_EQ(program.List().Count(), 80000);
    EXPECT_NE(ShownCursor(), wait) << "the wait cursor is gone once the last row is in";
}

TEST(Program, RefusedFilesShowTheirMessageAndAddNoRow) {
    Folder folder;
    const auto good = folder.Write(L"12345-1.dat", 2);
    const struct {
        const wchar_t* name;
        std::uint32_t records;
        std::size_t extra;
        const std::wstring& message;
    } cases[] = {
        {L"empty-1.dat", 0, 0, kReadFailure},
        {L"short-1.dat", 0, 71, kSize},
        {L"long-1.dat", 2, 1, kSize},
    };
    Program program(g_exe);
    program.Open({good});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.Write(c.name, c.records, 0, c.extra);
        program.Open({file});
        const auto [caption, text] = TakeMessage(program);
        EXPECT_EQ(caption, L"Gorvane");
        EXPECT_EQ(text, c.message);
        EXPECT_EQ(Rows(program), ExpectedRows(good, 2, 0, 0));
    }
}

TEST(Program, MessagesAreCaptionedWithTheExecutablesName) {
    Folder folder;
    const fs::path copy = fs::temp_directory_path() / L"车辆轨迹 viewer.exe";
    fs::copy_file(g_exe, copy, fs::copy_options::overwrite_existing);
    {
        Program program(copy);
        program.Open({folder.Write(L"bad-1.dat", 0, 0, 5)});
        const auto [caption, text] = TakeMessage(program);
        EXPECT_EQ(caption, L"车辆轨迹 viewer");
        EXPECT_EQ(text, kSize);
    }
    std::error_code ignored;
    fs::remove(copy, ignored);
}

TEST(Program, CancellingTheOpenFileDialogChangesNothing) {
    Folder folder;
    const auto file = folder.Write(L"12345-1.dat", 1);
    Program program(g_exe);
    program.Open({file});
    HWND dialog = program.ClickOpen();
    ASSERT_NE(dialog, nullptr);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    program.Settle();
    EXPECT_EQ(Rows(program), ExpectedRows(file, 1, 0, 0));
    EXPECT_TRUE(program.OtherWindows().empty());
}

TEST(Program, AboutBoxOpensFromItsSystemCommandAndCloses) {
    Program program(g_exe);
    const struct {
        WPARAM command;
        bool opens;
        UINT closeKey;  // 0: the OK button
    } cases[] = {{0x0010, true, 0}, {0x0013, true, VK_ESCAPE}, {0x0010, true, VK_RETURN}, {0x0020, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        PostMessageW(program.Main(), WM_SYSCOMMAND, c.command, 0);
        if (!c.opens) {
            EXPECT_EQ(program.WaitForDialog(kAboutCaption, 1500ms), nullptr);
            EXPECT_TRUE(program.Running());
            continue;
        }
        HWND about = program.WaitForDialog(kAboutCaption);
        ASSERT_NE(about, nullptr);
        const auto texts = ChildTexts(about);
        EXPECT_NE(std::find(texts.begin(), texts.end(), L"Gorvane，1.0 版"), texts.end());
        EXPECT_FALSE(IsWindowEnabled(program.Main())) << "the about box is modal";
        if (c.closeKey == 0) {
            PressButton(about, IDOK);
        } else {
            PostKey(GetDlgItem(about, IDOK), c.closeKey);
        }
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
        program.Settle();
        EXPECT_TRUE(program.Running());
        EXPECT_TRUE(IsWindowEnabled(program.Main()));
    }
}

TEST(Program, EndsWhenTheWindowCloses) {
    const struct {
        const char* name;
        std::function<void(const Program&)> close;
    } cases[] = {
        {"OK", [](const Program& p) { PressButton(p.Main(), IDOK); }},
        {"Cancel", [](const Program& p) { PressButton(p.Main(), IDCANCEL); }},
        {"Esc", [](const Program& p) { PostKey(p.Item(IDOK), VK_ESCAPE); }},
        {"Enter in the path box presses OK", [](const Program& p) { PostKey(p.Item(1000), VK_RETURN); }},
        {"close box", [](const Program& p) { PostMessageW(p.Main(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program program(g_exe, L"--ignored /argument");
        c.close(program);
        EXPECT_TRUE(program.WaitForExit());
    }
}

TEST(Program, TwoInstancesRunSideBySide) {
    Folder folder;
    const auto file = folder.Write(L"12345-1.dat", 2);
    Program one(g_exe);
    Program two(g_exe);
    one.Open({file});
    EXPECT_EQ(one.List().Count(), 2);
    EXPECT_EQ(two.List().Count(), 0);
}

// The record table's context menu. Its items and their greying, as the
// program's own process sees them, are checked in the in-process tests; here
// it is opened as a user opens it, and its items are chosen by their keys.

std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a program with these arguments, each quoted, and waits for it.
DWORD RunAndWait(const fs::path& exe, const std::vector<std::wstring>& arguments) {
    std::wstring line = L"\"" + exe.wstring() + L"\"";
    for (const auto& argument : arguments) line += L" \"" + argument + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &info))
        return ~DWORD{0};
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD status = ~DWORD{0};
    GetExitCodeProcess(info.hProcess, &status);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return status;
}

// What gorvane-export writes with these options for these files, in order.
std::string ExportOf(std::vector<std::wstring> options, const std::vector<fs::path>& files, const fs::path& out) {
    options.insert(options.end(), {L"-o", out.wstring(), L"--"});
    for (const auto& file : files) options.push_back(file.wstring());
    EXPECT_EQ(RunAndWait(g_export, options), 0u) << "gorvane-export failed";
    return FileBytes(out);
}

// The open popup menu's item is chosen by its key; the menu closes.
void ChooseFromMenu(const Program& program, UINT key) {
    HWND menu = program.WaitForPopupMenu();
    if (menu == nullptr) {
        // Seen under heavy load only: the click came and no menu. Once more,
        // and the log says so.
        program.RightClickList();
        menu = program.WaitForPopupMenu();
        std::printf("no context menu at the first right-click; the second %s\n", menu ? "opened it" : "did not");
    }
    if (menu == nullptr) {
        // What was in the way, for the failure's message.
        POINT at{};
        GetCursorPos(&at);
        std::string seen = "pointer at " + std::to_string(at.x) + "," + std::to_string(at.y) + " over " +
                           fs::path(ClassName(WindowFromPoint(at))).string() +
                           (GetForegroundWindow() == program.Main() ? ", window in front" : ", window not in front");
        for (HWND window : program.OtherWindows()) seen += "; open: " + fs::path(ClassName(window)).string();
        FAIL() << "no context menu (" << seen << ")";
    }
    TypeKey(key);
}

// Closes a menu that is open, as Esc does; once the menu is gone the key
// goes nowhere (typed, it could reach the window and close it).
void DismissMenu(HWND menu) {
    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(menu, WM_KEYUP, VK_ESCAPE, 0);
}

const std::wstring kSaveCaption = L"另存为";

// Opens the context menu, chooses Save as and waits for the save dialog.
HWND OpenSaveDialog(const Program& program) {
    program.RightClickList();
    ChooseFromMenu(program, 'S');
    return program.WaitForDialog(kSaveCaption);
}

// The save dialog's list of types: the combo box that holds the nine of them.
BOOL CALLBACK FindTypeBox(HWND child, LPARAM context) {
    if (ClassName(child) == L"ComboBox" && SendMessageW(child, CB_GETCOUNT, 0, 0) == 9) {
        *reinterpret_cast<HWND*>(context) = child;
        return FALSE;
    }
    return TRUE;
}

HWND FileTypeBox(HWND dialog) {
    HWND found = nullptr;
    EnumChildWindows(dialog, FindTypeBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Chooses a type in the save dialog and a file name (typed without a
// folder or with one), then presses Save.
void SaveIn(HWND dialog, int type, const fs::path& file) {
    HWND types = FileTypeBox(dialog);
    ASSERT_NE(types, nullptr) << "no list of the nine types in the save dialog";
    SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(type), 0);
    SendMessageW(GetParent(types), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(types), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(types));
    HWND name = GetDlgItem(dialog, 1152);
    if (name == nullptr) {
        if (HWND combo = GetDlgItem(dialog, 1148)) name = FindWindowExW(combo, nullptr, L"Edit", nullptr);
    }
    ASSERT_NE(name, nullptr) << "no file name box in the save dialog";
    SetText(name, file.wstring());
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST(Program, ContextMenuOpensByMouseAndKeyboardAndItsItemsWork) {
    Folder folder;
    const auto file = folder.Write(L"12345-1.dat", 4);
    const auto rows = ExpectedRows(file, 4, 0, 0);
    Program program(g_exe);
    const RemoteList list = program.List();

    // Each way of opening it; Esc closes it and nothing happens.
    const struct {
        const char* name;
        std::function<void()> open;
    } ways[] = {
        {"right button", [&] { program.RightClickList(); }},
        {"Shift+F10", [&] { program.FocusList(); TypeKey(VK_F10, true); }},
        {"menu key", [&] { program.FocusList(); TypeKey(VK_APPS); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        way.open();
        HWND menu = program.WaitForPopupMenu();
        ASSERT_NE(menu, nullptr);
        // Typed, not posted: the keys that opened the menu may still be on
        // their way up, and a posted Esc would overtake them. F10's release
        // would then reach the window after the menu closed and put it in
        // menu mode, where the next click or key is lost. In order, the
        // menu takes them all and Esc closes it; only Esc's release is left.
        TypeKey(VK_ESCAPE);
        EXPECT_TRUE(WaitUntil([&] { return program.FindPopupMenu() == nullptr; }));
        program.Settle();
        EXPECT_FALSE(program.InMenuMode());
        EXPECT_TRUE(program.OtherWindows().empty());
    }

    // With no file loaded, Save as and Show on a map are greyed: their keys
    // choose nothing.
    for (const UINT key : {'S', 'M'}) {
        program.RightClickList();
        ChooseFromMenu(program, key);
        program.Settle();
        if (HWND menu = program.FindPopupMenu()) DismissMenu(menu);
        EXPECT_TRUE(WaitUntil([&] { return program.FindPopupMenu() == nullptr; }));
        EXPECT_FALSE(program.InMenuMode());
        EXPECT_EQ(program.WaitForDialog(kSaveCaption, 1500ms), nullptr);
        EXPECT_TRUE(program.OtherWindows().empty());
    }

    // Select all and Copy do what Ctrl+A and Ctrl+C do.
    program.Open({file});
    SetClipboardText(L"earlier text");
    program.RightClickList();  // the right button selects the row under it
    ChooseFromMenu(program, 'A');
    ASSERT_TRUE(WaitUntil([&] { return list.SelectedCount() == 4; }));
    program.FocusList();  // from the keyboard: a right-click below the rows would clear the selection
    TypeKey(VK_F10, true);
    EXPECT_EQ(NewClipboardTextAfter([&] { ChooseFromMenu(program, 'C'); }, L"earlier text"), CopiedText(rows));
    EXPECT_EQ(Rows(program), rows);
}

// Every type of the save dialog, for files with spaces, Chinese and "&" in
// their names, one of them loaded twice: the file saved is what
// gorvane-export writes for the same files in load order.
TEST(Program, SaveAsWritesWhatTheExportWritesInEveryType) {
    Folder folder;
    const auto a = folder.Write(L"车辆 & 粤B-20191225.dat", 30, 0);
    const auto b = folder.Write(L"67890-20191225.dat", 12, 100);
    Program program(g_exe);
    program.Open({a});
    program.Open({b});
    program.Drop({a});
    ASSERT_TRUE(WaitUntil([&] { return program.List().Count() == 72; }));
    program.Settle();
    const std::vector<fs::path> loaded = {a, b, a};
    const struct {
        const wchar_t* name;
        std::vector<std::wstring> options;
    } types[] = {
        {L"表 & 格 一.csv", {}},
        {L"表 & 格 二.tsv", {L"-f", L"tsv"}},
        {L"轨迹 & 一.gpx", {L"-f", L"gpx"}},
        {L"轨迹 & 二.kml", {L"-f", L"kml"}},
        {L"轨迹 & 三.geojson", {L"-f", L"geojson"}},
        {L"报告 & 页.html", {L"-f", L"html", L"--lang=zh"}},  // the window's pages are Chinese
        {L"行程 & 停车.csv", {L"--trips"}},
        {L"加油 & 放油.csv", {L"--fuel"}},
        {L"工作簿 & 表.xlsx", {L"-f", L"xlsx"}},
    };
    for (int type = 0; type < static_cast<int>(std::size(types)); ++type) {
        SCOPED_TRACE(type);
        const fs::path saved = folder.Path() / types[type].name;
        HWND dialog = OpenSaveDialog(program);
        ASSERT_NE(dialog, nullptr);
        SaveIn(dialog, type, saved);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(saved); }));
        program.Settle();
        EXPECT_TRUE(program.OtherWindows().empty()) << "a save that works says nothing";
        const std::string expected = ExportOf(types[type].options, loaded, folder.Path() / L"expected.out");
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(FileBytes(saved), expected);
    }

    // A name typed without an extension gets the chosen type's.
    HWND dialog = OpenSaveDialog(program);
    ASSERT_NE(dialog, nullptr);
    SaveIn(dialog, 2, folder.Path() / L"无扩展名");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder.Path() / L"无扩展名.gpx"); }));
    program.Settle();

    // Over one of the loaded track files (this one named like a CSV file, so
    // that the dialog keeps the name as typed): refused, naming the file,
    // which stays as it was. The dialog may first ask whether to replace it.
    const auto c = folder.Write(L"11111-轨迹 & 表.csv", 2, 200);
    program.Open({c});
    ASSERT_EQ(program.List().Count(), 74);
    const std::string before = FileBytes(c);
    dialog = OpenSaveDialog(program);
    ASSERT_NE(dialog, nullptr);
    SaveIn(dialog, 0, c);
    ASSERT_TRUE(WaitUntil([&] {
        for (HWND window : program.OtherWindows()) {
            if (window != dialog && ClassName(window) == L"#32770" && GetDlgItem(window, IDYES) != nullptr) {
                PressButton(window, IDYES);  // "replace it?"
                WaitUntil([&] { return !IsWindow(window); });
            }
        }
        return program.FindMessageBox() != nullptr;
    }));
    const auto [caption, text] = TakeMessage(program);
    EXPECT_NE(text.find(L"不能保存到已打开的轨迹文件"), std::wstring::npos) << fs::path(text);
    EXPECT_NE(text.find(c.wstring()), std::wstring::npos) << fs::path(text);
    EXPECT_EQ(FileBytes(c), before);

    // Cancelling writes nothing.
    dialog = OpenSaveDialog(program);
    ASSERT_NE(dialog, nullptr);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    program.Settle();
    EXPECT_TRUE(program.OtherWindows().empty());
}

// A file changed or gone since it was loaded: its path in a message, and
// nothing written, by Save as and by Show on a map alike.
TEST(Program, ChangedFilesAreNamedAndNothingIsWritten) {
    Folder folder;
    const auto kept = folder.Write(L"12345-1.dat", 3);
    const auto changed = folder.Write(L"车辆 & 2-1.dat", 3, 10);
    Program program(g_exe);
    program.Open({kept, changed});
    ASSERT_EQ(program.List().Count(), 6);

    const auto expectMessageNaming = [&](const fs::path& file) {
        const auto [caption, text] = TakeMessage(program);
        EXPECT_EQ(caption, L"Gorvane");
        EXPECT_NE(text.find(file.wstring()), std::wstring::npos) << "the message names the file: " << fs::path(text);
    };
    const fs::path target = folder.Path() / L"saved.csv";

    folder.Write(L"车辆 & 2-1.dat", 4, 10);  // one record more
    HWND dialog = OpenSaveDialog(program);
    ASSERT_NE(dialog, nullptr);
    SaveIn(dialog, 0, target);
    expectMessageNaming(changed);
    EXPECT_FALSE(fs::exists(target));
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().extension(), L".dat") << "nothing written beside: " << entry.path();

    program.RightClickList();
    ChooseFromMenu(program, 'M');
    expectMessageNaming(changed);

    // The same size again, but written since: still changed.
    folder.Write(L"车辆 & 2-1.dat", 3, 10);
    const auto later = fs::last_write_time(changed) + std::chrono::seconds(5);
    fs::last_write_time(changed, later);
    dialog = OpenSaveDialog(program);
    ASSERT_NE(dialog, nullptr);
    SaveIn(dialog, 0, target);
    expectMessageNaming(changed);
    EXPECT_FALSE(fs::exists(target));

    fs::remove(changed);
    dialog = OpenSaveDialog(program);
    ASSERT_NE(dialog, nullptr);
    SaveIn(dialog, 0, target);
    expectMessageNaming(changed);
    EXPECT_FALSE(fs::exists(target));
}

// The default program for web pages in this prefix, for the length of a
// test: a stand-in that writes down the path it was asked to open. Wine 8
// takes HKEY_CLASSES_ROOT from the machine's classes only (it does not merge
// the user's), so the registration goes there; the prefix is the tests' own.
class PageHandler {
public:
    PageHandler(const fs::path& standIn, const fs::path& record) {
        const std::wstring command = L"\"" + standIn.wstring() + L"\" \"" + record.wstring() + L"\" \"%1\"";
        Set(L"Software\\Classes\\.html", L"GorvaneE2E.page");
        Set(L"Software\\Classes\\GorvaneE2E.page\\shell\\open\\command", command);
    }
    ~PageHandler() {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\GorvaneE2E.page");
        if (previous_) {
            Set(L"Software\\Classes\\.html", *previous_);
        } else {
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.html");
        }
    }
    PageHandler(const PageHandler&) = delete;
    PageHandler& operator=(const PageHandler&) = delete;

private:
    void Set(const wchar_t* key, const std::wstring& value) {
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        if (!saved_) {
            saved_ = true;
            wchar_t old[512] = {};
            DWORD size = sizeof old;
            if (RegQueryValueExW(handle, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) ==
                ERROR_SUCCESS)
                previous_ = old;
        }
        RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
    }

    bool saved_ = false;
    std::optional<std::wstring> previous_;
};

TEST(Program, ShowOnAMapWritesTheReportAndHasItOpened) {
    ASSERT_FALSE(g_pageOpener.empty()) << "no stand-in browser given";
    Folder folder;
    const auto a = folder.Write(L"车辆 & 粤B-20191225.dat", 20, 0);
    const auto b = folder.Write(L"67890-20191225.dat", 10, 50);
    const fs::path record = folder.Path() / L"opened.txt";
    const PageHandler handler(g_pageOpener, record);
    Program program(g_exe);
    program.Open({a, b});
    ASSERT_EQ(program.List().Count(), 30);

    program.RightClickList();
    ChooseFromMenu(program, 'M');
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(record) && !FileBytes(record).empty(); }, 30s))
        << "the stand-in browser was not started";
    program.Settle();
    EXPECT_TRUE(program.OtherWindows().empty()) << "no message";
    EXPECT_TRUE(IsWindowEnabled(program.Main())) << "the window stays usable";
    const std::string opened = FileBytes(record);
    const fs::path page = fs::path(std::u8string(opened.begin(), opened.end()));
    EXPECT_TRUE(fs::equivalent(page.parent_path(), fs::temp_directory_path() / L"Gorvane")) << page;
    EXPECT_EQ(page.extension(), L".html");
    EXPECT_EQ(FileBytes(page), ExportOf({L"-f", L"html", L"--lang=zh"}, {a, b}, folder.Path() / L"expected.html"));
    std::error_code ignored;
    fs::remove(page, ignored);
}

}  // namespace
}  // namespace e2e

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: gorvane_e2e <Gorvane.exe> [gtest options]\n");
        return 2;
    }
    std::string exe = argv[1];
    // Under Wine a Unix path names the same file on drive Z:.
    if (!exe.empty() && exe.front() == '/') exe = "Z:" + exe;
    e2e::g_exe = std::filesystem::absolute(std::filesystem::path(exe)).make_preferred();
    // Optional: gorvane-export.exe and the stand-in browser, for the context menu's commands.
    const auto windowsPath = [](std::string path) {
        if (!path.empty() && path.front() == '/') path = "Z:" + path;
        return std::filesystem::absolute(std::filesystem::path(path)).make_preferred();
    };
    if (argc >= 3) e2e::g_export = windowsPath(argv[2]);
    if (argc >= 4) e2e::g_pageOpener = windowsPath(argv[3]);
    return RUN_ALL_TESTS();
}
