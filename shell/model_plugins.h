// model_plugins.h - models loaded and saved by loader and saver plug-ins of foreign formats.
//
//   app_loader_for_path, app_saver_for_path   the plug-in whose suffix list names the file's
//   app_load_model_with_plugin                PARAMETER, STARTPOINT, GETWORKSIZE, the grid, LOADWORK
//   app_save_model_with_plugin                PARAMETER, GETBASICMODEL, GETSAVELEVEL, SAVEWORK
#pragma once

// A load that does not end in MODEL_PLUGIN_DONE leaves the work model as it was (the loader
// fills layers of its own, taken over only after they have been checked), except where said.
enum [[nodiscard]] ModelPluginResult {
  MODEL_PLUGIN_DONE = 1,
  MODEL_PLUGIN_CANCELLED = 0,     // the plug-in declined: nothing changed, nothing to report
  MODEL_PLUGIN_NO_MEMORY = -1,    // no memory for the loader's layers, or for the work grid of
                                  // their size: in the second case there is no model now
  MODEL_PLUGIN_BAD_SIZE = -2,     // the plug-in gave a size no grid can have, or wrote back a
                                  // size its layers do not hold
  MODEL_PLUGIN_NO_BASE = -3,      // the saver saves only with a base model, and none exists
  MODEL_PLUGIN_BAD_DATA = -4      // the loader gave heights that are not numbers: refused as a
                                  // damaged file
};

// Slot of the loader (saver) whose suffix list holds the path's suffix, -1 when none.
int app_loader_for_path(const char* path);
int app_saver_for_path(const char* path);
// Loads path with loader slot into the work model. ModelPluginResult.
ModelPluginResult app_load_model_with_plugin(int slot, const char* path);
// Saves the work model to path with saver slot. ModelPluginResult.
ModelPluginResult app_save_model_with_plugin(int slot, const char* path);
// Gives the command line the loaded plug-ins (loader suffixes, saver slots, modifier slots by
// library name) and the base-model and merge-model loads the loader plug-ins (start-up, right
// after the plug-ins are loaded).
void app_link_command_line_plugins(void);
