// work_files_test.cpp - the file commands of paldex.exe through the window test bench: the work
// save dialog (DMF and DMFZ, and the STL and VRML forms picked in its type box), drops of every
// file kind as a real HDROP, a failed load that keeps the loaded model, the save refused onto
// the NC program, and the NC selection that makes the best-fitting block. The files written are
// checked afterwards by the independent DMF reader (tests/work/dmf_reader.py) from
// work_files_test.sh, which reads the list this test leaves in "expect.txt".
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <limits>
#include <string>
#include <vector>

#include <objbase.h>
#include <shlobj.h>

#include "bench.h"

enum {
  CMD_SAVE_WORK = 32786, CMD_LOAD_WORK = 32784, CMD_RUN_REAL = 32774,
  CMD_STOP_SINGLE = 32856, CMD_CHOOSE_BASE_MODEL = 32851,
};

// A 20 x 10 x 5 block at pitch 1, no sound.
static const char k_settings[] =
    "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\nPITCH(WORK)=1.0\n"
    "[DMFdata]\nINITIAL SIZE=(0.0,0.0,-5.0,20.0,10.0,0.0,1.0)\n";

static std::string source_dir(void) {
  std::string mes = getenv("PALDEX_MES") ? getenv("PALDEX_MES") : "";
  size_t cut = mes.find_last_of("\\/");
  cut = mes.find_last_of("\\/", cut - 1);
  return mes.substr(0, cut);
}

static void write_file(const std::string& path, const char* text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs(text, f);
  fclose(f);
}

static int first_byte(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return -1;
  int c = fgetc(f);
  fclose(f);
  return c;
}

static bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

static bool copy(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), FALSE); }

static BOOL CALLBACK find_edit(HWND wnd, LPARAM param) {
  char cls[32];
  GetClassNameA(wnd, cls, sizeof cls);
  if (strcmp(cls, "Edit") != 0 || !IsWindowVisible(wnd)) return TRUE;
  *(HWND*)param = wnd;
  return FALSE;
}

// A visible dialog of the program other than not_this (a box over a dialog), up to ms.
static HWND other_box(Bench* b, HWND not_this, int ms) {
  for (int t = 0; t < ms; t += 50) {
    HWND w = nullptr;
    while ((w = FindWindowExA(nullptr, w, "#32770", nullptr)) != nullptr) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (w != not_this && pid == b->pi.dwProcessId && IsWindowVisible(w)) return w;
    }
    Sleep(50);
  }
  return nullptr;
}

class WorkFiles : public ::testing::Test {
 protected:
  void start(const char* folder) {
    dir_ = bench_scratch(folder);
    BenchStart how = {k_settings, true, nullptr};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
    BenchProbe p;
    for (int t = 0; t < BENCH_PATIENCE_MS; t += 50) {
      ASSERT_TRUE(bench_probe(&b_, &p));
      if (p.number("settled_paints") > 0) break;
      Sleep(50);
    }
  }
  BenchProbe probe() {
    BenchProbe p;
    EXPECT_TRUE(bench_probe(&b_, &p));
    return p;
  }
  // Answers the next message box with button and returns its text.
  std::string answer_box(int button) {
    HWND box = bench_wait_window(&b_, "#32770", nullptr, BENCH_PATIENCE_MS);
    if (!box) return "(no box)";
    std::string text = bench_control_text(box, 0xFFFF);
    EXPECT_TRUE(bench_answer(box, button));
    return text;
  }
  void save_as(const std::string& path) {
    bench_post_command(&b_, CMD_SAVE_WORK);
    ASSERT_TRUE(bench_choose_file(&b_, path));
    probe();
  }
  void TearDown() override {
    if (started_) {
      EXPECT_EQ(bench_close(&b_), 0);
    }
  }
  Bench b_ = {};
  std::string dir_;
  bool started_ = false;
};

TEST_F(WorkFiles, DefinitionFilesDroppedTogetherGoToTheirFileStatesFirstOfEachKind) {
  start("drop_definitions");
  std::string src = source_dir() + "\\tests\\data\\examples\\";
  std::string ttl = dir_ + "\\first.TTL", ttl2 = dir_ + "\\second.ttl", ctl = dir_ + "\\c.CTL",
              mtl = dir_ + "\\m.MTL";
  ASSERT_TRUE(copy(src + "atc.ttl", ttl));
  ASSERT_TRUE(copy(src + "atc.ttl", ttl2));
  ASSERT_TRUE(copy(src + "zezuv.ctl", ctl));
  ASSERT_TRUE(copy(src + "zivar.mtl", mtl));
  bench_drop_files(&b_, {ctl, ttl, mtl, ttl2});
  BenchProbe p = probe();
  char full[MAX_PATH];
  for (auto& c : {std::make_pair("ttl", ttl), std::make_pair("ctl", ctl), std::make_pair("mtl", mtl)}) {
    GetFullPathNameA(c.second.c_str(), sizeof full, full, nullptr);
    EXPECT_EQ(p.text(c.first), std::string(full)) << c.first;
  }
  EXPECT_NE(p.text("caption").find("(first,c,m)"), std::string::npos) << p.text("caption");
  EXPECT_EQ(p.number("nc_selected"), 0) << "definition files are no NC program";
}

