// What the browser tells the user of a tree file that the reader refused: a
// short label for the thumbnail's grey box, and the reason an alert gives,
// which starts with the label's words ("Damaged": "the file is damaged
// (...)"); and the label of a tree whose picture input was refused for
// what it costs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/treefile.h"

// The thumbnail's label: "Format too old" only for a version older than the
// program reads.
const char* Browser_RefusalLabel(KVtreeRefusal refusal);
// The thumbnail's label of a tree whose input was refused (the reason as
// KV_inputRefusals gives it): a picture or a movie whose frames cost too
// much to decode ("Picture too large", "Movie too slow", ...), one that
// cannot be read ("Picture damaged": its bytes show a picture, cut short or
// damaged; "Movie damaged"), a file whose bytes show no picture ("Not a
// picture": text, an empty file, a page) or, named as a movie, no movie
// ("Not a movie"), a kind of picture or of movie the program does not read
// ("Picture kind not read", "Movie kind not read"), a folder ("A folder")
// or a pipe or a device ("Pipe or device") whatever its name says, a file
// that cannot be opened ("Cannot be read"), a movie
// another program is still writing ("Movie being written"), a file that
// changed while it was read or since it was decoded ahead ("Picture
// changed", "Movie changed"), one not decoded this time ("Picture not
// decoded", "Movie not decoded"); null for
// any other reason (a missing file), whose tree is shown with the default
// picture in its input's place.
const char* Browser_InputRefusalLabel(const std::string& reason);
// Why the reader refused the file, as the end of a sentence, with what it
// knows more: where a file is damaged, the version of one it does not read,
// why one did not open. `version` is the version the reader found.
std::string Browser_RefusalReason(const KVfileProblem& problem, int16_t version);
// Every label a thumbnail or the preview may show in its grey box, each
// once: the tree refusals' labels, then the input refusals'.
std::vector<std::string> Browser_AllLabels();
