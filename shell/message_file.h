// message_file.h - the message file paldex.mes and the interface language.
#pragma once

extern int g_english_ui;  // 1 when the message file is present: English texts

// Opens the message file and sets the interface language.
void app_open_message_file(void);
