// Names the program did not choose, as Pascal strings in their shown form
// (platform/displaynames.h).
#pragma once

#include <string_view>

#include "foundation/types.h"
#include "platform/displaynames.h"

// The shown name as a Pascal string, cut to 255 bytes at a character
// boundary.
void xFile_DisplayPName(std::string_view name, Str255 out);
