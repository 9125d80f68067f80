// sound_bank.cpp - loading, playing and freeing the twenty wave images of the sound bank.
#include <stdlib.h>
#include <string.h>

#include "shell/os.h"
#include "shell/sounds.h"

SoundBank g_sound_bank;
SoundPlayRecord g_sound_log[SOUND_LOG_SIZE];
int g_sound_log_count;

static const char* const k_sound_files[SOUND_COUNT] = {
    "aircut1.wav", "cutting1.wav", "grinder1.wav", "grinder2.wav", "grindoff.wav",
    "hake.wav",    "hera1.wav",    "hera2.wav",    "heraoku.wav",  "kanoku.wav",
    "paper.wav",   "paperoku.wav", "pi.wav",       "pokin.wav",    "toolchg.wav",
    "press.wav",   "touch.wav",    "welding.wav",  "weldoku.wav",  "workset.wav"};

// Wave files of the bank are short; anything larger is not one of them and is left out.
static const long k_max_sound_bytes = 64L * 1024 * 1024;

const char* app_sound_file_name(int id) {
  return id >= 0 && id < SOUND_COUNT ? k_sound_files[id] : nullptr;
}

// Reads the whole file into a zero-filled block; an empty slot when it cannot be read whole.
static void load_slot(SoundSlot* slot, FILE* f) {
  if (fseek(f, 0, SEEK_END) != 0) return;
  long size = ftell(f);
  if (size <= 0 || size > k_max_sound_bytes || fseek(f, 0, SEEK_SET) != 0) return;
  unsigned char* data = (unsigned char*)calloc(1, (size_t)size);
  if (!data) return;
  if (fread(data, 1, (size_t)size, f) != (size_t)size) {
    free(data);
    return;
  }
  slot->data = data;
  slot->size = (uint32_t)size;
}

static FILE* open_sound_file(const char* name, const char* program_dir) {
  FILE* f = app_os_fopen(name, "rb");
  if (f || !program_dir) return f;
  char path[1024];
  size_t n = strlen(program_dir);
  if (n + strlen(name) + 1 > sizeof path) return nullptr;
  memcpy(path, program_dir, n);
  strcpy(path + n, name);
  return app_os_fopen(path, "rb");
}

int app_load_sounds(int sound_on, const char* program_dir) {
  if (!sound_on) return 0;
  if (g_sound_bank.loaded) return 1;
  g_sound_bank.loaded = 1;
  app_os_prepare_sound();
  for (int id = 0; id < SOUND_COUNT; id++) {
    FILE* f = open_sound_file(k_sound_files[id], program_dir);
    if (!f) continue;
    load_slot(&g_sound_bank.slots[id], f);
    fclose(f);
  }
  return 1;
}

void app_free_sounds(void) {
  // A looping sound plays from its image until stopped: stop it before the image goes.
  app_play_sound(SOUND_NONE, SOUND_STOP);
  if (!g_sound_bank.loaded) return;
  for (SoundSlot& s : g_sound_bank.slots) {
    free(s.data);
    s = SoundSlot{};
  }
  g_sound_bank.loaded = 0;
}

static void record(int id, int mode) {
  g_sound_log[g_sound_log_count % SOUND_LOG_SIZE] = SoundPlayRecord{(int16_t)id, (int16_t)mode};
  g_sound_log_count++;
}

void app_play_sound(int id, int mode) {
  record(mode == SOUND_STOP ? SOUND_NONE : id, mode);
  if (mode == SOUND_STOP) {
    app_os_play_sound(nullptr, 0);
    return;
  }
  if (mode != SOUND_WAIT && mode != SOUND_ONCE && mode != SOUND_LOOP) return;
  if (id == SOUND_SYSTEM_HAND) {
    app_os_play_system_sound("SystemHand");
    return;
  }
  if (id < 0 || id >= SOUND_COUNT || !g_sound_bank.slots[id].data) return;  // a silent slot
  app_os_play_sound(g_sound_bank.slots[id].data, mode);
}
