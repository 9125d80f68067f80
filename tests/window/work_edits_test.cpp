// work_edits_test.cpp - the work edit commands of paldex.exe and their dialogs through the window
// test bench: each dialog opened by its command as a user would, its fields read against the
// values behind them, changed and confirmed (or cancelled); the edits sent with the batch
// driver's lParams; the models saved by the save command. work_edits_test.sh then reads the
// saved model with the independent DMF reader and the image with pngcheck, against the grid and
// the size this test leaves in "expect.txt".
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench.h"

enum {
  CMD_LOAD_WORK = 32784, CMD_SAVE_WORK = 32786, CMD_OFFSET_WORK = 32788, CMD_PAINT_ALL = 32789,
  CMD_STRIP_PAINT = 32790, CMD_PRINT = 32815, CMD_XYZ_CUT = 32817, CMD_STRIP_PEN_COLOR = 32820,
  CMD_REMOVED_VOLUME = 32822, CMD_ROTATE_MIRROR = 32826, CMD_MOVE_WORK = 32827, CMD_SAVE_IMAGE = 32889,
  CMD_DIFFERENCE_PAINT = 32893, CMD_EMPHASIS = 32894, CMD_CHOOSE_BASE_MODEL = 32851, CMD_MERGE_WORK = 32895, CMD_THIN_WORK = 32896,
  CMD_LOAD_WORK_REVERSED = 32785, CMD_LOAD_WORK_SWING = 32850, CMD_DEFINE_WORK_TWO_POINTS = 32787,
  CMD_DEFINE_WORK_ORIGIN = 32901, CMD_D_CODES = 32841, CMD_WORK_COORDINATES = 32884,
};

// A 30 x 20 block of pitch 1, 10 high; offsets of -2.
static const char k_settings[] =
    "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\nPITCH(WORK)=1.0\nOFFSET VALUE=-2.0\n"
    "[DMFdata]\nINITIAL SIZE=(0,0,0,29,19,10)\n";

