/*
 * Draws Unicode text into a box of the current port through Pango and cairo, behind an interface
 * of style and layout records. A style holds attributes such as font, size and colour; a layout
 * holds the text as UTF-8, a pointer to a style, and line controls such as width, rotation and
 * flush. The box functions build both records, fill them through the checked setters, and hand the
 * layout to atsuDrawTextInBox. That function reads the records back into a BoxDrawing and passes
 * it to DrawBox, which places the lines one by one. Setters and drawing report bad arguments as
 * kATSUParamErr, while values that were not set read as zero, so defaults are chosen at drawing
 * time.
 */
#include "ui/atsutext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "imaging/qzbitmaps.h"
#include "ui/porttext.h"
#include "ui/textfonts_pvt.h"

struct ATSUStyleRec
{
  // Raw bytes of each value in native layout. SetAttribute stores exactly AttributeSize(tag)
  // bytes, and atsuGetOneAttribute relies on that length when it copies them out.
  std::map<ATSUAttributeTag, std::vector<uint8_t>> attributes;
};

struct ATSUTextLayoutRec
{
  std::string text;  // UTF-8
  // Borrowed, not owned: the style must outlive every drawing of this layout, and disposing of the
  // layout leaves it alone.
  ATSUStyle style = nullptr;
  std::map<ATSUAttributeTag, int32_t> controls;
};

