#include "ui/qztext.h"

#include <algorithm>
#include <string>

#include "imaging/ports.h"
#include "platform/displaynames.h"
#include "ui/textencoding.h"
#include "ui/textfonts_pvt.h"

const char gfontnames[32][64] = {
    "Arial",
    "Arial-Bold",
    "Arial-Italic",
    "Arial-BoldItalic",
    "Helvetica",
    "Helvetica-Bold",
    "Helvetica-Oblique",
    "Helvetica-BoldOblique",
    "CenturyGothic",
    "CenturyGothic-Bold",
    "CenturyGothic-Italic",
    "CenturyGothic-BoldItalic",
    "Futura-Medium",
    "Futura-CondensedMedium",
    "Futura-CondensedExtraBold",
    "Futura-MediumItalic",
    "Monaco",
    "Helvetica-Bold",
    "Helvetica-Oblique",
    "Helvetica-BoldOblique",
    "Times",
    "Times-Bold",
    "Times-Italic",
    "Times-BoldItalic",
    "Courier",
    "Courier-Bold",
    "Courier-Italic",
    "Courier-BoldItalic",
    "Techno",
    "Bauhaus93",
    "intergalactic",
    "Neutronica",
};

QZTextStyle QZ_TextStyleOfLook(const textLook& look)
{
  QZTextStyle s;
  s.fontName = gfontnames[4 * (look.font % 8) + (look.face % 4)];
  s.effect = (look.face >> 2) & 3;
  s.placement = look.just % 3;
  s.topBaseline = look.just > 2;
  return s;
}

namespace {

// What the cairo callback needs to place and draw one line.
struct LineDrawing
{
  PangoFontDescription* font = nullptr;
  std::string text;
  double left = 0;       // left + 2
  double available = 0;  // W
  double baseline = 0;
  int32_t placement = 0;
  int32_t effect = 0;
  QZColor color;
};

void ShowAt(cairo_t* cr, PangoLayout* layout, double x, double baseline, bool strokeToo)
{
  const double ascent = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  cairo_move_to(cr, x, baseline - ascent);
  if (!strokeToo) {
    pango_cairo_show_layout(cr, layout);
    return;
  }
  pango_cairo_layout_path(cr, layout);
  cairo_fill_preserve(cr);
  cairo_stroke(cr);
}

// The alignment that puts the layout's line at the placement asked (0
// left, 1 centred, 2 right) whatever the text's own direction: Pango takes
// left and right as the start and end of a right-to-left paragraph.
PangoAlignment AlignmentFor(PangoLayout* layout, int32_t placement)
{
  if (placement == 1)
    return PANGO_ALIGN_CENTER;
  const PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  const bool rightToLeft = line && line->resolved_dir == PANGO_DIRECTION_RTL;
  return (placement == 2) != rightToLeft ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
}

// Where the layout goes: with room for a line, Pango itself aligns and
// clips the text in it (a right-to-left or mixed name is placed by its own
// direction's rules, and nothing is added to the offset Pango gives it);
// without, the text's advance places it.
double PlaceLayout(PangoLayout* layout, const LineDrawing& d)
{
  const double room = d.available - 2;
  if (room >= 1) {
    // A text wider than the box loses its middle to an ellipsis: the end (a
    // file's extension, the number that tells a series apart) stays visible.
    pango_layout_set_width(layout, int(room * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
    pango_layout_set_alignment(layout, AlignmentFor(layout, d.placement));
    return d.left + (d.placement == 1 ? 1 : 2);
  }
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  const double width = double(logical.width) / PANGO_SCALE;
  if (d.placement == 1)
    return d.left + std::max(1.0, (d.available - width) / 2);
  if (d.placement == 2)
    return d.left + d.available - width;
  return d.left + 2;
}

void DrawLine(void* cairo, void* info)
{
  auto* cr = static_cast<cairo_t*>(cairo);
  const auto& d = *static_cast<const LineDrawing*>(info);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(layout, d.font);
  pango_layout_set_text(layout, d.text.data(), int(d.text.size()));
  const double x = PlaceLayout(layout, d);

  auto setColor = [&](const QZColor& c) {
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
  };
  switch (d.effect) {
    case 1:
      setColor(QZColor{0, 0, 0, 0.5});
      ShowAt(cr, layout, x, d.baseline, false);
      setColor(d.color);
      ShowAt(cr, layout, x - 3, d.baseline - 2, false);
      break;
    case 2:
      setColor(d.color);
      ShowAt(cr, layout, x, d.baseline, true);
      break;
    case 3:  // the source the context set: its fill colour
      ShowAt(cr, layout, x, d.baseline, false);
      break;
    default:
      setColor(d.color);
      ShowAt(cr, layout, x, d.baseline, false);
      break;
  }
  g_object_unref(layout);
}

}  // namespace

void QZ_drawString(CGContextRef ctx, const textLook* look, ConstStringPtr text, Rect r, float alpha,
                   float red, float green, float blue)
{
  if (!ctx || !look || !text || text[0] == 0 || look->size <= 0)
    return;
  const QZTextStyle style = QZ_TextStyleOfLook(*look);
  const double size = look->size;
  LineDrawing d;
  d.text = xText_ShownLine(UItext_UTF8FromPascal(text));
  d.left = r.left + 2.0;
  d.available = double(RectWidth(r)) - 4;
  d.baseline =
      style.topBaseline ? r.top + 1.25 * size : (double(r.top) + r.bottom) / 2 + 0.36 * size;
  d.placement = style.placement;
  d.effect = style.effect;
  d.color = QZColor{red, green, blue, alpha};
  d.font = UItext_FontForName(style.fontName, false, false, size);
  QZ_ContextDrawWithCairo(ctx, DrawLine, &d);
  pango_font_description_free(d.font);
}
