#pragma once
// A list-view control in report view. Each method is one message to the control.

#include <windows.h>

#include <commctrl.h>

#include <iterator>
#include <string>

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

    // The next selected item after `index` (-1: from the start); -1 when there is none.
    int GetNextSelectedItem(int index) const noexcept {
        return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(index), LVNI_SELECTED));
    }

    // The next item after `index` (-1: from the start) with all of the LVNI_
    // `flags`; -1 when there is none.
    int GetNextItem(int index, UINT flags) const noexcept {
        return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(index), flags));
    }

    // The bounds of a whole item, in the list's client coordinates.
    bool GetItemRect(int index, RECT& bounds) const noexcept {
        bounds = RECT{};
        bounds.left = LVIR_BOUNDS;
        return Send(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&bounds)) != 0;
    }

    // Sets the states chosen by `mask` of item `index`, or of every item with -1.
    bool SetItemState(int index, UINT state, UINT mask) const noexcept {
        LVITEMW item{};
        item.state = state;
        item.stateMask = mask;
        return Send(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) != 0;
    }

    bool SetItemText(int index, int subItem, const wchar_t* text) const noexcept {
        LVITEMW item{};
        item.iSubItem = subItem;
        item.pszText = const_cast<wchar_t*>(text);
        return Send(LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) != 0;
    }

    // Reads many texts in a row: one call of the control's window procedure
    // each, without a message's round trip through the system (under Wine a
    // third of the cost). For the list's own thread only.
    class TextReader {
    public:
        explicit TextReader(const ListView& list) noexcept
            : m_hwnd(list.m_hwnd), m_proc(reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hwnd, GWLP_WNDPROC))) {}

        // Appends the text of one cell to `out`; texts longer than `kLongest`
        // characters are cut there.
        void AppendText(int index, int subItem, std::wstring& out) const {
            wchar_t text[kLongest + 1];
            LVITEMW item{};
            item.iSubItem = subItem;
            item.pszText = text;
            item.cchTextMax = static_cast<int>(std::size(text));
            const LRESULT length = ::CallWindowProcW(m_proc, m_hwnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(index),
                                                     reinterpret_cast<LPARAM>(&item));
            if (length > 0) {
                out.append(item.pszText, static_cast<std::size_t>(length));
            }
        }

        static constexpr int kLongest = 1023;

    private:
        HWND m_hwnd;
        WNDPROC m_proc;
    };

private:
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const noexcept {
        return ::SendMessageW(m_hwnd, message, wParam, lParam);
    }

    HWND m_hwnd = nullptr;
};

}  // namespace win
