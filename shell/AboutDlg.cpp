#include "AboutDlg.h"

// No parent: the about box is owned by the window that is active when it
// opens, and runs on the dialog's default behaviour alone.
CAboutDlg::CAboutDlg() noexcept : win::Dialog(IDD) {}
