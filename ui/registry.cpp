#include "ui/registry.h"

#include <algorithm>

#include "foundation/appshell.h"
#include "foundation/types.h"
#include "ui/edoc.h"

Edoc* gCurDoc = nullptr;
std::vector<Edoc*> gDocRegistry;

void App_RegisterDoc(Edoc* doc)
{
  if (gAppInfos.singleDocument) {
    if (gDocRegistry.empty())
      gDocRegistry.push_back(doc);
    else
      gDocRegistry[0] = doc;
    return;
  }
  const auto empty = std::find(gDocRegistry.begin(), gDocRegistry.end(), nullptr);
  if (empty != gDocRegistry.end())
    *empty = doc;
  else
    gDocRegistry.push_back(doc);
}

void App_UnRegisterDoc(Edoc* doc)
{
  if (gAppInfos.singleDocument) {
    if (!gDocRegistry.empty())
      gDocRegistry[0] = nullptr;
    return;
  }
  if (!doc)
    return;
  const auto slot = std::find(gDocRegistry.begin(), gDocRegistry.end(), doc);
  if (slot != gDocRegistry.end())
    *slot = nullptr;
}

bool App_IsRegistered(const Edoc* doc)
{
  return doc && std::find(gDocRegistry.begin(), gDocRegistry.end(), doc) != gDocRegistry.end();
}

int16_t App_CloseAllDoc()
{
  // By index: a document's answer may open another, which may add a slot.
  for (size_t i = 0; i < gDocRegistry.size(); ++i) {
    Edoc* doc = gDocRegistry[i];
    if (!doc || !doc->callback)
      continue;
    if (doc->callback(doc, int32_t(fourcc("clos")), nullptr) != 0)
      return 2;
    // The callback may have unregistered or deleted the document already.
    if (i < gDocRegistry.size() && gDocRegistry[i] == doc)
      gDocRegistry[i] = nullptr;
  }
  return 0;
}

void App_ClearRegistry()
{
  gDocRegistry.clear();
  gCurDoc = nullptr;
}
