// Fuzz target for compiled sub-tree files on their own: every input is a
// compiled-tree file loaded as the sub-tree of the compiled-tree component
// of a small document (two inputs feeding it, one output after it). A file
// that is taken is then rendered small through that component, so that a
// value the loader passes but the evaluators cannot take is found too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/compiledtrees.h"
#include "engine/catalog.h"
#include "engine/treemanage.h"
#include "tests/fuzz/fuzz_document.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_render.h"

namespace {

gfunc* addComponent(smalltree* tree, uint16_t family, int16_t id, uint8_t level,
                    std::initializer_list<int> sources)
{
  const int slot = tree->count++;
  gfunc* g = &tree->funcs[slot];
  g->index = int16_t(slot);
  g->level = level;
  setFunc(g, int16_t(family), id, kBindDefaults);
  g->inlets[0].source = 1;
  g->inlets[1].source = 1;
  int k = 0;
  for (int s : sources)
    g->sources[k++] = &tree->funcs[s];
  if (level > tree->rootLevel)
    tree->rootLevel = level;
  return g;
}

// The document's tree: x and y into the compiled-tree component, its
// output into a last component. Returns the compiled-tree component.
gfunc* buildHost(sfuncSystem* doc)
{
  arb_Clear(doc, true, true);
  smalltree* t = &doc->tree;
  gfunc* x = addComponent(t, kFamily21, 12, 0, {});
  x->inlets[0].source = kSourceMasterX;
  x->inlets[1].source = kSourceMasterY;
  gfunc* y = addComponent(t, kFamily21, 15, 0, {});
  y->inlets[0].source = kSourceMasterY;
  y->inlets[1].source = kSourceMasterX;
  gfunc* owner = addComponent(t, kFamily21, kCompiledTreeId, 1, {0, 1});
  addComponent(t, kFamily21, 44, 2, {2, 0});
  return owner;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const FileRef file = kvfuzz::writeInput("input.cp21", data, size);
  if (file.empty())
    return 0;
  sfuncSystem* doc = kvfuzz::sharedDocument().doc();
  gfunc* owner = buildHost(doc);
  smalltree* tree = smalltree_Allocate(doc, owner);
  if (!tree)
    return 0;
  std::vector<unsigned char> section(kComponentSectionSize);
  if (smalltree_load(tree, file, 0, section.data()) != 1)
    return 0;
  arb_ServiceChanges(doc, false);
  kvfuzz::renderSmall(doc);
  return 0;
}
