/*
 * Keeps the open documents in slots that are set to null and reused rather than removed, so the
 * others keep their indexes. A separate map numbers registrations by address, which lets a ticket
 * tell a document from a later one at the same address.
 */
#include "ui/registry.h"

#include <algorithm>
#include <unordered_map>

#include "foundation/appshell.h"
#include "foundation/types.h"
#include "ui/edoc.h"

Edoc* gCurDoc = nullptr;
std::vector<Edoc*> gDocRegistry;

namespace {

// Each document's last registration, numbered from 1. An address whose
// document is gone keeps its number until another registers there.
std::unordered_map<const Edoc*, uint64_t> gRegistrations;
uint64_t gLastRegistration = 0;

}  // namespace

void App_RegisterDoc(Edoc* doc)
{
  // Registering an address again gives it a new number, so its earlier tickets stop matching;
  // counting from 1 leaves 0 for an empty ticket.
  gRegistrations[doc] = ++gLastRegistration;
  if (gAppInfos.singleDocument) {
    if (gDocRegistry.empty())
      gDocRegistry.push_back(doc);
    else
      gDocRegistry[0] = doc;
    return;
  }
  // With slots {A, null, C}, registering D gives {A, D, C}.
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
  gRegistrations.erase(doc);
}

void App_ForgetDoc(const Edoc* doc)
{
  for (Edoc*& slot : gDocRegistry)
    if (slot == doc)
      slot = nullptr;
  gRegistrations.erase(doc);
}

bool App_IsRegistered(const Edoc* doc)
{
  // Without the null test, a null document would match an empty slot.
  return doc && std::find(gDocRegistry.begin(), gDocRegistry.end(), doc) != gDocRegistry.end();
}

DocTicket App_TicketOf(const Edoc* doc)
{
  if (!App_IsRegistered(doc))
    return DocTicket{};
  const auto found = gRegistrations.find(doc);
  return DocTicket{doc, found == gRegistrations.end() ? 0 : found->second};
}

bool App_IsRegistered(const DocTicket& ticket)
{
  // The document is compared by address and not dereferenced, so a ticket may outlive it.
  if (ticket.registration == 0 || !App_IsRegistered(ticket.doc))
    return false;
  const auto found = gRegistrations.find(ticket.doc);
  return found != gRegistrations.end() && found->second == ticket.registration;
}

int16_t App_CloseAllDoc()
{
  // By index: a document's answer may open another, which may add a slot.
  for (size_t i = 0; i < gDocRegistry.size(); ++i) {
    Edoc* doc = gDocRegistry[i];
    if (!doc || !doc->callback)
      continue;
    // A nonzero answer stops the closing; slots already emptied stay empty.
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
  // The counter is not reset, so tickets from before cannot match later registrations.
  gDocRegistry.clear();
  gRegistrations.clear();
  gCurDoc = nullptr;
}
