#include "GorvaneDlg.h"

#include <filesystem>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "AboutDlg.h"
#include "DroppedFiles.h"
#include "TableText.h"
#include "track/FileIdentity.h"
#include "track/TrackLoader.h"
#include "track/TrackRow.h"
#include "win/App.h"
#include "win/Clipboard.h"
#include "win/DropFiles.h"
#include "win/FileDialog.h"
#include "win/Menu.h"
#include "win/ShellOpen.h"
#include "win/Window.h"

namespace {

struct Column {
    const wchar_t* heading;
    int width;  // pixels
};

// In the order of a row's texts.
constexpr Column kColumns[] = {
    {L" ", 40},        {L"devIDNO", 80}, {L"datetime", 150},
    {L"Lat", 100},     {L"Lng", 100},    {L"Speed", 100},
    {L"Mileage", 100}, {L"Fuel", 100},   {L"ParkingTime", 100},
};
static_assert(std::size(kColumns) == track::kColumnCount);

constexpr DWORD kListExtendedStyle = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT;

constexpr win::FileType kTrackFileTypes[] = {{L"Image Files(*.dat)", L"*.dat"}};

// Shown once when a drop holds no track file at all.
constexpr const wchar_t* kNoTrackFileDroppedText = L"没有可打开的 .dat 文件";

constexpr const wchar_t* const kHeadings[] = {
    kColumns[0].heading, kColumns[1].heading, kColumns[2].heading, kColumns[3].heading, kColumns[4].heading,
    kColumns[5].heading, kColumns[6].heading, kColumns[7].heading, kColumns[8].heading,
};

// The name of a path without its folder and its extension.
std::wstring Stem(const std::wstring& path) {
    return std::filesystem::path(path).stem().wstring();
}

// The system's own words for an error code; empty when it has none.
std::wstring SystemErrorText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result(text != nullptr ? text : L"", length);
    ::LocalFree(text);
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' ')) {
        result.pop_back();
    }
    return result;
}

// Whether a key went down with Ctrl held (and Alt not: Ctrl+Alt is AltGr on
// many keyboards, which types characters).
bool WithCtrlOnly() noexcept {
    return ::GetKeyState(VK_CONTROL) < 0 && ::GetKeyState(VK_MENU) >= 0;
}

}  // namespace

CGorvaneDlg::CGorvaneDlg(HWND parent) noexcept
    : win::Dialog(IDD, parent), m_hIcon(::LoadIconW(win::ResourceModule(), MAKEINTRESOURCEW(IDI_APP_ICON))) {}

const win::MessageMap& CGorvaneDlg::ClassMessageMap() noexcept {
    static constexpr win::MessageEntry entries[] = {
        win::OnMessage<WM_SYSCOMMAND, &CGorvaneDlg::OnSysCommand>(),
        win::OnMessage<WM_PAINT, &CGorvaneDlg::OnPaint>(),
        win::OnMessage<WM_QUERYDRAGICON, &CGorvaneDlg::OnQueryDragIcon>(),
        win::OnCommand<BN_CLICKED, IDC_OPEN_BUTTON, &CGorvaneDlg::OnBnClickedOpen>(),
        win::OnMessage<WM_DROPFILES, &CGorvaneDlg::OnDropFiles>(),
        win::OnNotify<LVN_KEYDOWN, IDC_RECORD_LIST, &CGorvaneDlg::OnLvnKeydownRecordList>(),
        win::OnMessage<WM_CONTEXTMENU, &CGorvaneDlg::OnContextMenu>(),
    };
    static constexpr win::MessageMap map{&win::Dialog::ClassMessageMap, entries};
    return map;
}

void CGorvaneDlg::DoDataExchange(win::DataExchange& dx) {
    win::DdxControl(dx, IDC_RECORD_LIST, m_list);
}

BOOL CGorvaneDlg::OnInitDialog() {
    win::Dialog::OnInitDialog();

    // The about entry goes at the end of the system menu, behind a separator of its own.
    if (const win::SystemMenu menu(Handle()); menu) {
        const std::wstring text = win::LoadStringResource(IDS_ABOUT_MENU_TEXT);
        if (!text.empty()) {
            menu.AppendSeparator();
            menu.AppendString(IDM_ABOUT_COMMAND, text.c_str());
        }
    }

    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);

    InitListColumns();

    // Files and folders dropped from Explorer load as if chosen in the open-file dialog.
    ::DragAcceptFiles(Handle(), TRUE);
    return TRUE;
}

void CGorvaneDlg::InitListColumns() {
    m_list.SetExtendedStyle(kListExtendedStyle);
    for (int index = 0; const Column& column : kColumns) {
        m_list.InsertColumn(index++, column.heading, LVCFMT_CENTER, column.width);
    }
}

void CGorvaneDlg::OnSysCommand(UINT id, LPARAM) {
    if (IsAboutCommand(id)) {
        CAboutDlg about;
        about.DoModal();
    } else {
        UseDefaultHandling();
    }
}

