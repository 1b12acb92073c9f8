// The GTK chooser run for real: the dialog answers itself from a timer,
// as a user would, once its event routine has placed it.

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <thread>

#include "platform/ui.h"
#include "tempfolder.h"

namespace dialog_gtk_test {

namespace {

struct Probe
{
  std::string select;
  std::vector<int16_t> messages;
  kvui::Rect custom;
};

GtkWidget* chooserDialog()
{
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* w = all; w; w = w->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
      found = GTK_WIDGET(w->data);
  g_list_free(all);
  return found;
}

gboolean answer(gpointer data)
{
  auto* probe = static_cast<Probe*>(data);
  GtkWidget* dialog = chooserDialog();
  if (!dialog)
    return G_SOURCE_CONTINUE;
  if (probe->select.empty()) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  } else {
    gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dialog), probe->select.c_str());
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  }
  // The chooser refuses an accept while its folder is still loading: try
  // again until the dialog is gone.
  return G_SOURCE_CONTINUE;
}

void eventRoutine(int16_t message, kvui::Chooser* chooser, const kvui::Event*, void* user)
{
  auto* probe = static_cast<Probe*>(user);
  probe->messages.push_back(message);
  if (message == kvui::kChooserCustomize)
    kvui::setChooserCustomRect(chooser, kvui::Rect{0, 0, 64, 256});
  if (message == kvui::kChooserStart) {
    kvui::chooserSelectItem(chooser, probe->select.empty() ? "/" : probe->select);
    probe->custom = kvui::chooserCustomRect(chooser);
  }
}

class DialogGtkTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!kvui::startGtk())
      GTEST_SKIP() << "no display";
  }
  void TearDown() override
  {
    if (kvui::isStarted())
      kvui::stop();
  }
};

TEST_F(DialogGtkTest, OpenChooserAnswersTheChosenFileOrACancel)
{
  TempFolder tmp;
  FileRef file = tmp.write("chosen.kovr", "x");
  for (bool cancel : {false, true}) {
    Probe probe;
    probe.select = cancel ? "" : file.path();
    kvui::ChooserRequest request;
    request.title = "Open Image ";
    request.eventProc = eventRoutine;
    request.eventUser = &probe;
    guint timer = g_timeout_add(50, answer, &probe);
    kvui::ChooserReply reply;
    bool chosen = kvui::runChooser(request, &reply);
    g_source_remove_by_user_data(&probe);
    (void)timer;
    EXPECT_EQ(chosen, !cancel);
    if (!cancel) {
      ASSERT_EQ(reply.paths.size(), 1u);
      EXPECT_EQ(reply.paths[0], file.path());
    }
    EXPECT_EQ(probe.messages.front(), kvui::kChooserCustomize);
    EXPECT_TRUE(probe.custom == (kvui::Rect{0, 0, 64, 256}));
  }
}

// The folder dialog opens on the folder asked for, or on its nearest
// enclosing folder that exists (a remembered folder may have gone). The
// timer notes the folder once the dialog tells one (for at most 5 s), then
// cancels.
struct FolderProbe
{
  std::string shown;
  int ticks = 0;
};

gboolean noteFolderAndCancel(gpointer data)
{
  auto* probe = static_cast<FolderProbe*>(data);
  GtkWidget* dialog = chooserDialog();
  if (!dialog)
    return G_SOURCE_CONTINUE;
  gchar* shown = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
  probe->shown = shown ? shown : "";
  g_free(shown);
  if (probe->shown.empty() && ++probe->ticks < 100)
    return G_SOURCE_CONTINUE;
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  return G_SOURCE_CONTINUE;
}

TEST_F(DialogGtkTest, FolderChooserOpensOnTheStartFolder)
{
  TempFolder tmp;
  tmp.write("trees/a.kovr", "x");
  const std::string trees = tmp.ref("trees").path();
  for (const std::string& start : {trees + "/gone/deeper", trees}) {
    kvui::ChooserRequest request;
    request.kind = kvui::ChooserKind::folder;
    request.startFolder = start;
    FolderProbe probe;
    g_timeout_add(50, noteFolderAndCancel, &probe);
    EXPECT_FALSE(kvui::runChooser(request, nullptr));
    g_source_remove_by_user_data(&probe);
    EXPECT_EQ(probe.shown, trees) << start;
  }
}

// While the chooser is up, the program's windows are answered: a window's
// update is handed to its handler, and code posted from another thread
// runs. Such code may answer the chooser itself, as if the user had chosen
// the file (a file the question waited for having arrived).
int32_t countUpdates(kvui::WindowRef, const kvui::Event& event, void* user)
{
  if (event.what == kvui::updateEvt)
    ++*static_cast<std::atomic<int>*>(user);
  return 0;
}

TEST_F(DialogGtkTest, ChooserAnswersTheWindowsAndCanBeAnsweredByCode)
{
  TempFolder tmp;
  FileRef file = tmp.write("arrived.png", "x");
  std::atomic<int> updates{0};
  kvui::WindowRef window =
      kvui::newWindow(kvui::WindowKind::document, kvui::Rect{40, 40, 240, 340}, "Behind");
  ASSERT_NE(window, nullptr);
  kvui::setEventHandler(window, countUpdates, &updates);
  kvui::showWindow(window);
  for (int k = 0; k < 50 && updates == 0; ++k)
    kvui::pump();
  const int updatesBefore = updates;
  int updatesWhileUp = -1;
  std::thread poster([&] {
    // Drawn while the chooser is up, then the chooser answered.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kvui::postFromThread([&] { kvui::invalidate(window, nullptr); });
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (updates == updatesBefore && std::chrono::steady_clock::now() < bound)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kvui::postFromThread([&, path = file.path()] {
      updatesWhileUp = updates - updatesBefore;
      EXPECT_TRUE(kvui::answerChooser({path}));
    });
  });
  kvui::ChooserRequest request;
  request.title = "Where is arrived.png?";
  request.parent = window;
  // A chooser left up ends as cancelled after 20 s.
  Probe nobody;
  g_timeout_add(20000, answer, &nobody);
  kvui::ChooserReply reply;
  const bool chosen = kvui::runChooser(request, &reply);
  g_source_remove_by_user_data(&nobody);
  poster.join();
  EXPECT_TRUE(chosen);
  EXPECT_EQ(reply.paths, std::vector<std::string>{file.path()});
  EXPECT_GE(updatesWhileUp, 1) << "the window was not drawn while the chooser was up";
  EXPECT_FALSE(kvui::answerChooser({file.path()})) << "no chooser is up any more";
  kvui::disposeWindow(window);
}

}  // namespace

}  // namespace dialog_gtk_test
