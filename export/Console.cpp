/*
 * Sends text to the standard streams and detects a terminal behind them. Windows asks ConsoleOf
 * about the handle, while other systems use isatty and pass the line's bytes on unchanged. Each
 * write is flushed at once.
 */
#include "export/Console.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace exporter {

#ifdef _WIN32

namespace {

// The console behind a standard handle, or null when it is a file or pipe.
HANDLE ConsoleOf(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    // A character device need not be a console: NUL is one too. GetConsoleMode succeeds only for a
    // real console.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_CHAR ||
        !GetConsoleMode(handle, &mode)) {
        return nullptr;
    }
    return handle;
}

}  // namespace

bool OutputIsTerminal() {
    return ConsoleOf(STD_OUTPUT_HANDLE) != nullptr;
}

void WriteErrorLine(track::TextView line) {
    if (HANDLE console = ConsoleOf(STD_ERROR_HANDLE)) {
        // WriteConsoleW bypasses stdio, so text still buffered in stderr must go out first to keep
        // its order.
        std::fflush(stderr);
        std::wstring text(line);
        text += L"\r\n";
        DWORD written = 0;
        WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    std::string bytes = track::ToUtf8(line);
    bytes += '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

#else

bool OutputIsTerminal() {
    return isatty(fileno(stdout)) != 0;
}

void WriteErrorLine(track::TextView line) {
    std::string bytes(line);
    bytes += '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

#endif

void WriteOutText(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace exporter
