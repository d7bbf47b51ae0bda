// The MP4 writer's FFmpeg half, built as a module of its own: the programs
// load it (and through it FFmpeg and the codec libraries) on the first
// recording, so a run that records no video maps none of them.

#include "platform/mp4_backend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {

std::string FFmpegErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  // A negative result means FFmpeg has no description for the code, so the bare number is
  // reported.
  if (av_strerror(code, text, sizeof(text)) < 0) {
    return "error " + std::to_string(code);
  }
  return text;
}

// Everything one recording owns. Open fills it step by step, and the destructor frees whatever
// exists at that point, so each early return in Open cleans up a half-built recording without code
// of its own.
struct State {
  Mp4WriterSettings settings;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* picture = nullptr;  // the encoder's YUV picture
  AVFrame* sound = nullptr;    // one encoder frame of float samples
  AVPacket* packet = nullptr;
  std::array<uint32_t, 256> palette{};  // for the scaler: 0xAARRGGBB
  std::vector<float> converted;          // one block of samples as floats
  // Also the pts of the next picture, since the video time base is one picture long.
  uint64_t videoFrames = 0;
  uint64_t audioSamples = 0;  // handed to the encoder (its next pts)
  // Samples accepted by WriteAudio. It runs ahead of audioSamples by what still waits in the fifo:
  // after 1764 samples and one 1024-sample frame, 740.
  uint64_t samplesIn = 0;
  bool headerWritten = false;

  ~State() { Free(); }

  // Works on a partly filled state. The FFmpeg calls that take a pointer's address also null it;
  // the others need the resets by hand. No trailer is written here, so a recording dropped before
  // Finish is left without its index.
  void Free() {
    av_frame_free(&picture);
    av_frame_free(&sound);
    av_packet_free(&packet);
    if (fifo) av_audio_fifo_free(fifo);
    fifo = nullptr;
    swr_free(&resampler);
    sws_freeContext(scaler);
    scaler = nullptr;
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format) {
      // avformat_free_context does not close the file, so this has to come first, while the
      // context still holds the handle.
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
      format = nullptr;
    }
    // The streams belong to the format context and went with it; only the pointers are cleared.
    videoStream = nullptr;
    audioStream = nullptr;
    headerWritten = false;
  }

  // Moves every packet the encoder has ready into the file.
  int Drain(AVCodecContext* encoder, AVStream* stream, std::string& error) {
    for (;;) {
      int result = avcodec_receive_packet(encoder, packet);
      // Both codes are normal ends: EAGAIN asks for another frame, EOF comes once a flushed
      // encoder has nothing left.
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return 0;
      if (result < 0) {
        error = "encoding: " + FFmpegErrorText(result);
        return result;
      }
      // The muxer may choose its own stream time base when the header is written. With an encoder
      // base of 1/50 and a stream base of 1/12800, pts 3 becomes 768. Without this step the
      // playback speed would be wrong.
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves the packet blank, so the loop can reuse it without
      // an unref. Packets may be held back until both streams can be put in time order.
      result = av_interleaved_write_frame(format, packet);
      // Output is buffered, so a failed disk write can show up in the context's error field
      // although this call succeeded.
      if (result >= 0 && format->pb && format->pb->error < 0) result = format->pb->error;
      if (result < 0) {
        error = "writing to the file: " + FFmpegErrorText(result);
        return result;
      }
    }
  }

  // Sends one frame and collects all packets it releases; an encoder may release none yet, or
  // several. A null frame starts the flush, after which the encoder takes no more frames.
  int Encode(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame, std::string& error) {
    const int result = avcodec_send_frame(encoder, frame);
    if (result < 0) {
      error = "encoding: " + FFmpegErrorText(result);
      return result;
    }
    return Drain(encoder, stream, error);
  }

  // Encodes `count` samples from the gathered ones (count up to one frame).
  int EncodeGathered(int count, std::string& error) {
    // The encoder may still hold a reference to the last frame's buffer. This gives the frame a
    // buffer of its own in that case, so the read below cannot overwrite sound still being
    // encoded.
    int result = av_frame_make_writable(sound);
    if (result < 0) {
      error = "preparing a sound frame: " + FFmpegErrorText(result);
      return result;
    }
    // The count must not exceed the frame size the buffer was allocated for in Open.
    sound->nb_samples = count;
    result = av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), count);
    // Callers check the fifo's size or fill it up first, so a short read means the bookkeeping is
    // broken, not that sound is missing.
    if (result < count) {
      error = "reading the gathered sound";
      return AVERROR_BUG;
    }
    // The audio time base is one sample, so the pts is the number of samples sent before: 0, 1024,
    // 2048 for frames of 1024.
    sound->pts = static_cast<int64_t>(audioSamples);
    audioSamples += static_cast<uint64_t>(count);
    return Encode(audio, audioStream, sound, error);
  }
};

