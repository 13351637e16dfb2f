#include "GorvaneApp.h"

#include <commctrl.h>

#include "GorvaneDlg.h"
#include "win/Com.h"

CGorvaneApp theApp;

BOOL CGorvaneApp::InitInstance() {
    // The common control classes, the list view among them, before any window exists.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);

    // The open-file dialog is a COM object.
    const win::ComApartment com;

    // After a crash, a hang or an update the system may start the program
    // again; it reads no command line, so a restart is a fresh start.
    ::RegisterApplicationRestart(nullptr, 0);

    CGorvaneDlg dlg;
    dlg.DoModal();
    return FALSE;
}
