#pragma once

// Sampled recordings of a cassette in RIFF/WAVE files. WAVParser takes the
// container apart (format, INFO texts, where the samples lie) and reports
// each problem through a callback; CassetteTapeWAV turns the recording into
// one block whose samples carry the signal level in bit 7.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/enums.h"
#include "core/tape/cassette_tape.h"

// The audio format code of the "fmt " sub-chunk: PCM and A-law are read.
enum class WAVAudioFormat : uint16_t {
  pcm = 1,
  alaw = 6,
};

class WAVParser {
 public:
  using ReportFunction = std::function<void(MessageStyle, const std::string&)>;

  WAVParser(const std::vector<uint8_t>& file, ReportFunction report);
  WAVParser(const WAVParser&) = delete;
  WAVParser& operator=(const WAVParser&) = delete;

  // ok, unsupported or malformed; fills the fields below. Nothing outside
  // the file's bytes is ever read.
  Status Parse();
  // The recording as one byte per sample frame: channels averaged, every
  // format brought to 8-bit offset binary (128 is silence), so bit 7 is set
  // while the signal is at or above zero. not_found without samples.
  Status CopySamples(CassetteBlock::WAVBlock& block) const;
  // "PCM", "A-law" or "<WAVAudioFormat #n>".
  std::string GetAudioFormatName() const;

  uint16_t audioFormat = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t byteRate = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  std::string software;
  std::string creationDate;
  std::string comment;
  std::string artist;
  std::string engineer;
  std::string copyright;
  uint64_t dataSize = 0;
  std::optional<uint64_t> dataStart;  // offset of the samples in the file

 private:
  void Reset();
  Status ParseFormat(uint64_t body, uint32_t size);
  Status ParseList(uint64_t body, uint32_t size);

  const std::vector<uint8_t>& m_file;
  ReportFunction m_report;
};

class CassetteTapeWAV : public CassetteTape {
 public:
  // The samples' length in T-states is fixed for the given machine clock.
  CassetteTapeWAV(TapeBlockList& deck, std::shared_ptr<DataSource> source,
                  uint32_t clockHz = kDefaultTapeClockHz);
  Status Parse() override;

  static constexpr const char* kTag = "[WAVC] ";

 protected:
  const char* Tag() const override { return kTag; }

 private:
  uint32_t m_clockHz;
};
