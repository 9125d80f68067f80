// The label groups of the info panel drawn into the window on their own, as the clicks on the
// labels redraw them: the group's panes are painted over, the value panes beside them are left
// alone, and the labels show the display switch ("m" for machine coordinates, "w" for a traced
// point kept in a work coordinate system).
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "view/panel_fixture.h"
#include "view/view.h"
#include "view_window.h"

namespace {

const COLORREF MARK = RGB(255, 0, 255);

struct Box {
  int left, top, right, bottom;
};

std::vector<COLORREF> pixels(HDC dc, Box b) {
  std::vector<COLORREF> out;
  for (int y = b.top; y < b.bottom; y++)
    for (int x = b.left; x < b.right; x++) out.push_back(GetPixel(dc, x, y));
  return out;
}

int marked(const std::vector<COLORREF>& p) {
  int n = 0;
  for (COLORREF c : p) n += c == MARK;
  return n;
}

void paint_mark(HDC dc, Box b) {
  HBRUSH brush = CreateSolidBrush(MARK);
  RECT r = {b.left, b.top, b.right, b.bottom};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The labels and their values over both settings of the switch: each time the label panes are
// painted over and the value panes keep the mark; the two settings draw different labels.
void check_group(void (*draw)(void), Box labels, Box values, void (*set)(int on)) {
  HWND w = view_test_window("InfoPanelLabelsTest");
  ASSERT_NE(nullptr, w);
  std::vector<COLORREF> drawn[2];
  for (int on = 0; on < 2; on++) {
    SCOPED_TRACE(on);
    set(on);
    ASSERT_EQ(1, view_begin_draw(w));
    HDC dc = (HDC)view_drawing_dc();
    ASSERT_NE(nullptr, dc);
    paint_mark(dc, labels);
    paint_mark(dc, values);
    GdiFlush();
    ASSERT_EQ(marked(pixels(dc, labels)), (labels.right - labels.left) * (labels.bottom - labels.top));
    draw();
    GdiFlush();
    drawn[on] = pixels(dc, labels);
    EXPECT_EQ(0, marked(drawn[on])) << "every label pane drawn";
    EXPECT_EQ(marked(pixels(dc, values)), (values.right - values.left) * (values.bottom - values.top))
        << "the values are not part of the group";
    view_end_draw(w);
  }
  EXPECT_NE(drawn[0], drawn[1]) << "the labels follow the switch";
  DestroyWindow(w);
}

TEST(InfoPanelLabels, PositionLabelsShowTheMachineCoordinateSwitch) {
  panel_fresh();
  check_group(view_draw_position_labels, Box{35, 37, 65, 82}, Box{65, 37, 135, 82},
              [](int on) { g_view_panel.machine_coords = on; });
}

TEST(InfoPanelLabels, PointLabelsShowWhereTheTracedPointIsKept) {
  panel_fresh();
  g_nc_modal.work_offset_index = 1;  // G54
  // Rows 1 to 11 of the measured data, from y 165.
  check_group(view_draw_point_labels, Box{5, 165, 65, 330}, Box{65, 165, 135, 330},
              [](int on) { g_view_measure.traced_as_stored = on; });
}

}  // namespace
