// message_box.h - topmost message boxes owned by the main window.
//
// The window side shows them (MessageBoxA with MB_TOPMOST); tests link a recording double.
#pragma once

enum AppBoxKind { APP_BOX_OK = 0, APP_BOX_YESNO = 1, APP_BOX_ERROR = 2 };
enum AppBoxAnswer { APP_ANSWER_OK = 1, APP_ANSWER_YES = 6, APP_ANSWER_NO = 7 };

int app_message_box(void* owner, const char* text, const char* caption, int kind);

// Unattended (batch mode), a box that only tells something is written to the log instead and
// answered OK at once: nobody is there to close it. Questions are still asked.
void app_set_boxes_unattended(int on);
int app_boxes_unattended(void);

// The window that owns the boxes core code shows (the main window once it exists, else null).
void app_set_message_box_owner(void* owner);
void* app_message_box_owner(void);
