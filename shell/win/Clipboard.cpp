#include "win/Clipboard.h"

#include <cstring>
#include <new>

#include "win/UniqueHandle.h"

namespace win {

namespace {

struct GlobalMemoryTraits {
    using Handle = HGLOBAL;
    static constexpr Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle handle) noexcept { ::GlobalFree(handle); }
};
using UniqueGlobalMemory = UniqueHandle<GlobalMemoryTraits>;

// The clipboard, open for the object's lifetime.
class OpenClipboard {
public:
    explicit OpenClipboard(HWND owner) noexcept : m_open(::OpenClipboard(owner) != FALSE) {}
    OpenClipboard(const OpenClipboard&) = delete;
    OpenClipboard& operator=(const OpenClipboard&) = delete;
    ~OpenClipboard() {
        if (m_open) {
            ::CloseClipboard();
        }
    }
    explicit operator bool() const noexcept { return m_open; }

private:
    bool m_open;
};

}  // namespace

bool SetClipboardText(HWND owner, std::wstring_view text) {
    // The text goes into memory of its own, with its null, before the
    // clipboard is touched: a failure here leaves the clipboard as it was.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    UniqueGlobalMemory memory(::GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory) {
        throw std::bad_alloc();
    }
    void* const locked = ::GlobalLock(memory.get());
    if (locked == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(locked, text.data(), text.size() * sizeof(wchar_t));
    static_cast<wchar_t*>(locked)[text.size()] = L'\0';
    ::GlobalUnlock(memory.get());

    const OpenClipboard clipboard(owner);
    if (!clipboard || !::EmptyClipboard()) {
        return false;
    }
    if (::SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) {
        return false;
    }
    memory.release();  // the clipboard's now
    return true;
}

}  // namespace win
