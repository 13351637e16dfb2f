#pragma once
// Opening a document with the program the user has chosen for its type.

#include <windows.h>

#include <string>

namespace win {

// Asks the shell to open `path` with its type's default program (the "open"
// verb). Returns 0 once the program has been started, or the system's error
// code. Does not wait for the program.
DWORD OpenWithDefaultProgram(HWND owner, const std::wstring& path) noexcept;

}  // namespace win
