#include "app/appevents.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/browserlooks.h"
#include "app/dispatch.h"
#include "app/filerefs.h"
#include "app/maindoc.h"
#include "app/startup.h"
#include "document/treefile.h"
#include "foundation/appshell.h"
#include "foundation/filerefs.h"
#include "foundation/iodata.h"
#include "platform/ipc.h"
#include "ui/registry.h"

namespace {

constexpr size_t kOpcodeSize = 4;
constexpr size_t kRecordFixedSize = 4 + 1 + 1 + 64 + 2;
constexpr int16_t kOpenBrowserCommand = 501;
constexpr int16_t kFileBlockCommand = 502;
constexpr OSErr kNotSent = -1;

void put16(std::vector<uint8_t>& out, uint16_t v)
{
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(uint8_t(v >> shift));
}

uint16_t get16(const uint8_t* p)
{
  return uint16_t(p[0] | (p[1] << 8));
}

uint32_t get32(const uint8_t* p)
{
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The record's type becomes the first type of the file layer's list, as the
// open dialog leaves it, before the browser is asked to show the file.
void sendShowFile(frefinfos* record)
{
  gIOdata.typeList[0] = record->type;
  if (gIOdata.typeCount < 1)
    gIOdata.typeCount = 1;
  DoGeneralCommand(int32_t(fourcc("ofsr")), record);
}

// A payload that cannot be decoded is refused: noted on standard error, the
// program goes on.
void refuse(const char* action, const std::string& why)
{
  std::fprintf(stderr, "kovrelin-browser: '%s' message refused: %s\n", action, why.c_str());
}

// Reads the whole name that may follow a record (u16 length n > 0, n bytes):
// the bytes it takes (0 when none follows), or -1 when it is not sound.
int wholeNameAfter(const uint8_t* data, size_t length, frefinfos* record, std::string* why)
{
  if (length < 2 || get16(data) == 0)
    return 0;
  const size_t n = get16(data);
  if (n > 255 || 2 + n > length) {
    *why = "the record's whole name of " + std::to_string(n) + " bytes does not fit";
    return -1;
  }
  const std::string whole(reinterpret_cast<const char*>(data + 2), n);
  const std::string stored(reinterpret_cast<const char*>(record->name + 1), record->name[0]);
  if (whole.find_first_of(std::string("/\0", 2)) != std::string::npos ||
      !StoredNameStandsFor(stored, whole)) {
    *why = "the record's whole name is not a name its stored name stands for";
    return -1;
  }
  record->wholeName = whole;
  return int(2 + n);
}

// Reads one record from the start of the bytes: the bytes it takes, or 0
// when they hold no whole, sound record (why says what is wrong).
size_t readRecord(const uint8_t* data, size_t length, frefinfos* out, std::string* why)
{
  if (!data || length < kRecordFixedSize) {
    *why = "a file record needs at least " + std::to_string(kRecordFixedSize) + " bytes, " +
           std::to_string(length) + " came";
    return 0;
  }
  if (data[6] > 63) {
    *why = "the record's name length " + std::to_string(data[6]) + " is more than 63";
    return 0;
  }
  const size_t pathLength = get16(data + 70);
  if (kRecordFixedSize + pathLength > length) {
    *why = "the record's folder of " + std::to_string(pathLength) + " bytes runs past its end";
    return 0;
  }
  const std::string path(reinterpret_cast<const char*>(data + kRecordFixedSize), pathLength);
  if (!path.empty() && (path[0] != '/' || path.find('\0') != std::string::npos)) {
    *why = "the record's folder is not an absolute path";
    return 0;
  }
  frefinfos record;
  record.type = get32(data);
  record.state = data[4];
  record.isFolder = data[5];
  std::memcpy(record.name, data + 6, size_t(data[6]) + 1);
  record.parent = FileRef::fromPath(path);
  const size_t used = kRecordFixedSize + pathLength;
  const int whole = wholeNameAfter(data + used, length - used, &record, why);
  if (whole < 0)
    return 0;
  *out = record;
  return used + size_t(whole);
}

bool allZero(const uint8_t* data, size_t length)
{
  return std::all_of(data, data + length, [](uint8_t b) { return b == 0; });
}

// Messages of other programs run as commands do: held while another
// handler runs (see App_HoldNestedCommand), with a copy of their bytes.
void onOpcode(const uint8_t* data, size_t length, void*)
{
  std::vector<uint8_t> bytes(data, data + length);
  if (!App_HoldNestedCommand([bytes] { OpcodeHandler(bytes.data(), bytes.size()); }))
    OpcodeHandler(data, length);
}

void onOpcodeFile(const uint8_t* data, size_t length, void*)
{
  std::vector<uint8_t> bytes(data, data + length);
  if (!App_HoldNestedCommand([bytes] { OpcodeFileHandler(bytes.data(), bytes.size()); }))
    OpcodeFileHandler(data, length);
}

void onQuit(const uint8_t*, size_t, void*)
{
  HandleQuitApp();
}

void onPreferences(const uint8_t*, size_t, void*)
{
  HandleAppPrefs();
}

void onOpenDocuments(const std::vector<std::string>& paths, void*)
{
  if (!App_HoldNestedCommand([paths] { HandleOpenDoc(paths); }))
    HandleOpenDoc(paths);
}

// Sends the payload to the sibling's action when the sibling runs.
OSErr sendToSibling(OSType eventClass, std::vector<uint8_t> payload, OSType creator)
{
  AppleEvent event;
  MakeAppleEvent(eventClass, &event, creator);
  event.data = std::move(payload);
  return SendAppleEvent(event);
}

std::string fourccText(OSType code)
{
  return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

}  // namespace

std::vector<uint8_t> AE_serializeRecord(const frefinfos& record)
{
  std::vector<uint8_t> out;
  put32(out, record.type);
  out.push_back(record.state);
  out.push_back(record.isFolder);
  const size_t nameLength = std::min<size_t>(record.name[0], 63);
  out.push_back(uint8_t(nameLength));
  out.insert(out.end(), record.name + 1, record.name + 1 + nameLength);
  out.resize(out.size() + 63 - nameLength, 0);
  const std::string parent = record.parent.path();
  const size_t pathLength = std::min<size_t>(parent.size(), 0xFFFF);
  put16(out, uint16_t(pathLength));
  out.insert(out.end(), parent.begin(), parent.begin() + std::ptrdiff_t(pathLength));
  // A name cut to its 63 bytes is followed by the whole name.
  const std::string whole = frefinfos_name(record);
  if (whole.size() > nameLength && whole.size() <= 255) {
    put16(out, uint16_t(whole.size()));
    out.insert(out.end(), whole.begin(), whole.end());
  }
  return out;
}

bool AE_parseRecord(const uint8_t* data, size_t length, frefinfos* out)
{
  std::string why;
  frefinfos record;
  if (readRecord(data, length, &record, &why) != length || length == 0)
    return false;
  *out = record;
  return true;
}

AEDataKind AE_opcodeDataKind(int32_t opcode)
{
  if (opcode == int32_t(fourcc("ofsr")))
    return AEDataKind::record;
  if (opcode == int32_t(fourcc("new ")))
    return AEDataKind::none;
  return AEDataKind::bytes;
}

bool AE_decodeOpcode(const uint8_t* data, size_t length, AECommand* out, std::string* why)
{
  if (!data || length < kOpcodeSize) {
    *why = "fewer than 4 bytes, no opcode";
    return false;
  }
  AECommand command;
  command.command = int32_t(get32(data));
  command.kind = AE_opcodeDataKind(command.command);
  const uint8_t* rest = data + kOpcodeSize;
  const size_t restLength = std::min(length, kOpcodeBlockSize) - kOpcodeSize;
  if (command.kind == AEDataKind::bytes) {
    command.bytes.assign(kOpcodeBlockSize - kOpcodeSize, 0);
    std::memcpy(command.bytes.data(), rest, restLength);
  } else if (command.kind == AEDataKind::record) {
    // The record fills the data; zero bytes may pad it to the block's size.
    const size_t used = readRecord(rest, restLength, &command.record, why);
    if (used == 0)
      return false;
    if (!allZero(rest + used, restLength - used)) {
      *why = "bytes other than zero follow the file record";
      return false;
    }
  }
  *out = std::move(command);
  return true;
}

bool AE_decodeOpcodeFile(const uint8_t* data, size_t length, AECommand* out, std::string* why)
{
  if (!data || length < kOpcodeSize) {
    *why = "fewer than 4 bytes, no opcode";
    return false;
  }
  AECommand command;
  if (AE_parseRecord(data + kOpcodeSize, length - kOpcodeSize, &command.record)) {
    command.command = int32_t(fourcc("ofsr"));
    command.kind = AEDataKind::record;
  } else if (length >= kOpcodeFileBlockSize) {
    command.command = kFileBlockCommand;
    command.kind = AEDataKind::bytes;
    command.bytes.assign(data, data + kOpcodeFileBlockSize);
  } else {
    *why = "neither a whole file record nor a block of " + std::to_string(kOpcodeFileBlockSize) +
           " bytes (" + std::to_string(length) + " bytes)";
    return false;
  }
  *out = std::move(command);
  return true;
}

void AE_runCommand(AECommand& command)
{
  switch (command.kind) {
    case AEDataKind::record:
      sendShowFile(&command.record);
      return;
    case AEDataKind::bytes:
      DoGeneralCommand(command.command, command.bytes.data());
      return;
    case AEDataKind::none:
      DoGeneralCommand(command.command, nullptr);
      return;
  }
}

namespace {

using Decoder = bool (*)(const uint8_t*, size_t, AECommand*, std::string*);

// Runs the message's command once its bytes are decoded; refuses it else.
int16_t runDecoded(const char* action, Decoder decode, const uint8_t* data, size_t length)
{
  AECommand command;
  std::string why;
  if (decode(data, length, &command, &why))
    AE_runCommand(command);
  else
    refuse(action, why);
  return 0;
}

}  // namespace

int16_t OpcodeHandler(const uint8_t* data, size_t length)
{
  return runDecoded("opcd", AE_decodeOpcode, data, length);
}

int16_t OpcodeFileHandler(const uint8_t* data, size_t length)
{
  return runDecoded("opcf", AE_decodeOpcodeFile, data, length);
}

namespace {

// An item named to be shown, as the browser's reader found it: a folder
// (shown by the start-up's own request handler), or a file, with its
// record when it is there.
struct NamedFile
{
  bool folder = false;
  bool found = false;
  frefinfos record;

  bool IsTree() const { return found && record.type == kTreeFileType; }
};

NamedFile lookAtNamed(const FileRef& file)
{
  NamedFile named;
  named.folder = kvfs::isFolder(file);
  named.found = !named.folder && App_FSSpec2frefinfos(file, &named.record);
  return named;
}

void showFile(std::vector<NamedFile> named, BrowserRequest request)
{
  // Showing each file in turn would leave the last one shown: only that one
  // is shown, once. A tree file is preferred to any other kind; a missing
  // file is named by the start-up's alert.
  bool anyFile = false;
  const NamedFile* shown = nullptr;
  for (const NamedFile& file : named) {
    anyFile = anyFile || !file.folder;
    if (file.found && (file.IsTree() || !shown || !shown->IsTree()))
      shown = &file;
  }
  // The last window closed while the files were looked at: the program
  // ends, and opens none for them.
  if (!anyFile || kvui::isApplicationLoopEnding())
    return;
  DoGeneralCommand(kOpenBrowserCommand, nullptr);
  const auto* browser = dynamic_cast<const IB_MainDoc*>(gCurDoc);
  if (!shown || (browser && !browser->Wants(request)))
    return;
  // The browser's 'ofsr' answers the request of the look.
  const BrowserAnswerInHand answering(request);
  frefinfos record = shown->record;
  sendShowFile(&record);
}

}  // namespace

int16_t AEOpenDocument(const std::vector<std::string>& paths)
{
  // Looked at on the browser's reader, each item on the lanes of its own
  // disk: a file on a slow disk never holds the window. Numbered as asked:
  // a look answered after a later one's is dropped.
  std::vector<FileRef> items;
  for (const std::string& path : paths)
    items.push_back(FileRef::fromPath(path));
  Browser_LookAtEach<NamedFile>(Browser_NewRequest(), items, lookAtNamed, showFile);
  return 0;
}

int16_t HandleQuitApp()
{
  DoGeneralCommand(int32_t(fourcc("quit")), nullptr);
  return 0;
}

int16_t HandleAppPrefs()
{
  DoGeneralCommand(int32_t(fourcc("pref")), nullptr);
  return 0;
}

int16_t HandleOpenDoc(const std::vector<std::string>& paths)
{
  if (paths.empty()) {
    KVapp_PresentBrowser();
    return 0;
  }
  KVapp_OpenDocuments(paths);
  return AEOpenDocument(paths);
}

void installAEHandlers()
{
  kvipc::addAction("opcd", true, onOpcode, nullptr);
  kvipc::addAction("opcf", true, onOpcodeFile, nullptr);
  kvipc::addAction("quit", false, onQuit, nullptr);
  kvipc::addAction("pref", false, onPreferences, nullptr);
  kvipc::setOpenHandler(onOpenDocuments, nullptr);
}

OSErr MakeAppleEvent(OSType eventClass, AppleEvent* event, OSType creator)
{
  event->target = kvipc::applicationId(creator);
  event->action = fourccText(eventClass);
  event->data.clear();
  return 0;
}

OSErr SendAppleEvent(const AppleEvent& event)
{
  if (!kvipc::nameHasOwner(event.target))
    return kNotSent;
  return kvipc::activateRemoteAction(event.target, event.action, event.data.data(),
                                     event.data.size(), true)
             ? 0
             : kNotSent;
}

OSErr FindAProcess(OSType type, OSType creator, FileRef* app)
{
  if (type != fourcc("APPL"))
    return kProcNotFound;
  const uint32_t pid = kvipc::nameOwnerProcess(kvipc::applicationId(creator));
  if (pid == 0)
    return kProcNotFound;
  if (app) {
    std::error_code error;
    const auto program =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    *app = error ? FileRef{} : FileRef::fromPath(program.string());
  }
  return 0;
}

OSErr SendAppOpcode(const void* data, int16_t length, OSType creator)
{
  if (!data || length < 0)
    return kNotSent;
  const auto* bytes = static_cast<const uint8_t*>(data);
  return sendToSibling(fourcc("opcd"), std::vector<uint8_t>(bytes, bytes + length), creator);
}

OSErr SendFAppOpcode(int32_t opcode, const frefinfos& record, OSType creator)
{
  const std::vector<uint8_t> serialised = AE_serializeRecord(record);
  std::vector<uint8_t> payload;
  payload.reserve(4 + serialised.size());
  put32(payload, uint32_t(opcode));
  payload.insert(payload.end(), serialised.begin(), serialised.end());
  return sendToSibling(fourcc("opcf"), std::move(payload), creator);
}

OSErr OpenApplication(OSType creator)
{
  if (FindAProcess(fourcc("APPL"), creator, nullptr) != 0)
    return kNotSent;
  std::string message;
  const int error = kvipc::activateApplication(kvipc::applicationId(creator), &message);
  if (error == 0)
    return 0;
  const unsigned char empty[1] = {0};
  reportText(empty, error);
  return OSErr(error == 0 ? kNotSent : error);
}

OSErr OpenEfileSelection(const frefinfos& record, OSType creator)
{
  const OSErr opened = OpenApplication(creator);
  if (opened != 0)
    return opened;
  return SendFAppOpcode(int32_t(fourcc("ofsr")), record, creator);
}

OSErr OpenSelection(const FileRef& file, OSType creator)
{
  const OSErr opened = OpenApplication(creator);
  if (opened != 0)
    FinderOpenFile(file);
  frefinfos record;
  if (App_FSSpec2frefinfos(file, &record))
    SendFAppOpcode(int32_t(fourcc("ofsr")), record, creator);
  return opened;
}

std::vector<uint8_t> AE_liilData(const FileRef& file)
{
  std::vector<uint8_t> out;
  put32(out, fourcc("liil"));
  const std::string path = file.path();
  if (path.size() > kOpcodeBlockSize - kOpcodeSize - 2)
    return {};
  put16(out, uint16_t(path.size()));
  out.insert(out.end(), path.begin(), path.end());
  return out;
}

OSErr FinderOpenFile(const FileRef& file)
{
  return kvipc::launchDefaultForUri(kvipc::fileUri(file.path())) ? 0 : kNotSent;
}

OSErr LaunchFinder()
{
  const char* home = std::getenv("HOME");
  return kvipc::launchDefaultForUri(kvipc::fileUri(home && *home ? home : "/")) ? 0 : kNotSent;
}
