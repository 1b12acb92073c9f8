// Messages between applications: the opcd and opcf payloads turned into
// commands (sizes, cuts, short and damaged payloads), open documents
// reaching one browser as 'ofsr', the senders without a sibling, and, on a
// session bus, the senders reaching a running sibling's actions.
#include "app/appevents.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gio/gio.h>
#include <memory>
#include <thread>

#include "app/maindoc.h"
#include "app/startup.h"
#include "foundation/iodata.h"
#include "platform/ipc.h"
#include "tests/app/app_fixture.h"

namespace appevents_test {

namespace {

struct SeenCommand
{
  int32_t command;
  std::vector<uint8_t> bytes;  // what the data pointer showed (the block's size)
  frefinfos record;
};

std::vector<SeenCommand> gCommands;

int16_t spyBrowser(Edoc*, int32_t command, void* data)
{
  SeenCommand seen{command, {}, {}};
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (command == int32_t(fourcc("ofsr")) && data)
    seen.record = *static_cast<frefinfos*>(data);
  else if (command == 502 && data)
    seen.bytes.assign(bytes, bytes + kOpcodeFileBlockSize);
  else if (data)
    seen.bytes.assign(bytes, bytes + (kOpcodeBlockSize - 4));
  gCommands.push_back(seen);
  return 0;
}

std::vector<uint8_t> le32(uint32_t v)
{
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

std::vector<uint8_t> counting(size_t n, uint8_t from = 0)
{
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = uint8_t(from + i);
  return out;
}

std::vector<uint8_t> join(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

frefinfos sampleRecord(const std::string& folder)
{
  frefinfos r;
  r.type = fourcc("qjKv");
  r.state = 3;
  const std::string name = "Spiral tree";
  r.name[0] = uint8_t(name.size());
  std::memcpy(r.name + 1, name.data(), name.size());
  r.parent = FileRef::fromPath(folder);
  return r;
}

std::vector<uint8_t> sampleRecordBytes(const std::string& folder)
{
  std::vector<uint8_t> bytes = AE_serializeRecord(sampleRecord("/"));
  bytes.resize(70);
  bytes.push_back(uint8_t(folder.size()));
  bytes.push_back(uint8_t(folder.size() >> 8));
  bytes.insert(bytes.end(), folder.begin(), folder.end());
  return bytes;
}

struct AppEvents : AppFixture
{
  void SetUp() override
  {
    AppFixture::SetUp();
    gCommands.clear();
    spy.callback = spyBrowser;
    gCurDoc = &spy;
  }
  void TearDown() override
  {
    gCurDoc = nullptr;
    AppFixture::TearDown();
  }
  Edoc spy;
  TempFolder files;
};

// What a message from outside becomes: the command the spy browser gets and
// its data (a block of bytes or a decoded record), or nothing at all when
// the payload is refused. Every payload is held in a block of its own size,
// so the sanitizer sees any read past it.
TEST_F(AppEvents, MessagesFromOutsideAreDecodedOrRefused)
{
  const frefinfos record = sampleRecord(files.root().path());
  const std::vector<uint8_t> recordBytes = AE_serializeRecord(record);
  const uint32_t ofsr = fourcc("ofsr");
  std::vector<uint8_t> longName = recordBytes;
  longName[6] = 64;  // a name longer than its 63 bytes of room
  std::vector<uint8_t> pastEnd = recordBytes;
  pastEnd[70] = uint8_t(pastEnd[70] + 1);  // the folder runs one byte past the data
  std::vector<uint8_t> relative = sampleRecordBytes("some/folder");
  std::vector<uint8_t> padded = recordBytes;
  padded.resize(320, 0);
  std::vector<uint8_t> trailing = recordBytes;
  trailing.push_back(7);
  const std::vector<uint8_t> opcodeOnly = le32(ofsr);
  enum Shows
  {
    kNothing,
    kBlock,   // the bytes given, then zeros, in a block of `blockSize`
    kRecord,  // 'ofsr' with the sample record
  };
  struct Case
  {
    const char* what;
    bool file;  // "opcf", else "opcd"
    std::vector<uint8_t> payload;
    Shows shows;
    int32_t command;
    std::vector<uint8_t> block;
  };
  const std::vector<uint8_t> data396 = counting(396, 7);
  const std::vector<Case> cases = {
      {"opcd empty", false, {}, kNothing, 0, {}},
      {"opcd three bytes", false, {1, 2, 3}, kNothing, 0, {}},
      {"opcd bare opcode", false, le32(fourcc("liil")), kBlock, int32_t(fourcc("liil")), {}},
      {"opcd 400 bytes: 320 used", false, join(le32(504), data396), kBlock, 504,
       std::vector<uint8_t>(data396.begin(), data396.begin() + 320)},
      {"opcd unknown with data", false, join(le32(fourcc("zzzz")), counting(40)), kBlock,
       int32_t(fourcc("zzzz")), counting(40)},
      {"opcd ofsr with 320 foreign bytes",
       false,
       join(opcodeOnly, std::vector<uint8_t>(320, 'A')),
       kNothing,
       0,
       {}},
      {"opcd ofsr without data", false, opcodeOnly, kNothing, 0, {}},
      {"opcd ofsr with 71 bytes", false, join(opcodeOnly, counting(71)), kNothing, 0, {}},
      {"opcd ofsr with a record", false, join(opcodeOnly, recordBytes), kRecord, 0, {}},
      {"opcd ofsr with a padded record", false, join(opcodeOnly, padded), kRecord, 0, {}},
      {"opcd ofsr with bytes after the record", false, join(opcodeOnly, trailing), kNothing, 0, {}},
      {"opcd ofsr with a 64-byte name", false, join(opcodeOnly, longName), kNothing, 0, {}},
      {"opcd ofsr with a folder past the end", false, join(opcodeOnly, pastEnd), kNothing, 0, {}},
      {"opcd ofsr with a relative folder", false, join(opcodeOnly, relative), kNothing, 0, {}},
      {"opcf empty", true, {}, kNothing, 0, {}},
      {"opcf three bytes", true, counting(3), kNothing, 0, {}},
      {"opcf 75 bytes", true, counting(75), kNothing, 0, {}},
      {"opcf 76 bytes", true, counting(76), kBlock, 502, counting(76)},
      {"opcf 348 foreign bytes", true, std::vector<uint8_t>(348, 'A'), kBlock, 502,
       std::vector<uint8_t>(76, 'A')},
      {"opcf a record", true, join(opcodeOnly, recordBytes), kRecord, 0, {}},
      {"opcf any opcode with a record", true, join(le32(7), recordBytes), kRecord, 0, {}},
      {"opcf a record one byte short", true,
       join(opcodeOnly, std::vector<uint8_t>(recordBytes.begin(), recordBytes.end() - 1)), kBlock,
       502, join(opcodeOnly, std::vector<uint8_t>(recordBytes.begin(), recordBytes.begin() + 72))},
      {"opcf a record with a byte more", true, join(opcodeOnly, trailing), kBlock, 502,
       join(opcodeOnly, std::vector<uint8_t>(recordBytes.begin(), recordBytes.begin() + 72))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCommands.clear();
    gIOdata.typeList[0] = 0;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(c.payload.size(), 1)]);
    if (!c.payload.empty())
      std::memcpy(exact.get(), c.payload.data(), c.payload.size());
    (c.file ? OpcodeFileHandler : OpcodeHandler)(exact.get(), c.payload.size());
    if (c.shows == kNothing) {
      EXPECT_TRUE(gCommands.empty());
      continue;
    }
    ASSERT_EQ(gCommands.size(), 1u);
    const SeenCommand& seen = gCommands[0];
    if (c.shows == kRecord) {
      EXPECT_EQ(seen.command, int32_t(ofsr));
      EXPECT_EQ(seen.record.type, record.type);
      EXPECT_EQ(seen.record.state, 3);
      EXPECT_EQ(pascalText(seen.record.name), "Spiral tree");
      EXPECT_EQ(seen.record.parent.path(), files.root().path());
      EXPECT_EQ(gIOdata.typeList[0], fourcc("qjKv"));
      continue;
    }
    EXPECT_EQ(seen.command, c.command);
    std::vector<uint8_t> block = c.block;
    block.resize(seen.command == 502 ? kOpcodeFileBlockSize : kOpcodeBlockSize - 4, 0);
    EXPECT_EQ(seen.bytes, block);
  }
}

// 'new ' from outside makes a browser that shows, whatever data comes with
// it: the data that would hide it is the program's own.
TEST_F(AppEvents, NewFromOutsideTakesNoDataAndShowsItsBrowser)
{
  AECommand command;
  std::string why;
  const std::vector<uint8_t> payload = join(le32(fourcc("new ")), counting(12, 1));
  ASSERT_TRUE(AE_decodeOpcode(payload.data(), payload.size(), &command, &why));
  EXPECT_EQ(command.kind, AEDataKind::none);
  EXPECT_EQ(command.command, int32_t(fourcc("new ")));

  gCurDoc = nullptr;
  OpcodeHandler(payload.data(), payload.size());
  auto* browser = static_cast<TWindow*>(gCurDoc);
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->IsVisible());
}

TEST_F(AppEvents, RecordsRoundTripAndDamagedOnesAreRefused)
{
  frefinfos record = sampleRecord("/tmp/a folder/é");
  std::vector<uint8_t> bytes = AE_serializeRecord(record);
  ASSERT_EQ(bytes.size(), 72u + record.parent.path().size());
  frefinfos back;
  ASSERT_TRUE(AE_parseRecord(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.parent.path(), record.parent.path());
  EXPECT_EQ(pascalText(back.name), "Spiral tree");

  std::vector<uint8_t> badName = bytes;
  badName[6] = 64;  // a name longer than its 63 bytes of room
  EXPECT_FALSE(AE_parseRecord(badName.data(), badName.size(), &back));

  // A name cut to its 63 bytes travels whole after the record; a whole name
  // its stored bytes do not stand for is refused.
  const std::string whole = std::string(70, 'w') + ".kovr";
  frefinfos cut = sampleRecord("/tmp");
  frefinfos_setName(&cut, whole);
  std::vector<uint8_t> cutBytes = AE_serializeRecord(cut);
  ASSERT_EQ(cutBytes.size(), 72u + 4 + 2 + whole.size());
  ASSERT_TRUE(AE_parseRecord(cutBytes.data(), cutBytes.size(), &back));
  EXPECT_EQ(pascalText(back.name), std::string(63, 'w'));
  EXPECT_EQ(frefinfos_name(back), whole);
  cutBytes[72 + 4 + 2] = 'x';
  EXPECT_FALSE(AE_parseRecord(cutBytes.data(), cutBytes.size(), &back));
  EXPECT_FALSE(AE_parseRecord(bytes.data(), 71, &back));
  EXPECT_FALSE(AE_parseRecord(nullptr, 0, &back));
}

// An Open of many files shows one, once: the one a turn through them all
// would leave shown (the last tree file, else the last file).
TEST_F(AppEvents, OpenDocumentsShowOneFileOnce)
{
  const std::string sub = files.root().path() + "/sub";
  std::filesystem::create_directories(sub);
  const std::string longName(70, 'n');
  std::vector<std::string> thousand;
  for (int k = 0; k < 1000; ++k) {
    thousand.push_back(sub + "/tree" + std::to_string(1000 + k) + ".kovr");
    std::ofstream(thousand.back()) << "tree";
  }
  for (const std::string& p : {sub + "/a.kv", sub + "/" + longName})
    std::ofstream(p) << "tree";
  struct Case
  {
    const char* what;
    std::vector<std::string> paths;
    std::string shown;  // the one record's name; "" for none
  };
  const std::vector<Case> cases = {
      {"no tree: the last file",
       {sub + "/a.kv", sub + "/missing.kv", sub + "/" + longName, sub},
       std::string(63, 'n')},
      {"the last tree before other files",
       {thousand[3], thousand[7], sub + "/a.kv"},
       "tree1007.kovr"},
      {"a thousand trees", thousand, "tree1999.kovr"},
      {"missing files only", {sub + "/missing.kv", sub + "/gone.kovr"}, ""},
      {"a folder only", {sub}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCommands.clear();
    AEOpenDocument(c.paths);
    if (c.shown.empty()) {
      EXPECT_TRUE(gCommands.empty());
      continue;
    }
    ASSERT_EQ(gCommands.size(), 1u);
    EXPECT_EQ(gCommands[0].command, int32_t(fourcc("ofsr")));
    EXPECT_EQ(pascalText(gCommands[0].record.name), c.shown);
    EXPECT_EQ(gCommands[0].record.parent.path(), sub);
  }
}

// A path longer than the system allows is refused for what it is.
TEST_F(AppEvents, APathTooLongIsSaidSo)
{
  std::string path;
  while (path.size() < 4986)
    path += "/" + std::string(200, 'd');
  KVapp_OpenDocuments({path});
  EXPECT_EQ(gAlertTexts, std::vector<std::string>{Browser_QuotedName(path) +
                                                  " cannot be opened: the name or its path "
                                                  "is too long."});
}

// Missing items of an Open are named in one alert, as many as it holds.
TEST_F(AppEvents, MissingItemsAreNamedInOneAlert)
{
  std::vector<std::string> twenty;
  for (int k = 0; k < 20; ++k)
    twenty.push_back("/nowhere/missing tree " + std::to_string(k) + ".kovr");
  KVapp_OpenDocuments(twenty);
  ASSERT_EQ(gAlertTexts.size(), 1u);
  EXPECT_LE(gAlertTexts[0].size(), 255u);

  const std::string q0 = "\xE2\x80\x9C/a\xE2\x80\x9D", q1 = "\xE2\x80\x9C/b\xE2\x80\x9D",
                    q2 = "\xE2\x80\x9C/c\xE2\x80\x9D";
  struct Case
  {
    std::vector<std::string> paths;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{"/a"}, q0 + " does not exist."},
      {{"/a", "/b"}, q0 + " and " + q1 + " do not exist."},
      {{"/a", "/b", "/c"}, q0 + ", " + q1 + " and " + q2 + " do not exist."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KVapp_MissingText(c.paths), c.text);
  const std::string many = KVapp_MissingText(twenty);
  EXPECT_EQ(many, gAlertTexts[0]);
  EXPECT_EQ(many.rfind("\xE2\x80\x9C/nowhere/missing tree 0.kovr\xE2\x80\x9D, ", 0), 0u);
  EXPECT_NE(many.find(" others do not exist."), std::string::npos);
}

TEST_F(AppEvents, SendersWithoutASiblingFailQuietly)
{
  // A creator nobody owns, with or without a session bus.
  const OSType nobody = fourcc("Zq9!");
  const std::vector<uint8_t> data = le32(fourcc("open"));
  EXPECT_EQ(SendAppOpcode(data.data(), int16_t(data.size()), nobody), -1);
  EXPECT_EQ(SendFAppOpcode(int32_t(fourcc("ofsr")), sampleRecord(files.root().path()), nobody), -1);
  EXPECT_EQ(FindAProcess(fourcc("APPL"), nobody, nullptr), kProcNotFound);
  EXPECT_EQ(OpenApplication(nobody), -1);
  EXPECT_EQ(OpenEfileSelection(sampleRecord(files.root().path()), nobody), -1);
  EXPECT_TRUE(gAlertTexts.empty());
}

TEST(AppEventsData, LiilHoldsTheLengthAndPathAndRefusesPathsThatDoNotFit)
{
  const std::vector<uint8_t> liil = AE_liilData(FileRef::fromPath("/tmp/é.kv"));
  const std::string path = "/tmp/é.kv";
  std::vector<uint8_t> expected = le32(fourcc("liil"));
  expected.push_back(uint8_t(path.size()));
  expected.push_back(0);
  expected.insert(expected.end(), path.begin(), path.end());
  EXPECT_EQ(liil, expected);
  EXPECT_TRUE(AE_liilData(FileRef::fromPath("/" + std::string(400, 'x'))).empty());
}

// ---- On a session bus ---------------------------------------------------------

std::vector<std::vector<uint8_t>> gReceived;

void recordAction(const uint8_t* data, size_t length, void*)
{
  gReceived.emplace_back(data, data + length);
}

// Runs the main context until `count` actions arrived or two seconds passed.
void waitForActions(size_t count)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (gReceived.size() < count && std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(AppEventsBus, SendersReachARunningSiblingsActions)
{
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "no session bus (the dbus check runs this under dbus-run-session)";
  // This process stands in for the tree editor.
  ASSERT_EQ(kvipc::start(kTreeEditorCreator, {}, nullptr, nullptr), kvipc::Role::primary);
  kvipc::acceptRequests();
  ASSERT_TRUE(kvipc::addAction("opcd", true, recordAction, nullptr));
  ASSERT_TRUE(kvipc::addAction("opcf", true, recordAction, nullptr));
  gReceived.clear();

  const std::vector<uint8_t> data = join(le32(fourcc("open")), counting(6));
  EXPECT_EQ(SendAppOpcode(data.data(), int16_t(data.size()), kTreeEditorCreator), 0);
  frefinfos record = sampleRecord("/tmp");
  EXPECT_EQ(SendFAppOpcode(int32_t(fourcc("ofsr")), record, kTreeEditorCreator), 0);
  waitForActions(2);
  // The sibling's process is found, with its program.
  FileRef program;
  EXPECT_EQ(FindAProcess(fourcc("APPL"), kTreeEditorCreator, &program), 0);
  EXPECT_EQ(program.path(), std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(FindAProcess(fourcc("FNDR"), kTreeEditorCreator, nullptr), kProcNotFound);
  kvipc::stop();

  ASSERT_EQ(gReceived.size(), 2u);
  EXPECT_EQ(gReceived[0], data);
  EXPECT_EQ(gReceived[1], join(le32(fourcc("ofsr")), AE_serializeRecord(record)));
}

}  // namespace

}  // namespace appevents_test
