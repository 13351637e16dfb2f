#include "win/ShellOpen.h"

#include <shellapi.h>

namespace win {

DWORD OpenWithDefaultProgram(HWND owner, const std::wstring& path) noexcept {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // No error box of the shell's own: the caller tells the user.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = owner;
    info.lpVerb = L"open";
    info.lpFile = path.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info)) {
        const DWORD error = ::GetLastError();
        return error != 0 ? error : ERROR_NO_ASSOCIATION;
    }
    return 0;
}

}  // namespace win
