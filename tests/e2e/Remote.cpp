/*
 * Starts the program under test as a child process and works it from outside with window messages,
 * system input and memory allocated in its address space. Program's constructor must find the main
 * window before the other calls make sense, since they go through that window or the process
 * handle. RemoteList borrows the same process handle to exchange list structures with the control
 * through a RemoteBuffer. Actions that may open or close a dialog are posted, then polled for with
 * WaitUntil, while Settle waits for the window's thread to answer. Timeouts pass through Scaled,
 * so one environment variable stretches them together.
 */
#include "Remote.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace e2e {
namespace {

// Memory in the program under test, for the list messages that carry pointers.
class RemoteBuffer {
public:
    RemoteBuffer(HANDLE process, std::size_t size)
        : process_(process),
          address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
        // Throwing here means the destructor never runs, so it can count on a real address.
        if (address_ == nullptr) throw std::runtime_error("VirtualAllocEx failed");
    }
    // MEM_RELEASE demands the base address and a size of 0; it gives back the whole reservation.
    ~RemoteBuffer() { VirtualFreeEx(process_, address_, 0, MEM_RELEASE); }
    // A copy would release the same remote block twice.
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    // The result is an address in the other process: it may be put into messages and structures,
    // but must not be dereferenced here.
    char* at(std::size_t offset) const { return static_cast<char*>(address_) + offset; }
    void Write(std::size_t offset, const void* data, std::size_t size) const {
        if (!WriteProcessMemory(process_, at(offset), data, size, nullptr)) throw std::runtime_error("write failed");
    }
    void Read(std::size_t offset, void* data, std::size_t size) const {
        if (!ReadProcessMemory(process_, at(offset), data, size, nullptr)) throw std::runtime_error("read failed");
    }

private:
    // Borrowed: whoever made the buffer keeps the handle open until the buffer is gone.
    HANDLE process_;
    void* address_;
};

// Counts the terminating null, so at most 1023 characters of a text come back.
constexpr int kTextChars = 1024;
constexpr std::wstring_view kDialogClass = L"#32770";

// Carries the wanted process id into the EnumWindows callback and the matches out of it, through
// the LPARAM.
struct WindowSearch {
    DWORD processId;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.processId && IsWindowVisible(window)) search.found.push_back(window);
    // FALSE would end the enumeration at this window.
    return TRUE;
}

std::vector<HWND> TopLevelWindows(DWORD processId) {
    WindowSearch search{processId, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Every wait is GORVANE_TEST_TIME_SCALE times as long (a whole number, 1 when
// unset, at most 100) where programs run slower than on a real machine, as in
// the emulated one, which sets it from its measured speed.
DWORD Scaled(DWORD milliseconds) {
    // The variable is read once, at the first wait; changing it later has no effect. Text that is
    // no number parses as 0 and is clamped to 1, and 250 becomes 100.
    static const DWORD scale = [] {
        const char* text = std::getenv("GORVANE_TEST_TIME_SCALE");
        const long value = text != nullptr ? std::strtol(text, nullptr, 10) : 1;
        return static_cast<DWORD>(std::clamp(value, 1L, 100L));
    }();
    // The product is a 32-bit DWORD: at scale 100 it wraps above 42949672 ms, so INFINITE must not
    // be passed in.
    return milliseconds * scale;
}

}  // namespace

// The condition is tested before the clock, so it runs at least once even with a zero timeout, and
// once more after the last sleep. With a scale of 4 the default 15 s becomes 60 s.
bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + std::chrono::milliseconds(Scaled(static_cast<DWORD>(timeout.count())));
    for (;;) {
        if (ready()) return true;
        if (Clock::now() > end) return false;
        Sleep(20);
    }
}

// Sends WM_GETTEXT itself because GetWindowTextW does not fetch the text of a control in another
// process.
std::wstring WindowText(HWND window) {
    wchar_t text[kTextChars] = {};
    DWORD_PTR length = 0;
    // Waits for the answer as every other wait does: a program that has not
    // looked at its messages for 5 s (what SMTO_ABORTIFHUNG calls hung) is
    // only slow in an emulated machine.
    if (!SendMessageTimeoutW(window, WM_GETTEXT, kTextChars, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                             Scaled(5000), &length))
        return L"<no answer>";
    // The answer to WM_GETTEXT is the number of characters copied, without the null.
    return std::wstring(text, length);
}

std::wstring ClassName(HWND window) {
    wchar_t name[256] = {};
    const int length = GetClassNameW(window, name, 256);
    // A failed call, for instance on a window that has just closed, returns 0 and gives an empty
    // name, which matches no class searched for.
    return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

int RemoteList::Count() const { return static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0)); }

