/*
 * Gets a font either from a one-slot scripted answer or from a modal GTK dialog. The current
 * choice becomes a Pango description that preselects the dialog, and the description picked is
 * turned back into a choice. The caller's choice is written only on success, so a cancel leaves it
 * as it was.
 */
#include <algorithm>
#include <gtk/gtk.h>

#include "platform/fontchooser.h"
#include "platform/ui.h"
#include "platform/ui_gtk_pvt.h"

namespace kvui {

namespace {

std::optional<FontChoice>& scriptedAnswer()
{
  static std::optional<FontChoice> answer;
  return answer;
}

// The filter for the dialog's list: data is the caller's vector of families, and a name must match
// one exactly, case included.
gboolean offered(const PangoFontFamily* family, const PangoFontFace*, gpointer data)
{
  const auto* families = static_cast<const std::vector<std::string>*>(data);
  const char* name = pango_font_family_get_name(const_cast<PangoFontFamily*>(family));
  return std::find(families->begin(), families->end(), name) != families->end();
}

// The caller frees the result. Pango counts sizes in 1/1024 point, so 12 points become 12288.
PangoFontDescription* descriptionOf(const FontChoice& choice)
{
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, choice.family.c_str());
  pango_font_description_set_size(d, int(std::clamp(choice.size, 1.0, 1000.0) * PANGO_SCALE));
  pango_font_description_set_weight(d, PangoWeight(std::clamp(choice.weight, 100, 1000)));
  pango_font_description_set_style(d, choice.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

// A family or size the description leaves unset stays as in before; an oblique style counts as
// italic.
FontChoice choiceOf(const PangoFontDescription* d, const FontChoice& before)
{
  FontChoice out = before;
  if (const char* family = pango_font_description_get_family(d))
    out.family = family;
  const int size = pango_font_description_get_size(d);
  if (size > 0)
    out.size = double(size) / PANGO_SCALE;
  out.weight = int(pango_font_description_get_weight(d));
  out.italic = pango_font_description_get_style(d) != PANGO_STYLE_NORMAL;
  return out;
}

bool runGtkChooser(const std::vector<std::string>& families, FontChoice* choice)
{
  if (!gdk_display_get_default())
    return false;
  GtkWidget* dialog = gtk_font_chooser_dialog_new("Fonts", nullptr);
  GtkFontChooser* chooser = GTK_FONT_CHOOSER(dialog);
  // The dialog borrows families without a copy, which holds because it is destroyed before this
  // function returns.
  gtk_font_chooser_set_filter_func(chooser, offered,
                                   const_cast<std::vector<std::string>*>(&families), nullptr);
  PangoFontDescription* start = descriptionOf(*choice);
  gtk_font_chooser_set_font_desc(chooser, start);
  pango_font_description_free(start);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  bool chosen = false;
  if (detail::gtkRunDialog(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
    if (PangoFontDescription* d = gtk_font_chooser_get_font_desc(chooser)) {
      *choice = choiceOf(d, *choice);
      pango_font_description_free(d);
      chosen = true;
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

}  // namespace

bool runFontChooser(const std::vector<std::string>& families, FontChoice* choice)
{
  if (!choice)
    return false;
  if (isScriptedBackend()) {
    std::optional<FontChoice> answer = std::move(scriptedAnswer());
    // Moving from an optional leaves it engaged, so without the reset the next call would find an
    // answer again.
    scriptedAnswer().reset();
    if (!answer)
      return false;
    *choice = *answer;
    return true;
  }
  return runGtkChooser(families, choice);
}

namespace script {

void setFontChoice(std::optional<FontChoice> answer)
{
  scriptedAnswer() = std::move(answer);
}

}  // namespace script

}  // namespace kvui
