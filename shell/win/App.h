#pragma once
// The application object and what belongs to the whole program: its name,
// its resources and the reporting of failures that reach a message boundary.

#include <windows.h>

#include <string>
#include <string_view>

namespace win {

// The one application object of the program. Defining a global object of a
// class derived from App is all a program does to be started: the entry
// point finds it and calls its InitInstance.
class App {
public:
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The application object, or null when the program defines none.
    static App* Current() noexcept { return s_current; }

    // Runs the program on the application object: InitInstance, then
    // ExitInstance, whose result is the exit status. This layer has no
    // message loop of its own, so the program's work is done inside
    // InitInstance (in its modal dialogs) whatever it returns.
    static int Run() noexcept;

    virtual BOOL InitInstance() = 0;
    virtual int ExitInstance() { return 0; }

protected:
    App() noexcept { s_current = this; }
    virtual ~App() { s_current = nullptr; }

private:
    inline static App* s_current = nullptr;
};

// The module that holds the program's resources: the executable itself.
inline HINSTANCE ResourceModule() noexcept { return ::GetModuleHandleW(nullptr); }

// The full path of the running executable, of any length; empty if it
// cannot be had.
std::wstring ExecutablePath();

// The file name of a path without its directory and its extension.
std::wstring AppNameFromPath(std::wstring_view path);

// The application's name: the running executable's file name without its
// extension. Worked out once, on first use.
const std::wstring& AppName();

// A modal message box owned by `owner`, captioned with the application's
// name, with a single OK button and no icon.
void ShowAppMessage(HWND owner, const wchar_t* text) noexcept;

// The failures that reach a message boundary, in the user's words.
inline constexpr const wchar_t* kOutOfMemoryText = L"内存不足。";
inline constexpr const wchar_t* kUnexpectedErrorText = L"发生了意外错误。";

// Inside a catch block: the text that reports the exception being handled.
const wchar_t* CurrentFailureText() noexcept;

// The text of a string resource of the program; empty when there is none.
std::wstring LoadStringResource(UINT id);

}  // namespace win