// 4:2:0 pictures store colour at half the width and height, so both must be even: 321 becomes 322,
// 320 stays.
uint32_t RoundUpToEven(uint32_t value) { return value + (value & 1u); }

// The name libx264 expects for its profile option; a value outside the enum falls back to main.
const char* ProfileName(H264Profile profile) {
  switch (profile) {
    case H264Profile::baseline: return "baseline";
    case H264Profile::high: return "high";
    case H264Profile::main: break;
  }
  return "main";
}

// m_state is set only between a successful Open and the end of Finish, and the write calls check
// IsOpen before touching it. Outside that span the sizes and counts read 0, so a caller who wants
// them must ask before Finish.
class FFmpegMp4Backend final : public Mp4Backend {
 public:
  int Open(const Mp4WriterSettings& settings, std::string& error) override;
  int WriteVideoFrame(const uint8_t* indices, std::string& error) override;
  int WriteAudio(const int16_t* samples, std::size_t count, std::string& error) override;
  int Finish(std::string& error) override;

  bool IsOpen() const override { return m_state && m_state->headerWritten; }
  uint32_t EncodedWidth() const override {
    return m_state && m_state->video ? static_cast<uint32_t>(m_state->video->width) : 0;
  }
  uint32_t EncodedHeight() const override {
    return m_state && m_state->video ? static_cast<uint32_t>(m_state->video->height) : 0;
  }
  uint64_t VideoFramesWritten() const override { return m_state ? m_state->videoFrames : 0; }
  uint64_t AudioSamplesWritten() const override { return m_state ? m_state->samplesIn : 0; }
  std::string ErrorText(int code) const override { return FFmpegErrorText(code); }

 private:
  std::unique_ptr<State> m_state;
};

