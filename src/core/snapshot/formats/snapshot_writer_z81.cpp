// The Z81 writer: the host's ZX80 or ZX81 as a Z81 text snapshot.

#include <algorithm>
#include <string>

#include "core/build_info.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/colour_boards.h"
#include "core/snapshot/formats/snapshot_z81.h"
#include "core/snapshot/formats/z81_machine_state.h"

namespace {

// Upper-case hexadecimal, zero-filled to `width` digits (a larger number
// takes more).
std::string Hex(uint32_t value, int width) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // The body runs at least once, so 0 still gives a digit. Digits are put in front, lowest first:
  // 0x1F with width 4 becomes "1F" and is then padded to "001F".
  do {
    text.insert(text.begin(), kDigits[value & 0x0F]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  }
  return text;
}

std::string Flag(bool on) { return on ? "01" : "00"; }

// Keeps a value with spaces in it as one word in the text.
std::string Underscored(std::string text) {
  for (char& c : text) {
    if (c == ' ') c = '_';
  }
  return text;
}

// The longest run one item can carry: the reader refuses larger counts.
constexpr std::size_t kMaxRun = 0xFFFF;

}  // namespace

// Writes bytes as two-digit items, with longer runs as a star, a four-digit count and the value.
// The bytes 3E 00 00 00 00 00 become "3E *0005 00 " and a newline. An empty input gives just the
// newline.
std::string WriteZ81MemoryDump(memview bytes) {
  std::string text;
  // Three characters for each byte plus the newline is the upper bound, as a run item is never
  // longer than the bytes it replaces.
  text.reserve(static_cast<std::size_t>(bytes.size) * 3 + 1);
  std::size_t p = 0;
  const std::size_t size = static_cast<std::size_t>(bytes.size);
  while (p < size) {
    const uint8_t value = bytes.data[p];
    std::size_t n = 1;
    while (p + n < size && n < kMaxRun && bytes.data[p + n] == value) ++n;
    // A run item takes 9 characters, the same as three plain bytes, so four is the first length
    // that saves space. A run cut off at kMaxRun carries on as the next item.
    if (n >= 4) {
      text += '*';
      text += Hex(static_cast<uint32_t>(n), 4);
      text += ' ';
      text += Hex(value, 2);
      text += ' ';
    } else {
      for (std::size_t k = 0; k < n; ++k) {
        text += Hex(value, 2);
        text += ' ';
      }
    }
    p += n;
  }
  text += '\n';
  return text;
}

// 1024 bytes is the machine's own memory and counts as no pack; 16384 gives "16K".
std::string Z81RamPackText(uint32_t ramSize) {
  if (ramSize == 1024) return "None";
  return std::to_string(ramSize / 1024) + "K";
}