namespace {

// The size of each style attribute's value.
size_t AttributeSize(ATSUAttributeTag tag)
{
  // These sizes must equal the sizeof of the types passed by the setters and read through
  // Attribute, for example 6 for an RGBColor. A new tag needs a case here, or both setting and
  // typed reading are refused.
  switch (tag) {
    case kATSUBoldTag:
    case kATSUItalicTag:
      return 1;
    case kATSUVerticalCharactersTag:
      return 2;
    case kATSUFontTag:
    case kATSUSizeTag:
    case kATSURenderingOptionsTag:
      return 4;
    case kATSUColorTag:
      return 6;
    default:
      return 0;
  }
}

bool IsLayoutControl(ATSUAttributeTag tag)
{
  return tag == kATSULineWidthTag || tag == kATSULineRotationTag ||
         tag == kATSULineJustificationFactorTag || tag == kATSULineFlushFactorTag ||
         tag == kATSULineLayoutOptionsTag;
}

OSStatus SetAttribute(ATSUStyle style, ATSUAttributeTag tag, const void* value, size_t size)
{
  // The test for a size of 0 is needed because AttributeSize gives 0 for an unknown tag; without
  // it an unknown tag with size 0 would be stored.
  if (!style || !value || size == 0 || AttributeSize(tag) != size)
    return kATSUParamErr;
  const auto* bytes = static_cast<const uint8_t*>(value);
  style->attributes[tag].assign(bytes, bytes + size);
  return 0;
}

OSStatus SetControl(ATSUTextLayout layout, ATSUAttributeTag tag, int32_t value)
{
  if (!layout || !IsLayoutControl(tag))
    return kATSUParamErr;
  layout->controls[tag] = value;
  return 0;
}

template <class T>
T Attribute(ATSUStyle style, ATSUAttributeTag tag)
{
  // The status is dropped on purpose of the zeroed value: with a null style or a refused tag, the
  // caller gets zeros, just as for an attribute that was not set.
  T value{};
  atsuGetOneAttribute(style, tag, sizeof(T), &value);
  return value;
}

int32_t Control(ATSUTextLayout layout, ATSUAttributeTag tag)
{
  int32_t value = 0;
  atsuGetOneLayoutControl(layout, tag, sizeof(value), &value);
  return value;
}

// What the cairo callback needs to lay out and draw a box of text.
struct BoxDrawing
{
  // Made and freed by atsuDrawTextInBox; DrawBox borrows it, as it does the text.
  PangoFontDescription* font = nullptr;
  const std::string* text = nullptr;
  Rect box;
  double lineLength = 0;
  double flush = 0;
  bool justify = false;
  bool quarterTurn = false;
  double rotation = 0;             // degrees, counter-clockwise in a y-up space
  atsuTextLines* lines = nullptr;  // what was drawn, when asked
};

// Records one drawn line: its text, its place and its width.
void RecordLine(const BoxDrawing& d, PangoLayoutLine* line, double left, double width)
{
  // Lines are appended, so a record passed to two drawings holds the lines of both.
  if (!d.lines)
    return;
  // Pango's start index and length count bytes of the UTF-8 text, which is also how std::string
  // counts, so multi-byte characters need no conversion here.
  d.lines->lines.emplace_back(d.text->substr(size_t(line->start_index), size_t(line->length)));
  d.lines->lefts.push_back(left);
  d.lines->widths.push_back(width);
}

// Moves the origin to the corner where the first line starts, turns the axes, and from then on
// works in line coordinates: x along the line, y across the lines.
void DrawBox(void* cairo, void* info)
{
  auto* cr = static_cast<cairo_t*>(cairo);
  const auto& d = *static_cast<const BoxDrawing*>(info);
  // The context is flipped (y down): a turn that is clockwise on the screen
  // is a positive angle here.
  if (d.quarterTurn) {
    // Starting from the top right, lines run down and follow one another leftward. In a box with
    // top 10 and right 50, the line coordinates (x, y) land at (50 - y, 10 + x).
    cairo_translate(cr, d.box.right, d.box.top);
    cairo_rotate(cr, std::numbers::pi / 2);
  } else {
    cairo_translate(cr, d.box.left, d.box.top);
    cairo_rotate(cr, -d.rotation * std::numbers::pi / 180);
  }
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(layout, d.font);
  pango_layout_set_text(layout, d.text->data(), int(d.text->size()));
  // The boxes hold the program's sentences, which run left to right: a
  // name in a right-to-left script inside one (an alert's quoted name) is
  // drawn in its own direction within the sentence, the sentence's words
  // kept in their order. Each line is placed by the flush factor.
  pango_context_set_base_dir(pango_layout_get_context(layout), PANGO_DIRECTION_LTR);
  // The base direction was changed on the context after the layout was made from it, so the layout
  // has to be told to drop what it computed before.
  pango_layout_context_changed(layout);
  // With automatic direction left on, Pango would take each paragraph's direction from its own
  // text and override the one set above.
  pango_layout_set_auto_dir(layout, FALSE);
  // The lower bound keeps the width positive, since Pango takes -1 as no wrapping; the upper bound
  // keeps the scaled value within an int (1e6 * 1024 is about 1.02e9).
  pango_layout_set_width(layout, int(std::clamp(d.lineLength, 1.0, 1e6) * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_justify(layout, d.justify);

  // One line height for all lines: the largest ascent and descent.
  int ascent = 0, descent = 0;
  // Extents are relative to the baseline with y down, so logical.y is negative above it: y = -12
  // and height = 16 give ascent 12 and descent 4. A first pass is needed because the tallest line
  // may come last.
  for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
    PangoRectangle logical;
    pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(l->data), nullptr, &logical);
    ascent = std::max(ascent, -logical.y);
    descent = std::max(descent, logical.y + logical.height);
  }
  if (d.lines)
    d.lines->lineHeight = double(ascent + descent) / PANGO_SCALE;
  double y = 0;
  for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
    auto* line = static_cast<PangoLayoutLine*>(l->data);
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    // y goes from the line's top to its baseline here, and past its descent after drawing. With
    // ascent 12 and descent 4 the baselines fall at 12, 28 and 44.
    y += double(ascent) / PANGO_SCALE;
    const double width = double(logical.width) / PANGO_SCALE;
    // The flush factor shares out the space left on the line: with length 200 and width 80, a
    // factor of 0.5 starts at 60 and a factor of 1 at 120.
    const double left = d.flush * (d.lineLength - width);
    cairo_move_to(cr, left, y);
    pango_cairo_show_layout_line(cr, line);
    RecordLine(d, line, left, width);
    y += double(descent) / PANGO_SCALE;
  }
  g_object_unref(layout);
}

