// Draws every UI drawing primitive, text look and highlight kind and mode
// into one labelled cell each, on a transparent background, through a
// flipped context on a port (as windows draw), and writes the sheet as PNG.
// For each cell it prints the function's name and the rectangle it was
// given: NAME top left bottom right.
//
// Usage: ui_primitives_sheet OUT.png
#include <bit>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "imaging/qzbitmaps.h"
#include "tests/tools/toolargs.h"
#include "ui/atsutext.h"
#include "ui/qzdraw.h"
#include "ui/qztext.h"

namespace {

// Builds a table of named drawing callbacks and runs them in order over a grid of equal cells, six
// to a row. The fixed table comes from Cells, and AddTextAndHilitCells appends the text and
// highlight variants to a copy of it. main sets up two generated pictures, a pixel port laid over
// a cairo surface and a context on that port, then labels, draws and prints each cell. The
// callbacks hold no state, so they reach the test picture through gPicture, which must be set
// before the first one runs. A cell's index alone fixes its place, so inserting an entry moves all
// later cells.
constexpr int32_t kCellW = 220, kCellH = 124, kColumns = 6;
constexpr double kPi = std::numbers::pi;

// A 48 x 32 picture that shows any flip: a red top-left block, a blue
// bottom row, a green-to-yellow ramp, and round alpha at the corners.
struct TestPicture
{
  std::vector<uint8_t> bytes = std::vector<uint8_t>(48 * 32 * 4);
  CGImageRef image = nullptr;
  TestPicture()
  {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 48; ++x) {
        // Four bytes per pixel in the order alpha, red, green, blue.
        uint8_t* p = &bytes[size_t(y * 48 + x) * 4];
        const double dx = (x - 23.5) / 24, dy = (y - 15.5) / 16;
        // The 1.2 limit cuts only the corners. At (0, 0) the sum is about 0.96 + 0.94 = 1.90, so
        // alpha is 0; at the middle of the left edge it is about 0.96, so the pixel stays opaque.
        p[0] = dx * dx + dy * dy <= 1.2 ? 255 : 0;
        // Red climbs from 0 to 5 * 47 = 235, which still fits a byte; a wider picture would need a
        // smaller factor.
        p[1] = uint8_t(5 * x), p[2] = 200, p[3] = 40;
        // The red block and the blue rows replace colour only and leave p[0] alone, so the corners
        // stay transparent.
        if (x < 16 && y < 12)
          p[1] = 255, p[2] = 0, p[3] = 0;
        if (y >= 28)
          p[1] = 0, p[2] = 0, p[3] = 255;
      }
    image = QZ_ImageCreateWithBits(bytes.data(), 48, 32, 32, 48 * 4, kQZBitmapAlphaFirst);
  }
  // The destructor body runs before the members are destroyed, so the pixel bytes still exist
  // while the image is released.
  ~TestPicture() { QZ_ImageRelease(image); }
};

// The highlight image: a soft orange-to-white vertical ramp.
struct HilitPicture
{
  std::vector<uint8_t> bytes = std::vector<uint8_t>(16 * 16 * 4);
  CGImageRef image = nullptr;
  HilitPicture()
  {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        uint8_t* p = &bytes[size_t(y * 16 + x) * 4];
        // Row 0 is (255, 120, 0) and row 15 is (255, 240, 240). Both ramps stay within a byte for
        // 16 rows; at y = 16 blue would wrap to 0.
        p[0] = 255, p[1] = 255, p[2] = uint8_t(120 + 8 * y), p[3] = uint8_t(16 * y);
      }
    image = QZ_ImageCreateWithBits(bytes.data(), 16, 16, 32, 16 * 4, kQZBitmapSkipFirst);
  }
  ~HilitPicture() { QZ_ImageRelease(image); }
};

// Callbacks are plain function pointers and cannot capture the picture, so it is passed through
// this global. It points at a local of main and owns nothing.
TestPicture* gPicture = nullptr;

// The cell's drawing rectangle as left, top, width and height in floats, for calls that take
// those; the same area is also passed as an integer Rect.
struct Box
{
  float x, y, w, h;
};