// The remote block holds the LVITEMW at offset 0 and the text right after it. The control reads
// the structure in its own address space, so both the message's pointer and pszText must be remote
// addresses. The structure has this process's layout, so both processes need the same pointer
// size.
std::wstring RemoteList::Text(int item, int subItem) const {
    RemoteBuffer remote(process_, sizeof(LVITEMW) + kTextChars * sizeof(wchar_t));
    LVITEMW request{};
    request.iSubItem = subItem;
    request.pszText = reinterpret_cast<LPWSTR>(remote.at(sizeof(LVITEMW)));
    request.cchTextMax = kTextChars;
    remote.Write(0, &request, sizeof request);
    const auto length = SendMessageW(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                                     reinterpret_cast<LPARAM>(remote.at(0)));
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    // The message returns the length without the null, so exactly that many characters are read;
    // an empty cell needs no read.
    if (length > 0) remote.Read(sizeof(LVITEMW), text.data(), text.size() * sizeof(wchar_t));
    return text;
}

std::vector<std::wstring> RemoteList::Row(int item) const {
    std::vector<std::wstring> row;
    // Reads the fixed subitems 0 to 8; each Text call allocates and frees its own remote block.
    for (int subItem = 0; subItem < 9; ++subItem) row.push_back(Text(item, subItem));
    return row;
}

// Asks for column 0, 1, 2 and so on until the control refuses an index, so no column count is
// needed. One remote block serves all the passes.
std::vector<Column> RemoteList::Columns() const {
    std::vector<Column> columns;
    RemoteBuffer remote(process_, sizeof(LVCOLUMNW) + kTextChars * sizeof(wchar_t));
    for (int index = 0;; ++index) {
        LVCOLUMNW request{};
        request.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        request.pszText = reinterpret_cast<LPWSTR>(remote.at(sizeof(LVCOLUMNW)));
        request.cchTextMax = kTextChars;
        // Written afresh on each pass, because the control puts its answer into the same
        // structure.
        remote.Write(0, &request, sizeof request);
        if (!SendMessageW(list_, LVM_GETCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(remote.at(0))))
            break;
        LVCOLUMNW answer{};
        remote.Read(0, &answer, sizeof answer);
        wchar_t heading[kTextChars] = {};
        remote.Read(sizeof(LVCOLUMNW), heading, sizeof heading);
        // Guarantees a terminator, since the heading is turned into a string by looking for the
        // null.
        heading[kTextChars - 1] = L'\0';
        columns.push_back({heading, answer.cx, answer.fmt});
    }
    return columns;
}

DWORD RemoteList::ExtendedStyle() const {
    return static_cast<DWORD>(SendMessageW(list_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}

void RemoteList::Select(int first, int last, bool selected) const {
    RemoteBuffer remote(process_, sizeof(LVITEMW));
    LVITEMW request{};
    // Only the bits in stateMask change, so the focus and other item states stay as they are.
    request.stateMask = LVIS_SELECTED;
    request.state = selected ? LVIS_SELECTED : 0;
    remote.Write(0, &request, sizeof request);
    // The row travels in WPARAM, so one remote structure serves them all. Rows 2 to 4 take three
    // messages; a first above last sends none.
    for (int item = first; item <= last; ++item) {
        SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(remote.at(0)));
        // Item -1 already addresses every row, so there is nothing left to go on to.
        if (item == -1) break;
    }
}

int RemoteList::SelectedCount() const { return static_cast<int>(SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0)); }