TEST_F(WorkFiles, NcSelectionFitsABlockSavesLoadsAndRefusesWhatItMust) {
  start("round_trip");
  std::string nc = dir_ + "\\part.nc";
  const char* program = "G90 G00 X0. Y0. Z10.\nG01 Z-1. F100.\nX10. Y5.\nG00 Z10.\nM30\n";
  write_file(nc, program);
  // Selecting the program without a work model offers the best-fitting block.
  ASSERT_TRUE(bench_select_nc(&b_, nc));
  EXPECT_FALSE(answer_box(IDYES).empty());
  BenchProbe p = probe();
  ASSERT_EQ(p.number("work_exists"), 1);
  EXPECT_EQ(p.number("nc_selected"), 1);
  EXPECT_LE(p.real("origin_x"), 0.0);
  EXPECT_LE(p.real("origin_y"), 0.0);
  EXPECT_GE(p.real("max_x"), 10.0);
  EXPECT_GE(p.real("max_y"), 5.0);
  EXPECT_LE(p.real("bottom_z"), -11.0) << "10 below the lowest cut";
  EXPECT_GE(p.number("nx"), 2);
  int nx = p.number("nx"), ny = p.number("ny");
  BenchProbe block = p;

  // Saves through the dialog: a plain DMF, and a ".DMFZ" name always compressed. No temporary
  // file is left in the folder of the program or of the save.
  std::string a = dir_ + "\\a.DMF", z = dir_ + "\\b.DMFZ";
  save_as(a);
  save_as(z);
  EXPECT_EQ(first_byte(a), 'P');
  EXPECT_EQ(first_byte(z), 0x0A);
  EXPECT_FALSE(exists(dir_ + "\\tmp.dmf"));
  WIN32_FIND_DATAA found;
  HANDLE scratch = FindFirstFileA((dir_ + "\\a.DMF.*").c_str(), &found);  // "a.DMF" itself matches too
  for (BOOL more = scratch != INVALID_HANDLE_VALUE; more; more = FindNextFileA(scratch, &found))
    EXPECT_STREQ(found.cFileName, "a.DMF") << "a scratch file of the save is left";
  if (scratch != INVALID_HANDLE_VALUE) FindClose(scratch);

  // An STL model loads by drop (a tetrahedron 4 x 3 x 2 at the origin).
  std::string stl = dir_ + "\\c.STL";
  write_file(stl,
             "solid t\n"
             "facet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 0 3 0\nvertex 4 0 0\nendloop\nendfacet\n"
             "facet normal 0 -1 0\nouter loop\nvertex 0 0 0\nvertex 4 0 0\nvertex 0 0 2\nendloop\nendfacet\n"
             "facet normal -1 0 0\nouter loop\nvertex 0 0 0\nvertex 0 0 2\nvertex 0 3 0\nendloop\nendfacet\n"
             "facet normal 1 1 1\nouter loop\nvertex 4 0 0\nvertex 0 3 0\nvertex 0 0 2\nendloop\nendfacet\n"
             "endsolid t\n");
  bench_drop_files(&b_, {stl});
  p = probe();
  EXPECT_EQ(p.text("work_title"), "c");
  EXPECT_EQ(p.number("work_exists"), 1);
  EXPECT_NEAR(p.real("top_z"), 2.0, 1e-6);

  // A save onto the NC program is refused with a message and leaves it as it was.
  bench_post_command(&b_, CMD_SAVE_WORK);
  HWND dlg = bench_wait_window(&b_, "#32770", nullptr, BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  HWND edit = nullptr;  // the file name field
  for (int t = 0; t < BENCH_PATIENCE_MS && !edit; t += 50) {
    EnumChildWindows(dlg, find_edit, (LPARAM)&edit);
    if (!edit) Sleep(50);
  }
  ASSERT_NE(edit, nullptr);
  char full[MAX_PATH];
  GetFullPathNameA(nc.c_str(), sizeof full, full, nullptr);
  SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)full);
  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  HWND replace = other_box(&b_, dlg, 10000);  // "part.nc already exists"
  ASSERT_NE(replace, nullptr);
  EXPECT_TRUE(bench_answer(replace, IDYES));
  for (int t = 0; t < BENCH_PATIENCE_MS && IsWindow(dlg) && IsWindowVisible(dlg); t += 50) Sleep(50);
  HWND refusal = other_box(&b_, dlg, 10000);
  ASSERT_NE(refusal, nullptr);
  EXPECT_NE(bench_control_text(refusal, 0xFFFF).find("NC data"), std::string::npos);
  EXPECT_TRUE(bench_answer(refusal, IDOK));
  FILE* f = fopen(nc.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char back[256] = "";
  size_t n = fread(back, 1, sizeof back - 1, f);
  fclose(f);
  EXPECT_EQ(std::string(back, n), program);

  // Dropped models load; a broken one is refused and the loaded model stays.
  bench_drop_files(&b_, {a});
  p = probe();
  EXPECT_EQ(p.text("work_title"), "a");
  EXPECT_EQ(p.number("nx"), nx);
  EXPECT_EQ(p.number("ny"), ny);
  EXPECT_EQ(p.text("work_read_path"), p.text("work_path")) << "a plain file is read where it is";
  std::string broken = dir_ + "\\broken.DMF";
  write_file(broken, "PALDEX          this is no model");
  bench_drop_files(&b_, {broken});
  EXPECT_NE(answer_box(IDOK).find("Data Destroyed!"), std::string::npos);
  std::string plain = dir_ + "\\plain.DMFZ";
  ASSERT_TRUE(copy(a, plain));
  bench_drop_files(&b_, {plain});
  EXPECT_NE(answer_box(IDOK).find("Broken Data?"), std::string::npos);
  p = probe();
  EXPECT_EQ(p.text("work_title"), "a") << "a failed load keeps the loaded model";
  EXPECT_EQ(p.number("nx"), nx);
  bench_drop_files(&b_, {z});
  p = probe();
  EXPECT_EQ(p.text("work_title"), "b");
  EXPECT_EQ(p.number("nx"), nx);
  EXPECT_FALSE(exists(dir_ + "\\tmp.dmf"));
  // A compressed one through the plain file it was expanded into, removed after the read.
  std::string read = p.text("work_read_path");
  EXPECT_FALSE(read.empty());
  EXPECT_NE(read, p.text("work_path"));
  EXPECT_FALSE(exists(read)) << read;

  // A dropped name longer than the program's paths is refused whole, with a message.
  char here[MAX_PATH];
  GetFullPathNameA(dir_.c_str(), sizeof here, here, nullptr);
  std::string deep = std::string(here) + "\\" + std::string(100, 'x');
  CreateDirectoryA(deep.c_str(), nullptr);
  int room = 258 - (int)deep.size() - 1 - 4;  // the whole name: 258 bytes, within MAX_PATH
  ASSERT_GT(room, 0);
  std::string long_name = deep + "\\" + std::string((size_t)room, 'y') + ".DMF";
  ASSERT_TRUE(copy(a, long_name));
  bench_drop_files(&b_, {long_name});
  EXPECT_NE(answer_box(IDOK).find("too long"), std::string::npos);
  p = probe();
  EXPECT_EQ(p.text("work_title"), "b");

  // An NC program dropped with a model: the model loads and no block is offered.
  bench_drop_files(&b_, {nc, a});
  p = probe();
  EXPECT_EQ(p.text("work_title"), "a");
  EXPECT_EQ(p.number("nc_selected"), 2);
  EXPECT_EQ(other_box(&b_, nullptr, 500), nullptr);

  // For the independent reader: the file and the grid it must hold.
  FILE* e = fopen((dir_ + "\\expect.txt").c_str(), "w");
  ASSERT_NE(e, nullptr);
  fprintf(e, "a.DMF %d %d %s\n", nx, ny, block.text("bottom_z").c_str());
  fclose(e);
}

