#pragma once
// Small helpers around one window: its system menu, its painting and its redrawing.

#include <windows.h>

namespace win {

// A window's own, modifiable copy of its system menu.
class SystemMenu {
public:
    explicit SystemMenu(HWND window) noexcept : m_menu(::GetSystemMenu(window, FALSE)) {}
    explicit operator bool() const noexcept { return m_menu != nullptr; }

    bool AppendSeparator() const noexcept { return ::AppendMenuW(m_menu, MF_SEPARATOR, 0, nullptr) != FALSE; }
    bool AppendString(UINT_PTR id, const wchar_t* text) const noexcept {
        return ::AppendMenuW(m_menu, MF_STRING, id, text) != FALSE;
    }

private:
    HMENU m_menu;  // belongs to the window
};

// Painting of one WM_PAINT: BeginPaint for the object's lifetime.
class PaintDC {
public:
    explicit PaintDC(HWND window) noexcept : m_hwnd(window), m_hdc(::BeginPaint(window, &m_paint)) {}
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    ~PaintDC() { ::EndPaint(m_hwnd, &m_paint); }

    HDC Get() const noexcept { return m_hdc; }

private:
    HWND m_hwnd;
    PAINTSTRUCT m_paint{};
    HDC m_hdc;
};

// Keeps a window from redrawing for the object's lifetime, then has it
// redrawn whole, its children included.
class RedrawSuspended {
public:
    explicit RedrawSuspended(HWND window) noexcept : m_hwnd(window) { ::SendMessageW(m_hwnd, WM_SETREDRAW, FALSE, 0); }
    RedrawSuspended(const RedrawSuspended&) = delete;
    RedrawSuspended& operator=(const RedrawSuspended&) = delete;
    ~RedrawSuspended() {
        ::SendMessageW(m_hwnd, WM_SETREDRAW, TRUE, 0);
        ::RedrawWindow(m_hwnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }

private:
    HWND m_hwnd;
};

// Where an icon goes to sit centred in a client area: (client - icon + 1) / 2
// on each axis, in signed arithmetic that truncates toward zero.
constexpr POINT CenteredIconOrigin(int clientWidth, int clientHeight, int iconWidth, int iconHeight) noexcept {
    return POINT{(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

}  // namespace win
