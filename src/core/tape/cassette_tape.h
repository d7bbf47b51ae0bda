#pragma once

// The short-lived reader of one tape image: one subclass per format, made for
// the image's file type, asked which machine suits the tape, then asked to
// parse the whole image into a block list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/foundations/enums.h"
#include "core/foundations/file_types.h"
#include "core/foundations/status.h"
#include "core/machine/machine_settings.h"
#include "core/tape/tape_block_list.h"

// The clock tape timings are computed for when no machine gives its own.
inline constexpr uint32_t kDefaultTapeClockHz = 3500000;

// The settings a tape reader reads, copied from its owner's (the program's
// defaults unless given).
struct TapeReadSettings {
  TapeReadSettings() : TapeReadSettings(MachineSettings()) {}
  explicit TapeReadSettings(const MachineSettings& settings)
      : loadModel(static_cast<Model>(settings.TapeLoadModel)),
        logLevel(settings.SnapshotProcessingLogLevel) {}

  Model loadModel;   // TapeLoadModel: the machine a tape of no model suits
  int32_t logLevel;  // SnapshotProcessingLogLevel: 1 and above logs each block
};

class CassetteTape {
 public:
  CassetteTape(TapeBlockList& deck, std::shared_ptr<DataSource> source);
  virtual ~CassetteTape();
  CassetteTape(const CassetteTape&) = delete;
  CassetteTape& operator=(const CassetteTape&) = delete;

  // Reads the whole image and appends its blocks.
  virtual Status Parse() = 0;
  // The machine that suits the tape; by default the TapeLoadModel setting.
  virtual Model GetPreferredModel();
  // The settings the reader goes by (CreateCassetteTape hands them over).
  void SetSettings(const TapeReadSettings& settings) { m_settings = settings; }

 protected:
  const std::vector<uint8_t>& Bytes() const;
  // Load note, then the log line after the reader's tag.
  void Report(int32_t severity, const std::string& text, bool toNotes = true) const;
  // Reports `text` as an error (severity 2) and gives Status::malformed.
  Status Malformed(const std::string& text) const;
  virtual const char* Tag() const = 0;
  // The number right-aligned in at least two columns, as the report lines
  // show block numbers.
  static std::string Padded2(uint64_t value);

  TapeBlockList& deck;
  std::shared_ptr<DataSource> source;
  TapeReadSettings m_settings;
};

// The reader for a file type, going by the settings; null for a type no
// reader here handles. `clockHz` is the clock of the machine the tape will
// play into (readers of sampled recordings fix the length of a sample in
// T-states with it).
std::unique_ptr<CassetteTape> CreateCassetteTape(FileType type, TapeBlockList& deck,
                                                 std::shared_ptr<DataSource> source,
                                                 uint32_t clockHz = kDefaultTapeClockHz,
                                                 const TapeReadSettings& settings = {});

// What ParseTapeImage found.
struct TapeImageParse {
  Status status = Status::ok;
  Model preferredModel = Model::none;
  bool readAsTZX = false;  // a tape of another type carried the TZX signature
};

// Reads an image whose bytes the source already holds into `into`, which is
// cleared first: chooses the reader by `type` (a file of another tape type
// that carries the TZX signature is read as TZX, with a warning), asks it for
// the preferred model, then parses. The whole image is read before anything
// else happens, so a caller can parse into a list of its own and replace its
// tape (or machine) only once the result is ok. On failure `into` is emptied.
// Unsupported types give Status::unsupported with a note; an image without a
// single block gives Status::malformed ("...doesn't appear to contain any
// valid blocks"). A group or loop still open at the end only warns.
TapeImageParse ParseTapeImage(std::shared_ptr<DataSource> source, FileType type,
                              TapeBlockList& into, uint32_t clockHz = kDefaultTapeClockHz,
                              const TapeReadSettings& settings = {});

namespace tapebytes {
inline uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LE24(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16);
}
inline uint32_t LE32(const uint8_t* p) {
  return LE24(p) | (static_cast<uint32_t>(p[3]) << 24);
}
}  // namespace tapebytes