Program::Program(const std::filesystem::path& exe, const std::wstring& arguments) {
    // The quotes keep a path with spaces together as the first argument. The string must be a
    // writable buffer, as CreateProcessW may modify it.
    std::wstring commandLine = L"\"" + exe.wstring() + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info_))
        throw std::runtime_error("cannot start the program");
    // Input idle only says that the program has started waiting for input, not that its main
    // window is visible, hence the polling below.
    WaitForInputIdle(info_.hProcess, Scaled(10000));
    WaitUntil([this] {
        for (HWND window : TopLevelWindows(info_.dwProcessId)) {
            if (ClassName(window) == kDialogClass && WindowText(window) == L"Gorvane") {
                main_ = window;
                return true;
            }
        }
        // Ends the wait early when the process has died; main_ is then still null, which is why
        // that is tested rather than WaitUntil's result.
        return !Running();
    });
    if (main_ == nullptr) {
        // Whether the program is still starting or has ended, and how, tells a
        // slow start from a failed one.
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(info_.hProcess, &code);
        char detail[64] = " (still running)";
        if (code != STILL_ACTIVE)
            std::snprintf(detail, sizeof detail, " (it ended: exit code 0x%lX)", static_cast<unsigned long>(code));
        throw std::runtime_error(std::string("the main window did not appear") + detail);
    }
    Settle();
}

Program::~Program() {
    if (Running()) {
        TerminateProcess(info_.hProcess, 1);
        // TerminateProcess returns before the process is gone; the wait needs the handle, so
        // closing comes after it.
        WaitForSingleObject(info_.hProcess, Scaled(10000));
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

// The list borrows the process handle and must not be used after this Program is destroyed.
RemoteList Program::List() const { return RemoteList(info_.hProcess, Item(1002)); }

std::vector<HWND> Program::OtherWindows() const {
    std::vector<HWND> others;
    for (HWND window : TopLevelWindows(info_.dwProcessId)) {
        if (window != main_) others.push_back(window);
    }
    return others;
}

HWND Program::FindDialog(const std::wstring& caption) const {
    for (HWND window : OtherWindows()) {
        // The class is tested first, so that only dialogs are asked for their text, a message that
        // can take the full timeout on a busy program.
        if (ClassName(window) == kDialogClass && WindowText(window) == caption) return window;
    }
    return nullptr;
}

HWND Program::WaitForDialog(const std::wstring& caption, std::chrono::milliseconds timeout) const {
    HWND found = nullptr;
    // The lambda stores each search's result in found, so a timeout leaves it null for the caller
    // to check.
    WaitUntil([&] { return (found = FindDialog(caption)) != nullptr; }, timeout);
    return found;
}

// Class and owner alone would also fit other dialogs of the main window, so the icon's control id
// decides.
HWND Program::FindMessageBox() const {
    for (HWND window : OtherWindows()) {
        // A message box always has the place of its icon, id 1088 (stc1 + 8).
        if (ClassName(window) == kDialogClass && GetWindow(window, GW_OWNER) == main_ &&
            GetDlgItem(window, 1088) != nullptr)
            return window;
    }
    return nullptr;
}

HWND Program::WaitForMessageBox(std::chrono::milliseconds timeout) const {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindMessageBox()) != nullptr; }, timeout);
    return found;
}

HWND Program::ClickOpen() const {
    // Posted, because a sent click returns only when its handler does, which for a modal dialog is
    // after it has closed.
    PostMessageW(Item(1001), BM_CLICK, 0, 0);
    return WaitForDialog(L"选择gps文件");
}

// The list must not be empty, and several files must share a folder, as only the first one's
// parent is used. The name box is either control 1152 itself or the edit inside combo box 1148.
void Program::ChooseFiles(HWND fileDialog, const std::vector<std::filesystem::path>& files) const {
    HWND name = GetDlgItem(fileDialog, 1152);
    if (name == nullptr) {
        if (HWND combo = GetDlgItem(fileDialog, 1148)) name = FindWindowExW(combo, nullptr, L"Edit", nullptr);
    }
    if (name == nullptr) throw std::runtime_error("no file name box in the open-file dialog");
    if (files.size() == 1) {
        SetText(name, files.front().wstring());
    } else {
        // Browse into the folder first, then name the files in it.
        SetText(name, files.front().parent_path().wstring());
        DWORD_PTR ignored = 0;
        // Sent rather than posted, so that the dialog has dealt with the folder before the names
        // replace it in the box.
        SendMessageTimeoutW(fileDialog, WM_COMMAND, IDOK, 0, SMTO_NORMAL, Scaled(10000), &ignored);
        std::wstring names;
        // For C:\t\a.gpx and C:\t\b.gpx the box first gets C:\t, then "a.gpx" "b.gpx".
        for (const auto& file : files) names += L"\"" + file.filename().wstring() + L"\" ";
        SetText(name, names);
    }
    // Posted, so the call does not wait for whatever the program does once the dialog accepts.
    PostMessageW(fileDialog, WM_COMMAND, IDOK, 0);
}

