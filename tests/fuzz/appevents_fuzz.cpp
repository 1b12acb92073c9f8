// Fuzz target for the messages other programs send over D-Bus: the first
// byte picks the action, the rest is its payload.
//   0: "opcd" (an opcode and its data), 1: "opcf" (an opcode and a file
//   record), 2: "open" (addresses, one a line, as GIO hands them over).
// A stand-in browser receives the commands and reads every byte of their
// data as the program's commands read it: a file record's name and folder,
// or the whole block of plain bytes. A command must never receive data the
// decoder did not make, and an Open names its missing files in one alert's
// room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/appevents.h"
#include "app/startup.h"
#include "foundation/appshell.h"
#include "platform/ipc.h"
#include "ui/edoc.h"
#include "ui/registry.h"

namespace {

// Commands the application handles itself (a new browser, the about box,
// quitting, stopping the sound): they open windows, wait or end the
// program, so only their decoded data is checked here.
bool applicationCommand(int32_t command)
{
  for (OSType code : {fourcc("new "), fourcc("abou"), fourcc("quit"), fourcc("StoP")})
    if (command == int32_t(code))
      return true;
  return command == 501;
}

volatile uint32_t gSink;

// Reads all of the data as the command's reader would.
void touch(const uint8_t* bytes, size_t n)
{
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i)
    sum += bytes[i];
  gSink = sum;
}

int16_t standInBrowser(Edoc*, int32_t command, void* data)
{
  if (!data)
    return 0;
  if (command == int32_t(fourcc("ofsr"))) {
    const auto* record = static_cast<const frefinfos*>(data);
    if (record->name[0] > 63)
      std::abort();  // a record the decoder cannot have made
    const std::string path = record->parent.path();
    touch(reinterpret_cast<const uint8_t*>(path.data()), path.size());
    touch(record->name, size_t(record->name[0]) + 1);
    return 0;
  }
  touch(static_cast<const uint8_t*>(data),
        command == 502 ? kOpcodeFileBlockSize : kOpcodeBlockSize - 4);
  return 0;
}

Edoc& browser()
{
  static Edoc doc;
  doc.callback = standInBrowser;
  return doc;
}

void message(bool file, const uint8_t* data, size_t size)
{
  AECommand command;
  std::string why;
  const bool decoded = file ? AE_decodeOpcodeFile(data, size, &command, &why)
                            : AE_decodeOpcode(data, size, &command, &why);
  if (!decoded) {
    if (why.empty())
      std::abort();  // refused without a reason
    return;
  }
  if (command.kind == AEDataKind::record && command.command != int32_t(fourcc("ofsr")))
    std::abort();  // a record reaches 'ofsr' only
  if (command.command == int32_t(fourcc("new ")) && command.kind != AEDataKind::none)
    std::abort();  // 'new ' takes no data from outside
  if (!applicationCommand(command.command))
    AE_runCommand(command);
}

void open(const uint8_t* data, size_t size)
{
  std::vector<std::string> uris(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      uris.emplace_back();
    else
      uris.back() += char(data[i]);
  }
  const std::vector<std::string> paths = kvipc::pathsOfUris(uris);
  AEOpenDocument(paths);
  std::vector<std::string> missing;
  for (const std::string& path : paths)
    if (!kvfs::exists(FileRef::fromPath(path)))
      missing.push_back(path);
  if (!missing.empty() && KVapp_MissingText(missing).size() > 255)
    std::abort();  // the alert would cut its own sentence
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  gCurDoc = &browser();
  switch (data[0] % 3) {
    case 0:
      message(false, data + 1, size - 1);
      break;
    case 1:
      message(true, data + 1, size - 1);
      break;
    default:
      open(data + 1, size - 1);
      break;
  }
  return 0;
}
