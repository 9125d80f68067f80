// detail_display.h - asks, by [Define] DISPLAY GUIDANCE, whether the view may leave the thinned display.
#pragma once

// 1 when the caller may switch the view to full detail, else 0.
int app_ask_full_detail_display(void* owner);