// Builds the whole recording in a local state and hands it to m_state only after the header is
// written, so a failure leaves the backend closed. A recording still open from before is dropped
// first, without its trailer.
int FFmpegMp4Backend::Open(const Mp4WriterSettings& settings, std::string& error) {
  m_state.reset();
  // The encoders' progress reports stay out of the program's output; their
  // errors come back through the results.
  if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
  auto state = std::make_unique<State>();
  State& s = *state;
  s.settings = settings;
  const uint32_t fps = settings.framesPerSecond;
  const uint32_t divisor = settings.frameRateDivisor;
  // The rate and divisor go into AVRational, whose fields are int, hence the INT32_MAX limits. An
  // encoded width or height of 0 is allowed and means the source size.
  if (fps == 0 || divisor == 0 || fps > INT32_MAX || divisor > INT32_MAX ||
      settings.sourceWidth == 0 || settings.sourceHeight == 0 ||
      settings.sourceWidth > 16384 || settings.sourceHeight > 16384 || settings.width > 16384 ||
      settings.height > 16384 || settings.audioSampleRate == 0) {
    error = "checking the stream parameters: " + FFmpegErrorText(AVERROR(EINVAL));
    return AVERROR(EINVAL);
  }
  // The zero test comes before the rounding: width 0 with a source 321 wide encodes at 322.
  const uint32_t width = RoundUpToEven(settings.width ? settings.width : settings.sourceWidth);
  const uint32_t height = RoundUpToEven(settings.height ? settings.height : settings.sourceHeight);

  int result = avformat_alloc_output_context2(&s.format, nullptr, "mp4", settings.pathUTF8.c_str());
  if (result < 0 || !s.format) {
    error = "setting up the MP4 muxer: " + FFmpegErrorText(result < 0 ? result : AVERROR(ENOMEM));
    return result < 0 ? result : AVERROR(ENOMEM);
  }
  // MP4 keeps the codec headers once in the file's description instead of in the stream. Both
  // encoders must get the flag before avcodec_open2, which is when they produce those headers.
  const bool globalHeader = (s.format->oformat->flags & AVFMT_GLOBALHEADER) != 0;

  // ---- Video: libx264 ----
  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (!h264) {
    error = "finding the H.264 encoder libx264: " + FFmpegErrorText(AVERROR_ENCODER_NOT_FOUND);
    return AVERROR_ENCODER_NOT_FOUND;
  }
  s.video = avcodec_alloc_context3(h264);
  if (!s.video) {
    error = "setting up the H.264 encoder: " + FFmpegErrorText(AVERROR(ENOMEM));
    return AVERROR(ENOMEM);
  }
  AVCodecContext* v = s.video;
  v->width = static_cast<int>(width);
  v->height = static_cast<int>(height);
  v->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick is one picture: 312/15625 is 19.968 ms, so a plain picture counter serves as the pts
  // and no rounding builds up.
  v->time_base = AVRational{static_cast<int>(divisor), static_cast<int>(fps)};
  v->framerate = AVRational{static_cast<int>(fps), static_cast<int>(divisor)};
  v->sample_aspect_ratio = AVRational{1, 1};
  v->bit_rate = settings.videoBitsPerSecond;
  v->field_order = AV_FIELD_PROGRESSIVE;
  // These fields label the stream and convert nothing. They match swscale's defaults, 601
  // coefficients and limited range, which the converter below keeps; changing one side alone would
  // shift the colours on playback.
  v->color_range = AVCOL_RANGE_MPEG;
  v->colorspace = AVCOL_SPC_SMPTE170M;
  v->color_primaries = AVCOL_PRI_SMPTE170M;
  v->color_trc = AVCOL_TRC_SMPTE170M;
  // The cast works because the enum's values are the profile numbers H.264 itself uses.
  v->profile = static_cast<int>(settings.profile);
  // The recording shares the emulation's thread: one encoder thread keeps
  // the cost where it is measured and the output independent of the host.
  v->thread_count = 1;
  if (globalHeader) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Options private to libx264, read while the encoder opens, so they must be set before
  // avcodec_open2.
  av_opt_set(v->priv_data, "preset", settings.x264Preset.c_str(), 0);
  av_opt_set(v->priv_data, "profile", ProfileName(settings.profile), 0);
  result = avcodec_open2(v, h264, nullptr);
  if (result < 0) {
    error = "opening the H.264 encoder: " + FFmpegErrorText(result);
    return result;
  }
  s.videoStream = avformat_new_stream(s.format, nullptr);
  if (!s.videoStream) {
    error = "adding the video stream: " + FFmpegErrorText(AVERROR(ENOMEM));
    return AVERROR(ENOMEM);
  }
  // Only a proposal: avformat_write_header may replace it, which is why Drain rescales.
  s.videoStream->time_base = v->time_base;
  s.videoStream->avg_frame_rate = v->framerate;
  s.videoStream->sample_aspect_ratio = v->sample_aspect_ratio;
  // Copies the size, format and codec headers to the muxer, so it has to follow avcodec_open2.
  result = avcodec_parameters_from_context(s.videoStream->codecpar, v);
  if (result < 0) {
    error = "adding the video stream: " + FFmpegErrorText(result);
    return result;
  }

  // Palette indices to YUV at the encoded size.
  for (std::size_t i = 0; i < 16; ++i) {
    // Packs three bytes into one opaque entry: 215, 0, 0 becomes 0xFFD70000. Index 1 reads bytes 3
    // to 5.
    s.palette[i] = 0xFF000000u | (uint32_t{settings.paletteRGB[i * 3]} << 16) |
                   (uint32_t{settings.paletteRGB[i * 3 + 1]} << 8) |
                   uint32_t{settings.paletteRGB[i * 3 + 2]};
  }
  // The pixel format has 256 entries, and a source byte can name any of them.
  for (std::size_t i = 16; i < s.palette.size(); ++i) s.palette[i] = 0xFF000000u;
  // The comparison uses the rounded size, so an odd source counts as resized: 321 against 322
  // takes the bilinear path.
  const bool sameSize = width == settings.sourceWidth && height == settings.sourceHeight;
  s.scaler = sws_getContext(static_cast<int>(settings.sourceWidth),
                            static_cast<int>(settings.sourceHeight), AV_PIX_FMT_PAL8,
                            v->width, v->height, AV_PIX_FMT_YUV420P,
                            sameSize ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s.scaler) {
    error = "setting up the picture converter: " + FFmpegErrorText(AVERROR(EINVAL));
    return AVERROR(EINVAL);
  }
  s.picture = av_frame_alloc();
  if (!s.picture) {
    error = "allocating the picture: " + FFmpegErrorText(AVERROR(ENOMEM));
    return AVERROR(ENOMEM);
  }
  // av_frame_get_buffer works out the plane sizes from these three fields, so they come first.
  s.picture->format = v->pix_fmt;
  s.picture->width = v->width;
  s.picture->height = v->height;
  result = av_frame_get_buffer(s.picture, 0);
  if (result < 0) {
    error = "allocating the picture: " + FFmpegErrorText(result);
    return result;
  }

  // ---- Audio: FFmpeg's own AAC encoder ----
  const AVCodec* aac = avcodec_find_encoder_by_name("aac");
  if (!aac) {
    error = "finding the AAC encoder: " + FFmpegErrorText(AVERROR_ENCODER_NOT_FOUND);
    return AVERROR_ENCODER_NOT_FOUND;
  }
  s.audio = avcodec_alloc_context3(aac);
  if (!s.audio) {
    error = "setting up the AAC encoder: " + FFmpegErrorText(AVERROR(ENOMEM));
    return AVERROR(ENOMEM);
  }
  AVCodecContext* a = s.audio;
  // FFmpeg's AAC encoder takes planar floats, while the input is 16-bit integers; hence the
  // converter below.
  a->sample_fmt = AV_SAMPLE_FMT_FLTP;
  a->sample_rate = static_cast<int>(settings.audioSampleRate);
  av_channel_layout_default(&a->ch_layout, 1);
  a->bit_rate = settings.audioBitsPerSecond;
  a->time_base = AVRational{1, a->sample_rate};
  if (globalHeader) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  result = avcodec_open2(a, aac, nullptr);
  if (result < 0) {
    error = "opening the AAC encoder: " + FFmpegErrorText(result);
    return result;
  }
  s.audioStream = avformat_new_stream(s.format, nullptr);
  if (!s.audioStream) {
    error = "adding the audio stream: " + FFmpegErrorText(AVERROR(ENOMEM));
    return AVERROR(ENOMEM);
  }
  s.audioStream->time_base = a->time_base;
  result = avcodec_parameters_from_context(s.audioStream->codecpar, a);
  if (result < 0) {
    error = "adding the audio stream: " + FFmpegErrorText(result);
    return result;
  }
  AVChannelLayout mono{};
  av_channel_layout_default(&mono, 1);
  // Rate and channels are equal on both sides, so only the sample format changes and each sample
  // in gives one out. The output is packed float while the fifo is planar; with a single channel
  // the two layouts are the same.
  result = swr_alloc_set_opts2(&s.resampler, &mono, AV_SAMPLE_FMT_FLT, a->sample_rate, &mono,
                               AV_SAMPLE_FMT_S16, a->sample_rate, 0, nullptr);
  if (result >= 0) result = swr_init(s.resampler);
  av_channel_layout_uninit(&mono);
  if (result < 0) {
    error = "setting up the sound converter: " + FFmpegErrorText(result);
    return result;
  }
  // A frame_size of 0 means the encoder takes any length; 1024 is used then. WriteAudio and Finish
  // repeat this rule and must agree with it, because the sound frame's buffer is allocated at this
  // size.
  const int frameSize = a->frame_size > 0 ? a->frame_size : 1024;
  // Four frames is only the starting room; the fifo grows when a larger block is written.
  s.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 1, frameSize * 4);
  s.sound = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (!s.fifo || !s.sound || !s.packet) {
    error = "allocating the sound buffers: " + FFmpegErrorText(AVERROR(ENOMEM));
    return AVERROR(ENOMEM);
  }
  s.sound->format = AV_SAMPLE_FMT_FLTP;
  s.sound->sample_rate = a->sample_rate;
  s.sound->nb_samples = frameSize;
  result = av_channel_layout_copy(&s.sound->ch_layout, &a->ch_layout);
  if (result >= 0) result = av_frame_get_buffer(s.sound, 0);
  if (result < 0) {
    error = "allocating the sound buffers: " + FFmpegErrorText(result);
    return result;
  }

  // ---- The file ----
  // Always the file protocol: a name like "pipe:1" or "http://..." is a
  // file name here, never a request to FFmpeg to go elsewhere.
  const std::string url = "file:" + settings.pathUTF8;
  // Opening replaces an existing file, so it waits until the encoders and converters are ready; a
  // bad setting then leaves the old file untouched.
  result = avio_open(&s.format->pb, url.c_str(), AVIO_FLAG_WRITE);
  if (result < 0) {
    error = "opening the file: " + FFmpegErrorText(result);
    return result;
  }
  result = avformat_write_header(s.format, nullptr);
  if (result >= 0) {
    // The header is on its way to the disk now, so a file that cannot be
    // written fails here rather than frames later.
    avio_flush(s.format->pb);
    if (s.format->pb->error < 0) result = s.format->pb->error;
  }
  if (result < 0) {
    error = "writing the file header: " + FFmpegErrorText(result);
    return result;
  }
  s.headerWritten = true;
  m_state = std::move(state);
  return 0;
}