static HWND item(HWND dlg, int id) { return GetDlgItem(dlg, id); }
static void write_text(const std::string& path, const char* text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fputs(text, f);
  fclose(f);
}
static void set_text(HWND dlg, int id, const char* text) { SendMessageA(item(dlg, id), WM_SETTEXT, 0, (LPARAM)text); }
static void click(HWND dlg, int id) { SendMessageA(item(dlg, id), BM_CLICK, 0, 0); }
static int checked(HWND dlg, int id) { return (int)SendMessageA(item(dlg, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
static int enabled(HWND dlg, int id) { return IsWindowEnabled(item(dlg, id)) ? 1 : 0; }

// Presses and releases the up (or down) arrow of an up-down control with the mouse.
static void click_spin(HWND dlg, int id, bool up) {
  HWND spin = GetDlgItem(dlg, id);
  RECT r;
  GetClientRect(spin, &r);
  LPARAM at = MAKELPARAM(r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4);
  PostMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(spin, WM_LBUTTONUP, 0, at);
}

// Presses a button of a modal dialog and waits until the dialog is gone from the screen. The
// message after the press wakes the dialog's modal loop, which otherwise notices its end only
// with the next message that happens to arrive.
static bool answer_quickly(HWND dlg, int button) {
  PostMessageA(dlg, WM_COMMAND, (WPARAM)button, 0);
  PostMessageA(dlg, WM_NULL, 0, 0);
  for (int t = 0; t < BENCH_PATIENCE_MS && IsWindow(dlg) && IsWindowVisible(dlg); t += 10) Sleep(10);
  return !IsWindow(dlg) || !IsWindowVisible(dlg);
}

static std::string format(const char* f, double v) {
  char text[64];
  snprintf(text, sizeof text, f, v);
  return text;
}

class WorkEdits : public ::testing::Test {
 protected:
  // controller: the text of a controller file the settings name instead of the bench's.
  void start(const char* folder, const char* controller = nullptr) {
    dir_ = bench_scratch(folder);
    std::string settings = k_settings;
    if (controller) {
      FILE* f = fopen((dir_ + "\\own.ctl").c_str(), "w");
      ASSERT_NE(f, nullptr);
      fputs(controller, f);
      fclose(f);
      settings += "[Table]\nCONTROLLER_TABLE=own.ctl\n";
    }
    BenchStart how = {settings.c_str(), true, nullptr};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
    bench_post_command(&b_, CMD_LOAD_WORK, 1);  // the empty work path handed over: a new block
    BenchProbe p = probe();
    ASSERT_EQ(p.number("work_exists"), 1);
    ASSERT_EQ(p.number("nx"), 30);
    ASSERT_EQ(p.number("ny"), 20);
  }
  BenchProbe probe() {
    BenchProbe p;
    EXPECT_TRUE(bench_probe(&b_, &p));
    return p;
  }
  // Posts a command and waits for the dialog it opens.
  HWND open(int command, const char* title) {
    DWORD t0 = GetTickCount();
    bench_post_command(&b_, command);
    HWND dlg = bench_wait_window(&b_, "#32770", title, BENCH_PATIENCE_MS);
    // The time to the dialog on the screen, for the record (the bench looks every 20 ms).
    if (dlg) printf("timing: %s opened within %lu ms\n", title, (unsigned long)(GetTickCount() - t0));
    EXPECT_NE(dlg, nullptr) << title;
    if (dlg) {
      EXPECT_TRUE(GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_TOPMOST) << title;
    }
    return dlg;
  }
  // Answers the message box over a dialog and returns "text|caption".
  std::string answer_box(HWND over) {
    for (int t = 0; t < BENCH_PATIENCE_MS; t += 50) {
      HWND w = nullptr;
      while ((w = FindWindowExA(nullptr, w, "#32770", nullptr)) != nullptr) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (w == over || pid != b_.pi.dwProcessId || !IsWindowVisible(w)) continue;
        std::string got = bench_control_text(w, 0xFFFF) + "|" + bench_window_text(w);
        EXPECT_TRUE(answer_quickly(w, IDOK));
        return got;
      }
      Sleep(50);
    }
    return "(no box)";
  }
  void key(int vk) {
    bench_key(&b_, vk);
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

// Pixels of a colour (0x00BBGGRR) in a screenshot of the main window.
static int count_color(Bench* b, const std::string& path, unsigned color) {
  if (!bench_screenshot(b->wnd, path)) return -1;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return -1;
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  int n = 0;
  if (fread(&fh, sizeof fh, 1, f) == 1 && fread(&ih, sizeof ih, 1, f) == 1 && ih.biBitCount == 24) {
    int stride = ((ih.biWidth * 3 + 3) / 4) * 4;
    std::vector<unsigned char> row((size_t)stride);
    fseek(f, (long)fh.bfOffBits, SEEK_SET);
    for (int y = 0; y < abs(ih.biHeight) && fread(row.data(), 1, row.size(), f) == row.size(); y++)
      for (int x = 0; x < ih.biWidth; x++) {
        const unsigned char* p = &row[(size_t)x * 3];  // B, G, R
        n += (unsigned)(p[2] | (p[1] << 8) | (p[0] << 16)) == color;
      }
  }
  fclose(f);
  return n;
}

TEST_F(WorkEdits, DialogsAndBatchEditsChangeTheWorkAsTheirCommandsSay) {
  start("edits");

  // Rotation: the dialog shows the stored choice; Cancel stores nothing; the batch lParam turns.
  BenchProbe p = probe();
  HWND dlg = open(CMD_ROTATE_MIRROR, "Rotation and Mirror");
  ASSERT_NE(dlg, nullptr);
  const int rotate_ids[5] = {1040, 1041, 1042, 1038, 1039};
  EXPECT_EQ(checked(dlg, rotate_ids[p.number("rotate_choice") - 1]), 1);
  EXPECT_EQ(bench_control_text(dlg, 1038), "X-Mirror");
  click(dlg, 1041);
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
  EXPECT_EQ(probe().number("rotate_choice"), p.number("rotate_choice"));
  bench_post_command(&b_, CMD_ROTATE_MIRROR, 1);
  p = probe();
  EXPECT_EQ(p.number("nx"), 20) << "30 x 20 turned by 90 degrees";
  EXPECT_EQ(p.number("ny"), 30);
  EXPECT_DOUBLE_EQ(p.real("max_x"), p.real("origin_x") + 19.0);
  EXPECT_DOUBLE_EQ(p.real("max_y"), p.real("origin_y") + 29.0);

  // Offset: the amount from the settings; the Z direction; the check boxes store at once.
  dlg = open(CMD_OFFSET_WORK, "Offset");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_control_text(dlg, 206), format("%8.3f", p.real("offset_amount")));
  EXPECT_EQ(bench_control_text(dlg, 206), "  -2.000");
  EXPECT_EQ(checked(dlg, 204), p.number("offset_direction") == 1);
  EXPECT_EQ(enabled(dlg, 1265), 0) << "boundary blur needs painted only";
  click(dlg, 1264);
  EXPECT_EQ(enabled(dlg, 1265), 1);
  click(dlg, 205);
  EXPECT_EQ(enabled(dlg, 1265), 0) << "no blur along Z";
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
  p = probe();
  EXPECT_EQ(p.number("offset_painted"), 1) << "stored at once, kept by Cancel";
  EXPECT_EQ(p.number("offset_direction"), 1) << "the direction waits for OK";
  dlg = open(CMD_OFFSET_WORK, "Offset");
  ASSERT_NE(dlg, nullptr);
  click(dlg, 1264);
  click(dlg, 205);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  EXPECT_EQ(p.number("offset_direction"), 2);
  EXPECT_EQ(p.number("offset_painted"), 0);
  EXPECT_DOUBLE_EQ(p.real("top_z"), 8.0);
  bench_post_command(&b_, CMD_OFFSET_WORK, 11);  // the batch driver's Z-axis offset
  EXPECT_DOUBLE_EQ(probe().real("top_z"), 6.0);
  // An offset of 0 does nothing and takes no backup copy: the undo still gives the top before
  // the last offset.
  dlg = open(CMD_OFFSET_WORK, "Offset");
  ASSERT_NE(dlg, nullptr);
  set_text(dlg, 206, "0");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  key('C');
  EXPECT_DOUBLE_EQ(probe().real("top_z"), 8.0);
  key('C');
  EXPECT_DOUBLE_EQ(probe().real("top_z"), 6.0);

  // Move by a shift; the position fields show the work's minimum corner.
  p = probe();
  dlg = open(CMD_MOVE_WORK, "Move");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_control_text(dlg, 1048), format("%8.3f", p.real("origin_x")));
  EXPECT_EQ(bench_control_text(dlg, 1049), format("%8.3f", p.real("bottom_z")));
  click(dlg, 1043);
  EXPECT_EQ(enabled(dlg, 1045), 1);
  EXPECT_EQ(enabled(dlg, 1048), 0);
  set_text(dlg, 1045, "5");
  set_text(dlg, 1046, "0");
  set_text(dlg, 1047, "1");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  BenchProbe moved = probe();
  EXPECT_DOUBLE_EQ(moved.real("origin_x"), p.real("origin_x") + 5.0);
  EXPECT_DOUBLE_EQ(moved.real("bottom_z"), p.real("bottom_z") + 1.0);
  EXPECT_DOUBLE_EQ(moved.real("top_z"), 7.0);
  // The undo gives the model from before the move; a second exchange the moved one again.
  key('C');
  BenchProbe undone = probe();
  EXPECT_DOUBLE_EQ(undone.real("origin_x"), p.real("origin_x"));
  EXPECT_DOUBLE_EQ(undone.real("bottom_z"), p.real("bottom_z"));
  EXPECT_EQ(undone.text("work_grid_hash"), p.text("work_grid_hash"));
  key('C');
  EXPECT_DOUBLE_EQ(probe().real("origin_x"), moved.real("origin_x"));
  EXPECT_EQ(probe().text("work_grid_hash"), moved.text("work_grid_hash"));

  // Merge +1 through the dialogs, then -1 by the batch lParam on the same model: a step at 12
  // over columns 0-9 and 4 elsewhere.
  double ox = moved.real("origin_x"), oy = moved.real("origin_y");
  std::vector<float> merge, want;
  for (int iy = 0; iy < 30; iy++)
    for (int ix = 0; ix < 20; ix++) {
      merge.push_back(ix < 10 ? 12.0f : 4.0f);
      want.push_back(ix < 10 ? 12.0f : 4.0f);
    }
  ASSERT_TRUE(bench_write_dmf(dir_ + "\\merge.DMF", 20, 30, merge, ox, oy));
  bench_post_command(&b_, CMD_MERGE_WORK);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\merge.DMF"));
  dlg = bench_wait_window(&b_, "#32770", "Merge Work", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(checked(dlg, 1342), 1) << "+1 at start";
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  EXPECT_DOUBLE_EQ(p.real("top_z"), 12.0);
  bench_post_command(&b_, CMD_MERGE_WORK, (LPARAM)-1);
  p = probe();
  EXPECT_DOUBLE_EQ(p.real("top_z"), 12.0);
  // The removed volume against the backup copy taken before the last merge: columns 10-19 went
  // from 7 to 4; the last column and the first and last rows count half: -3 x 9.5 x 29.
  dlg = open(CMD_REMOVED_VOLUME, "Cutting Volume");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_control_text(dlg, 1036), "-826.500 (Cubic mm)");
  EXPECT_EQ(bench_control_text(dlg, 1207), "+ :Increase");
  ASSERT_TRUE(bench_answer(dlg, IDOK));

  // Saved by the save command, for the independent reader.
  bench_post_command(&b_, CMD_SAVE_WORK);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\edits.DMF"));
  probe();

  // Paint all and strip paint.
  bench_post_command(&b_, CMD_PAINT_ALL);
  EXPECT_EQ(probe().number("painted_cells"), 600);
  bench_post_command(&b_, CMD_STRIP_PAINT);
  EXPECT_EQ(probe().number("painted_cells"), 0);

  // The strip-pen dialog closes on one click.
  dlg = open(CMD_STRIP_PEN_COLOR, "Clear Penki");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_control_text(dlg, 1024), "Clear All(&A)");
  PostMessageA(item(dlg, 1022), BM_CLICK, 0, 0);
  for (int t = 0; t < BENCH_PATIENCE_MS && IsWindow(dlg); t += 50) Sleep(50);
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_EQ(probe().number("strip_pen"), 3);

  // Thinning: the live prediction from the field, a count below 2 refused, Cancel keeps all.
  p = probe();
  dlg = open(CMD_THIN_WORK, "Thin");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_control_text(dlg, 1000), std::to_string(p.number("thin_factor")));
  set_text(dlg, 1000, "4");
  Sleep(400);  // the prediction follows within a timer tick
  // 20 x 30 by 4 with both ends added: 6 x 9 cells, 4 bytes each at save level 1.
  if (p.number("save_level") == 1) {
    EXPECT_EQ(bench_control_text(dlg, 1008), "384");
  }
  set_text(dlg, 1000, "1");
  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(answer_box(dlg), "Set the count to 2 or more.|Thinning Count Error");
  EXPECT_TRUE(IsWindow(dlg));
  EXPECT_EQ(bench_control_text(dlg, 1000), "2");
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
  EXPECT_EQ(probe().number("thin_factor"), p.number("thin_factor"));

  // XYZ cut: nothing snaps while typing; OK snaps 12.4 from the origin to 12 and crops.
  p = probe();
  dlg = open(CMD_XYZ_CUT, "XYZ-Cut");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_control_text(dlg, 1014), format("%12.5f", p.real("top_z")));
  EXPECT_EQ(bench_control_text(dlg, 1016), format("%9.3f", p.real("max_x")));
  EXPECT_EQ(enabled(dlg, 1016), 0);
  click(dlg, 1255);
  EXPECT_EQ(enabled(dlg, 1016), 1);
  // The up arrow of X max at the work's max X cannot enlarge it.
  click_spin(dlg, 1253, true);
  EXPECT_EQ(answer_box(dlg), "It cannot enlarge.|PALDEX2000");
  EXPECT_EQ(bench_control_text(dlg, 1016), format("%9.3f", p.real("max_x")));
  click_spin(dlg, 1253, false);  // the down arrow takes one pitch off
  for (int t = 0; t < BENCH_PATIENCE_MS && bench_control_text(dlg, 1016) == format("%9.3f", p.real("max_x")); t += 50) Sleep(50);
  EXPECT_EQ(bench_control_text(dlg, 1016), format("%9.3f", p.real("max_x") - 1.0));
  // Every other limit alike: at the work box its outward arrow cannot enlarge it, the inward one
  // takes one pitch, and switching its check off puts it back on the box.
  struct Limit {
    int check, field, spin;
    bool outward_up;  // a max limit grows with its up arrow, a min limit with its down arrow
    double box;
  };
  const Limit limits[] = {{1256, 1018, 1254, true, p.real("max_y")},
                          {1257, 1015, 1251, false, p.real("origin_x")},
                          {1258, 1017, 1252, false, p.real("origin_y")}};
  for (const Limit& l : limits) {
    click(dlg, l.check);
    EXPECT_EQ(enabled(dlg, l.field), 1) << l.field;
    click_spin(dlg, l.spin, l.outward_up);
    EXPECT_EQ(answer_box(dlg), "It cannot enlarge.|PALDEX2000") << l.field;
    EXPECT_EQ(bench_control_text(dlg, l.field), format("%9.3f", l.box)) << l.field;
    click_spin(dlg, l.spin, !l.outward_up);
    std::string inward = format("%9.3f", l.box + (l.outward_up ? -1.0 : 1.0));
    for (int t = 0; t < BENCH_PATIENCE_MS && bench_control_text(dlg, l.field) != inward; t += 50) Sleep(50);
    EXPECT_EQ(bench_control_text(dlg, l.field), inward) << l.field;
    click(dlg, l.check);
    EXPECT_EQ(bench_control_text(dlg, l.field), format("%9.3f", l.box)) << l.field;
    EXPECT_EQ(enabled(dlg, l.field), 0) << l.field;
  }
  // Leaving the field snaps it: below X min + pitch up to that, beyond the work to its max.
  const double leaves[2][2] = {{p.real("origin_x") + 0.5, p.real("origin_x") + 1.0},
                               {p.real("origin_x") + 60.0, p.real("max_x")}};
  for (const auto& row : leaves) {
    std::string text = format("%.1f", row[0]);
    set_text(dlg, 1016, text.c_str());
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1016, EN_KILLFOCUS), (LPARAM)item(dlg, 1016));
    EXPECT_EQ(bench_control_text(dlg, 1016), format("%9.3f", row[1])) << text;
  }
  std::string typed = format("%.1f", p.real("origin_x") + 12.4);
  set_text(dlg, 1016, typed.c_str());
  EXPECT_EQ(bench_control_text(dlg, 1016), typed) << "no snapping while typing";
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  BenchProbe cut = probe();
  EXPECT_DOUBLE_EQ(cut.real("crop_max_x"), p.real("origin_x") + 12.0);
  EXPECT_EQ(cut.number("nx"), 13);
  key('C');  // the undo gives the whole grid back
  EXPECT_EQ(probe().number("nx"), 20);

  // Removed volume: the crop and its undo leave a backup of another grid, so there is nothing
  // to compare, and the dialog says so rather than showing 0.
  dlg = open(CMD_REMOVED_VOLUME, "Cutting Volume");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_control_text(dlg, 1036), "No comparison (grid changed)");
  ASSERT_TRUE(bench_answer(dlg, IDOK));

  // Difference paint: a pen number outside 1-7 warns and keeps the dialog open.
  dlg = open(CMD_DIFFERENCE_PAINT, "Penki of Difference");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_control_text(dlg, 1324), format("%8.3f", p.real("diff_margin")));
  EXPECT_EQ(checked(dlg, 1352), p.number("diff_unmark") == 0);
  click(dlg, 1337);
  EXPECT_EQ(enabled(dlg, 1338), 1);
  set_text(dlg, 1338, "8");
  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(answer_box(dlg), "Pen No = 1-7|Warning");
  EXPECT_TRUE(IsWindow(dlg));
  set_text(dlg, 1338, "3");
  set_text(dlg, 1324, "0.25");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  EXPECT_EQ(p.number("diff_use_pen"), 1);
  EXPECT_EQ(p.number("diff_pen"), 3);
  EXPECT_DOUBLE_EQ(p.real("diff_margin"), 0.25);

  // A base model of the work's grid at 4 everywhere: the columns at 12 lie above it by more than
  // the margin and get pen 3; the widening by 1.5 does not reach over the step of 8; pen 3 is
  // stripped again by the batch lParam.
  std::vector<float> base(600, 4.0f);
  ASSERT_TRUE(bench_write_dmf(dir_ + "\\base.DMF", 20, 30, base, ox, oy));
  bench_post_command(&b_, CMD_CHOOSE_BASE_MODEL);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\base.DMF"));
  p = probe();
  EXPECT_EQ(p.number("base_cells"), 600);
  EXPECT_NE(p.text("base_model_path").find("base.DMF"), std::string::npos);
  EXPECT_EQ(p.item(CMD_DIFFERENCE_PAINT)->grey, 0) << "a loaded base model enables the difference paint";
  dlg = open(CMD_DIFFERENCE_PAINT, "Penki of Difference");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(checked(dlg, 1337), 1);
  EXPECT_EQ(bench_control_text(dlg, 1338), "3");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  EXPECT_EQ(probe().number("pen_cells"), 300);
  // The L key draws the difference lines over the view once: the PLUS colour appears on the
  // screen, and it was not there before.
  unsigned plus = (unsigned)p.number("plus_color");
  int before = count_color(&b_, dir_ + "\\before.bmp", plus);
  key('L');
  p = probe();
  EXPECT_EQ(p.number("difference_display"), 1);
  EXPECT_EQ(p.number("difference_result"), 0);
  int after = count_color(&b_, dir_ + "\\difference.bmp", plus);
  EXPECT_GT(after, before + 100) << "the lines of 300 raised cells, 8 high";
  bench_post_command(&b_, CMD_EMPHASIS, 3);
  EXPECT_EQ(probe().number("pen_cells"), 300);
  bench_post_command(&b_, CMD_STRIP_PEN_COLOR, 3);
  EXPECT_EQ(probe().number("pen_cells"), 0);

  // Emphasis: pen and width stored on OK.
  dlg = open(CMD_EMPHASIS, "Emphasis Pen or Penki Color");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_control_text(dlg, 1341), "   3.000");
  EXPECT_EQ(checked(dlg, 1025), 1) << "the paint mark at start";
  click(dlg, 1021);
  set_text(dlg, 1341, "1.5");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  EXPECT_EQ(p.number("emphasis_pen"), 2);
  EXPECT_DOUBLE_EQ(p.real("emphasis_width"), 1.5);

  // Print: no printer here; the command ends quietly and says so once in the log.
  bench_post_command(&b_, CMD_PRINT);
  probe();
  FILE* log = fopen((dir_ + "\\paldex.log").c_str(), "rb");
  ASSERT_NE(log, nullptr);
  char text[4096] = {};
  fread(text, 1, sizeof text - 1, log);
  fclose(log);
  EXPECT_NE(strstr(text, "nothing was printed"), nullptr) << text;

  // The view as an image.
  bench_post_command(&b_, CMD_SAVE_IMAGE);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\view.png"));
  p = probe();

  FILE* e = fopen((dir_ + "\\expect.txt").c_str(), "w");
  ASSERT_NE(e, nullptr);
  fprintf(e, "edits.DMF 20 30\nview.png %d %d\nheights=", p.number("view_width"), p.number("view_height"));
  for (size_t i = 0; i < want.size(); i++) fprintf(e, "%s%.1f", i ? "," : "", want[i]);
  fprintf(e, "\n");
  fclose(e);
}

