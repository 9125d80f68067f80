// test_plugin.cpp - a plug-in library for the tests: every entry records its call in the log
// file named by PDT_LOG ("<library> <ENTRY> <values>" per line) and answers what the variable
// PDT_<library>_<ENTRY> says (a number, or a text for the text entries); PDT_<library>_<ENTRY>_CHDIR
// makes the entry move the process's current directory.
//
// Built once per variant: one kind (PDT_READER, PDT_SIM, PDT_LOADER, PDT_MOD, PDT_SAVER,
// PDT_NCCOM, PDT_EDITOR, PDT_SYNC) and its export form: plain names, every name with a leading
// underscore (PDT_UNDERSCORE), only the probe with one (PDT_MIXED), no probe at all (PDT_NO_PROBE),
// or only the probe and the required entries (PDT_MINIMAL).
//
// The reader delivers the moves of a path file, one per line:
//   line kind x y z cx cy cz plane feed type
// and then the end; with PDT_<library>_PDREADPATH_ENDLESS it never ends: after the file's moves
// it goes on with feed moves to and fro along Y 10 at Z 9 for ever (unrecorded). Its block total
// is the file's line count unless PDT_<library>_PDREADTOTALBLOCK says another.
// The simulator cuts: every step lowers the cell nearest its end point to the end's Z.
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#define PDT_EXPORT extern "C" __declspec(dllexport)
#else
#include <dlfcn.h>
#include <unistd.h>
#define PDT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#define PDT_CAT(a, b) a##b
#ifdef PDT_UNDERSCORE
#define NAME(x) PDT_CAT(_, x)
#else
#define NAME(x) x
#endif
#if defined(PDT_UNDERSCORE) || defined(PDT_MIXED)
#define PROBE(x) PDT_CAT(_, x)
#else
#define PROBE(x) x
#endif

static char g_module[64];

static const char* module_name(void) {
  if (g_module[0]) return g_module;
  char path[1024] = "";
#ifdef _WIN32
  HMODULE h = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     (LPCSTR)&module_name, &h);
  GetModuleFileNameA(h, path, sizeof path);
#else
  Dl_info info;
  if (dladdr((void*)&module_name, &info) && info.dli_fname) snprintf(path, sizeof path, "%s", info.dli_fname);
#endif
  const char* base = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/') base = p + 1;
  size_t n = 0;
  for (; base[n] && base[n] != '.' && n + 1 < sizeof g_module; n++) {
    char c = base[n];
    g_module[n] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
  }
  g_module[n] = 0;
  return g_module;
}

// PDT_<library>_<ENTRY>_CHDIR names a folder the entry makes the process's current directory,
// as plug-ins that move to the folder of the file they read do.
static void move_current_directory(const char* entry) {
  char key[160];
  snprintf(key, sizeof key, "PDT_%s_%s_CHDIR", module_name(), entry);
  const char* dir = getenv(key);
  if (!dir) return;
#ifdef _WIN32
  SetCurrentDirectoryA(dir);
#else
  if (chdir(dir) != 0) return;
#endif
}

