#include "app/browserfolder.h"

#include <algorithm>
#include <filesystem>

#include "app/browserreader.h"
#include "app/maindoc.h"
#include "app/services.h"
#include "document/treefile.h"
#include "foundation/dirlist.h"
#include "foundation/fileio.h"
#include "foundation/filerefs.h"
#include "foundation/folders.h"
#include "platform/ui.h"

namespace {

// The file by the path of its folder on disk, links followed (the file
// itself when that cannot be had).
FileRef realFile(const FileRef& file)
{
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::canonical(file.parent, ec);
  return ec ? file : FileRef::fromPath(folder.string()).child(file.name);
}

bool notAFolder(const FileRef&, const FileInfo& info)
{
  return !info.targetIsFolder;
}

// The buttons show the subfolders from `first` on.
void showGroup(BrowserFolder& f, int32_t first)
{
  const int32_t listed = int32_t(f.listed.size());
  f.firstListed = std::clamp(first, 0, std::max(0, listed - 1));
}

// Why the first page of the folder holds no tree: the shown folder lists
// no subfolder ("This folder holds no trees.", or it cannot be read, or
// its trees are shown from its parent, or none lies within two levels
// below it), or the selected subfolder cannot be read or holds its trees in
// its own subfolders.
std::string readEmptyText(BrowserFolder& f)
{
  if (!f.HasSelection()) {
    if (const OSErr err = kvfs::canListFolder(f.shown)) {
      f.refused = kvwatch::watchedFolder(f.shown.path());
      return "This folder cannot be read: " + App_FileFailureText(err, false) + ".";
    }
    if (Browser_HoldsOwnTrees(f.shown))
      return "The trees of this folder are shown from the folder that holds it.";
    if (Browser_HoldsFolders(f.shown))
      return "No trees in this folder or in the two levels of folders below it.";
    return "This folder holds no trees.";
  }
  const FileRef holder = f.Button(f.selected);
  const std::string name = Browser_QuotedName(holder.name);
  if (f.elsewhere.contains(holder.name))
    return name + " is on another disk: click " + name + " to see its trees.";
  if (const OSErr err = kvfs::canListFolder(holder)) {
    f.refused = kvwatch::watchedFolder(holder.path());
    return name + " cannot be read: " + App_FileFailureText(err, false) + ".";
  }
  if (Browser_HoldsTreesBelow(holder))
    return "The trees of " + name + " are in its subfolders: click " + name + " to see them.";
  return name + " holds no trees any more.";
}

// The folder's page read: why its first page is empty, when it is.
void readPage(BrowserFolder& f)
{
  f.refused = {};
  f.emptyText = f.trees.Count() > 0 ? std::string() : readEmptyText(f);
}

// The shown folder's subfolders that hold trees listed, the first
// selected.
// The shown folder's subfolders that hold trees listed, the first
// selected.
void listSubfolders(BrowserFolder& f)
{
  f.linksTo.clear();
  f.elsewhere.clear();
  f.unlooked.clear();
  f.listed = Browser_ListSubfolders(f.shown, {}, &f.linksTo, &f.elsewhere);
  f.selected = 0;
  showGroup(f, 0);
  f.firstFile = 0;
}

// How a move reads the selected subfolder when it lies on another disk.
enum class Elsewhere
{
  unread,  // its page says it is on another disk (the move reads the shown folder's disk)
  read,    // listed (the move is onto it, on its disk's lanes)
};

// The selected subfolder's trees listed; with descend, a subfolder without
// tree files of its own is entered.
void listSelected(BrowserFolder& f, bool descend, Elsewhere elsewhere = Elsewhere::unread)
{
  if (!f.HasSelection()) {
    f.trees.Clear();
    readPage(f);
    return;
  }
  const FileRef selected = f.Button(f.selected);
  if (elsewhere == Elsewhere::unread && f.elsewhere.contains(selected.name)) {
    f.trees.Clear();
    readPage(f);
    return;
  }
  if (elsewhere == Elsewhere::read)
    f.elsewhere.erase(selected.name);
  f.trees.List(selected, kBrowserFolderPage);
  f.trees.ReadAhead(f.firstFile, kBrowserFolderPage);
  f.trees.LetGo();
  if (f.trees.Count() == 0 && descend) {
    // A subfolder whose tree files are all in its own subfolders: enter it.
    f.shown = f.Button(f.selected);
    listSubfolders(f);
    listSelected(f, false);
    return;
  }
  readPage(f);
}

// A listed subfolder not looked into yet is looked into now: true when it
// holds no trees, which a fresh listing would not list. It is no longer
// unlooked either way.
bool lookedWithoutTrees(BrowserFolder& f, const std::string& name)
{
  const auto unlooked = std::find(f.unlooked.begin(), f.unlooked.end(), name);
  if (unlooked == f.unlooked.end())
    return false;
  f.unlooked.erase(unlooked);
  return !Browser_SubfolderHoldsTrees(f.shown, name);
}

// A subfolder entered, or one its disk answers with an error for: it is
// there, and its page says why it cannot be read.
bool usable(BrowserSubfolderUse use)
{
  return use == BrowserSubfolderUse::enter || use == BrowserSubfolderUse::unreadable;
}

// Drops the listed subfolders from `index` on that can no longer be used,
// up to the first that can; false when none is left from there.
bool keepUsable(BrowserFolder& f, int32_t index)
{
  while (index < int32_t(f.listed.size())) {
    // One on another disk is judged once a move onto it reads its disk.
    const std::string& name = f.listed[size_t(index)];
    if (f.elsewhere.contains(name) ||
        (!lookedWithoutTrees(f, name) && usable(Browser_SubfolderUse(f.shown, name))))
      return true;
    f.listed.erase(f.listed.begin() + index);
  }
  return false;
}

// Selects listed subfolder `index`, in the group of buttons that shows it;
// when it can no longer be used, the next one that can (from the first
// again after the last). Its trees are not listed.
void chooseUsable(BrowserFolder& f, int32_t index)
{
  if (!keepUsable(f, index)) {
    index = 0;
    keepUsable(f, index);
  }
  showGroup(f, f.GroupOf(index));
  f.selected = int16_t(index - f.firstListed);
  f.firstFile = 0;
}

// The same, its trees listed without entering it.
void selectUsable(BrowserFolder& f, int32_t index)
{
  chooseUsable(f, index);
  listSelected(f, false);
}

// Listed subfolder `index`, clicked, can no longer be entered: dropped, the
// selection kept (or moved on when it was the one), and why said.
BrowserFolderMove refuse(BrowserFolder& f, int32_t index, const std::string& why)
{
  BrowserFolderMove move;
  const std::string name = f.listed[size_t(index)];
  const int32_t selected = f.firstListed + f.selected;
  f.listed.erase(f.listed.begin() + index);
  if (index == selected) {
    selectUsable(f, index);
  } else {
    // The selected subfolder stays selected, with its page.
    const int32_t kept = index < selected ? selected - 1 : selected;
    showGroup(f, f.GroupOf(kept));
    f.selected = int16_t(kept - f.firstListed);
    move.pageKept = true;
  }
  move.alert = Browser_QuotedName(name) + " cannot be opened: " + why + ".";
  return move;
}

// Shows the parent of the folder `trees` lists (the holder) with the
// holder as the selected subfolder, in the group of buttons that holds it,
// and the page that holds `file` (a tree of the holder), selected; without
// a file the first page. False, with the folder as it was, when the holder
// holds no trees of its own, its parent does not list it or its trees do
// not include the file. Each folder is listed once: the holder's trees
// tell that the parent's listing takes it, and the page's trees are read
// meanwhile.
bool showAsSubfolder(BrowserFolder& f, BrowserListing& trees, const FileRef* file,
                     BrowserFolderMove* move)
{
  // Everything is looked up before the folder changes.
  const FileRef holder = trees.Folder();
  const FileRef parent = holder.parentRef();
  if (parent.empty() || parent == holder || trees.Count() == 0)
    return false;
  const int32_t position = file ? trees.Find(file->name) : 0;
  if (position < 0)
    return false;
  const int32_t firstFile = position / kBrowserFolderPage * kBrowserFolderPage;
  trees.ReadAhead(firstFile, kBrowserFolderPage);
  trees.LetGo();
  // Its siblings are looked into once its page shows.
  std::map<std::string, std::string> linksTo;
  std::set<std::string> elsewhere;
  std::vector<std::string> unlooked;
  std::vector<std::string> listed =
      Browser_ListSubfolders(parent, holder.name, &linksTo, &elsewhere, &unlooked);
  // The listing is in the folder's order: byte-wise by name.
  const auto found = std::lower_bound(listed.begin(), listed.end(), holder.name);
  if (found == listed.end() || *found != holder.name)
    return false;
  const int32_t index = int32_t(found - listed.begin());

  f.shown = parent;
  f.top = parent;
  f.listed = std::move(listed);
  f.linksTo = std::move(linksTo);
  f.elsewhere = std::move(elsewhere);
  f.elsewhere.erase(holder.name);
  f.unlooked = std::move(unlooked);
  showGroup(f, f.GroupOf(index));
  f.selected = int16_t(index - f.firstListed);
  f.trees = std::move(trees);
  f.firstFile = firstFile;
  readPage(f);
  move->selectedFile = int16_t(position - f.firstFile);
  return true;
}

// The same for the folder `holder`, listed here.
bool showAsSubfolder(BrowserFolder& f, const FileRef& holder, const FileRef* file,
                     BrowserFolderMove* move)
{
  BrowserListing trees;
  trees.List(holder, kBrowserFolderPage);
  return showAsSubfolder(f, trees, file, move);
}

BrowserFolderMove unchangedSaying(std::string alert)
{
  BrowserFolderMove move;
  move.unchanged = true;
  move.alert = std::move(alert);
  return move;
}

// Listed subfolder `index` opened (entered when it holds no trees of its
// own), shown in the group of buttons that holds it; one that can no
// longer be entered is dropped and said, one its disk answers with an
// error for said and kept, the window as it was.
BrowserFolderMove openListed(BrowserFolder& f, int32_t index)
{
  // One beside a named folder, clicked before its look came back, is
  // looked into first.
  if (lookedWithoutTrees(f, f.listed[size_t(index)]))
    return refuse(f, index, "it holds no trees");
  const std::string name = f.listed[size_t(index)];
  int diskError = 0;
  const BrowserSubfolderUse use = Browser_SubfolderUse(f.shown, name, &diskError);
  // One whose disk answers with an error is there: its button stays.
  if (use == BrowserSubfolderUse::unreadable)
    return unchangedSaying(Browser_QuotedName(name) +
                           " cannot be opened: " + Browser_SubfolderRefusal(use, diskError) + ".");
  if (use != BrowserSubfolderUse::enter)
    return refuse(f, index, Browser_SubfolderRefusal(use));
  showGroup(f, f.GroupOf(index));
  f.selected = int16_t(index - f.firstListed);
  f.firstFile = 0;
  listSelected(f, true, Elsewhere::read);
  return {};
}

}  // namespace