void Program::Open(const std::vector<std::filesystem::path>& files) const {
    HWND dialog = ClickOpen();
    if (dialog == nullptr) throw std::runtime_error("the open-file dialog did not appear");
    ChooseFiles(dialog, files);
    // Once the dialog is gone, a program loading on its window's thread cannot answer, so Settle
    // then waits out the loading, up to its own timeout.
    if (!WaitUntil([&] { return !IsWindow(dialog); })) throw std::runtime_error("the open-file dialog stayed");
    Settle();
}

void Program::Drop(const std::vector<std::filesystem::path>& paths) const {
    // DROPFILES, then each path with its null, then a final null, written
    // into a block of the program's memory. A drop handle is global memory,
    // and fixed global memory is its own address, so the block's address
    // serves as the handle: Wine's GlobalLock takes it as such. When the
    // program ends the drop (DragFinish), freeing the block as global memory
    // fails harmlessly, since VirtualAllocEx made it; it stays, a page a drop.
    // This leans on Wine's GlobalLock; the in-process test sends a drop
    // handle made by GlobalAlloc, as Explorer's are.
    std::wstring names;
    for (const auto& path : paths) names += path.wstring() + L'\0';
    names += L'\0';
    DROPFILES header{};
    // The offset from the start of the block to the first path. For C:\a and C:\b the names take
    // 4+1+4+1+1 = 11 characters, so 22 bytes follow the header.
    header.pFiles = sizeof header;
    header.fWide = TRUE;
    const std::size_t size = sizeof header + names.size() * sizeof(wchar_t);
    // Not a RemoteBuffer: its destructor would release the block when this method returns,
    // possibly before the posted message is handled.
    void* block = VirtualAllocEx(info_.hProcess, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (block == nullptr) throw std::runtime_error("VirtualAllocEx failed");
    if (!WriteProcessMemory(info_.hProcess, block, &header, sizeof header, nullptr) ||
        !WriteProcessMemory(info_.hProcess, static_cast<char*>(block) + sizeof header, names.data(),
                            names.size() * sizeof(wchar_t), nullptr))
        throw std::runtime_error("write failed");
    // Returns once the message is queued; the caller has to wait for the drop's effect.
    PostMessageW(main_, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
}

void Program::FocusList() const {
    SetForegroundWindow(main_);
    // TRUE says that WPARAM is a control's handle. The dialog manager then moves the focus itself,
    // which SetFocus cannot do from another process's thread.
    PostMessageW(main_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(1002)), TRUE);
    Settle();
}

void Program::PointAtList() const {
    SetForegroundWindow(main_);
    RECT list{};
    GetWindowRect(Item(1002), &list);
    // GetWindowRect and SetCursorPos both use screen coordinates, so a list from x 100 to 500 puts
    // the pointer at 300.
    SetCursorPos((list.left + list.right) / 2, (list.top + list.bottom) / 2);
    Settle();
}

HWND Program::FindPopupMenu() const {
    for (HWND window : TopLevelWindows(info_.dwProcessId)) {
        if (IsWindowVisible(window) && ClassName(window) == L"#32768") return window;
    }
    return nullptr;
}

HWND Program::WaitForPopupMenu(std::chrono::milliseconds timeout) const {
    HWND menu = nullptr;
    WaitUntil([&] { return (menu = FindPopupMenu()) != nullptr; }, timeout);
    return menu;
}

void Program::RightClickList() const {
    PointAtList();
    // The click goes where the pointer is once the system has moved it:
    // wait for that, or the click can land where the pointer was before.
    RECT list{};
    GetWindowRect(Item(1002), &list);
    // Must be worked out exactly as in PointAtList, or the wait below never sees the pointer
    // arrive and runs its full 5 s.
    const POINT centre{(list.left + list.right) / 2, (list.top + list.bottom) / 2};
    WaitUntil([&] {
        POINT at{};
        return GetCursorPos(&at) && at.x == centre.x && at.y == centre.y;
    }, 5s);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    // Press and release go in one call, so no other input can come between them.
    SendInput(2, clicks, sizeof(INPUT));
}

// Asks about the thread that owns the main window, which works across processes. A failed query
// counts as no menu.
bool Program::InMenuMode() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &info) &&
           (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE)) != 0;
}