// Writes the section's name on its own line and then the body. The bodies passed in already end in
// a newline, so the one added here leaves a blank line between sections.
void SnapshotWriterZ81::AppendSection(Z81Section section, const std::string& body) {
  const std::string header = std::string(Z81SectionName(section)) + "\n";
  AppendBytes(reinterpret_cast<const uint8_t*>(header.data()), header.size());
  // The end marker is a name alone; a body passed with it is ignored.
  if (section == Z81Section::eof) return;
  const std::string text = body + "\n";
  AppendBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Writes the sections one after another straight to the output. The only refusal comes before the
// first of them, so a refused machine leaves no partial text.
Status SnapshotWriterZ81::Write() {
  const Machine* machine = GetMachine();
  // The cast of a null machine is null as well, so this one test covers both no machine and the
  // wrong kind, and `machine` can be used freely after it.
  const auto* state = dynamic_cast<const Z81MachineState*>(machine);
  if (state == nullptr) {
    VelvyLog::Get().Log(2, std::string(kTag) + "Only a ZX80 or ZX81 can be saved as a .z81 file");
    return Status::unsupported;
  }
  const Z81DisplayState display = state->GetZ81DisplayState();
  const velvz80::Z80& z = machine->GetZ80();
  // The whole RAM is taken from page 0, and its size drives the pack name, the address range and
  // the length of the dump.
  const memview ram = machine->GetRAMPage(0);
  const uint32_t ramSize = static_cast<uint32_t>(ram.size);
  const auto attached = [machine](PeripheralId id) {
    return machine->IsPeripheralAttached(static_cast<int32_t>(id));
  };

  AppendSection(Z81Section::machine,
                std::string("MODEL ") +
                    (machine->GetModel() == static_cast<int32_t>(Model::zx80) ? "ZX80" : "ZX81") +
                    "\n");

  std::string cpu;
  cpu += "PC " + Hex(z.PC, 4) + "    SP  " + Hex(z.SP, 4) + "\n";
  cpu += "HL " + Hex(z.HL.W, 4) + "    HL_ " + Hex(z.HL_.W, 4) + "\n";
  cpu += "DE " + Hex(z.DE.W, 4) + "    DE_ " + Hex(z.DE_.W, 4) + "\n";
  cpu += "BC " + Hex(z.BC.W, 4) + "    BC_ " + Hex(z.BC_.W, 4) + "\n";
  cpu += "AF " + Hex(z.AF.W, 4) + "    AF_ " + Hex(z.AF_.W, 4) + "\n";
  cpu += "IX " + Hex(z.IX.W, 4) + "    IY  " + Hex(z.IY.W, 4) + "\n";
  cpu += "IR " + Hex(static_cast<uint32_t>(z.I) * 256 + z.GetR(), 4) + "\n";
  cpu += "IM " + Hex(z.InterruptMode, 2) + "      IF1 " + Flag(z.IFF1 != 0) + "\n";
  cpu += "HT " + Flag(z.Halted) + "      IF2 " + Flag(z.IFF2 != 0) + "\n";
  cpu += "WZ " + Hex(z.WZ, 4) + "    PEI " + Flag(z.PostEI) + "\n";
  // The flag is 01 while the wait line is low.
  cpu += "WT " + Flag(z.WaitLine == LineState::low) + "      AFF " +
         Flag(z.LastInstructionSetFlags) + "\n";
  AppendSection(Z81Section::cpu, cpu);

  AppendSection(Z81Section::zx81, "NMI " + Flag(display.nmiGenerator) + "     SYNC " +
                                      Flag(display.vsync) + "\nLINE " +
                                      Hex(display.lineCounter, 3) + "\n");

  std::string memory;
  memory.reserve(static_cast<std::size_t>(ramSize) * 3 + 128);
  memory += "RAM_PACK " + Z81RamPackText(ramSize) + "\n";
  memory += "8K_RAM_ENABLED 00\n8K_RAM_PROTECTED 00\n";
  // RAM starts at 0x4000 and the end address is inclusive: 16384 bytes give 7FFF and 1024 bytes
  // give 43FF.
  memory += "MEMRANGE 4000 " + Hex(0x3FFF + ramSize, 4) + "\n";
  memory += WriteZ81MemoryDump(ram);
  AppendSection(Z81Section::memory, memory);

  AppendSection(Z81Section::advanced,
                "PROTECT_ROM 01\nM1NOT 00\nIMPROVED_WAIT 00\nFLOATING_POINT_FIX 00\n"
                "FRAME_RATE_60HZ 00\n");

  // The section names one sound board, so the QS board wins if both are attached.
  std::string sound = "None";
  if (attached(PeripheralId::qsboard)) {
    sound = "Quicksilva";
  } else if (attached(PeripheralId::zon_x81)) {
    sound = Underscored("Zon X");
  }
  AppendSection(Z81Section::sound, "TYPE " + sound + "\n");

  const Chroma81* chroma = GetChroma81(*machine);
  // The supported bits decide whether a section describes the board at all, and the state bits
  // only fill its enabled flag. Without a board both masks are 0, which is what keeps the branches
  // below from using a null `chroma`.
  const uint32_t supported = chroma != nullptr ? chroma->GetSupportedFeatureBits() : 0;
  const uint32_t on = chroma != nullptr ? chroma->GetFeatureStateBits() : 0;

  std::string colour = "TYPE ";
  if ((supported & Chroma81::kColourBoardBit) != 0) {
    colour += "Chroma\n";
    // The colour section dumps the board's whole memory, so the patterns written in the next
    // section are part of it too.
    colour += WriteZ81MemoryDump(memview(chroma->GetRAM()));
    colour += "CHROMA_MODE " + Hex(chroma->GetLastPortValue(), 2) + "\n";
    colour += "COLOUR_ENABLED " + Flag((on & Chroma81::kColourBoardBit) != 0) + "\n";
  } else {
    colour += "None\n";
  }
  AppendSection(Z81Section::colour, colour);

  std::string generator = "TYPE ";
  if ((supported & Chroma81::kCharacterGeneratorBit) != 0) {
    generator += "Quicksilva\n";
    // The patterns: bytes 1024 to 2047 of the board's memory.
    const std::vector<uint8_t>& chromaRAM = chroma->GetRAM();
    // Both ends are clamped to the memory's real size, so a board with 1024 bytes or fewer gives
    // an empty range instead of a read past its end.
    const std::size_t from = std::min<std::size_t>(1024, chromaRAM.size());
    const std::size_t to = std::min<std::size_t>(2048, chromaRAM.size());
    generator += WriteZ81MemoryDump(memview(chromaRAM.data() + from, to - from));
    generator += "ENABLED " + Flag((on & Chroma81::kCharacterGeneratorBit) != 0) + "\n";
  } else {
    generator += "None\n";
  }
  AppendSection(Z81Section::chr_generator, generator);

  AppendSection(Z81Section::interfaces,
                "ZX_PRINTER " + Flag(attached(PeripheralId::zx_printer)) + "\n");

  // The release and build tag are joined with a space, which Underscored turns into an underscore
  // along with any others.
  AppendSection(Z81Section::about, "CREATOR " + ProductNameText + "\nVERSION " +
                                       Underscored(ReleaseVersionText + " " + velv::BuildTag()) +
                                       "\n");
  AppendSection(Z81Section::eof, {});
  return Status::ok;
}
