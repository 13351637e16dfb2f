#include "GorvaneDlg.h"

#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "AboutDlg.h"
#include "DroppedFiles.h"
#include "TableText.h"
#include "track/TrackLoader.h"
#include "track/TrackRow.h"
#include "win/App.h"
#include "win/Clipboard.h"
#include "win/DropFiles.h"
#include "win/FileDialog.h"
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
        if (!path.empty()) {
            track::LoadTrackFile(path, *this);
        }
    }
}

void CGorvaneDlg::OnLvnKeydownRecordList(const NMLVKEYDOWN& key) {
    if (!WithCtrlOnly()) {
        return;
    }
    if (key.wVKey == 'A') {
        const win::WaitCursor wait;
        const win::RedrawSuspended quiet(m_list.Handle());
        m_list.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    } else if (key.wVKey == 'C') {
        CopySelectedRows();
    }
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
