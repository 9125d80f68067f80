// dmfz_system_posix.cpp - no Compression API outside Windows: the container code is our own.
#include "work/dmfz_system.h"

int work_system_api_probe(void) { return 0; }

int work_system_api_convert(int compress, const void* in, size_t in_size, uint64_t out_hint,
                            void** out, size_t* out_size, int* error) {
  return -1;
}
