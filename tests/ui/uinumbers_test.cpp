// Number items, sliders and scrollers: the value and position formulas,
// clamping and drag steps, and scripted presses and drags on a window.
#include "ui/uinumbers.h"

#include <cmath>
#include <vector>

#include "tests/ui/uiset_fixture.h"

namespace uinumbers_test {

namespace {

// The bounds are stored as given, even when low is above high: mode 3 reads min as a limit on both
// sides, and other cases use reversed bounds on purpose.
uiNumberInfo range(float low, float high, uint8_t mode = 0)
{
  uiNumberInfo n;
  n.min = low;
  n.max = high;
  n.mode = mode;
  return n;
}

constexpr auto kShort = uiValueType::Short;
constexpr auto kLong = uiValueType::Long;
constexpr auto kDouble = uiValueType::Double;

// The sign of the variant is dropped before the remainder counts: -1 is Long just as 1 is, whereas
// a wrapped modulo would give 2 and so Double.
TEST(NumberFormulas, ValueTypeIsTheVariantModuloThree)
{
  const std::vector<std::pair<int8_t, uiValueType>> cases = {
      {0, kShort},  {1, kLong},  {2, kDouble}, {5, kDouble},
      {12, kShort}, {13, kLong}, {-1, kLong},  {-2, kDouble}};
  for (const auto& [variant, type] : cases)
    EXPECT_EQ(UI_ValueType(variant), type) << int(variant);
}

// Positions run from 0 to 4096 across the range, so 1 in -2..2 lies three quarters along, at 3072.
// Each case is checked in both directions, which works because the chosen values convert without
// rounding.
TEST(NumberFormulas, PositionsAndValuesOfEachType)
{
  struct Case
  {
    float low, high;
    uiValueType type;
    double value;
    int32_t position;
  };
  const std::vector<Case> cases = {
      {0, 100, kShort, 50, 2048},
      {0, 100, kShort, 100, 4096},
      {-1000, 1000, kLong, 0, 2048},
      {-1000, 1000, kLong, 1000, 4096},
      {0, 10, kDouble, 5, 2048},
      {-2, 2, kDouble, 1, 3072},
      // A double range narrower than 1 takes its real width; a zero one
      // stands at 0.
      {0, 0.5f, kDouble, 0.25, 2048},
      {0, 0.5f, kDouble, 0.5, 4096},
      {2, 2, kDouble, 2, 0},
      // An integer range below 2 divides by 2.
      {5, 5, kShort, 6, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << ".." << c.high << " value " << c.value);
    const uiNumberInfo n = range(c.low, c.high);
    EXPECT_EQ(UI_PositionOfValue(n, c.type, c.value), c.position);
    EXPECT_DOUBLE_EQ(UI_ValueOfPosition(n, c.type, c.position), c.value);
  }
}

// With equal bounds the width counts as 2, so the scale runs from 5 to 7 and its middle is 6.
// Clamping to 5..5 would make 6 and 7 unreachable, which is why UI_ClampValue returns its input
// here.
TEST(NumberFormulas, EqualIntegerBoundsGiveThreeValuesAndNoClamping)
{
  const uiNumberInfo n = range(5, 5);
  EXPECT_EQ(UI_ValueOfPosition(n, kShort, 0), 5);
  EXPECT_EQ(UI_ValueOfPosition(n, kShort, 2048), 6);
  EXPECT_EQ(UI_ValueOfPosition(n, kShort, 4096), 7);
  EXPECT_EQ(UI_ClampValue(n, kShort, 7), 7);
  EXPECT_EQ(UI_ClampValue(n, kLong, -40), -40);
}

TEST(NumberFormulas, IntegersSaturateToTheirType)
{
  int16_t small = 0;
  // Position 4096 of 0..100000 stands for 100000, which an int16_t cannot hold; the stored value
  // stops at 32767 and does not wrap.
  UI_WriteValue(&small, kShort, UI_ValueOfPosition(range(0, 100000), kShort, 4096));
  EXPECT_EQ(small, 32767);
  int32_t big = 0;
  UI_WriteValue(&big, kLong, 1e250);
  EXPECT_EQ(big, INT32_MAX);
  // Converting a NaN straight to an integer is undefined in C++, so it needs a case of its own and
  // is stored as 0.
  UI_WriteValue(&big, kLong, std::nan(""));
  EXPECT_EQ(big, 0);
  // Positions of values far out of range stay integers.
  EXPECT_EQ(UI_PositionOfValue(range(0, 10), kDouble, 1e250), INT32_MAX);
}

// Modes 0 and 1 hold a value between min and max, mode 3 between -min and min, and mode 4 lets 1e6
// through a range of 0..1. For integer types the bounds lose their fraction first, so -3.5 becomes
// a lower limit of -3, and a reversed range such as 10..0 does not clamp.
TEST(NumberFormulas, ClampingByMode)
{
  struct Case
  {
    uiNumberInfo n;
    uiValueType type;
    double in, out;
  };
  const std::vector<Case> cases = {
      {range(5, 0, 3), kDouble, 7, 5},     {range(5, 0, 3), kDouble, -9, -5},
      {range(5, 0, 2), kDouble, 4.5, 4.5}, {range(0, 1, 4), kDouble, 1e6, 1e6},
      {range(0, 1, 0), kDouble, 2, 1},     {range(0, 1, 1), kDouble, -1, 0},
      {range(0, 10), kShort, 12, 10},      {range(-3.5f, 10), kLong, -8, -3},
      {range(10, 0), kLong, 50, 50},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(UI_ClampValue(c.n, c.type, c.in), c.out)
        << "mode " << int(c.n.mode) << " in " << c.in;
}

// The bounds 1e250 stand for no limit. A max of 65535 means that only when min is 0; with min 1 it
// is an ordinary bound. Option makes both steps ten times smaller, so 0..10 goes from 0.1 and 1 to
// 0.01 and 0.1.
TEST(NumberFormulas, DoubleDragRangesAndSteps)
{
  struct Case
  {
    uiNumberInfo n;
    bool option;
    double low, high, fine, coarse;
  };
  const std::vector<Case> cases = {
      {range(5, 0, 3), false, -5, 5, 0.1, 1},     {range(0, 0, 4), false, -1e250, 1e250, 0.1, 1},
      {range(0, 0), false, 0, 1, 0.01, 0.1},      {range(0, 65535), false, 0, 1e250, 0.1, 1},
      {range(1, 65535), false, 1, 65535, 0.1, 1}, {range(0, 5), false, 0, 5, 0.05, 1},
      {range(0, 10), true, 0, 10, 0.01, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n.min << ".." << c.n.max << " mode " << int(c.n.mode));
    const uiDragSteps s = UI_FloatDragSteps(c.n, c.option);
    EXPECT_DOUBLE_EQ(s.low, c.low);
    EXPECT_DOUBLE_EQ(s.high, c.high);
    EXPECT_DOUBLE_EQ(s.fine, c.fine);
    EXPECT_DOUBLE_EQ(s.coarse, c.coarse);
  }
  // Unbounded above from 0; stopping at 65535 from 1.
  EXPECT_DOUBLE_EQ(UI_FloatDragValue(UI_FloatDragSteps(range(0, 65535), false), 65530, 100, 1),
                   65630);
  // Both calls ask for 65530 plus 100 steps of 1, so only the upper bound of the steps decides
  // between 65630 and 65535.
  EXPECT_DOUBLE_EQ(UI_FloatDragValue(UI_FloatDragSteps(range(1, 65535), false), 65530, 100, 1),
                   65535);
}

// The number rail is inset by 4 pixels at each end, so 100..208 leaves a travel of 100 from 104. A
// press at 129 is 25 pixels in and gives 25 * 4096 / 100 = 1024, while presses beyond the ends
// stop at 0 and 4096.
TEST(NumberFormulas, RailsKnobsAndPresses)
{
  const uiRail number = UI_NumberRail(Rect{0, 100, 20, 208});  // from 104 over 100
  EXPECT_EQ(number.start, 104);
  EXPECT_EQ(number.travel, 100);
  EXPECT_EQ(UI_KnobX(number, 2048), 154);
  EXPECT_EQ(UI_KnobX(number, 8192), 204);  // no variable: drawn at full scale
  EXPECT_EQ(UI_RailPosition(number, 129), 1024);
  EXPECT_EQ(UI_RailPosition(number, 90), 0);
  EXPECT_EQ(UI_RailPosition(number, 400), 4096);
  // Relative tracking: a quarter of the movement with option.
  EXPECT_EQ(UI_RelativeRailPosition(number, 1000, 130, 150, false), 1000 + 20 * 4096 / 100);
  // Twenty pixels add 20 * 1024 / 100 = 204 in integer arithmetic, where the same move without
  // option adds 819.
  EXPECT_EQ(UI_RelativeRailPosition(number, 1000, 130, 150, true), 1000 + 20 * 1024 / 100);
  EXPECT_EQ(UI_RelativeRailPosition(number, 1000, 130, 125, true), 1000 - 5 * 1024 / 100);
  // A rail too narrow for its insets keeps the knob at its start and maps
  // every press to 0.
  const uiRail narrow = UI_NumberRail(Rect{0, 10, 20, 16});
  // The box is 6 pixels wide and the insets take 8, so the travel is -2. It has to be tested
  // before it is used as a divisor or a scale.
  EXPECT_LE(narrow.travel, 0);
  EXPECT_EQ(UI_KnobX(narrow, 4096), narrow.start);
  EXPECT_EQ(UI_RailPosition(narrow, 15), 0);
  EXPECT_EQ(UI_RelativeRailPosition(narrow, 300, 12, 40, false), 0);
  // The picture rail keeps 25 pixels free at each end, so a width of 150 leaves 100.
  const uiRail pict = UI_PictRail(Rect{0, 0, 16, 150});
  EXPECT_EQ(pict.start, 25);
  EXPECT_EQ(pict.travel, 100);
}

// Value box and rail share the width with a gap of 2 pixels, and justification 1 swaps their
// sides. Variant 12 has no rail, so the value box fills the whole item.
TEST(NumberFormulas, BoxesArrowZonesAndArrowBars)
{
  Rect value, rail;
  UI_NumberBoxes(Rect{10, 100, 30, 300}, 0, 0, &value, &rail);
  EXPECT_EQ(value, (Rect{10, 100, 30, 152}));
  EXPECT_EQ(rail, (Rect{10, 154, 30, 300}));
  UI_NumberBoxes(Rect{10, 100, 30, 300}, 1, 0, &value, &rail);
  EXPECT_EQ(rail, (Rect{10, 100, 30, 248}));
  EXPECT_EQ(value, (Rect{10, 250, 30, 300}));
  UI_NumberBoxes(Rect{10, 100, 30, 300}, 0, 12, &value, &rail);
  EXPECT_EQ(value, (Rect{10, 100, 30, 300}));
  EXPECT_EQ(UI_ArrowZone(Rect{0, 0, 30, 50}), 19);
  // The zone shrinks with the height of the item, but a box only 8 high still gets 10 pixels to
  // click.
  EXPECT_EQ(UI_ArrowZone(Rect{0, 0, 8, 50}), 10);
  const uiArrowBar tall = UI_ArrowBar(Rect{0, 0, 30, 200});
  EXPECT_EQ(tall.leftBox, (Rect{3, 0, 27, 24}));
  EXPECT_EQ(tall.rightBox, (Rect{3, 176, 27, 200}));
  EXPECT_EQ(tall.rail, (Rect{3, 24, 27, 176}));
  // The knob is inset by 7 pixels at each end of the rail 24..176, which leaves 152 - 14 = 138.
  EXPECT_EQ(tall.knob.start, 31);
  EXPECT_EQ(tall.knob.travel, 138);
  // Arrow boxes are at least 8 pixels high here: in a bar of 6 they stay centred and stand out by
  // one pixel above and below.
  const uiArrowBar flat = UI_ArrowBar(Rect{0, 0, 6, 200});
  EXPECT_EQ(flat.leftBox, (Rect{-1, 0, 7, 8}));
}

// ---- Items on a scripted window -------------------------------------------------------

struct NumberItemTest : ScriptedSetTest
{
  void SetUp() override
  {
    ScriptedSetTest::SetUp();
    owner = new SetOwner;
    set.CreateEmpty(16, 500, owner);
    // The owner's port is made current before any click, since the points given to Act are local
    // to that window.
    SetGWorld(owner->port, nullptr);
    content = kvui::windowContent(owner->window);
  }
  void TearDown() override
  {
    // The set was created with a pointer to the owner, so it is taken down while the owner still
    // exists.
    set.Killuiset();
    delete owner;
    ScriptedSetTest::TearDown();
  }
  kvui::Point global(int h, int v) const { return kvui::Point{content.top + v, content.left + h}; }
  // The press is pumped at once, so the button is already down when Act starts tracking.
  void press(int h, int v, uint16_t modifiers = 0)
  {
    kvui::script::mouse(global(h, v), true, modifiers);
    kvui::pump();
  }
  // Moves are only queued, for the tracking loop inside Act to play. A gesture has to end with
  // down set to false, or tracking would not see a release.
  void moveTo(int h, int v, bool down = true, uint16_t modifiers = 0)
  {
    kvui::script::mouse(global(h, v), down, modifiers);
  }
  // The type of value has to match the variant, because the item keeps only a pointer: int16_t for
  // remainder 0 by three, int32_t for 1 and double for 2. The kind must be a number or a scroller,
  // as the cast below is unchecked.
  template <class T>
  uitem_number* AddNumber(uint8_t kind, int8_t variant, Rect r, float low, float high, T* value,
                          uint8_t mode = 0)
  {
    uitem* item = AddItem(set, kind, r);
    item->variant = variant;
    set.Setminmax(int16_t(set.count - 1), low, high);
    set.SetuitemDataPointer(int16_t(set.count - 1), value);
    auto* number = static_cast<uitem_number*>(item);
    number->number.mode = mode;
    return number;
  }

  SetOwner* owner = nullptr;
  uiset set;
  kvui::Rect content;
};

// Each pixel downwards adds one to an integer. From 10, moving from v 30 to 34 gives 14; the
// second drag of 30 pixels would reach 44 and is held at 20.
TEST_F(NumberItemTest, IntegerDragDownIncreasesAndClamps)
{
  int16_t value = 10;
  uitem_number* item = AddNumber(kUINumber, 12, Rect{20, 20, 40, 100}, 0, 20, &value);
  press(50, 30);
  moveTo(50, 31);
  moveTo(50, 34);
  moveTo(50, 30, false);
  item->Act(&set, Point{30, 50});
  EXPECT_EQ(value, 14);
  EXPECT_TRUE(item->changed);
  press(50, 30);
  moveTo(50, 60);
  moveTo(50, 60, false);
  item->Act(&set, Point{30, 50});
  EXPECT_EQ(value, 20);
  EXPECT_EQ(kvui::currentCursor(), kvui::kCursorArrow);
}

// A press alone must not mark the item as changed, or its owner would react to a value that is the
// same.
TEST_F(NumberItemTest, IntegerPressWithoutMoveChangesNothing)
{
  int32_t value = 7;
  uitem_number* item = AddNumber(kUINumber, 13, Rect{20, 20, 40, 100}, 0, 20, &value);
  press(50, 30);
  moveTo(50, 30, false);
  item->Act(&set, Point{30, 50});
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(item->changed);
}

TEST_F(NumberItemTest, ArrowZonesStepByOne)
{
  int16_t value = 5;
  uitem_number* item = AddNumber(kUINumber, 12, Rect{20, 20, 40, 100}, 0, 6, &value);
  item->number.arrows = 1;  // zones of 14 pixels: [20, 34) and [87, 100)
  press(25, 30);
  moveTo(25, 30, false);
  item->Act(&set, Point{30, 25});
  EXPECT_EQ(value, 4);
  press(90, 30);
  moveTo(90, 30, false);
  item->Act(&set, Point{30, 90});
  EXPECT_EQ(value, 5);
  // At the top of the range the step changes nothing: the press drags.
  value = 6;
  press(95, 30);
  moveTo(95, 33);
  moveTo(95, 33, false);
  item->Act(&set, Point{30, 95});
  EXPECT_EQ(value, 6);
}

// Doubles grow upwards, the opposite of the integer drag. Three pixels up from 1 add 3 * 0.1 at h
// 80 and 3 * 1 at h 30, as the halves meet at 60; with option the fine step is 0.01, giving 1.03.
TEST_F(NumberItemTest, DoubleDragUpIncreasesByHalfAndOption)
{
  double value = 1;
  // Range 0..10: fine step 0.1 in the right half, coarse 1 in the left.
  uitem_number* item = AddNumber(kUINumber, 14, Rect{20, 20, 40, 100}, 0, 10, &value);
  struct Case
  {
    int h;
    uint16_t modifiers;
    double expected;
  };
  for (const Case& c : {Case{80, 0, 1.3}, Case{30, 0, 4.0}, Case{80, kvui::optionKey, 1.03}}) {
    value = 1;
    // The option key is set both in the global and in the scripted events, so that the two sources
    // agree during the drag.
    gopt = c.modifiers ? 1 : 0;
    press(c.h, 30, c.modifiers);
    moveTo(c.h, 27, true, c.modifiers);
    moveTo(c.h, 27, false, c.modifiers);
    item->Act(&set, Point{30, int16_t(c.h)});
    EXPECT_NEAR(value, c.expected, 1e-12) << c.h << " " << c.modifiers;
  }
  gopt = 0;
}

// In mode 3 min alone sets the limits, here -5..5, although max is 0. The drag of two pixels up in
// the right half adds 2 * 0.1, and the typed 9 is cut to 5.
TEST_F(NumberItemTest, ModeThreeClampsDragsAndTypedValues)
{
  double value = 0;
  uitem_number* item = AddNumber(kUINumber, 14, Rect{20, 20, 40, 100}, 5, 0, &value, 3);
  press(80, 30);
  moveTo(80, 28);
  moveTo(80, 28, false);
  item->Act(&set, Point{30, 80});
  EXPECT_NEAR(value, 0.2, 1e-12);
  set.focused = 0;
  item->editing = 1;
  set.typedCount = 0;
  EXPECT_EQ(item->Key(&set, '9'), 1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(item->Key(&set, '-'), 1);
  EXPECT_EQ(value, -5);
  EXPECT_EQ(set.hit, 0);
}

// The dots depend on typedCount: setting it to 0 ends the entry, and the same value is then shown
// plain. A key that is not part of a number is returned as not taken.
TEST_F(NumberItemTest, TypingShowsThePartialNumberFollowedByTwoDots)
{
  int32_t value = 0;
  uitem_number* item = AddNumber(kUINumber, 1, Rect{20, 20, 40, 200}, 0, 1000, &value);
  set.focused = 0;
  item->editing = 1;
  item->Key(&set, '4');
  item->Key(&set, '2');
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(item->changed);
  Str255 text;
  UI_IntValueText(&set, item, value, text);
  EXPECT_EQ(PText(text), "42..");
  EXPECT_EQ(item->Key(&set, 'x'), 0);
  set.typedCount = 0;
  UI_IntValueText(&set, item, value, text);
  EXPECT_EQ(PText(text), "42");
  double real = 0.5;
  // Mode 1 shows a double with four decimals, while mode 0 drops the trailing zeros.
  uitem_number* odd = AddNumber(kUINumber, 14, Rect{50, 20, 70, 200}, 0, 1, &real, 1);
  UI_FloatValueText(&set, odd, 0.5, text);
  EXPECT_EQ(PText(text), "0.5000");
  odd->number.mode = 0;
  UI_FloatValueText(&set, odd, 0.5, text);
  EXPECT_EQ(PText(text), "0.5");
  odd->visibility = 255;
  UI_FloatValueText(&set, odd, 0.5, text);
  EXPECT_EQ(PText(text), "-");
}

TEST_F(NumberItemTest, RailPressSetsTheValueAndDragFollows)
{
  int16_t value = 0;
  // Justification 0: the rail is [74, 220), knob from 78 over 138.
  uitem_number* item = AddNumber(kUINumber, 0, Rect{20, 20, 40, 220}, 0, 100, &value);
  item->look.just = 0;
  // The press in the middle is followed by a move to 216, which is 78 + 138, the far end of the
  // knob's travel, so the value becomes 100.
  press(147, 30);
  moveTo(216, 30);
  moveTo(216, 30, false);
  item->Act(&set, Point{30, 147});
  EXPECT_EQ(value, 100);
  press(147, 30);
  moveTo(147, 30, false);
  item->Act(&set, Point{30, 147});
  // This repeats the integer arithmetic of the rail: 69 pixels give position 2048, and 2048 * 100
  // >> 12 is 50.
  const int32_t p = ((147 - 78) << 12) / 138;
  EXPECT_EQ(value, (p * 100) >> 12);
  EXPECT_TRUE(item->changed);
}

TEST_F(NumberItemTest, ScrollerLooksTrackAndStep)
{
  // Red rail (variant 3): relative to the knob, a quarter with option.
  int16_t red = 0;
  auto* rail =
      static_cast<uitem_scroller*>(AddNumber(kUIScroller, 3, Rect{20, 20, 36, 228}, 0, 100, &red));
  // Knob from 24 over 200: position 0 stands at 24.
  gopt = 1;
  press(24, 28, kvui::optionKey);
  moveTo(124, 28, true, kvui::optionKey);
  moveTo(124, 28, false, kvui::optionKey);
  rail->Act(&set, Point{28, 24});
  gopt = 0;
  // With option, 100 of the 200 pixels move the position by 512 and not by 2048, and 51200 >> 12
  // leaves 12 of the 12.5.
  EXPECT_EQ(red, ((100 * 1024 / 200) * 100) >> 12);

  // Arrow bar (variant 0, frame style 0): the arrows step by one.
  int16_t bar = 50;
  auto* arrows =
      static_cast<uitem_scroller*>(AddNumber(kUIScroller, 0, Rect{50, 20, 70, 220}, 0, 100, &bar));
  arrows->style = 0;
  press(25, 60);
  moveTo(25, 60, false);
  arrows->Act(&set, Point{60, 25});
  EXPECT_EQ(bar, 49);
  press(215, 60);
  moveTo(215, 60, false);
  arrows->Act(&set, Point{60, 215});
  EXPECT_EQ(bar, 50);

  // Picture rail (variant 8, a double): the caps step by 0.005.
  double pict = 0.5;
  auto* caps =
      static_cast<uitem_scroller*>(AddNumber(kUIScroller, 8, Rect{80, 20, 96, 220}, 0, 1, &pict));
  press(25, 88);
  moveTo(25, 88, false);
  caps->Act(&set, Point{88, 25});
  EXPECT_DOUBLE_EQ(pict, 0.495);
  EXPECT_TRUE(caps->changed);
}

// The items come from AddItem and not AddNumber, so no data pointer is set, and each entry point
// has to notice that before it reads or writes a value.
TEST_F(NumberItemTest, ItemsWithoutAVariableIgnoreClicksAndKeys)
{
  uitem* number = AddItem(set, kUINumber, Rect{20, 20, 40, 100});
  uitem* scroller = AddItem(set, kUIScroller, Rect{50, 20, 70, 100});
  press(30, 30);
  moveTo(30, 40, false);
  number->Act(&set, Point{30, 30});
  scroller->Act(&set, Point{60, 30});
  EXPECT_EQ(number->Key(&set, '5'), 0);
  EXPECT_FALSE(number->changed);
  // 8192 lies beyond the 4096 of a full scale, so it cannot be mistaken for a real position, and
  // UI_KnobX limits it when drawing.
  EXPECT_EQ(static_cast<uitem_scroller*>(scroller)->Getnormvalue(nullptr), 8192);
  EXPECT_EQ(static_cast<uitem_scroller*>(scroller)->Setpvalue(nullptr, 10), 2);
}

}  // namespace

}  // namespace uinumbers_test