// The save dialog with a file type picked by its label (the dialog may list a custom filter
// first): the type box selects it and tells the dialog, then the name is typed and OK pressed.
struct TypeBoxSearch {
  DWORD pid;
  HWND dlg;
};
// A visible dialog of the program with a file type box: the file dialog, not another of its
// dialogs (the program may keep modeless ones).
static BOOL CALLBACK find_file_dialog(HWND w, LPARAM arg) {
  TypeBoxSearch* s = (TypeBoxSearch*)arg;
  DWORD pid = 0;
  char cls[16] = "";
  GetWindowThreadProcessId(w, &pid);
  GetClassNameA(w, cls, sizeof cls);
  if (pid != s->pid || strcmp(cls, "#32770") != 0 || !IsWindowVisible(w) || !GetDlgItem(w, 0x470)) return TRUE;
  s->dlg = w;
  return FALSE;
}

static bool save_with_filter(Bench* b, const char* label, const std::string& path) {
  bench_post_command(b, CMD_SAVE_WORK);
  // The dialog fills its type box while it starts: wait for the label to be there.
  HWND dlg = nullptr, types = nullptr;
  LRESULT item = CB_ERR;
  for (int t = 0; t < BENCH_PATIENCE_MS && item == CB_ERR; t += 50) {
    TypeBoxSearch s = {b->pi.dwProcessId, nullptr};
    EnumWindows(find_file_dialog, (LPARAM)&s);
    dlg = s.dlg;
    types = dlg ? GetDlgItem(dlg, 0x470) : nullptr;  // the file type box of the common dialog
    if (types) item = SendMessageA(types, CB_FINDSTRING, (WPARAM)-1, (LPARAM)label);
    if (item == CB_ERR) Sleep(50);
  }
  if (item == CB_ERR) {
    printf("the save dialog shows no file type \"%s\"\n", label);
    int n = types ? (int)SendMessageA(types, CB_GETCOUNT, 0, 0) : -1;
    printf("  its type box %p holds %d entries:", (void*)types, n);
    for (int k = 0; k < n; k++) {
      char text[256] = "";
      SendMessageA(types, CB_GETLBTEXT, (WPARAM)k, (LPARAM)text);
      printf(" [%s]", text);
    }
    printf(" (dialog \"%s\")\n", dlg ? bench_window_text(dlg).c_str() : "none");
    HWND other = bench_wait_window(b, "#32770", nullptr, 0);
    if (other) printf("  a dialog of the program is open: \"%s\": %s\n", bench_window_text(other).c_str(),
                      bench_control_text(other, 0xFFFF).c_str());
    return false;
  }
  // The six forms of the work save, and no entry of an empty custom filter before them.
  int count = (int)SendMessageA(types, CB_GETCOUNT, 0, 0);
  wchar_t first[256] = L"";
  SendMessageW(types, CB_GETLBTEXT, 0, (LPARAM)first);  // the box's own (wide) text
  if (count != 6 || wcscmp(first, L"DMF(*.DMF)") != 0) {
    printf("the type box holds %d entries, the first \"%ls\"\n", count, first);
    return false;
  }
  SendMessageA(types, CB_SETCURSEL, (WPARAM)item, 0);
  // A user's pick ends with both notifications; dialogs take the filter from either.
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(0x470, CBN_SELCHANGE), (LPARAM)types);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(0x470, CBN_SELENDOK), (LPARAM)types);
  HWND edit = nullptr;
  EnumChildWindows(dlg, find_edit, (LPARAM)&edit);
  if (!edit) return false;
  char full[MAX_PATH];
  GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)full);
  return bench_answer(dlg, IDOK);
}