struct FieldText {
  int id;
  const char* text;
};

// The heights of the 4 x 3 part the load tests read: 1 + x + 2y, highest 8.
static std::vector<float> part_heights(void) {
  std::vector<float> h;
  for (int iy = 0; iy < 3; iy++)
    for (int ix = 0; ix < 4; ix++) h.push_back((float)(1 + ix + 2 * iy));
  return h;
}

TEST_F(WorkEdits, ReverseAndSwingLoadsAskTheirDialogsAndTurnTheModel) {
  start("loads");
  ASSERT_TRUE(bench_write_dmf(dir_ + "\\part.DMF", 4, 3, part_heights(), 0.0, 0.0));
  write_text(dir_ + "\\part.STL",
             "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 1\nvertex 4 0 1\nvertex 0 3 1\nendloop\n"
             "endfacet\nendsolid t\n");
  // A plain load makes the file the base model.
  bench_post_command(&b_, CMD_LOAD_WORK);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\part.DMF"));
  BenchProbe p = probe();
  ASSERT_EQ(p.number("nx"), 4);
  EXPECT_NE(p.text("base_model_path").find("part.DMF"), std::string::npos);
  EXPECT_EQ(p.number("flip_axis"), 1) << "X at start";

  // Reverse: the open dialog's OK button says so; Cancel in the reverse dialog reads nothing.
  bench_post_command(&b_, CMD_LOAD_WORK_REVERSED);
  HWND od = bench_wait_window(&b_, "#32770", nullptr, BENCH_PATIENCE_MS);
  ASSERT_NE(od, nullptr);
  EXPECT_EQ(bench_control_text(od, IDOK), "&Reverse");
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\part.DMF"));
  HWND dlg = bench_wait_window(&b_, "#32770", "Reverse Setting", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(checked(dlg, 161), 1);
  EXPECT_EQ(bench_control_text(dlg, 1330), "Keep penki");
  EXPECT_EQ(bench_control_text(dlg, IDOK), "GO(&G)");
  for (int id : {1330, 1331, 1332}) EXPECT_EQ(enabled(dlg, id), 1) << "a grid file has marks to keep";
  click(dlg, 162);
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
  p = probe();
  EXPECT_EQ(p.number("flip_axis"), 1) << "Cancel stores nothing";
  EXPECT_EQ(p.number("load_reverse"), 0) << "the one-shot flag is cleared";
  EXPECT_DOUBLE_EQ(p.real("top_z"), 8.0) << "nothing was read";
  EXPECT_NE(p.text("base_model_path").find("part.DMF"), std::string::npos);

  // Reverse along Y, keeping the pens: the part turned over onto its top.
  bench_post_command(&b_, CMD_LOAD_WORK_REVERSED);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\part.DMF"));
  dlg = bench_wait_window(&b_, "#32770", "Reverse Setting", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  click(dlg, 162);
  click(dlg, 1331);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  EXPECT_EQ(p.number("flip_axis"), 2);
  EXPECT_EQ(p.number("flip_keep_pen"), 1);
  EXPECT_EQ(p.number("flip_keep_paint"), 0);
  EXPECT_EQ(p.number("load_reverse"), 0);
  EXPECT_EQ(p.text("base_model_path"), "") << "a turned model is not the base model";
  EXPECT_EQ(p.item(CMD_DIFFERENCE_PAINT)->grey, 1);
  // Turned over along Y: the height at (x, y) is 10 + bottom + highest - h(x, 2 - y).
  std::vector<float> part = part_heights(), want;
  for (int iy = 0; iy < 3; iy++)
    for (int ix = 0; ix < 4; ix++) want.push_back(18.0f - part[(size_t)(2 - iy) * 4 + ix]);
  EXPECT_DOUBLE_EQ(p.real("top_z"), 17.0);
  // The control point goes on the turned model's top (BOX-TOP).
  EXPECT_DOUBLE_EQ(p.real("tool_position2"), 17.0);
  bench_post_command(&b_, CMD_SAVE_WORK);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\reversed.DMF"));
  probe();

  // Swing of a grid file: X and Y only; the centre along the chosen axis is disabled.
  bench_post_command(&b_, CMD_LOAD_WORK_SWING);
  od = bench_wait_window(&b_, "#32770", nullptr, BENCH_PATIENCE_MS);
  ASSERT_NE(od, nullptr);
  EXPECT_EQ(bench_control_text(od, IDOK), "&GO");
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\part.DMF"));
  dlg = bench_wait_window(&b_, "#32770", "Rotary Method", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(item(dlg, 1143), nullptr) << "no Z axis for a grid file";
  EXPECT_EQ(checked(dlg, 1141), 1);
  EXPECT_EQ(enabled(dlg, 1146), 0);
  EXPECT_EQ(enabled(dlg, 1147), 1);
  EXPECT_EQ(bench_control_text(dlg, 1148), "  90.000");
  EXPECT_EQ(bench_control_text(dlg, IDOK), "GO(&O)");
  click(dlg, 1142);
  EXPECT_EQ(enabled(dlg, 1146), 1);
  EXPECT_EQ(enabled(dlg, 1147), 0);
  click(dlg, 1141);
  set_text(dlg, 1147, "1.5");
  set_text(dlg, 1148, "30");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  EXPECT_EQ(p.number("swing_axis"), 0);
  EXPECT_DOUBLE_EQ(p.real("swing_angle"), 30.0);
  EXPECT_NEAR(p.real("swing_sin"), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(p.real("swing_pivot1"), 1.5);
  EXPECT_EQ(p.number("load_swing"), 0);
  EXPECT_EQ(p.number("work_exists"), 1);
  EXPECT_EQ(p.number("nx"), 4) << "a turn about X keeps the X extent";
  EXPECT_GT(p.number("ny"), 3) << "the tilted part reaches further in Y than its plan";
  EXPECT_NE(p.text("work_path").find("part.DMF"), std::string::npos);

  // An STL: the swing offers Z, the reverse has no marks to keep. Both cancelled: the swung
  // model stays.
  bench_post_command(&b_, CMD_LOAD_WORK_SWING);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\part.STL"));
  dlg = bench_wait_window(&b_, "#32770", "Rotary Method", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  EXPECT_NE(item(dlg, 1143), nullptr);
  click(dlg, 1143);
  EXPECT_EQ(enabled(dlg, 1149), 0);
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
  bench_post_command(&b_, CMD_LOAD_WORK_REVERSED);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\part.STL"));
  dlg = bench_wait_window(&b_, "#32770", "Reverse Setting", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  for (int id : {1330, 1331, 1332}) EXPECT_EQ(enabled(dlg, id), 0) << "an STL has no cell marks";
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
  p = probe();
  EXPECT_EQ(p.number("swing_axis"), 0) << "Cancel stores nothing";
  EXPECT_NE(p.text("work_path").find("part.DMF"), std::string::npos);
  EXPECT_EQ(p.number("nx"), 4);

  FILE* e = fopen((dir_ + "\\expect.txt").c_str(), "w");
  ASSERT_NE(e, nullptr);
  fprintf(e, "reversed.DMF 4 3\nheights=");
  for (size_t i = 0; i < want.size(); i++) fprintf(e, "%s%.1f", i ? "," : "", want[i]);
  fprintf(e, "\n");
  fclose(e);
}

TEST_F(WorkEdits, BlockDefinitionsCheckPlaceAndRememberTheirBlocks) {
  start("defines");
  const std::string ini = dir_ + "\\paldex.ini";

  // By two points: the fields show the block; the rule is stored at once, Cancel keeps it.
  HWND dlg = open(CMD_DEFINE_WORK_TWO_POINTS, "Define Work by 2-Points");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_control_text(dlg, 145), "  29.000");
  EXPECT_EQ(bench_control_text(dlg, 146), "  19.000");
  EXPECT_EQ(bench_control_text(dlg, 147), "  10.000");
  EXPECT_EQ(bench_control_text(dlg, 142), "   0.000");
  EXPECT_EQ(bench_control_text(dlg, 140), "1.000");
  EXPECT_EQ(bench_control_text(dlg, 1405), "XMAX :");
  EXPECT_EQ(bench_control_text(dlg, 1246), "( 0.000, 0.000, 100.000 )");
  EXPECT_EQ(checked(dlg, 1242), 1) << "BOX-TOP at start";
  click(dlg, 1244);
  // The control point edited from here becomes SPECIFIED POINT at once, in the file too. (The
  // button opens a modal dialog: posted, so that the click does not wait for it.)
  PostMessageA(item(dlg, 1245), BM_CLICK, 0, 0);
  HWND point = bench_wait_window(&b_, "#32770", "Control Point", BENCH_PATIENCE_MS);
  ASSERT_NE(point, nullptr);
  set_text(point, 156, "5");
  set_text(point, 157, "6");
  set_text(point, 158, "70");
  ASSERT_TRUE(bench_answer(point, IDOK));
  EXPECT_EQ(bench_control_text(dlg, 1246), "(5.000,6.000,70.000)");
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
  BenchProbe p = probe();
  EXPECT_EQ(p.number("new_control_point"), 2) << "the rule survives Cancel";
  EXPECT_DOUBLE_EQ(p.real("specified_point2"), 70.0);
  EXPECT_NE(bench_read_bytes(ini).find("SPECIFIED POINT=(5.000,6.000,70.000)"), std::string::npos) << bench_read_bytes(ini);
  EXPECT_EQ(p.number("nx"), 30) << "Cancel builds nothing";

  // Reversed X corners are refused and keep the block.
  dlg = open(CMD_DEFINE_WORK_TWO_POINTS, "Define Work by 2-Points");
  ASSERT_NE(dlg, nullptr);
  set_text(dlg, 145, "10");
  set_text(dlg, 142, "10");
  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(answer_box(dlg), "The maximum and the minimum of X value are reversed.|PALDEX2000");
  p = probe();
  EXPECT_EQ(p.number("nx"), 30);
  EXPECT_DOUBLE_EQ(p.real("block_max0"), 29.0) << "the block box is not touched either";

  // A pitch of 0 warns and keeps the dialog; then 0 .. 10 x 0 .. 5.4 x 0 .. 4 at 0.5: 21 x 12
  // nodes, the max corner moved onto the last node; the tool at the specified point.
  dlg = open(CMD_DEFINE_WORK_TWO_POINTS, "Define Work by 2-Points");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(checked(dlg, 1244), 1);
  const FieldText corners[] = {{145, "10"}, {146, "5.4"}, {147, "4"}, {142, "0"}, {143, "0"}, {144, "0"}};
  for (const FieldText& f : corners) set_text(dlg, f.id, f.text);
  set_text(dlg, 140, "0");
  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(answer_box(dlg), "The pitch is 0.0 or less.|Warning");
  EXPECT_TRUE(IsWindow(dlg));
  set_text(dlg, 140, "0.5");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  EXPECT_EQ(p.number("nx"), 21);
  EXPECT_EQ(p.number("ny"), 12);
  EXPECT_DOUBLE_EQ(p.real("pitch"), 0.5);
  EXPECT_DOUBLE_EQ(p.real("max_y"), 5.5);
  EXPECT_DOUBLE_EQ(p.real("top_z"), 4.0);
  EXPECT_DOUBLE_EQ(p.real("tool_position0"), 5.0);
  EXPECT_DOUBLE_EQ(p.real("tool_position2"), 70.0);
  EXPECT_EQ(p.text("work_path"), "");
  EXPECT_NE(bench_read_bytes(ini).find("NEW CONTROL POINT=SPECIFY"), std::string::npos);

  // About the work origin: sizes of 0 are refused; X right of the origin, Y centred with
  // margins of 1, Z from the origin down by the bottom margin of 1, with a top margin of 2.
  dlg = open(CMD_DEFINE_WORK_ORIGIN, "Define Work by Origin Point");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(checked(dlg, 1354), 1) << "LEFT of the default definition";
  EXPECT_EQ(bench_control_text(dlg, 1358), " 100.000");
  EXPECT_EQ(bench_control_text(dlg, 1368), " 200.000");
  EXPECT_EQ(bench_control_text(dlg, 1378), "  50.000");
  EXPECT_EQ(bench_control_text(dlg, 1360), "   0.000");
  EXPECT_EQ(bench_control_text(dlg, 1361), "Right Margin:");
  EXPECT_EQ(bench_control_text(dlg, 140), "0.500");
  click(dlg, 1356);
  click(dlg, 1365);
  click(dlg, 1374);
  click(dlg, 1242);
  set_text(dlg, 140, "1");
  const FieldText sizes[] = {{1358, "0"}, {1360, "0"}, {1362, "0"}, {1368, "6"}, {1370, "1"},
                             {1372, "1"}, {1378, "4"}, {1380, "1"}, {1382, "2"}};
  for (const FieldText& f : sizes) set_text(dlg, f.id, f.text);
  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(answer_box(dlg), "The widths and the height must be above 0, the margins 0 or more.|Warning");
  EXPECT_TRUE(IsWindow(dlg));
  set_text(dlg, 1358, "10");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  EXPECT_EQ(p.number("nx"), 11);
  EXPECT_EQ(p.number("ny"), 9);
  EXPECT_DOUBLE_EQ(p.real("origin_x"), -10.0);
  EXPECT_DOUBLE_EQ(p.real("max_x"), 0.0);
  EXPECT_DOUBLE_EQ(p.real("origin_y"), -4.0);
  EXPECT_DOUBLE_EQ(p.real("max_y"), 4.0);
  EXPECT_DOUBLE_EQ(p.real("bottom_z"), -1.0);
  EXPECT_DOUBLE_EQ(p.real("top_z"), 5.0);
  EXPECT_EQ(p.number("origin_anchor0"), 1);
  EXPECT_EQ(p.number("origin_anchor1"), 0);
  EXPECT_EQ(p.number("new_control_point"), 0);
  // BOX-TOP: the block's XY minimum at its top.
  EXPECT_DOUBLE_EQ(p.real("tool_position0"), -10.0);
  EXPECT_DOUBLE_EQ(p.real("tool_position1"), -4.0);
  EXPECT_DOUBLE_EQ(p.real("tool_position2"), 5.0);

  // Read after exit by crudini (work_edits_test.sh).
  FILE* e = fopen((dir_ + "\\settings.txt").c_str(), "w");
  ASSERT_NE(e, nullptr);
  fprintf(e, "Define NEW CONTROL POINT BOX-TOP\nDefine SPECIFIED POINT (5.000,6.000,70.000)\n");
  fprintf(e, "DMFdata INITIAL SIZE2 (RIGHT,10,0,0,CENTER,6,1,1,BOTTOM,4,1,2)\n");
  fprintf(e, "DMFdata INITIAL SIZE (-10,-4,-1,0,4,5)\n");
  fclose(e);
}

// What a dialog says of a field that holds no number it can take.
static const char k_refused_field[] = "The value is not a number or lies out of its range.|Warning";

// How a value that a field takes shows in the model (top and bottom before and after; the block
// stays uniform, so every one of its 600 cells stands at the top).
enum Effect { NO_CHANGE, RAISES_TOP, SHIFTS_BOTH, SETS_BOTTOM, CUTS_TOP, SETS_MINIMUM, TABLE_VALUE };

static void expect_effect(Effect e, double v, const BenchProbe& was, const BenchProbe& is, const std::string& what) {
  double top = was.real("top_z"), bottom = was.real("bottom_z");
  switch (e) {
    case NO_CHANGE: EXPECT_EQ(is.text("work_grid_hash"), was.text("work_grid_hash")) << what; break;
    case RAISES_TOP: top += v; break;
    case SHIFTS_BOTH: top += v, bottom += v; break;
    case SETS_BOTTOM: top += v - bottom, bottom = v; break;
    case CUTS_TOP: top = v; break;
    case SETS_MINIMUM: bottom = v; break;
    case TABLE_VALUE: break;
  }
  EXPECT_DOUBLE_EQ(is.real("top_z"), top) << what;
  EXPECT_DOUBLE_EQ(is.real("bottom_z"), bottom) << what;
  EXPECT_DOUBLE_EQ(is.real("height_sum"), 600.0 * top) << what << ": every cell at the top";
}

// Every number field of the dialogs that edit the model or the controller tables: a field that
// is empty, not a number or beyond what it is stored in is refused with a message and the dialog
// stays; after Cancel the model and the controller file are as they were, byte for byte. A good
// value still works, and "-0" is the number 0.
// The checks of typed numbers, in a test program run of their own (work_edits_numbers_test).
class DialogNumbers : public WorkEdits {
 protected:
  BenchProbe load_fine_model();
};

TEST_F(DialogNumbers, AreCheckedBeforeAnythingChanges) {
  start("checked", "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=YES\nMEMORY D01= 5.0\nMEMORY G54= (10.0,20.0,-30.0)\n");
  const std::string ctl = dir_ + "\\own.ctl";
  // "Modify CTL-File" on for the run: a table edit that got through would reach the file.
  HWND dlg = open(CMD_D_CODES, "Setting of D-CODE");
  ASSERT_NE(dlg, nullptr);
  click(dlg, 1131);
  ASSERT_EQ(checked(dlg, 1131), 1);
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));

  struct Field {
    const char* name;
    int command;
    const char* title;
    int mode;   // the radio to click first, 0 none
    int field;
    const char* good;
    Effect good_effect, zero_effect;
    const char* shown_after;  // the table fields: the text the reopened dialog shows
    const char* shown_zero;
  };
  const Field fields[] = {
      {"Offset Z", CMD_OFFSET_WORK, "Offset", 205, 206, "1.5", RAISES_TOP, NO_CHANGE, nullptr, nullptr},
      {"Offset Normal", CMD_OFFSET_WORK, "Offset", 204, 206, "-1", RAISES_TOP, NO_CHANGE, nullptr, nullptr},
      {"Move Shift Z", CMD_MOVE_WORK, "Move", 1043, 1047, "2", SHIFTS_BOTH, NO_CHANGE, nullptr, nullptr},
      {"Move Position MIN-Z", CMD_MOVE_WORK, "Move", 1044, 1049, "-3", SETS_BOTTOM, SETS_BOTTOM, nullptr, nullptr},
      {"XYZ-Cut Z-Cut", CMD_XYZ_CUT, "XYZ-Cut", 0, 1014, "5", CUTS_TOP, CUTS_TOP, nullptr, nullptr},
      {"XYZ-Cut Z-Min", CMD_XYZ_CUT, "XYZ-Cut", 0, 1019, "-1", SETS_MINIMUM, SETS_MINIMUM, nullptr, nullptr},
      {"D-code value", CMD_D_CODES, "Setting of D-CODE", 0, 1091, "7.25", TABLE_VALUE, TABLE_VALUE, "    7.250",
       "    0.000"},
      {"work-coordinate value", CMD_WORK_COORDINATES, "Setting of Workpiece Coordinate", 0, 1290, "12.5",
       TABLE_VALUE, TABLE_VALUE, "    12.500", "     0.000"},
  };
  const char* const refused[] = {"", "abc", "nan", "inf", "1e39", "1e400"};
  auto fill = [&](const Field& f, const char* text) -> HWND {
    HWND d = open(f.command, f.title);
    if (!d) return d;
    if (f.mode) click(d, f.mode);
    if (f.mode == 1043) {  // the other shifts of the move: none
      set_text(d, 1045, "0");
      set_text(d, 1046, "0");
    }
    set_text(d, f.field, text);
    return d;
  };
  for (const Field& f : fields) {
    // Every refused value in one opening of the dialog: each is told and keeps the dialog open.
    BenchProbe was = probe();
    const std::string file = bench_read_bytes(ctl);
    HWND d = fill(f, refused[0]);
    ASSERT_NE(d, nullptr) << f.name;
    for (const char* text : refused) {
      std::string what = std::string(f.name) + " \"" + text + "\"";
      set_text(d, f.field, text);
      PostMessageA(d, WM_COMMAND, IDOK, 0);
      EXPECT_EQ(answer_box(d), k_refused_field) << what;
      EXPECT_TRUE(IsWindowVisible(d)) << what << ": the dialog stays open";
    }
    ASSERT_TRUE(answer_quickly(d, IDCANCEL)) << f.name;
    BenchProbe is = probe();
    EXPECT_EQ(is.text("work_grid_hash"), was.text("work_grid_hash")) << f.name;
    EXPECT_DOUBLE_EQ(is.real("top_z"), was.real("top_z")) << f.name;
    EXPECT_DOUBLE_EQ(is.real("bottom_z"), was.real("bottom_z")) << f.name;
    EXPECT_DOUBLE_EQ(is.real("origin_x"), was.real("origin_x")) << f.name;
    EXPECT_EQ(bench_read_bytes(ctl), file) << f.name;
    const struct {
      const char* text;
      double value;
      Effect effect;
      const char* shown;
    } takes[] = {{f.good, atof(f.good), f.good_effect, f.shown_after}, {"-0", 0.0, f.zero_effect, f.shown_zero}};
    for (const auto& t : takes) {
      std::string what = std::string(f.name) + " \"" + t.text + "\"";
      BenchProbe before = probe();
      HWND taking = fill(f, t.text);
      ASSERT_NE(taking, nullptr) << what;
      ASSERT_TRUE(answer_quickly(taking, IDOK)) << what << ": the value is taken";
      expect_effect(t.effect, t.value, before, probe(), what);
      if (!t.shown) continue;
      HWND table = open(f.command, f.title);
      ASSERT_NE(table, nullptr) << what;
      EXPECT_EQ(bench_control_text(table, f.field), t.shown) << what;
      ASSERT_TRUE(answer_quickly(table, IDCANCEL));
      if (t.value == 0.0) continue;
      const char* line = f.command == CMD_D_CODES ? "MEMORY D01= 7.250000" : "MEMORY G54= (12.500000,20.000000,-30.000000)";
      EXPECT_NE(bench_read_bytes(ctl).find(line), std::string::npos) << bench_read_bytes(ctl);
    }
  }
}

// The loaded model of the tests below: 4 x 3 cells, one top cell at 12.3456749, moved to the
// bottom 0.1234567 (more decimals than the XYZ-Cut fields show; its X and Y left as shown), then
// every cell marked, so that a cut of any cell shows in the marks too. The probe of it.
BenchProbe DialogNumbers::load_fine_model() {
  std::vector<float> heights;
  for (int iy = 0; iy < 3; iy++)
    for (int ix = 0; ix < 4; ix++) heights.push_back(ix == 3 && iy == 2 ? 12.3456749f : 1.0f + 0.5f * (float)ix);
  EXPECT_TRUE(bench_write_dmf(dir_ + "\\fine.DMF", 4, 3, heights, 0.0, 0.0));
  bench_post_command(&b_, CMD_LOAD_WORK);
  EXPECT_TRUE(bench_choose_file(&b_, dir_ + "\\fine.DMF"));
  EXPECT_EQ(probe().number("nx"), 4);
  HWND dlg = open(CMD_MOVE_WORK, "Move");
  EXPECT_NE(dlg, nullptr);
  click(dlg, 1044);
  set_text(dlg, 1049, "0.1234567");
  EXPECT_TRUE(bench_answer(dlg, IDOK));
  bench_post_command(&b_, CMD_PAINT_ALL);
  BenchProbe p = probe();
  EXPECT_DOUBLE_EQ(p.real("bottom_z"), 0.1234567);
  EXPECT_DOUBLE_EQ(p.real("origin_x"), 0.0);
  EXPECT_EQ(p.number("painted_cells"), 12);
  return p;
}

// XYZ-Cut OK with the Z fields untouched changes no cell and no mark, nor after a crop.
TEST_F(DialogNumbers, XyzCutFieldsLeftUntouchedKeepTheModel) {
  start("kept");
  const BenchProbe p = load_fine_model();
  HWND dlg = open(CMD_XYZ_CUT, "XYZ-Cut");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_control_text(dlg, 1014), format("%12.5f", p.real("top_z")));
  EXPECT_EQ(bench_control_text(dlg, 1019), "     0.12346");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  BenchProbe q = probe();
  EXPECT_EQ(q.text("work_grid_hash"), p.text("work_grid_hash")) << "OK with nothing touched changed cells";
  EXPECT_EQ(q.number("painted_cells"), 12);
  EXPECT_DOUBLE_EQ(q.real("top_z"), p.real("top_z"));
  EXPECT_DOUBLE_EQ(q.real("bottom_z"), p.real("bottom_z"));
  // A crop from X 1 on keeps the three columns with the top cell as they are: no cell of them
  // is lowered to the shown top or loses its mark.
  dlg = open(CMD_XYZ_CUT, "XYZ-Cut");
  ASSERT_NE(dlg, nullptr);
  click(dlg, 1257);
  set_text(dlg, 1015, "1");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  q = probe();
  EXPECT_EQ(q.number("nx"), 3);
  EXPECT_EQ(q.number("ny"), 3);
  EXPECT_EQ(q.number("painted_cells"), 9) << "the crop cut cells it kept";
  // The top is the highest kept cell now, never below the top that was shown.
  EXPECT_GE(q.real("top_z"), p.real("top_z"));
  EXPECT_DOUBLE_EQ(q.real("bottom_z"), p.real("bottom_z"));
}

// A block too large to be made (100000 x 100000 at pitch 0.5: more cells than a grid can count)
// leaves the loaded model, its file and its name as they were.
TEST_F(DialogNumbers, ABlockTooLargeKeepsTheLoadedModelAndItsName) {
  start("too_large");
  const BenchProbe p = load_fine_model();
  HWND dlg = open(CMD_DEFINE_WORK_TWO_POINTS, "Define Work by 2-Points");
  ASSERT_NE(dlg, nullptr);
  const FieldText corners[] = {{145, "100000"}, {146, "100000"}, {147, "10"}, {142, "0"}, {143, "0"},
                               {144, "0"},      {140, "0.5"}};
  for (const FieldText& f : corners) set_text(dlg, f.id, f.text);
  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(answer_box(dlg), "Memory over! Try again!|Work Size");
  BenchProbe r = probe();
  EXPECT_EQ(r.number("work_exists"), 1);
  EXPECT_EQ(r.text("work_grid_hash"), p.text("work_grid_hash"));
  EXPECT_EQ(r.number("nx"), 4);
  EXPECT_EQ(r.number("ny"), 3);
  EXPECT_DOUBLE_EQ(r.real("pitch"), 1.0);
  EXPECT_DOUBLE_EQ(r.real("block_max0"), p.real("block_max0"));
  EXPECT_EQ(r.text("work_path"), p.text("work_path"));
  EXPECT_NE(r.text("work_path").find("fine.DMF"), std::string::npos);
}

// The block about the work origin stands on the origin of the selected work system (G54 after
// the new block) in machine coordinates.
TEST_F(WorkEdits, TheOriginDefinitionStandsOnTheWorkSystemsOrigin) {
  start("origin", "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=YES\nMEMORY G54= (1.0,2.0,3.0)\n");
  HWND dlg = open(CMD_DEFINE_WORK_ORIGIN, "Define Work by Origin Point");
  ASSERT_NE(dlg, nullptr);
  click(dlg, 1356);  // X right of the origin, Y centred, Z on it
  click(dlg, 1365);
  click(dlg, 1374);
  const FieldText sizes[] = {{1358, "10"}, {1360, "0"}, {1362, "0"}, {1368, "6"}, {1370, "1"},
                             {1372, "1"}, {1378, "4"}, {1380, "1"}, {1382, "2"}, {140, "1"}};
  for (const FieldText& f : sizes) set_text(dlg, f.id, f.text);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  BenchProbe p = probe();
  EXPECT_EQ(p.number("nx"), 11);
  EXPECT_EQ(p.number("ny"), 9);
  EXPECT_DOUBLE_EQ(p.real("origin_x"), -9.0);
  EXPECT_DOUBLE_EQ(p.real("max_x"), 1.0);
  EXPECT_DOUBLE_EQ(p.real("origin_y"), -2.0);
  EXPECT_DOUBLE_EQ(p.real("bottom_z"), 2.0) << "the bottom margin below the origin's Z of 3";
  EXPECT_DOUBLE_EQ(p.real("top_z"), 8.0);
}

// The same dialogs without the message file in a Japanese system (code page 932): the texts of
// the resources, byte for byte.
TEST(WorkEditsJapanese, DialogsShowTheJapaneseTextsOfTheResources) {
  if (GetACP() != 932) GTEST_SKIP() << "needs the Japanese code page (LC_ALL=ja_JP.UTF-8)";
  Bench b = {};
  std::string dir = bench_scratch("japanese");
  BenchStart how = {k_settings, false, nullptr};
  ASSERT_TRUE(bench_start(&b, dir, how));
  bench_post_command(&b, CMD_LOAD_WORK, 1);
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b, &p));
  ASSERT_EQ(p.number("english"), 0);
  struct Row {
    int command;
    const char* title;
    int control;
    const char* text;
  } rows[] = {
      {CMD_ROTATE_MIRROR, "回転／ミラー", 1038, "Ｘ方向ミラー"},
      {CMD_MOVE_WORK, "移動", 1043, "移動量指定"},
      {CMD_OFFSET_WORK, "ワークのオフセット", 1264, "ペンキ塗装部のみ対象"},
      {CMD_XYZ_CUT, "XYZ値カット", 1181, "カット部を最下点まで下げる"},
      {CMD_THIN_WORK, "間引き", 1004, "付加"},
      {CMD_EMPHASIS, "ペン/ペンキの強調表示", 1025, "ペンキ(&P)"},
      {CMD_DIFFERENCE_PAINT, "差分塗り", 1352, "元の同色部分は維持"},
      {CMD_REMOVED_VOLUME, "除去体積算出", 1208, "※－値は、減少分"},
      {CMD_STRIP_PEN_COLOR, "はがすペンの色を指定", 1024, "全てはがす(&A)"},
      {CMD_DEFINE_WORK_TWO_POINTS, "２点指示による被切削材の定義", 1244, "指定位置"},
      {CMD_DEFINE_WORK_ORIGIN, "ワーク座標原点基準による被切削材定義", 1361, "右端マージン："},
  };
  for (const Row& r : rows) {
    bench_post_command(&b, r.command);
    HWND dlg = bench_wait_window(&b, "#32770", r.title, BENCH_PATIENCE_MS);
    ASSERT_NE(dlg, nullptr) << r.title;
    EXPECT_EQ(bench_control_text(dlg, r.control), r.text) << r.title;
    EXPECT_TRUE(bench_answer(dlg, IDCANCEL)) << r.title;
  }
  // The volume in the Japanese unit text.
  bench_post_command(&b, CMD_REMOVED_VOLUME);
  HWND dlg = bench_wait_window(&b, "#32770", "除去体積算出", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  EXPECT_NE(bench_control_text(dlg, 1036).find("(立法mm)"), std::string::npos);
  EXPECT_TRUE(bench_answer(dlg, IDOK));
  EXPECT_EQ(bench_close(&b), 0);
}

// The width of a control's text in the dialog's font ("MS Shell Dlg", 9 points), on one line.
static int dialog_text_width(HWND dlg, const std::string& text) {
  LOGFONTA lf = {};
  HDC dc = GetDC(dlg);
  lf.lfHeight = -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpyA(lf.lfFaceName, "MS Shell Dlg");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(dlg, dc);
  return size.cx;
}

static BOOL CALLBACK collect_static(HWND w, LPARAM out) {
  char cls[16] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") == 0 && IsWindowVisible(w)) ((std::vector<HWND>*)out)->push_back(w);
  return TRUE;
}

// Dialog 148 with the specified point of the settings (null: the default): the point as the
// dialog shows it, and every static text no wider than its control.
static void expect_two_points_statics_fit(bool english, const char* point, const char* shown) {
  SCOPED_TRACE(point ? point : "(default point)");
  Bench b = {};
  std::string settings = std::string(k_settings);
  if (point) settings.insert(settings.find("[DMFdata]"), std::string("SPECIFIED POINT=") + point + "\n");
  BenchStart how = {settings.c_str(), english, nullptr};
  ASSERT_TRUE(bench_start(&b, bench_scratch(english ? "fit148" : "fit148_japanese"), how));
  bench_post_command(&b, CMD_LOAD_WORK, 1);
  bench_post_command(&b, CMD_DEFINE_WORK_TWO_POINTS);
  // "２点指示による被切削材の定義" in code page 932.
  const char* title = english ? "Define Work by 2-Points"
                              : "\x82Q\x93_\x8Ew\x8E\xA6\x82\xC9\x82\xE6\x82\xE9\x94\xED\x90\xD8\x8D\xED\x8D\xDE\x82\xCC\x92\xE8\x8B`";
  HWND dlg = bench_wait_window(&b, "#32770", title, BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_control_text(dlg, 1246), shown);
  std::vector<HWND> statics;
  EnumChildWindows(dlg, collect_static, (LPARAM)&statics);
  EXPECT_GE(statics.size(), 8u);  // the seven labels and the point
  RECT box;
  GetClientRect(dlg, &box);
  for (HWND w : statics) {
    std::string text = bench_window_text(w);
    RECT r;
    GetClientRect(w, &r);
    EXPECT_LE(dialog_text_width(dlg, text), r.right) << GetDlgCtrlID(w) << " \"" << text << "\"";
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, dlg, (POINT*)&r, 2);
    EXPECT_LE(r.right, box.right) << GetDlgCtrlID(w);
  }
  EXPECT_TRUE(bench_answer(dlg, IDCANCEL));
  EXPECT_EQ(bench_close(&b), 0);
}

TEST(WorkEditsFit, DialogOfTwoPointsShowsEverySpecifiedPointWhole) {
  expect_two_points_statics_fit(true, nullptr, "( 0.000, 0.000, 100.000 )");
  expect_two_points_statics_fit(true, "(-100,-100,-100)", "( -100.000, -100.000, -100.000 )");
}

TEST(WorkEditsJapanese, DialogOfTwoPointsShowsEverySpecifiedPointWhole) {
  if (GetACP() != 932) GTEST_SKIP() << "needs the Japanese code page (LC_ALL=ja_JP.UTF-8)";
  expect_two_points_statics_fit(false, nullptr, "( 0.000, 0.000, 100.000 )");
  expect_two_points_statics_fit(false, "(-100,-100,-100)", "( -100.000, -100.000, -100.000 )");
}
