#pragma once
// A menu loaded from the program's resources, destroyed with its owner, and
// the shortcut menu shown from one of its popups.

#include <windows.h>

#include "win/UniqueHandle.h"

namespace win {

struct MenuTraits {
    using Handle = HMENU;
    static constexpr Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle handle) noexcept { ::DestroyMenu(handle); }
};
using UniqueMenu = UniqueHandle<MenuTraits>;

// A menu resource of the program; empty when there is none.
inline UniqueMenu LoadMenuResource(UINT id) noexcept {
    return UniqueMenu(::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id)));
}

// The popup at `position` of a menu; it belongs to the menu.
inline HMENU SubMenu(HMENU menu, int position) noexcept {
    return ::GetSubMenu(menu, position);
}

// Greys or enables the item of command `id`.
inline void EnableMenuCommand(HMENU menu, UINT id, bool enabled) noexcept {
    ::EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// Shows `popup` as a shortcut menu at a screen point and waits until the user
// chooses or dismisses it. Returns the chosen command, 0 for none; the
// command is not sent to the owner (WM_INITMENUPOPUP and the like are).
inline UINT TrackShortcutMenu(HMENU popup, HWND owner, POINT at) noexcept {
    return static_cast<UINT>(
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                         at.x, at.y, 0, owner, nullptr));
}

}  // namespace win