// The flush factor of a justification code; the system here runs left to
// right, so 0 is start-flush.
Fract FlushOf(int16_t justification)
{
  // The cast lets the code -1 match the case 65535; codes not listed here fall back to
  // start-flush.
  switch (uint16_t(justification)) {
    case 1:
      return kFractOne / 2;
    case 65535:
      return kFractOne;
    default:
      return 0;
  }
}

OSStatus StyleFromBlock(ATSUStyle style, const styleBlock& b)
{
  return atsuSetFontStyle(style, b.fontID, b.size, b.bold != 0, b.italic != 0, b.color);
}

}  // namespace

// --- Records

ATSUStyle atsuCreateStyle()
{
  return new ATSUStyleRec;
}

void atsuDisposeStyle(ATSUStyle style)
{
  delete style;
}

void atsuClearStyle(ATSUStyle style)
{
  if (style)
    style->attributes.clear();
}

// Copies the text, so the caller's buffer may go afterwards, but keeps only the pointer to the
// style. Null or empty text gives an empty layout, which draws nothing and counts as success.
ATSUTextLayout atsuCreateLayout(const UniChar* text, int32_t length, ATSUStyle style)
{
  auto* layout = new ATSUTextLayoutRec;
  if (text && length > 0)
    layout->text = UItext_UTF8FromUTF16(text, size_t(length));
  layout->style = style;
  return layout;
}

void atsuDisposeLayout(ATSUTextLayout layout)
{
  delete layout;
}

// --- Setters and getters

OSStatus atsuSetAttribute(ATSUStyle style, ATSUAttributeTag tag, const void* value, size_t size)
{
  return SetAttribute(style, tag, value, size);
}

OSStatus atsuSetIntAttribute(ATSUStyle style, ATSUAttributeTag tag, int32_t value)
{
  return SetAttribute(style, tag, &value, sizeof(value));
}

OSStatus atsuSetShortAttribute(ATSUStyle style, ATSUAttributeTag tag, int16_t value)
{
  return SetAttribute(style, tag, &value, sizeof(value));
}

OSStatus atsuSetFractAttribute(ATSUStyle style, ATSUAttributeTag tag, Fract value)
{
  return SetAttribute(style, tag, &value, sizeof(value));
}

OSStatus ATSUIStuffSetFont(ATSUStyle style, uint32_t font)
{
  return SetAttribute(style, kATSUFontTag, &font, sizeof(font));
}

OSStatus ATSUIStuffSetSize(ATSUStyle style, Fixed size)
{
  return SetAttribute(style, kATSUSizeTag, &size, sizeof(size));
}

// Stops at the first error, and what was set before it stays set. Attributes outside these five,
// such as the rendering options, are left as they were.
OSStatus atsuSetFontStyle(ATSUStyle style, uint32_t font, int16_t size, bool bold, bool italic,
                          RGBColor color)
{
  const uint8_t b = bold, i = italic;
  OSStatus err = ATSUIStuffSetFont(style, font);
  if (!err)
    err = ATSUIStuffSetSize(style, FixedFromInt(size));
  if (!err)
    err = SetAttribute(style, kATSUBoldTag, &b, 1);
  if (!err)
    err = SetAttribute(style, kATSUItalicTag, &i, 1);
  if (!err)
    err = SetAttribute(style, kATSUColorTag, &color, sizeof(color));
  return err;
}

OSStatus atsuSetLayoutOptions(ATSUTextLayout layout, int32_t options)
{
  return SetControl(layout, kATSULineLayoutOptionsTag, options);
}

OSStatus atsuSetFractLayoutControl(ATSUTextLayout layout, ATSUAttributeTag tag, Fract value)
{
  return SetControl(layout, tag, value);
}

OSStatus atsuSetFixedLayoutControl(ATSUTextLayout layout, ATSUAttributeTag tag, Fixed value)
{
  return SetControl(layout, tag, value);
}

