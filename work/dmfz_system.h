// dmfz_system.h - the system's Compression API (cabinet.dll) in buffer mode, for dmfz.cpp.
//
// dmfz_system_win32.cpp looks the functions up at run time; dmfz_system_posix.cpp has none.
#pragma once
#include <cstddef>
#include <cstdint>

// 1 when cabinet.dll and its six functions exist (looked up afresh, library released again).
int work_system_api_probe(void);
// Compresses (compress 1) or decompresses (0) a whole buffer with LZMS in buffer mode into a
// malloc'd result. 1 done; 0 failed with the system's error in *error; -1 API missing.
int work_system_api_convert(int compress, const void* in, size_t in_size, uint64_t out_hint,
                            void** out, size_t* out_size, int* error);