static void record(const char* entry, const char* fmt = "", ...) __attribute__((format(printf, 2, 3)));
static void record(const char* entry, const char* fmt, ...) {
  move_current_directory(entry);
  const char* path = getenv("PDT_LOG");
  if (!path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  fprintf(f, "%s %s", module_name(), entry);
  if (fmt[0]) {
    fputc(' ', f);
    va_list ap;
    va_start(ap, fmt);
    vfprintf(f, fmt, ap);
    va_end(ap);
  }
  fputc('\n', f);
  fclose(f);
}

// The answer configured for an entry, or null (also when the key would not fit: a cut key would
// read another entry's answer).
static const char* answer(const char* entry) {
  char key[128];
  int n = snprintf(key, sizeof key, "PDT_%s_%s", module_name(), entry);
  if (n < 0 || (size_t)n >= sizeof key) return nullptr;
  return getenv(key);
}
static int answer_int(const char* entry, int def) {
  const char* a = answer(entry);
  return a ? atoi(a) : def;
}
// Copies the configured text (or def) into out, up to n bytes without a terminator when the
// text is as long: the caller must bound what a plug-in writes.
static void answer_text(const char* entry, const char* def, char* out, size_t n) {
  const char* a = answer(entry);
  if (!a) a = def;
  size_t len = strlen(a);
  if (len >= n) {
    memcpy(out, a, n);
    return;
  }
  memcpy(out, a, len + 1);
}

// A height named by an answer: "nan", "inf" and "-inf" by name (not every C library's strtod
// reads them), any other text as a number.
static float height_value(const char* text) {
  if (!strcmp(text, "nan")) return NAN;
  if (!strcmp(text, "inf")) return INFINITY;
  if (!strcmp(text, "-inf")) return -INFINITY;
  return (float)atof(text);
}

// <ENTRY>_BAD=<height>: the last cell of the layer gets that height (a plug-in that hands back
// a NaN or an infinite height).
static void spoil_last_height(const char* entry, float* heights, long cells) {
  char key[64];
  snprintf(key, sizeof key, "%s_BAD", entry);
  const char* a = answer(key);
  if (a && heights && cells > 0) heights[cells - 1] = height_value(a);
}

#define OK_ENTRY(fn, name)                  \
  PDT_EXPORT void fn(int32_t* ok) {         \
    record(name, "%d", *ok);                \
    *ok = answer_int(name, 1);              \
  }
#define VOID_ENTRY(fn, name) \
  PDT_EXPORT void fn(void) { record(name); }
#define KIND_TEXT_ENTRY(fn, name, def)                     \
  PDT_EXPORT void fn(int32_t* english, char* text) {       \
    record(name, "%d", *english);                          \
    answer_text(name, def, text, 50);                      \
  }
#define SUFFIX_ENTRY(fn, name, def)      \
  PDT_EXPORT void fn(char* suffix) {     \
    record(name);                        \
    answer_text(name, def, suffix, 10);  \
  }

// ---------------------------------------------------------------- reader
#ifdef PDT_READER
static FILE* g_path_file;

#ifndef PDT_NO_PROBE
SUFFIX_ENTRY(PROBE(PDREADSUFFIX), "PDREADSUFFIX", ".pth")
#endif
KIND_TEXT_ENTRY(NAME(PDREADKIND), "PDREADKIND", "Test paths")
PDT_EXPORT void NAME(PDREADPATH)(int32_t* line, int32_t* kind, void* area, double* end, double* centre,
                                int32_t* plane, double* feed, void* rec, int32_t* type, int32_t* more) {
  char text[512];
  *more = 0;
  if (!g_path_file || !fgets(text, sizeof text, g_path_file)) {
    if (answer("PDREADPATH_ENDLESS")) {
      static int to_and_fro;
      to_and_fro = !to_and_fro;
      *line = 0;
      *kind = 1;
      end[0] = to_and_fro ? 90.0 : 10.0, end[1] = 10.0, end[2] = 9.0;
      *plane = 17;
      *feed = 300.0;
      *type = 0;
      *more = 1;
      return;
    }
    record("PDREADPATH", "end");
    return;
  }
  int l = 0, k = 0, p = 17, t = 0;
  double e[3] = {0, 0, 0}, c[3] = {0, 0, 0}, fd = 0;
  sscanf(text, "%d %d %lf %lf %lf %lf %lf %lf %d %lf %d", &l, &k, &e[0], &e[1], &e[2], &c[0], &c[1], &c[2], &p,
         &fd, &t);
  *line = l;
  *kind = k;
  memcpy(end, e, sizeof e);
  memcpy(centre, c, sizeof c);
  *plane = p;
  *feed = fd;
  *type = t;
  snprintf((char*)rec, 800, "rec%d", l);
  *more = 1;
  record("PDREADPATH", "%d %d", l, k);
}
#ifndef PDT_MINIMAL
OK_ENTRY(NAME(PDREADINIT), "PDREADINIT")
PDT_EXPORT void NAME(PDREADPATHCOLOR)(int32_t* count, uint32_t* colours) {
  record("PDREADPATHCOLOR");
  int n = answer_int("PDREADPATHCOLOR", 2);
  *count = n;
  for (int i = 0; i < n && i < 10; i++) colours[i] = 0x010101u * (uint32_t)(i + 1);
}
PDT_EXPORT void NAME(PDREADTOTALBLOCK)(char* path, int32_t* total) {
  record("PDREADTOTALBLOCK", "%s", path);
  int lines = 0;
  if (FILE* f = fopen(path, "r")) {
    for (int c; (c = fgetc(f)) != EOF;) lines += c == '\n';
    fclose(f);
  }
  *total = answer_int("PDREADTOTALBLOCK", lines);
}
PDT_EXPORT void NAME(PDREADOPEN)(char* path) {
  record("PDREADOPEN", "%s", path);
  if (g_path_file) fclose(g_path_file);
  g_path_file = fopen(path, "r");
}
PDT_EXPORT void NAME(PDREADTOOL)(int32_t* code, float* d, float* rp, float* e, float* f, float* bp, float* sp,
                                float* xp, float* h, char* name, float* shift, int32_t* pen) {
  record("PDREADTOOL", "%d", (int)name[0]);
  const char* a = answer("PDREADTOOL");  // "code d r0 r1 E F b0 b1 s0 s1 x0 x1 h shift pen name"
  if (!a) {
    *code = -1;
    return;
  }
  char nm[256] = "";
  int c = -1, p = -1;
  sscanf(a, "%d %f %f %f %f %f %f %f %f %f %f %f %f %f %d %255s", &c, d, &rp[0], &rp[1], e, f, &bp[0], &bp[1],
         &sp[0], &sp[1], &xp[0], &xp[1], h, shift, &p, nm);
  *code = c;
  *pen = p;
  strcpy(name, nm);
}
PDT_EXPORT void NAME(PDREADTOOLLEN)(int32_t* mode, float* stick, float* neck_start, float* neck_len, float* triple) {
  record("PDREADTOOLLEN");
  const char* a = answer("PDREADTOOLLEN");
  if (a) sscanf(a, "%d %f %f %f %f %f %f", mode, stick, neck_start, neck_len, &triple[0], &triple[1], &triple[2]);
}
PDT_EXPORT void NAME(PDREADARBOR)(int32_t* defined, int32_t* form, int32_t* count, float* dia, float* len,
                                 int32_t* taper) {
  record("PDREADARBOR");
  const char* a = answer("PDREADARBOR");
  if (a) sscanf(a, "%d %d %d %f %f %f", defined, form, count, &dia[0], &dia[1], &len[0]);
}
PDT_EXPORT void NAME(PDREADSTARTPOINT)(double* xyz) {
  record("PDREADSTARTPOINT");
  const char* a = answer("PDREADSTARTPOINT");
  if (a) sscanf(a, "%lf %lf %lf", &xyz[0], &xyz[1], &xyz[2]);
}
PDT_EXPORT void NAME(PDREADCLOSE)(void) {
  record("PDREADCLOSE");
  if (g_path_file) fclose(g_path_file);
  g_path_file = nullptr;
}
VOID_ENTRY(NAME(PDREADFREE), "PDREADFREE")
#endif
#endif

// ---------------------------------------------------------------- simulator
#ifdef PDT_SIM
static float* g_heights;
static int32_t g_nx, g_ny;
static double g_ox, g_oy, g_pitch;

#ifndef PDT_NO_PROBE
KIND_TEXT_ENTRY(PROBE(PDSIMMENUITEM), "PDSIMMENUITEM", "Test simulator")
#endif
PDT_EXPORT void NAME(PDSIMGETWORK)(double* upper, double* origin, double* pitch, int32_t* nx, int32_t* ny,
                                  float* heights, uint8_t* attrs, int32_t* lines, int32_t* ok) {
  record("PDSIMGETWORK", "%g %g %g %g %g %g %g %d %d", upper[0], upper[1], upper[2], origin[0], origin[1],
         origin[2], *pitch, *nx, *ny);
  g_heights = heights;
  g_nx = *nx;
  g_ny = *ny;
  g_ox = origin[0];
  g_oy = origin[1];
  g_pitch = *pitch;
  *ok = answer_int("PDSIMGETWORK", 1);
  // "lower": every cell goes down by one at once, evenly.
  if (*ok && answer("PDSIMGETWORK_LOWER")) {
    for (long i = 0; i < (long)g_nx * g_ny; i++) heights[i] -= 1.0f;
  }
  if (*ok) spoil_last_height("PDSIMGETWORK", heights, (long)g_nx * g_ny);
  // "SIZE=<nx> <ny>": the plug-in writes another grid size back through its arguments.
  const char* size = answer("PDSIMGETWORK_SIZE");
  if (size) sscanf(size, "%d %d", nx, ny);
}
PDT_EXPORT void NAME(PDSIMCUTWORK)(int32_t* line, int32_t* kind, double* s, double* e, double* c, int32_t* plane,
                                  double* feed, void* rec, int32_t* result) {
  record("PDSIMCUTWORK", "%d %d %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %d %g %s", *line, *kind, s[0], s[1],
         s[2], e[0], e[1], e[2], c[0], c[1], c[2], *plane, *feed, rec ? (const char*)rec : "");
  if (g_heights && g_pitch > 0) {
    long ix = lround((e[0] - g_ox) / g_pitch), iy = lround((e[1] - g_oy) / g_pitch);
    if (ix >= 0 && iy >= 0 && ix < g_nx && iy < g_ny) {
      float* h = &g_heights[iy * g_nx + ix];
      if (e[2] < *h) *h = (float)e[2];
    }
  }
  // PDSIMCUTWORK=<answer>[@<call>]: the answer from that call on (1-based), 1 before it.
  static int calls;
  calls++;
  const char* a = answer("PDSIMCUTWORK");
  int value = 1, from = 1;
  if (a) {
    value = atoi(a);
    const char* at = strchr(a, '@');
    if (at) from = atoi(at + 1);
  }
  *result = calls >= from ? value : 1;
}
#ifndef PDT_MINIMAL
OK_ENTRY(NAME(PDSIMINIT), "PDSIMINIT")
OK_ENTRY(NAME(PDSIMPARAMETER), "PDSIMPARAMETER")
PDT_EXPORT void NAME(PDSIMPATHTYPE)(int32_t* a, int32_t* b, int32_t* c) {
  record("PDSIMPATHTYPE");
  const char* t = answer("PDSIMPATHTYPE");  // three digits
  *a = *b = *c = 1;
  if (t && strlen(t) >= 3) {
    *a = t[0] - '0';
    *b = t[1] - '0';
    *c = t[2] - '0';
  }
}
OK_ENTRY(NAME(PDSIMSTART), "PDSIMSTART")
PDT_EXPORT void NAME(PDSIMGETTOOL)(int32_t* code, float* d, float* rp, float* e, float* f, float* bp, float* sp,
                                  float* xp, float* h, float* shift, int32_t* pen) {
  record("PDSIMGETTOOL", "%d %g %g %g %g %g %g %g %g %g %d", *code, *d, rp[0], rp[1], *e, *f, bp[0], sp[0], xp[0],
         *h, *pen);
}
PDT_EXPORT void NAME(PDSIMGETTOOLLEN)(int32_t* mode, float* stick, float* neck_start, float* neck_len,
                                     float* triple) {
  record("PDSIMGETTOOLLEN", "%d %g", *mode, *stick);
}
PDT_EXPORT void NAME(PDSIMGETARBOR)(int32_t* defined, int32_t* form, int32_t* count, float* dia, float* len,
                                   int32_t* taper) {
  record("PDSIMGETARBOR", "%d %d", *defined, *count);
}
VOID_ENTRY(NAME(PDSIMEND), "PDSIMEND")
VOID_ENTRY(NAME(PDSIMFREE), "PDSIMFREE")
#endif
#endif

// ---------------------------------------------------------------- loader
#ifdef PDT_LOADER
SUFFIX_ENTRY(PROBE(PDLOADSUFFIX), "PDLOADSUFFIX", ".ldm")
KIND_TEXT_ENTRY(NAME(PDLOADKIND), "PDLOADKIND", "Test models")
// PDLOADGETWORKSIZE answer: "max_x max_y top_z origin_x origin_y bottom_z pitch".
PDT_EXPORT void NAME(PDLOADGETWORKSIZE)(char* path, double* upper, double* origin, double* pitch) {
  record("PDLOADGETWORKSIZE", "%s %g", path, *pitch);
  const char* a = answer("PDLOADGETWORKSIZE");
  if (a) sscanf(a, "%lf %lf %lf %lf %lf %lf %lf", &upper[0], &upper[1], &upper[2], &origin[0], &origin[1], &origin[2], pitch);
}
// Every cell gets the answer's height, cell 0 one less.
PDT_EXPORT void NAME(PDLOADLOADWORK)(char* path, double* pitch, int32_t* nx, int32_t* ny, float* h, uint8_t* a,
                                    int32_t* l) {
  record("PDLOADLOADWORK", "%s %g %d %d %s", path, *pitch, *nx, *ny, l ? "lines" : "nolines");
  float v = (float)answer_int("PDLOADLOADWORK", 3);
  for (long i = 0; i < (long)*nx * *ny; i++) h[i] = v;
  h[0] = v - 1.0f;
  spoil_last_height("PDLOADLOADWORK", h, (long)*nx * *ny);
  // "SIZE=<nx> <ny> [<pitch>]": the plug-in writes another grid size (and pitch) back.
  const char* size = answer("PDLOADLOADWORK_SIZE");
  if (size) sscanf(size, "%d %d %lf", nx, ny, pitch);
}
PDT_EXPORT void NAME(PDLOADSTARTPOINT)(int32_t* flag, double* xyz) {
  record("PDLOADSTARTPOINT");
  const char* a = answer("PDLOADSTARTPOINT");
  if (a) sscanf(a, "%d %lf %lf %lf", flag, &xyz[0], &xyz[1], &xyz[2]);
}
#ifndef PDT_MINIMAL
OK_ENTRY(NAME(PDLOADINIT), "PDLOADINIT")
OK_ENTRY(NAME(PDLOADPARAMETER), "PDLOADPARAMETER")
VOID_ENTRY(NAME(PDLOADFREE), "PDLOADFREE")
#endif
#endif

// ---------------------------------------------------------------- modifier
#ifdef PDT_MOD
#ifndef PDT_NO_PROBE
KIND_TEXT_ENTRY(PROBE(PDMODMENUITEM), "PDMODMENUITEM", "Test modifier")
#endif
PDT_EXPORT void NAME(PDMODMODWORK)(double* upper, double* origin, double* pitch, int32_t* nx, int32_t* ny,
                                  float* heights, uint8_t* attrs, int32_t* lines, int32_t* ok) {
  record("PDMODMODWORK", "%d %d", *nx, *ny);
  // "lower": every cell goes down by one.
  if (answer("PDMODMODWORK_LOWER")) {
    for (long i = 0; i < (long)*nx * *ny; i++) heights[i] -= 1.0f;
  }
  spoil_last_height("PDMODMODWORK", heights, (long)*nx * *ny);
  *ok = 1;
}
#ifndef PDT_MINIMAL
OK_ENTRY(NAME(PDMODINIT), "PDMODINIT")
OK_ENTRY(NAME(PDMODPARAMETER), "PDMODPARAMETER")
VOID_ENTRY(NAME(PDMODFREE), "PDMODFREE")
#endif
#endif

// ---------------------------------------------------------------- saver
#ifdef PDT_SAVER
SUFFIX_ENTRY(PROBE(PDSAVESUFFIX), "PDSAVESUFFIX", ".svm")
KIND_TEXT_ENTRY(NAME(PDSAVEKIND), "PDSAVEKIND", "Test saver")
PDT_EXPORT void NAME(PDSAVESAVEWORK)(char* path, double* upper, double* origin, double* pitch, int32_t* nx,
                                    int32_t* ny, float* h, uint8_t* a, int32_t* l) {
  record("PDSAVESAVEWORK", "%s %g %g %g %g %g %d %d %g", path, upper[0], upper[1], origin[0], origin[1], *pitch,
         *nx, *ny, h[0]);
  FILE* f = fopen(path, "w");
  if (f) {
    fprintf(f, "%d %d %g\n", *nx, *ny, h[0]);
    fclose(f);
  }
  *nx = 1;  // a saver that scribbles on its arguments must not reach the model
}
PDT_EXPORT void NAME(PDSAVEGETSAVELEVEL)(int32_t* level) { record("PDSAVEGETSAVELEVEL", "%d", *level); }
OK_ENTRY(NAME(PDSAVEPARAMETER), "PDSAVEPARAMETER")
#ifdef PDT_SAVER_BASE
PDT_EXPORT void NAME(PDSAVEGETBASICMODEL)(float* base) { record("PDSAVEGETBASICMODEL", "%s", base ? "base" : "none"); }
#endif
#ifndef PDT_MINIMAL
OK_ENTRY(NAME(PDSAVEINIT), "PDSAVEINIT")
VOID_ENTRY(NAME(PDSAVEFREE), "PDSAVEFREE")
#endif
#endif

// ---------------------------------------------------------------- NC-comment tools
#ifdef PDT_NCCOM
// DAZORUVTOOL(F) answer: "answer code d r0 r1 E F b0 b1 s0 s1 x0 x1 h shift pen name".
static void com_tool(const char* entry, char* text, int32_t* code, float* d, float* rp, float* e, float* f,
                     float* bp, float* sp, float* xp, float* h, char* name, float* shift, int32_t* pen,
                     int32_t* ans) {
  record(entry, "%s|%d", text, *ans);
  const char* a = answer(entry);
  if (!a) {
    *ans = 0;
    return;
  }
  // Only lines that carry the marker text (when one is configured) get an answer.
  const char* only = getenv("PDT_NCCOM_MARK");
  if (only && !strstr(text, only)) {
    *ans = 0;
    return;
  }
  char nm[256] = "";
  int an = 0, c = 0, p = 0;
  sscanf(a, "%d %d %f %f %f %f %f %f %f %f %f %f %f %f %f %d %255s", &an, &c, d, &rp[0], &rp[1], e, f, &bp[0],
         &bp[1], &sp[0], &sp[1], &xp[0], &xp[1], h, shift, &p, nm);
  *code = c;
  *pen = p;
  strcpy(name, nm);
  // A name that fills the whole buffer without its terminator.
  if (getenv("PDT_NCCOM_FILLNAME")) memset(name, 'N', 256);
  *ans = an;
}
PDT_EXPORT void PROBE(DAZORUVTOOL)(char* text, int32_t* code, float* d, float* rp, float* e, float* f, float* bp,
                                  float* sp, float* xp, float* h, char* name, float* shift, int32_t* pen,
                                  int32_t* ans) {
  com_tool("DAZORUVTOOL", text, code, d, rp, e, f, bp, sp, xp, h, name, shift, pen, ans);
}
#ifndef PDT_MINIMAL
PDT_EXPORT void NAME(DAZORUVTOOLF)(char* text, int32_t* code, float* d, float* rp, float* e, float* f, float* bp,
                                  float* sp, float* xp, float* h, char* name, float* shift, int32_t* pen,
                                  int32_t* ans) {
  com_tool("DAZORUVTOOLF", text, code, d, rp, e, f, bp, sp, xp, h, name, shift, pen, ans);
}
OK_ENTRY(NAME(DAZORUVINIT), "DAZORUVINIT")
static void com_len(const char* entry, char* text, int32_t* mode, float* stick, float* ns, float* nl, float* tr,
                    int32_t* ans) {
  record(entry, "%s|%d", text, *ans);
  const char* a = answer(entry);  // "answer mode stick neck_start neck_len t0 t1 t2"
  if (!a) {
    *ans = 0;
    return;
  }
  int an = 0;
  sscanf(a, "%d %d %f %f %f %f %f %f", &an, mode, stick, ns, nl, &tr[0], &tr[1], &tr[2]);
  *ans = an;
}
PDT_EXPORT void NAME(DAZORUVTOOLLEN)(char* text, int32_t* mode, float* stick, float* ns, float* nl, float* tr,
                                    int32_t* ans) {
  com_len("DAZORUVTOOLLEN", text, mode, stick, ns, nl, tr, ans);
}
PDT_EXPORT void NAME(DAZORUVTOOLLENF)(char* text, int32_t* mode, float* stick, float* ns, float* nl, float* tr,
                                     int32_t* ans) {
  com_len("DAZORUVTOOLLENF", text, mode, stick, ns, nl, tr, ans);
}
static void com_arbor(const char* entry, char* text, int32_t* defined, int32_t* form, int32_t* count, float* dia,
                      float* len, int32_t* taper, int32_t* ans) {
  record(entry, "%s|%d", text, *ans);
  const char* a = answer(entry);  // "answer defined form count d0 d1 l0"
  if (!a) {
    *ans = 0;
    return;
  }
  int an = 0;
  sscanf(a, "%d %d %d %d %f %f %f", &an, defined, form, count, &dia[0], &dia[1], &len[0]);
  *ans = an;
}
PDT_EXPORT void NAME(DAZORUVARBOR)(char* text, int32_t* defined, int32_t* form, int32_t* count, float* dia,
                                  float* len, int32_t* taper, int32_t* ans) {
  com_arbor("DAZORUVARBOR", text, defined, form, count, dia, len, taper, ans);
}
PDT_EXPORT void NAME(DAZORUVARBORF)(char* text, int32_t* defined, int32_t* form, int32_t* count, float* dia,
                                   float* len, int32_t* taper, int32_t* ans) {
  com_arbor("DAZORUVARBORF", text, defined, form, count, dia, len, taper, ans);
}
VOID_ENTRY(NAME(DAZORUVFREE), "DAZORUVFREE")
#endif
#endif

// ---------------------------------------------------------------- editor
#ifdef PDT_EDITOR
PDT_EXPORT void PROBE(PDEDITORFINDWINDOW)(char* path, int32_t* open) {
  record("PDEDITORFINDWINDOW", "%s %d", path, *open);
  *open = answer_int("PDEDITORFINDWINDOW", 1);
}
PDT_EXPORT void NAME(PDEDITOREXECPROGRAM)(char* text) {
  record("PDEDITOREXECPROGRAM", "%s", text);
  const char* a = answer("PDEDITOREXECPROGRAM");
  if (a) answer_text("PDEDITOREXECPROGRAM", a, text, 256);
}
PDT_EXPORT void NAME(PDEDITOREXECOPTION)(char* text) {
  record("PDEDITOREXECOPTION", "%s", text);
  const char* a = answer("PDEDITOREXECOPTION");
  if (a) answer_text("PDEDITOREXECOPTION", a, text, 256);
}
// The line steps and jumps record what they were given; the minimal editor has only the first
// forms (PDEDITORDOWN, PDEDITORJUMP).
PDT_EXPORT void NAME(PDEDITORDOWN)(int32_t* line) { record("PDEDITORDOWN", "%d", *line); }
PDT_EXPORT void NAME(PDEDITORJUMP)(int32_t* line) { record("PDEDITORJUMP", "%d %d", line[0], line[1]); }
PDT_EXPORT void NAME(PDEDITOREXIT)(int32_t kind) { record("PDEDITOREXIT", "%d", kind); }
#ifndef PDT_MINIMAL
VOID_ENTRY(NAME(PDEDITORTOP), "PDEDITORTOP")
PDT_EXPORT void NAME(PDEDITORDOWN2)(int32_t* count) { record("PDEDITORDOWN2", "%d", *count); }
PDT_EXPORT void NAME(PDEDITORJUMP2)(int32_t* record_index) { record("PDEDITORJUMP2", "%d", *record_index); }
#endif
#endif

// ---------------------------------------------------------------- synchronisation
#ifdef PDT_SYNC
// The tables as handed over: D, D wear, H, H wear of number 1 and 999 (the first and last
// entry), work coordinate system 1 and the Z of system 200.
#define PDT_SYNC_TABLES "%g %g %g %g %g %g %g %g %g %g %g"
#define PDT_SYNC_VALUES(d, dw, h, hw, wc) \
  d[0], dw[0], h[0], hw[0], d[998], h[998], wc[0], wc[1], wc[2], wc[597], wc[599]
// PDSYNCGET_SET="<table> <index> <value>;...": the partner's new values (table d, dw, h, hw or
// wc; index from 0, as handed over).
static void sync_set(float* d, float* dw, float* h, float* hw, float* wc) {
  const char* a = answer("PDSYNCGET_SET");
  while (a && *a) {
    char table[8] = "";
    int index = -1;
    float value = 0;
    if (sscanf(a, "%7s %d %f", table, &index, &value) == 3 && index >= 0) {
      float* t = !strcmp(table, "d") ? d : !strcmp(table, "dw") ? dw : !strcmp(table, "h") ? h
                 : !strcmp(table, "hw") ? hw : !strcmp(table, "wc") ? wc : nullptr;
      int size = t == wc ? 600 : 999;
      if (t && index < size) t[index] = value;
    }
    a = strchr(a, ';');
    if (a) a++;
  }
}
// PDSYNC_PANES set: each exchange also records, as "<ENTRY>_PANES", the colours of the top and
// bottom edge of the GET and of the PUT pane, as the calling program's window shows them while it
// waits for the call (RGB in hex: GET top, GET bottom, PUT top, PUT bottom).
#ifdef _WIN32
static BOOL CALLBACK menu_window(HWND wnd, LPARAM out) {
  if (!IsWindowVisible(wnd) || !GetMenu(wnd)) return TRUE;
  *(HWND*)out = wnd;
  return FALSE;
}
static void record_panes(const char* entry) {
  if (!answer("PDSYNC_PANES")) return;
  HWND wnd = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), menu_window, (LPARAM)&wnd);
  HDC dc = wnd ? GetDC(wnd) : nullptr;
  if (!dc) return;
  COLORREF c[4] = {GetPixel(dc, 87, 97), GetPixel(dc, 87, 111), GetPixel(dc, 119, 97), GetPixel(dc, 119, 111)};
  ReleaseDC(wnd, dc);
  char name[32];
  snprintf(name, sizeof name, "%s_PANES", entry);
  record(name, "%06lx %06lx %06lx %06lx", (unsigned long)c[0], (unsigned long)c[1], (unsigned long)c[2],
         (unsigned long)c[3]);
}
#else
static void record_panes(const char*) {}
#endif
PDT_EXPORT void PROBE(PDSYNCGET)(float* d, float* dw, float* h, float* hw, float* wc, int32_t* changed) {
  record("PDSYNCGET", PDT_SYNC_TABLES " %d", PDT_SYNC_VALUES(d, dw, h, hw, wc), *changed);
  record_panes("PDSYNCGET");
  sync_set(d, dw, h, hw, wc);
  *changed = answer_int("PDSYNCGET", 0);
}
#ifndef PDT_MINIMAL
PDT_EXPORT void NAME(PDSYNCPUT)(float* d, float* dw, float* h, float* hw, float* wc, int32_t* out) {
  record("PDSYNCPUT", PDT_SYNC_TABLES, PDT_SYNC_VALUES(d, dw, h, hw, wc));
  record_panes("PDSYNCPUT");
}
PDT_EXPORT void NAME(PDSYNCGETNAME)(char* name, int32_t* enabled) {
  record("PDSYNCGETNAME", "%s %d", name, *enabled);
  *enabled = answer_int("PDSYNCGETNAME", *enabled);
  strcpy(name, "overwritten");
}
OK_ENTRY(NAME(PDSYNCINIT), "PDSYNCINIT")
VOID_ENTRY(NAME(PDSYNCFREE), "PDSYNCFREE")
#endif
#endif
