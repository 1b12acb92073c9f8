/*
 * Carries a font choice from the system chooser into a style block and back. UI_RunFontPanel seeds
 * the chooser from the block, UI_FontPanelSelectionOf turns the answer into a selection, and
 * DoFontPanelSelectionEvent writes that into the block. Families travel as font ids, an id being
 * four times the family's place in the table. ATSUIStuffSetDictionary stands apart and copies a
 * dictionary's attributes to a text style.
 */
#include "ui/fontpanel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/fontchooser.h"
#include "ui/textfonts_pvt.h"

namespace {

// Family f has font id 4 * f, so the ids run 0, 4, 8 up to 28.
constexpr int kFamilies = 8;  // face column 0 of the font table
constexpr int kBoldWeight = 600;
constexpr size_t kColorSize = 6;

const char* familyName(int family)
{
  return UItext_FamilyForName(gfontnames[4 * family]);
}

// The installed families the chooser offers, each once.
std::vector<std::string> offeredFamilies()
{
  // Two table families may resolve to one installed family; the first keeps its place in the list
  // and later repeats are dropped.
  std::vector<std::string> out;
  for (int f = 0; f < kFamilies; ++f)
    if (std::find(out.begin(), out.end(), familyName(f)) == out.end())
      out.emplace_back(familyName(f));
  return out;
}

// The colour attribute of a dictionary: true with its 6 bytes when present.
OSStatus colorOf(const ATSUFontDictionary& d, RGBColor* color, bool* found)
{
  *found = false;
  size_t at = 0;
  // `at` is the offset of entry i's bytes in the packed values: with sizes 4 and 6 the second
  // entry starts at byte 4.
  for (size_t i = 0; i < d.tags.size() && i < d.sizes.size(); ++i) {
    if (d.sizes[i] > d.values.size() - std::min(at, d.values.size()))
      return kATSUParamErr;
    if (d.tags[i] == kATSUColorTag) {
      if (d.sizes[i] != kColorSize)
        return kATSUParamErr;
      std::memcpy(color, d.values.data() + at, kColorSize);
      *found = true;
      return 0;
    }
    at += d.sizes[i];
  }
  return 0;
}

Fixed fixedOfPoints(double points)
{
  // 12.5 points become 819200. The upper clamp keeps the product within a signed 32-bit Fixed.
  return Fixed(std::lround(std::clamp(points, 0.0, 32767.0) * 65536.0));
}

}  // namespace

OSStatus DoFontPanelSelectionEvent(const FontPanelSelection* selection, styleBlock* block)
{
  if (!selection || !block)
    return kATSUParamErr;
  if (!selection->fontID)
    return 0;
  // Fields are written as they are read, so a colour error further down returns with font, size
  // and face already changed.
  block->fontID = *selection->fontID;
  // The rounding adds half a point in 64 bits, so a size near the top of Fixed cannot overflow:
  // 12.5 is 819200, plus 32768 is 851968, shifted gives 13.
  if (!selection->size)
    return 0;
  // Whole points, the nearest to the panel's Fixed size.
  block->size = int16_t(std::clamp<int64_t>((int64_t(*selection->size) + 0x8000) >> 16, 0, 32767));
  if (!selection->face)
    return 0;
  block->bold = (*selection->face & 1) != 0;
  block->italic = (*selection->face & 2) != 0;
  block->underline = (*selection->face & 4) != 0;
  if (!selection->attributes)
    return 0;
  RGBColor color;
  bool found = false;
  if (OSStatus err = colorOf(*selection->attributes, &color, &found))
    return err;
  if (found)
    block->color = color;
  return 0;
}

OSStatus ATSUIStuffSetDictionary(ATSUStyle style, const ATSUFontDictionary& d)
{
  if (!style || d.variationAxes.size() != d.variationValues.size() ||
      d.featureTypes.size() != d.featureSelectors.size() || d.tags.size() != d.sizes.size())
    return kATSUParamErr;
  size_t at = 0;
  for (size_t i = 0; i < d.tags.size(); ++i) {
    // `at` never passes the end, because this test held for the entries before; the subtraction
    // therefore cannot wrap.
    if (d.sizes[i] > d.values.size() - at)
      return kATSUParamErr;
    if (OSStatus err = atsuSetAttribute(style, d.tags[i], d.values.data() + at, d.sizes[i]))
      return err;
    at += d.sizes[i];
  }
  return 0;
}

FontPanelSelection UI_FontPanelSelectionOf(const std::string& family, double size, int weight,
                                           bool italic)
{
  int index = 0;
  for (int f = 0; f < kFamilies; ++f)
    if (family == familyName(f)) {
      index = f;
      break;
    }
  FontPanelSelection s;
  s.fontID = uint32_t(4 * index);
  s.size = fixedOfPoints(size);
  s.face = uint16_t((weight >= kBoldWeight ? 1 : 0) | (italic ? 2 : 0));
  return s;
}

bool UI_RunFontPanel(styleBlock* block)
{
  if (!block)
    return false;
  kvui::FontChoice choice;
  // The division drops the low two bits and the remainder keeps the index in the table: id 38
  // gives 9, then family 1.
  choice.family = familyName(int((block->fontID / 4) % kFamilies));
  choice.size = block->size > 0 ? block->size : 12;
  // 700 and 400 lie on either side of kBoldWeight, so an unchanged choice comes back with the same
  // bold setting.
  choice.weight = block->bold ? 700 : 400;
  choice.italic = block->italic != 0;
  if (!kvui::runFontChooser(offeredFamilies(), &choice))
    return false;
  const FontPanelSelection s =
      UI_FontPanelSelectionOf(choice.family, choice.size, choice.weight, choice.italic);
  // The chooser has no colour: the block keeps its own, and its underline.
  const uint8_t underline = block->underline;
  // The selection's face word has no underline bit, so this call clears the block's underline; the
  // saved value is put back after it.
  DoFontPanelSelectionEvent(&s, block);
  block->underline = underline;
  return true;
}
