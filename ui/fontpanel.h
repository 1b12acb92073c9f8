// The font panel: the system's font chooser fills a style block (the
// family's font index, the size in whole points, bold, italic, underline
// and the colour) as a selection event would. The chooser offers only the
// program's own families (face column 0 of the font table), each by the
// installed family that stands in for it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/atsutext.h"

// A font-panel dictionary: variation axes and their values, feature types
// and their selectors, and style attributes as tags, sizes and the values
// laid one after the other.
struct ATSUFontDictionary
{
  std::vector<uint32_t> variationAxes;
  std::vector<Fixed> variationValues;
  std::vector<uint16_t> featureTypes;
  std::vector<uint16_t> featureSelectors;
  std::vector<ATSUAttributeTag> tags;
  std::vector<uint32_t> sizes;
  std::vector<uint8_t> values;
};

// What a selection of the font panel carries; an absent parameter is
// empty. Face bits: 0 bold, 1 italic, 2 underline.
struct FontPanelSelection
{
  std::optional<uint32_t> fontID;
  std::optional<Fixed> size;
  std::optional<uint16_t> face;
  std::optional<ATSUFontDictionary> attributes;
};

// Reads the font, the size, the face bits and then the colour attribute
// (tag 263, 6 bytes) of the selection into the block, in that order; the
// first absent parameter ends the reading. 0, or kATSUParamErr without a
// block or a selection, or for a colour attribute whose bytes are missing.
OSStatus DoFontPanelSelectionEvent(const FontPanelSelection* selection, styleBlock* block);

// Applies a dictionary to a style: the attributes one by one (walking the
// values by the sizes). Variation axes and font features have nothing to
// act on in the text layout here: their counts are checked (a value for
// each axis, a selector for each type) and they are left.
// 0, or the first error (kATSUParamErr for counts that do not match, sizes
// past the values or an attribute the style does not know).
OSStatus ATSUIStuffSetDictionary(ATSUStyle style, const ATSUFontDictionary& dictionary);

// The selection the chooser's answer stands for: the first of the
// program's families shown by that installed family (the first family when
// none is), the size as Fixed, bold for a weight of 600 or more, italic.
FontPanelSelection UI_FontPanelSelectionOf(const std::string& family, double size, int weight,
                                           bool italic);

// Shows the font panel starting from the block; true with the block filled
// from the choice, false when it was cancelled or cannot be shown.
bool UI_RunFontPanel(styleBlock* block);
