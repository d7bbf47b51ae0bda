/*
 * Records mono 16-bit sound into a WAV file. Open writes a header that claims no samples,
 * AppendSamples gathers them in m_pending, and each flush to an ordinary file writes them out and
 * then brings the header's two sizes up to date. Finish flushes the rest and has the replacement
 * file take its name. A null m_file means that nothing is being recorded. Failed writes and seeks
 * end in FailText, which drops the file and leaves m_failed set until the next Open. MendKeptWav
 * repairs what a killed recording left.
 */
#include "core/host/wav_recorder.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/build_info.h"
#include "core/foundations/formatting.h"
#include "core/foundations/text_utils.h"
#include "core/foundations/velvy_log.h"

namespace {

void LogWav(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, "[WAVW] " + text);
}

// Samples that fill this many bytes, rounded down to whole samples.
constexpr std::size_t SamplesIn(uint64_t bytes) { return static_cast<std::size_t>(bytes / 2); }

// Reads little-endian whatever the host's byte order: 44 AC 00 00 is 44100. The top byte is
// widened before its shift, as shifting it as an int could reach the sign bit.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutU32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// What a killed recording left: its sizes, which only Finish would have
// written, are set to the whole samples on disk (a last part-written one
// is cut off), so that the file plays. Says how long it plays.
std::string MendKeptWav(const std::filesystem::path& path) {
  // This mode changes the file in place; it neither creates nor empties it.
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (file == nullptr) return {};
  std::string text;
  uint8_t riff[12];
  struct stat st {};
  if (std::fread(riff, 1, sizeof riff, file) == sizeof riff && std::memcmp(riff, "RIFF", 4) == 0 &&
      std::memcmp(riff + 8, "WAVE", 4) == 0 && ::fstat(fileno(file), &st) == 0) {
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // The offset of the current chunk's header. Each round seeks to it, so it does not matter how
    // much of the last chunk was read.
    uint64_t at = sizeof riff;
    uint32_t bytesPerSecond = 0;
    uint32_t blockAlign = 0;
    uint8_t chunk[8];
    // The chunks before the samples, to the data chunk's header.
    while (fseeko(file, static_cast<off_t>(at), SEEK_SET) == 0 && std::fread(chunk, 1, 8, file) == 8) {
      const uint32_t length = ReadU32(chunk + 4);
      if (std::memcmp(chunk, "fmt ", 4) == 0) {
        uint8_t format[16];
        if (length < sizeof format || std::fread(format, 1, sizeof format, file) != sizeof format) break;
        // Bytes per second are at offset 8 of the format and the block alignment at 12, as
        // BuildFormatChunk writes them.
        bytesPerSecond = ReadU32(format + 8);
        blockAlign = static_cast<uint32_t>(format[12] | (format[13] << 8));
      } else if (std::memcmp(chunk, "data", 4) == 0) {
        const uint64_t start = at + 8;
        // The format has to come before the samples: the alignment is a divisor below, and so is
        // the byte rate. The last test keeps size - start from wrapping.
        if (bytesPerSecond == 0 || blockAlign == 0 || start > size) break;
        // Takes what is on disk, capped so that the RIFF size stays within its limit, then cuts it
        // to whole blocks: 1001 bytes at an alignment of 2 become 1000.
        uint64_t data = std::min<uint64_t>(size - start, WavRecorder::kMaxRiffSize - (start - 8));
        data -= data % blockAlign;
        uint8_t field[4];
        PutU32(field, static_cast<uint32_t>(data));
        bool mended = fseeko(file, static_cast<off_t>(at + 4), SEEK_SET) == 0 && std::fwrite(field, 1, 4, file) == 4;
        // The RIFF size leaves out its own first 8 bytes: samples starting at 44 with 1000 bytes
        // of data give 1036.
        PutU32(field, static_cast<uint32_t>(std::min<uint64_t>(start + data - 8, 0xFFFFFFFFu)));
        // The stream is flushed before ftruncate, which works on the descriptor beneath it. Each
        // step runs only if the ones before it succeeded.
        mended = mended && fseeko(file, 4, SEEK_SET) == 0 && std::fwrite(field, 1, 4, file) == 4 &&
                 std::fflush(file) == 0 && ::ftruncate(fileno(file), static_cast<off_t>(start + data)) == 0;
        if (mended) {
          text = fmt::format("{:.2f}", static_cast<double>(data) / bytesPerSecond) + " seconds of sound";
        }
        break;
      }
      // Skips the 8-byte header, the body and the pad byte of an odd length: 5 moves on by 14. In
      // 64 bits a damaged length cannot wrap back; it leads past the end, where the read fails and
      // the loop stops.
      at += 8 + uint64_t{length} + (length & 1u);
    }
  }
  // Closing can still report a failed write, and then no playing time is claimed.
  if (std::fclose(file) != 0) text.clear();
  return text;
}

