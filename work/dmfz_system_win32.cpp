// dmfz_system_win32.cpp - the Compression API of cabinet.dll (Windows 8 on), looked up at run
// time so that the program also starts where it is missing (Windows 7, Wine).
#include "work/dmfz_system.h"

#include <windows.h>

#include "shell/os.h"

#include <cstdlib>

namespace {

typedef BOOL(WINAPI* CreateFn)(DWORD algorithm, void* routines, HANDLE* handle);
typedef BOOL(WINAPI* ConvertFn)(HANDLE handle, const void* in, SIZE_T in_size, void* out,
                                SIZE_T out_size, SIZE_T* done);
typedef BOOL(WINAPI* CloseFn)(HANDLE handle);

const DWORD COMPRESS_ALGORITHM_LZMS = 5;

struct ApiSide {
  const char *create, *convert, *close;
};
const ApiSide API_COMPRESS = {"CreateCompressor", "Compress", "CloseCompressor"};
const ApiSide API_DECOMPRESS = {"CreateDecompressor", "Decompress", "CloseDecompressor"};

}  // namespace

// cabinet.dll comes from the system folder only: by its bare name the program's folder, the
// current folder and PATH would be searched too.
static HMODULE open_cabinet(void) { return (HMODULE)app_os_load_system_library("cabinet.dll"); }

int work_system_api_probe(void) {
  HMODULE lib = open_cabinet();
  if (!lib) return 0;
  const ApiSide* sides[2] = {&API_COMPRESS, &API_DECOMPRESS};
  int found = 1;
  for (const ApiSide* s : sides)
    if (!GetProcAddress(lib, s->create) || !GetProcAddress(lib, s->convert) ||
        !GetProcAddress(lib, s->close))
      found = 0;
  FreeLibrary(lib);
  return found;
}

int work_system_api_convert(int compress, const void* in, size_t in_size, uint64_t out_hint,
                            void** out, size_t* out_size, int* error) {
  const ApiSide* s = compress ? &API_COMPRESS : &API_DECOMPRESS;
  *out = nullptr;
  *error = 0;
  HMODULE lib = open_cabinet();
  if (!lib) return -1;
  CreateFn create = (CreateFn)(void*)GetProcAddress(lib, s->create);
  ConvertFn convert = (ConvertFn)(void*)GetProcAddress(lib, s->convert);
  CloseFn close = (CloseFn)(void*)GetProcAddress(lib, s->close);
  if (!create || !convert || !close) {
    FreeLibrary(lib);
    return -1;
  }
  HANDLE h = nullptr;
  int rc = 0;
  if (create(COMPRESS_ALGORITHM_LZMS, nullptr, &h)) {
    // Asked with no buffer first: the needed size comes back with the insufficient-buffer error.
    SIZE_T need = 0;
    BOOL ok = convert(h, in, in_size, nullptr, 0, &need);
    if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER && need > 0) {
      void* buffer = malloc(need);
      SIZE_T done = 0;
      if (!buffer) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
      } else if (convert(h, in, in_size, buffer, need, &done)) {
        *out = buffer;
        *out_size = done;
        rc = 1;
      } else {
        *error = (int)GetLastError();
        free(buffer);
      }
    } else if (ok && !compress && need == 0) {
      *out = malloc(1);  // an empty result
      *out_size = 0;
      rc = *out ? 1 : 0;
    } else {
      *error = (int)GetLastError();
    }
    close(h);
  } else {
    *error = (int)GetLastError();
  }
  FreeLibrary(lib);
  (void)out_hint;
  return rc;
}
