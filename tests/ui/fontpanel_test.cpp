// The font panel: selections read into a style block, dictionaries applied
// to a style, and the chooser's answer (scripted) turned into a selection.
#include "ui/fontpanel.h"

#include <cstring>
#include <gtest/gtest.h>

#include "platform/fontchooser.h"
#include "platform/ui.h"

namespace fontpanel_test {

namespace {

// Packs two attributes back to back in the values: one byte for bold, then six for the colour.
// colourSize changes only the declared size, never the bytes, so 60 promises 61 bytes where 7
// exist.
ATSUFontDictionary colourDictionary(RGBColor c, uint32_t colourSize = 6)
{
  ATSUFontDictionary d;
  const uint8_t bold = 1;
  d.tags = {kATSUBoldTag, kATSUColorTag};
  d.sizes = {1, colourSize};
  d.values.push_back(bold);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&c);
  d.values.insert(d.values.end(), bytes, bytes + sizeof c);
  return d;
}

// Parameters are taken in the order font, size, face, attributes, and reading stops at the first
// one missing, which still counts as success.
TEST(FontPanel, SelectionsFillTheBlockUntilTheFirstAbsentParameter)
{
  const RGBColor red{65535, 0, 0};
  FontPanelSelection full;
  full.fontID = 20;
  full.size = Fixed(11.6 * 65536);  // whole points: the nearest
  // The face is a set of bits: 1 for bold, 2 for italic and 4 for underline, so 5 leaves italic
  // off.
  full.face = 5;                    // bold and underline
  full.attributes = colourDictionary(red);
  styleBlock block;
  ASSERT_EQ(DoFontPanelSelectionEvent(&full, &block), 0);
  EXPECT_EQ(block.fontID, 20u);
  EXPECT_EQ(block.size, 12);
  EXPECT_EQ(block.bold, 1);
  EXPECT_EQ(block.italic, 0);
  EXPECT_EQ(block.underline, 1);
  EXPECT_EQ(block.color.red, 65535);

  // Without a size, only the font is read.
  FontPanelSelection noSize = full;
  noSize.size.reset();
  styleBlock partial;
  ASSERT_EQ(DoFontPanelSelectionEvent(&noSize, &partial), 0);
  EXPECT_EQ(partial.fontID, 20u);
  EXPECT_EQ(partial.size, 12);  // the block's own
  // The face and the dictionary both still ask for bold, so 0 proves that neither was read once
  // the size was missing.
  EXPECT_EQ(partial.bold, 0);

  // A colour of the wrong size, or values shorter than their sizes, fail.
  FontPanelSelection bad = full;
  bad.attributes = colourDictionary(red, 4);
  EXPECT_EQ(DoFontPanelSelectionEvent(&bad, &block), kATSUParamErr);
  bad.attributes = colourDictionary(red, 60);
  EXPECT_EQ(DoFontPanelSelectionEvent(&bad, &block), kATSUParamErr);
  EXPECT_EQ(DoFontPanelSelectionEvent(nullptr, &block), kATSUParamErr);
}

TEST(FontPanel, DictionariesSetTheirAttributesAndRefuseWhatDoesNotAddUp)
{
  ATSUStyle style = atsuCreateStyle();
  ATSUFontDictionary d = colourDictionary(RGBColor{1, 2, 3});
  d.variationAxes = {0x77676874};  // 'wght'
  // Axis values are 16.16 fixed point, so the shift makes this 700.
  d.variationValues = {700 << 16};
  ASSERT_EQ(ATSUIStuffSetDictionary(style, d), 0);
  uint8_t bold = 0;
  RGBColor colour{};
  atsuGetOneAttribute(style, kATSUBoldTag, 1, &bold);
  atsuGetOneAttribute(style, kATSUColorTag, 6, &colour);
  EXPECT_EQ(bold, 1);
  EXPECT_EQ(colour.green, 2);

  struct Case
  {
    const char* what;
    void (*damage)(ATSUFontDictionary&);
  } cases[] = {
      {"an axis without its value", [](ATSUFontDictionary& x) { x.variationValues.clear(); }},
      {"a type without its selector", [](ATSUFontDictionary& x) { x.featureTypes = {1}; }},
      {"a tag without its size", [](ATSUFontDictionary& x) { x.sizes.pop_back(); }},
      {"sizes past the values", [](ATSUFontDictionary& x) { x.values.resize(3); }},
      {"a tag the style does not know", [](ATSUFontDictionary& x) { x.tags[0] = 9999; }},
      {"a size that is not the tag's",
       [](ATSUFontDictionary& x) {
         // The sizes still add up to 7, the length of the values, so only a check of each tag's
         // own size can refuse this one.
         x.sizes = {2, 5};
       }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one kind of damage from hiding another.
    ATSUFontDictionary damaged = d;
    c.damage(damaged);
    EXPECT_EQ(ATSUIStuffSetDictionary(style, damaged), kATSUParamErr) << c.what;
  }
  atsuDisposeStyle(style);
}

TEST(FontPanel, TheChoosersAnswerBecomesTheFamilysFontIndex)
{
  const FontPanelSelection times = UI_FontPanelSelectionOf("Nimbus Roman", 18, 700, true);
  // Bold and italic do not alter the font ID; they travel in the face as 1 + 2 = 3.
  EXPECT_EQ(*times.fontID, 20u);  // Times: family 5, face column 0
  EXPECT_EQ(*times.size, 18 << 16);
  EXPECT_EQ(*times.face, 3);
  // An unknown family gives font 0, not an absent font.
  EXPECT_EQ(*UI_FontPanelSelectionOf("No Such Family", 9, 400, false).fontID, 0u);
  // Weight 500 does not count as bold, while 700 above does.
  EXPECT_EQ(*UI_FontPanelSelectionOf("Liberation Sans", 9, 500, false).face, 0);

  kvui::startScripted();
  styleBlock block;
  // The colour and underline are set beforehand to show that an accepted choice changes only what
  // the chooser offers.
  block.color = RGBColor{10, 20, 30};
  block.underline = 1;
  // Queues a single answer. The second UI_RunFontPanel below finds none left, which counts as a
  // cancel.
  kvui::script::setFontChoice(kvui::FontChoice{"Nimbus Mono PS", 14.4, 400, true});
  ASSERT_TRUE(UI_RunFontPanel(&block));
  EXPECT_EQ(block.fontID, 24u);  // Courier
  EXPECT_EQ(block.size, 14);
  EXPECT_EQ(block.bold, 0);
  EXPECT_EQ(block.italic, 1);
  EXPECT_EQ(block.underline, 1);  // the chooser has no underline and no colour
  EXPECT_EQ(block.color.blue, 30);
  // Cancelled: the block stays as it was.
  EXPECT_FALSE(UI_RunFontPanel(&block));
  EXPECT_EQ(block.fontID, 24u);
  EXPECT_EQ(block.size, 14);
  EXPECT_EQ(block.italic, 1);
  kvui::stop();
}

}  // namespace

}  // namespace fontpanel_test
