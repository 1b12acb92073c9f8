#include "decoder/jpegscans.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
// jerror.h after jpeglib.h: the warning codes.
#include <jerror.h>

#include "decoder/filewindow.h"

namespace kvdecoder {

namespace {

// One decode: libjpeg's records, the file it reads through the window,
// and where a warning or an error leaves the decode.
struct ScanDecode
{
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  jpeg_source_mgr source{};
  FileWindow* file = nullptr;
  int64_t next = 0;  // the file's offset after the bytes handed to libjpeg
  bool endedEarly = false;
  std::jmp_buf stop{};
};

ScanDecode& decodeOf(j_common_ptr info)
{
  return *static_cast<ScanDecode*>(info->client_data);
}

ScanDecode& decodeOf(j_decompress_ptr info)
{
  return *static_cast<ScanDecode*>(info->client_data);
}

// The warnings of a scan's data that end before its blocks do.
bool warnsOfDataEndingEarly(int code)
{
  return code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC || code == JWRN_JPEG_EOF;
}

// --- libjpeg's error handler: an error, or a warning that settles the
// question, ends the decode; nothing is printed.

[[noreturn]] void stopDecode(j_common_ptr info)
{
  std::longjmp(decodeOf(info).stop, 1);
}

void onMessage(j_common_ptr info, int level)
{
  constexpr int kWarning = -1;
  if (level != kWarning || !warnsOfDataEndingEarly(info->err->msg_code))
    return;
  decodeOf(info).endedEarly = true;
  stopDecode(info);
}

void printNothing(j_common_ptr) {}

// --- libjpeg's source: the window's bytes, a piece at a time.

void startSource(j_decompress_ptr) {}
void endSource(j_decompress_ptr) {}

// The next piece of the file; at its end an end marker, after the warning
// of a file that ends early (as libjpeg's own sources do).
boolean fillInput(j_decompress_ptr info)
{
  static const JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};
  ScanDecode& decode = decodeOf(info);
  const uint8_t* data = nullptr;
  const size_t count = decode.file->view(decode.next, &data);
  if (count == 0) {
    WARNMS(info, JWRN_JPEG_EOF);
    data = kEndOfImage;
  }
  decode.next += int64_t(count);
  decode.source.next_input_byte = data;
  decode.source.bytes_in_buffer = count == 0 ? sizeof kEndOfImage : count;
  return TRUE;
}

void skipInput(j_decompress_ptr info, long count)
{
  jpeg_source_mgr& source = decodeOf(info).source;
  if (count <= 0)
    return;
  if (size_t(count) <= source.bytes_in_buffer) {
    source.next_input_byte += count;
    source.bytes_in_buffer -= size_t(count);
    return;
  }
  decodeOf(info).next += int64_t(size_t(count) - source.bytes_in_buffer);
  source.next_input_byte = nullptr;
  source.bytes_in_buffer = 0;
}

void attach(ScanDecode& decode, FileWindow& file)
{
  decode.file = &file;
  decode.info.client_data = &decode;
  decode.info.err = jpeg_std_error(&decode.errors);
  decode.errors.error_exit = stopDecode;
  decode.errors.emit_message = onMessage;
  decode.errors.output_message = printNothing;
  decode.source.init_source = startSource;
  decode.source.fill_input_buffer = fillInput;
  decode.source.skip_input_data = skipInput;
  decode.source.resync_to_restart = jpeg_resync_to_restart;
  decode.source.term_source = endSource;
}

// Decodes every scan and drops the pixels. At an eighth of the size each
// block's inverse transform is its mean alone, and the few samples need
// no smoothing; the coded data are decoded whole all the same.
void decodeScans(ScanDecode& decode)
{
  jpeg_decompress_struct& info = decode.info;
  info.src = &decode.source;
  jpeg_read_header(&info, TRUE);
  info.scale_num = 1;
  info.scale_denom = 8;
  info.dct_method = JDCT_IFAST;
  info.do_fancy_upsampling = FALSE;
  info.do_block_smoothing = FALSE;
  jpeg_start_decompress(&info);
  JSAMPARRAY row =
      (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                info.output_width * JDIMENSION(info.output_components), 1);
  while (info.output_scanline < info.output_height)
    jpeg_read_scanlines(&info, row, 1);
  jpeg_finish_decompress(&info);
}

// Runs the decode, out of which libjpeg's error and message handlers
// leave through `stop`, back here: no object on the way has a destructor,
// and `decode`, changed on the way, lives in the caller.
void runDecode(ScanDecode& decode)
{
  if (setjmp(decode.stop) == 0) {
    jpeg_create_decompress(&decode.info);
    decodeScans(decode);
  }
}

}  // namespace

bool jpegScansEndEarly(FileWindow& file)
{
  ScanDecode decode;
  attach(decode, file);
  runDecode(decode);
  jpeg_destroy_decompress(&decode.info);
  return decode.endedEarly && !file.failed();
}

}  // namespace kvdecoder