bool BrowserFolder::MoreFolders() const
{
  return listed.size() > size_t(kBrowserFolderButtons);
}

int16_t BrowserFolder::ButtonCount() const
{
  const int32_t room = MoreFolders() ? kBrowserFolderButtons - 1 : kBrowserFolderButtons;
  return int16_t(std::clamp(int32_t(listed.size()) - firstListed, 0, room));
}

int32_t BrowserFolder::GroupOf(int32_t index) const
{
  // With more subfolders than buttons, each group shows 21 of them.
  const int32_t group = kBrowserFolderButtons - 1;
  return MoreFolders() ? index / group * group : 0;
}

FileRef BrowserFolder::Button(int16_t k) const
{
  return k >= 0 && k < ButtonCount() ? shown.child(listed[size_t(firstListed + k)]) : FileRef{};
}

FileRef BrowserFolder::PlaceOf(const std::string& name) const
{
  const auto link = linksTo.find(name);
  if (link != linksTo.end() && !link->second.empty())
    return FileRef::fromPath(link->second);
  return shown.child(name);
}

std::string BrowserFolder::PageText() const
{
  if (firstFile > 0 && HasSelection())
    return "No more trees in " + Browser_QuotedName(Button(selected).name) + ".";
  return emptyText;
}

BrowserFolderMove BrowserFolder_Show(BrowserFolder& folder, const FileRef& shown)
{
  folder.shown = shown;
  folder.top = shown;
  listSubfolders(folder);
  listSelected(folder, false);
  return {};
}

