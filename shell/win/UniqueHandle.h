#pragma once
// One owner for one handle: closed when the owner ends, moved but never copied.
// Each handle kind is one traits line naming its invalid value and its close call.

#include <windows.h>

#include <objbase.h>

#include <utility>

namespace win {

template <typename Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle handle) noexcept : m_handle(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Handle get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != Traits::Invalid(); }

    Handle release() noexcept { return std::exchange(m_handle, Traits::Invalid()); }
    void reset(Handle handle = Traits::Invalid()) noexcept {
        if (const Handle old = std::exchange(m_handle, handle); old != Traits::Invalid()) {
            Traits::Close(old);
        }
    }
    // For calls that hand a new handle back through a pointer: closes the old one first.
    Handle* put() noexcept {
        reset();
        return &m_handle;
    }

private:
    Handle m_handle = Traits::Invalid();
};

// A string the shell allocated for us with CoTaskMemAlloc.
struct CoTaskMemStringTraits {
    using Handle = wchar_t*;
    static constexpr Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle handle) noexcept { ::CoTaskMemFree(handle); }
};
using UniqueCoTaskMemString = UniqueHandle<CoTaskMemStringTraits>;

}  // namespace win
