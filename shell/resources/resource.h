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

// The record table's context menu and its commands.
#define IDR_RECORD_MENU     200
#define IDM_COPY            0x8001
#define IDM_SELECT_ALL      0x8002
#define IDM_SAVE_AS         0x8003
#define IDM_SHOW_ON_MAP     0x8004

// Texts of the save-file dialog and of the commands' messages.
#define IDS_SAVE_TITLE          208
#define IDS_TYPE_CSV            209
#define IDS_TYPE_TSV            210
#define IDS_TYPE_GPX            211
#define IDS_TYPE_KML            212
#define IDS_TYPE_GEOJSON        213
#define IDS_TYPE_REPORT         214
#define IDS_TYPE_TRIPS          215
#define IDS_TYPE_FUEL           216
#define IDS_FILE_CHANGED        217
#define IDS_WRITE_FAILED        218
#define IDS_SAVE_OVER_TRACK     219
#define IDS_OPEN_PAGE_FAILED    220
#define IDS_TYPE_XLSX           221