static uint32_t le32(const std::string& s, size_t at) {
  const unsigned char* p = (const unsigned char*)s.data() + at;
  return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

// The filter picked in the save dialog decides the format whatever the name's case: the three
// STL forms and the two VRML forms.
// Little-endian bytes of a .DMF: header (identity placement, origin), height words, trailer.
static std::string dmf_bytes(int nx, int ny, double pitch, double z_unit, int code, double ox, double oy,
                             const std::vector<uint32_t>& words, const std::string& attrs, uint32_t bottom) {
  std::string b = "PALDEX          ";
  auto u32 = [&b](uint32_t v) { b.append((const char*)&v, 4); };
  auto f64 = [&b](double d) { b.append((const char*)&d, 8); };
  const double e[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, ox, oy, 0};
  for (double d : e) f64(d);
  u32(nx), u32(ny), u32(2), f64(pitch), f64(pitch), f64(z_unit), u32(code), u32(0);
  for (uint32_t w : words) u32(w);
  b += attrs;
  u32(0), u32(1), u32(bottom);
  return b;
}

static void write_bytes(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
}

static uint32_t float_word(float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  return v;
}

// A model whose damage shows only after the header, dropped or opened through the dialog, is
// refused with "Data Destroyed!"; the loaded model stays cell for cell, with its file name,
// and saved again it gives the same bytes as before.
TEST_F(WorkFiles, ARefusedModelKeepsTheLoadedOne) {
  start("refused_models");
  std::vector<uint32_t> heights;
  std::string attrs;
  for (int i = 0; i < 6 * 4; i++) {
    heights.push_back(float_word(-1.0f + 0.25f * (float)(i % 7)));
    attrs.push_back((char)(i % 3 ? 0x01 : 0x12));
  }
  std::string model = dir_ + "\\model.DMF";
  write_bytes(model, dmf_bytes(6, 4, 0.5, 0.0, 1, 1.0, 2.0, heights, attrs, float_word(-5.0f)));
  bench_drop_files(&b_, {model});
  ASSERT_EQ(probe().text("work_title"), "model");
  save_as(dir_ + "\\before.DMF");
  BenchProbe before = probe();
  ASSERT_EQ(before.number("nx"), 6);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<uint32_t> ints = {100, 150, 200, 250}, negative = {100, 0xFFFFFFFFu, 200, 250};
  const std::vector<uint32_t> with_nan = {float_word(1), float_word(nan), float_word(2), float_word(3)};
  const std::vector<uint32_t> floats = {float_word(1), float_word(2), float_word(3), float_word(4)};
  const std::string damaged[] = {
      dmf_bytes(2, 2, 0.5, 1e39, 0, 0, 0, ints, "", 0),        // a Z unit no float holds
      dmf_bytes(2, 2, 0.5, -0.0, 0, 0, 0, negative, "", 0),    // a Z unit of -0
      dmf_bytes(2, 2, 0.5, 0.0, 0, 0, 0, with_nan, "", 0),     // a NaN height
      dmf_bytes(2, 2, 0.5, 0.0, 0, 0, 0, floats, "", float_word(nan)),  // a NaN bottom
  };
  const char* const keys[] = {"work_exists", "work_path", "work_title", "nx", "ny", "pitch", "origin_x", "origin_y",
                              "bottom_z", "top_z", "max_x", "max_y", "work_state", "work_grid_hash", "painted_cells"};
  for (int i = 0; i < 4; i++) {
    for (int opened = 0; opened <= 1; opened++) {
      SCOPED_TRACE(testing::Message() << "damage " << i << (opened ? " opened" : " dropped"));
      std::string bad = dir_ + "\\bad" + std::to_string(i) + ".DMF";
      ASSERT_EQ(damaged[i].size(), 184u);
      write_bytes(bad, damaged[i]);
      if (opened) {
        bench_post_command(&b_, CMD_LOAD_WORK);
        ASSERT_TRUE(bench_choose_file(&b_, bad));
      } else {
        bench_drop_files(&b_, {bad});
      }
      EXPECT_NE(answer_box(IDOK).find("Data Destroyed!"), std::string::npos);
      BenchProbe p = probe();
      for (const char* key : keys) EXPECT_EQ(p.text(key), before.text(key)) << key;
    }
  }
  // The same damage as a base model, chosen in its dialog or dropped with Ctrl: the base model
  // loaded before stays, with its name and its cells.
  std::string base = dir_ + "\\base.DMF";
  write_bytes(base, dmf_bytes(6, 4, 0.5, 0.0, 1, 1.0, 2.0, heights, attrs, float_word(-5.0f)));
  bench_post_command(&b_, CMD_CHOOSE_BASE_MODEL);
  ASSERT_TRUE(bench_choose_file(&b_, base));
  BenchProbe with_base = probe();
  ASSERT_EQ(with_base.number("base_cells"), 24);
  ASSERT_NE(with_base.text("base_model_path").find("base.DMF"), std::string::npos);
  for (int i = 0; i < 4; i++) {
    for (int opened = 0; opened <= 1; opened++) {
      SCOPED_TRACE(testing::Message() << "base damage " << i << (opened ? " opened" : " dropped"));
      std::string bad = dir_ + "\\bad" + std::to_string(i) + ".DMF";
      if (opened) {
        bench_post_command(&b_, CMD_CHOOSE_BASE_MODEL);
        ASSERT_TRUE(bench_choose_file(&b_, bad));
      } else {
        bench_drop_files(&b_, {bad}, true);
      }
      EXPECT_NE(answer_box(IDOK).find("Data Destroyed!"), std::string::npos);
      BenchProbe p = probe();
      EXPECT_EQ(p.text("base_model_path"), with_base.text("base_model_path"));
      EXPECT_EQ(p.number("base_cells"), 24);
      EXPECT_EQ(p.text("base_grid_hash"), with_base.text("base_grid_hash"));
      for (const char* key : keys) EXPECT_EQ(p.text(key), before.text(key)) << key;
    }
  }
  save_as(dir_ + "\\after.DMF");
  std::string ba = bench_read_bytes(dir_ + "\\before.DMF"), bb = bench_read_bytes(dir_ + "\\after.DMF");
  EXPECT_GT(ba.size(), 168u);
  EXPECT_TRUE(ba == bb) << "the model saved after the refused loads differs from the one before";
}

TEST_F(WorkFiles, TheSaveDialogsFilterPicksTheFormat) {
  start("save_filters");
  bench_post_command(&b_, CMD_LOAD_WORK, 1);  // the empty work path handed over: a new block
  ASSERT_EQ(probe().number("work_exists"), 1);
  std::string ascii = dir_ + "\\a.STL", binary = dir_ + "\\b.STL", swapped = dir_ + "\\s.STL";
  std::string faces = dir_ + "\\f.WRL", grid = dir_ + "\\g.WRL";
  ASSERT_TRUE(save_with_filter(&b_, "STL Format/Text", ascii));
  ASSERT_TRUE(save_with_filter(&b_, "STL Format/Binary/Intel", binary));
  ASSERT_TRUE(save_with_filter(&b_, "STL Format/Binary/Moto", swapped));
  ASSERT_TRUE(save_with_filter(&b_, "VRML2.0/Facet", faces));
  ASSERT_TRUE(save_with_filter(&b_, "VRML2.0/Points", grid));
  probe();
  std::string a = bench_read_bytes(ascii), bin = bench_read_bytes(binary), sw = bench_read_bytes(swapped);
  std::string f = bench_read_bytes(faces), g = bench_read_bytes(grid);
  EXPECT_EQ(0u, a.find("solid")) << a.substr(0, 40);
  EXPECT_NE(std::string::npos, a.find("facet normal"));
  ASSERT_GE(bin.size(), 84u);
  EXPECT_NE(0u, bin.find("solid")) << "a binary header never starts with solid";
  uint32_t n = le32(bin, 80);
  EXPECT_GT(n, 0u);
  EXPECT_EQ(84u + 50u * n, bin.size());
  // The swapped form: the same facets, each 32-bit value in the other byte order.
  ASSERT_EQ(bin.size(), sw.size());
  uint32_t m = le32(sw, 80);
  EXPECT_EQ(n, ((m & 0xFF) << 24) | ((m & 0xFF00) << 8) | ((m >> 8) & 0xFF00) | (m >> 24));
  size_t facets_ascii = 0;
  for (size_t at = a.find("endfacet"); at != std::string::npos; at = a.find("endfacet", at + 1)) facets_ascii++;
  EXPECT_EQ(n, facets_ascii);
  EXPECT_EQ(0u, f.find("#VRML V2.0 utf8"));
  EXPECT_NE(std::string::npos, f.find("IndexedFaceSet"));
  EXPECT_EQ(0u, g.find("#VRML V2.0 utf8"));
  EXPECT_NE(std::string::npos, g.find("ElevationGrid"));
}


// The check byte of a compressed-buffer header: the low byte of the CRC-32 of bytes 0-5 and 7-23.
static uint8_t check_byte(const std::string& h) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < 24; i++) {
    if (i == 6) continue;
    crc ^= (uint8_t)h[i];
    for (int k = 0; k < 8; k++) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return (uint8_t)~crc;
}

