// The picture decoder process, driven as the program drives it: pictures
// and PDF pages come back as pixels, and every way a decode can go wrong
// (a header past the bound, a memory bomb, a page too slow to draw, a
// damaged file, a decoder killed or gone, an answer cut short) comes back as
// its reason, with no pixels and no decoder left running.
#include "platform/decoder.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/decodewire.h"
#include "platform/movie.h"
#include "platform/quitwatch.h"
#include "platform/threadstart.h"
#include "tests/platform/shortpictures.h"
#include "tests/platform/tempfolder.h"
#include "tests/support/loadtime.h"

namespace decoder_test {

namespace {

using kvdecode::Outcome;
using std::chrono::milliseconds;

// A bound no case meets, however busy the machine: the deadline and the
// processor time of a case that another bound (memory, a kill, a quit) or a
// decode that succeeds must end, and what meddling cases wait for
// otherwise.
constexpr auto kOutOfReach = std::chrono::minutes(5);

// A request whose deadline and processor time are out of reach.
kvdecode::Request Unhurried()
{
  kvdecode::Request request;
  request.deadline = kOutOfReach;
  request.processorTime = kOutOfReach;
  return request;
}

// --- Files the cases decode

std::vector<uint8_t> Argb(int32_t w, int32_t h)
{
  std::vector<uint8_t> p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); ++i)
    p[i] = uint8_t(i % 4 == 0 ? 40 + 7 * i : i * 13);
  return p;
}

std::string Encoded(bool (*encode)(const kvimg::Rows&, std::vector<uint8_t>*, std::string*),
                    const std::vector<uint8_t>& argb, int32_t w, int32_t h, bool alpha)
{
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(encode(kvimg::Rows{argb.data(), w * 4, w, h, 32, alpha}, &bytes, nullptr));
  return std::string(bytes.begin(), bytes.end());
}

// A flat colour, which a JPEG keeps within a step or two.
std::vector<uint8_t> Flat(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b)
{
  std::vector<uint8_t> p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) {
    p[i] = 255;
    p[i + 1] = r;
    p[i + 2] = g;
    p[i + 3] = b;
  }
  return p;
}

std::string BigEndian32(uint32_t v)
{
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A PNG whose header announces 65535 x 65535 and whose data holds one
// row: the signature, IHDR, an IDAT of a few bytes, IEND (no checksums: the
// bytes after the header never matter).
std::string PngBomb()
{
  std::string png = "\x89PNG\r\n\x1A\n";
  png += BigEndian32(13) + "IHDR" + BigEndian32(65535) + BigEndian32(65535) +
         std::string("\x08\x02\x00\x00\x00", 5) + BigEndian32(0);
  png += BigEndian32(11) + "IDAT" +
         std::string("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01\x00", 11) + BigEndian32(0);
  return png + BigEndian32(0) + "IEND" + BigEndian32(0xAE426082);
}

// A GIF whose logical screen is 16000 x 16000 (a size a picture may have,
// past the pixel bound), with one frame of 1 x 1.
std::string GifBomb()
{
  return std::string("GIF89a\x80\x3E\x80\x3E\x00\x00\x00", 13) +
         std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 16);
}

// A TIFF of 20000 x 20000 grey pixels in one deflate strip; the header is
// all a reader needs to refuse it.
std::string TiffBomb()
{
  const std::string strip("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
  auto entry = [](uint16_t tag, uint16_t type, uint32_t value) {
    std::string e;
    e += char(tag & 255);
    e += char(tag >> 8);
    e += char(type);
    e += '\0';
    e += std::string("\x01\x00\x00\x00", 4);
    for (int i = 0; i < 4; ++i)
      e += char(value >> (8 * i));
    return e;
  };
  const uint32_t stripAt = 8 + 2 + 9 * 12 + 4;
  std::string tiff("II*\x00\x08\x00\x00\x00\x09\x00", 10);
  tiff += entry(256, 4, 20000) + entry(257, 4, 20000) + entry(258, 3, 8) + entry(259, 3, 8) +
          entry(262, 3, 1) + entry(273, 4, stripAt) + entry(277, 3, 1) + entry(278, 4, 20000) +
          entry(279, 4, uint32_t(strip.size()));
  return tiff + std::string(4, '\0') + strip;
}

// A one-page PDF of w x h points whose page draws `content`, which may draw
// `form` (a form of the page's size, named /F) with "/F Do".
std::string Pdf(int w, int h, const std::string& content, const std::string& form = "")
{
  const std::string box = "[0 0 " + std::to_string(w) + " " + std::to_string(h) + "]";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents 4 0 R" +
          (form.empty() ? "" : " /Resources << /XObject << /F 5 0 R >> >>") + " >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  if (!form.empty())
    objects.push_back("<< /Type /XObject /Subtype /Form /BBox " + box + " /Length " +
                      std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream");
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t k = 0; k < objects.size(); ++k) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(k + 1) + " 0 obj\n" + objects[k] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t at : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    pdf += line;
  }
  return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// A page whose left half is red (the right half left empty).
std::string RedHalfPdf()
{
  return Pdf(200, 100, "1 0 0 rg 0 0 100 100 re f");
}

// A page that draws a form of 1000 short stroked segments, each its own
// path, 20000 times: 20 million paths, minutes of drawing on any machine
// (300,000 take seconds), in a small file. Whatever ends its decode (a
// deadline, a kill, a quit) comes long before the page is drawn.
std::string SlowPdf()
{
  std::string form = "0.2 w\n";
  for (int k = 0; k < 1000; ++k) {
    const int x = k % 190, y = (k / 190) % 90;
    form += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 9) + " " +
            std::to_string(y + 7) + " l S\n";
  }
  std::string content;
  for (int k = 0; k < 20000; ++k)
    content += "/F Do\n";
  return Pdf(200, 100, content, form);
}

// A stand-in for the decoder: a shell script.
std::string Script(const std::string& body)
{
  return "#!/bin/sh\n" + body + "\n";
}

// --- Watching the decoder from the outside

// The processes this process started that still exist (zombies included).
std::vector<int> Children()
{
  std::vector<int> pids;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr)
    return pids;
  while (dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.')
      continue;
    std::ifstream list(std::string("/proc/self/task/") + task->d_name + "/children");
    for (int pid; list >> pid;)
      pids.push_back(pid);
  }
  closedir(tasks);
  return pids;
}

// The children of this process that still run: a zombie has ended.
std::vector<int> LivingChildren()
{
  std::vector<int> living;
  for (const int pid : Children()) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z')
      living.push_back(pid);
  }
  return living;
}

