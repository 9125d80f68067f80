// view_settings.h - the display settings handed to the view.
#pragma once

// Colours, colour mode and tool display switch into g_view_options.
void app_apply_view_settings(void);
