/*
 * Turns a sampled cassette recording into a single tape block. CassetteTapeWAV::Parse runs a
 * WAVParser over the file's bytes; the parser walks the sub-chunks and keeps the format fields,
 * the texts and the place of the samples, but copies no samples. The caller then checks the
 * channel count and sample width, works out the T-states per sample and asks CopySamples to fill
 * the block. That order matters, since CopySamples relies on those checks and on the position a
 * successful parse leaves behind.
 */
#include "core/tape/cassette_tape_wav.h"

#include <array>
#include <cstring>

#include "core/tape/tape_reader.h"

using tapebytes::LE16;
using tapebytes::LE32;

namespace {

// Four bytes as text, every control or non-ASCII byte shown as '?'.
std::string FourCC(const uint8_t* p) {
  std::string out(4, '?');
  for (int i = 0; i < 4; ++i)
    if (p[i] >= 0x20 && p[i] < 0x80) out[static_cast<std::size_t>(i)] = static_cast<char>(p[i]);
  return out;
}

// The match is exact over four bytes, so the trailing space in "fmt " counts. The caller must
// ensure that four bytes can be read at p.
bool Is(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// G.711 A-law to a signed 16-bit sample: bit 7 of the code set is positive.
constexpr int32_t DecodeALaw(uint8_t code) {
  // The XOR undoes A-law's inversion of alternate bits and the mask drops the sign. Code 0xD5
  // gives 0, so magnitude 1 and sample 8; 0xAA gives 0x7F, so exponent 7, mantissa 15, magnitude
  // 1920 + 2048 + 64 = 4032 and sample 32256.
  const int32_t a = (code ^ 0x55) & 0x7F;
  const int32_t exponent = a >> 4;
  const int32_t mantissa = a & 0x0F;
  // Exponent 0 is the linear segment, with magnitudes 1 to 31 in steps of 2. Higher segments add
  // the implied leading bit and half a step, so exponent 1 carries on from 33 without a gap.
  const int32_t magnitude = exponent == 0 ? 2 * mantissa + 1
                                          : (mantissa << exponent) | (1 << (exponent + 4)) |
                                                (1 << (exponent - 1));
  const int32_t sample = magnitude << 3;  // 13 bits to 16
  return (code & 0x80) ? sample : -sample;
}

constexpr std::array<int16_t, 256> MakeALawTable() {
  std::array<int16_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<int16_t>(DecodeALaw(static_cast<uint8_t>(i)));
  return t;
}
// Evaluated at compile time. Decoded samples stay within plus or minus 32256, so the narrowing to
// int16_t loses nothing.
constexpr std::array<int16_t, 256> kALaw = MakeALawTable();

// A signed 16-bit level as 8-bit offset binary: bit 7 set from 0 upwards.
inline uint8_t ToOffset8(int32_t sample) { return static_cast<uint8_t>((sample >> 8) + 128); }

}  // namespace

// The parser holds a reference to the file's bytes, so the vector must outlive it.
WAVParser::WAVParser(const std::vector<uint8_t>& file, ReportFunction report)
    : m_file(file), m_report(std::move(report)) {}

// Clears what an earlier Parse left, so a file without a data sub-chunk can't inherit an old
// sample position.
void WAVParser::Reset() {
  audioFormat = 0;
  channels = 0;
  sampleRate = 0;
  byteRate = 0;
  blockAlign = 0;
  bitsPerSample = 0;
  software.clear();
  creationDate.clear();
  comment.clear();
  artist.clear();
  engineer.clear();
  copyright.clear();
  dataSize = 0;
  dataStart.reset();
}

std::string WAVParser::GetAudioFormatName() const {
  switch (static_cast<WAVAudioFormat>(audioFormat)) {
    case WAVAudioFormat::pcm: return "PCM";
    case WAVAudioFormat::alaw: return "A-law";
  }
  return "<WAVAudioFormat #" + std::to_string(audioFormat) + ">";
}

// Sub-chunks may come in any order, and unknown ones are passed over. A missing "fmt " or "data"
// still gives ok, with the fields left at zero or empty for the caller to detect.
Status WAVParser::Parse() {
  Reset();
  const uint64_t size = m_file.size();
  const uint8_t* file = m_file.data();
  if (size < 44) {
    m_report(MessageStyle::error, "Too small to be a valid WAV file (" + std::to_string(size) + " bytes)");
    return Status::malformed;
  }
  if (!Is(file, "RIFF")) {
    m_report(MessageStyle::error, "Expected RIFF signature, got \"" + FourCC(file) + "\"");
    return Status::malformed;
  }
  const uint64_t chunkSize = LE32(file + 4);
  if (chunkSize > size) {
    m_report(MessageStyle::error, "Invalid ChunkSize (" + std::to_string(chunkSize) + " bytes)");
    return Status::malformed;
  }
  if (!Is(file + 8, "WAVE")) {
    m_report(MessageStyle::error, "Only WAVE format supported. Not \"" + FourCC(file + 8) + "\"");
    return Status::unsupported;
  }

  // The stated size leaves out the first 8 bytes, hence the addition. In a 100-byte file a stated
  // 92 ends at 100, and 98 would end at 106 but is cut to 100.
  const uint64_t end = std::min<uint64_t>(8 + chunkSize, size);
  uint64_t p = 12;
  // Testing p <= end first keeps the unsigned subtraction from wrapping: the pad byte after an
  // odd-sized last sub-chunk can put p one past the end.
  while (p <= end && end - p >= 8) {
    const uint8_t* id = file + p;
    const uint32_t length = LE32(file + p + 4);
    if (uint64_t{length} + 8 > chunkSize) {
      m_report(MessageStyle::error, "WAVE sub-chunk \"" + std::string(reinterpret_cast<const char*>(id), 4) +
                                        "\" size (" + std::to_string(length) +
                                        ") exceeds size of WAVE chunk (" + std::to_string(chunkSize) + ")");
      return Status::malformed;
    }
    // The loop condition guarantees body <= end <= size, so size - body can't wrap.
    const uint64_t body = p + 8;
    // The size test above is against the RIFF chunk's stated size only; the
    // body must also lie within the bytes the file really holds.
    if (uint64_t{length} > size - body) {
      m_report(MessageStyle::error, "WAVE sub-chunk \"" + FourCC(id) + "\" size (" +
                                        std::to_string(length) + ") runs past the end of the file (" +
                                        std::to_string(size) + " bytes)");
      return Status::malformed;
    }
    Status status = Status::ok;
    if (Is(id, "fmt ")) {
      status = ParseFormat(body, length);
    } else if (Is(id, "LIST")) {
      status = ParseList(body, length);
    } else if (Is(id, "data")) {
      dataSize = length;
      dataStart = body;
    }
    if (status != Status::ok) return status;
    // Sub-chunks start on even offsets: a length of 5 advances 8 + 5 + 1 = 14 bytes.
    p = body + length + (length & 1u);
  }
  return Status::ok;
}

// Parse has already checked that the body lies within the file. Bytes after the first 16 are
// ignored, and channel count and sample width are left for CassetteTapeWAV::Parse to judge.
Status WAVParser::ParseFormat(uint64_t body, uint32_t size) {
  if (size < 16) {
    m_report(MessageStyle::error, "The \"fmt \" sub-chunk is too small (" + std::to_string(size) +
                                      " bytes, at least 16 expected)");
    return Status::malformed;
  }
  const uint8_t* f = m_file.data() + body;
  audioFormat = LE16(f);
  channels = LE16(f + 2);
  sampleRate = LE32(f + 4);
  byteRate = LE32(f + 8);
  blockAlign = LE16(f + 12);
  bitsPerSample = LE16(f + 14);
  if (audioFormat != static_cast<uint16_t>(WAVAudioFormat::pcm) &&
      audioFormat != static_cast<uint16_t>(WAVAudioFormat::alaw)) {
    m_report(MessageStyle::error, "Only PCM and A-law audio formats supported (actual audio format = " +
                                      std::to_string(audioFormat) + ")");
    return Status::unsupported;
  }
  // This also rules out a rate of zero, by which the caller later divides.
  if (sampleRate < 50) {
    m_report(MessageStyle::error, "Invalid sample rate of " + std::to_string(sampleRate) + " Hz");
    return Status::unsupported;
  }
  return Status::ok;
}

Status WAVParser::ParseList(uint64_t body, uint32_t size) {
  if (size < 4) {
    m_report(MessageStyle::error, "The LIST sub-chunk is too small (" + std::to_string(size) +
                                      " bytes, at least 4 expected)");
    return Status::malformed;
  }
  const uint8_t* file = m_file.data();
  // A list of another type is no error; the walk in Parse goes on after it.
  if (!Is(file + body, "INFO")) {
    m_report(MessageStyle::info, "Skipping LIST sub-block \"" + FourCC(file + body) + "\"");
    return Status::ok;
  }
  const uint64_t e = body + size;
  uint64_t q = body + 4;
  // Parse has bounded e by the file size. An entry header with nothing after it ends the walk.
  while (q + 8 < e) {
    const uint8_t* id = file + q;
    const uint64_t n = LE32(file + q + 4);
    if (q + 8 + n > e) {
      m_report(MessageStyle::error, "LIST -> INFO sub-block \"" + FourCC(id) + "\" exceeds size of LIST block");
      return Status::malformed;
    }
    std::string text(static_cast<std::size_t>(n), '?');
    for (uint64_t i = 0; i < n; ++i) {
      const uint8_t c = file[q + 8 + i];
      if (c >= 0x20 && c < 0x80) text[static_cast<std::size_t>(i)] = static_cast<char>(c);
    }
    // Entries with other identifiers are dropped, and a repeated identifier keeps its last text.
    if (Is(id, "ISFT")) software = std::move(text);
    else if (Is(id, "ICRD")) creationDate = std::move(text);
    else if (Is(id, "ICMT")) comment = std::move(text);
    else if (Is(id, "IART")) artist = std::move(text);
    else if (Is(id, "IENG")) engineer = std::move(text);
    else if (Is(id, "ICOP")) copyright = std::move(text);
    q += 8 + n + (n & 1u);
  }
  return Status::ok;
}

// Any width other than 16 is treated as 8 bits and any channel count other than 2 as mono, so the
// caller must reject other values beforehand.
Status WAVParser::CopySamples(CassetteBlock::WAVBlock& block) const {
  if (!dataStart || dataSize == 0 || *dataStart > m_file.size()) return Status::not_found;
  const uint8_t* in = m_file.data() + *dataStart;
  const uint64_t bytes = std::min<uint64_t>(dataSize, m_file.size() - *dataStart);
  const bool wide = bitsPerSample == 16;
  const bool stereo = channels == 2;
  const bool alaw = audioFormat == static_cast<uint16_t>(WAVAudioFormat::alaw);
  const uint64_t width = wide ? 2 : 1;
  // An incomplete last frame is dropped: 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2
  // frames.
  const uint64_t frames = bytes / (width * (stereo ? 2 : 1));

  // One channel's sample at `p` as a signed 16-bit level; A-law codes sit in
  // the last byte of a wide sample.
  auto level = [&](const uint8_t* p) -> int32_t {
    if (alaw) return kALaw[p[width - 1]];
    if (wide) return static_cast<int16_t>(LE16(p));
    // 8-bit PCM is unsigned around 128, so 128 becomes 0, 0 becomes -32768 and 255 becomes 32512.
    return (static_cast<int32_t>(p[0]) - 128) * 256;
  };

  auto& out = block.samples;
  out.resize(static_cast<std::size_t>(frames));
  // Mono 8-bit PCM already has the block's format and is copied unchanged.
  if (!stereo && !wide && !alaw) {
    std::memcpy(out.data(), in, static_cast<std::size_t>(frames));
  } else if (!stereo) {
    for (uint64_t i = 0; i < frames; ++i) out[i] = ToOffset8(level(in + i * width));
  } else {
    // Signed channels average as signed numbers, rounded down.
    for (uint64_t i = 0; i < frames; ++i) {
      const uint8_t* f = in + i * 2 * width;
      // With 8-bit channels at 200 and 40, the levels 18432 and -22528 average to -2048, which
      // gives 120: bit 7 is clear.
      out[i] = ToOffset8((level(f) + level(f + width)) >> 1);
    }
  }
  return Status::ok;
}

CassetteTapeWAV::CassetteTapeWAV(TapeBlockList& deck, std::shared_ptr<DataSource> source,
                                 uint32_t clockHz)
    : CassetteTape(deck, std::move(source)), m_clockHz(clockHz) {}

Status CassetteTapeWAV::Parse() {
  WAVParser parser(Bytes(), [this](MessageStyle style, const std::string& text) {
    Report(static_cast<int32_t>(style), text);
  });
  Status status = parser.Parse();
  if (status != Status::ok) return status;

  const std::string format = parser.GetAudioFormatName();
  Report(0, "WAV file is " + std::to_string(parser.channels) + " channel, " +
                std::to_string(parser.bitsPerSample) + "-bit " + format + ", sampled at " +
                std::to_string(parser.sampleRate) + " Hz");
  const std::pair<const std::string*, const char*> texts[] = {
      {&parser.software, "    Creator: "}, {&parser.creationDate, "   Creation: "},
      {&parser.artist, "     Artist: "},   {&parser.engineer, "   Engineer: "},
      {&parser.copyright, "  Copyright: "}, {&parser.comment, "    Comment: "},
  };
  for (const auto& [text, label] : texts)
    if (!text->empty()) Report(0, label + *text);

  // A file without a "fmt " sub-chunk stops here, because its channel count is still 0; its zero
  // sample rate never reaches the division below.
  if (parser.channels != 1 && parser.channels != 2) {
    Report(2, "Unexpected number of channels: " + std::to_string(parser.channels));
    return Status::unsupported;
  }
  if (parser.bitsPerSample != 8 && parser.bitsPerSample != 16) {
    Report(2, "Only 8-bit and 16-bit WAV files are supported");
    return Status::unsupported;
  }
  CassetteBlock::WAVBlock block;
  block.sampleRate = parser.sampleRate;
  // The division drops the remainder: a 3,500,000 Hz clock and 44,100 Hz samples give 79. A sample
  // rate above the clock gives 0 and is refused below.
  block.tStatesPerSample = m_clockHz / parser.sampleRate;
  block.formatText = format;
  if (block.tStatesPerSample == 0) {
    Report(2, "Invalid sample rate of " + std::to_string(parser.sampleRate));
    return Status::malformed;
  }
  // Fails with not_found when the file had no data sub-chunk or an empty one.
  status = parser.CopySamples(block);
  if (status != Status::ok) {
    Report(2, "Unable to copy samples from the WAV parser");
    return status;
  }
  return deck.AddBlock(CassetteBlockType::wav, 0, Bytes().size(), std::move(block));
}

// constinit guarantees that the entry is set before any dynamic initialization runs, so other
// static initializers can use it.
constinit const TapeReader kTapeReaderWAV{ReadTapeAs<CassetteTapeWAV>};
