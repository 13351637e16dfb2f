// The dialogs, run in this process with the program's own resources: what
// another process cannot see of them (the system menu, the list's columns
// and styles), the about box's owner, and the reporting of exceptions.
//
// Every dialog is closed from inside: a hook sees each dialog of this thread
// open and close, and the test posts what a user would do. A watchdog closes
// whatever is still open if a test hangs.

#include <windows.h>

#include <commctrl.h>

#include <shlobj.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AboutDlg.h"
#include "GorvaneDlg.h"
#include "resource.h"
#include "win/Dialog.h"

namespace {

// Ten seconds, times GORVANE_TEST_TIME_SCALE where programs run slower than
// on a real machine (the emulated one sets it from its measured speed).
UINT WatchdogMilliseconds() {
    const char* text = std::getenv("GORVANE_TEST_TIME_SCALE");
    const long scale = text != nullptr ? std::strtol(text, nullptr, 10) : 1;
    return 10'000 * static_cast<UINT>(std::clamp(scale, 1L, 100L));
}

// Hands every WM_INITDIALOG and WM_NCDESTROY of this thread's windows, once
// handled, to a callback.
class WindowWatch {
public:
    using Callback = std::function<void(UINT message, HWND window)>;

    explicit WindowWatch(Callback callback) : m_callback(std::move(callback)) {
        s_current = this;
        m_hook = ::SetWindowsHookExW(WH_CALLWNDPROCRET, &WindowWatch::Hook, nullptr, ::GetCurrentThreadId());
        m_timer = ::SetTimer(nullptr, 0, WatchdogMilliseconds(), &WindowWatch::Watchdog);
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;
    ~WindowWatch() {
        ::KillTimer(nullptr, m_timer);
        ::UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }

    bool Hooked() const { return m_hook != nullptr; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HC_ACTION && s_current != nullptr) {
            const auto& sent = *reinterpret_cast<const CWPRETSTRUCT*>(lParam);
            if (sent.message == WM_INITDIALOG || sent.message == WM_NCDESTROY) {
                s_current->m_callback(sent.message, sent.hwnd);
            }
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static void CALLBACK Watchdog(HWND, UINT, UINT_PTR, DWORD) {
        ADD_FAILURE() << "timed out: closing every window of the test";
        ::EnumThreadWindows(::GetCurrentThreadId(), &WindowWatch::Close, 0);
    }

    static BOOL CALLBACK Close(HWND window, LPARAM) {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        return TRUE;
    }

    inline static WindowWatch* s_current = nullptr;
    Callback m_callback;
    HHOOK m_hook = nullptr;
    UINT_PTR m_timer = 0;
};

void PostCommand(HWND window, WORD id) {
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

std::wstring WindowText(HWND window) {
    std::array<wchar_t, 256> text{};
    ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

bool CommonControlsReady() {
    static const bool ready = [] {
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
        return ::InitCommonControlsEx(&controls) != FALSE;
    }();
    return ready;
}

// Runs the main window; `inspect` sees it once it has opened, then it is cancelled.
void InspectMainWindow(const std::function<void(HWND)>& inspect) {
    ASSERT_TRUE(CommonControlsReady());

    bool inspected = false;
    const WindowWatch watch([&](UINT message, HWND window) {
        if (message == WM_INITDIALOG && !inspected) {
            inspected = true;
            inspect(window);
            PostCommand(window, IDCANCEL);
        }
    });
    ASSERT_TRUE(watch.Hooked());
    CGorvaneDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(inspected);
}

TEST(MainWindow, SystemMenuEndsWithSeparatorAndAboutEntry) {
    InspectMainWindow([](HWND window) {
        const HMENU menu = ::GetSystemMenu(window, FALSE);
        ASSERT_NE(menu, nullptr);
        const int count = ::GetMenuItemCount(menu);
        ASSERT_GE(count, 3);

        struct Item {
            UINT type = 0;
            UINT id = 0;
            std::wstring text;
        };
        const auto itemAt = [menu](int position) {
            std::array<wchar_t, 128> text{};
            MENUITEMINFOW info{};
            info.cbSize = sizeof(info);
            info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
            info.dwTypeData = text.data();
            info.cch = static_cast<UINT>(text.size());
            EXPECT_TRUE(::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) << "item " << position;
            return Item{info.fType, info.wID, text.data()};
        };

        const Item about = itemAt(count - 1);
        EXPECT_EQ(about.type, static_cast<UINT>(MFT_STRING));
        EXPECT_EQ(about.id, 0x0010u);
        EXPECT_EQ(about.text, L"关于 Gorvane(&A)...");
        EXPECT_EQ(itemAt(count - 2).type & MFT_SEPARATOR, static_cast<UINT>(MFT_SEPARATOR));

        // The standard items come first, and the entry is there only once.
        bool closeBefore = false;
        int aboutEntries = 0;
        for (int position = 0; position < count; ++position) {
            const Item item = itemAt(position);
            closeBefore = closeBefore || (item.id == SC_CLOSE && position < count - 2);
            aboutEntries += item.id == IDM_ABOUT_COMMAND ? 1 : 0;
        }
        EXPECT_TRUE(closeBefore);
        EXPECT_EQ(aboutEntries, 1);
    });
}

TEST(MainWindow, ListHasExactlyGridlinesAndFullRowSelect) {
    InspectMainWindow([](HWND window) {
        const HWND list = ::GetDlgItem(window, IDC_RECORD_LIST);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(::SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), 0x21);
    });
}

TEST(MainWindow, ListHasNineCentredColumns) {
    struct Column {
        const wchar_t* heading;
        int width;
    };
    static constexpr Column expected[] = {
        {L" ", 40},        {L"devIDNO", 80}, {L"datetime", 150},
        {L"Lat", 100},     {L"Lng", 100},    {L"Speed", 100},
        {L"Mileage", 100}, {L"Fuel", 100},   {L"ParkingTime", 100},
    };
    InspectMainWindow([](HWND window) {
        const HWND list = ::GetDlgItem(window, IDC_RECORD_LIST);
        ASSERT_NE(list, nullptr);
        const auto header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
        EXPECT_EQ(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 9);

        for (int index = 0; const Column& column : expected) {
            std::array<wchar_t, 64> heading{};
            LVCOLUMNW info{};
            info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
            info.pszText = heading.data();
            info.cchTextMax = static_cast<int>(heading.size());
            ASSERT_TRUE(::SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info)))
                << "column " << index;
            EXPECT_STREQ(heading.data(), column.heading) << "column " << index;
            EXPECT_EQ(info.cx, column.width) << "column " << index;
            EXPECT_EQ(info.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_CENTER) << "column " << index;
            ++index;
        }
    });
}

TEST(MainWindow, AboutCommandOpensAboutBoxOwnedByTheMainWindow) {
    ASSERT_TRUE(CommonControlsReady());

    HWND main = nullptr;
    HWND about = nullptr;
    int aboutOpenings = 0;
    const WindowWatch watch([&](UINT message, HWND window) {
        if (message == WM_INITDIALOG && main == nullptr) {
            main = window;
            // Low bits of a system command are the system's: 0x0013 is the about command too.
            ::PostMessageW(main, WM_SYSCOMMAND, 0x0013, 0);
        } else if (message == WM_INITDIALOG && about == nullptr) {
            about = window;
            ++aboutOpenings;
            EXPECT_EQ(::GetWindow(about, GW_OWNER), main);
            EXPECT_FALSE(::IsWindowEnabled(main)) << "the main window takes no input while the about box shows";
            EXPECT_EQ(WindowText(about), L"关于 Gorvane");
            PostCommand(about, IDOK);
        } else if (message == WM_NCDESTROY && window == about) {
            // Back in the main window: the system's own commands still work.
            ::PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    });
    ASSERT_TRUE(watch.Hooked());
    CGorvaneDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(aboutOpenings, 1);
}

// A dialog whose OK button throws whatever the test gives it.
class ThrowingDlg : public win::Dialog {
public:
    explicit ThrowingDlg(std::function<void()> fail) : win::Dialog(IDD_ABOUT_DIALOG), m_fail(std::move(fail)) {}

protected:
    static const win::MessageMap& ClassMessageMap() noexcept {
        static constexpr win::MessageEntry entries[] = {
            win::OnCommand<BN_CLICKED, IDOK, &ThrowingDlg::OnBnClickedOk>(),
        };
        static constexpr win::MessageMap map{&win::Dialog::ClassMessageMap, entries};
        return map;
    }
    const win::MessageMap& GetMessageMap() const noexcept override { return ClassMessageMap(); }

private:
    void OnBnClickedOk() { m_fail(); }

    std::function<void()> m_fail;
};

BOOL CALLBACK TakeStaticText(HWND child, LPARAM found) {
    std::array<wchar_t, 16> className{};
    ::GetClassNameW(child, className.data(), static_cast<int>(className.size()));
    if (::lstrcmpiW(className.data(), L"Static") == 0 && ::GetWindowTextLengthW(child) > 0) {
        *reinterpret_cast<std::wstring*>(found) = WindowText(child);
        return FALSE;
    }
    return TRUE;
}

// The text of a message box: its one static with text.
std::wstring MessageBoxText(HWND box) {
    std::wstring found;
    ::EnumChildWindows(box, &TakeStaticText, reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST(DialogBoundary, ExceptionIsReportedAndTheDialogStaysOpen) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, L"内存不足。"},
        {"standard exception", [] { throw std::runtime_error("broken"); }, L"发生了意外错误。"},
        {"anything else", [] { throw 42; }, L"发生了意外错误。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = nullptr;
        HWND box = nullptr;
        bool stayedOpen = false;
        const WindowWatch watch([&](UINT message, HWND window) {
            if (message == WM_INITDIALOG && dialog == nullptr) {
                dialog = window;
                PostCommand(dialog, IDOK);
            } else if (message == WM_INITDIALOG && box == nullptr) {
                box = window;
                EXPECT_EQ(::GetWindow(box, GW_OWNER), dialog);
                EXPECT_EQ(WindowText(box), L"gorvane_shell_tests");  // the application's name
                EXPECT_EQ(MessageBoxText(box), c.text);
                PostCommand(box, IDOK);
            } else if (message == WM_NCDESTROY && window == box) {
                stayedOpen = ::IsWindow(dialog) != FALSE;
                PostCommand(dialog, IDCANCEL);
            }
        });
        ASSERT_TRUE(watch.Hooked());
        ThrowingDlg dlg(c.fail);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_NE(box, nullptr) << "no message box";
        EXPECT_TRUE(stayedOpen);  // and the cancel posted after the box ended it, not the failure
    }
}

// A drop as Explorer hands it over: DROPFILES in movable global memory, then
// the wide paths, each with its null, and a final null.
HDROP MakeDrop(const std::vector<std::wstring>& paths) {
    std::wstring names;
    for (const std::wstring& path : paths) {
        names += path + L'\0';
    }
    names += L'\0';
    const HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(header + 1, names.data(), names.size() * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// Sees every message sent to a window of this thread before it arrives.
class SentWatch {
public:
    using Callback = std::function<void(const CWPSTRUCT&)>;
    explicit SentWatch(Callback callback) : m_callback(std::move(callback)) {
        s_current = this;
        m_hook = ::SetWindowsHookExW(WH_CALLWNDPROC, &SentWatch::Hook, nullptr, ::GetCurrentThreadId());
    }
    SentWatch(const SentWatch&) = delete;
    SentWatch& operator=(const SentWatch&) = delete;
    ~SentWatch() {
        ::UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HC_ACTION && s_current != nullptr) {
            s_current->m_callback(*reinterpret_cast<const CWPSTRUCT*>(lParam));
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    inline static SentWatch* s_current = nullptr;
    Callback m_callback;
    HHOOK m_hook = nullptr;
};

std::wstring ItemText(HWND list, int item, int subItem) {
    std::array<wchar_t, 128> text{};
    LVITEMW request{};
    request.iSubItem = subItem;
    request.pszText = text.data();
    request.cchTextMax = static_cast<int>(text.size());
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&request));
    return text.data();
}

// The real drop handle of the system's kind, sent to the real window: files
// and folders load in the drop's order, with the wait cursor while each row
// goes in and the ordinary cursor for the message and after.
TEST(MainWindow, DropLoadsWithTheWaitCursorAndAnswersMessagesWithTheArrow) {
    ASSERT_TRUE(CommonControlsReady());
    namespace fs = std::filesystem;
    std::random_device random;
    const fs::path top = fs::temp_directory_path() / (L"gorvane drop " + std::to_wstring(random()));
    fs::create_directories(top / L"trips");
    const auto write = [&](const std::wstring& name, std::size_t bytes) {
        std::ofstream(top / name, std::ios::binary) << std::string(bytes, '\0');
        return (top / name).wstring();
    };
    const std::wstring a = write(L"111-a.dat", 2 * 72);
    write(L"trips\\222-b.dat", 72);
    write(L"trips\\notes.txt", 72);
    const std::wstring broken = write(L"333-broken.dat", 73);

    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
    HWND main = nullptr;
    HWND box = nullptr;
    int inserts = 0;
    int insertsWithoutWait = 0;
    HCURSOR atMessage = nullptr;
    std::vector<std::wstring> rows;  // number and device id of each row when the message shows
    const SentWatch sent([&](const CWPSTRUCT& message) {
        if (message.message == LVM_INSERTITEMW) {
            ++inserts;
            insertsWithoutWait += ::GetCursor() == wait ? 0 : 1;
        }
    });
    const WindowWatch watch([&](UINT message, HWND window) {
        if (message == WM_INITDIALOG && main == nullptr) {
            main = window;
            EXPECT_NE(::GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0) << "the window takes drops";
            ::SetCursor(arrow);
            ::PostMessageW(main, WM_DROPFILES,
                           reinterpret_cast<WPARAM>(MakeDrop({(top / L"trips").wstring(), a, broken})), 0);
        } else if (message == WM_INITDIALOG && box == nullptr) {
            box = window;
            atMessage = ::GetCursor();
            const HWND list = ::GetDlgItem(main, IDC_RECORD_LIST);
            for (int item = 0, count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); item < count;
                 ++item) {
                rows.push_back(ItemText(list, item, 0) + L" " + ItemText(list, item, 1));
            }
            PostCommand(box, IDOK);
        } else if (message == WM_NCDESTROY && window == box) {
            PostCommand(main, IDCANCEL);  // handled once the drop is over
        }
    });
    ASSERT_TRUE(watch.Hooked());
    CGorvaneDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    EXPECT_EQ(rows, (std::vector<std::wstring>{L"0 222", L"1 111", L"2 111"}));
    EXPECT_EQ(inserts, 3);
    EXPECT_EQ(insertsWithoutWait, 0);
    EXPECT_EQ(atMessage, arrow);
    EXPECT_EQ(::GetCursor(), arrow) << "the cursor from before the drop is back";
    std::error_code ignored;
    fs::remove_all(top, ignored);
}

// One item of a menu as the user sees it.
struct MenuItem {
    UINT id;
    std::wstring text;
    bool greyed;
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
    friend std::ostream& operator<<(std::ostream& out, const MenuItem& item) {
        return out << item.id << (item.greyed ? " greyed" : "");
    }
};

std::vector<MenuItem> MenuItems(HMENU menu) {
    std::vector<MenuItem> items;
    for (int i = 0, count = ::GetMenuItemCount(menu); i < count; ++i) {
        std::array<wchar_t, 128> text{};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text.data(), static_cast<int>(text.size()), MF_BYPOSITION);
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        const bool separator = (state & MF_SEPARATOR) != 0;
        items.push_back({::GetMenuItemID(menu, i), text.data(), !separator && (state & MF_GRAYED) != 0});
    }
    return items;
}

std::function<void()> g_nextStage;  // the context menu test's steps, one a tick
void CALLBACK NextStage(HWND, UINT, UINT_PTR, DWORD) {
    g_nextStage();
}

// The record table's context menu, asked for from the keyboard at each
// stage: an empty table, a file loaded, a row selected. Its items are
// inspected as it opens, and the next tick dismisses it.
TEST(MainWindow, ContextMenuGreysWhatCannotBeDone) {
    ASSERT_TRUE(CommonControlsReady());
    namespace fs = std::filesystem;
    std::random_device random;
    const fs::path file = fs::temp_directory_path() / (L"12345-menu " + std::to_wstring(random()) + L".dat");
    std::ofstream(file, std::ios::binary) << std::string(2 * 72, '\0');

    HWND main = nullptr;
    std::vector<std::vector<MenuItem>> seen;
    int stage = 0;
    // Moves on to the next stage once no menu is open.
    g_nextStage = [&] {
        if (const HWND open = ::FindWindowW(L"#32768", nullptr); open != nullptr && ::IsWindowVisible(open)) {
            ::EndMenu();  // seen as it opened: dismissed, and the next stage at the next tick
            return;
        }
        const HWND list = ::GetDlgItem(main, IDC_RECORD_LIST);
        switch (stage++) {
        case 0: break;
        case 1: ::SendMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({file.wstring()})), 0); break;
        case 2: {
            LVITEMW item{};
            item.state = item.stateMask = LVIS_SELECTED;
            ::SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
            break;
        }
        default:
            PostCommand(main, IDCANCEL);
            return;
        }
        ::PostMessageW(main, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(-1, -1));
    };
    UINT_PTR timer = 0;
    const SentWatch sent([&](const CWPSTRUCT& message) {
        if (message.message == WM_INITMENUPOPUP && message.hwnd == main) {
            seen.push_back(MenuItems(reinterpret_cast<HMENU>(message.wParam)));
        }
    });
    const WindowWatch watch([&](UINT message, HWND window) {
        if (message == WM_INITDIALOG && main == nullptr) {
            main = window;
            timer = ::SetTimer(nullptr, 0, 300, &NextStage);
        }
    });
    ASSERT_TRUE(watch.Hooked());
    CGorvaneDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ::KillTimer(nullptr, timer);
    g_nextStage = nullptr;

    const auto menu = [](bool copy, bool selectAll, bool files) {
        return std::vector<MenuItem>{
            {IDM_COPY, L"复制(&C)\tCtrl+C", !copy},       {IDM_SELECT_ALL, L"全选(&A)\tCtrl+A", !selectAll},
            {0, L"", false},                              {IDM_SAVE_AS, L"另存为(&S)...", !files},
            {IDM_SHOW_ON_MAP, L"在地图上显示(&M)", !files},
        };
    };
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], menu(false, false, false)) << "an empty table";
    EXPECT_EQ(seen[1], menu(false, true, true)) << "a file loaded, no row selected";
    EXPECT_EQ(seen[2], menu(true, true, true)) << "a row selected";
    std::error_code ignored;
    fs::remove(file, ignored);
}

}  // namespace