// An attribute that was not set gives zeros and success, so a caller can't tell it from one set to
// zero.
OSStatus atsuGetOneAttribute(ATSUStyle style, ATSUAttributeTag tag, size_t size, void* value)
{
  if (!style || !value || AttributeSize(tag) != size)
    return kATSUParamErr;
  auto it = style->attributes.find(tag);
  if (it == style->attributes.end())
    std::memset(value, 0, size);
  else
    std::memcpy(value, it->second.data(), size);
  return 0;
}

OSStatus atsuGetOneLayoutControl(ATSUTextLayout layout, ATSUAttributeTag tag, size_t size,
                                 void* value)
{
  if (!layout || !value || !IsLayoutControl(tag) || size != sizeof(int32_t))
    return kATSUParamErr;
  auto it = layout->controls.find(tag);
  const int32_t v = it == layout->controls.end() ? 0 : it->second;
  std::memcpy(value, &v, size);
  return 0;
}

OSStatus atsuSetStyleFromGrafPtr(ATSUStyle style, CGrafPtr port, bool clearFirst)
{
  if (!style)
    return kATSUParamErr;
  // Without a port given, the current one supplies the text settings.
  if (!port) {
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
  }
  if (!port)
    return kATSUParamErr;
  // The font number is folded into 0 to 7 below, negative numbers included: -3 % 8 is -3, then 5
  // after adding 8, which gives font ID 20. IDs thus stay between 0 and 28.
  const PortTextStyle text = GetPortTextStyle(port);
  // The family's plain font; its intrinsic style is plain, so the face bits
  // give bold and italic.
  const uint32_t font = uint32_t(4 * (((text.font % 8) + 8) % 8));
  const int16_t size = text.size == 0 ? 12 : text.size;
  // atsuSetFontStyle overwrites just its own five attributes, so clearing matters for others, such
  // as vertical characters, left from an earlier use of the style.
  if (clearFirst)
    atsuClearStyle(style);
  return atsuSetFontStyle(style, font, size, (text.face & 1) != 0, (text.face & 2) != 0,
                          port->drawState.foreColor);
}

// --- Drawing

OSStatus atsuDrawTextInBox(ATSUTextLayout layout, const Rect* box, atsuTextLines* lines)
{
  if (!layout || !box)
    return kATSUParamErr;
  // Tested before the port is looked up, so empty text succeeds even with no port set.
  if (layout->text.empty())
    return 0;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  CGContextRef ctx = port ? QZ_OpenContext(port) : nullptr;
  // From here on the context is open: a new early return below must also call QZ_CloseContext and,
  // once made, free the font description.
  if (!ctx)
    return kATSUParamErr;

  // A null style is allowed: each read then gives zero, which means font 0, 12 points, plain and
  // black.
  ATSUStyle style = layout->style;
  const uint32_t fontID = Attribute<uint32_t>(style, kATSUFontTag);
  const Fixed sizeFixed = Attribute<Fixed>(style, kATSUSizeTag);
  const double size = sizeFixed > 0 ? sizeFixed / 65536.0 : 12.0;
  const RGBColor color = Attribute<RGBColor>(style, kATSUColorTag);

  BoxDrawing d;
  d.lines = lines;
  d.text = &layout->text;
  d.box = *box;
  const Fixed rotation = Control(layout, kATSULineRotationTag);
  // Exactly -90 degrees is treated apart because turning about the top left corner, as other
  // angles do, would put the lines to the left of the box.
  d.quarterTurn = rotation == FixedFromInt(-90);
  d.rotation = rotation / 65536.0;
  const Fixed lineWidth = Control(layout, kATSULineWidthTag);
  // Without a width control the line is as long as the box in the reading direction, which is its
  // height for turned text.
  d.lineLength = lineWidth > 0 ? lineWidth / 65536.0
                               : double(d.quarterTurn ? RectHeight(*box) : RectWidth(*box));
  d.flush = std::clamp(Control(layout, kATSULineFlushFactorTag) / double(kFractOne), 0.0, 1.0);
  // Any positive factor turns justification on in full; its amount makes no difference.
  d.justify = Control(layout, kATSULineJustificationFactorTag) > 0;
  d.font = UItext_FontForName(gfontnames[fontID % 32], Attribute<uint8_t>(style, kATSUBoldTag),
                              Attribute<uint8_t>(style, kATSUItalicTag), size);
  QZ_ContextSetRGBFillColor(ctx, color.red / 65535.0, color.green / 65535.0, color.blue / 65535.0,
                            1);
  QZ_ContextDrawWithCairo(ctx, DrawBox, &d);
  pango_font_description_free(d.font);
  QZ_CloseContext(ctx, port);
  return 0;
}

