// A Turkish locale (tr_TR.UTF-8) on the calling thread, as GTK sets the
// user's locale at its start: there the C library's tolower leaves 'I' as
// it is ('I' is the capital of the dotless i) and toupper leaves 'i'. Made
// with localedef in a scratch folder of its own (LOCPATH) when the system
// has not installed it; where the machine has no locale sources either,
// `why` says so and the test skips.
#pragma once

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <string>
#include <unistd.h>

class TurkishLocale
{
public:
  TurkishLocale()
  {
    locale_t turkish = newlocale(LC_ALL_MASK, kName, nullptr);
    if (!turkish)
      turkish = madeLocale();
    if (!turkish)
      return;
    previous_ = uselocale(turkish);
    turkish_ = turkish;
    if (std::tolower('I') == 'i') {
      why_ = "tr_TR.UTF-8 folds 'I' to 'i' on this machine: it shows no difference";
      restore();
    }
  }
  ~TurkishLocale() { restore(); }
  TurkishLocale(const TurkishLocale&) = delete;
  TurkishLocale& operator=(const TurkishLocale&) = delete;

  // Empty while the locale is in force.
  const std::string& why() const { return why_; }

private:
  static constexpr const char* kName = "tr_TR.UTF-8";

  // A folder that goes at the end of the test program's run.
  struct Folder
  {
    std::string path;
    ~Folder()
    {
      if (!path.empty())
        std::filesystem::remove_all(path);
    }
  };

  // The locale made from the system's sources into a folder kept for the
  // test program's run (localedef takes seconds: once a program).
  locale_t madeLocale()
  {
    static const Folder made{makeLocaleFolder(&why_)};
    const std::string& folder = made.path;
    if (folder.empty()) {
      if (why_.empty())
        why_ = "tr_TR.UTF-8 could not be made with localedef";
      return nullptr;
    }
    setenv("LOCPATH", folder.c_str(), 1);
    locale_t turkish = newlocale(LC_ALL_MASK, kName, nullptr);
    unsetenv("LOCPATH");
    if (!turkish)
      why_ = "tr_TR.UTF-8 made in " + folder + " does not load";
    return turkish;
  }

  static std::string makeLocaleFolder(std::string* why)
  {
    if (!std::filesystem::exists("/usr/share/i18n/locales/tr_TR")) {
      *why = "no locale sources (/usr/share/i18n/locales/tr_TR: the locales package)";
      return {};
    }
    std::string folder = (std::filesystem::temp_directory_path() / "kv-locale-XXXXXX").string();
    if (!mkdtemp(folder.data()))
      return {};
    const std::string command = "localedef -i tr_TR -f UTF-8 '" + folder + "/" + kName + "'";
    if (std::system(command.c_str()) != 0 ||
        !std::filesystem::exists(folder + "/" + kName + "/LC_CTYPE")) {
      std::filesystem::remove_all(folder);
      return {};
    }
    return folder;
  }

  void restore()
  {
    if (!turkish_)
      return;
    uselocale(previous_);
    freelocale(turkish_);
    turkish_ = nullptr;
  }

  locale_t turkish_ = nullptr;
  locale_t previous_ = nullptr;
  std::string why_;
};
