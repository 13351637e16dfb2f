#include "win/Dialog.h"

#include <utility>

#include "win/App.h"

namespace win {

namespace {

// Messages whose result a dialog procedure returns itself instead of
// leaving it in DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) noexcept {
    switch (message) {
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_VKEYTOITEM:
        return true;
    default:
        return false;
    }
}

bool Matches(const MessageEntry& entry, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (entry.message != message) {
        return false;
    }
    if (!entry.fromControl) {
        return true;
    }
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        return header != nullptr && header->code == entry.code && header->idFrom == entry.id;
    }
    return HIWORD(wParam) == entry.code && LOWORD(wParam) == entry.id;
}

}  // namespace

INT_PTR Dialog::DoModal() {
    const HWND owner = m_parent != nullptr ? m_parent : ::GetActiveWindow();
    return ::DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(m_templateId), owner, &Dialog::DialogProc,
                             reinterpret_cast<LPARAM>(this));
}

BOOL Dialog::OnInitDialog() {
    DataExchange dx(m_hwnd);
    DoDataExchange(dx);
    return TRUE;
}

const MessageMap& Dialog::ClassMessageMap() noexcept {
    static constexpr MessageEntry entries[] = {
        OnCommand<BN_CLICKED, IDOK, &Dialog::OnOK>(),
        OnCommand<BN_CLICKED, IDCANCEL, &Dialog::OnCancel>(),
    };
    static constexpr MessageMap map{nullptr, entries};
    return map;
}

void Dialog::AppMessageBox(const wchar_t* text) const noexcept {
    ShowAppMessage(m_hwnd, text);
}

INT_PTR CALLBACK Dialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    Dialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lParam);
        self->m_hwnd = hwnd;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Dialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    if (self == nullptr) {
        return FALSE;  // a message before WM_INITDIALOG
    }
    if (message == WM_NCDESTROY) {
        self->m_hwnd = nullptr;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        return FALSE;
    }

    // No exception may leave for the system. One that reaches here is
    // reported once it is gone, so that the message box's own loop runs
    // with nothing pending; the window stays open.
    const wchar_t* failure = nullptr;
    try {
        return self->HandleMessage(message, wParam, lParam);
    } catch (...) {
        failure = CurrentFailureText();
    }
    if (message == WM_PAINT) {
        ::ValidateRect(hwnd, nullptr);  // or the failed painting would be asked for again at once
    }
    ShowAppMessage(hwnd, failure);
    if (ReturnsResultDirectly(message)) {
        return message == WM_INITDIALOG ? TRUE : 0;
    }
    ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
    return TRUE;
}

INT_PTR Dialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        return OnInitDialog();
    }
    for (const MessageMap* map = &GetMessageMap(); map != nullptr; map = map->base ? &map->base() : nullptr) {
        for (const MessageEntry& entry : map->entries) {
            if (Matches(entry, message, wParam, lParam)) {
                return Dispatch(entry, message, wParam, lParam);
            }
        }
    }
    return FALSE;
}

INT_PTR Dialog::Dispatch(const MessageEntry& entry, UINT message, WPARAM wParam, LPARAM lParam) {
    // A handler may run a modal loop that brings other messages here first,
    // so the flag of the message in hand is kept aside and restored.
    struct RestoreFlag {
        bool& flag;
        bool outer;
        ~RestoreFlag() { flag = outer; }
    } restore{m_useDefault, std::exchange(m_useDefault, false)};

    const LRESULT result = entry.call(*this, wParam, lParam);
    if (m_useDefault) {
        return FALSE;
    }
    if (ReturnsResultDirectly(message)) {
        return static_cast<INT_PTR>(result);
    }
    ::SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

}  // namespace win
