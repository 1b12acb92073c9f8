// Renders a document with the render driver, as full-size renders do (the
// view fitted to the picture at scale 1), and writes the picture in the type
// OUT's extension names: ".pam" a PAM file (P7, TUPLTYPE RGB_ALPHA: red,
// green, blue, then the flag byte); ".png" PNG drawn through the program's
// bitmap context into a cairo image surface, as a window shows it; the other
// still types of the picture export (".tif" or ".tiff" TIFF, ".pct" PICT,
// ".pdf" a one-page PDF, ".jpg" or ".jpeg" JPEG, ".bmp" BMP) through the
// export of image files, bottom-up flag cleared first as the engine does. A
// name with any other extension is refused (status 2). Every file is
// written as the program writes one: a new file takes OUT's name, its
// folder walked (a link on the way, OUT's own too, followed only where
// this user or root made it); a file it cannot write is named on standard
// error with the reason ("render_tree: cannot write OUT: it is reached
// through another user's link").
//
// Usage: render_tree TREEFILE OUT W H [THREADS] [--aa] [--time] [--frame F]
//                   [--resources DIR] [--export]
//   TREEFILE  a tree file, read with arb_READ as the browser reads one (its
//             permutation, palette and octave count included), or `builtin`
//             or `builtin:N`, a built-in test tree:
//             0  the default tree: one " Ax+By+C"
//             1  " Sin x * Sin y" into " x+A", a logarithmic colour function
//             2  " Fractal noise" and " Ripples" into " Interpolate", shaded
//                as relief with the geographic colour function
//             3  " Random Cones " and " Hexagons" into " Max(x,x*A+y) " with
//                the global shade
//             `member:CODE:ID[:A:B:C]` is a one-member tree: member ID of the
//             family with catalog code CODE at its defaults, or at A, B, C;
//             an f33 member (code 8) is fed x and y, then on inputs 3 and 4
//             z = (y + pi)/(2 pi) and w = (x + pi)/(2 pi) by two f21
//             " Ax+By+C" components
//   THREADS   processors to render on (default: all; 1 renders on one thread)
//   --aa      2 x 2 anti-aliasing
//   --time    prints `render_ms <milliseconds>` on standard error: the time
//             of the render alone, without loading the tree or writing
//   --frame F starts the tree's animation in its own mode and renders frame F
//             (0 to the animation's length in frames)
//   --export  writes OUT through the program's picture export instead
//             (Kovrelin_RenderToFile: always anti-aliased; the still type
//             that OUT's extension names; an alpha channel when the output
//             component has one and the type keeps it); a ".pam" name,
//             which the export has no type for, gets the export's render
//             written as PAM;
//             a file it cannot write is named on standard error with the
//             reason its write met ("render_tree: cannot export OUT: the
//             file is read-only")
//   --resources DIR  the folder of the default picture that stands in for
//             missing picture inputs (a tree's inputs are looked for beside it)
//   --octaves N  sets the document's octave count to N (0..32767) in memory,
//             past what the tree file reader accepts
// `render_tree --each` runs every line of standard input as the arguments
// of one run (see kvtool::mainOrEach).
// Exit status 0 on success, 1 when the tree file cannot be read or the render
// failed or was aborted, 2 for bad arguments (a number out of range is named:
// "width 0: must be 1 to 32767") or an output name of no type.
#include <algorithm>
#include <bit>
#include <cairo.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "document/animation.h"
#include "document/campath.h"
#include "document/engineapi.h"
#include "document/inputslots.h"
#include "document/startworld.h"
#include "document/treefile.h"
#include "engine/catalog.h"
#include "engine/colorfuncs.h"
#include "engine/render.h"
#include "engine/tables.h"
#include "engine/treemanage.h"
#include "engine/world.h"
#include "foundation/appshell.h"
#include "foundation/pstrings.h"
#include "imaging/qzbitmaps.h"
#include "imaging/qzimages.h"
#include "platform/replace.h"
#include "tests/support/filerecord.h"
#include "tests/tools/toolargs.h"

