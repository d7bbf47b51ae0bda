#pragma once

// Builds a new tape image from files made in memory (the loader tapes of
// assembled programs): each file becomes a header block and a data block in
// TAP, TZX (standard-speed blocks after the file header and one archive-
// information block) or PZX encoding. The caller writes `output` to its file.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/foundations/file_types.h"
#include "core/foundations/status.h"
#include "core/tape/cassette_block.h"

class TapeImageBuilder {
 public:
  // A stored length field holds 16 bits: no block may be longer.
  static constexpr std::size_t kMaxBlockBytes = 0xFFFF;
  // An archive-information text and the entry count have a byte each.
  static constexpr std::size_t kMaxArchiveText = 255;
  static constexpr std::size_t kMaxArchiveEntries = 255;

  std::string sourceName;  // the assembled source's file name, UTF-8; may be empty
  FileType outputType = FileType::tap;
  bool omitFlagBytes = false;  // the Jupiter Ace's TAP blocks have no flag byte
  std::vector<uint8_t> output;
  std::vector<CassetteBlock::ArchiveInfoEntry> infoEntries;
  std::vector<CassetteBlock::ArchiveInfoEntry> archiveEntries;  // filled by WriteTZXHeader
  // "YYYY-MM-DDThh:mm:ssZ" of the comment that dates the tape; the current
  // UTC time when left empty.
  std::string timeText;

  // The TZX file header and its archive-information block (texts over 255
  // bytes are cut, entries beyond what the block holds are left out).
  void WriteTZXHeader();
  // A Spectrum file (header and data block) in TAP or TZX encoding, by
  // outputType. bad_size when the data block would not fit a length field.
  Status AddSpectrumFile(std::span<const uint8_t> data, const std::string& name, uint8_t fileType,
                         uint16_t parameter1);
  // The same in PZX encoding, the PZX header first when output is empty.
  Status AddSpectrumFilePZX(std::span<const uint8_t> data, const std::string& name,
                            uint8_t fileType, uint16_t parameter1);
  // A Jupiter Ace bytes file in TAP encoding (no flag bytes) or in TZX
  // encoding (each block behind its flag byte, as the Ace saves it).
  Status AddJupiterFile(std::span<const uint8_t> data, const std::string& name,
                        uint16_t startAddress);

  // The texts the TZX and PZX headers carry.
  std::string GeneratedByComment() const;
  std::string GeneratedOnComment();
  std::string SourceComment() const;

 private:
  void WritePZXHeader();
  void AddPZXStandardBlock(const std::vector<uint8_t>& block);
  void AppendPZXBlock(const char tag[4], const std::vector<uint8_t>& body);
  Status AddBlocks(const std::vector<uint8_t>& header, const std::vector<uint8_t>& data);
  void AppendBlock(const std::vector<uint8_t>& block);
};

// The current UTC time as "YYYY-MM-DDThh:mm:ssZ".
std::string TapeTimeText();
