// Tests of the rules behind the work edit dialogs and commands: the XYZ-cut limit snapping, the
// thinning prediction and its separators, the removed-volume text, the pen strip, the batch
// offset codes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "resources/resource_ids.h"
#include "shell/command_line.h"
#include "ui/work_dialogs.h"
#include "ui/work_edit_commands.h"
#include "view/view.h"
#include "view/view_state.h"
#include "work/backup.h"
#include "work/crop.h"
#include "work/offset.h"
#include "work/work_fixture.h"
#include "work/work_model.h"

TEST(XyzCutLimits, SnapToNodesWithinTheWorkAndThePairedLimit) {
  // Pitch 1, origin 0, work max 50; limits X max 50, Y max 50, X min 0, Y min 0 (then 10).
  const double limits[4] = {50, 50, 0, 10};
  struct Case {
    int which;
    double v, want;
  } cases[] = {
      {CUT_XMAX, 12.4, 12.0}, {CUT_XMAX, 12.5, 13.0}, {CUT_XMAX, 0.5, 1.0},  {CUT_XMAX, 60, 50},
      {CUT_YMAX, 10.5, 11.0}, {CUT_YMAX, 5.0, 11.0},  {CUT_XMIN, -3, 0},     {CUT_XMIN, 49.7, 49},
      {CUT_XMIN, 7.49, 7.0},  {CUT_YMIN, 3.6, 4.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ui_snap_cut_limit(c.which, c.v, limits, 0.0, 50.0, 1.0), c.want) << c.which << " " << c.v;
  // Another origin and pitch: nodes at 2.5 + 0.5 k.
  const double l2[4] = {20, 20, 2.5, 2.5};
  EXPECT_DOUBLE_EQ(ui_snap_cut_limit(CUT_XMAX, 7.8, l2, 2.5, 20.0, 0.5), 8.0);
}

TEST(ThinPrediction, SizesOfTheThinnedFilesInSixtyFourBits) {
  ThinPrediction p;
  ui_thin_prediction(101, 51, 10.0, 0.0, 4, 1, 1, SAVE_SHAPE, &p);
  EXPECT_EQ(p.cells_x, 26);
  EXPECT_EQ(p.cells_y, 14);
  EXPECT_EQ(p.dmf_bytes, 1624);
  EXPECT_EQ(p.levels_z, 4);  // ceil(10 / 4) + 1
  EXPECT_EQ(p.dme_bytes, 30 * (26 * 14 + 14 * 4 + 26 * 4) + 152);
  char text[32];
  ui_format_count(p.dmf_bytes, text);
  EXPECT_STREQ(text, "1,624");
  // Ends cut: no extra column or row.
  ui_thin_prediction(101, 51, 10.0, 0.0, 4, 0, 0, SAVE_ATTRS, &p);
  EXPECT_EQ(p.cells_x, 26);
  EXPECT_EQ(p.cells_y, 13);
  EXPECT_EQ(p.dmf_bytes, 26 * 13 * 5 + 168);
  // A grid whose thinned file passes 2^31 bytes.
  ui_thin_prediction(100001, 100001, 1.0, 0.0, 2, 1, 1, SAVE_LINES, &p);
  EXPECT_EQ(p.dmf_bytes, 50001LL * 50001LL * 9 + 168);
  ui_format_count(p.dmf_bytes, text);
  EXPECT_STREQ(text, "22,500,900,177");
  ui_format_count(-1234567, text);
  EXPECT_STREQ(text, "-1,234,567");
  // At least 2 cells along a side.
  ui_thin_prediction(3, 3, 0.0, 0.0, 10, 0, 0, SAVE_SHAPE, &p);
  EXPECT_EQ(p.cells_x, 2);
  EXPECT_EQ(p.levels_z, 2);
}

TEST(RemovedVolume, ShownInCubicMillimetresOrMetresOrNotCompared) {
  work_fresh();
  ASSERT_TRUE(work_make_block(4, 4, 2.0, 0.0, 10.0));
  work_save_backup();
  char text[UI_VOLUME_TEXT_SIZE];
  ui_format_volume(1234.5, 1, 1, text);
  EXPECT_STREQ(text, "0.000001234500 (Cubic m)");
  ui_format_volume(-0.5, 1, 1, text);  // the millimetre form's 0.001 mm3 still shows
  EXPECT_STREQ(text, "-0.000000000500 (Cubic m)");
  ui_format_volume(-1234.5, 0, 1, text);
  EXPECT_STREQ(text, "-1234.500 (Cubic mm)");
  // A crop leaves a backup of another grid: nothing to compare, and no 0 that says otherwise.
  g_xyz_cut = XyzCutSettings{100.0f, (float)g_work.bottom_z, 0, 0, {0, 0}, {0, 0}};
  ASSERT_EQ(work_crop_xy(2.0, 2.0, 6.0, 6.0), WORK_EDIT_OK);
  for (int m3 = 0; m3 <= 1; m3++) {
    ui_format_volume(work_removed_volume(), m3, 1, text);
    EXPECT_STREQ(text, "No comparison (grid changed)");
    ui_format_volume(work_removed_volume(), m3, 0, text);
    EXPECT_STREQ(text, "比較できません(格子が変更)");
  }
}

TEST(StripPen, TakesOffOnlyThePenFieldOfThePenAsked) {
  work_init_model();
  g_work.nx = 6;
  g_work.ny = 1;
  g_work.cell_count = 6;
  CellAttr attrs[6] = {
      (CellAttr)(WORK_PEN_BITS[3] | CELL_PAINTED | CUT_DIR_UP),  // pen 3, painted, cut up
      WORK_PEN_BITS[2],                                          // pen 2
      CELL_PAINTED,                                              // paint mark only
      0x42,                                                      // pen 9 (low bits say pen 1)
      (CellAttr)(0x4E | CUT_DIR_DOWN),                           // pen 15, cut down
      WORK_PEN_BITS[1]};
  g_work.attrs = attrs;
  ui_strip_pen(3);
  EXPECT_EQ(attrs[0], CELL_PAINTED | CUT_DIR_UP);
  EXPECT_EQ(attrs[1], WORK_PEN_BITS[2]);
  EXPECT_EQ(attrs[2], CELL_PAINTED);
  ui_strip_pen(1);
  EXPECT_EQ(attrs[3], 0x42) << "pen 9 is not pen 1";
  EXPECT_EQ(attrs[5], 0);
  ui_strip_pen(8);
  EXPECT_EQ(attrs[1], 0);
  EXPECT_EQ(attrs[3], 0) << "all pens, 8 to 15 too";
  EXPECT_EQ(attrs[4], CUT_DIR_DOWN);
  EXPECT_EQ(attrs[2], CELL_PAINTED);
  g_work.attrs = nullptr;
}

TEST(OffsetCodes, SetDirectionAndPaintedFlagsAndIgnoreOthers) {
  struct Case {
    int code, direction, painted, blur;
  } cases[] = {{1, OFFSET_NORMAL, 0, 0},  {2, OFFSET_NORMAL, 1, 0},      {3, OFFSET_NORMAL, 1, 1},
               {11, OFFSET_Z_AXIS, 0, 0}, {12, OFFSET_Z_AXIS, 1, 0},     {21, OFFSET_HORIZONTAL, 0, 0},
               {22, OFFSET_HORIZONTAL, 1, 0}, {23, OFFSET_HORIZONTAL, 1, 1}};
  for (const Case& c : cases) {
    g_offset = OffsetSettings{OFFSET_Z_AXIS, 1.0f, 1, 1};
    EXPECT_EQ(ui_apply_offset_code(c.code), 1);
    EXPECT_EQ(g_offset.direction, c.direction) << c.code;
    EXPECT_EQ(g_offset.painted_only, c.painted) << c.code;
    EXPECT_EQ(g_offset.blend_boundary, c.blur) << c.code;
  }
  g_offset = OffsetSettings{OFFSET_HORIZONTAL, 1.0f, 1, 0};
  EXPECT_EQ(ui_apply_offset_code(13), 0);
  EXPECT_EQ(g_offset.direction, OFFSET_HORIZONTAL) << "other codes keep the settings";
  EXPECT_EQ(g_offset.painted_only, 1);
}

// The offset command with the batch codes of a painted offset: without blur (code 2) only the
// painted cells rise, with blur (code 3) the unpainted cells within reach rise too.
TEST(OffsetCodes, PaintedOffsetWithoutBlurStaysOnThePaintWithBlurSpreads) {
  struct Case {
    int code;
    float beside;  // the unpainted cell one pitch left of the painted pair
  } cases[] = {{2, 3.0f}, {3, (float)(3.0 + 1.5 * std::sqrt(1.0 - 1.0 / 2.25))}};
  int batch = g_batch_mode;
  g_batch_mode = 1;  // no redraw, no box
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    work_fresh();
    g_work.keep_backup = 1;
    ASSERT_TRUE(work_make_block(6, 5, 1.0, 0.0, 3.0));
    g_work.state = WORK_MODIFIED;
    g_work.attrs[2 * 6 + 2] = CELL_PAINTED;
    g_work.attrs[2 * 6 + 3] = CELL_PAINTED;
    g_offset = OffsetSettings{OFFSET_NORMAL, 1.5f, 0, 0};
    ui_cmd_offset_work(nullptr, CMD_OFFSET_WORK, c.code);
    EXPECT_EQ(g_work.heights[2 * 6 + 2], 4.5f);
    EXPECT_EQ(g_work.heights[2 * 6 + 3], 4.5f);
    EXPECT_EQ(g_work.heights[2 * 6 + 1], c.beside);
    EXPECT_EQ(g_work.heights[0], 3.0f) << "out of reach";
  }
  g_batch_mode = batch;
  work_free_grid();
}

