#pragma once
// The about box, opened from the main window's system menu.

#include <windows.h>

#include "resource.h"
#include "win/Dialog.h"

// Whether a system command is the about command. The system keeps the low
// four bits of a command id for itself, so they are masked off.
constexpr bool IsAboutCommand(UINT id) noexcept {
    return (id & 0xFFF0) == IDM_ABOUT_COMMAND;
}

class CAboutDlg : public win::Dialog {
public:
    static constexpr UINT IDD = IDD_ABOUT_DIALOG;

    CAboutDlg() noexcept;
};
