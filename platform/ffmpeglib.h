// FFmpeg's libraries, loaded the first time a movie is read or written
// rather than when the program starts: loading them brings about a hundred
// more shared libraries (their codecs' own), which most runs of the
// program and of its tools never use. Private to platform/movie*.cpp,
// which call every FFmpeg function through lib().
#pragma once

#include <string>

#include "platform/laterlibs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Every FFmpeg function the movie layer calls.
// clang-format off
#define KV_FFMPEG_FUNCTIONS(X) \
  X(av_channel_layout_default) X(av_channel_layout_uninit) X(av_compare_ts) X(av_dict_free)       \
  X(av_dict_set_int) X(av_find_best_stream) X(av_frame_alloc) X(av_frame_free)                    \
  X(av_frame_get_buffer) X(av_frame_make_writable) X(av_frame_unref) X(av_free) X(av_freep)       \
  X(av_get_bits_per_sample) X(av_get_bytes_per_sample) X(av_get_packed_sample_fmt)                \
  X(av_guess_format) X(av_interleaved_write_frame) X(av_log_set_level) X(av_malloc)               \
  X(av_max_alloc) X(av_packet_alloc) X(av_packet_free) X(av_packet_rescale_ts)                    \
  X(av_packet_unref) X(av_read_frame) X(av_rescale_q) X(av_rescale_q_rnd) X(av_seek_frame)        \
  X(av_strdup) X(av_stream_new_side_data) X(av_write_frame) X(av_write_trailer)                   \
  X(avcodec_alloc_context3) X(avcodec_find_decoder) X(avcodec_find_encoder)                       \
  X(avcodec_flush_buffers) X(avcodec_free_context) X(avcodec_open2) X(avcodec_parameters_alloc)   \
  X(avcodec_parameters_copy) X(avcodec_parameters_free) X(avcodec_parameters_from_context)        \
  X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_receive_packet)             \
  X(avcodec_send_frame) X(avcodec_send_packet) X(avformat_alloc_context)                          \
  X(avformat_alloc_output_context2) X(avformat_close_input) X(avformat_find_stream_info)          \
  X(avformat_free_context) X(avformat_new_stream) X(avformat_open_input) X(avformat_seek_file)    \
  X(avformat_write_header) X(avio_alloc_context) X(avio_closep) X(avio_context_free)              \
  X(avio_open) X(swr_alloc_set_opts2) X(swr_convert) X(swr_free) X(swr_get_out_samples)           \
  X(swr_init) X(sws_freeContext) X(sws_getCachedContext) X(sws_getContext) X(sws_scale)
// clang-format on

namespace kvmovie::ff {

// The functions of the loaded libraries, each under its FFmpeg name.
struct Library
{
  KV_FFMPEG_FUNCTIONS(KV_LIBRARY_POINTER)
};

// Loads the libraries of the major versions the program was built with, once
// (any thread may ask first): false, with the reason in *why when given,
// when one of them or one of its functions cannot be found.
bool loadLibrary(std::string* why);

// The loaded functions. Only once loadLibrary has returned true: every
// path into the movie layer begins with it.
const Library& lib();

}  // namespace kvmovie::ff