// A compressed model (the example's cut, written by the native build) loads; damaged copies of
// it are refused with "Data Destroyed!" and the loaded model stays, cell for cell (saved at the
// end, work_files_test.sh compares it with the DMF inside the good file).
TEST_F(WorkFiles, DamagedCompressedModelsAreRefusedAndTheModelStays) {
  start("damaged_dmfz");
  std::string good_path = dir_ + "\\cut.DMFZ";
  ASSERT_TRUE(copy(source_dir() + "\\tests\\data\\work\\example_cut.DMFZ", good_path));
  bench_drop_files(&b_, {good_path});
  BenchProbe before = probe();
  ASSERT_EQ(before.text("work_title"), "cut");
  ASSERT_EQ(before.number("nx"), 201);
  std::string good = bench_read_bytes(good_path);
  ASSERT_GT(good.size(), 40u);
  auto set_u32 = [](std::string s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) s[at + i] = (char)(v >> (8 * i));
    return s;
  };
  auto set_total = [&](uint32_t total, uint32_t block) {
    std::string s = set_u32(set_u32(good, 8, total), 16, block);
    s[6] = (char)check_byte(s);
    return s;
  };
  uint32_t len = le32(good, 24), total = le32(good, 8);
  std::string flipped = good;
  flipped[32] ^= 0x01;  // early in the LZMS data, where its decoder finds the damage
  const struct {
    const char* damage;
    std::string bytes;
  } cases[] = {
      {"a flipped byte in the LZMS data", flipped},
      {"block length one short", set_u32(good, 24, len - 1)},
      {"block length one long", set_u32(good, 24, len + 1)},
      {"total one short", set_total(total - 1, total - 1)},
      {"total one long", set_total(total + 1, total)},
  };
  std::string bad = dir_ + "\\bad.DMFZ";
  for (const auto& c : cases) {
    FILE* f = fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    fclose(f);
    bench_drop_files(&b_, {bad});
    EXPECT_NE(answer_box(IDOK).find("Data Destroyed!"), std::string::npos) << c.damage;
    BenchProbe p = probe();
    EXPECT_EQ(p.text("work_title"), "cut") << c.damage;
    EXPECT_EQ(p.number("nx"), before.number("nx")) << c.damage;
    EXPECT_EQ(p.number("ny"), before.number("ny")) << c.damage;
    EXPECT_EQ(p.text("height_sum"), before.text("height_sum")) << c.damage;
  }
  save_as(dir_ + "\\kept.DMF");
  EXPECT_FALSE(exists(dir_ + "\\tmp.dmf"));
}