constexpr utils::ReplacementKind kWavFile{"audio recording", MendKeptWav, false};

}  // namespace

WavRecorder::WavRecorder() = default;

WavRecorder::~WavRecorder() { IgnoreStatus(Finish(), "a failure was logged when it happened"); }

void WavRecorder::AppendU16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void WavRecorder::AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  AppendU16(out, static_cast<uint16_t>(value & 0xFFFF));
  AppendU16(out, static_cast<uint16_t>(value >> 16));
}

// The id must have four characters. No pad byte is added, so the body has to be even, as both
// callers' bodies are: the format has 16 bytes and the info items pad themselves.
void WavRecorder::AppendChunk(std::vector<uint8_t>& out, const char* id,
                              const std::vector<uint8_t>& body) {
  out.insert(out.end(), id, id + 4);
  AppendU32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

void WavRecorder::AppendInfoItem(std::vector<uint8_t>& out, const char* id,
                                 const std::string& text) {
  out.insert(out.end(), id, id + 4);
  // "abc" is stored with length 3 but takes four bytes.
  AppendU32(out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  // The pad keeps the next item on an even offset; the length leaves it out.
  if (text.size() % 2 != 0) out.push_back(0);
}

std::vector<uint8_t> WavRecorder::BuildFormatChunk() {
  std::vector<uint8_t> body;
  AppendU16(body, 1);                // PCM
  AppendU16(body, 1);                // channels
  AppendU32(body, kSampleRate);      // samples per second
  // One channel of two bytes a sample; this and the block alignment must change together with the
  // sample format, as MendKeptWav relies on them.
  AppendU32(body, kSampleRate * 2);  // bytes per second
  AppendU16(body, 2);                // block alignment
  AppendU16(body, 16);               // bits per sample
  std::vector<uint8_t> chunk;
  AppendChunk(chunk, "fmt ", body);
  return chunk;
}

std::vector<uint8_t> WavRecorder::BuildInfoChunk(const std::string& artist,
                                                 const std::string& date) {
  // The list's type comes before its items and counts towards the chunk's length.
  std::vector<uint8_t> body{'I', 'N', 'F', 'O'};
  AppendInfoItem(body, "IART", artist);
  AppendInfoItem(body, "ISFT", SoftwareText());
  AppendInfoItem(body, "ICRD", date);
  AppendInfoItem(body, "ICMT", "Audio recording of session");
  std::vector<uint8_t> chunk;
  AppendChunk(chunk, "LIST", body);
  return chunk;
}

// The data chunk's size has to stay the last four bytes, because WriteHeader finds its position by
// counting back from the end.
std::vector<uint8_t> WavRecorder::BuildHeader(const std::string& artist, const std::string& date) {
  std::vector<uint8_t> header{'R', 'I', 'F', 'F'};
  AppendU32(header, 0);  // patched by Finish
  header.insert(header.end(), {'W', 'A', 'V', 'E'});
  const std::vector<uint8_t> format = BuildFormatChunk();
  header.insert(header.end(), format.begin(), format.end());
  const std::vector<uint8_t> info = BuildInfoChunk(artist, date);
  header.insert(header.end(), info.begin(), info.end());
  header.insert(header.end(), {'d', 'a', 't', 'a'});
  AppendU32(header, 0);  // patched by Finish
  return header;
}

std::string WavRecorder::SoftwareText() {
  return ProductNameText + " " + ReleaseVersionText + " " + velv::BuildTag();
}

// The date is in UTC, so around midnight it can differ from the local one. Its ten characters and
// the terminator fit the buffer.
std::string WavRecorder::TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[16] = {};
  std::strftime(text, sizeof(text), "%Y-%m-%d", &utc);
  return text;
}

Status WavRecorder::Open(const std::filesystem::path& path, const std::string& artist) {
  // Comes before the resets, since Finish would otherwise work with cleared counters and lose the
  // samples still pending.
  IgnoreStatus(Finish(), "the previous recording logged its own failure");
  m_failed = false;
  m_reachedLimit = false;
  m_dataBytesWritten = 0;
  m_pending.clear();
  // Written aside: the file takes its name only when complete, so a failed
  // recording leaves what was there before.
  const Status opened = m_output.Open(path, kWavFile);
  if (opened != Status::ok) {
    LogWav(2, "Unable to create the audio file \"" + utils::PathToUTF8(path) + "\": " + utils::LastWriteFailure());
    return opened;
  }
  // The stream belongs to m_output. It is never closed through m_file, which is only set to null
  // when the recording ends.
  m_file = m_output.Stream();
  if (m_file == nullptr) {
    m_output.Abandon();
    return Status::error_opening_file;
  }
  // Every write goes straight to the file, so a failure shows at the write
  // that caused it; the samples already come in large blocks.
  std::setvbuf(m_file, nullptr, _IONBF, 0);
  m_path = path;
  m_pathUTF8 = utils::PathToUTF8(path);
  // Leaves room for a block of up to 4096 samples on top of a full buffer, so that appending
  // normally needs no new memory.
  m_pending.reserve(SamplesIn(kFlushBytes) + 4096);
  const Status status = WriteHeader(artist);
  if (status != Status::ok) RemoveUnfinished();
  return status;
}

void WavRecorder::RemoveUnfinished() {
  // Forgotten first, because abandoning the output ends the stream.
  m_file = nullptr;
  if (!m_output.IsOpen()) return;
  const bool removed = !m_output.WritesInPlace();
  m_output.Abandon();
  // The name the recording was for is as it was: the unfinished file was
  // the one beside it.
  if (removed) {
    LogWav(1, m_output.ReplacesFile()
                  ? "The unfinished audio recording was removed: \"" + m_pathUTF8 + "\" keeps what it held before"
                  : "The unfinished audio recording was removed: no \"" + m_pathUTF8 + "\" was made");
  }
}

Status WavRecorder::WriteHeader(const std::string& artist) {
  if (m_file == nullptr) return Status::error_saving_file;
  const std::vector<uint8_t> header = BuildHeader(artist, TodayText());
  m_dataSizePosition = header.size() - 4;
  // RIFF size = header - 8 + data; both it and the data size are 32-bit.
  const uint64_t room = kMaxRiffSize - (header.size() - 8);
  // Rounded down to an even count, so the limit never splits a sample.
  m_maxDataBytes = room & ~uint64_t{1};
  // The header says what the file holds from the start: no samples yet.
  std::vector<uint8_t> truthful = header;
  // With a header of 150 bytes the RIFF size starts as 142 and the data size, at offset 146, as 0.
  PutU32(truthful.data() + 4, static_cast<uint32_t>(header.size() - 8));
  if (!Write(truthful.data(), truthful.size(), "writing the header")) return Status::error_saving_file;
  return Status::ok;
}

uint64_t WavRecorder::DataRoom() const {
  const uint64_t limit = std::min(m_maxDataBytes, m_dataLimitOverride & ~uint64_t{1});
  // Pending samples count as used: with a limit of 1000 bytes, 600 written and 100 samples
  // pending, 200 bytes remain.
  const uint64_t used = m_dataBytesWritten + uint64_t{m_pending.size()} * 2;
  return used >= limit ? 0 : limit - used;
}

void WavRecorder::AppendSamples(const int16_t* samples, std::size_t count) {
  if (m_file == nullptr) return;
  const uint64_t room = DataRoom();
  bool atLimit = false;
  // A block that fits exactly does not end the recording; the next sample after it does. Of a
  // block that is too long, the part that fits is kept.
  if (uint64_t{count} * 2 > room) {
    count = SamplesIn(room);
    atLimit = true;
  }
  m_pending.insert(m_pending.end(), samples, samples + count);
  if (atLimit) {
    m_reachedLimit = true;
    LogWav(1, "Stopping the audio recording: \"" + m_pathUTF8 +
                  "\" has reached the largest size a WAV file can have");
    IgnoreStatus(Finish(), "a failure is logged and kept for the recording's owner");
    return;
  }
  // No result is returned: after a failed flush m_file is null, so later calls do nothing, and
  // Finish reports the failure.
  if (m_pending.size() * 2 > kFlushBytes) FlushPending();
}

void WavRecorder::Fail(const std::string& what, int error) { FailText(what, std::strerror(error)); }

// Also used after m_file has been cleared, when Commit fails. Later writes find no file and stop,
// so a failure is logged once.
void WavRecorder::FailText(const std::string& what, const std::string& cause) {
  LogWav(2, "Writing the audio file \"" + m_pathUTF8 + "\" failed (" + what + "): " + cause);
  m_failed = true;
  RemoveUnfinished();
  m_pending.clear();
}

bool WavRecorder::Write(const void* bytes, std::size_t count, const char* what) {
  if (m_file == nullptr) return false;
  // A short write need not set errno. Clearing it first keeps an old error from being reported,
  // and EIO is used when no cause is given.
  errno = 0;
  if (count != 0 && std::fwrite(bytes, 1, count, m_file) != count) {
    Fail(what, errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

bool WavRecorder::SeekTo(uint64_t offset, const char* what) {
  if (m_file == nullptr) return false;
  errno = 0;
  if (fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0) {
    Fail(what, errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

bool WavRecorder::FlushPending() {
  const std::size_t bytes = m_pending.size() * 2;
  // Having nothing to write is a success as long as a file is open, so Finish can go on to the
  // sizes.
  if (bytes == 0) return m_file != nullptr;
  if (!Write(m_pending.data(), bytes, "writing samples")) return false;
  m_dataBytesWritten += bytes;
  m_pending.clear();
  // A special file (a pipe) cannot be sought in while it is written; Finish
  // says so if it still cannot.
  if (m_output.WritesInPlace()) return true;
  // The sizes follow the samples, so a recording killed in between claims too little sound rather
  // than sound that is not there.
  return WriteSizes();
}

// With the data size at offset 146 and 1000 bytes written, the RIFF size becomes 1142 and the data
// size 1000. The position must return to the end, here 1150, or the next samples would overwrite
// the start of the file.
bool WavRecorder::WriteSizes() {
  std::vector<uint8_t> size;
  AppendU32(size, static_cast<uint32_t>(m_dataSizePosition + 4 + m_dataBytesWritten - 8));
  if (!SeekTo(4) || !Write(size.data(), 4, "writing the sizes")) return false;
  size.clear();
  AppendU32(size, static_cast<uint32_t>(m_dataBytesWritten));
  if (!SeekTo(m_dataSizePosition) || !Write(size.data(), 4, "writing the sizes")) return false;
  return SeekTo(m_dataSizePosition + 4 + m_dataBytesWritten, "seeking to the end");
}

Status WavRecorder::Finish() {
  if (m_file != nullptr) {
    LogWav(0, "Finalising the audio file \"" + m_pathUTF8 + "\"");
    // WriteSizes is called again for a file written in place, whose flushes skip it, and for a
    // recording with nothing left pending.
    if (FlushPending() && WriteSizes()) {
      // Cleared before Commit, which completes the file the stream belongs to.
      m_file = nullptr;
      if (m_output.Commit() != Status::ok) FailText("completing the file", utils::LastWriteFailure());
    }
  }
  if (m_failed) RemoveUnfinished();
  m_path.clear();
  // m_failed outlives the recording, so calling Finish again gives the same answer until the next
  // Open.
  return m_failed ? Status::error_saving_file : Status::ok;
}