TEST(Print, TheViewKeepsItsPhysicalSizeWhereItFitsAndShrinksToThePrintableArea) {
  int w, h;
  // 600 dpi against 96: 6.25 times; an 800 x 600 view is 5000 x 3750 printer pixels.
  ui_print_fit(800, 600, 6.25, 6.25, 6600, 4800, &w, &h);
  EXPECT_EQ(w, 5000);
  EXPECT_EQ(h, 3750);
  // A landscape A4 page at 600 dpi is about 6600 x 4800 printable: a wide view shrinks to the
  // width, a tall one to the height, the aspect kept.
  ui_print_fit(1600, 600, 6.25, 6.25, 6600, 4800, &w, &h);
  EXPECT_EQ(w, 6600);
  EXPECT_EQ(h, 2475);
  ui_print_fit(600, 1200, 6.25, 6.25, 6600, 4800, &w, &h);
  EXPECT_EQ(w, 2400);
  EXPECT_EQ(h, 4800);
}

struct Stretch {
  int count;
  LONG x, y, cx, cy, src_w, src_h;
};

static int CALLBACK record_stretches(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM param) {
  if (r->iType == EMR_STRETCHDIBITS) {
    const EMRSTRETCHDIBITS* s = (const EMRSTRETCHDIBITS*)r;
    Stretch* out = (Stretch*)param;
    *out = {out->count + 1, s->xDest, s->yDest, s->cxDest, s->cyDest, s->cxSrc, s->cySrc};
  }
  return 1;
}

