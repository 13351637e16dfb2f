#include "win/App.h"

#include <new>

namespace win {

int App::Run() noexcept {
    App* const app = s_current;
    if (app == nullptr) {
        return 1;
    }
    const wchar_t* failure = nullptr;
    try {
        // Worked out now, so that a failure reported later needs no memory for the caption.
        AppName();
        app->InitInstance();
        return app->ExitInstance();
    } catch (...) {
        failure = CurrentFailureText();
    }
    ShowAppMessage(nullptr, failure);
    return 1;
}

std::wstring ExecutablePath() {
    // Paths may be up to 32,767 characters long; a result that fills the
    // buffer may have been cut short, so the buffer grows until it does not.
    constexpr std::size_t kLongestPath = 32768;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) {
            return {};
        }
        if (length < size) {
            path.resize(length);
            return path;
        }
        if (path.size() >= kLongestPath) {
            return {};
        }
        path.resize(path.size() * 2);
    }
}

std::wstring AppNameFromPath(std::wstring_view path) {
    if (const auto separator = path.find_last_of(L"\\/"); separator != std::wstring_view::npos) {
        path.remove_prefix(separator + 1);
    }
    if (const auto dot = path.rfind(L'.'); dot != std::wstring_view::npos) {
        path.remove_suffix(path.size() - dot);
    }
    return std::wstring(path);
}

const std::wstring& AppName() {
    static const std::wstring name = AppNameFromPath(ExecutablePath());
    return name;
}

void ShowAppMessage(HWND owner, const wchar_t* text) noexcept {
    const wchar_t* caption = nullptr;
    try {
        caption = AppName().c_str();
    } catch (...) {
        // Without a name the system's own caption will do.
    }
    ::MessageBoxW(owner, text, caption, MB_OK);
}

const wchar_t* CurrentFailureText() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return kOutOfMemoryText;
    } catch (...) {
        return kUnexpectedErrorText;
    }
}

std::wstring LoadStringResource(UINT id) {
    // With a zero length LoadStringW hands out the resource's own read-only
    // text, which is not null-terminated, and returns its length.
    const wchar_t* text = nullptr;
    const int length = ::LoadStringW(ResourceModule(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) {
        return {};
    }
    return std::wstring(text, static_cast<std::size_t>(length));
}

}  // namespace win
