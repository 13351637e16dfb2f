#pragma once
// Driving a running Gorvane from another process, as a user would: its
// windows are found by class and caption, clicks and keys are posted, and the
// list is read back through memory allocated in the program.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Polls until `ready` is true or the time is up; returns the last answer.
bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout = 15s);

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);

struct Column {
    std::wstring heading;
    int width = 0;
    int format = 0;
};

class RemoteList {
public:
    RemoteList(HANDLE process, HWND list) : process_(process), list_(list) {}
    int Count() const;
    std::wstring Text(int item, int subItem) const;
    std::vector<std::wstring> Row(int item) const;
    std::vector<Column> Columns() const;
    DWORD ExtendedStyle() const;
    // Selects rows first to last (inclusive) as a user's click and shift-click
    // would, or clears the selection of them; -1, -1 means every row.
    void Select(int first, int last, bool selected = true) const;
    int SelectedCount() const;

private:
    HANDLE process_;
    HWND list_;
};

// One run of the program under test; ended at the latest by the destructor.
class Program {
public:
    explicit Program(const std::filesystem::path& exe, const std::wstring& arguments = L"");
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    HWND Main() const { return main_; }
    HWND Item(int id) const { return GetDlgItem(main_, id); }
    RemoteList List() const;
    DWORD ProcessId() const { return info_.dwProcessId; }

    // A visible top-level #32770 window of this program with this caption,
    // other than the main window; null when there is none.
    HWND FindDialog(const std::wstring& caption) const;
    HWND WaitForDialog(const std::wstring& caption, std::chrono::milliseconds timeout = 15s) const;
    // A message box owned by the main window.
    HWND FindMessageBox() const;
    HWND WaitForMessageBox(std::chrono::milliseconds timeout = 15s) const;
    // Top-level visible windows of the program other than the main window.
    std::vector<HWND> OtherWindows() const;

    // Clicks the open button and waits for the open-file dialog.
    HWND ClickOpen() const;
    // Chooses files in the open-file dialog: one name, or several in one folder.
    void ChooseFiles(HWND fileDialog, const std::vector<std::filesystem::path>& files) const;
    // Clicks open, chooses, and waits until the program has finished loading
    // (rows grew, a message box showed, or nothing is left to wait for).
    void Open(const std::vector<std::filesystem::path>& files) const;

    // Drops files and folders on the main window, as Explorer does: a
    // WM_DROPFILES whose drop handle lives in the program's memory.
    void Drop(const std::vector<std::filesystem::path>& paths) const;
    // Gives the list the keyboard focus and brings the window to the front,
    // so that typed keys reach the list.
    void FocusList() const;
    // Brings the window to the front and puts the mouse pointer on the list.
    void PointAtList() const;

    // The shortcut menu the program shows, if any (a visible "#32768" window).
    HWND FindPopupMenu() const;
    HWND WaitForPopupMenu(std::chrono::milliseconds timeout = 15s) const;
    // Right-clicks the list at its centre, through the system's input.
    void RightClickList() const;
    // Whether the window's thread is tracking a menu, shown or not (as after
    // F10 alone, which highlights the system menu and takes the next keys).
    bool InMenuMode() const;

    bool WaitForExit(std::chrono::milliseconds timeout = 15s) const;
    bool Running() const;
    // Waits until the program answers messages again.
    void Settle() const;

private:
    PROCESS_INFORMATION info_{};
    HWND main_ = nullptr;
};

// Sets a control's text in another process (WM_SETTEXT is marshalled).
void SetText(HWND window, const std::wstring& text);
// Presses a dialog's button the way the dialog manager would.
void PressButton(HWND dialog, int id);
// A key as the dialog manager sees it: down and up, posted to `window`.
void PostKey(HWND window, UINT key);
// Types a key with Ctrl held, through the system's input (SendInput): to the
// focus of the window in front.
void TypeCtrlKey(UINT key);

// Types a key (down and up) through the system's input, with Shift held if
// asked: to the focus of the window in front, or to a menu being shown.
void TypeKey(UINT key, bool shift = false);

// The clipboard's Unicode text, empty when it holds none. Waits while
// another program holds the clipboard open.
std::wstring ClipboardText();
void SetClipboardText(const std::wstring& text);

}  // namespace e2e
