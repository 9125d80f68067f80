// plugins.h - the plug-in libraries and their bound entry points.
#pragma once

// Loads the plug-in libraries and binds their entry points (before the command line is parsed).
void app_load_plugins(void);
// Initialises the loaded plug-ins for the main window (its creation handler calls this).
void app_init_plugins(void* main_window);
// Calls every initialised plug-in's release entry (the window's destruction handler).
void app_release_plugins(void);
// Frees the plug-in libraries (last step of shutdown).
void app_unload_plugins(void);