BrowserFolderMove BrowserFolder_ShowNamed(BrowserFolder& folder, const FileRef& named)
{
  // Its trees are listed first, and their page read from then on: one
  // that cannot be read is said, its listing dropped.
  BrowserListing trees;
  trees.List(named, kBrowserFolderPage);
  trees.ReadAhead(0, kBrowserFolderPage);
  if (const OSErr err = trees.CanList()) {
    BrowserFolderMove move;
    move.unchanged = true;
    move.cannotOpen = named;
    move.cannotOpenError = err;
    return move;
  }
  BrowserFolderMove move;
  if (showAsSubfolder(folder, trees, nullptr, &move))
    return move;
  return BrowserFolder_Show(folder, named);
}

BrowserFolderMove BrowserFolder_ShowFile(BrowserFolder& folder, const frefinfos& record)
{
  // The record's file by its whole name, or, for a record that knows only
  // the name kept in its 63 bytes, the file that name stands for. A record
  // that names no file changes nothing: a file named on the command line
  // or handed over is known to exist before it is sent.
  FileRef file;
  if (!Findfrefinfos(record, notAFolder, &file))
    return unchangedSaying("");
  if (xFile_getType(file) != kTreeFileType)
    return unchangedSaying(Browser_QuotedName(file.name) + " is not a Kovrelin tree file.");
  // Never another tree in its place: a file gone by the time its folder is
  // listed, or one the listing does not hold, leaves the browser as it was.
  BrowserFolderMove move;
  move.showSelected = true;
  if (showAsSubfolder(folder, file.parentRef(), &file, &move))
    return move;
  // A folder named through a link that leads back up to where it lies is
  // taken by its own place.
  const FileRef real = realFile(file);
  if (!(real == file) && showAsSubfolder(folder, real.parentRef(), &real, &move))
    return move;
  return unchangedSaying(Browser_QuotedName(file.name) + " cannot be shown: " +
                         (kvfs::exists(file) ? "its folder does not list it among its trees."
                                             : "the file cannot be found."));
}

