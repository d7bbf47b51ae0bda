#pragma once

// Writes the host's mixed sound to a RIFF/WAVE file: 16-bit PCM, one
// channel, 44100 samples a second, with a LIST/INFO chunk naming the model,
// the program, the date and what the file is.
//
// Samples are gathered in memory and written out once more than a second of
// sound is pending, so the emulation does not touch the disk every frame;
// after each such write the RIFF and data sizes of the file are set to what
// it holds, so a recording cut short (a killed program) keeps a file that
// plays up to about its last second.
//
// Every write is checked. The first one that fails is logged, the file is
// closed and the recording counts as failed: Finish then answers
// error_saving_file and removes the new file, leaving what was at its name.
// A recording that reaches the 32-bit size limit of the format stops there
// with a warning and a complete, valid file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/foundations/file_utils.h"
#include "core/foundations/status.h"

class WavRecorder {
 public:
  static constexpr uint32_t kSampleRate = 44100;
  // Pending sample bytes beyond which they are written out: a second of
  // sound.
  static constexpr std::size_t kFlushBytes = std::size_t{kSampleRate} * 2;
  // The largest RIFF size the 32-bit field holds.
  static constexpr uint64_t kMaxRiffSize = 0xFFFFFFFFu;

  WavRecorder();
  // Finishes an open file.
  ~WavRecorder();
  WavRecorder(const WavRecorder&) = delete;
  WavRecorder& operator=(const WavRecorder&) = delete;

  // Creates the file (replacing one) and writes the header with the model's
  // name as its artist. read_only when the file or the file system is
  // read-only, error_opening_file when the file cannot be created otherwise
  // (the cause logged); error_saving_file when the header cannot be written
  // (the file is closed). What killed recordings of the same name left is
  // kept beside it with its sizes mended (KeptFiles).
  Status Open(const std::filesystem::path& path, const std::string& artist);
  // Builds the header in memory and writes it with one write.
  Status WriteHeader(const std::string& artist);
  // Adds samples to the pending ones and writes them all out, with the
  // sizes they make, once more than kFlushBytes are pending. Nothing happens
  // while no file is open.
  void AppendSamples(const int16_t* samples, std::size_t count);
  void AppendSamples(const std::vector<int16_t>& samples) {
    AppendSamples(samples.data(), samples.size());
  }
  // Writes the pending samples, patches the sizes and closes the file; then
  // clears the path. ok, or error_saving_file when any write of this
  // recording failed. Finishing again changes nothing and answers the same.
  Status Finish();

  bool IsOpen() const { return m_file != nullptr; }
  // Whether a write of the recording failed.
  bool Failed() const { return m_failed; }
  // Whether the recording stopped at the size limit.
  bool ReachedSizeLimit() const { return m_reachedLimit; }
  const std::filesystem::path& GetPath() const { return m_path; }
  // What the last Open kept of killed recordings of its name, for the
  // recorder's owner to tell the user.
  const std::vector<utils::KeptFile>& KeptFiles() const { return m_output.KeptFiles(); }
  uint64_t GetDataBytesWritten() const { return m_dataBytesWritten; }
  std::size_t GetPendingSampleCount() const { return m_pending.size(); }
  uint64_t GetDataSizePosition() const { return m_dataSizePosition; }
  // Lowers the limit on the sample bytes of a recording (tests); the
  // format's own limit still holds.
  void SetDataLimit(uint64_t bytes) { m_dataLimitOverride = bytes; }

  // The pieces of the header.
  static std::vector<uint8_t> BuildHeader(const std::string& artist, const std::string& date);
  static std::vector<uint8_t> BuildFormatChunk();
  static std::vector<uint8_t> BuildInfoChunk(const std::string& artist, const std::string& date);
  static void AppendChunk(std::vector<uint8_t>& out, const char* id,
                          const std::vector<uint8_t>& body);
  static void AppendInfoItem(std::vector<uint8_t>& out, const char* id, const std::string& text);
  static void AppendU16(std::vector<uint8_t>& out, uint16_t value);
  static void AppendU32(std::vector<uint8_t>& out, uint32_t value);
  // "Velvane 2.0.7 [<commit>]".
  static std::string SoftwareText();
  // Today in UTC as YYYY-MM-DD.
  static std::string TodayText();

 private:
  // Writes the pending samples (whole samples only) and empties them; false
  // after a failure, which has closed the file.
  bool FlushPending();
  // Sets the RIFF and data sizes to the samples written so far and goes
  // back to the end; false after a failure, which has closed the file.
  bool WriteSizes();
  // Writes bytes at the current position; on failure logs what was being
  // done, closes the file and answers false.
  bool Write(const void* bytes, std::size_t count, const char* what);
  bool SeekTo(uint64_t offset, const char* what = "seeking to the sizes");
  void Fail(const std::string& what, int error);
  void FailText(const std::string& what, const std::string& cause);
  // Sample bytes this recording may still take.
  uint64_t DataRoom() const;
  // Abandons the file of a failed recording: what was at its name stays.
  void RemoveUnfinished();

  std::filesystem::path m_path;
  std::string m_pathUTF8;
  std::vector<int16_t> m_pending;
  std::FILE* m_file = nullptr;  // m_output's stream while recording
  uint64_t m_dataSizePosition = 0;
  uint64_t m_dataBytesWritten = 0;
  uint64_t m_maxDataBytes = 0;
  uint64_t m_dataLimitOverride = UINT64_MAX;
  bool m_failed = false;
  bool m_reachedLimit = false;
  utils::ReplacementFile m_output;
};
