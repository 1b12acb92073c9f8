#include "ui/qztext.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/pstrings.h"
#include "tests/ui/canvas.h"
#include "ui/atsutext.h"

namespace qztext_test {

namespace {

const unsigned char kH[] = "\x03HHH";

TEST(QZTextLook, DecodesFamilyFaceEffectAndJustification)
{
  EXPECT_STREQ(QZ_TextStyleOfLook(textLook{12, 12, 1, 0}).fontName, "Helvetica-Bold");
  EXPECT_STREQ(QZ_TextStyleOfLook(textLook{12, 12, 0, 0}).fontName, "Monaco");
  const QZTextStyle face5 = QZ_TextStyleOfLook(textLook{12, 3, 5, 0});
  EXPECT_STREQ(face5.fontName, "Futura-CondensedMedium");
  EXPECT_EQ(face5.effect, 1);
  const QZTextStyle just4 = QZ_TextStyleOfLook(textLook{12, 0, 0, 4});
  EXPECT_EQ(just4.placement, 1);
  EXPECT_TRUE(just4.topBaseline);
  EXPECT_STREQ(gfontnames[14], "Futura-CondensedExtraBold");
  EXPECT_STREQ(gfontnames[6], "Helvetica-Oblique");
  EXPECT_STREQ(gfontnames[30], "intergalactic");
  EXPECT_EQ(sizeof(gfontnames), 32u * 64u);
}

// Ink of "HHH" in the look, drawn in red into r of a 200 x 60 canvas.
Canvas::Ink DrawH(Canvas& c, textLook look, Rect r)
{
  QZ_drawString(c.ctx, &look, kH, r, 1, 1, 0, 0);
  return c.InkBox();
}

TEST(QZDrawString, PlacesTheLineByJustification)
{
  const Rect r{10, 20, 50, 180};  // W = 156
  const double size = 20;
  Canvas left(200, 60), centre(200, 60), right(200, 60), top(200, 60);
  const Canvas::Ink l = DrawH(left, textLook{20, 1, 0, 0}, r);
  const Canvas::Ink c = DrawH(centre, textLook{20, 1, 0, 1}, r);
  const Canvas::Ink g = DrawH(right, textLook{20, 1, 0, 2}, r);
  const Canvas::Ink t = DrawH(top, textLook{20, 1, 0, 3}, r);
  // H sits on the baseline: its ink ends in the row above it.
  const double middle = (10 + 50) / 2.0 + 0.36 * size;
  EXPECT_NEAR(l.y1 + 1, middle, 1.5);
  EXPECT_NEAR(t.y1 + 1, 10 + 1.25 * size, 1.5);
  // The side bearings of H are within 2 pixels.
  EXPECT_GE(l.x0, 24);
  EXPECT_LE(l.x0, 26);
  const int width = l.x1 - l.x0;
  EXPECT_NEAR((c.x0 + c.x1) / 2.0, 20 + 2 + 156 / 2.0, 2);
  EXPECT_NEAR(g.x1, 20 + 2 + 156, 2.5);
  EXPECT_EQ(g.x1 - g.x0, width);
}

TEST(QZDrawString, DropShadowBlackAtThePointColourUpLeft)
{
  Canvas c(200, 60);
  const textLook shadowLook{20, 1, 4, 0};
  QZ_drawString(c.ctx, &shadowLook, kH, Rect{10, 20, 50, 180}, 1, 1, 0, 0);
  const Canvas::Ink red =
      c.InkWhere([&](int x, int y) { return c.Red(x, y) > 200 && c.Alpha(x, y) > 200; });
  const Canvas::Ink dark =
      c.InkWhere([&](int x, int y) { return c.Alpha(x, y) > 100 && c.Red(x, y) < 20; });
  EXPECT_EQ(red.x0, dark.x0 - 3);
  EXPECT_EQ(red.y1, dark.y1 - 2);
}

// A file name of 254 bytes in a box a fraction of its width: drawn inside
// the box, its middle given up, its extension where ".kovr" alone ends.
TEST(QZDrawString, ATooLongNameIsEllipsizedInItsMiddleInsideTheBox)
{
  const Rect r{10, 20, 50, 220};
  Str255 longName;
  SetPString(longName, (std::string(249, 'n') + ".kovr").c_str());
  Str255 extension;
  SetPString(extension, ".kovr");
  for (uint8_t just : {0, 1, 2}) {
    Canvas name(300, 60), end(300, 60);
    const textLook look{14, 0, 0, just};
    QZ_drawString(name.ctx, &look, longName, r, 1, 1, 0, 0);
    const Canvas::Ink ink = name.InkBox();
    EXPECT_GE(ink.x0, r.left + 2) << int(just);
    EXPECT_LE(ink.x1, r.right - 2) << int(just);
    EXPECT_GT(ink.x1 - ink.x0, RectWidth(r) * 3 / 4) << int(just);  // the box is used
    if (just != 2)
      continue;
    // Right-placed, both end at the same place: the last glyphs match.
    const textLook right{14, 0, 0, 2};
    QZ_drawString(end.ctx, &right, extension, r, 1, 1, 0, 0);
    const Canvas::Ink tail = end.InkBox();
    int differing = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = tail.x0; x <= tail.x1; ++x)
        differing += std::abs(name.Alpha(x, y) - end.Alpha(x, y)) > 64;
    EXPECT_LE(differing, 6);
  }
}

// Pixels of ink (alpha of 96 and more) in the canvas.
int InkCount(const Canvas& c)
{
  int count = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      count += c.Alpha(x, y) >= 96;
  return count;
}

// Names in a right-to-left script, alone or beside Latin letters, are
// placed and clipped as a Latin name is: at the side or in the middle
// asked, inside the box, with about as much ink as a Latin name of about
// their length. The box ends 20 pixels before the canvas does, so that ink
// drawn past it is seen.
TEST(QZDrawString, RightToLeftAndMixedNamesArePlacedAsLatinOnes)
{
  const Rect r{10, 20, 50, 180};  // W = 156: the text's room runs from 22 to 178
  struct Name
  {
    const char* what;
    const char* text;
    const char* latin;
  };
  // "גלים.kovr", "שלום עולם.kovr", "مرحبا بالعالم.kovr", "עצים", "أشجار"
  const Name names[] = {
      {"Hebrew tree", "\xD7\x92\xD7\x9C\xD7\x99\xD7\x9D.kovr", "Waves.kovr"},
      {"Hebrew words", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D.kovr",
       "Hello World.kovr"},
      {"Arabic words",
       "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "
       "\xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85.kovr",
       "Hello the World.kovr"},
      {"Hebrew folder", "\xD7\xA2\xD7\xA6\xD7\x99\xD7\x9D", "Tree"},
      {"Arabic folder", "\xD8\xA3\xD8\xB4\xD8\xAC\xD8\xA7\xD8\xB1", "Trees"},
  };
  for (const Name& name : names) {
    for (uint8_t just : {0, 1, 2}) {
      SCOPED_TRACE(std::string(name.what) + " placed " + std::to_string(just));
      const textLook look{14, 0, 0, just};
      Str255 text, latinText;
      SetPString(text, name.text);
      SetPString(latinText, name.latin);
      Canvas c(200, 60), latin(200, 60);
      QZ_drawString(c.ctx, &look, text, r, 1, 1, 0, 0);
      QZ_drawString(latin.ctx, &look, latinText, r, 1, 1, 0, 0);
      const Canvas::Ink ink = c.InkBox();
      ASSERT_LE(ink.x0, ink.x1) << "nothing drawn";
      EXPECT_GE(ink.x0, r.left + 2);
      EXPECT_LE(ink.x1, r.right - 2);
      if (just == 0)
        EXPECT_LE(ink.x0, r.left + 4 + 3);
      else if (just == 1)
        EXPECT_NEAR((ink.x0 + ink.x1) / 2.0, r.left + 2 + 156 / 2.0, 3);
      else
        EXPECT_GE(ink.x1, r.right - 2 - 3);
      const int count = InkCount(c), latinCount = InkCount(latin);
      EXPECT_GT(count, latinCount * 2 / 5) << latinCount;
      EXPECT_LT(count, latinCount * 5 / 2) << latinCount;
    }
  }
  // Longer than the box: ellipsized inside it, the box used.
  Str255 longName;
  std::string hebrew;
  for (int k = 0; k < 25; ++k)
    hebrew += "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ";
  SetPString(longName, (hebrew + ".kovr").c_str());
  for (uint8_t just : {0, 1, 2}) {
    Canvas c(200, 60);
    const textLook look{14, 0, 0, just};
    QZ_drawString(c.ctx, &look, longName, r, 1, 1, 0, 0);
    const Canvas::Ink ink = c.InkBox();
    EXPECT_GE(ink.x0, r.left + 2) << int(just);
    EXPECT_LE(ink.x1, r.right - 2) << int(just);
    EXPECT_GT(ink.x1 - ink.x0, RectWidth(r) * 3 / 4) << int(just);
  }
}

TEST(QZDrawString, EmptyStringAndNonPositiveSizeDrawNothing)
{
  Canvas c(40, 40);
  const textLook look{12, 0, 0, 0};
  QZ_drawString(c.ctx, &look, reinterpret_cast<const unsigned char*>(""), Rect{0, 0, 40, 40}, 1, 0,
                0, 0);
  const textLook zero{0, 0, 0, 0};
  QZ_drawString(c.ctx, &zero, kH, Rect{0, 0, 40, 40}, 1, 0, 0, 0);
  EXPECT_EQ(c.InkBox(1).x1, -1);
}

TEST(QZTextEncoding, InvalidUTF8BytesReadAsMacRoman)
{
  const unsigned char s[] =
      "\x05"
      "a\xC9"
      "\xC3\xA9"
      "b";
  EXPECT_EQ(UItext_UTF8FromPascal(s),
            "a\xE2\x80\xA6\xC3\xA9"
            "b");  // ellipsis, e acute
}

// --- Box text

std::vector<UniChar> U16(const char* s)
{
  std::vector<UniChar> out;
  for (; *s; ++s)
    out.push_back(UniChar(uint8_t(*s)));
  return out;
}

styleBlock Style(uint32_t font, bool bold)
{
  styleBlock s;
  s.fontID = font, s.size = 16, s.bold = bold;
  return s;
}

TEST(ATSUText, FaceFiveIsBoldInTheFamilysPlainFont)
{
  const textLook look{16, 3, 5, 0};
  Canvas label(200, 40), plainBold(200, 40), condensed(200, 40);
  const Rect box{0, 0, 40, 200};
  SetGWorld(label.port, nullptr);
  ATSU_drawString(&look, reinterpret_cast<const unsigned char*>("\x05Hello"), box,
                  normalcolor{255, 0, 0, 0});
  const std::vector<UniChar> t = U16("Hello");
  const styleBlock b12 = Style(12, true), b13 = Style(13, true);
  SetGWorld(plainBold.port, nullptr);
  atsuTextBox(t.data(), 5, &box, 0, &b12);
  SetGWorld(condensed.port, nullptr);
  atsuTextBox(t.data(), 5, &box, 0, &b13);
  EXPECT_EQ(label.pixels, plainBold.pixels);
  EXPECT_NE(label.pixels, condensed.pixels);
}

TEST(ATSUText, EmptyTextDrawsNothingAndReturnsZero)
{
  Canvas c(40, 40);
  const Rect box{0, 0, 40, 40};
  const UniChar none[1] = {'x'};
  EXPECT_EQ(atsuFVTextBox(none, 0, &box, 0, 0, 0, true, nullptr), 0);
  EXPECT_EQ(c.InkBox(1).x1, -1);
}

TEST(ATSUText, WrappedLinesShareOneLineHeight)
{
  Canvas c(120, 200);
  const Rect box{0, 0, 200, 70};  // one word a line
  const std::vector<UniChar> t = U16("HHHH HHHH HHHH");
  const styleBlock s = Style(4, false);
  atsuTextBox(t.data(), int32_t(t.size()), &box, int16_t(65534), &s);
  // The bottom row of each band of ink is a baseline.
  std::vector<int> bottoms;
  bool inked = false;
  for (int y = 0; y < c.height; ++y) {
    bool row = false;
    for (int x = 0; x < c.width; ++x)
      row = row || c.Alpha(x, y) > 128;
    if (inked && !row)
      bottoms.push_back(y);
    inked = row;
  }
  ASSERT_EQ(bottoms.size(), 3u);
  EXPECT_EQ(bottoms[1] - bottoms[0], bottoms[2] - bottoms[1]);
}

TEST(ATSUText, JustificationCodes)
{
  const Rect box{0, 10, 40, 190};
  const std::vector<UniChar> t = U16("HH");
  const styleBlock s = Style(4, false);
  struct Case
  {
    int16_t code;
    double centre;
  } cases[] = {{0, -1}, {int16_t(65534), -1}, {1, 100}, {-1, -2}};
  for (const Case& k : cases) {
    Canvas c(200, 40);
    atsuTextBox(t.data(), 2, &box, k.code, &s);
    const Canvas::Ink ink = c.InkBox();
    if (k.centre == -1)
      EXPECT_LE(ink.x0, 13) << k.code;  // start
    else if (k.centre == -2)
      EXPECT_GE(ink.x1, 186) << k.code;  // end
    else
      EXPECT_NEAR((ink.x0 + ink.x1) / 2.0, k.centre, 2) << k.code;
  }
}

// A message of 200 characters, as long as an alert's.
std::string LongMessage()
{
  const std::string words =
      "The browser could not read the layout file of its window because the "
      "record of item seven names a kind that this version does not know, "
      "so the window was opened without its controls and the menus alone.";
  return words.substr(0, 200);
}

TEST(ATSUText, ALongMessageWrapsAtWordsInsideItsBoxForEachJustification)
{
  const std::string text = LongMessage();
  ASSERT_EQ(text.size(), 200u);
  Str255 pascal;
  pascal[0] = uint8_t(text.size());
  std::memcpy(pascal + 1, text.data(), text.size());
  const Rect box{36, 16, 106, 344};  // the alert's message box: 328 wide
  const double width = RectWidth(box);
  std::vector<std::string> firstBreaks;
  for (uint8_t just : {0, 1, 2}) {
    SCOPED_TRACE(int(just));
    Canvas c(360, 150);
    const textLook look{11, 1, 0, just};
    atsuTextLines lines;
    ATSU_drawString(&look, pascal, box, normalcolor{255, 255, 0, 0}, &lines);
    ASSERT_GE(lines.lines.size(), 3u);
    ASSERT_EQ(lines.lefts.size(), lines.lines.size());
    std::string joined;
    for (size_t i = 0; i < lines.lines.size(); ++i) {
      const std::string& line = lines.lines[i];
      joined += line;
      // Breaks fall after a space, lines fit the box and are filled.
      EXPECT_NE(line.front(), ' ') << line;
      if (i + 1 < lines.lines.size()) {
        EXPECT_EQ(line.back(), ' ') << line;
        EXPECT_GT(lines.widths[i], 0.6 * width) << line;
      }
      EXPECT_LE(lines.widths[i], width + 0.5) << line;
      const double expectedLeft = just == 0 ? 0 : (width - lines.widths[i]) / (just == 1 ? 2 : 1);
      EXPECT_NEAR(lines.lefts[i], expectedLeft, 0.5) << line;
    }
    EXPECT_EQ(joined, text);
    // One line height for all lines, near the size's; the height used is
    // lines x line height and the ink stays in it and in the box's width.
    EXPECT_GT(lines.lineHeight, 11.0);
    EXPECT_LT(lines.lineHeight, 11.0 * 1.6);
    const double used = double(lines.lines.size()) * lines.lineHeight;
    const Canvas::Ink ink = c.InkBox(64);
    EXPECT_GE(ink.y0, box.top);
    EXPECT_LE(ink.y1, box.top + used + 0.5);
    EXPECT_GT(ink.y1, box.top + used - lines.lineHeight);  // the last line is drawn
    EXPECT_GE(ink.x0, box.left);
    EXPECT_LE(ink.x1, box.right);
    // The breaks do not depend on the justification.
    if (firstBreaks.empty())
      firstBreaks = lines.lines;
    EXPECT_EQ(lines.lines, firstBreaks);
  }
}

TEST(ATSUText, AttributesReadZeroWhenNotSetAndCheckSizes)
{
  ATSUStyle style = atsuCreateStyle();
  Fixed size = 7;
  EXPECT_EQ(atsuGetOneAttribute(style, kATSUSizeTag, sizeof(size), &size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(ATSUIStuffSetSize(style, FixedFromInt(14)), 0);
  EXPECT_EQ(atsuGetOneAttribute(style, kATSUSizeTag, sizeof(size), &size), 0);
  EXPECT_EQ(size, FixedFromInt(14));
  EXPECT_EQ(atsuSetShortAttribute(style, kATSUSizeTag, 3), kATSUParamErr);
  EXPECT_EQ(atsuSetIntAttribute(style, 9999, 3), kATSUParamErr);
  atsuDisposeStyle(style);
}

}  // namespace

}  // namespace qztext_test
