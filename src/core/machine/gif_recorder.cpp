#include "core/machine/gif_recorder.h"

#include <cgif.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/foundations/text_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/display_render.h"
#include "core/machine/machine.h"
#include "core/machine/machine_display.h"

namespace {

// Keeps a frame identical to the previous one as a frame of its own instead
// of lengthening the previous frame's delay; newer encoders name it
// CGIF_GEN_KEEP_IDENT_FRAMES. Bit 1 is set alongside it and has no effect.
constexpr uint32_t kGenKeepIdenticalFrames = 1u << 0;
constexpr uint32_t kAnimatedGenFlags = kGenKeepIdenticalFrames | (1u << 1);

// The colour table: the machines' colours and one entry more. The encoder
// writes a table of the next power of two entries at or above the count
// given, and takes for the transparent colour of its frame optimisation the
// last entry of the table one entry larger would have: with the 16 colours
// alone that is index 31 of a 16-entry table, which readers refuse. With one
// spare entry the table has 32 and index 31 is inside it.
constexpr std::size_t kGifPaletteEntries = display_render::kPaletteColours + 1;

std::vector<uint8_t> GifPalette() {
  std::vector<uint8_t> palette(display_render::kPaletteRGB.begin(), display_render::kPaletteRGB.end());
  palette.resize(kGifPaletteEntries * 3, 0);
  return palette;
}

void LogGif(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, "[AGIF] " + text);
}

// Reads the length bytes of sub-blocks from the stream and skips their
// data, to the block terminator; false when the file ends first.
bool SkipSubBlocks(std::FILE* file) {
  for (;;) {
    const int length = std::getc(file);
    if (length == EOF) return false;
    if (length == 0) return true;
    if (fseeko(file, length, SEEK_CUR) != 0) return false;
  }
}

// What a killed recording left: the blocks up to the last whole one are
// kept and the trailer it lacked is added, so that the file shows the
// frames written. Says how many frames and how long they play.
std::string MendKeptGif(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (file == nullptr) return {};
  uint8_t header[13];
  if (std::fread(header, 1, sizeof header, file) != sizeof header || std::memcmp(header, "GIF8", 4) != 0) {
    std::fclose(file);
    return {};
  }
  off_t end = 0;  // after the last whole block
  if ((header[10] & 0x80) == 0 || fseeko(file, off_t{3} << ((header[10] & 7) + 1), SEEK_CUR) == 0) {
    end = ftello(file);
  }
  uint64_t frames = 0;
  uint64_t centiseconds = 0;
  uint64_t pendingDelay = 0;
  bool trailer = false;
  while (end > 0) {
    const int kind = std::getc(file);
    if (kind == 0x3B) {
      trailer = true;
      break;
    }
    if (kind == 0x21) {
      const int label = std::getc(file);
      if (label == EOF) break;
      if (label == 0xF9) {
        uint8_t control[6];
        if (std::fread(control, 1, sizeof control, file) != sizeof control || control[0] != 4 || control[5] != 0) break;
        pendingDelay = static_cast<uint64_t>(control[2] | (control[3] << 8));
      } else if (!SkipSubBlocks(file)) {
        break;
      }
    } else if (kind == 0x2C) {
      uint8_t descriptor[9];
      if (std::fread(descriptor, 1, sizeof descriptor, file) != sizeof descriptor) break;
      if ((descriptor[8] & 0x80) != 0 && fseeko(file, off_t{3} << ((descriptor[8] & 7) + 1), SEEK_CUR) != 0) break;
      if (std::getc(file) == EOF || !SkipSubBlocks(file)) break;  // the code size, then the picture
      ++frames;
      centiseconds += pendingDelay;
      pendingDelay = 0;
    } else {
      break;
    }
    end = ftello(file);
  }
  // Seeking may pass the end of a file cut within its colour table: such a
  // file holds nothing to show.
  struct stat st {};
  bool mended = end > 0 && ::fstat(fileno(file), &st) == 0 && end <= st.st_size;
  if (mended && !trailer) {
    mended = std::fflush(file) == 0 && ::ftruncate(fileno(file), end) == 0 && fseeko(file, end, SEEK_SET) == 0 &&
             std::fputc(0x3B, file) != EOF;
  }
  if (std::fclose(file) != 0 || !mended) return {};
  std::string text = std::to_string(frames) + (frames == 1 ? " frame" : " frames");
  if (centiseconds > 0) text += ", " + fmt::format("{:.2f}", static_cast<double>(centiseconds) / 100) + " seconds";
  return text;
}

constexpr utils::ReplacementKind kGifFile{"GIF", MendKeptGif, false};

// What became of the name a recording that could not be completed was made
// for: the new file is removed, an earlier one stays.
std::string UnfinishedText(const utils::ReplacementFile& output, const std::string& pathUTF8) {
  return output.ReplacesFile() ? "The unfinished GIF was removed: \"" + pathUTF8 + "\" keeps what it held before"
                               : "The unfinished GIF was removed: no \"" + pathUTF8 + "\" was made";
}

}  // namespace

