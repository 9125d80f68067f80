/* resource_ids.h - numbers of the program's resources, shared by the .rc file and the code. */
#pragma once

#define IDS_APP_CLASS 109      /* string: the main window class name "PALDEX" */
#define IDR_MAIN_MENU 109      /* menu of the main window */
#define IDR_ACCELERATORS 109   /* "?" and "/" send IDM_VERSION */
#define IDI_APP 107            /* large and small program icon */
#define IDD_VERSION 103        /* the version and environment dialog */
#define IDC_VERSION_TEXT 1001  /* its text */
#define IDM_VERSION 104        /* command: the version and environment dialog */
#define IDM_EXIT 105           /* command: close the main window */
