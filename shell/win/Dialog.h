#pragma once
// A modal dialog built from a dialog template, with a message map per class.
//
// Each class that handles messages lists them in a map of its own, which
// names its base class's map; a message is looked up from the most derived
// map down, and one that no map lists gets the system's default dialog
// handling. Handlers are typed: the map entry for a message takes only a
// handler of that message's signature.
//
//     const win::MessageMap& CMyDlg::ClassMessageMap() noexcept {
//         static constexpr win::MessageEntry entries[] = {
//             win::OnMessage<WM_PAINT, &CMyDlg::OnPaint>(),
//             win::OnCommand<BN_CLICKED, IDC_GO, &CMyDlg::OnBnClickedGo>(),
//             win::OnNotify<LVN_KEYDOWN, IDC_ITEMS, &CMyDlg::OnLvnKeydownItems>(),
//         };
//         static constexpr win::MessageMap map{&win::Dialog::ClassMessageMap, entries};
//         return map;
//     }

#include <windows.h>

#include <shellapi.h>

#include <span>
#include <type_traits>

#include "win/ListView.h"

namespace win {

class Dialog;

// One message that a class handles, and the call that hands it to the handler.
struct MessageEntry {
    UINT message;
    bool fromControl;  // a WM_COMMAND or WM_NOTIFY from control `id` with notification `code` only
    UINT code;
    UINT id;
    LRESULT (*call)(Dialog& dialog, WPARAM wParam, LPARAM lParam);
};

struct MessageMap {
    const MessageMap& (*base)() noexcept;  // the base class's map; null for the last
    std::span<const MessageEntry> entries;
};

// How the parameters of one message reach its handler, and the handler's
// result the message's result.
template <UINT Message>
struct MessageCracker;

template <>
struct MessageCracker<WM_SYSCOMMAND> {
    template <typename T>
    static LRESULT Call(T& window, void (T::*handler)(UINT id, LPARAM lParam), WPARAM wParam, LPARAM lParam) {
        (window.*handler)(static_cast<UINT>(wParam), lParam);
        return 0;
    }
};

template <>
struct MessageCracker<WM_PAINT> {
    template <typename T>
    static LRESULT Call(T& window, void (T::*handler)(), WPARAM, LPARAM) {
        (window.*handler)();
        return 0;
    }
};

template <>
struct MessageCracker<WM_QUERYDRAGICON> {
    template <typename T>
    static LRESULT Call(T& window, HCURSOR (T::*handler)(), WPARAM, LPARAM) {
        return reinterpret_cast<LRESULT>((window.*handler)());
    }
};

template <>
struct MessageCracker<WM_DROPFILES> {
    template <typename T>
    static LRESULT Call(T& window, void (T::*handler)(HDROP drop), WPARAM wParam, LPARAM) {
        (window.*handler)(reinterpret_cast<HDROP>(wParam));
        return 0;
    }
};

// The window that was clicked (or had the focus when the keyboard asked), and
// where: screen coordinates, or -1, -1 when the keyboard asked (Shift+F10,
// the menu key).
template <>
struct MessageCracker<WM_CONTEXTMENU> {
    template <typename T>
    static LRESULT Call(T& window, void (T::*handler)(HWND target, POINT at), WPARAM wParam, LPARAM lParam) {
        (window.*handler)(reinterpret_cast<HWND>(wParam),
                          POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    }
};

namespace detail {
template <typename MemberPointer>
struct MemberClass;
template <typename Class, typename Member>
struct MemberClass<Member Class::*> {
    using Type = Class;
};
template <auto Handler>
using HandlerClass = typename MemberClass<decltype(Handler)>::Type;

template <typename T, typename Header>
void CallNotifyHandler(T& window, void (T::*handler)(const Header&), LPARAM lParam) {
    static_assert(std::is_standard_layout_v<Header>, "a notification's structure");
    (window.*handler)(*reinterpret_cast<const Header*>(lParam));
}
}  // namespace detail

// The entry for a message, handled by the member function `Handler`.
template <UINT Message, auto Handler>
constexpr MessageEntry OnMessage() noexcept {
    using T = detail::HandlerClass<Handler>;
    static_assert(std::is_base_of_v<Dialog, T>, "the handler must belong to a dialog class");
    return {Message, false, 0, 0, [](Dialog& dialog, WPARAM wParam, LPARAM lParam) -> LRESULT {
                return MessageCracker<Message>::Call(static_cast<T&>(dialog), Handler, wParam, lParam);
            }};
}

// The entry for notification `Code` of control `Id` (WM_COMMAND), handled by
// `void Handler()`.
template <WORD Code, WORD Id, auto Handler>
constexpr MessageEntry OnCommand() noexcept {
    using T = detail::HandlerClass<Handler>;
    static_assert(std::is_base_of_v<Dialog, T>, "the handler must belong to a dialog class");
    static_assert(std::is_invocable_r_v<void, decltype(Handler), T&>, "a command handler takes nothing");
    return {WM_COMMAND, true, Code, Id, [](Dialog& dialog, WPARAM, LPARAM) -> LRESULT {
                (static_cast<T&>(dialog).*Handler)();
                return 0;
            }};
}

// The entry for notification `Code` of control `Id` (WM_NOTIFY), handled by
// `void Handler(const Header&)`, where Header is the notification's structure
// (NMHDR or one that begins with it). The notification's result is 0.
template <UINT Code, UINT Id, auto Handler>
constexpr MessageEntry OnNotify() noexcept {
    using T = detail::HandlerClass<Handler>;
    static_assert(std::is_base_of_v<Dialog, T>, "the handler must belong to a dialog class");
    return {WM_NOTIFY, true, Code, Id, [](Dialog& dialog, WPARAM, LPARAM lParam) -> LRESULT {
                detail::CallNotifyHandler(static_cast<T&>(dialog), Handler, lParam);
                return 0;
            }};
}

// What DoDataExchange works on: the dialog's window.
class DataExchange {
public:
    explicit DataExchange(HWND dialog) noexcept : m_dialog(dialog) {}
    HWND DialogHandle() const noexcept { return m_dialog; }

private:
    HWND m_dialog;
};

// Attaches `list` to the dialog's control `id`.
inline void DdxControl(DataExchange& dx, int id, ListView& list) noexcept {
    list.Attach(::GetDlgItem(dx.DialogHandle(), id));
}

class Dialog {
public:
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    virtual ~Dialog() = default;