// The children still running once every one has ended or `limit` has
// passed. A decoder killed at a quit is not waited for by the program, and
// an exit under the sanitizers (their memory unmapped) can take longer
// than the program's short grace on a busy machine.
std::vector<int> LivingChildrenAfterAtMost(std::chrono::seconds limit)
{
  const auto until = std::chrono::steady_clock::now() + limit;
  std::vector<int> living = LivingChildren();
  while (!living.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(10));
    living = LivingChildren();
  }
  return living;
}

// Kills the first child that appears within five seconds with SIGKILL, from
// a thread of its own, after `after`.
std::thread KillChildAfter(milliseconds after)
{
  return std::thread([after] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::this_thread::sleep_for(after);
    while (std::chrono::steady_clock::now() < until) {
      const std::vector<int> pids = Children();
      if (!pids.empty()) {
        ::kill(pids.front(), SIGKILL);
        return;
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
  });
}

// --- The table

// A pixel expected at (x, y): alpha, red, green, blue within `slack`.
struct PixelCheck
{
  int32_t x, y;
  uint8_t argb[4];
  int slack = 0;
};

struct Case
{
  const char* name;
  std::function<std::string()> bytes;
  Outcome outcome;
  std::function<void(kvdecode::Request&)> request = [](kvdecode::Request&) {};
  int32_t width = 0, height = 0;  // of the pixels, when decoded
  std::vector<PixelCheck> pixels = {};
  std::string program = {};  // a script standing in for the decoder
  bool killMidway = false;
  bool growsAfterOpening = false;
};

std::vector<Case> Cases()
{
  const std::vector<uint8_t> argb = Argb(5, 3);
  auto same = [argb](int32_t x, int32_t y, bool alpha) {
    const uint8_t* p = &argb[(size_t(y) * 5 + x) * 4];
    return PixelCheck{x, y, {alpha ? p[0] : uint8_t(255), p[1], p[2], p[3]}};
  };
  auto page = [](int32_t w, int32_t h) {
    return [w, h](kvdecode::Request& r) {
      r.page = true;
      r.width = w;
      r.height = h;
    };
  };
  auto png = [argb] { return Encoded(kvimg::encodePng, argb, 5, 3, true); };
  return {
      {.name = "png",
       .bytes = png,
       .outcome = Outcome::decoded,
       .width = 5,
       .height = 3,
       .pixels = {same(0, 0, true), same(4, 2, true), same(2, 1, true)}},
      {.name = "jpeg",
       .bytes =
           [] { return Encoded(kvimg::encodeJpeg, Flat(16, 16, 200, 100, 50), 16, 16, false); },
       .outcome = Outcome::decoded,
       .width = 16,
       .height = 16,
       .pixels = {{0, 0, {255, 200, 100, 50}, 3}, {15, 15, {255, 200, 100, 50}, 3}}},
      {.name = "tiff",
       .bytes = [argb] { return Encoded(kvimg::encodeTiff, argb, 5, 3, true); },
       .outcome = Outcome::decoded,
       .width = 5,
       .height = 3,
       .pixels = {same(1, 0, true), same(3, 2, true)}},
      {.name = "pdf page on white",
       .bytes = RedHalfPdf,
       .outcome = Outcome::decoded,
       .request = page(40, 20),
       .width = 40,
       .height = 20,
       .pixels = {{5, 10, {255, 255, 0, 0}}, {35, 10, {255, 255, 255, 255}}}},
      {.name = "pdf page drawn through a form",
       .bytes = [] { return Pdf(200, 100, "/F Do", "1 0 0 rg 0 0 100 100 re f"); },
       .outcome = Outcome::decoded,
       .request = page(40, 20),
       .width = 40,
       .height = 20,
       .pixels = {{5, 10, {255, 255, 0, 0}}, {35, 10, {255, 255, 255, 255}}}},
      {.name = "pdf page over transparent pixels",
       .bytes = RedHalfPdf,
       .outcome = Outcome::decoded,
       .request =
           [page](kvdecode::Request& r) {
             page(40, 20)(r);
             r.onWhite = false;
           },
       .width = 40,
       .height = 20,
       .pixels = {{5, 10, {255, 255, 0, 0}}, {35, 10, {0, 0, 0, 0}}}},
      {.name = "pdf at its own size",
       .bytes = RedHalfPdf,
       .outcome = Outcome::decoded,
       .width = 200,
       .height = 100},
      {.name = "png announcing 65535 x 65535", .bytes = PngBomb, .outcome = Outcome::tooLarge},
      {.name = "gif screen of 16000 x 16000", .bytes = GifBomb, .outcome = Outcome::tooLarge},
      {.name = "tiff of 20000 x 20000 in one strip",
       .bytes = TiffBomb,
       .outcome = Outcome::tooLarge},
      {.name = "pdf page past the pixel bound",
       .bytes = RedHalfPdf,
       .outcome = Outcome::tooLarge,
       .request = page(20000, 20000)},
      {.name = "file past the byte bound",
       .bytes = png,
       .outcome = Outcome::tooLarge,
       .request = [](kvdecode::Request& r) { r.limits.fileBytes = 20; }},
      {.name = "page needing more memory than allowed",
       .bytes = RedHalfPdf,
       .outcome = Outcome::tooMuchMemory,
       .request =
           [page](kvdecode::Request& r) {
             page(8000, 8000)(r);
             r.memoryBytes = int64_t(160) << 20;  // only this bound may end it
           }},
      {.name = "page too slow to draw",
       .bytes = SlowPdf,
       .outcome = Outcome::tooSlow,
       .request =
           [page](kvdecode::Request& r) {
             page(100, 50)(r);
             r.processorTime = milliseconds(300);
             // Only its processor time may end it: memory to spare.
             r.memoryBytes = int64_t(1) << 30;
           }},
      {.name = "damaged png",
       .bytes = [png] { return png().substr(0, 40); },
       .outcome = Outcome::unreadable},
      {.name = "text",
       .bytes = [] { return std::string("no picture, only words\n"); },
       .outcome = Outcome::notAPicture},
      {.name = "web page",
       .bytes = [] { return std::string("<!DOCTYPE html>\n<html><body>a page</body></html>\n"); },
       .outcome = Outcome::notAPicture},
      {.name = "empty file",
       .bytes = [] { return std::string(); },
       .outcome = Outcome::notAPicture},
      // Kinds of picture the program does not read, refused before any
      // reader sees them (gdk-pixbuf may hold a reader of SVG).
      {.name = "webp",
       .bytes =
           [] {
             return std::string("RIFF\x24\0\0\0WEBPVP8 \x18\0\0\0", 20) + std::string(24, '\0');
           },
       .outcome = Outcome::pictureKindNotRead},
      {.name = "svg",
       .bytes =
           [] {
             return std::string(
                 "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                 "width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\"/></svg>\n");
           },
       .outcome = Outcome::pictureKindNotRead},
      {.name = "letters that could pass for a stream's sync bytes",
       .bytes = [] { return std::string(4096, 'G'); },
       .outcome = Outcome::notAPicture},
      {.name = "matroska asked as a picture",
       .bytes =
           [] {
             return std::string("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01", 9) + std::string(300, '\0');
           },
       .outcome = Outcome::kindNotRead},
      {.name = "page asked of a picture",
       .bytes = png,
       .outcome = Outcome::unreadable,
       .request = page(0, 0)},
      {.name = "file grown after it was checked",
       .bytes = png,
       .outcome = Outcome::changed,
       .growsAfterOpening = true},
      {.name = "decoder killed while it draws",
       .bytes = SlowPdf,
       .outcome = Outcome::decoderStopped,
       .request = page(100, 50),  // only the kill ends it
       .killMidway = true},
      {.name = "answer cut short",
       .bytes = RedHalfPdf,
       .outcome = Outcome::decoderStopped,
       .program = Script("printf 'KVDA\\000\\000\\000'")},
      // A whole answer of 10 x 10 pixels, and no pixels in the shared file.
      {.name = "pixels missing from the shared file",
       .bytes = RedHalfPdf,
       .outcome = Outcome::decoderStopped,
       .program = Script("printf 'KVDA\\000\\000\\000\\000\\000\\000\\000\\012"
                         "\\000\\000\\000\\012\\000\\000\\000\\000'")},
      {.name = "no decoder",
       .bytes = RedHalfPdf,
       .outcome = Outcome::noDecoder,
       .program = "/nonexistent/kovrelin-decode"},
  };
}

void CheckPixels(const Case& c, const kvimg::Pixels& out)
{
  ASSERT_EQ(out.width, c.width);
  ASSERT_EQ(out.height, c.height);
  ASSERT_EQ(out.argb.size(), size_t(c.width) * c.height * 4);
  for (const PixelCheck& p : c.pixels) {
    SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
    const uint8_t* got = &out.argb[(size_t(p.y) * c.width + p.x) * 4];
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(got[k], p.argb[k], p.slack) << "byte " << k;
  }
}

TEST(DecoderTest, PicturesAndPagesComeBackAsPixelsOrTheReason)
{
  TempFolder tmp;
  int n = 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const FileRef file = tmp.write("case" + std::to_string(n++), c.bytes());
    std::string program;
    if (!c.program.empty() && c.program[0] == '#') {
      program = tmp.write("decoder" + std::to_string(n), c.program).path();
      chmod(program.c_str(), 0755);
    } else {
      program = c.program;
    }
    kvdecode::setProgramForTesting(program);
    kvdecode::Request request = Unhurried();
    c.request(request);
    kvfs::ReadableFile opened;
    ASSERT_EQ(kvfs::openToRead(file.path(), opened), 0);
    if (c.growsAfterOpening)
      std::ofstream(file.path(), std::ios::app) << "more";
    std::thread killer = c.killMidway ? KillChildAfter(milliseconds(200)) : std::thread();
    kvimg::Pixels out;
    std::string detail;
    const Outcome outcome = kvdecode::decode(opened, request, &out, &detail);
    if (killer.joinable())
      killer.join();
    kvdecode::setProgramForTesting("");
    EXPECT_EQ(outcome, c.outcome) << kvdecode::reasonText(outcome) << " (" << detail << ")";
    if (c.outcome == Outcome::decoded)
      CheckPixels(c, out);
    else
      EXPECT_TRUE(out.argb.empty() && out.width == 0 && out.height == 0);
    EXPECT_EQ(Children(), std::vector<int>{}) << "a decoder outlived the decode";
  }
}

