// Tests of the info panel as GDI receives it: the panel drawn into an enhanced metafile, whose
// text records give every text the status-text function drew and where. Number formats by the
// display resolution, the flat and collinear radii, the work box without a work and the NC
// block pane, in English and in Japanese (the Japanese texts are Shift-JIS bytes; the records
// hold them as the ANSI code page turned them into characters).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "view/panel_fixture.h"
#include "view/view.h"

namespace {

struct DrawnText {
  std::wstring text;
  POINT at;  // the record's reference point
};

int CALLBACK collect_text(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM data) {
  auto* out = (std::vector<DrawnText>*)data;
  if (rec->iType == EMR_EXTTEXTOUTW) {
    const EMREXTTEXTOUTW* t = (const EMREXTTEXTOUTW*)rec;
    const wchar_t* s = (const wchar_t*)((const BYTE*)rec + t->emrtext.offString);
    out->push_back({std::wstring(s, t->emrtext.nChars), {t->emrtext.ptlReference.x, t->emrtext.ptlReference.y}});
  } else if (rec->iType == EMR_EXTTEXTOUTA) {
    const EMREXTTEXTOUTA* t = (const EMREXTTEXTOUTA*)rec;
    const char* s = (const char*)((const BYTE*)rec + t->emrtext.offString);
    wchar_t w[512];
    int n = MultiByteToWideChar(CP_ACP, 0, s, (int)t->emrtext.nChars, w, 512);
    out->push_back({std::wstring(w, n > 0 ? n : 0), {t->emrtext.ptlReference.x, t->emrtext.ptlReference.y}});
  }
  return 1;
}

// The whole panel drawn into a metafile, and its texts.
std::vector<DrawnText> draw_panel() {
  std::vector<DrawnText> out;
  HDC emf = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(nullptr, emf);
  if (!emf) return out;
  view_draw_info_panel_on(emf);
  HENHMETAFILE h = CloseEnhMetaFile(emf);
  EnumEnhMetaFile(nullptr, h, collect_text, &out, nullptr);
  DeleteEnhMetaFile(h);
  return out;
}

// What an ANSI text becomes in the records: its bytes in the ANSI code page, blanks trimmed.
std::wstring wide(const char* ansi) {
  wchar_t w[512];
  int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, w, 512);
  return std::wstring(w, n > 0 ? n - 1 : 0);
}

std::wstring trimmed(const std::wstring& s) {
  size_t a = s.find_first_not_of(L' '), b = s.find_last_not_of(L' ');
  return a == std::wstring::npos ? L"" : s.substr(a, b - a + 1);
}

// The texts drawn with their reference point inside the rectangle, joined by "|".
std::wstring in_rect(const std::vector<DrawnText>& d, int left, int top, int right, int bottom) {
  std::wstring all;
  for (const DrawnText& t : d) {
    if (t.at.x < left || t.at.x >= right || t.at.y < top || t.at.y >= bottom) continue;
    std::wstring s = trimmed(t.text);
    if (s.empty()) continue;
    if (!all.empty()) all += L"|";
    all += s;
  }
  return all.empty() ? L"<none>" : all;
}

class PanelMetafile : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_fresh();
    g_view_panel.block_state = BLOCK_PANE_NONE;
  }
  void TearDown() override {
    g_english_ui = 1;
    g_controller.length_units = 1000;
  }
};

// The X position pane: 65..135 x 37..52.
TEST_F(PanelMetafile, PositionsInTheDisplayResolution) {
  g_nc_modal.current_position[0] = 12.5;
  struct { int unit; const wchar_t* text; } cases[] = {{100, L"12.50"}, {1000, L"12.500"}, {10000, L"12.5000"}};
  for (const auto& c : cases) {
    g_controller.length_units = c.unit;
    EXPECT_EQ(c.text, in_rect(draw_panel(), 65, 37, 135, 52)) << c.unit;
  }
}

TEST_F(PanelMetafile, MeasureRowsAndTheWorkBox) {
  g_strokes.count = 3;
  g_view_measure.radius_x = 12000;     // a flat row
  g_view_measure.radius_3pt = 100000;  // collinear points
  std::vector<DrawnText> d = draw_panel();
  EXPECT_EQ(L"*PLANE*", in_rect(d, 65, 285, 135, 300));  // R(X)
  EXPECT_EQ(L"*LINE*", in_rect(d, 65, 315, 135, 330));   // R(3PT)
  EXPECT_EQ(L"R(X)", in_rect(d, 5, 285, 65, 300));
  EXPECT_EQ(L"10.000", in_rect(d, 65, 348, 135, 363));   // the block's max X
  work_free_grid();
  d = draw_panel();
  for (int row = 0; row < 6; row++) EXPECT_EQ(L"undefined", in_rect(d, 65, 348 + 15 * row, 135, 363 + 15 * row)) << row;
}

TEST_F(PanelMetafile, EnglishAndJapaneseTexts) {
  struct { int english; const char *count, *label, *body; } cases[] = {
      {1, "Count", "Ncdata", "- Not Selected -"},
      {0, "点数", "NCﾃﾞｰﾀ", "- 未選択 -"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    g_english_ui = c.english;
    std::vector<DrawnText> d = draw_panel();
    EXPECT_EQ(wide(c.count), in_rect(d, 5, 165, 65, 180));
    EXPECT_EQ(wide(c.label), in_rect(d, 140, 0, 220, 15));
    EXPECT_EQ(wide(c.body), in_rect(d, 220, 0, g_view_rect.right, 15));
  }
}

}  // namespace
