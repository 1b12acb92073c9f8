// The member tables as the engine's catalog sees them.
#include "components/common/families.h"
#include "engine/catalog.h"

// Turns a family code into its member table and answers the catalog's lookups from it: by
// position, by id, or from a live component. The other functions all start from this switch and
// treat its null, given for an unassigned code, as a family without members. Position and id are
// different keys: they agree up to the last entry, which has id 127.
const KVmemberList* KV_familyMembers(int family)
{
  switch (family) {
    case kFamily11:
      return &kF11Members;
    case kFamily21:
      return &kF21Members;
    case kFamily22:
      return &kF22Members;
    case kFamily31:
      return &kF31Members;
    case kFamily32:
      return &kF32Members;
    case kFamily42:
      return &kF42Members;
    case kFamily23:
      return &kF23Members;
    case kFamily33:
      return &kF33Members;
    case kFamily43:
      return &kF43Members;
    case kFamily24:
      return &kF24Members;
    case kFamily34:
      return &kF34Members;
    case kFamily44:
      return &kF44Members;
    case kFamily25:
      return &kF25Members;
    case kFamily41:
      return &kF41Members;
    case kFamily12:
      return &kF12Members;
    case kFamily13:
      return &kF13Members;
    case kFamily14:
      return &kF14Members;
    default:
      return nullptr;
  }
}

int KV_familyMemberCount(int family)
{
  const KVmemberList* list = KV_familyMembers(family);
  return list != nullptr ? list->count : 0;
}

// A bad family or position gives id 0 with null functions, so a caller must tell it from the real
// member 0 by those nulls.
KVcatalogMember KV_familyMember(int family, int position)
{
  const KVmemberList* list = KV_familyMembers(family);
  if (list == nullptr || position < 0 || position >= list->count)
    return KVcatalogMember{0, nullptr, nullptr, "", false};
  const KVmemberDesc& d = list->members[position];
  if (d.compute == nullptr || d.handler == nullptr)
    return KVcatalogMember{d.id, KV_placeholder_compute, KV_placeholder_handler, d.computeName,
                           false};
  return KVcatalogMember{d.id, d.compute, d.handler, d.computeName, true};
}

const KVmemberDesc* KV_memberDesc(int family, int id)
{
  const KVmemberList* list = KV_familyMembers(family);
  const int pos = KV_memberPosition(family, id);
  if (list == nullptr || pos < 0 || pos >= list->count)
    return nullptr;
  return &list->members[pos];
}

KVreliefReadsProc KV_reliefReads(const gfunc* g)
{
  // Ids 0 .. count - 2 sit at their own position: the common case, without
  // KV_memberDesc's search.
  const KVmemberList* list = KV_familyMembers(g->family);
  if (list == nullptr)
    return nullptr;
  // With 59 entries, ids 0 to 57 index directly, while 127 and negative ids take the search.
  const KVmemberDesc* d = g->funcID >= 0 && g->funcID < list->count - 1
                              ? &list->members[g->funcID]
                              : KV_memberDesc(g->family, g->funcID);
  if (d == nullptr)
    return nullptr;
  // A component whose compute function was swapped may read other blocks than the descriptor says,
  // so its reliefReads is withheld unless the member is really running.
  const bool runsMember = d->runs != nullptr ? d->runs(g) : d->compute == g->compute;
  return runsMember ? d->reliefReads : nullptr;
}