// The same files all at once, in several decoders: each job comes back as
// it did alone, whatever the others do meanwhile.
TEST(DecoderTest, ManyFilesAtOnceComeBackAsEachAlone)
{
  TempFolder tmp;
  std::vector<Case> cases;
  for (Case& c : Cases())
    if (c.program.empty() && !c.killMidway && !c.growsAfterOpening)
      cases.push_back(std::move(c));
  std::vector<kvfs::ReadableFile> files(cases.size());
  std::vector<kvdecode::Job> jobs(cases.size());
  for (size_t k = 0; k < cases.size(); ++k) {
    const FileRef file = tmp.write("case" + std::to_string(k), cases[k].bytes());
    ASSERT_EQ(kvfs::openToRead(file.path(), files[k]), 0);
    jobs[k].file = &files[k];
    jobs[k].request = Unhurried();
    cases[k].request(jobs[k].request);
  }
  kvdecode::decodeAll(jobs);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_EQ(jobs[k].outcome, cases[k].outcome) << jobs[k].detail;
    if (cases[k].outcome == Outcome::decoded)
      CheckPixels(cases[k], jobs[k].pixels);
    else
      EXPECT_TRUE(jobs[k].pixels.argb.empty());
  }
  EXPECT_EQ(Children(), std::vector<int>{});
}

// Each decoder is a process the user's limit counts with the program's
// threads: with room for one, a batch runs one at a time and decodes every
// job; with the room held by a thread, it waits until the thread gives it
// back; held for good, the jobs are refused for now (tried again later),
// never decoded past the room. Run in a process of its own, where no other
// test's threads hold any of the room.
TEST(DecoderRoomDeathTest, DecodersRunWithinTheRoomTheProgramsThreadsLeave)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto decodeWithinTheRoom = [] {
    std::string problems;
    const auto expect = [&](bool ok, const std::string& what) {
      if (!ok)
        problems += what + "\n";
    };
    kvsys::refuseThreadStartsForTests(1, 1);  // room for one
    expect(kvsys::leaveRoomForLibraryThreads(0), "no room measured");
    TempFolder tmp;
    std::vector<kvfs::ReadableFile> files(4);
    for (size_t k = 0; k < files.size(); ++k) {
      const FileRef file =
          tmp.write(std::to_string(k) + ".png", Encoded(kvimg::encodePng, Argb(5, 3), 5, 3, true));
      expect(kvfs::openToRead(file.path(), files[k]) == 0, "not opened");
    }
    const auto decodeAll = [&](const char* what) {
      std::vector<kvdecode::Job> jobs(files.size());
      for (size_t k = 0; k < files.size(); ++k) {
        jobs[k].file = &files[k];
        jobs[k].request = Unhurried();
      }
      std::atomic<bool> done{false};
      size_t most = 0;
      std::thread watcher([&] {
        while (!done) {
          most = std::max(most, Children().size());
          std::this_thread::sleep_for(milliseconds(1));
        }
      });
      kvdecode::decodeAll(jobs);
      done = true;
      watcher.join();
      expect(most <= 1, std::string(what) + ": decoders past the room at once");
      return jobs;
    };

    for (const kvdecode::Job& job : decodeAll("room for one"))
      expect(job.outcome == Outcome::decoded && job.pixels.width == 5,
             std::string("room for one: ") + kvdecode::reasonText(job.outcome));

    // A thread of the program's that holds the room until it is let go.
    std::atomic<bool> letGo{false};
    const auto holdTheRoom = [&] {
      while (!letGo)
        std::this_thread::sleep_for(milliseconds(1));
    };
    std::thread holder;
    expect(kvsys::startThread(holder, holdTheRoom), "no thread to hold the room");
    std::thread opener([&] {
      std::this_thread::sleep_for(milliseconds(500));
      letGo = true;
    });
    for (const kvdecode::Job& job : decodeAll("room given back"))
      expect(job.outcome == Outcome::decoded,
             std::string("room given back: ") + kvdecode::reasonText(job.outcome));
    opener.join();
    holder.join();

    letGo = false;
    expect(kvsys::startThread(holder, holdTheRoom), "no thread to hold the room");
    for (const kvdecode::Job& job : decodeAll("room held")) {
      expect(job.outcome == Outcome::noDecoder && !kvdecode::lastingOutcome(job),
             std::string("room held: ") + kvdecode::reasonText(job.outcome));
      expect(job.detail.find("processes") != std::string::npos, "room held: " + job.detail);
    }
    letGo = true;
    holder.join();
    std::fputs(problems.c_str(), stderr);
    std::exit(problems.empty() ? 0 : 1);
  };
  EXPECT_EXIT(decodeWithinTheRoom(), testing::ExitedWithCode(0), "");
}

