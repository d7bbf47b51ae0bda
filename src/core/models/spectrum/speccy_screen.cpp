// The Spectrum screen as text and as a GIF picture.

#include "core/models/spectrum/speccy.h"

namespace {

constexpr uint16_t kChars = 0x5C36;
constexpr uint32_t kSpectrumScreenRows = 24;
constexpr uint32_t kSpectrumScreenColumns = 32;
constexpr uint32_t kSpectrumScreenBitmapBytes = 6144;
constexpr uint32_t kAttributeBytes = 768;
constexpr uint8_t kFlashBit = 0x80;
constexpr uint32_t kFlashFramesPerSecond = 3;

}  // namespace

void Speccy::ScreenToText(std::vector<std::string>& lines) const {
  lines.clear();
  const uint8_t* screen = GetScreenMemory();
  if (screen == nullptr) return;

  // The glyphs are read from the page the 48K character set lives in even
  // while a 128K editor ROM is paged in; once a glyph has been found in some
  // page, the following bytes are taken from that same page.
  PageDescriptor page;
  page.rom = GetBASIC48ROMType();
  page.ramPage = RAMPage::any;
  auto glyphByte = [&](uint16_t address) {
    page.address = address;
    return Memory().PeekMemory(page);
  };

  // The 96 glyphs, read once for the whole screen.
  const uint16_t chars = ReadWord(kChars);
  uint8_t glyphs[96][8];
  for (uint32_t code = 32; code < 128; ++code) {
    for (uint32_t k = 0; k < 8; ++k) {
      glyphs[code - 32][k] = glyphByte(static_cast<uint16_t>(chars + 8 * code + k));
    }
  }

  for (uint32_t row = 0; row < kSpectrumScreenRows; ++row) {
    std::string line(kSpectrumScreenColumns, ' ');
    const uint32_t first = ula::LineOffset(row * 8);
    for (uint32_t column = 0; column < kSpectrumScreenColumns; ++column) {
      uint8_t cell[8];
      for (uint32_t k = 0; k < 8; ++k) cell[k] = screen[first + column + 256 * k];
      for (uint32_t code = 32; code < 128; ++code) {
        bool same = true;
        bool inverse = true;
        for (uint32_t k = 0; k < 8; ++k) {
          same = same && cell[k] == glyphs[code - 32][k];
          inverse = inverse && cell[k] == static_cast<uint8_t>(~glyphs[code - 32][k]);
        }
        if (!same && !inverse) continue;
        line[column] = code == 96 ? '$' : code == 127 ? 'C' : static_cast<char>(code);
        break;
      }
    }
    lines.push_back(std::move(line));
  }
}

Status Speccy::SaveScreenAsGIF(const std::filesystem::path& path, bool includeBorder,
                               bool animateFlash) {
  bool flashing = false;
  if (animateFlash) {
    if (const uint8_t* screen = GetScreenMemory()) {
      for (uint32_t i = 0; i < kAttributeBytes && !flashing; ++i) {
        flashing = (screen[kSpectrumScreenBitmapBytes + i] & kFlashBit) != 0;
      }
    }
  }
  // A recorder of our own, so that a recording the host may be making goes
  // on untouched.
  std::unique_ptr<MachineGifRecorder> recorder = m_context.CreateGifRecorder();
  if (!recorder) return Status::unsupported;

  const Status begun = recorder->Begin(*this, path, flashing ? kFlashFramesPerSecond : 0,
                                       includeBorder);
  if (begun != Status::ok) return begun;
  Status status = recorder->AddFrame(*this);
  if (flashing) {
    // Both phases, leaving the display's phase as it was.
    m_display.flashPhase ^= 1;
    const Status second = recorder->AddFrame(*this);
    m_display.flashPhase ^= 1;
    if (status == Status::ok) status = second;
  }
  // A frame the encoder refused or a file that could not be completed is a
  // failed save, not only a file that could not be opened.
  const Status finished = recorder->Finish();
  return status != Status::ok ? status : finished;
}