// A dropped shortcut counts as its target: a shortcut to a controller file sets the controller.
TEST_F(WorkFiles, ADroppedShortcutIsItsTarget) {
  start("drop_shortcut");
  std::string ctl = dir_ + "\\linked.CTL", lnk = dir_ + "\\to the controller.lnk";
  std::string src = source_dir() + "\\tests\\data\\examples\\";
  ASSERT_TRUE(copy(src + "zezuv.ctl", ctl));
  char full_ctl[MAX_PATH], full_lnk[MAX_PATH];
  GetFullPathNameA(ctl.c_str(), sizeof full_ctl, full_ctl, nullptr);
  GetFullPathNameA(lnk.c_str(), sizeof full_lnk, full_lnk, nullptr);
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  IShellLinkA* link = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link)));
  link->SetPath(full_ctl);
  IPersistFile* file = nullptr;
  ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file)));
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, full_lnk, -1, wide, MAX_PATH);
  ASSERT_TRUE(SUCCEEDED(file->Save(wide, TRUE)));
  file->Release();
  link->Release();
  CoUninitialize();
  bench_drop_files(&b_, {lnk});
  BenchProbe p = probe();
  EXPECT_EQ(p.text("ctl"), std::string(full_ctl));
  EXPECT_EQ(p.number("nc_selected"), 0) << "the shortcut is no NC program";
}