// A quit asked for while the decoder works ends the wait at once, and the
// decoder with it.
TEST(DecoderTest, AQuitEndsTheWaitAtOnceAndLeavesNoDecoder)
{
  kvquit::start();
  TempFolder tmp;
  const FileRef file = tmp.write("slow.pdf", SlowPdf());
  kvfs::ReadableFile opened;
  ASSERT_EQ(kvfs::openToRead(file.path(), opened), 0);
  kvdecode::Request request = Unhurried();  // only the quit ends it
  request.page = true;
  request.width = 100;
  request.height = 50;
  std::atomic<bool> asked{false};
  LoadClock clock;
  double askedAt = 0;
  std::thread quitter([&] {
    std::this_thread::sleep_for(milliseconds(300));
    askedAt = clock.now();
    asked = true;
    kvquit::noteDisplayLost();
  });
  kvimg::Pixels out;
  const Outcome outcome = kvdecode::decode(opened, request, &out);
  const double endedAt = clock.now();
  quitter.join();
  kvquit::resetForTesting();
  EXPECT_EQ(outcome, Outcome::quit);
  ASSERT_TRUE(asked.load());
  // At once: not the minutes the page or the deadline would take, counted
  // in the time this process and its decoder could run.
  EXPECT_LT(endedAt - askedAt, 30.0);
  // The decoder was killed: it is gone, or a zombie left for a later reaping
  // (only the quit would end its page).
  EXPECT_EQ(LivingChildrenAfterAtMost(std::chrono::seconds(10)), std::vector<int>{});
  EXPECT_TRUE(out.argb.empty());
}

// What happens to a job's file, from outside, while its decoder works.
enum class Meddling
{
  none,
  killDecoder,  // SIGKILL, as the kernel's out-of-memory killer sends
  cancel,       // the page that asked for it was left
  quit,
  datedAnew,         // the file's time set anew, its bytes kept, before the decoder starts
  datedAnewAndKill,  // the same while the decoder works, then the decoder killed
};

// Sets the file's modification time an hour ahead, as a touch does.
void DateAnew(const std::string& path)
{
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  times[1].tv_sec += 3600;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Which refusals are the file's own, kept until it changes, and which say
// nothing of it and are tried again: each case decoded for real, by the
// decoder or by a script standing in for it.
TEST(DecoderTest, OnlyTheFilesOwnRefusalsAreKept)
{
  const std::string png = Encoded(kvimg::encodePng, Argb(5, 3), 5, 3, true);
  // What ends a job meddled with: the meddling, long before the page is
  // drawn, the stand-in's sleep ends or the deadline passes.
  const std::string sleepLong = Script("exec sleep 600");
  auto slowPage = [](milliseconds deadline) {
    return [deadline](kvdecode::Request& r) {
      r.page = true;
      r.width = 100;
      r.height = 50;
      r.deadline = deadline;
    };
  };
  const struct
  {
    const char* name;
    std::string bytes;
    std::function<void(kvdecode::Request&)> request;
    std::string program;  // a script standing in for the decoder
    Meddling meddling;
    bool growsAfterOpening;
    Outcome outcome;
    bool kept;
  } cases[] = {
      {"header past the pixel bound", PngBomb(), [](kvdecode::Request&) {}, "", Meddling::none,
       false, Outcome::tooLarge, true},
      {"damaged data", png.substr(0, 40), [](kvdecode::Request&) {}, "", Meddling::none, false,
       Outcome::unreadable, true},
      {"more memory than one decoder may have", RedHalfPdf(),
       [](kvdecode::Request& r) {
         r.page = true;
         r.width = r.height = 8000;
         r.memoryBytes = int64_t(160) << 20;  // only this bound may end it
       },
       "", Meddling::none, false, Outcome::tooMuchMemory, true},
      // Once: the machine may have been slow (ProcessorTimeUsedUpTwiceIsKept).
      {"its processor time used up", RedHalfPdf(), [](kvdecode::Request&) {},
       Script("kill -s XCPU $$"), Meddling::none, false, Outcome::tooSlow, false},
      {"wall deadline passed while the machine did other work", RedHalfPdf(),
       slowPage(milliseconds(300)), sleepLong, Meddling::none, false, Outcome::tooSlow, false},
      {"decoder killed from outside", SlowPdf(), slowPage(kOutOfReach), "", Meddling::killDecoder,
       false, Outcome::decoderStopped, false},
      {"page left", RedHalfPdf(), slowPage(kOutOfReach), sleepLong, Meddling::cancel, false,
       Outcome::quit, false},
      {"quit", RedHalfPdf(), slowPage(kOutOfReach), sleepLong, Meddling::quit, false, Outcome::quit,
       false},
      {"file changed after it was checked", png, [](kvdecode::Request&) {}, "", Meddling::none,
       true, Outcome::changed, false},
      {"no decoder", png, [](kvdecode::Request&) {}, "/nonexistent/kovrelin-decode", Meddling::none,
       false, Outcome::noDecoder, false},
      // Whatever the decoder met or ended it, a file that changed meanwhile
      // says nothing of itself.
      {"damaged data of a file dated anew", png.substr(0, 40), [](kvdecode::Request&) {},
       Script("exit 1"), Meddling::datedAnew, false, Outcome::changed, false},
      {"processor time used up on a file dated anew", RedHalfPdf(), [](kvdecode::Request&) {},
       Script("kill -s XCPU $$"), Meddling::datedAnew, false, Outcome::changed, false},
      {"decoder killed after its file was dated anew", SlowPdf(), slowPage(kOutOfReach), "",
       Meddling::datedAnewAndKill, false, Outcome::changed, false},
  };
  TempFolder tmp;
  LoadClock clock;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRef file = tmp.write("case" + std::to_string(++n), c.bytes);
    std::string program = c.program;
    if (!program.empty() && program[0] == '#') {
      program = tmp.write("decoder" + std::to_string(n), c.program).path();
      chmod(program.c_str(), 0755);
    }
    kvdecode::setProgramForTesting(program);
    kvfs::ReadableFile opened;
    ASSERT_EQ(kvfs::openToRead(file.path(), opened), 0);
    if (c.growsAfterOpening)
      std::ofstream(file.path(), std::ios::app) << "more";
    if (c.meddling == Meddling::datedAnew)
      DateAnew(file.path());
    std::vector<kvdecode::Job> jobs(1);
    jobs[0].file = &opened;
    jobs[0].request = Unhurried();
    c.request(jobs[0].request);
    std::atomic<bool> cancel{false};
    if (c.meddling == Meddling::quit)
      kvquit::start();
    std::thread meddler;
    if (c.meddling == Meddling::killDecoder)
      meddler = KillChildAfter(milliseconds(200));
    if (c.meddling == Meddling::datedAnewAndKill)
      meddler = std::thread([&] {
        std::this_thread::sleep_for(milliseconds(200));
        DateAnew(file.path());
        KillChildAfter(milliseconds(0)).join();
      });
    if (c.meddling == Meddling::cancel || c.meddling == Meddling::quit)
      meddler = std::thread([&] {
        std::this_thread::sleep_for(milliseconds(200));
        if (c.meddling == Meddling::cancel)
          cancel = true;
        else
          kvquit::noteDisplayLost();
      });
    const double started = clock.now();
    kvdecode::decodeAll(jobs, &cancel);
    const double took = clock.now() - started;
    if (meddler.joinable())
      meddler.join();
    if (c.meddling == Meddling::quit)
      kvquit::resetForTesting();
    kvdecode::setProgramForTesting("");
    EXPECT_EQ(jobs[0].outcome, c.outcome)
        << kvdecode::reasonText(jobs[0].outcome) << " (" << jobs[0].detail << ")";
    EXPECT_EQ(kvdecode::lastingOutcome(jobs[0]), c.kept);
    // A left page or a quit ends the stand-in's long sleep at once, in the
    // time this process and its decoder could run.
    if (c.meddling == Meddling::cancel || c.meddling == Meddling::quit) {
      EXPECT_LT(took, 30.0);
    }
    EXPECT_EQ(Children(), std::vector<int>{}) << "a decoder outlived the decode";
  }
}

