// Resource ids of Gorvane. Shared by the resource script and the code.
#pragma once

#define IDD_ABOUT_DIALOG    100
#define IDS_ABOUT_MENU_TEXT 101
#define IDD_MAIN_DIALOG     102
#define IDI_APP_ICON        128

#define IDC_PATH_EDIT       1000
#define IDC_OPEN_BUTTON     1001
#define IDC_RECORD_LIST     1002

#define IDM_ABOUT_COMMAND   0x0010
