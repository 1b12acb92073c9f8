// The document registry: the windows that are documents, in slots (one in
// single-document mode), and the current document.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class Edoc;

// The current document: the document window last activated, clicked or
// sent a command; null when none.
extern Edoc* gCurDoc;
// The registry's slots, in order; empty slots are null. There are as many
// slots as documents were ever open at once: a document takes a new slot
// only when every slot holds one, and a closed document's slot stays,
// emptied, until another takes it. A walk over the slots may therefore
// close documents as it goes; one that may open a document walks by index,
// as the slots may move then.
extern std::vector<Edoc*> gDocRegistry;

// Single-document mode: slot 0 takes the document. Otherwise the first
// empty slot does, or a new slot after the last.
void App_RegisterDoc(Edoc* doc);
// Clears the document's slot (slot 0 in single-document mode); nothing
// when it holds none.
void App_UnRegisterDoc(Edoc* doc);
// Clears every slot that holds the document, in either mode: a document
// being deleted.
void App_ForgetDoc(const Edoc* doc);
// Whether a slot holds the document (never for null).
bool App_IsRegistered(const Edoc* doc);

// A document as registered at one moment. Work held for a window keeps one:
// a window closed and another opened at its address, or the same document
// registered again, is another registration, which the ticket does not
// match.
struct DocTicket
{
  const Edoc* doc = nullptr;
  uint64_t registration = 0;
};
// The document's ticket now; a document no slot holds gets one that never
// matches.
DocTicket App_TicketOf(const Edoc* doc);
// Whether a slot still holds the ticket's document, under the registration
// the ticket was taken of.
bool App_IsRegistered(const DocTicket& ticket);
// Sends 'clos' to every registered document with a command callback, in
// slot order: a non-zero answer stops the walk and gives 2 (later documents
// are not asked), a zero answer empties the slot. 0 when all closed.
int16_t App_CloseAllDoc();
// Removes every slot and clears gCurDoc.
void App_ClearRegistry();