using CellProc = void (*)(CGContextRef ctx, Box b, Rect r);

// The name serves as both the label in the sheet and the start of the printed line.
struct Cell
{
  std::string name;
  CellProc draw;
};

// Writes the cell's name in a 14-unit band starting 2 below the cell's top. The band ends at 16
// and the drawing rectangle starts at 24, so the two do not overlap.
void Label(CGContextRef ctx, const std::string& text, Rect cell)
{
  Str255 s;
  // A Pascal string keeps its length in the first byte, so longer text is cut to 255 bytes before
  // the copy.
  s[0] = uint8_t(std::min<size_t>(text.size(), 255));
  std::memcpy(s + 1, text.data(), s[0]);
  const textLook look{10, 1, 0, 0};
  const Rect band{int16_t(cell.top + 2), cell.left, int16_t(cell.top + 16), cell.right};
  QZ_drawString(ctx, &look, s, band, 1, 0.1f, 0.1f, 0.1f);
}

// Draws the same ten-character string for each look, so cells differ only by face and
// justification. The effect number is face / 4: faces 0, 4, 8 and 12 give the cells named effect 0
// to 3.
void DrawText(CGContextRef ctx, Rect r, uint8_t face, uint8_t just)
{
  const textLook look{18, 1, face, just};
  QZ_ContextSetRGBFillColor(ctx, 0.5, 0, 0.6, 1);  // effect 3 draws in this
  QZ_ContextSetLineWidth(ctx, 1);
  QZ_drawString(ctx, &look, reinterpret_cast<const unsigned char*>("\x0aLabel text"), r, 1, 0.1f,
                0.3f, 0.8f);
}

// Passes only the box's top-left corner to the image call; the box's width and height are not
// used. The colour is flag 255, then red 255, green 60, blue 0.
void DrawPicture(CGContextRef ctx, Box b, uint8_t kind, uint8_t mode, uint8_t shadow = 0)
{
  QZDrawFlags f;
  f.color = normalcolor{255, 255, 60, 0};
  f.mask = 1;
  f.shadow = shadow;
  f.hilitKind = kind;
  f.hilitMode = mode;
  QZdraw_image(ctx, b.x, b.y, gPicture->image, &f);
}

