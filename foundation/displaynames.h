// How a name the program did not choose (a file's or a folder's name read
// from the disk, or a path) is shown: valid UTF-8 on one line, the same in
// every place that shows it.
#pragma once

#include <string>
#include <string_view>

#include "foundation/types.h"

// The name as it is shown. Bytes that are not UTF-8 are shown as GLib's
// display names show them (g_filename_display_name: converted from the
// encoding G_FILENAME_ENCODING names, else each such byte as U+FFFD). A
// character that ends a line (line feed, carriage return, vertical tab,
// form feed, U+0085, U+2028, U+2029) is shown as U+21B5 and every other
// control character as U+FFFD, so that the text layout neither breaks the
// name into lines nor leaves a character out unseen. A name holds no NUL
// byte; the text after one is not shown.
std::string xFile_DisplayName(std::string_view name);
// The shown name as a Pascal string, cut to 255 bytes at a character
// boundary.
void xFile_DisplayPName(std::string_view name, Str255 out);
