// sounds.h - the sound bank: wave images held in memory and played from memory.
#pragma once

void app_load_sounds(void);
// Stops any sound still playing and frees the bank.
void app_free_sounds(void);