// While a run is paused a dropped model is not loaded: the load is refused and the model stays.
TEST_F(WorkFiles, ADropDuringAPausedRunLoadsNothing) {
  start("drop_in_run");
  bench_post_command(&b_, CMD_LOAD_WORK, 1);
  std::string nc = dir_ + "\\part.nc", small = dir_ + "\\small.STL";
  write_file(nc, "G90 G00 X5. Y5. Z10.\nG01 Z-1. F100.\nX15.\nY8.\nG00 Z10.\nM30\n");
  write_file(small,
             "solid t\n"
             "facet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 0 3 0\nvertex 4 0 0\nendloop\nendfacet\n"
             "facet normal 1 1 1\nouter loop\nvertex 4 0 0\nvertex 0 3 0\nvertex 0 0 2\nendloop\nendfacet\n"
             "endsolid t\n");
  ASSERT_TRUE(bench_select_nc(&b_, nc));
  BenchProbe p = probe();
  ASSERT_EQ(p.number("nc_selected"), 1);
  int nx = p.number("nx");
  bench_post_command(&b_, CMD_STOP_SINGLE);
  SetForegroundWindow(b_.wnd);
  bench_post_command(&b_, CMD_RUN_REAL);
  p = probe();
  ASSERT_EQ(p.number("run_paused"), 1) << "single block stops at the first block";
  int refused = p.number("refused");
  bench_drop_files(&b_, {small});
  p = probe();
  EXPECT_EQ(p.number("refused"), refused + 1);
  EXPECT_EQ(p.number("nx"), nx);
  EXPECT_EQ(p.number("run_paused"), 1);
  EXPECT_EQ(other_box(&b_, nullptr, 300), nullptr) << "no message waits";
  bench_key(&b_, VK_ESCAPE);  // abandon the run so that the program can close
  EXPECT_EQ(probe().number("run_paused"), 0);
}


