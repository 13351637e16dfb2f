/*
 * Asks the platform for the words of an error number, through FormatMessageW on Windows and
 * strerror elsewhere, and joins pieces of text into one.
 */
#include "formats/Text.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace formats {

#ifdef _WIN32

track::Text SystemErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    track::Text text;
    if (length != 0 && buffer != nullptr) {
        text.assign(buffer, length);
        // FormatMessageW allocated this buffer itself, so it is released with LocalFree once its
        // text is copied.
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    // With no message, or a blank one, the number itself becomes the text.
    if (text.empty()) {
        text = L"error " + std::to_wstring(code);
    }
    return text;
}

#else

track::Text SystemErrorText(unsigned long code) {
    return std::strerror(static_cast<int>(code));
}

#endif

track::Text Joined(std::initializer_list<track::TextView> parts) {
    track::Text text;
    for (const track::TextView part : parts) {
        text += part;
    }
    return text;
}

}  // namespace formats