    // Creates the dialog from its template and runs it until it ends. The
    // owner is the parent given at construction or, without one, the
    // thread's active window, which stays disabled meanwhile. Returns the
    // value given to EndDialog, or -1 when the dialog cannot be created.
    INT_PTR DoModal();

    // The dialog's window while it runs; null otherwise.
    HWND Handle() const noexcept { return m_hwnd; }

protected:
    explicit Dialog(UINT templateId, HWND parent = nullptr) noexcept : m_templateId(templateId), m_parent(parent) {}

    // Called once the window and its controls exist, before the window
    // shows. Runs the data exchange. TRUE gives the focus to the first tab stop.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(DataExchange&) {}

    // This class's map: OK and Cancel end the dialog.
    static const MessageMap& ClassMessageMap() noexcept;
    virtual const MessageMap& GetMessageMap() const noexcept { return ClassMessageMap(); }

    // Called by a handler: the message it is handling gets the system's
    // default handling too, once the handler returns.
    void UseDefaultHandling() noexcept { m_useDefault = true; }

    void OnOK() noexcept { EndDialog(IDOK); }
    void OnCancel() noexcept { EndDialog(IDCANCEL); }
    void EndDialog(INT_PTR result) noexcept { ::EndDialog(m_hwnd, result); }

    void SetIcon(HICON icon, bool big) noexcept {
        ::SendMessageW(m_hwnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }

    // A message box owned by this dialog, captioned with the application's name.
    void AppMessageBox(const wchar_t* text) const noexcept;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(const MessageEntry& entry, UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_templateId;
    HWND m_parent;
    HWND m_hwnd = nullptr;
    bool m_useDefault = false;
};

}  // namespace win