// Horizontal text without justification. The status is dropped, so a caller that must know of a
// failure should use atsuFVTextBox.
void atsuTextBox(const UniChar* text, int32_t length, const Rect* box, int16_t justification,
                 const styleBlock* block, atsuTextLines* lines)
{
  atsuFVTextBox(text, length, box, justification, 0, 0, true, block, lines);
}

OSStatus atsuFVTextBox(const UniChar* text, int32_t length, const Rect* box, int16_t justification,
                       Fract justificationFactor, int16_t orientation, bool,
                       const styleBlock* block, atsuTextLines* lines)
{
  if (!text || length <= 0)
    return 0;
  if (!box)
    return kATSUParamErr;
  ATSUStyle style = atsuCreateStyle();
  OSStatus err =
      block ? StyleFromBlock(style, *block) : atsuSetStyleFromGrafPtr(style, nullptr, false);
  if (!err)
    err = atsuSetIntAttribute(style, kATSURenderingOptionsTag, 1);
  const bool vertical = orientation == 1;
  if (!err && vertical)
    err = atsuSetShortAttribute(style, kATSUVerticalCharactersTag, 2);
  // Made even after an error, so that the two disposals at the end run on every path from here;
  // the steps between are skipped once err is set.
  ATSUTextLayout layout = atsuCreateLayout(text, length, style);
  if (!err && vertical)
    err = atsuSetFixedLayoutControl(layout, kATSULineRotationTag, FixedFromInt(-90));
  const Fract flush = FlushOf(justification);
  // With both at zero the controls stay unset, and atsuDrawTextInBox falls back to the box's own
  // length and start-flush, which is the same result.
  if (!err && (justificationFactor != 0 || flush != 0)) {
    const int32_t length16 = vertical ? RectHeight(*box) : RectWidth(*box);
    err = atsuSetFixedLayoutControl(layout, kATSULineWidthTag, FixedFromInt(length16));
    if (!err)
      err = atsuSetFractLayoutControl(layout, kATSULineFlushFactorTag, flush);
    if (!err)
      err = atsuSetFractLayoutControl(layout, kATSULineJustificationFactorTag, justificationFactor);
    if (!err)
      err = atsuSetLayoutOptions(layout, 0);
  }
  if (!err)
    err = atsuDrawTextInBox(layout, box, lines);
  atsuDisposeLayout(layout);
  atsuDisposeStyle(style);
  return err;
}

void ATSU_drawString(const textLook* look, ConstStringPtr text, Rect box, normalcolor color,
                     atsuTextLines* lines)
{
  if (!look || !text)
    return;
  const std::vector<UniChar> utf16 = UItext_UTF16FromPascal(text);
  styleBlock block;
  block.fontID = uint32_t(4 * (look->font % 8));
  block.size = look->size;
  // Only the two lowest face bits count: 1 is bold, 2 is italic, so 3 gives both and 5 gives bold.
  block.bold = (look->face % 4) & 1;
  block.italic = ((look->face % 4) & 2) != 0;
  // Multiplying by 257 widens 8 bits to the full 16-bit range: 255 becomes 65535 and 200 becomes
  // 51400.
  block.color =
      RGBColor{uint16_t(color.red * 257), uint16_t(color.green * 257), uint16_t(color.blue * 257)};
  // Indexed by look->just: 0 is left, 1 centred and 2 right, the last through the code -1 that
  // FlushOf reads as 65535.
  static constexpr int16_t kJustifications[3] = {0, 1, -1};
  atsuTextBox(utf16.data(), int32_t(utf16.size()), &box, kJustifications[look->just % 3], &block,
              lines);
}