// Reads sourceWidth * sourceHeight bytes from indices, rows packed without padding. Converts them,
// stamps the picture and passes it to Encode.
int FFmpegMp4Backend::WriteVideoFrame(const uint8_t* indices, std::string& error) {
  if (!IsOpen()) {
    error = "writing a picture: the file is not open";
    return AVERROR(EINVAL);
  }
  State& s = *m_state;
  // The encoder can keep earlier pictures for reordering. Without this the conversion below could
  // draw over one it has not encoded yet.
  int result = av_frame_make_writable(s.picture);
  if (result < 0) {
    error = "preparing a picture: " + FFmpegErrorText(result);
    return result;
  }
  // For a paletted source swscale expects the indices in plane 0 and the 256 colours in plane 1.
  const uint8_t* source[4] = {indices, reinterpret_cast<const uint8_t*>(s.palette.data()),
                              nullptr, nullptr};
  const int sourceStride[4] = {static_cast<int>(s.settings.sourceWidth), 0, 0, 0};
  result = sws_scale(s.scaler, source, sourceStride, 0, static_cast<int>(s.settings.sourceHeight),
                     s.picture->data, s.picture->linesize);
  if (result < 0) {
    error = "converting a picture: " + FFmpegErrorText(result);
    return result;
  }
  // At 15625/312 pictures a second, number 100 is shown at 1.9968 s.
  s.picture->pts = static_cast<int64_t>(s.videoFrames);
  result = s.Encode(s.video, s.videoStream, s.picture, error);
  if (result < 0) return result;
  ++s.videoFrames;
  return 0;
}