namespace {

struct Arguments
{
  std::string tree;
  std::string out;
  int width = 0;
  int height = 0;
  int threads = 0;
  bool antiAlias = false;
  bool time = false;
  bool animate = false;
  bool exportFile = false;
  double frame = 0;
  std::string resources;
  int octaves = -1;  // -1: the tree's own
};

constexpr kvtool::Usage kUsage{
    "render_tree",
    "usage: render_tree TREEFILE OUT W H [THREADS] [--aa] [--time] [--frame F]"
    " [--resources DIR] [--octaves N] [--export]\n"};

// The largest picture side: the offscreen buffers' 16-bit bounds.
constexpr long kMaxSide = 32767;

bool parseInt(const char* text, const char* what, long low, long high, int& out, std::string* why)
{
  long v = 0;
  if (!kvtool::parseLong(text, what, low, high, &v, why))
    return false;
  out = int(v);
  return true;
}

// The value after option argv[i], or null (with the reason) when none follows.
const char* optionValue(int argc, char** argv, int i, std::string* why)
{
  if (i + 1 < argc && !kvtool::isOption(argv[i + 1]))
    return argv[i + 1];
  *why = std::string(argv[i]) + " needs a value";
  return nullptr;
}

bool parseArguments(int argc, char** argv, Arguments& a, std::string* why)
{
  if (argc < 5) {
    *why = "TREEFILE OUT W H are needed";
    return false;
  }
  a.tree = argv[1];
  a.out = argv[2];
  if (!parseInt(argv[3], "width", 1, kMaxSide, a.width, why) ||
      !parseInt(argv[4], "height", 1, kMaxSide, a.height, why))
    return false;
  a.threads = KV_processorCount();
  for (int i = 5; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takesValue = arg == "--frame" || arg == "--resources" || arg == "--octaves";
    const char* value = takesValue ? optionValue(argc, argv, i, why) : nullptr;
    if (takesValue && value == nullptr)
      return false;
    i += takesValue ? 1 : 0;
    bool ok = true;
    if (arg == "--aa")
      a.antiAlias = true;
    else if (arg == "--time")
      a.time = true;
    else if (arg == "--export")
      a.exportFile = true;
    else if (arg == "--frame") {
      // Held to the tree's own animation length once the tree is read.
      ok = kvtool::parseDouble(value, "frame", 0, INT32_MAX, &a.frame, why);
      a.animate = true;
    } else if (arg == "--resources")
      a.resources = value;
    else if (arg == "--octaves")
      ok = parseInt(value, "octaves", 0, 32767, a.octaves, why);
    else
      ok = parseInt(argv[i], "threads", 1, 1024, a.threads, why);
    if (!ok)
      return false;
  }
  return true;
}

// Appends member (family, id) at `level`, fed on its inputs 1, 2, ... by
// output 1 of the components in the given slots.
gfunc* addComponent(sfuncSystem* doc, uint16_t family, int16_t id, uint8_t level,
                    std::initializer_list<int> sourceSlots = {})
{
  smalltree& tree = doc->tree;
  const int slot = tree.count++;
  gfunc* g = &tree.funcs[slot];
  g->index = int16_t(slot);
  g->level = level;
  setFunc(g, int16_t(family), id, kBindDefaults);
  int input = 0;
  for (int s : sourceSlots) {
    g->sources[input] = &tree.funcs[s];
    g->inlets[input].source = kSourceOutput1;
    ++input;
  }
  if (level > tree.rootLevel)
    tree.rootLevel = level;
  return g;
}

// Two level-0 members of f21 feeding a third.
void makeBlend(sfuncSystem* doc, int16_t first, int16_t second, int16_t blend)
{
  addComponent(doc, kFamily21, first, 0);
  addComponent(doc, kFamily21, second, 0);
  addComponent(doc, kFamily21, blend, 1, {0, 1});
}

// A built-in tree in place of the start-up world's one " Ax+By+C".
bool buildTree(sfuncSystem* doc, int number)
{
  arb_Clear(doc, true, true);
  switch (number) {
    case 0:
      arb_presetinit(doc, kFamily21, 0);
      return true;
    case 1:
      addComponent(doc, kFamily21, 5, 0);
      addComponent(doc, kFamily11, 20, 1, {0});
      arb_ServiceChanges(doc, false);
      arb_setColorfunc(doc, 3, true);
      return true;
    case 2:
      makeBlend(doc, 12, 15, 44);
      arb_ServiceChanges(doc, false);
      arb_setColorfunc(doc, kColorFuncGeographic, true);
      return true;
    case 3:
      makeBlend(doc, 18, 35, 58);
      arb_ServiceChanges(doc, false);
      arb_setColorfunc(doc, 12, true);
      doc->globalShade = 1;
      return true;
    default:
      return false;
  }
}

bool treeNumber(const std::string& name, int& number)
{
  if (name == "builtin") {
    number = 0;
    return true;
  }
  const std::string prefix = "builtin:";
  if (name.compare(0, prefix.size(), prefix) != 0)
    return false;
  std::string why;  // the caller names the tree
  return parseInt(name.c_str() + prefix.size(), "built-in tree", 0, 99, number, &why);
}

bool isBuiltinName(const std::string& name)
{
  return name.compare(0, 7, "builtin") == 0 && (name.size() == 7 || name[7] == ':');
}

// What a failed read says, by arb_READ's result.
const char* readFailure(int16_t result)
{
  switch (result) {
    case kTreeReadCannotOpen:
      return "cannot be opened";
    case kTreeReadUnsupported:
      return "is a tree file of a version that cannot be read";
    default:
      return "is not a readable tree file";
  }
}

// Reads the tree file into the document, tables included. On failure prints
// why on standard error and returns false.
bool readTreeFile(sfuncSystem* doc, const std::string& path)
{
  KVfileProblem problem;
  const int16_t result = arb_READ(doc, FileRef::fromPath(path), true, true, nullptr, &problem);
  if (result == kTreeReadOK)
    return true;
  std::fprintf(stderr, "render_tree: %s %s", path.c_str(), readFailure(result));
  if (problem)
    std::fprintf(stderr, " (%s at byte %zu)", problem.what, problem.offset);
  std::fprintf(stderr, "\n");
  return false;
}

// Families whose one-member trees get inputs 3 and 4 as their contact sheet
// feeds them: z = (y + pi)/(2 pi) rising up the view and w = (x + pi)/(2 pi)
// rising to the right, each from an f21 " Ax+By+C" at level 0.
constexpr int16_t kRampFedFamilies[] = {kFamily33};

bool rampFed(int code)
{
  for (int16_t f : kRampFedFamilies)
    if (f == code)
      return true;
  return false;
}

// Member (code, id) at level 1, its inputs 1 and 2 the master x and y, its
// inputs 3 and 4 the z and w ramps.
gfunc* addRampFedMember(sfuncSystem* doc, int16_t code, int16_t id)
{
  constexpr double kInvTwoPi = 0.15915494309189535;  // 1 / (2 pi)
  gfunc* z = addComponent(doc, kFamily21, 0, 0);
  z->A = 0;
  z->B = kInvTwoPi;
  z->C = 0.5;
  gfunc* w = addComponent(doc, kFamily21, 0, 0);
  w->A = kInvTwoPi;
  w->B = 0;
  w->C = 0.5;
  gfunc* g = addComponent(doc, uint16_t(code), id, 1);
  for (int k = 2; k < 4; ++k) {
    g->sources[k] = &doc->tree.funcs[k - 2];
    g->inlets[k].source = kSourceOutput1;
  }
  arb_ServiceChanges(doc, false);
  return g;
}

// A one-member tree from "member:CODE:ID[:A:B:C]"; false when the name does
// not parse or names no family.
bool buildMemberTree(sfuncSystem* doc, const std::string& name)
{
  int code = 0, id = 0, idEnd = 0, paramsEnd = 0;
  double p[3];
  const int fields = std::sscanf(name.c_str(), "member:%d:%d%n:%lf:%lf:%lf%n", &code, &id, &idEnd,
                                 &p[0], &p[1], &p[2], &paramsEnd);
  const size_t end = size_t(fields == 5 ? paramsEnd : idEnd);
  if ((fields != 2 && fields != 5) || end != name.size() || code < 0 || code > 0xFFFF ||
      KV_familyInfo(uint16_t(code)) == nullptr || id < 0 || id > 127)
    return false;
  arb_presetinit(doc, int16_t(code), int16_t(id));
  gfunc* g = &doc->tree.funcs[0];
  if (rampFed(code)) {
    doc->tree.count = 0;
    g = addRampFedMember(doc, int16_t(code), int16_t(id));
  }
  if (fields == 5) {
    g->A = p[0];
    g->B = p[1];
    g->C = p[2];
  }
  return true;
}

// Fills the document with the built-in tree, the one-member tree or the tree
// file that the argument names. Returns 0, or the exit status of the failure
// (reported).
int loadTree(sfuncSystem* doc, const std::string& name)
{
  if (name.compare(0, 7, "member:") == 0) {
    if (buildMemberTree(doc, name))
      return 0;
    std::fprintf(stderr, "render_tree: no member %s\n", name.c_str());
    return 2;
  }
  if (!isBuiltinName(name))
    return readTreeFile(doc, name) ? 0 : 1;
  int number = 0;
  if (!treeNumber(name, number) || !buildTree(doc, number)) {
    std::fprintf(stderr, "render_tree: no built-in tree %s\n", name.c_str());
    return 2;
  }
  return 0;
}

bool endsWith(const std::string& s, const std::string& suffix)
{
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Writes the bytes as the file OUT as every write of the program does (the
// folder walked, a link followed only where this user or root made it, a
// new file taking the name); says why not on standard error.
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
  const OSErr err = kvfs::replaceFileContents(FileRef::fromPath(path), bytes.data(), bytes.size());
  if (err != 0)
    std::fprintf(stderr, "render_tree: cannot write %s: %s\n", path.c_str(),
                 kvfs::replaceFailureText(err).c_str());
  return err == 0;
}

// Draws the rendered buffer 1:1 through a context on a port over a cairo
// image surface, as a window draws a render, and saves the surface as PNG.
bool writePng(const std::string& path, AccessPix& access)
{
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, access.width, access.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_surface_flush(surface);
  const OSType native =
      std::endian::native == std::endian::little ? kPixelFormatBGRA : kPixelFormatARGB;
  const Rect bounds{0, 0, int16_t(access.height), int16_t(access.width)};
  CGrafPtr port = NewPixelPort(cairo_image_surface_get_data(surface),
                               cairo_image_surface_get_stride(surface), bounds, 32, native);
  CGContextRef ctx = port ? QZ_OpenContext(port) : nullptr;
  bool drawn = ctx != nullptr;
  if (drawn) {
    QZ_CopyBitsToContext(ctx, &access, nullptr, bounds);
    QZ_CloseContext(ctx, port);
  }
  if (port)
    DisposePixelPort(port);
  cairo_surface_mark_dirty(surface);
  std::vector<uint8_t> bytes;
  const auto append = [](void* to, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(to);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
  };
  const bool encoded =
      drawn && cairo_surface_write_to_png_stream(surface, append, &bytes) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!encoded)
    std::fprintf(stderr, "render_tree: cannot write %s: the picture could not be drawn\n",
                 path.c_str());
  return encoded && writeFileBytes(path, bytes);
}

bool writePam(const std::string& path, const AccessPix& access)
{
  char head[128];
  const int headSize =
      std::snprintf(head, sizeof head,
                    "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                    access.width, access.height);
  std::vector<uint8_t> bytes(head, head + headSize);
  bytes.reserve(bytes.size() + size_t(access.width) * size_t(access.height) * 4);
  // Flag, red, green, blue become red, green, blue, alpha.
  for (int y = 0; y < access.height; ++y) {
    const uint8_t* p = access.base + int64_t(y) * access.rowBytes;
    for (int x = 0; x < access.width; ++x, p += 4)
      bytes.insert(bytes.end(), {p[1], p[2], p[3], p[0]});
  }
  return writeFileBytes(path, bytes);
}

// Writes the render as OUT's name says: PAM for ".pam", PNG drawn as a
// window draws it for ".png", every other still type through QZ_ExportBits
// (bottom-up flag cleared first, as the engine does). False when it could
// not be written.
bool writePicture(const std::string& path, AccessPix& access)
{
  if (endsWith(path, ".pam"))
    return writePam(path, access);
  const OSType type = QZ_StillTypeOfName(path);
  if (type == fourcc("PNGf"))
    return writePng(path, access);
  access.bottomUp = 0;
  QZWriteFailure failure;
  if (QZ_ExportBits(recordOfPath(path, type), &access, false, kQZApplicationCreator, &failure))
    return true;
  std::fprintf(stderr, "render_tree: cannot write %s: %s\n", path.c_str(),
               failure.why.empty() ? "the export refused it" : failure.why.c_str());
  return false;
}

// True when the tool can write a file of OUT's name; otherwise says so.
bool writableName(const Arguments& args)
{
  if (QZ_StillTypeOfName(args.out) != 0 || endsWith(args.out, ".pam"))
    return true;
  std::fprintf(stderr,
               "render_tree: %s: the name's extension names no picture type (.pam, .png, .tif, "
               ".pct, .pdf, .jpg, .jpeg, .bmp)\n",
               args.out.c_str());
  return false;
}

// The world the tool renders with: the program's start-up world (its default
// picture from the resources folder when one is given), with a fixed
// permutation, so that every run of a built-in tree draws the same picture (a
// tree file brings its own). Its sub-trees and auxiliary memory go with it.
class ToolWorld
{
public:
  explicit ToolWorld(const std::string& resources)
      : world_(resources.empty() ? FileRef() : FileRef::fromPath(resources))
  {
    SetRndTempTables(doc(), 1);
  }
  ~ToolWorld() { Kovrelin_kill(doc()); }
  ToolWorld(const ToolWorld&) = delete;
  ToolWorld& operator=(const ToolWorld&) = delete;

  sfuncSystem* doc() { return world_.doc(); }
  OSErr pictureResult() const { return world_.pictureResult(); }

private:
  KVstartupWorld world_;
};

// The exit status of a render and its write (whose failure the write has
// said on standard error), said there when the render was aborted.
int writeStatus(int16_t aborted, bool written)
{
  if (aborted != 0)
    std::fprintf(stderr, "render_tree: render aborted\n");
  return written ? 0 : 1;
}

// Renders the document into a fresh buffer and writes it. Returns the exit
// status.
int renderAndWrite(sfuncSystem* doc, const Arguments& args)
{
  AccessPix access;
  uint8_t* pixels = QZ_AllocateRenderBuffer32(&access, int16_t(args.width), int16_t(args.height));
  if (pixels == nullptr) {
    std::fprintf(stderr, "render_tree: no memory for %d x %d pixels\n", args.width, args.height);
    return 1;
  }
  renderjob job;
  SetUpRender(doc, &job, nullptr, nullptr, nullptr, nullptr);
  SetUpRenderAccess(&job, &access);
  findRenderMetrics(&job, 1.0);
  const auto start = std::chrono::steady_clock::now();
  const int16_t aborted = KV_MultiProcRenderOn(&job, args.antiAlias ? 1 : 0, args.threads);
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;
  if (args.time)
    std::fprintf(stderr, "render_ms %.3f\n", elapsed.count());
  const bool written = aborted == 0 && writePicture(args.out, access);
  DisposePtr(pixels);
  return writeStatus(aborted, written);
}

// Renders and writes the picture through the program's export.
int exportPicture(sfuncSystem* doc, const Arguments& args)
{
  AccessPix access{};
  renderjob job;
  Kovrelin_SetUpQuartzRender(nullptr, &job, doc, nullptr, int16_t(args.width), int16_t(args.height),
                             &access);
  if (access.base == nullptr) {
    std::fprintf(stderr, "render_tree: no memory for %d x %d pixels\n", args.width, args.height);
    return 1;
  }
  // The program exports no PAM: the export's render is written as the
  // tool writes a PAM file otherwise.
  if (endsWith(args.out, ".pam")) {
    const int16_t aborted = KV_MultiProcRender(&job, 1);
    const bool written = aborted == 0 && writePam(args.out, access);
    DisposePtr(access.base);
    return writeStatus(aborted, written);
  }
  QZWriteFailure failure;
  const int16_t result = Kovrelin_RenderToFile(recordOfPath(args.out, QZ_StillTypeOfName(args.out)),
                                               &job, doc, &failure);
  DisposePtr(access.base);
  if (result == kRenderFileNotWritten)
    std::fprintf(stderr, "render_tree: cannot export %s: %s\n", args.out.c_str(),
                 failure.why.c_str());
  else if (result != 0)
    std::fprintf(stderr, "render_tree: cannot export %s (%d)\n", args.out.c_str(), result);
  return result == 0 ? 0 : 1;
}

// Reads, renders and writes one picture. Returns the exit status a run of
// the tool with these arguments ends with.
int renderOne(const Arguments& args)
{
  if (!writableName(args))
    return 2;
  ToolWorld world(args.resources);
  if (!args.resources.empty() && world.pictureResult() != 0)
    std::fprintf(stderr, "render_tree: no default picture in %s\n", args.resources.c_str());
  if (const int status = loadTree(world.doc(), args.tree); status != 0)
    return status;
  if (args.octaves >= 0)
    world.doc()->fractal.octaves = int16_t(args.octaves);
  if (args.animate) {
    sfuncSystem* doc = world.doc();
    const int32_t length = std::max(doc->animation.length, 1);
    if (args.frame > length) {
      char frame[32];
      std::snprintf(frame, sizeof frame, "%g", args.frame);
      return kUsage.bad(std::string("frame ") + frame + ": must be 0 to " + std::to_string(length) +
                        ", the tree's animation length");
    }
    const int16_t mode = doc->animation.mode;
    Anim_Start(doc, mode, kAnimUpdateForced);
    Anim_SetTime_fromframe(doc, mode, args.frame);
    Anim_Paramlists(doc, mode, kAnimUpdateForced, kBatchCapacity, false);
  }
  return args.exportFile ? exportPicture(world.doc(), args) : renderAndWrite(world.doc(), args);
}

int runTool(int argc, char** argv)
{
  if (const auto done = kUsage.screen(
          argc, argv, {"--aa", "--time", "--frame", "--resources", "--octaves", "--export"}))
    return *done;
  Arguments args;
  std::string why;
  if (!parseArguments(argc, argv, args, &why))
    return kUsage.bad(why);
  return renderOne(args);
}

}  // namespace

int main(int argc, char** argv)
{
  SetAlertSoundProc([](bool) {});  // failures are reported on standard error
  return kvtool::mainOrEach(argc, argv, runTool);
}
