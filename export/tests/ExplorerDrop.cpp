// Starts a script the way Explorer does when files are dropped onto it:
//     cmd.exe /c ""SCRIPT" PATH PATH ..."
// with quotes only around the paths that hold a space, and waits for it.
// Usage: explorer_drop SCRIPT PATH...   Exit status: the script's.

#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fputws(L"usage: explorer_drop SCRIPT PATH...\n", stderr);
        return 2;
    }
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
    std::wstring line = L"\"" + cmd + L"\" /c \"\"" + argv[1] + L"\"";
    for (int i = 2; i < argc; ++i) {
        const std::wstring path = argv[i];
        line += path.find(L' ') == std::wstring::npos ? L" " + path : L" \"" + path + L"\"";
    }
    line += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fwprintf(stderr, L"explorer_drop: cannot start cmd.exe (%lu)\n", GetLastError());
        return 3;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
