// What the browser tells the user of a tree file that the reader refused: a
// short label for the thumbnail's grey box, and the reason an alert gives,
// which starts with the label's words ("Damaged": "the file is damaged
// (...)").
#pragma once

#include <cstdint>
#include <string>

#include "document/treefile.h"

// The thumbnail's label: "Format too old" only for a version older than the
// program reads.
const char* Browser_RefusalLabel(KVtreeRefusal refusal);
// Why the reader refused the file, as the end of a sentence, with what it
// knows more: where a file is damaged, the version of one it does not read,
// why one did not open. `version` is the version the reader found.
std::string Browser_RefusalReason(const KVfileProblem& problem, int16_t version);
