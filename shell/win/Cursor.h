#pragma once
// The wait cursor while the program is busy.

#include <windows.h>

namespace win {

// Shows the wait cursor for the object's lifetime, then the cursor that was
// there before (the arrow when there was none). The cursor only changes again when the thread handles mouse
// messages, so it stays while work runs without a message loop.
class WaitCursor {
public:
    WaitCursor() noexcept : m_previous(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {
        if (m_previous == nullptr) {
            m_previous = ::LoadCursorW(nullptr, IDC_ARROW);
        }
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    ~WaitCursor() { ::SetCursor(m_previous); }

    // A pause in the wait, such as a message box that the user must answer:
    // the cursor from before for the pause's lifetime, then the wait cursor
    // again. A pause of no wait (null) does nothing.
    class Pause {
    public:
        explicit Pause(const WaitCursor* wait) noexcept : m_wait(wait) {
            if (m_wait != nullptr) {
                ::SetCursor(m_wait->m_previous);
            }
        }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
        ~Pause() {
            if (m_wait != nullptr) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
            }
        }

    private:
        const WaitCursor* m_wait;
    };

private:
    HCURSOR m_previous;
};

}  // namespace win
