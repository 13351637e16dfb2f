// What a load costs in the window, next to what the list control alone costs.
//   list_bench bare N                  fills a bare list of the same nine
//                                      columns with N rows made beforehand
//   list_bench gorvane EXE FILE N      opens FILE (N records) in the real
//                                      program through its open-file dialog
//   list_bench drop EXE FILE N         drops FILE on the real program
//   list_bench copy EXE FILE N         opens FILE, selects every row with
//                                      Ctrl+A and times Ctrl+C until the
//                                      clipboard holds the text
// Each prints the milliseconds from the start of the work to the last row
// (to the copied text, for copy).
// Both keep the list's redraw off while rows go in, as the program does.

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/Remote.h"
#include "track/TrackRow.h"

namespace {

double Milliseconds(e2e::Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(e2e::Clock::now() - since).count();
}

int Bare(int count) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | WS_VISIBLE | WS_BORDER | LVS_REPORT, 0, 0, 900, 600,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    const wchar_t* headings[] = {L" ", L"devIDNO", L"datetime", L"Lat", L"Lng", L"Speed", L"Mileage", L"Fuel", L"ParkingTime"};
    for (int i = 0; i < 9; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = LVCFMT_CENTER;
        column.cx = 100;
        column.pszText = const_cast<LPWSTR>(headings[i]);
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    std::vector<track::TrackRow> rows;
    for (int k = 0; k < count; ++k) {
        track::TrackRecord record;
        record.bytes[0] = static_cast<std::uint8_t>(k);
        record.bytes[40] = static_cast<std::uint8_t>(k >> 8);
        rows.push_back(track::FormatTrackRow(k, L"12345", record));
    }

    const auto start = e2e::Clock::now();
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (int k = 0; k < count; ++k) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = k;
        item.pszText = rows[static_cast<std::size_t>(k)][0].data();
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        for (int sub = 1; sub < 9; ++sub) {
            item.iSubItem = sub;
            item.pszText = rows[static_cast<std::size_t>(k)][static_cast<std::size_t>(sub)].data();
            SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&item));
        }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(list, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::printf("%.1f\n", Milliseconds(start));
    DestroyWindow(list);
    return 0;
}

// Checks that the program lists `count` rows, prints the time and closes the program.
int Report(const e2e::Program& program, double elapsed, int count) {
    if (const int rows = program.List().Count(); rows != count) {
        std::fprintf(stderr, "list_bench: %d rows, expected %d\n", rows, count);
        return 1;
    }
    std::printf("%.1f\n", elapsed);
    e2e::PressButton(program.Main(), IDOK);
    program.WaitForExit();
    return 0;
}

std::filesystem::path WindowsPath(std::string path) {
    // Under Wine a Unix path names the same file on drive Z:.
    if (!path.empty() && path.front() == '/') path = "Z:" + path;
    return std::filesystem::absolute(std::filesystem::path(path)).make_preferred();
}

int Gorvane(const char* exe, const char* file, int count) {
    e2e::Program program(WindowsPath(exe));
    HWND dialog = program.ClickOpen();
    if (dialog == nullptr) return 1;
    const auto start = e2e::Clock::now();
    program.ChooseFiles(dialog, {WindowsPath(file)});
    e2e::WaitUntil([&] { return !IsWindow(dialog); });
    program.Settle();
    return Report(program, Milliseconds(start), count);
}

int Drop(const char* exe, const char* file, int count) {
    e2e::Program program(WindowsPath(exe));
    const auto start = e2e::Clock::now();
    program.Drop({WindowsPath(file)});
    e2e::WaitUntil([&] { return program.List().Count() == count; }, std::chrono::minutes(5));
    program.Settle();
    return Report(program, Milliseconds(start), count);
}

int Copy(const char* exe, const char* file, int count) {
    e2e::Program program(WindowsPath(exe));
    program.Open({WindowsPath(file)});
    program.FocusList();
    const auto selecting = e2e::Clock::now();
    e2e::TypeCtrlKey('A');
    const e2e::RemoteList list = program.List();
    if (!e2e::WaitUntil([&] { return list.SelectedCount() == count; }, std::chrono::minutes(1))) {
        std::fprintf(stderr, "list_bench: Ctrl+A selected %d rows of %d\n", list.SelectedCount(), count);
        return 1;
    }
    program.Settle();
    std::fprintf(stderr, "Ctrl+A: %.1f ms\n", Milliseconds(selecting));
    const DWORD sequence = GetClipboardSequenceNumber();
    const auto start = e2e::Clock::now();
    e2e::TypeCtrlKey('C');
    e2e::WaitUntil([&] { return GetClipboardSequenceNumber() != sequence; }, std::chrono::minutes(1));
    program.Settle();
    const double elapsed = Milliseconds(start);
    const std::wstring text = e2e::ClipboardText();
    const auto lines = std::count(text.begin(), text.end(), L'\n');
    if (lines != count + 1) {
        std::fprintf(stderr, "list_bench: %lld lines copied, expected %d\n", static_cast<long long>(lines), count + 1);
        return 1;
    }
    return Report(program, elapsed, count);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "bare" && argc == 3) return Bare(std::atoi(argv[2]));
    if (mode == "gorvane" && argc == 5) return Gorvane(argv[2], argv[3], std::atoi(argv[4]));
    if (mode == "drop" && argc == 5) return Drop(argv[2], argv[3], std::atoi(argv[4]));
    if (mode == "copy" && argc == 5) return Copy(argv[2], argv[3], std::atoi(argv[4]));
    std::fprintf(stderr, "usage: list_bench bare N | list_bench gorvane|drop|copy EXE FILE N\n");
    return 2;
}