// Built once, on the first call, and shared after that. The lambdas must stay free of captures, or
// they would no longer convert to CellProc.
const std::vector<Cell>& Cells()
{
  static const std::vector<Cell> cells = {
      {"QZ_paintShadowedRect",
       [](CGContextRef c, Box b, Rect) {
         QZ_paintShadowedRect(c, b.x, b.y, b.w, b.h, 1, 0.9f, 0.8f, 0.2f);
       }},
      {"QZ_paintShadowedPath",
       [](CGContextRef c, Box b, Rect) {
         QZ_ContextBeginPath(c);
         QZpath_Triangle(c, b.x, b.y, b.w, b.h, 0);
         QZ_paintShadowedPath(c, 1, 0.2f, 0.7f, 0.3f);
       }},
      {"QZ_paintRoundBox",
       [](CGContextRef c, Box b, Rect) {
         QZ_paintRoundBox(c, b.x, b.y, b.w, b.h, 16, 1, 0.2f, 0.4f, 0.9f);
       }},
      {"QZ_frameRoundBox",
       [](CGContextRef c, Box b, Rect) {
         QZ_frameRoundBox(c, b.x, b.y, b.w, b.h, 12, 3, 1, 0.8f, 0.1f, 0.1f);
       }},
      {"QZ8_frameRoundBox",
       [](CGContextRef c, Box b, Rect) { QZ8_frameRoundBox(c, b.x, b.y, b.w, b.h, 20, 2, 0.3f); }},
      {"QZ_paintOval", [](CGContextRef c, Box b,
                          Rect) { QZ_paintOval(c, b.x, b.y, b.w, b.h, 0.8f, 0.9f, 0.4f, 0.1f); }},
      {"QZ8_paintOval",
       [](CGContextRef c, Box b, Rect) { QZ8_paintOval(c, b.x, b.y, b.w, b.h, 0.5f); }},
      {"QZ_frameOval", [](CGContextRef c, Box b,
                          Rect) { QZ_frameOval(c, b.x, b.y, b.w, b.h, 4, 1, 0.1f, 0.6f, 0.6f); }},
      {"QZ8_frameOval",
       [](CGContextRef c, Box b, Rect) { QZ8_frameOval(c, b.x, b.y, b.w, b.h, 1, 0.2f); }},
      {"QZ_paintTriangle",
       [](CGContextRef c, Box b, Rect) {
         QZ_paintTriangle(c, b.x, b.y, b.w, b.h, 1, 0.6f, 0.2f, 0.7f);
       }},
      {"QZ8_paintTriangle",
       [](CGContextRef c, Box b, Rect) { QZ8_paintTriangle(c, b.x, b.y, b.w, b.h, 0.6f); }},
      {"QZ_paintArcFilter",
       [](CGContextRef c, Box b, Rect) {
         QZ_paintArcFilter(c, b.x, b.y, b.w, b.h, 1, 0.1f, 0.5f, 0.2f);
       }},
      {"QZ8_paintArcFilter",
       [](CGContextRef c, Box b, Rect) { QZ8_paintArcFilter(c, b.x, b.y, b.w, b.h, 0.4f); }},
      {"QZ_StrokeUnitGrid",
       [](CGContextRef c, Box b, Rect) {
         // The translation and scale would displace every later cell if they were not undone by
         // the restore.
         QZ_ContextSaveGState(c);
         QZ_ContextTranslateCTM(c, b.x + b.w / 2, b.y + b.h / 2);
         // With the origin at the box's centre, the square from -1 to 1 now covers the box. For a
         // 192 x 86 box the scale is 96 by 43, so (1, 1) lands on the bottom-right corner.
         QZ_ContextScaleCTM(c, b.w / 2, b.h / 2);
         QZ_StrokeUnitGrid(c, 8, 1, 0.2f, 0.2f, 0.6f);
         QZ_ContextRestoreGState(c);
       }},
      {"QZ_drawLine",
       [](CGContextRef c, Box b, Rect) {
         QZ_drawLine(c, b.x, b.y, b.x + b.w, b.y + b.h, 3, 1, 0.8f, 0.3f, 0);
       }},
      {"QZ8_drawLine", [](CGContextRef c, Box b,
                          Rect) { QZ8_drawLine(c, b.x, b.y + b.h, b.x + b.w, b.y, 1, 0.2f); }},
      {"QZ_drawBLine",
       [](CGContextRef c, Box b, Rect) {
         QZ_drawBLine(c, b.x + 4, b.y + 4, b.x + b.w - 4, b.y + b.h - 4, 4, 1, 0.1f, 0.4f, 0.8f);
       }},
      {"QZ8_drawBLine",
       [](CGContextRef c, Box b, Rect) {
         QZ8_drawBLine(c, b.x + 4, b.y + b.h - 4, b.x + b.w - 4, b.y + 4, 2, 0.3f);
       }},
      {"QZ_drawFuzzyLine",
       [](CGContextRef c, Box b, Rect) {
         // Half the box height is 43, so adding 0.5 puts the line at top + 43.5, the centre of a
         // pixel row instead of the border between two.
         QZ_drawFuzzyLine(c, b.x + 8, b.y + b.h / 2 + 0.5f, b.x + b.w - 8, b.y + b.h / 2 + 0.5f, 4,
                          0.2f, 0.9f, 0.1f, 0.1f);
       }},
      {"QZ8_drawFuzzyLine",
       [](CGContextRef c, Box b, Rect) {
         QZ8_drawFuzzyLine(c, b.x + 8, b.y + 10, b.x + b.w - 8, b.y + b.h - 10, 12, 0.1f);
       }},
      {"QZ_drawGradLine",
       [](CGContextRef c, Box b, Rect) {
         const float a[4] = {1, 1, 1, 0}, z[4] = {1, 0, 0, 1};
         QZ_drawGradLine(c, b.x + 10, b.y + b.h / 2, b.x + b.w - 10, b.y + b.h / 2, 16, a, z);
       }},
      {"QZ8_drawGradLine",
       [](CGContextRef c, Box b, Rect) {
         QZ8_drawGradLine(c, b.x + 10, b.y + 10, b.x + b.w - 10, b.y + b.h - 10, 12, 0.9f, 0.1f);
       }},
      {"QZpath_lines",
       [](CGContextRef c, Box b, Rect) {
         const QZPoint p[4] = {{b.x, b.y + b.h},
                               {b.x + b.w / 3, b.y},
                               {b.x + 2 * b.w / 3, b.y + b.h},
                               {b.x + b.w, b.y}};
         QZ_ContextBeginPath(c);
         QZpath_lines(c, p, 4);
         QZ_ContextSetLineWidth(c, 2);
         QZ_ContextStrokePath(c);
       }},
      {"QZpath_polyon",
       [](CGContextRef c, Box b, Rect) {
         // The single point is at the top and the flat side at the bottom, so a vertical flip
         // would show.
         const QZPoint p[5] = {{b.x, b.y + b.h / 2},
                               {b.x + b.w / 2, b.y},
                               {b.x + b.w, b.y + b.h / 2},
                               {b.x + b.w * 0.7f, b.y + b.h},
                               {b.x + b.w * 0.3f, b.y + b.h}};
         QZ_ContextBeginPath(c);
         QZpath_polyon(c, p, 5);
         QZ_ContextSetRGBFillColor(c, 0.9, 0.6, 0.1, 1);
         QZ_ContextFillPath(c);
       }},
      {"QZpath_Rect",
       [](CGContextRef c, Box b, Rect) {
         QZ_ContextBeginPath(c);
         // One less in width and height keeps the right and bottom edges inside the box: with left
         // 12 and width 192 the right edge is at 203, not 204.
         QZpath_Rect(c, b.x, b.y, b.w - 1, b.h - 1);
         QZ_ContextSetLineWidth(c, 1);
         QZ_ContextStrokePath(c);
       }},
      {"QZpath_Triangle",
       [](CGContextRef c, Box b, Rect) {
         QZ_ContextBeginPath(c);
         // Both settings of the last argument go into one path and are filled together. Each
         // triangle is 92 wide, with a gap of 8 between them.
         QZpath_Triangle(c, b.x, b.y, b.w / 2 - 4, b.h, 0);
         QZpath_Triangle(c, b.x + b.w / 2 + 4, b.y, b.w / 2 - 4, b.h, 1);
         QZ_ContextSetRGBFillColor(c, 0.3, 0.3, 0.8, 1);
         QZ_ContextFillPath(c);
       }},
      {"QZpath_Arrow",
       [](CGContextRef c, Box b, Rect) {
         QZ_ContextBeginPath(c);
         // Three arrows, each in a third of the box (64 units), differ only in the angle, given in
         // radians: 0, a quarter turn and a half turn.
         QZpath_Arrow(c, b.x, b.y, b.w / 3, b.h, 0);
         QZpath_Arrow(c, b.x + b.w / 3, b.y, b.w / 3, b.h, float(kPi / 2));
         QZpath_Arrow(c, b.x + 2 * b.w / 3, b.y, b.w / 3, b.h, float(kPi));
         QZ_ContextSetRGBFillColor(c, 0.8, 0.2, 0.2, 1);
         QZ_ContextFillPath(c);
       }},
      {"QZpath_Arc",
       [](CGContextRef c, Box b, Rect) {
         QZ_ContextBeginPath(c);
         QZpath_Arc(c, b.x, b.y + b.h, b.w / 2, b.h, float(-kPi / 2), float(kPi / 2));
         QZ_ContextSetLineWidth(c, 3);
         QZ_ContextStrokePath(c);
       }},
      {"QZpath_HalfCircle",
       [](CGContextRef c, Box b, Rect) {
         QZ_ContextBeginPath(c);
         QZpath_HalfCircle(c, b.x, b.y, b.w / 2 - 4, b.h / 2, 0, float(kPi));
         // Closing adds the straight line back to the start, which finishes this outline before
         // the second one is added.
         QZ_ContextClosePath(c);
         QZpath_HalfCircle(c, b.x + b.w / 2 + 4, b.y, b.w / 4, b.h, float(-kPi / 2), float(kPi));
         QZ_ContextClosePath(c);
         QZ_ContextSetRGBFillColor(c, 0.2, 0.6, 0.6, 1);
         QZ_ContextFillPath(c);
       }},
      {"QZMpath_lines+QZMPath_stroke",
       [](CGContextRef c, Box b, Rect) {
         const QZPoint p[3] = {{b.x, b.y}, {b.x + b.w / 2, b.y + b.h}, {b.x + b.w, b.y}};
         // The path belongs to this callback, which must release it after the stroke; the other
         // cells that build a CGMutablePathRef do the same.
         CGMutablePathRef path = QZMpath_lines(p, 3);
         const float color[4] = {1, 0.1f, 0.6f, 0.1f};
         QZ_ContextSaveGState(c);
         QZMPath_stroke(c, path, 3, color);
         QZ_ContextRestoreGState(c);
         QZ_PathRelease(path);
       }},
      {"QZMpath_UnitBoxTarget",
       [](CGContextRef c, Box b, Rect) {
         // The sizes passed are half the box less 2, so 94 and 41 for a 192 x 86 box. The
         // translation then moves the origin to the box's centre.
         CGMutablePathRef path = QZMpath_UnitBoxTarget(b.w / 2 - 2, b.h / 2 - 2, 0.25f);
         QZ_ContextSaveGState(c);
         QZ_ContextTranslateCTM(c, b.x + b.w / 2, b.y + b.h / 2);
         QZMPath_stroke(c, path, 2);
         QZ_ContextRestoreGState(c);
         QZ_PathRelease(path);
       }},
      {"QZMPath_fill",
       [](CGContextRef c, Box b, Rect) {
         const QZPoint p[3] = {{b.x, b.y + b.h}, {b.x + b.w / 2, b.y}, {b.x + b.w, b.y + b.h}};
         CGMutablePathRef path = QZMpath_lines(p, 3);
         QZMPath_fill(c, path, 1, 0.7f, 0.5f, 0.9f);
         QZ_PathRelease(path);
       }},
      {"QZdraw_image",
       [](CGContextRef c, Box b, Rect) { QZdraw_image(c, b.x, b.y, gPicture->image); }},
      {"QZdraw_image shadow", [](CGContextRef c, Box b, Rect) { DrawPicture(c, b, 0, 0, 1); }},
      {"QZdraw_image mode 1", [](CGContextRef c, Box b, Rect) { DrawPicture(c, b, 0, 1); }},
      {"QZdrawfit_image",
       [](CGContextRef c, Box, Rect r) { QZdrawfit_image(c, r, gPicture->image, nullptr); }},
      {"QZdrawfit_image mode 1",
       [](CGContextRef c, Box, Rect r) {
         QZDrawFlags f;
         f.hilitMode = 1;
         QZdrawfit_image(c, r, gPicture->image, &f);
       }},
      {"ATSU_drawString",
       [](CGContextRef, Box, Rect r) {
         const textLook look{16, 5, 1, 1};
         ATSU_drawString(&look,
                         reinterpret_cast<const unsigned char*>("\x0e"
                                                                "Bold Times \xC9!"),
                         r, normalcolor{255, 20, 90, 20});
       }},
      {"atsuTextBox",
       [](CGContextRef, Box, Rect r) {
         // The first byte is the length: 0x2e is 46, the number of characters that follow. It has
         // to be changed together with the text.
         const std::vector<UniChar> t =
             UItext_UTF16FromPascal(reinterpret_cast<const unsigned char*>(
                 "\x2e"
                 "Wrapped words in a box, flushed to the centre."));
         styleBlock s;
         // RGBColor channels are 16 bits wide, so 40000 is about 61 percent of full blue, whereas
         // normalcolor takes bytes.
         s.fontID = 4, s.size = 14, s.color = RGBColor{0, 0, 40000};
         // The callback receives r by value, so whatever happens through this pointer cannot alter
         // the rectangle that main prints.
         atsuTextBox(t.data(), int32_t(t.size()), &r, 1, &s);
       }},
      {"atsuFVTextBox vertical",
       [](CGContextRef, Box, Rect r) {
         const std::vector<UniChar> t = UItext_UTF16FromPascal(
             reinterpret_cast<const unsigned char*>("\x16"
                                                    "Turned a quarter turn."));
         styleBlock s;
         s.fontID = 0, s.size = 13, s.color = RGBColor{40000, 0, 0};
         // As a 16-bit signed value 65534 is -2.
         atsuFVTextBox(t.data(), int32_t(t.size()), &r, int16_t(65534), 0, 1, true, &s);
       }},
  };
  return cells;
}