BrowserFolderMove BrowserFolder_Parent(BrowserFolder& folder)
{
  if (App_SameFolder(folder.shown, folder.top)) {
    BrowserFolderMove move;
    move.unchanged = true;
    move.askForFolder = true;
    return move;
  }
  folder.shown = folder.shown.parentRef();
  listSubfolders(folder);
  listSelected(folder, false);
  return {};
}

BrowserFolderMove BrowserFolder_ListAgain(BrowserFolder& folder)
{
  folder.firstFile = 0;
  listSelected(folder, false, Elsewhere::read);
  return {};
}

BrowserFolderMove BrowserFolder_OpenButton(BrowserFolder& folder, int16_t k)
{
  if (k == kBrowserFolderButtons - 1 && folder.MoreFolders())
    return BrowserFolder_MoreFolders(folder, 1);
  if (k < 0 || k >= folder.ButtonCount())
    return unchangedSaying("");
  return openListed(folder, folder.firstListed + k);
}

BrowserFolderMove BrowserFolder_MoreFolders(BrowserFolder& folder, int32_t times)
{
  if (times <= 0 || !folder.MoreFolders())
    return {};
  for (int32_t k = 0; k < times && folder.MoreFolders(); ++k) {
    // The next subfolders (the first ones after the last), the first of
    // them that can be used selected.
    const int32_t next = folder.firstListed + kBrowserFolderButtons - 1;
    chooseUsable(folder, next < int32_t(folder.listed.size()) ? next : 0);
  }
  listSelected(folder, false);
  return {};
}