void CGorvaneDlg::OnPaint() {
    if (!::IsIconic(Handle())) {
        UseDefaultHandling();
        return;
    }
    const win::PaintDC dc(Handle());
    ::SendMessageW(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.Get()), 0);
    RECT client{};
    ::GetClientRect(Handle(), &client);
    const POINT at = win::CenteredIconOrigin(client.right - client.left, client.bottom - client.top,
                                             ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
    ::DrawIcon(dc.Get(), at.x, at.y, m_hIcon);
}

HCURSOR CGorvaneDlg::OnQueryDragIcon() {
    return m_hIcon;
}

void CGorvaneDlg::OnBnClickedOpen() {
    const std::vector<std::wstring> paths = win::ChooseFilesToOpen({
        .owner = nullptr,
        .title = L"选择gps文件",
        .types = kTrackFileTypes,
        .defaultExtension = L"dat",
    });
    LoadFiles(paths);
}

void CGorvaneDlg::OnDropFiles(HDROP drop) {
    const std::vector<std::wstring> dropped = win::TakeDroppedPaths(drop);
    const std::vector<std::wstring> files = TrackFilesInDrop(dropped);
    if (files.empty()) {
        // One message for the whole drop, however many other things it held.
        if (!dropped.empty()) {
            AppMessageBox(kNoTrackFileDroppedText);
        }
        return;
    }
    LoadFiles(files);
}

void CGorvaneDlg::LoadFiles(const std::vector<std::wstring>& paths) {
    if (paths.empty()) {
        return;
    }
    const win::WaitCursor wait;
    struct Waiting {
        const win::WaitCursor*& current;
        ~Waiting() { current = nullptr; }
    } waiting{m_waitCursor = &wait};

    // Drawing every row as it arrives would cost far more than the load
    // itself; the list is drawn once, when every file is in or a failure
    // ends the command.
    const win::RedrawSuspended quiet(m_list.Handle());
    for (const std::wstring& path : paths) {
        if (path.empty()) {
            continue;
        }
        // Taken before the read, so that a change while it reads shows later.
        LoadedFile file{path, win::StampOf(path)};
        const std::int32_t rowsBefore = GetRowCount();
        track::LoadTrackFile(path, *this);
        if (GetRowCount() != rowsBefore) {
            m_loaded.push_back(std::move(file));
        }
    }
}

void CGorvaneDlg::OnLvnKeydownRecordList(const NMLVKEYDOWN& key) {
    if (!WithCtrlOnly()) {
        return;
    }
    if (key.wVKey == 'A') {
        SelectAllRows();
    } else if (key.wVKey == 'C') {
        CopySelectedRows();
    }
}

void CGorvaneDlg::SelectAllRows() {
    const win::WaitCursor wait;
    const win::RedrawSuspended quiet(m_list.Handle());
    m_list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
}

void CGorvaneDlg::OnContextMenu(HWND target, POINT at) {
    // The list, or its header.
    if (target != m_list.Handle() && !::IsChild(m_list.Handle(), target)) {
        UseDefaultHandling();
        return;
    }
    if (at.x == -1 && at.y == -1) {
        at = KeyboardMenuPoint();
    }
    const win::UniqueMenu menu = win::LoadMenuResource(IDR_RECORD_MENU);
    const HMENU popup = menu ? win::SubMenu(menu.get(), 0) : nullptr;
    if (popup == nullptr) {
        return;
    }
    const bool anyRow = m_list.GetItemCount() > 0;
    const bool anyFile = !m_loaded.empty();
    win::EnableMenuCommand(popup, IDM_COPY, m_list.GetNextSelectedItem(-1) != -1);
    win::EnableMenuCommand(popup, IDM_SELECT_ALL, anyRow);
    win::EnableMenuCommand(popup, IDM_SAVE_AS, anyFile);
    win::EnableMenuCommand(popup, IDM_SHOW_ON_MAP, anyFile);

    switch (win::TrackShortcutMenu(popup, Handle(), at)) {
    case IDM_COPY: CopySelectedRows(); break;
    case IDM_SELECT_ALL: SelectAllRows(); break;
    case IDM_SAVE_AS: SaveAs(); break;
    case IDM_SHOW_ON_MAP: ShowOnMap(); break;
    default: break;  // dismissed
    }
}

POINT CGorvaneDlg::KeyboardMenuPoint() const {
    POINT at{0, 0};
    const int focused = m_list.GetNextItem(-1, LVNI_FOCUSED);
    RECT client{};
    RECT item{};
    ::GetClientRect(m_list.Handle(), &client);
    if (focused != -1 && m_list.GetItemRect(focused, item) && item.bottom > client.top && item.top < client.bottom) {
        at = POINT{item.left + 16, item.bottom};
    }
    ::ClientToScreen(m_list.Handle(), &at);
    return at;
}

std::vector<std::wstring> CGorvaneDlg::LoadedPaths() const {
    std::vector<std::wstring> paths;
    paths.reserve(m_loaded.size());
    for (const LoadedFile& file : m_loaded) {
        paths.push_back(file.path);
    }
    return paths;
}