// Appends 20 cells: 4 effects, 6 justifications and 10 highlight combinations. Each combination
// needs its own lambda, because a function pointer cannot carry the loop's numbers; the table
// index must therefore match the arguments written inside the lambda.
void AddTextAndHilitCells(std::vector<Cell>& cells)
{
  static const CellProc kEffects[4] = {
      [](CGContextRef c, Box, Rect r) { DrawText(c, r, 0, 0); },
      [](CGContextRef c, Box, Rect r) { DrawText(c, r, 4, 0); },
      [](CGContextRef c, Box, Rect r) { DrawText(c, r, 8, 0); },
      [](CGContextRef c, Box, Rect r) { DrawText(c, r, 12, 0); },
  };
  for (int e = 0; e < 4; ++e)
    cells.push_back({"QZ_drawString effect " + std::to_string(e), kEffects[e]});
  static const CellProc kJust[6] = {
      [](CGContextRef c, Box, Rect r) { DrawText(c, r, 0, 0); },
      [](CGContextRef c, Box, Rect r) { DrawText(c, r, 0, 1); },
      [](CGContextRef c, Box, Rect r) { DrawText(c, r, 0, 2); },
      [](CGContextRef c, Box, Rect r) { DrawText(c, r, 0, 3); },
      [](CGContextRef c, Box, Rect r) { DrawText(c, r, 0, 4); },
      [](CGContextRef c, Box, Rect r) { DrawText(c, r, 0, 5); },
  };
  for (int j = 0; j < 6; ++j)
    cells.push_back({"QZ_drawString just " + std::to_string(j), kJust[j]});
  // Highlight kinds 0-4, each in modes 2 and 3.
  static const CellProc kHilit[5][2] = {
      {[](CGContextRef c, Box b, Rect) { DrawPicture(c, b, 0, 2); },
       [](CGContextRef c, Box b, Rect) { DrawPicture(c, b, 0, 3); }},
      {[](CGContextRef c, Box b, Rect) { DrawPicture(c, b, 1, 2); },
       [](CGContextRef c, Box b, Rect) { DrawPicture(c, b, 1, 3); }},
      {[](CGContextRef c, Box b, Rect) { DrawPicture(c, b, 2, 2); },
       [](CGContextRef c, Box b, Rect) { DrawPicture(c, b, 2, 3); }},
      {[](CGContextRef c, Box b, Rect) { DrawPicture(c, b, 3, 2); },
       [](CGContextRef c, Box b, Rect) { DrawPicture(c, b, 3, 3); }},
      {[](CGContextRef c, Box b, Rect) { DrawPicture(c, b, 4, 2); },
       [](CGContextRef c, Box b, Rect) { DrawPicture(c, b, 4, 3); }},
  };
  // The column index is offset by 2 in the name, so k = 3 and m = 1 gives "QZdraw_image kind 3
  // mode 3". Mode 1 is drawn by its own entries in Cells.
  for (int k = 0; k < 5; ++k)
    for (int m = 0; m < 2; ++m)
      cells.push_back({"QZdraw_image kind " + std::to_string(k) + " mode " + std::to_string(m + 2),
                       kHilit[k][m]});
}

}  // namespace

