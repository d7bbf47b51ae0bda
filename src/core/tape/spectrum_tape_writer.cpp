/*
 * Turns tape files into the bytes of a tape image by setting up a TapeImageBuilder and feeding it
 * the files in order. The Spectrum path also sorts the TAPEINFO entries into archive fields before
 * anything is written. Both paths hand over the builder's output only when every step succeeded,
 * so on failure the caller's image is left as it was.
 */
#include "core/tape/spectrum_tape_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "core/foundations/velvy_log.h"
#include "core/tape/tape_image_builder.h"
#include "core/tape/tzx_info_texts.h"

namespace {

bool SameLetters(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char above 0x7F can be.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // A non-space was found above, so the backward search succeeds too: two spaces, "ab" and a space
  // give first 2, last 3, length 2.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Splits at the first colon only, so later colons stay in the text. An entry with no known
// category is kept whole, its prefix and spaces included, under id 255.
CassetteBlock::ArchiveInfoEntry InfoEntry(const std::string& entry) {
  const auto colon = entry.find(':');
  if (colon != std::string::npos) {
    const std::string category = Trimmed(entry.substr(0, colon));
    const std::vector<std::string>& names = GetTZXArchiveInfoTypeNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (SameLetters(category, names[i])) {
        // The position in the name list serves as the id for the first nine names; a match further
        // on gets 255.
        const uint8_t id = i < 9 ? static_cast<uint8_t>(i) : 255;
        return {id, Trimmed(entry.substr(colon + 1))};
      }
    }
  }
  return {255, entry};
}

void LogUnsupported(FileType type) {
  VelvyLog::Get().Log(2, fmt::format("[SPEC] Unable to write a tape image of file type {}",
                                     static_cast<int32_t>(type)));
}

}  // namespace

Status BuildSpectrumTapeImage(FileType type, const std::vector<TapeFile>& files,
                              const std::vector<std::string>& tapeInfo,
                              const std::string& sourceName, std::vector<uint8_t>& image) {
  if (type != FileType::tap && type != FileType::tzx && type != FileType::pzx) {
    LogUnsupported(type);
    return Status::unsupported;
  }
  TapeImageBuilder builder;
  builder.outputType = type;
  builder.sourceName = sourceName;
  for (const std::string& entry : tapeInfo) builder.infoEntries.push_back(InfoEntry(entry));
  // The archive information leads a tzx image, so the entries and source name must be set by now.
  if (type == FileType::tzx) builder.WriteTZXHeader();
  for (const TapeFile& file : files) {
    const Status status =
        type == FileType::pzx
            ? builder.AddSpectrumFilePZX(file.data, file.name, file.type, file.parameter)
            : builder.AddSpectrumFile(file.data, file.name, file.type, file.parameter);
    if (status != Status::ok) return status;
  }
  image = std::move(builder.output);
  return Status::ok;
}

Status BuildJupiterTapeImage(FileType type, const TapeFile& file, const std::string& sourceName,
                             std::vector<uint8_t>& image) {
  if (type != FileType::tap && type != FileType::tzx) return Status::unsupported;
  TapeImageBuilder builder;
  builder.outputType = type;
  builder.sourceName = sourceName;
  builder.omitFlagBytes = true;
  if (type == FileType::tzx) builder.WriteTZXHeader();
  const Status status = builder.AddJupiterFile(file.data, file.name, file.parameter);
  if (status != Status::ok) return status;
  image = std::move(builder.output);
  return Status::ok;
}