// A model named on the command line and found only in the program's folder is loaded only when
// the user agrees to the question; one that is nowhere is told in a box captioned with its path.
TEST_F(WorkFiles, ACommandLineModelFromTheProgramFolderNeedsTheUsersConsent) {
  std::string top = bench_scratch("program_folder");
  std::string program = top + "\\program", work = top + "\\work";
  CreateDirectoryA(program.c_str(), nullptr);
  CreateDirectoryA(work.c_str(), nullptr);
  std::string exe = program + "\\paldex.exe", saved_exe = bench_exe();
  ASSERT_TRUE(copy(saved_exe, exe));
  ASSERT_TRUE(copy(source_dir() + "\\tests\\data\\work\\small.DMF", program + "\\only_here.DMF"));
  SetEnvironmentVariableA("PALDEX_EXE", exe.c_str());
  _putenv(("PALDEX_EXE=" + exe).c_str());
  struct Case {
    const char* arguments;
    int button;
    const char* text;  // the box's text
    bool loaded;       // the program folder's model is the work afterwards
  };
  const Case cases[] = {
      {"only_here.DMF", IDYES, "Is the one of the program side folder acceptable?", true},
      {"only_here.DMF", IDNO, "Is the one of the program side folder acceptable?", false},
      {"nowhere.DMF", IDOK, "The Work data does not exist.", false},
  };
  for (const Case& c : cases) {
    Bench b = {};
    BenchStart how = {k_settings, true, c.arguments};
    ASSERT_TRUE(bench_start(&b, work, how)) << c.arguments;
    HWND box = bench_wait_window(&b, "#32770", nullptr, BENCH_PATIENCE_MS);
    ASSERT_NE(box, nullptr) << c.arguments;
    EXPECT_EQ(bench_control_text(box, 0xFFFF), c.text);
    std::string caption = bench_window_text(box);
    std::string name = c.arguments;
    EXPECT_EQ(caption.size() > name.size() ? caption.substr(caption.size() - name.size()) : caption, name)
        << "the caption is the file's path: " << caption;
    if (c.loaded) {
      EXPECT_NE(caption.find("program\\only_here.DMF"), std::string::npos) << caption;
    }
    EXPECT_TRUE(bench_answer(box, c.button));
    BenchProbe p;
    ASSERT_TRUE(bench_probe(&b, &p));
    std::string path = p.text("work_path");
    EXPECT_EQ(path.find("only_here.DMF") != std::string::npos, c.loaded) << c.arguments << ": " << path;
    if (c.loaded) {
      EXPECT_EQ(p.number("nx"), 4);
    }
    EXPECT_EQ(other_box(&b, nullptr, 300), nullptr) << "one box only";
    EXPECT_EQ(bench_close(&b), 0);
  }
  SetEnvironmentVariableA("PALDEX_EXE", saved_exe.c_str());
  _putenv(("PALDEX_EXE=" + saved_exe).c_str());
}

// With the bundled example settings and definitions, a program with one of the extensions their
// open dialog lists (.ngc) dropped on the window is taken as the NC program.
TEST_F(WorkFiles, ADroppedNgcProgramIsTheNcProgramWithTheExampleSettings) {
  dir_ = bench_scratch("drop_ngc");
  std::string src = source_dir() + "\\examples\\";
  for (const char* name : {"atc.ttl", "zezuv.ctl", "zivar.mtl"})
    ASSERT_TRUE(copy(src + name, dir_ + "\\" + name)) << name;
  std::string ini = bench_read_text(src + "paldex.ini");
  ASSERT_NE(ini.find("*.ngc"), std::string::npos) << "the example settings list .ngc programs";
  BenchStart how = {ini.c_str(), true, nullptr};
  ASSERT_TRUE(bench_start(&b_, dir_, how));
  started_ = true;
  BenchProbe p = probe();
  ASSERT_EQ(p.number("nc_selected"), 0);
  std::string ctl = p.text("ctl");
  EXPECT_EQ(ctl.substr(ctl.size() < 9 ? 0 : ctl.size() - 9), "zezuv.ctl") << ctl;
  std::string nc = dir_ + "\\part.ngc";
  write_file(nc, "G21 G90 G17\nG54 G0 X0. Y0.\nG0 Z5.\nG1 Z-1. F200.\nX20.\nG0 Z5.\nM30\n");
  bench_drop_files(&b_, {nc});
  p = probe();
  EXPECT_EQ(p.number("nc_selected"), 1);
  std::string path = p.text("nc_path");
  EXPECT_EQ(path.substr(path.size() < 8 ? 0 : path.size() - 8), "part.ngc") << path;
  EXPECT_EQ(p.text("ctl"), ctl) << "the drop of a program changes no definition file";
}