bool Program::WaitForExit(std::chrono::milliseconds timeout) const {
    return WaitForSingleObject(info_.hProcess, Scaled(static_cast<DWORD>(timeout.count()))) == WAIT_OBJECT_0;
}

// A zero timeout only looks at the handle. Unlike the exit code, this cannot mistake a process
// that ended with 259 (STILL_ACTIVE) for a running one.
bool Program::Running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

void Program::Settle() const {
    DWORD_PTR ignored = 0;
    // WM_NULL does nothing, but its reply comes only when the thread takes messages again. The
    // result is dropped, so returning may also mean that the time ran out or the program ended.
    SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, Scaled(120000), &ignored);
}

// Gives no sign of failure: after a timeout the control may still hold its old text.
void SetText(HWND window, const std::wstring& text) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, Scaled(5000),
                        &ignored);
}

void PressButton(HWND dialog, int id) {
    // The dialog gets the notification its button would send, with the id in the low word and
    // BN_CLICKED in the high word. Posting returns at once, even if the handler opens another
    // dialog.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Posted keys do not change the keyboard state, so a modifier cannot be held this way; TypeCtrlKey
// and TypeKey use SendInput for that.
void PostKey(HWND window, UINT key) {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    // Repeat count 1, with the two top bits marking a key that was down and is now released, as
    // WM_KEYUP requires.
    PostMessageW(window, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001));
}

void TypeCtrlKey(UINT key) {
    INPUT keys[4] = {};
    const WORD codes[4] = {VK_CONTROL, static_cast<WORD>(key), static_cast<WORD>(key), VK_CONTROL};
    for (int i = 0; i < 4; ++i) {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = codes[i];
        // The first two events press Ctrl and the key, the last two release the key and then Ctrl,
        // so Ctrl is held throughout and not left down.
        keys[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
    }
    SendInput(4, keys, sizeof(INPUT));
}

void TypeKey(UINT key, bool shift) {
    std::vector<INPUT> keys;
    const auto press = [&keys](WORD code, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        keys.push_back(input);
    };
    // Shift wraps the key's own two events, so the list has four entries with it and two without.
    if (shift) press(VK_SHIFT, false);
    press(static_cast<WORD>(key), false);
    press(static_cast<WORD>(key), true);
    if (shift) press(VK_SHIFT, true);
    SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}

namespace {

// Only one window at a time can have the clipboard open, so it retries for 5 s. After true, the
// caller must call CloseClipboard, or other programs stay locked out.
bool OpenClipboardSoon() {
    return WaitUntil([] { return OpenClipboard(nullptr) != FALSE; }, 5s);
}

}  // namespace

std::wstring ClipboardText() {
    if (!OpenClipboardSoon()) throw std::runtime_error("the clipboard stays busy");
    std::wstring text;
    // The handle belongs to the clipboard: it is not freed here, and the text is copied before
    // unlocking and closing.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* locked = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = locked;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void SetClipboardText(const std::wstring& text) {
    if (!OpenClipboardSoon()) throw std::runtime_error("the clipboard stays busy");
    EmptyClipboard();
    // Includes the null that CF_UNICODETEXT needs: "ab" takes 6 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    // SetClipboardData requires movable global memory.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        // On success the system owns the memory and it must not be freed here; only a refused
        // block is still ours.
        if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    }
    CloseClipboard();
}

}  // namespace e2e