// A picture whose data end before its pixels do is damaged whatever its
// kind, however its library would fill in the rest (grey rows, a blank
// frame): a JPEG cut short (an end marker put after the cut or not), a
// PNG whose data hold fewer rows than its header, a GIF whose frame is cut
// or whose codes end early, a TIFF or a BMP cut short. The same kinds
// whole are decoded at their size, a JPEG with bytes after its end or
// without its end marker, a PNG of one row, an interlaced PNG and an
// animated GIF (its first frame) among them. The box, the preview, a play
// and a full-screen render say "Picture damaged" for this outcome.
TEST(DecoderTest, APictureWhoseDataEndEarlyIsDamaged)
{
  using namespace shortpictures;
  constexpr uint32_t kAll = UINT32_MAX;
  const std::string jpeg = Encoded(kvimg::encodeJpeg, Argb(300, 200), 300, 200, false);
  const std::string tiff = Encoded(kvimg::encodeTiff, Argb(30, 20), 30, 20, false);
  const std::string bmp = Encoded(kvimg::encodeBmp, Argb(30, 20), 30, 20, false);
  const struct
  {
    const char* name;
    std::string bytes;
    Outcome outcome;
    int32_t width = 0, height = 0;  // when decoded
  } cases[] = {
      {"jpeg", jpeg, Outcome::decoded, 300, 200},
      {"jpeg with bytes after its end", jpeg + std::string(500, '\x55'), Outcome::decoded, 300,
       200},
      {"jpeg without its end marker, its data whole", jpeg.substr(0, jpeg.size() - 2),
       Outcome::decoded, 300, 200},
      {"png of one row", png(100, 1, kAll), Outcome::decoded, 100, 1},
      {"interlaced png", png(30, 20, kAll, true), Outcome::decoded, 30, 20},
      {"gif", gif(40, 30, {1200}), Outcome::decoded, 40, 30},
      {"animated gif", gif(40, 30, {1200, 1200, 1200}), Outcome::decoded, 40, 30},
      {"tiff", tiff, Outcome::decoded, 30, 20},
      {"bmp", bmp, Outcome::decoded, 30, 20},
      {"bmp of run lengths", rleBmp(20, 10, 10, true), Outcome::decoded, 20, 10},
      {"jpeg cut at a third", jpeg.substr(0, jpeg.size() / 3), Outcome::unreadable},
      {"jpeg cut at a third, an end marker after the cut",
       jpeg.substr(0, jpeg.size() / 3) + "\xFF\xD9", Outcome::unreadable},
      {"png of 100 rows of 200", png(100, 200, 100), Outcome::unreadable},
      {"png of 1 row of 200", png(100, 200, 1), Outcome::unreadable},
      {"png of 64 rows of 8192", png(8, 8192, 64), Outcome::unreadable},
      {"gif cut in its frame", gif(40, 30, {1200}).substr(0, 1200), Outcome::unreadable},
      {"gif whose codes end at half its pixels", gif(40, 30, {600}), Outcome::unreadable},
      {"tiff cut in half", tiff.substr(0, tiff.size() / 2), Outcome::unreadable},
      {"bmp cut in half", bmp.substr(0, bmp.size() / 2), Outcome::unreadable},
      {"bmp of run lengths cut after 4 rows of 10", rleBmp(20, 10, 4, false), Outcome::unreadable},
  };
  TempFolder tmp;
  std::vector<kvfs::ReadableFile> files(std::size(cases));
  std::vector<kvdecode::Job> jobs(std::size(cases));
  for (size_t k = 0; k < jobs.size(); ++k) {
    const FileRef file = tmp.write("picture" + std::to_string(k), cases[k].bytes);
    ASSERT_EQ(kvfs::openToRead(file.path(), files[k]), 0);
    jobs[k].file = &files[k];
    jobs[k].request = Unhurried();
  }
  kvdecode::decodeAll(jobs);
  for (size_t k = 0; k < jobs.size(); ++k) {
    SCOPED_TRACE(cases[k].name);
    EXPECT_EQ(jobs[k].outcome, cases[k].outcome) << jobs[k].detail;
    EXPECT_EQ(jobs[k].pixels.width, cases[k].width);
    EXPECT_EQ(jobs[k].pixels.height, cases[k].height);
    if (cases[k].outcome == Outcome::unreadable) {
      EXPECT_TRUE(kvdecode::lastingOutcome(jobs[k]));
    }
  }
}

