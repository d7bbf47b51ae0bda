/*
 * Saves the host's Spectrum as an SZX file. Write captures the machine into an image, adds the
 * creator, the input choices and the tape, and only then encodes, so whatever is to reach the file
 * must be in the image before that call. The input blocks travel as ready-encoded raw blocks,
 * while the tape is a field of the image that either links to a file or embeds its data.
 */
#include "core/snapshot/formats/snapshot_writer_szx.h"

#include <exception>
#include <stdexcept>

#include "core/foundations/data_source.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/machine_tape_deck.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/controller_profiles.h"
#include "core/snapshot/formats/szx_addon_blocks.h"
#include "core/snapshot/formats/szx_blocks.h"
#include "core/snapshot/formats/szx_codec.h"

namespace {

// The emulated joystick of an input's active profile; nothing when the input
// has no profile.
std::optional<EmulatedJoystick> ActiveJoystick(int input) {
  const ControllerProfile* profile = ProfileManager::Get().GetActive(input);
  if (profile == nullptr) return std::nullopt;
  return profile->emulatedJoystick;
}

// An encoded block as a raw block of the image.
SnapshotRawBlock Raw(const std::vector<uint8_t>& block, bool beforeMemory) {
  SnapshotRawBlock raw;
  // The first four bytes of an encoded block are its id. The rest of the block header is dropped
  // here and only the body kept, so the block must be at least a header long.
  std::copy(block.begin(), block.begin() + 4, raw.id.begin());
  raw.body.assign(block.begin() + static_cast<long>(kSZXBlockHeaderSize), block.end());
  raw.beforeMemory = beforeMemory;
  return raw;
}

}  // namespace

SnapshotWriterSZX::SnapshotWriterSZX(MachineContext& context)
    : SnapshotWriter(context, FileType::szx) {}

// An override set on this writer wins over the user's setting, even when it is false.
bool SnapshotWriterSZX::Compressing() const {
  return m_compressionOverride.value_or(GetContext().GetSettings().CompressSZXSnapshot);
}

Status SnapshotWriterSZX::Write() {
  // The failures below are thrown so that they end in one handler, which logs the reason and
  // returns a single status. Standard exceptions from the calls inside, such as a failed
  // allocation, end there too.
  try {
    Machine* machine = GetMachine();
    SnapshotImage image;
    if (machine == nullptr || machine->CaptureSnapshotImage(image) != Status::ok) {
      throw std::runtime_error("No Spectrum to save");
    }
    const SZXCreator own = OwnSZXCreator();
    image.creator = SnapshotCreator{own.name, own.major, own.minor, own.custom};
    AddInputBlocks(image);
    AddTapeBlock(image);
    std::vector<uint8_t> bytes;
    // State the file cannot hold is logged as a warning for each item and does not stop the save.
    for (const std::string& line : SZXUnsavedState(image)) {
      VelvyLog::Get().Log(1, std::string(kSZXTag) + line);
    }
    const szxcodec::EncodeOptions options{Compressing(), GetContext().GetSettings().ZXPrinterSaveRollInSZX};
    if (szxcodec::Encode(image, options, bytes) != Status::ok) {
      throw std::runtime_error("The machine has no SZX form");
    }
    AppendBytes(bytes.data(), bytes.size());
    return Status::ok;
  } catch (const std::exception& e) {
    VelvyLog::Get().Log(
        2, std::string(kSZXTag) + "Unable to generate SZX snapshot image: " + e.what());
    return Status::error_generating_snapshot;
  }
}

void SnapshotWriterSZX::AddInputBlocks(SnapshotImage& image) const {
  // Input 0 is the keyboard, and inputs 1 and 2 are the two players. A keyboard without a profile
  // counts as having no joystick.
  const EmulatedJoystick keyboard = ActiveJoystick(0).value_or(EmulatedJoystick::none);
  image.rawBlocks.push_back(
      Raw(EncodeSZXKeyboard(image.issue2.value_or(false), SZXKeyboardJoystickValue(keyboard)),
          true));
  uint8_t players[2];
  for (int k = 0; k < 2; ++k) {
    const auto joystick = ActiveJoystick(k + 1);
    players[k] = joystick ? SZXControllerJoystickValue(*joystick) : kSZXNoJoystick;
  }
  // Bit 0 asks for port 31 to be answered although no player uses Kempston.
  const bool kempston =
      image.FindPeripheral(static_cast<int32_t>(PeripheralId::kempston_joystick)) != nullptr;
  // A value of 0 for either player leaves the flag clear even with the Kempston interface
  // attached.
  const uint32_t flags = (players[0] != 0 && players[1] != 0 && kempston) ? 1 : 0;
  image.rawBlocks.push_back(Raw(EncodeSZXJoysticks(flags, players[0], players[1]), true));
}

// Leaves image.tape unset when there is no deck, no tape, no source or no data. Otherwise the tape
// is linked by path if it is a plain file and embedding is off, and embedded in all other cases.
void SnapshotWriterSZX::AddTapeBlock(SnapshotImage& image) const {
  const MachineTapeDeck* deck = m_context.GetTapeDeck();
  if (deck == nullptr || !deck->HasTape()) return;
  // The source stays alive while it is read.
  const std::shared_ptr<const DataSource> held = deck->GetImageSource();
  if (!held) return;
  const DataSource& source = *held;
  if (source.GetData().empty()) return;
  const auto current = static_cast<uint16_t>(deck->GetCurrentBlock());

  if (!m_embedTapeImages && source.GetKind() == DataSourceKind::File &&
      !source.GetPath().empty()) {
    image.tape = SnapshotTape{current, false, {}, {}, source.GetPath().string()};
    return;
  }
  // With embedding off, reaching this point means that linking was not possible, so the user is
  // told why the file will be larger.
  if (!m_embedTapeImages) {
    // An image held in memory or inside an archive has no file to link to.
    VelvyLog::Get().Log(1, std::string(kSZXTag) +
                               "The tape image will be embedded as cannot link to another "
                               "embedded image or an image within an archive");
  }
  // For a tape inside an archive the member's name counts, not the archive's: a member
  // "games/side1.tap" gives the extension "tap".
  const std::filesystem::path name =
      source.GetMember().empty() ? source.GetPath().filename()
                                 : std::filesystem::path(source.GetMember()).filename();
  std::string extension = name.extension().string();
  if (!extension.empty()) extension.erase(0, 1);  // the dot
  image.tape = SnapshotTape{current, true, extension, source.GetData(), {}};
}

// ---- Maker for the writer factory ---------------------------------------------------