bool CGorvaneDlg::WriteLoadedFiles(Output output, const std::wstring& file) {
    const win::WaitCursor wait;
    for (const LoadedFile& loaded : m_loaded) {
        if (!loaded.stamp || win::StampOf(loaded.path) != loaded.stamp) {
            const win::WaitCursor::Pause pause(&wait);
            ShowFileMessage(IDS_FILE_CHANGED, loaded.path);
            return false;
        }
    }
    const std::vector<std::wstring> paths = LoadedPaths();
    if (const std::optional<std::wstring> input = track::InputOverwrittenBy(file, paths)) {
        const win::WaitCursor::Pause pause(&wait);
        ShowFileMessage(IDS_SAVE_OVER_TRACK, *input);
        return false;
    }
    const WriteOutcome outcome = WriteOutput(output, paths, file);
    if (!outcome.written) {
        const win::WaitCursor::Pause pause(&wait);
        ShowFileMessage(IDS_WRITE_FAILED, file, outcome.error, outcome.notes);
        return false;
    }
    return true;
}

void CGorvaneDlg::SaveAs() {
    if (m_loaded.empty()) {
        return;
    }
    std::vector<std::wstring> labels;
    std::vector<win::FileType> types;
    labels.reserve(std::size(kOutputTypes));
    for (const OutputType& type : kOutputTypes) {
        labels.push_back(win::LoadStringResource(type.label));
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
        types.push_back({labels[i].c_str(), kOutputTypes[i].pattern});
    }
    const std::wstring title = win::LoadStringResource(IDS_SAVE_TITLE);
    const std::wstring name = Stem(m_loaded.front().path);
    const std::optional<win::SaveChoice> choice = win::ChooseFileToSave({
        .owner = Handle(),
        .title = title.c_str(),
        .types = types,
        .type = 0,
        .fileName = name.c_str(),
    });
    if (!choice) {
        return;  // cancelled
    }
    WriteLoadedFiles(kOutputTypes[choice->type].output, choice->path);
}

void CGorvaneDlg::ShowOnMap() {
    if (m_loaded.empty()) {
        return;
    }
    // One page per first file, in a folder of the program's own under the
    // user's temporary folder; showing the same files again replaces it.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error) / L"Gorvane";
    std::filesystem::create_directories(folder, error);
    std::wstring stem = Stem(m_loaded.front().path);
    if (stem.empty()) {
        stem = L"Gorvane";
    }
    const std::wstring page = (folder / (stem + L".html")).wstring();
    if (!WriteLoadedFiles(Output::kReport, page)) {
        return;
    }
    if (const DWORD failure = win::OpenWithDefaultProgram(Handle(), page); failure != 0) {
        ShowFileMessage(IDS_OPEN_PAGE_FAILED, page, failure);
    }
}

void CGorvaneDlg::ShowFileMessage(UINT text, const std::wstring& path, DWORD error,
                                  const std::vector<std::wstring>& notes) {
    std::wstring message = win::LoadStringResource(text);
    message.append(L"\n").append(path);
    if (const std::wstring reason = error != 0 ? SystemErrorText(error) : std::wstring(); !reason.empty()) {
        message.append(L"\n\n").append(reason);
    }
    if (!notes.empty()) {
        message.append(L"\n");
    }
    for (const std::wstring& note : notes) {
        message.append(L"\n").append(note);
    }
    AppMessageBox(message.c_str());
}

void CGorvaneDlg::CopySelectedRows() {
    std::vector<int> rows;
    for (int row = m_list.GetNextSelectedItem(-1); row != -1; row = m_list.GetNextSelectedItem(row)) {
        rows.push_back(row);
    }
    if (rows.empty()) {
        return;  // nothing to copy: the clipboard keeps what it has
    }
    const win::WaitCursor wait;
    const win::ListView::TextReader reader(m_list);
    const std::wstring text = TableText(kHeadings, rows, [&reader](int row, int column, std::wstring& out) {
        reader.AppendText(row, column, out);
    });
    // When another program holds the clipboard, the copy is simply not made:
    // the table and the selection are as they were, and pressing the keys
    // again tries again. No message, so a held-down key cannot pile them up.
    win::SetClipboardText(Handle(), text);
}

std::int32_t CGorvaneDlg::GetRowCount() {
    return m_list.GetItemCount();
}

void CGorvaneDlg::AppendRow(const track::TrackRow& row) {
    // The list never sorts, so the new item lands at the end.
    const int index = m_list.GetItemCount();
    if (m_list.InsertItem(index, row[0].c_str()) == -1) {
        throw std::bad_alloc();  // the list had no room for another item
    }
    for (std::size_t column = 1; column < row.size(); ++column) {
        m_list.SetItemText(index, static_cast<int>(column), row[column].c_str());
    }
}

void CGorvaneDlg::ShowMessage(const track::Text& text) {
    // The user answers the box with the ordinary cursor.
    const win::WaitCursor::Pause pause(m_waitCursor);
    AppMessageBox(text.c_str());
}