// A picture asked for at a size comes back made that size when it has more
// pixels (never larger than its own sides), else whole: the program draws
// a small picture into its slot itself. A size past the pixel bound is
// never allocated.
TEST(DecoderTest, APictureAskedForAtASizeComesAtMostThatLarge)
{
  constexpr int32_t kWidth = 62, kHeight = 37;
  TempFolder tmp;
  const FileRef file =
      tmp.write("p.png", Encoded(kvimg::encodePng, Argb(kWidth, kHeight), kWidth, kHeight, true));
  kvfs::ReadableFile opened;
  ASSERT_EQ(kvfs::openToRead(file.path(), opened), 0);
  kvimg::Pixels whole;
  ASSERT_EQ(kvdecode::decode(opened, Unhurried(), &whole), Outcome::decoded);
  ASSERT_EQ(whole.width, kWidth);
  const struct
  {
    int32_t width, height;
    int32_t givenWidth, givenHeight;
  } sizes[] = {
      {20, 12, 20, 12},           {7, 31, 7, 31},        {kWidth, kHeight, kWidth, kHeight},
      {150, 90, kWidth, kHeight}, {100, 20, kWidth, 20}, {30000, 30000, kWidth, kHeight}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    kvdecode::Request request = Unhurried();
    request.width = size.width;
    request.height = size.height;
    kvimg::Pixels scaled;
    ASSERT_EQ(kvdecode::decode(opened, request, &scaled), Outcome::decoded);
    EXPECT_EQ(scaled.width, size.givenWidth);
    EXPECT_EQ(scaled.height, size.givenHeight);
    EXPECT_EQ(scaled.argb.size(), size_t(scaled.width) * size_t(scaled.height) * 4);
    if (scaled.width == kWidth && scaled.height == kHeight) {
      EXPECT_TRUE(scaled.argb == whole.argb);
    }
  }
}

