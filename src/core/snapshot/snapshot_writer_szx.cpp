/*
 * Turns the state of a running Spectrum into the blocks of an SZX file. Write drives the work:
 * each step it calls copies one part of the machine into a plain struct or value, has an EncodeSZX
 * function turn that into bytes, and passes them to Append, which adds them to the inherited block
 * list. The order of the calls is therefore the order of the blocks in the file. The steps return
 * nothing and report trouble by throwing; Write alone turns an exception into a log line and a
 * status.
 */
#include "core/snapshot/snapshot_writer_szx.h"

#include <exception>
#include <stdexcept>

#include "core/database/config.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/models/spectrum/speccy.h"
#include "core/peripherals/controller_profiles.h"
#include "core/machine/peripheral.h"
#include "core/snapshot/snapshot_factory_formats.h"
#include "core/snapshot/szx_blocks.h"
#include "core/tape/tape_deck.h"
#include "core/z80/z80.h"

namespace {

// The emulated joystick of an input's active profile; nothing when the input
// has no profile.
std::optional<EmulatedJoystick> ActiveJoystick(int input) {
  const ControllerProfile* profile = ProfileManager::Get().GetActive(input);
  if (profile == nullptr) return std::nullopt;
  return profile->emulatedJoystick;
}

}  // namespace

SnapshotWriterSZX::SnapshotWriterSZX(MachineContext& context)
    : SnapshotWriter(context, FileType::szx) {}

bool SnapshotWriterSZX::Compressing() const {
  // An override set on the writer wins even when it holds false; the configured setting decides
  // only when there is none.
  return m_compressionOverride.value_or(Config::Get().CompressSZXSnapshot);
}

void SnapshotWriterSZX::Append(const std::vector<uint8_t>& block) {
  AppendBytes(block.data(), block.size());
}

Status SnapshotWriterSZX::Write() {
  try {
    // The cast gives null both for a missing machine and for one that is no Spectrum, so a single
    // test covers the two.
    const auto* speccy = dynamic_cast<const Speccy*>(GetMachine());
    if (speccy == nullptr) throw std::runtime_error("No Spectrum to save");

    WriteHeader(*speccy);
    WriteCreatorBlock();
    WriteZ80RBlock(*speccy);
    WriteSPCRBlock(*speccy);
    WriteKeyboardBlock(*speccy);
    WriteJoystickBlock(*speccy);
    WriteROMBlock(*speccy);

    std::vector<uint8_t> scratch;
    const auto model = static_cast<Model>(speccy->GetModel());
    // A 16K machine has only the RAM seen at 0x4000, which the 128K numbering calls page 5. A 48K
    // machine adds page 2 at 0x8000 and page 0 at 0xC000. Every other model takes the last branch
    // and must supply all of pages 0 to 7, as a null page fails the whole save.
    if (model == Model::spectrum_16k) {
      WriteRAMPages(*speccy, 5, scratch);
    } else if (model == Model::spectrum_48k) {
      for (uint8_t page : {5, 2, 0}) WriteRAMPages(*speccy, page, scratch);
    } else {
      for (uint8_t page = 0; page < 8; ++page) WriteRAMPages(*speccy, page, scratch);
    }
    WriteTapeBlock();
    return Status::ok;
  } catch (const std::exception& e) {
    VelvyLog::Get().Log(
        2, std::string(kSZXTag) + "Unable to generate SZX snapshot image: " + e.what());
    return Status::error_generating_snapshot;
  }
}

void SnapshotWriterSZX::WriteHeader(const Speccy& speccy) {
  SZXFileHeader header;  // version 1.5
  header.machineId = SZXModelToMachineId(static_cast<Model>(speccy.GetModel()));
  // The setting counts only on a model that supports late timings; on the others the flag stays 0.
  header.flags = (speccy.SupportsLateTimings() && speccy.GetLateTimings()) ? 1 : 0;
  Append(EncodeSZXHeader(header));
}

void SnapshotWriterSZX::WriteCreatorBlock() { Append(EncodeSZXCreator(OwnSZXCreator())); }

void SnapshotWriterSZX::WriteZ80RBlock(const Speccy& speccy) {
  const velvz80::Z80& z = speccy.GetZ80();
  SZXRegisters r;
  r.af = z.AF.W;
  r.bc = z.BC.W;
  r.de = z.DE.W;
  r.hl = z.HL.W;
  r.af2 = z.AF_.W;
  r.bc2 = z.BC_.W;
  r.de2 = z.DE_.W;
  r.hl2 = z.HL_.W;
  r.ix = z.IX.W;
  r.iy = z.IY.W;
  r.sp = z.SP;
  r.pc = z.PC;
  r.i = z.I;
  r.r = z.GetR();
  r.iff1 = z.IFF1 ? 1 : 0;
  r.iff2 = z.IFF2 ? 1 : 0;
  r.im = z.InterruptMode;
  r.tstates = z.TStates;
  // After EI the Z80 holds interrupts off for one more instruction. Without the PostEI flag a
  // restored machine could take an interrupt one instruction early.
  r.flags = static_cast<uint8_t>((z.PostEI ? kSZXZ80FlagPostEI : 0) |
                                 (z.Halted ? kSZXZ80FlagHalted : 0) |
                                 (z.LastInstructionSetFlags ? kSZXZ80FlagSetFlags : 0));
  r.memptr = z.WZ;
  Append(EncodeSZXRegisters(r));
}