GifRecorder::GifRecorder() : m_palette(GifPalette()) {}

GifRecorder::~GifRecorder() { Finish(); }

Status GifRecorder::Begin(Machine& machine, const std::filesystem::path& path,
                          uint32_t framesPerSecond, bool includeBorder) {
  Finish();
  m_lastCloseOk = true;
  m_failed = false;
  if (framesPerSecond > kMaxFramesPerSecond) {
    LogGif(2, "Begin: FPS value of " + std::to_string(framesPerSecond) + " is out of range");
    return Status::bad_param;
  }
  if (path.empty()) {
    LogGif(2, "Begin: Empty path passed in");
    return Status::bad_param;
  }

  m_framesPerSecond = framesPerSecond;
  m_frameCounter = 0;
  m_frameDelay = framesPerSecond == 0 ? 0 : static_cast<uint16_t>(100 / framesPerSecond);
  m_frameInterval = framesPerSecond == 0 ? 1 : 50 / framesPerSecond;
  m_path = path;
  m_pathUTF8 = utils::PathToUTF8(path);
  m_includeBorder = includeBorder;
  m_framesEncoded = 0;
  m_optimiseTransparency = machine.GetSettings().GIFOptimiseTransparency;
  m_optimiseSubWindow = machine.GetSettings().GIFOptimiseSubWindow;

  DisplayPictureSize(machine.GetDisplay(), includeBorder, m_width, m_height);
  // The encoder's sizes are 16-bit; no machine's picture comes near that.
  if (m_width == 0 || m_height == 0 || m_width > 0xFFFF || m_height > 0xFFFF) {
    LogGif(2, "Begin: picture size (" + std::to_string(m_width) + "," + std::to_string(m_height) +
               ") cannot be recorded");
    return Status::unsupported;
  }

  m_config = std::make_unique<CGIF_Config>();
  std::memset(m_config.get(), 0, sizeof(CGIF_Config));
  m_config->pGlobalPalette = m_palette.data();
  m_config->numGlobalPaletteEntries = static_cast<uint16_t>(kGifPaletteEntries);
  m_config->width = static_cast<uint16_t>(m_width);
  m_config->height = static_cast<uint16_t>(m_height);
  m_config->numLoops = CGIF_INFINITE_LOOP;
  if (framesPerSecond > 0) {
    m_config->attrFlags = CGIF_ATTR_IS_ANIMATED;
    m_config->genFlags = kAnimatedGenFlags;
  }
  // Written aside: the file takes its name only when complete, so a failed
  // recording leaves what was there before.
  const Status opened = m_output.Open(path, kGifFile);
  if (opened != Status::ok) {
    FreeConfigurations();
    LogGif(2, "Begin: unable to create \"" + m_pathUTF8 + "\": " + utils::LastWriteFailure());
    return opened;
  }
  m_writingPath = m_output.WritingPath().native();
  errno = 0;
  // The encoder writes through the stream, which adds the repeated frames.
  if (m_stream.Open(m_writingPath)) {
    m_config->pWriteFn = &GifStream::Write;
    m_config->pContext = &m_stream;
    m_gif = cgif_newgif(m_config.get());
  }
  if (m_gif == nullptr) {
    const int error = errno;
    FreeConfigurations();
    m_stream.Close();
    m_output.Abandon();
    LogGif(2, "Begin: unable to create \"" + m_pathUTF8 + "\": " +
                  (error != 0 ? std::string(std::strerror(error)) : std::string("the encoder refused it")));
    return Status::error_opening_file;
  }
  return Status::ok;
}