TEST(Print, ThePageHoldsTheWholeViewFittedToThePrintableArea) {
  if (!view_back_dc()) {
    view_init_state();
    view_create_gdi_objects(GetModuleHandleA(nullptr));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PrintTest";
    RegisterClassA(&wc);
    HWND wnd = CreateWindowA("PrintTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 700, 500, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(wnd, nullptr);
    ASSERT_EQ(view_create_back_buffer(wnd), 1);
    view_resize(wnd);
  }
  ASSERT_GT(g_view_rect.width, 0);
  HDC emf = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(emf, nullptr);
  int page_w = GetDeviceCaps(emf, HORZRES), page_h = GetDeviceCaps(emf, VERTRES);
  EXPECT_EQ(ui_print_page_image(emf), 1);
  HENHMETAFILE file = CloseEnhMetaFile(emf);
  ASSERT_NE(file, nullptr);
  Stretch s = {};
  EnumEnhMetaFile(nullptr, file, record_stretches, &s, nullptr);
  DeleteEnhMetaFile(file);
  ASSERT_EQ(s.count, 1);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.src_w, g_view_rect.width) << "the whole view";
  EXPECT_EQ(s.src_h, g_view_rect.height);
  int w, h;  // the page has the screen's resolution here: the view at its own size, or fitted
  ui_print_fit(g_view_rect.width, g_view_rect.height, 1.0, 1.0, page_w, page_h, &w, &h);
  EXPECT_EQ(s.cx, w);
  EXPECT_EQ(s.cy, h);
  EXPECT_LE(s.cx, page_w);
  EXPECT_LE(s.cy, page_h);
}
