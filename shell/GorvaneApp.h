#pragma once
// The application: prepares the system and runs the main window.

#include <windows.h>

#include "win/App.h"

class CGorvaneApp final : public win::App {
public:
    // Runs the main window modally; FALSE once it has closed, which ends the program.
    BOOL InitInstance() override;
};

extern CGorvaneApp theApp;
