#include "export/Console.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "export/Escape.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace exporter {

#ifdef _WIN32

void AppendUtf8(std::string& into, track::TextView text) {
    if (text.empty()) {
        return;
    }
    const auto length = static_cast<int>(text.size());
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return;
    }
    const std::size_t start = into.size();
    into.resize(start + static_cast<std::size_t>(needed));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, into.data() + start, needed, nullptr, nullptr);
}

namespace {

// The console behind a standard handle, or null when it is a file or pipe.
HANDLE ConsoleOf(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_CHAR ||
        !GetConsoleMode(handle, &mode)) {
        return nullptr;
    }
    return handle;
}

}  // namespace

void WriteErrorLine(track::TextView line) {
    if (HANDLE console = ConsoleOf(STD_ERROR_HANDLE)) {
        std::fflush(stderr);
        std::wstring text(line);
        text += L"\r\n";
        DWORD written = 0;
        WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    std::string bytes = ToUtf8(line);
    bytes += '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

track::Text SystemErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    track::Text text;
    if (length != 0 && buffer != nullptr) {
        text.assign(buffer, length);
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        text = L"error " + std::to_wstring(code);
    }
    return text;
}

#else

void AppendUtf8(std::string& into, track::TextView text) {
    AppendValidUtf8(into, text);
}

void WriteErrorLine(track::TextView line) {
    std::string bytes(line);
    bytes += '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

track::Text SystemErrorText(unsigned long code) {
    return std::strerror(static_cast<int>(code));
}

#endif

track::Text ToText(std::uint64_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return track::Text(digits, end);
}

std::string ToUtf8(track::TextView text) {
    std::string bytes;
    AppendUtf8(bytes, text);
    return bytes;
}

void WriteOutText(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

track::Text Joined(std::initializer_list<track::TextView> parts) {
    track::Text text;
    for (const track::TextView part : parts) {
        text += part;
    }
    return text;
}

}  // namespace exporter
