#include "GorvaneDlg.h"

#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "AboutDlg.h"
#include "track/TrackLoader.h"
#include "track/TrackRow.h"
#include "win/App.h"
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

}  // namespace

CGorvaneDlg::CGorvaneDlg(HWND parent) noexcept
    : win::Dialog(IDD, parent), m_hIcon(::LoadIconW(win::ResourceModule(), MAKEINTRESOURCEW(IDI_APP_ICON))) {}

const win::MessageMap& CGorvaneDlg::ClassMessageMap() noexcept {
    static constexpr win::MessageEntry entries[] = {
        win::OnMessage<WM_SYSCOMMAND, &CGorvaneDlg::OnSysCommand>(),
        win::OnMessage<WM_PAINT, &CGorvaneDlg::OnPaint>(),
        win::OnMessage<WM_QUERYDRAGICON, &CGorvaneDlg::OnQueryDragIcon>(),
        win::OnCommand<BN_CLICKED, IDC_OPEN_BUTTON, &CGorvaneDlg::OnBnClickedOpen>(),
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
    if (paths.empty()) {
        return;
    }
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
    AppMessageBox(text.c_str());
}
