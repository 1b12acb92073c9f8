// Case folding of names, extensions and command keys that is the same under
// every locale: only the ASCII letters A-Z and a-z change case. The C
// library's tolower and toupper follow the locale GTK sets at its start (in
// a Turkish one 'I' does not become 'i'), so no check of a name uses them.
#pragma once

#include <string_view>

namespace kvtext {

constexpr char asciiLower(char c)
{
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

constexpr char asciiUpper(char c)
{
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

constexpr bool isAsciiLetterOrDigit(char c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whether the two texts are the same but for the case of ASCII letters.
constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i]))
      return false;
  return true;
}

// Whether `text` ends with `suffix`, but for the case of ASCII letters.
constexpr bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix)
{
  return text.size() >= suffix.size() &&
         equalsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace kvtext