// Converts the block to floats, queues it and encodes as many full frames as the queue then holds.
// With blocks of 882 and frames of 1024, the first call encodes nothing, the second one frame
// leaving 740, the third one frame leaving 598.
int FFmpegMp4Backend::WriteAudio(const int16_t* samples, std::size_t count, std::string& error) {
  if (!IsOpen()) {
    error = "writing sound: the file is not open";
    return AVERROR(EINVAL);
  }
  State& s = *m_state;
  if (count == 0) return 0;
  // Grows to the largest block seen and is then reused, so steady recording does not allocate
  // here.
  if (s.converted.size() < count) s.converted.resize(count);
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(s.converted.data())};
  const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
  int result = swr_convert(s.resampler, out, static_cast<int>(count), in, static_cast<int>(count));
  if (result < 0) {
    error = "converting sound: " + FFmpegErrorText(result);
    return result;
  }
  void* gathered[1] = {s.converted.data()};
  result = av_audio_fifo_write(s.fifo, gathered, result);
  if (result < 0) {
    error = "gathering sound: " + FFmpegErrorText(result);
    return result;
  }
  s.samplesIn += count;
  const int frameSize = s.audio->frame_size > 0 ? s.audio->frame_size : 1024;
  // A loop, since one block can fill several frames: 5000 samples on an empty queue give four and
  // leave 904.
  while (av_audio_fifo_size(s.fifo) >= frameSize) {
    result = s.EncodeGathered(frameSize, error);
    if (result < 0) return result;
  }
  return 0;
}

