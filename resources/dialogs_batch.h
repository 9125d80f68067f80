/* dialogs_batch.h - resource ids of the progress dialog. */
#pragma once
#define IDD_PROGRESS 222        /* the progress display */
#define IDC_PROGRESS_BAR 1037   /* its bar, range 0 to 1001 */
#define IDC_PROGRESS_TEXT 1053  /* its percentage */