void SnapshotWriterSZX::WriteSPCRBlock(const Speccy& speccy) {
  SZXSpectrumPorts ports;
  // The border colour is the low three bits of the last write to port 0xFE, so a write of 0x1A
  // gives border 2. The whole byte is kept as well, in lastFE.
  ports.border = speccy.GetLastPortFEWrite() & 7;
  ports.last7FFD = speccy.Has7FFDPort() ? speccy.GetLast7FFD() : 0;
  ports.last1FFD = speccy.Has1FFDPort() ? speccy.GetLast1FFD() : 0;
  ports.lastFE = speccy.GetLastPortFEWrite();
  Append(EncodeSZXPorts(ports));
}

void SnapshotWriterSZX::WriteKeyboardBlock(const Speccy& speccy) {
  const EmulatedJoystick keyboard = ActiveJoystick(0).value_or(EmulatedJoystick::none);
  Append(EncodeSZXKeyboard(speccy.IsIssue2(), SZXKeyboardJoystickValue(keyboard)));
}

void SnapshotWriterSZX::WriteJoystickBlock(const Speccy& speccy) {
  uint8_t players[2];
  for (int k = 0; k < 2; ++k) {
    // Input 0 is the keyboard, so players 0 and 1 use the profiles of inputs 1 and 2.
    const auto joystick = ActiveJoystick(k + 1);
    players[k] = joystick ? SZXControllerJoystickValue(*joystick) : kSZXNoJoystick;
  }
  // Bit 0 asks for port 31 to be answered although no player uses Kempston.
  const bool kempston =
      speccy.IsPeripheralAttached(static_cast<int32_t>(PeripheralId::kempston_joystick));
  // The joystick value 0 means Kempston, so two non-zero values show that neither player has it.
  const uint32_t flags = (players[0] != 0 && players[1] != 0 && kempston) ? 1 : 0;
  Append(EncodeSZXJoysticks(flags, players[0], players[1]));
}

void SnapshotWriterSZX::WriteROMBlock(const Speccy& speccy) {
  std::vector<uint8_t> images;
  // A machine on its standard ROM gets no ROM block at all.
  if (!speccy.GetCustomROMImages(images) || images.empty()) return;
  Append(EncodeSZXROM(images, Compressing()));
}

void SnapshotWriterSZX::WriteRAMPages(const Speccy& speccy, uint8_t page,
                                      std::vector<uint8_t>& scratch) {
  const uint8_t* bytes = speccy.GetRAMPagePointer(page);
  if (bytes == nullptr) throw std::runtime_error("Unexpected RAM page nullptr");
  Append(EncodeSZXRAMPage(page, bytes, Compressing(), scratch));
}

void SnapshotWriterSZX::WriteTapeBlock() {
  const auto* deck = dynamic_cast<const TapeDeck*>(m_context.GetTapeDeck());
  // The tape is optional: without a deck, a tape or any data the file simply has no tape block.
  if (deck == nullptr || !deck->tapePresent || !deck->dataSource) return;
  const DataSource& source = *deck->dataSource;
  if (source.GetData().empty()) return;
  const auto current = static_cast<uint16_t>(deck->currentBlock);

  if (!m_embedTapeImages && source.GetKind() == DataSourceKind::File &&
      !source.GetPath().empty()) {
    Append(EncodeSZXLinkedTape(current, source.GetPath().string()));
    return;
  }
  if (!m_embedTapeImages) {
    // An image held in memory or inside an archive has no file to link to.
    VelvyLog::Get().Log(1, std::string(kSZXTag) +
                               "The tape image will be embedded as cannot link to another "
                               "embedded image or an image within an archive");
  }
  // The encoder is given the extension of the tape image itself. For a member "side1.tap" inside
  // "games.zip" that is ".tap", not ".zip".
  const std::filesystem::path name =
      source.GetMember().empty() ? source.GetPath().filename()
                                 : std::filesystem::path(source.GetMember()).filename();
  Append(EncodeSZXEmbeddedTape(current, name.extension().string(), source.GetData(),
                               Compressing()));
}

// ---- Maker for the writer factory ---------------------------------------------------

std::unique_ptr<SnapshotWriter> CreateSZXWriter(MachineContext& context) {
  return std::make_unique<SnapshotWriterSZX>(context);
}