// Every kind of request crosses the command line whole; a scaled request
// of a missing, empty or extra size is no request.
TEST(DecoderTest, RequestsCrossTheCommandLineWhole)
{
  auto request = [](bool page, int32_t w, int32_t h, bool onWhite) {
    kvdecode::WireRequest r;
    r.parent = 4242;
    r.fileBytes = 123456;
    r.maxPixels = int64_t(64) << 20;
    r.memoryBytes = int64_t(640) << 20;
    r.cpuSeconds = 10;
    r.page = page;
    r.width = w;
    r.height = h;
    r.onWhite = onWhite;
    return r;
  };
  auto movie = [&](int32_t w, int32_t h, const char* name) {
    kvdecode::WireRequest r = request(false, w, h, true);
    r.movie = true;
    r.name = name;
    return r;
  };
  auto parse = [](const std::vector<std::string>& args, kvdecode::WireRequest* out) {
    std::vector<const char*> argv = {"kovrelin-decode"};
    for (const std::string& a : args)
      argv.push_back(a.c_str());
    return kvdecode::parseRequest(int(argv.size()), argv.data(), out);
  };
  const struct
  {
    const char* name;
    kvdecode::WireRequest request;
    const char* kind;
  } cases[] = {
      {"whole picture", request(false, 0, 0, true), "picture"},
      {"picture scaled", request(false, 320, 200, true), "scaled"},
      {"picture scaled to one pixel", request(false, 1, 1, true), "scaled"},
      {"page at its size", request(true, 0, 0, true), "page"},
      {"page over transparent pixels", request(true, 40, 20, false), "page"},
      {"movie's first frame", movie(640, 480, "-a clip, named so.mov"), "movie"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> args = kvdecode::requestArguments(c.request);
    ASSERT_GE(args.size(), 7u);
    EXPECT_EQ(args[6], c.kind);
    kvdecode::WireRequest back;
    ASSERT_TRUE(parse(args, &back));
    EXPECT_EQ(back.parent, c.request.parent);
    EXPECT_EQ(back.fileBytes, c.request.fileBytes);
    EXPECT_EQ(back.maxPixels, c.request.maxPixels);
    EXPECT_EQ(back.memoryBytes, c.request.memoryBytes);
    EXPECT_EQ(back.cpuSeconds, c.request.cpuSeconds);
    EXPECT_EQ(back.page, c.request.page);
    EXPECT_EQ(back.width, c.request.width);
    EXPECT_EQ(back.height, c.request.height);
    if (c.request.page) {
      EXPECT_EQ(back.onWhite, c.request.onWhite);
    }
    EXPECT_EQ(back.movie, c.request.movie);
    EXPECT_EQ(back.name, c.request.name);
  }
  const std::vector<std::string> scaled =
      kvdecode::requestArguments(request(false, 320, 200, true));
  auto with = [&](size_t keep, std::vector<std::string> more) {
    std::vector<std::string> args(scaled.begin(), scaled.begin() + long(keep));
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  for (const auto& bad : {with(8, {}), with(7, {"0", "200"}), with(7, {"320", "-1"}),
                          with(7, {"320", "2x"}), with(9, {"white"})}) {
    kvdecode::WireRequest back;
    EXPECT_FALSE(parse(bad, &back)) << testing::PrintToString(bad);
  }
}

// --- Movies

std::string MovieFixture(const char* name)
{
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/fuzz/movie/" + name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The movie with the 16-bit width and height of its first sample
// description (a video sample entry) set to `side`.
std::string MovieOfSide(std::string movie, uint16_t side)
{
  const size_t stsd = movie.find("stsd");
  EXPECT_NE(stsd, std::string::npos);
  // The box's size field precedes its type; the first entry follows the
  // version, flags and entry count; its width and height lie 32 bytes in.
  const size_t entry = stsd - 4 + 16;
  for (size_t at : {entry + 32, entry + 34}) {
    movie[at] = char(side >> 8);
    movie[at + 1] = char(side & 0xFF);
  }
  return movie;
}

// Three frames of ffmpeg's test pattern, 64 x 48, in the codec and the
// container `options` name.
std::string FfmpegMovie(const std::string& options)
{
  TempFolder tmp;
  const std::string path = tmp.ref("movie").path();
  EXPECT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 3 " +
                         options + " '" + path + "'")
                            .c_str()),
            0);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A movie's first frame comes from the movie decoder at exactly the size
// asked for, the very pixels the movie layer draws of it in the program,
// with the movie's tracks; what is no movie, a movie cut short and one
// whose frames are past the pixel bound come back as their reasons.
TEST(DecoderTest, AMoviesFirstFrameComesAtTheSizeAskedOrTheReason)
{
  using namespace std::string_literals;
  TempFolder tmp;
  const std::string jpeg = MovieFixture("two_frames_jpeg.mov");
  ASSERT_GT(jpeg.size(), 1000u);
  const std::string m4v = FfmpegMovie("-c:v mpeg4 -f m4v");
  const std::string m2v = FfmpegMovie("-c:v mpeg2video -f mpeg2video");
  const struct
  {
    const char* name;
    std::string bytes;
    Outcome outcome;
  } cases[] = {
      {"jpeg.mov", jpeg, Outcome::decoded},
      {"png.mov", MovieFixture("one_frame_png.mov"), Outcome::decoded},
      {"sound.mov", MovieFixture("four_frames_mp4v_sound.mov"), Outcome::decoded},
      {"text.mov", "a line of text\n", Outcome::notAMovie},
      {"picture.mov", Encoded(kvimg::encodePng, Argb(5, 3), 5, 3, false), Outcome::notAMovie},
      {"empty.mov", "", Outcome::notAMovie},
      {"cut.mov", jpeg.substr(0, 200), Outcome::unreadable},
      // Transport streams, of 188-byte packets and of 192 (M2TS).
      {"clip.ts", FfmpegMovie("-c:v mpeg2video -f mpegts"), Outcome::decoded},
      {"clip.m2ts", FfmpegMovie("-c:v mpeg2video -f mpegts -mpegts_m2ts_mode 1"), Outcome::decoded},
      // Containers no demuxer of the program reads, whatever their name.
      {"clip.mkv", FfmpegMovie("-c:v mjpeg -f matroska"), Outcome::kindNotRead},
      {"mkv.mov", FfmpegMovie("-c:v mjpeg -f matroska"), Outcome::kindNotRead},
      {"clip.flv", FfmpegMovie("-c:v flv -f flv"), Outcome::kindNotRead},
      {"ogg.mov", FfmpegMovie("-c:v libtheora -f ogg"), Outcome::kindNotRead},
      {"huge.mov", MovieOfSide(jpeg, 16000), Outcome::tooLarge},
      // What the bytes show decides before any demuxer is asked: text under
      // a raw stream's name and others, letters that could pass for sync
      // bytes, a picture of a kind not read.
      {"text.m4v", "hello\n", Outcome::notAMovie},
      {"text.mp4", "hello\n", Outcome::notAMovie},
      {"text.ts", "hello\n", Outcome::notAMovie},
      {"gs.ts", std::string(4096, 'G'), Outcome::notAMovie},
      {"pic.mov", "RIFF\x24\0\0\0WEBPVP8 "s + std::string(32, '\0'), Outcome::pictureKindNotRead},
      // Raw video streams, with their start codes and without.
      {"clip.m4v", m4v, Outcome::decoded},
      {"clip.m2v", m2v, Outcome::decoded},
      {"headless.m4v", m4v.substr(4), Outcome::notAMovie},
      {"headless.m2v", m2v.substr(4), Outcome::notAMovie},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRef file = tmp.write(c.name, c.bytes);
    kvfs::ReadableFile opened;
    ASSERT_EQ(kvfs::openToRead(file.path(), opened), 0);
    kvdecode::Request request = Unhurried();
    request.movie = true;
    request.name = c.name;
    request.width = 41;
    request.height = 23;
    std::vector<kvdecode::Job> jobs(1);
    jobs[0].file = &opened;
    jobs[0].request = request;
    kvdecode::decodeAll(jobs);
    const kvdecode::Job& job = jobs[0];
    EXPECT_EQ(job.outcome, c.outcome) << job.detail;
    EXPECT_EQ(Children(), std::vector<int>{}) << "a decoder outlived the decode";
    if (c.outcome != Outcome::decoded) {
      EXPECT_TRUE(job.pixels.argb.empty());
      continue;
    }
    ASSERT_EQ(job.pixels.width, 41);
    ASSERT_EQ(job.pixels.height, 23);
    std::unique_ptr<kvmovie::Movie, void (*)(kvmovie::Movie*)> movie(
        kvmovie::openMovie(file.path()), kvmovie::closeMovie);
    ASSERT_NE(movie, nullptr);
    ASSERT_EQ(job.tracks.size(), size_t(kvmovie::trackCount(movie.get())));
    for (int t = 0; t < kvmovie::trackCount(movie.get()); ++t) {
      const kvmovie::Track& here = *kvmovie::movieTrack(movie.get(), t);
      EXPECT_EQ(job.tracks[size_t(t)].kind, here.kind);
      EXPECT_EQ(job.tracks[size_t(t)].codecType, here.codecType);
      EXPECT_EQ(job.tracks[size_t(t)].duration, here.duration);
      EXPECT_EQ(job.tracks[size_t(t)].sampleCount, here.sampleCount);
      EXPECT_EQ(job.tracks[size_t(t)].width, here.width);
    }
    std::vector<uint8_t> drawn(41 * 23 * 4, 0);
    const kvmovie::FrameTarget target{drawn.data(), 41 * 4, 41, 23, 0, 0, 41, 23};
    ASSERT_TRUE(kvmovie::drawFrame(movie.get(), 0, 0, target));
    EXPECT_TRUE(job.pixels.argb == drawn);
  }
}

// The program's own movie reader (Play's later frames) takes a raw video
// stream only when the file opens with a start code of that stream: the
// stream's demuxer would take any bytes under its extension.
TEST(DecoderTest, TheMovieReaderTakesARawStreamOnlyFromItsStartCode)
{
  TempFolder tmp;
  const std::string m4v = FfmpegMovie("-c:v mpeg4 -f m4v");
  const std::string m2v = FfmpegMovie("-c:v mpeg2video -f mpeg2video");
  const struct
  {
    const char* name;
    std::string bytes;
    bool opens;
  } cases[] = {
      {"clip.m4v", m4v, true},        {"clip.m2v", m2v, true},
      {"text.m4v", "hello\n", false}, {"headless.m4v", m4v.substr(4), false},
      {"text.m2v", "hello\n", false}, {"headless.m2v", m2v.substr(4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    std::unique_ptr<kvmovie::Movie, void (*)(kvmovie::Movie*)> movie(
        kvmovie::openMovie(tmp.write(c.name, c.bytes).path(), &why), kvmovie::closeMovie);
    EXPECT_EQ(movie != nullptr, c.opens) << why;
  }
}

// A known movie opens its file only for a frame, a stop ends a drawing,
// and a file that is no longer the one it was told of is refused.
TEST(DecoderTest, AKnownMovieOpensItsFileOnlyForAFrameOfTheSameFile)
{
  TempFolder tmp;
  const FileRef file = tmp.write("clip.mov", MovieFixture("two_frames_jpeg.mov"));
  kvfs::ReadableFile opened;
  ASSERT_EQ(kvfs::openToRead(file.path(), opened), 0);
  std::unique_ptr<kvmovie::Movie, void (*)(kvmovie::Movie*)> read(
      kvmovie::openMovie(opened, "clip.mov"), kvmovie::closeMovie);
  ASSERT_NE(read, nullptr);
  std::vector<kvmovie::Track> tracks;
  for (int t = 0; t < kvmovie::trackCount(read.get()); ++t)
    tracks.push_back(*kvmovie::movieTrack(read.get(), t));
  std::vector<uint8_t> pixels(8 * 6 * 4, 0);
  const kvmovie::FrameTarget target{pixels.data(), 8 * 4, 8, 6, 0, 0, 8, 6};

  std::unique_ptr<kvmovie::Movie, void (*)(kvmovie::Movie*)> known(
      kvmovie::knownMovie(file.path(), opened.stamp(), tracks), kvmovie::closeMovie);
  EXPECT_FALSE(kvmovie::movieIsOpen(known.get()));
  EXPECT_EQ(kvmovie::trackCount(known.get()), kvmovie::trackCount(read.get()));
  EXPECT_TRUE(kvmovie::drawFrame(known.get(), 0, 0, target));
  EXPECT_TRUE(kvmovie::movieIsOpen(known.get()));

  // A stop raised before the drawing ends it with nothing drawn; the next
  // drawing starts afresh.
  std::atomic<bool> stop{true};
  kvmovie::setMovieCancel(known.get(), &stop);
  std::vector<uint8_t> second(pixels.size(), 7);
  const kvmovie::FrameTarget secondTarget{second.data(), 8 * 4, 8, 6, 0, 0, 8, 6};
  std::string stopped;
  EXPECT_FALSE(kvmovie::drawFrame(known.get(), 0, 0, secondTarget, &stopped));
  EXPECT_EQ(second, std::vector<uint8_t>(pixels.size(), 7)) << stopped;
  stop = false;
  EXPECT_TRUE(kvmovie::drawFrame(known.get(), 0, 0, secondTarget));
  EXPECT_EQ(second, pixels);
  kvmovie::setMovieCancel(known.get(), nullptr);

  std::ofstream(file.path(), std::ios::app) << "more";
  known.reset(kvmovie::knownMovie(file.path(), opened.stamp(), tracks));
  std::string why;
  EXPECT_FALSE(kvmovie::drawFrame(known.get(), 0, 0, target, &why));
  EXPECT_EQ(why, kvmovie::kBeingWrittenText);
}

// A movie's tracks cross from the decoder whole; a record cut short, or
// one of a track kind the program does not name, is no answer.
TEST(DecoderTest, AnAnswerCarriesAMoviesTracks)
{
  kvdecode::WireAnswer answer{kvdecode::WireStatus::decoded, 768, 576, "", {}};
  kvmovie::Track video;
  video.kind = kvmovie::TrackKind::Video;
  video.handlerType = 0x76696465;
  video.codecType = 0x6A706567;
  video.timeScale = 600;
  video.duration = int64_t(1) << 40;
  video.sampleCount = 300;
  video.width = 6000;
  video.height = 4000;
  video.depth = 24;
  kvmovie::Track sound;
  sound.kind = kvmovie::TrackKind::Audio;
  sound.channels = 2;
  sound.sampleRate = 44100;
  sound.bytesPerSample = 2;
  answer.tracks = {video, sound};
  const std::vector<uint8_t> record = kvdecode::answerRecord(answer);
  kvdecode::WireAnswer back;
  ASSERT_TRUE(kvdecode::parseAnswer(record.data(), record.size(), &back));
  ASSERT_EQ(back.tracks.size(), 2u);
  for (size_t t = 0; t < 2; ++t) {
    const kvmovie::Track &a = answer.tracks[t], &b = back.tracks[t];
    EXPECT_EQ(std::tie(a.kind, a.handlerType, a.codecType, a.timeScale, a.duration, a.sampleCount,
                       a.width, a.height, a.depth, a.channels, a.sampleRate, a.bytesPerSample),
              std::tie(b.kind, b.handlerType, b.codecType, b.timeScale, b.duration, b.sampleCount,
                       b.width, b.height, b.depth, b.channels, b.sampleRate, b.bytesPerSample));
  }
  EXPECT_FALSE(kvdecode::parseAnswer(record.data(), record.size() - 1, &back));
  std::vector<uint8_t> strange = record;
  strange[strange.size() - 2 * kvdecode::kTrackBytes + 3] = 9;  // the first track's kind
  EXPECT_FALSE(kvdecode::parseAnswer(strange.data(), strange.size(), &back));
}

TEST(DecoderTest, ReasonsAreTheProgramsWords)
{
  EXPECT_STREQ(kvdecode::reasonText(Outcome::tooSlow), "it takes too long to draw");
  EXPECT_STREQ(kvdecode::reasonText(Outcome::tooMuchMemory),
               "it needs more memory than a picture may use");
  EXPECT_EQ(std::string(kvdecode::reasonText(Outcome::tooLarge)),
            std::string("it is ") + kvimg::kTooLargeText);
  EXPECT_STREQ(kvdecode::reasonText(Outcome::decoded), "");
  for (Outcome o : {Outcome::tooLarge, Outcome::tooSlow, Outcome::tooMuchMemory,
                    Outcome::unreadable, Outcome::decoderStopped, Outcome::noDecoder})
    EXPECT_EQ(kvdecode::outcomeOfReason(kvdecode::reasonText(o)), o);
  // A movie's reasons are its own, but for a quit.
  for (Outcome o :
       {Outcome::tooLarge, Outcome::tooSlow, Outcome::tooMuchMemory, Outcome::unreadable,
        Outcome::notAMovie, Outcome::changed, Outcome::decoderStopped, Outcome::noDecoder}) {
    EXPECT_EQ(kvdecode::outcomeOfReason(kvdecode::reasonText(o, true), true), o);
    EXPECT_STRNE(kvdecode::reasonText(o, true), kvdecode::reasonText(o));
  }
  EXPECT_STREQ(kvdecode::reasonText(Outcome::changed, true), kvmovie::kBeingWrittenText);
}

}  // namespace

}  // namespace decoder_test
