// How a name the program did not choose (a file's or a folder's name read
// from the disk, or a path) is shown, and how any text reaches a label, a
// window title, a menu, a text layout or the accessibility bus: valid
// UTF-8 on one line, the same in every place that shows it. The shown form
// of a shown text is the text itself, so a layer may apply it again to
// whatever it hands on.
#pragma once

#include <string>
#include <string_view>

// The name as it is shown. Bytes that are not UTF-8 are shown as GLib's
// display names show them (g_filename_display_name: converted from the
// encoding G_FILENAME_ENCODING names, else each such byte as U+FFFD); the
// rest as xText_ShownLine shows it.
std::string xFile_DisplayName(std::string_view name);

// Text as it is handed to the toolkit, a text layout or the bus: each byte
// that is not part of valid UTF-8 becomes U+FFFD; a character that ends a
// line (line feed, carriage return, vertical tab, form feed, U+0085,
// U+2028, U+2029) becomes U+21B5 and every other control character U+FFFD,
// so that a layout neither breaks the text into lines nor leaves a
// character out unseen, and no library refuses it. The text ends at a NUL
// byte.
std::string xText_ShownLine(std::string_view text);
