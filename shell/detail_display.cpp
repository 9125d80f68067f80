// detail_display.cpp - the question whether to leave the thinned display.
#include "shell/detail_display.h"

#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/settings.h"

// Turns the display guidance setting into a yes or no: 0 refuses and values other than 1 agree,
// both silently, while 1 puts the question to the user.
int app_ask_full_detail_display(void* owner) {
  if (g_settings.display_guidance == 0) return 0;
  if (g_settings.display_guidance != 1) return 1;
  int answer = g_english_ui
                   ? app_message_box(owner, "Detail Display?", "Skip Displaying", APP_BOX_YESNO)
                   : app_message_box(owner, "精度を上げても良いですか？", "現在表示が間引かれています",
                                     APP_BOX_YESNO);
  // Any answer other than Yes counts as a refusal.
  return answer == APP_ANSWER_YES ? 1 : 0;
}