BrowserFolderMove BrowserFolder_OpenSubfolder(BrowserFolder& folder, const std::string& name)
{
  const auto found = std::find(folder.listed.begin(), folder.listed.end(), name);
  if (found == folder.listed.end())
    return unchangedSaying("");
  return openListed(folder, int32_t(found - folder.listed.begin()));
}

void BrowserUnlookedLooks::Drop()
{
  if (wanted)
    wanted->store(false);
  wanted = nullptr;
  asked.clear();
}

namespace {

// Looks into names[next] on `disk`'s lane for what can wait, then hands
// the next name to the same lane, so that the page's reads go between two
// looks.
void lookLaterInto(const std::string& disk, const FileRef& shown,
                   std::shared_ptr<const std::vector<std::string>> names, size_t next,
                   std::shared_ptr<std::atomic<bool>> wanted, BrowserLookedProc take)
{
  Browser_LookLaterOn(disk, [shown, names, next, wanted, take](const std::string& walked) {
    if (!wanted->load())
      return;
    const std::string& name = (*names)[next];
    const bool holds = Browser_SubfolderHoldsTrees(shown, name);
    kvui::postFromThread([shown, name, holds, take] {
      kvui::postTopLevelCommand([shown, name, holds, take] { take(shown, name, holds); });
    });
    if (next + 1 < names->size())
      lookLaterInto(walked, shown, names, next + 1, wanted, take);
  });
}

}  // namespace

void BrowserFolder_LookAtUnlooked(const BrowserFolder& folder, BrowserUnlookedLooks& looks,
                                  BrowserLookedProc take)
{
  const FileRef shown = folder.shown;
  if (!(looks.shown == shown) || !looks.wanted) {
    looks.Drop();
    looks.shown = shown;
    looks.wanted = std::make_shared<std::atomic<bool>>(true);
  }
  // A copy: `take` may change the folder.
  std::vector<std::string> names;
  for (const std::string& name : folder.unlooked)
    if (looks.asked.insert(name).second)
      names.push_back(name);
  if (Browser_ReadsInPlace()) {
    for (const std::string& name : names)
      take(shown, name, Browser_SubfolderHoldsTrees(shown, name));
    return;
  }
  // Those that are no links lie on the shown folder's disk: one walk takes
  // them all there.
  auto onShownDisk = std::make_shared<std::vector<std::string>>();
  for (const std::string& name : names) {
    if (folder.linksTo.contains(name))
      lookLaterInto(Browser_DiskOfPlace(shown.child(name)), shown,
                    std::make_shared<const std::vector<std::string>>(1, name), 0, looks.wanted,
                    take);
    else
      onShownDisk->push_back(name);
  }
  if (!onShownDisk->empty())
    lookLaterInto(Browser_DiskOfPlace(shown), shown, std::move(onShownDisk), 0, looks.wanted, take);
}

bool BrowserFolder_TakeLooked(BrowserFolder& folder, const FileRef& shown, const std::string& name,
                              bool holdsTrees)
{
  const auto unlooked = std::find(folder.unlooked.begin(), folder.unlooked.end(), name);
  if (!(folder.shown == shown) || unlooked == folder.unlooked.end())
    return false;
  folder.unlooked.erase(unlooked);
  // One that holds trees is listed in its place already.
  const auto at = std::lower_bound(folder.listed.begin(), folder.listed.end(), name);
  if (holdsTrees || at == folder.listed.end() || *at != name)
    return false;
  const int32_t removed = int32_t(at - folder.listed.begin());
  const bool selection = folder.HasSelection();
  const int32_t selected = folder.firstListed + folder.selected;
  // The selected subfolder's page stays as it is shown: a click on it
  // judges it again.
  if (selection && removed == selected)
    return false;
  folder.listed.erase(at);
  folder.linksTo.erase(name);
  folder.elsewhere.erase(name);
  if (!selection) {
    showGroup(folder, folder.GroupOf(folder.firstListed));
    return true;
  }
  // The selected subfolder stays selected, in the group of buttons that
  // shows it now: the one a fresh listing shows it in.
  const int32_t index = removed < selected ? selected - 1 : selected;
  showGroup(folder, folder.GroupOf(index));
  folder.selected = int16_t(index - folder.firstListed);
  return true;
}
