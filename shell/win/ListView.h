#pragma once
// A list-view control in report view. Each method is one message to the control.

#include <windows.h>

#include <commctrl.h>

namespace win {

class ListView {
public:
    void Attach(HWND list) noexcept { m_hwnd = list; }
    HWND Handle() const noexcept { return m_hwnd; }

    int GetItemCount() const noexcept { return static_cast<int>(Send(LVM_GETITEMCOUNT, 0, 0)); }

    // Sets the extended styles chosen by `mask`; a mask of 0 replaces them all.
    DWORD SetExtendedStyle(DWORD style, DWORD mask = 0) const noexcept {
        return static_cast<DWORD>(Send(LVM_SETEXTENDEDLISTVIEWSTYLE, mask, static_cast<LPARAM>(style)));
    }

    // Inserts a column at `index`; a sub-item of -1 leaves the column its own.
    // Returns the new column's index, or -1.
    int InsertColumn(int index, const wchar_t* heading, int format, int width, int subItem = -1) const noexcept {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.fmt = format;
        column.cx = width;
        column.pszText = const_cast<wchar_t*>(heading);
        if (subItem != -1) {
            column.mask |= LVCF_SUBITEM;
            column.iSubItem = subItem;
        }
        return static_cast<int>(Send(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
    }

    // Inserts an item with only its text given. Returns its index, or -1.
    int InsertItem(int index, const wchar_t* text) const noexcept {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.pszText = const_cast<wchar_t*>(text);
        return static_cast<int>(Send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }

    bool SetItemText(int index, int subItem, const wchar_t* text) const noexcept {
        LVITEMW item{};
        item.iSubItem = subItem;
        item.pszText = const_cast<wchar_t*>(text);
        return Send(LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) != 0;
    }

private:
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const noexcept {
        return ::SendMessageW(m_hwnd, message, wParam, lParam);
    }

    HWND m_hwnd = nullptr;
};

}  // namespace win