// Carries on after a failed step, so the file is closed and the state freed in every case. The
// order matters: leftover sound, both flushes, trailer, close.
int FFmpegMp4Backend::Finish(std::string& error) {
  if (!IsOpen()) return 0;
  State& s = *m_state;
  int first = 0;
  // Keeps the first failure and its text; later ones are often just its consequences.
  auto keep = [&first, &error](int result, const std::string& text) {
    if (result < 0 && first == 0) {
      first = result;
      error = text;
    }
  };
  std::string text;
  // The rest of the sound: a short last frame when the encoder takes one,
  // else one filled up with silence.
  const int rest = av_audio_fifo_size(s.fifo);
  if (rest > 0) {
    int result = 0;
    if (s.audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) {
      result = s.EncodeGathered(rest, text);
    } else {
      const int frameSize = s.audio->frame_size > 0 ? s.audio->frame_size : 1024;
      // With 740 samples left and frames of 1024, this adds 284 zeros. They advance audioSamples
      // but not samplesIn.
      std::vector<float> silence(static_cast<std::size_t>(frameSize - rest), 0.0f);
      void* fill[1] = {silence.data()};
      result = av_audio_fifo_write(s.fifo, fill, frameSize - rest);
      if (result >= 0) result = s.EncodeGathered(frameSize, text);
    }
    keep(result, text);
  }
  // A null frame flushes the encoder. Both flushes must precede the trailer, whose index has to
  // cover every packet. The text is passed by reference, so keep sees what Encode wrote into it.
  keep(s.Encode(s.audio, s.audioStream, nullptr, text), text);
  keep(s.Encode(s.video, s.videoStream, nullptr, text), text);
  // Writes out packets still queued for interleaving, then the index players need to find the
  // samples.
  int result = av_write_trailer(s.format);
  if (result >= 0 && s.format->pb->error < 0) result = s.format->pb->error;
  keep(result, "writing the trailer: " + FFmpegErrorText(result));
  // Closing flushes the last buffered bytes, so its result can be the first sign of a full disk.
  // It also nulls the handle, which keeps Free from closing it again.
  result = avio_closep(&s.format->pb);
  keep(result, "closing the file: " + FFmpegErrorText(result));
  // Ends the life of the state that s refers to; nothing may use s after this.
  m_state.reset();
  return first;
}

}  // namespace

}  // namespace platform

// C linkage and default visibility let dlsym find the function by its plain name, which must stay
// equal to kMp4BackendCreateSymbol. The caller owns the returned object and deletes it through the
// virtual destructor.
extern "C" __attribute__((visibility("default"))) platform::Mp4Backend* velv_mp4_backend_create() {
  return new platform::FFmpegMp4Backend();
}