void GifRecorder::AddFrame(Machine& machine) {
  m_lastFrameAdded = false;
  if (m_gif == nullptr) return;

  MachineDisplay& display = machine.GetDisplay();
  const bool repeats = WritesRepeats();
  if (repeats && m_framesEncoded > 0 && m_previousInputs.RendersAsKept(display, m_includeBorder)) {
    AddRepeat();
    return;
  }
  uint32_t width = 0;
  uint32_t height = 0;
  if (repeats) m_previousFrame.swap(m_frame);
  RenderDisplayToIndexed(display, m_frame, m_includeBorder, false, width, height);
  if (width != m_width || height != m_height) {
    LogGif(1, "Stopping animated GIF creation due to dimensions changing from (" +
               std::to_string(m_width) + "," + std::to_string(m_height) + ") to (" +
               std::to_string(width) + "," + std::to_string(height) + ")");
    Finish();
    return;
  }

  if (repeats) {
    m_previousInputs.Keep(display, m_includeBorder);
    if (m_framesEncoded > 0 && m_frame == m_previousFrame) {
      AddRepeat();
      return;
    }
  }
  if (m_framesPerSecond == 0) {
    // A still picture: the encoder, which keeps every frame it is given now
    // that its transparent index has a place in the table, gets a frame only
    // when the picture changed.
    if (m_framesEncoded > 0 && m_frame == m_stillFrame) {
      ++m_framesEncoded;
      m_lastFrameAdded = true;
      return;
    }
    m_stillFrame = m_frame;
  }
  if (!m_frameConfig) m_frameConfig = std::make_unique<CGIF_FrameConfig>();
  std::memset(m_frameConfig.get(), 0, sizeof(CGIF_FrameConfig));
  m_frameConfig->delay = m_frameDelay;
  m_frameConfig->pImageData = m_frame.data();
  if (m_optimiseTransparency) m_frameConfig->genFlags |= CGIF_FRAME_GEN_USE_TRANSPARENCY;
  if (m_optimiseSubWindow) m_frameConfig->genFlags |= CGIF_FRAME_GEN_USE_DIFF_WINDOW;
  const int result = cgif_addframe(m_gif, m_frameConfig.get());
  if (result == CGIF_OK) {
    m_stream.FrameGiven();
    ++m_framesEncoded;
    m_lastFrameAdded = true;
    return;
  }
  LogGif(1, "cgif error " + std::to_string(result) + " when adding a frame" + WriteCause() +
                ". Halting GIF recording.");
  m_failed = true;
  Finish();
}

void GifRecorder::AddRepeat() {
  // As the encoder writes a frame that shows no change: one pixel at the top
  // left corner, transparent or of the colour it has.
  m_stream.AddRepeat(m_frameDelay, m_optimiseTransparency, m_frame.empty() ? 0 : m_frame.front());
  if (!m_stream.Failed()) {
    ++m_framesEncoded;
    m_lastFrameAdded = true;
    return;
  }
  LogGif(1, "cgif error " + std::to_string(CGIF_EWRITE) + " when adding a frame" + WriteCause() +
                ". Halting GIF recording.");
  m_failed = true;
  Finish();
}

void GifRecorder::CountFrame(Machine& machine) {
  if (m_gif == nullptr) return;
  if (++m_frameCounter >= m_frameInterval) {
    m_frameCounter = 0;
    AddFrame(machine);
  }
}

void GifRecorder::Finish() {
  if (m_gif != nullptr) {
    LogGif(0, "Finalising GIF \"" + m_pathUTF8 + "\" (" + std::to_string(m_framesEncoded) +
               " frames encoded)");
    int result = cgif_close(m_gif);
    m_gif = nullptr;
    // The file's own close, as the encoder reports it for a file it opened.
    if (!m_stream.Close() && result == CGIF_OK) result = CGIF_ECLOSE;
    m_lastCloseOk = result == CGIF_OK;
    if (!m_lastCloseOk) m_failed = true;
    if (result != CGIF_OK) {
      LogGif(1, "cgif error " + std::to_string(result) + " when attempting to close the gif" + WriteCause());
    }
    if (!m_failed && m_output.Commit() != Status::ok) {
      m_failed = true;
      m_lastCloseOk = false;
      LogGif(1, "Unable to complete the GIF \"" + m_pathUTF8 + "\": " + utils::LastWriteFailure());
      if (!m_output.WritesInPlace()) LogGif(1, UnfinishedText(m_output, m_pathUTF8));
    } else if (m_failed) {
      const bool removed = !m_output.WritesInPlace();
      m_output.Abandon();
      if (removed) LogGif(1, UnfinishedText(m_output, m_pathUTF8));
    }
  }
  FreeConfigurations();
}

std::string GifRecorder::WriteCause() const {
  // The system's cause, when a write said one ("No space left on device").
  const int error = m_stream.Error();
  if (error == 0) return {};
  return ": writing \"" + m_pathUTF8 + "\" failed: " + std::strerror(error);
}

void GifRecorder::FreeConfigurations() {
  m_config.reset();
  m_frameConfig.reset();
  m_stillFrame.clear();
  m_previousFrame.clear();
  m_previousInputs.Forget();
}

Status MachineGifRecorderAdapter::Begin(Machine& machine, const std::filesystem::path& path,
                                        uint32_t framesPerSecond, bool includeBorder) {
  const Status status = m_recorder.Begin(machine, path, framesPerSecond, includeBorder);
  // A screenshot has no owner that tells the user: the log does.
  for (const utils::KeptFile& kept : m_recorder.KeptFiles()) LogGif(1, kept.message);
  return status;
}

Status MachineGifRecorderAdapter::AddFrame(Machine& machine) {
  m_recorder.AddFrame(machine);
  return m_recorder.LastFrameAdded() ? Status::ok : Status::codec_error;
}

Status MachineGifRecorderAdapter::Finish() {
  m_recorder.Finish();
  return m_recorder.LastCloseSucceeded() ? Status::ok : Status::error_saving_file;
}
