// The system's font chooser: GTK's font chooser dialog, run application-
// modally over a given list of families (the ones the program can draw).
// On the scripted backend the answer is the one a test put in place. Main
// thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kvui {

struct FontChoice
{
  std::string family;
  double size = 12;  // points
  int weight = 400;  // 400 regular, 700 bold (Pango's scale)
  bool italic = false;
};

// Shows the chooser starting from *choice, offering only `families`; true
// with *choice replaced when the user picked a font, false when the user
// cancelled or no chooser can be shown.
bool runFontChooser(const std::vector<std::string>& families, FontChoice* choice);

namespace script {
// What the next runFontChooser answers on the scripted backend (none: it
// is cancelled); used once.
void setFontChoice(std::optional<FontChoice> answer);
}  // namespace script

}  // namespace kvui