constexpr kvtool::Usage kUsage{"ui_primitives_sheet", "usage: ui_primitives_sheet OUT.png\n"};

int main(int argc, char** argv)
{
  // A result here means the arguments are already dealt with, and it holds the exit status.
  if (const auto done = kUsage.screen(argc, argv))
    return *done;
  if (argc != 2)
    return kUsage.bad();
  // Both pictures are locals of main, so they outlive the drawing loop that uses them through the
  // two globals.
  TestPicture picture;
  HilitPicture hilit;
  gPicture = &picture;
  gUIHilitImage = hilit.image;

  // This is a copy, so the appended cells do not change the shared static table.
  std::vector<Cell> cells = Cells();
  AddTextAndHilitCells(cells);
  // Rounds up, so a partly filled last row still gets its space: 60 cells give 65 / 6 = 10 rows,
  // and 61 would give 11.
  const int32_t rows = int32_t((cells.size() + kColumns - 1) / kColumns);
  // 60 cells make a sheet of 1320 x 1240. The coordinates are stored in 16-bit Rect fields, so the
  // height must stay below 32768, which allows 264 rows.
  const int32_t width = kColumns * kCellW, height = rows * kCellH;
  // A new cairo image surface starts fully transparent, which gives the sheet its background
  // without a clearing step.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo's ARGB32 is a 32-bit word in the machine's byte order with alpha in the top byte, so in
  // memory it reads blue, green, red, alpha on a little-endian machine and the reverse on a
  // big-endian one.
  const OSType native =
      std::endian::native == std::endian::little ? kPixelFormatBGRA : kPixelFormatARGB;
  // The port is given cairo's own pixel memory and row stride, so the surface must stay alive
  // until the port is disposed of.
  CGrafPtr port =
      NewPixelPort(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface),
                   Rect{0, 0, int16_t(height), int16_t(width)}, 32, native);
  // The ATSU_drawString, atsuTextBox and atsuFVTextBox cells are handed no context, so the port is
  // made current before any cell draws.
  SetGWorld(port, nullptr);
  CGContextRef ctx = QZ_OpenContext(port);
  if (!ctx)
    return 1;
  for (size_t i = 0; i < cells.size(); ++i) {
    // Cells run left to right, then down: index 7 is column 1 of row 1, with left 220 and top 124.
    const int32_t left = int32_t(i % kColumns) * kCellW, top = int32_t(i / kColumns) * kCellH;
    const Rect cell{int16_t(top), int16_t(left), int16_t(top + kCellH), int16_t(left + kCellW)};
    // The margins leave 192 x 86 for drawing. For index 7 the rectangle is top 148, left 232,
    // bottom 234, right 424.
    const Rect r{int16_t(top + 24), int16_t(left + 12), int16_t(top + kCellH - 14),
                 int16_t(left + kCellW - 16)};
    Label(ctx, cells[i].name, cell);
    const Box b{float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top)};
    cells[i].draw(ctx, b, r);
    // Some names contain spaces, so a reader of this output must take the last four fields as the
    // rectangle and the rest as the name.
    std::printf("%s %d %d %d %d\n", cells[i].name.c_str(), r.top, r.left, r.bottom, r.right);
  }
  // The context is closed while its port still exists, and the port stops being current before it
  // is disposed of.
  QZ_CloseContext(ctx, port);
  SetGWorld(nullptr, nullptr);
  DisposePixelPort(port);
  // The pixels were changed without cairo's drawing calls, so it has to be told before it reads
  // them for the PNG.
  cairo_surface_mark_dirty(surface);
  // The result is kept until the cleanup is done, so a path that cannot be written still frees the
  // surface and ends with status 1.
  const bool written = cairo_surface_write_to_png(surface, argv[1]) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  // Cleared before hilit goes out of scope, so the global does not keep pointing at a released
  // image.
  gUIHilitImage = nullptr;
  return written ? 0 : 1;
}
