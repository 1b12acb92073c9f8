// The application brought up on the scripted window backend for tests: the
// build's Resources (layouts and the resource store), a memory pool, the UI
// library with DoGeneralCommand as the command handler, the application
// events and the menus. Preferences go to a temporary folder. Alerts are
// recorded instead of shown. The windows' page drawings end with the test.
#pragma once

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/browserreader.h"
#include "app/dispatch.h"
#include "app/maindoc.h"
#include "app/menus.h"
#include "app/pagedrawing.h"
#include "app/prefs.h"
#include "app/services.h"
#include "document/engineapi.h"
#include "engine/treemanage.h"
#include "engine/world.h"
#include "foundation/appshell.h"
#include "foundation/mempool.h"
#include "foundation/pstrings.h"
#include "imaging/offworld.h"
#include "platform/menubar.h"
#include "platform/quitwatch.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "tests/platform/tempfolder.h"
#include "ui/edoc.h"
#include "ui/registry.h"
#include "ui/twindow.h"
#include "ui/uilib.h"

inline std::vector<std::string> gAlertTexts;

inline int16_t recordAlert(int16_t, int16_t, ConstStringPtr text)
{
  gAlertTexts.emplace_back(text ? std::string(reinterpret_cast<const char*>(text + 1), text[0])
                                : std::string());
  return 1;
}

inline std::string pascalText(ConstStringPtr s)
{
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// A world record of the test's own, as the program's start-up makes one,
// and its end.
inline std::unique_ptr<KovrelinWorld> startTestWorld()
{
  auto world = std::make_unique<KovrelinWorld>();
  gKovrelinWorld = world.get();
  KV_initWorldRecord(world.get());
  arb_Init(&world->doc);
  return world;
}

inline void endTestWorld(KovrelinWorld* world)
{
  Kovrelin_kill(&world->doc);
  arb_Clear(&world->doc, true, true);
  gKovrelinWorld = nullptr;
}

// A new browser window (the "new " command) showing `folder`, its page
// drawn; null when no window opened.
inline IB_MainDoc* newBrowserShowing(const FileRef& folder)
{
  DoGeneralCommand(int32_t(fourcc("new ")), nullptr);
  auto* browser = static_cast<IB_MainDoc*>(gCurDoc);
  if (browser == nullptr)
    return nullptr;
  browser->ShowFolder(folder);
  browser->Draw();
  EXPECT_TRUE(browser->FinishDrawingForTests());
  kvui::pump();
  return browser;
}

struct AppFixture : testing::Test
{
  void SetUp() override
  {
    setenv("XDG_CONFIG_HOME", config.root().path().c_str(), 1);
    kvui::startScripted();
    kvres::openApplicationStore(std::string(KV_BINARY_DIR) + "/Resources/Kovrelin.rsrc");
    finit(&gMemPool, MemPoolStartupSize({size_t(kGWTempBufferSize)}));
    FileRef resources = FileRef::fromPath(std::string(KV_BINARY_DIR) + "/Resources");
    init_EUILIB(DoGeneralCommand, fourcc("Qjpr"), normalcolor{255, 0, 255, 0}, 0, &resources);
    App_InstallServices();
    SetAlertDialogProc(recordAlert);
    gAlertTexts.clear();
    KVprefs_Defaults(&gPrefs);
    kvmenu::clear();
    gMenu = AppMenus{};
    InstallAppEvents();
    gMenu.InstallMenus(3);
    kvui::script::clearRecords();
    // The window's logic is tested with its folders read in place; the
    // reads on the browser's reader have tests of their own.
    IB_MainDoc::FolderReadsInPlace(true);
    // Tests hold the reader on purpose, and a loaded machine makes any
    // task slow: no task is taken for stuck unless a test says so.
    Browser_SetStuckAfter(std::chrono::hours(1));
  }
  void TearDown() override
  {
    // By index, each browser out of its slot before it is deleted.
    for (size_t k = 0; k < gDocRegistry.size(); ++k)
      delete std::exchange(gDocRegistry[k], nullptr);
    // The windows' page drawings ended with them: their workers finish
    // what they were doing, and what they sent back is dropped here, not in
    // the next test, whose world is another.
    EXPECT_TRUE(PageDrawing::EndEverything(std::chrono::seconds(30)));
    kvui::pump();
    App_ClearRegistry();
    kvmenu::clear();
    SetAlertDialogProc(nullptr);
    SetReportTextProc(nullptr);
    SetObjectNameProc(nullptr);
    SetGWorld(nullptr, nullptr);
    Kill_EUILIB();
    kvui::stop();
    kvres::closeAllStores();
    unsetenv("XDG_CONFIG_HOME");
    // A quit a test asked for ends nothing of the next test.
    kvquit::resetForTesting();
  }

  TempFolder config;
};
