/*
 * Moves pictures between screen files and a running machine. The reader accepts a file by its
 * length, writes it to the displayed screen memory and, for the multicolour form, also fills the
 * display's canvas, since screen memory has no room for attributes on every pixel line. The writer
 * copies screen memory directly where it can and otherwise has FromCanvas rebuild a file from the
 * canvas.
 */
#include "core/snapshot/formats/snapshot_scr.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/machine/machine.h"
#include "core/machine/machine_display.h"
#include "core/snapshot/snapshot_codec.h"

namespace scr {

std::vector<uint8_t> FromCanvas(const std::vector<uint8_t>& canvas, bool multicolour) {
  std::vector<uint8_t> file(multicolour ? kMLTSize : kSCRSize, 0);
  // A canvas that is too small gives a file of the right size filled with zeros.
  if (canvas.size() < MachineDisplay::kScreenCopyBytes) return file;
  for (uint32_t y = 0; y < 192; ++y) {
    const uint8_t* line = canvas.data() + y * MachineDisplay::kRowBytes;
    std::memcpy(file.data() + LineOffset(y), line, 32);
    if (multicolour) {
      std::memcpy(file.data() + kBitmapSize + 32 * y, line + 32, 32);
    } else if (y % 8 == 0) {
      std::memcpy(file.data() + kBitmapSize + 32 * (y / 8), line + 32, 32);
    }
  }
  return file;
}

}  // namespace scr

std::unique_ptr<SnapshotReader> SnapshotSCR::Create(MachineContext& context,
                                                    std::shared_ptr<DataSource> source) {
  return std::make_unique<SnapshotSCR>(context, std::move(source));
}

SnapshotSCR::SnapshotSCR(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::scr, std::move(source)) {
  m_formatTag = scr::kReaderTag;
}

Status SnapshotSCR::Decode() {
  const std::size_t size = GetData().size();
  if (size != scr::kSCRSize && size != scr::kMLTSize) {
    Report(scr::kReaderTag, 2,
           "The snapshot is " + std::to_string(size) + " bytes in size. Expected " +
               std::to_string(scr::kSCRSize) + " or " + std::to_string(scr::kMLTSize));
    return Status::bad_size;
  }
  return Status::ok;
}

Status SnapshotSCR::Parse() {
  const std::vector<uint8_t>& data = GetData();
  const std::size_t size = data.size();
  // The copies below read fixed amounts from the data, so the size is tested here as well as in
  // Decode.
  if (size != scr::kSCRSize && size != scr::kMLTSize) return Status::bad_size;
  // A Spectrum of any model keeps its program, registers and paging; any
  // other machine gives way to a 48K.
  Machine* machine = GetMachine();
  // A null screen pointer marks a machine without Spectrum screen memory.
  if (machine == nullptr || machine->GetDisplayedScreenMemory() == nullptr) {
    if (!CreateMachine(Model::spectrum_48k)) return Status::error_creating_machine;
    machine = GetMachine();
  }
  uint8_t* screen = machine->GetDisplayedScreenMemory();
  if (screen == nullptr) return Status::error_creating_machine;
  MachineDisplay& display = machine->GetDisplay();

  if (size == scr::kSCRSize) {
    std::memcpy(screen, data.data(), scr::kSCRSize);
    // Called after the copy, so that it sees the new picture.
    machine->CaptureDisplayMemory();
  } else {
    std::memcpy(screen, data.data(), scr::kBitmapSize);
    std::vector<uint8_t>& canvas = display.screenCopy;
    canvas.resize(MachineDisplay::kScreenCopyBytes);
    // Fills the canvas line by line, 32 bitmap bytes and then that line's own 32 attributes. The
    // last line, 191, takes its attributes from offset 6144 + 6112 = 12256, the final 32 bytes of
    // the file.
    for (uint32_t y = 0; y < 192; ++y) {
      const uint8_t* attributes = data.data() + scr::kBitmapSize + 32 * y;
      // Screen memory holds one attribute row per character row: that of
      // its last pixel line.
      if (y % 8 == 7) std::memcpy(screen + scr::kBitmapSize + 32 * (y / 8), attributes, 32);
      uint8_t* line = canvas.data() + y * MachineDisplay::kRowBytes;
      std::memcpy(line, data.data() + scr::LineOffset(y), 32);
      std::memcpy(line + 32, attributes, 32);
    }
    machine->SetDisplayFrameReady(true);
  }
  m_skipRedraw = true;

  // The border on show takes the picture's dominant colour; the machine's
  // own border latch stays.
  const uint8_t colour = display.LogCanvasColourStatistics();
  // The single entry left, at position 0, gives the whole border one colour.
  display.borderChanges.clear();
  display.borderChanges.push_back({0, static_cast<uint8_t>(colour & 7)});

  m_pauseAfterLoad = true;
  return Status::ok;
}

Status SnapshotWriterSCR::Write() {
  Machine* machine = GetMachine();
  if (machine == nullptr) return Status::unsupported;
  const uint8_t* screen = machine->GetDisplayedScreenMemory();
  // Screen memory already has the SCR layout and is written as it is. A multicolour save, or a
  // machine without such memory, goes on to the canvas.
  if (screen != nullptr && m_fileType != FileType::mlt) {
    AppendBytes(screen, scr::kSCRSize);
    return Status::ok;
  }
  // Without Spectrum screen memory this is false even for type mlt, so the file is 6912 bytes.
  const bool multicolour = screen != nullptr && m_fileType == FileType::mlt;
  const std::vector<uint8_t> file = scr::FromCanvas(machine->GetDisplay().screenCopy, multicolour);
  AppendBytes(file.data(), file.size());
  return Status::ok;
}

// Every machine has a screen to save; the multicolour form is the Spectrum's.
constinit const SnapshotCodec kSnapshotCodecSCR{
    SnapshotSCR::Create, WriteAs<SnapshotWriterSCR>,
    kSpectrumModels | SavedModels({Model::zx80, Model::zx81, Model::ace})};
constinit const SnapshotCodec kSnapshotCodecMLT{SnapshotSCR::Create, WriteAs<SnapshotWriterSCR>,
                                                kSpectrumModels};
