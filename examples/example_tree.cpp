#include "examples/example_tree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <vector>

#include "components/common/member.h"
#include "document/engineapi.h"
#include "document/soundfunc.h"
#include "document/treefile.h"
#include "engine/catalog.h"
#include "engine/evaluate.h"
#include "engine/prepare.h"
#include "engine/treemanage.h"
#include "engine/world.h"
#include "foundation/pstrings.h"

namespace kvexamples {

namespace {

// Bytes a file name may have: the name of a file reference (a Str63).
constexpr size_t kMaxFileName = 63;

// Samples of the range grid: 32 x 24 over the view, as a 4:3 thumbnail.
constexpr int kGridColumns = 32;
constexpr int kGridRows = 24;
// The grid is probed at the pixel density of the picture the browser draws
// (a thumbnail 120 pixels high), not at the grid's own: members that fade
// their detail by the pixel density (cells, band-limited noises) take the
// values there that the picture shows.
constexpr int kDrawnRows = 120;

// The output that holds a component's value (its fourth for the codes that
// say so, else its first).
int valueOutput(const gfunc* g)
{
  return g->outputCode == kConnFour || g->outputCode == kConnFourValueFourth ? 3 : 0;
}

// Length of `s` cut to at most `limit` bytes without splitting a UTF-8
// character.
size_t utf8Cut(std::string_view s, size_t limit)
{
  if (s.size() <= limit)
    return s.size();
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
    --n;
  return n;
}

// The example palettes: keys as red, green, blue.
struct PaletteKeys
{
  int count;
  std::array<std::array<uint8_t, 3>, 6> keys;
};

constexpr PaletteKeys kPalettes[] = {
    {5, {{{8, 16, 64}, {24, 96, 176}, {96, 200, 224}, {240, 240, 200}, {250, 180, 60}}}},
    {5, {{{16, 0, 0}, {140, 20, 10}, {240, 110, 20}, {255, 220, 80}, {255, 255, 230}}}},
    {5, {{{20, 40, 10}, {80, 120, 40}, {190, 170, 90}, {120, 80, 40}, {250, 250, 250}}}},
    {6,
     {{{40, 0, 60},
       {120, 30, 140},
       {230, 80, 130},
       {250, 180, 120},
       {255, 240, 200},
       {90, 200, 220}}}},
    {5, {{{0, 30, 30}, {0, 120, 110}, {120, 210, 120}, {250, 250, 160}, {250, 120, 90}}}},
    {4, {{{10, 10, 10}, {90, 90, 110}, {190, 190, 210}, {255, 255, 255}}}},
};

}  // namespace

cpalette examplePalette(int index)
{
  const size_t n = std::size(kPalettes);
  const PaletteKeys& p = kPalettes[size_t(index < 0 ? -index : index) % n];
  cpalette palette;
  palette.count = p.count;
  for (int k = 0; k < p.count; ++k)
    palette.colors[k] = {255, p.keys[size_t(k)][0], p.keys[size_t(k)][1], p.keys[size_t(k)][2]};
  return palette;
}

gfunc* addMember(smalltree& tree, uint16_t family, int16_t id, std::initializer_list<Link> inputs)
{
  if (tree.count >= kMaxComponents)
    return nullptr;
  const int slot = tree.count++;
  gfunc* g = &tree.funcs[slot];
  g->index = int16_t(slot);
  setFunc(g, int16_t(family), id, kBindDefaults);
  int level = 0;
  int input = 0;
  for (const Link& link : inputs) {
    if (link.slot >= 0 && link.slot < slot) {
      gfunc* source = &tree.funcs[link.slot];
      g->sources[input] = source;
      g->inlets[input].source = link.outlet;
      level = std::max(level, source->level + 1);
    }
    ++input;
  }
  g->level = uint8_t(level);
  tree.rootLevel = std::max<int16_t>(tree.rootLevel, int16_t(level));
  return g;
}

void setParams(gfunc* g, double a, double b, double c)
{
  g->A = a;
  g->B = b;
  g->C = c;
  for (KVparamTriple& key : g->keyframes)
    key = {a, b, c};
}

std::string memberName(uint16_t family, int16_t id)
{
  const KVmemberDesc* d = KV_memberDesc(family, id);
  if (d == nullptr)
    return {};
  const std::string name(d->name);
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos)
    return {};
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::string fileNameFor(std::string_view name, std::string_view extension)
{
  std::string clean;
  for (char c : name)
    clean += c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '-' : c;
  if (clean.empty() || clean == "." || clean == "..")
    clean = "_" + clean;
  const size_t room = kMaxFileName > extension.size() ? kMaxFileName - extension.size() : 0;
  clean.resize(utf8Cut(clean, room));
  return clean + std::string(extension);
}

bool valueRange(sfuncSystem* doc, gfunc* g, int outlet, double* low, double* high)
{
  arb_ServiceChanges(doc, false);
  const KVviewRect& view = doc->view;
  doc->yPixelScale = kDrawnRows / (view.ymax - view.ymin);
  doc->paramsChanged = 1;
  KV_prepare_evaluation(doc, false);
  const int output = outlet > 0 ? outlet - 1 : valueOutput(g);
  const bool uniform = g->outputCode == kConnUniform;
  const double dx = (view.xmax - view.xmin) / kGridColumns;
  const double dy = (view.ymax - view.ymin) / kGridRows;
  std::vector<double> values;
  for (int row = 0; row < kGridRows; ++row)
    for (int col = 0; col < kGridColumns; col += kBatchCapacity) {
      const int n = std::min(kBatchCapacity, kGridColumns - col);
      for (int i = 0; i < n; ++i) {
        doc->master[0][i] = view.xmin + (col + i + 0.5) * dx;
        doc->master[1][i] = view.ymax - (row + 0.5) * dy;
      }
      KV_setBatchLength(n);
      KVTree_evaluate(doc);
      for (int i = 0; i < n; ++i) {
        const double v = g->outputs[output][uniform ? 0 : i];
        if (std::isfinite(v) && v < gINFINITY)
          values.push_back(v);
      }
    }
  KV_setBatchLength(kBatchCapacity);
  if (values.empty())
    return false;
  std::sort(values.begin(), values.end());
  const size_t cut = values.size() / 50;
  *low = values[cut];
  *high = values[values.size() - 1 - cut];
  return true;
}

bool writeTree(sfuncSystem* doc, const std::filesystem::path& folder, const std::string& fileName)
{
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "make_examples: cannot make %s\n", folder.c_str());
    return false;
  }
  frefinfos ref;
  ref.type = kTreeFileType;
  ref.parent = FileRef::fromPath(folder.string());
  SetPString(ref.name, fileName.c_str());
  // The sound settings go with every tree: the reader takes the sound path
  // (circle or straight sweep) only from a file whose sound settings are
  // there.
  sSoundfunc sound{};
  Kovrelin_SoundinfosInit(&sound);
  if (OSErr err = arb_WRITE(doc, &ref, &sound); err != 0) {
    std::fprintf(stderr, "make_examples: %s could not be written (%d)\n", fileName.c_str(),
                 int(err));
    return false;
  }
  return true;
}

}  // namespace kvexamples
