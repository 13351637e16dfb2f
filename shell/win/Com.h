#pragma once
// The little of COM that the open-file dialog needs: an owning interface
// pointer and the apartment of the calling thread.

#include <windows.h>

#include <objbase.h>

#include <utility>

namespace win {

// Owns one reference to a COM interface.
template <typename Interface>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(ComPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        reset();
        m_ptr = std::exchange(other.m_ptr, nullptr);
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }

    Interface* get() const noexcept { return m_ptr; }
    Interface* operator->() const noexcept { return m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

    void reset() noexcept {
        if (Interface* old = std::exchange(m_ptr, nullptr)) {
            old->Release();
        }
    }
    // For calls that hand a new reference back through a pointer.
    Interface** put() noexcept {
        reset();
        return &m_ptr;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

private:
    Interface* m_ptr = nullptr;
};

// Joins the calling thread to a single-threaded apartment for this object's
// lifetime. Failing to join is not an error here: whoever needs COM then
// finds it missing and goes without.
class ComApartment {
public:
    ComApartment() noexcept
        : m_result(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (SUCCEEDED(m_result)) {
            ::CoUninitialize();
        }
    }

private:
    HRESULT m_result;
};

}  // namespace win
