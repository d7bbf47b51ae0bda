// Register access by id and name.

#include "core/devtools/z80_registers.h"

#include "core/machine/machine.h"
#include "core/z80/z80.h"

namespace {

// A row holds name, id, mask and shift, and a part is (value & mask) >> shift: with BC at 0x1234,
// "b" gives 0x12 and "c" 0x34. The ids are plain numbers that must follow the order of
// Z80RegisterId. With fewer than 43 rows, the array would end in entries with an empty name and id
// 0, which a lookup of "" would match.
constexpr std::array<RegisterName, 43> kNames{{
    {"pc", 0, 0xFFFF, 0},    {"sp", 1, 0xFFFF, 0},
    {"af", 2, 0xFFFF, 0},    {"a", 2, 0xFF00, 8},     {"f", 2, 0x00FF, 0},
    {"bc", 3, 0xFFFF, 0},    {"b", 3, 0xFF00, 8},     {"c", 3, 0x00FF, 0},
    {"de", 4, 0xFFFF, 0},    {"d", 4, 0xFF00, 8},     {"e", 4, 0x00FF, 0},
    {"hl", 5, 0xFFFF, 0},    {"h", 5, 0xFF00, 8},     {"l", 5, 0x00FF, 0},
    {"af'", 6, 0xFFFF, 0},   {"a'", 6, 0xFF00, 8},    {"f'", 6, 0x00FF, 0},
    {"bc'", 7, 0xFFFF, 0},   {"b'", 7, 0xFF00, 8},    {"c'", 7, 0x00FF, 0},
    {"de'", 8, 0xFFFF, 0},   {"d'", 8, 0xFF00, 8},    {"e'", 8, 0x00FF, 0},
    {"hl'", 9, 0xFFFF, 0},   {"h'", 9, 0xFF00, 8},    {"l'", 9, 0x00FF, 0},
    {"ix", 10, 0xFFFF, 0},   {"ixh", 10, 0xFF00, 8},  {"ixl", 10, 0x00FF, 0},
    {"iy", 11, 0xFFFF, 0},   {"iyh", 11, 0xFF00, 8},  {"iyl", 11, 0x00FF, 0},
    {"i", 12, 0xFFFF, 0},    {"r", 13, 0xFFFF, 0},    {"im", 14, 0xFFFF, 0},
    {"wz", 15, 0xFFFF, 0},   {"intvec", 16, 0xFFFF, 0}, {"affectedflags", 17, 0xFFFF, 0},
    {"iff1", 18, 0xFFFF, 0}, {"iff2", 19, 0xFFFF, 0}, {"halted", 20, 0xFFFF, 0},
    {"postei", 21, 0xFFFF, 0}, {"wait", 22, 0xFFFF, 0},
}};

}  // namespace

const std::array<RegisterName, 43>& RegisterNameTable() { return kNames; }

// The result points into the constant table, so it stays valid for the whole run and is not the
// caller's to free.
const RegisterName* FindRegisterName(std::string_view name) {
  for (const RegisterName& entry : kNames) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Works on whole registers: a caller that started from a half's name applies that entry's mask and
// shift to the result itself.
uint16_t GetZ80Register(const Machine* machine, uint8_t id) {
  if (!machine) return 0;
  const velvz80::Z80& z = machine->GetZ80();
  switch (static_cast<Z80RegisterId>(id)) {
    case Z80RegisterId::pc: return z.PC;
    case Z80RegisterId::sp: return z.SP;
    case Z80RegisterId::af: return z.AF.W;
    case Z80RegisterId::bc: return z.BC.W;
    case Z80RegisterId::de: return z.DE.W;
    case Z80RegisterId::hl: return z.HL.W;
    case Z80RegisterId::af_alt: return z.AF_.W;
    case Z80RegisterId::bc_alt: return z.BC_.W;
    case Z80RegisterId::de_alt: return z.DE_.W;
    case Z80RegisterId::hl_alt: return z.HL_.W;
    case Z80RegisterId::ix: return z.IX.W;
    case Z80RegisterId::iy: return z.IY.W;
    case Z80RegisterId::i: return z.I;
    case Z80RegisterId::r: return z.GetR();
    case Z80RegisterId::im: return z.InterruptMode;
    case Z80RegisterId::wz: return z.WZ;
    case Z80RegisterId::intvec:
      // In IM 2 this is the address of the table entry that holds the handler's address, not the
      // handler itself: I = 0x3F with 0xFF on the bus gives 0x3FFF.
      if (z.InterruptMode == 2) return static_cast<uint16_t>((z.I << 8) | z.DataBus);
      return z.InterruptMode <= 1 ? 0x38 : 0;
    case Z80RegisterId::affectedflags: return z.FlagsAffected ? 1 : 0;
    case Z80RegisterId::iff1: return z.IFF1 ? 1 : 0;
    case Z80RegisterId::iff2: return z.IFF2 ? 1 : 0;
    case Z80RegisterId::halted: return z.Halted ? 1 : 0;
    case Z80RegisterId::postei: return z.PostEI ? 1 : 0;
    // The WAIT line is active low, so 1 here means the processor is being held.
    case Z80RegisterId::wait: return z.WaitLine == LineState::low ? 1 : 0;
  }
  return 0;
}

// Replaces the whole register, so writing a half means reading, merging and writing back: "b" =
// 0x56 over BC = 0x1234 must be passed as 0x5634.
void SetZ80Register(Machine* machine, uint8_t id, uint16_t value) {
  if (!machine) return;
  velvz80::Z80& z = machine->GetZ80();
  const uint8_t low = static_cast<uint8_t>(value);
  switch (static_cast<Z80RegisterId>(id)) {
    case Z80RegisterId::pc: z.PC = value; break;
    case Z80RegisterId::sp: z.SP = value; break;
    case Z80RegisterId::af: z.AF.W = value; break;
    case Z80RegisterId::bc: z.BC.W = value; break;
    case Z80RegisterId::de: z.DE.W = value; break;
    case Z80RegisterId::hl: z.HL.W = value; break;
    case Z80RegisterId::af_alt: z.AF_.W = value; break;
    case Z80RegisterId::bc_alt: z.BC_.W = value; break;
    case Z80RegisterId::de_alt: z.DE_.W = value; break;
    case Z80RegisterId::hl_alt: z.HL_.W = value; break;
    case Z80RegisterId::ix: z.IX.W = value; break;
    case Z80RegisterId::iy: z.IY.W = value; break;
    case Z80RegisterId::i: z.I = low; break;
    case Z80RegisterId::r: z.SetR(low); break;
    case Z80RegisterId::im:
      // A mode above 2 is ignored, not clamped, and the current one stays.
      if (low <= 2) z.InterruptMode = low;
      break;
    case Z80RegisterId::wz: z.WZ = value; break;
    case Z80RegisterId::intvec: break;
    case Z80RegisterId::affectedflags: z.FlagsAffected = value != 0; break;
    case Z80RegisterId::iff1:
      // A 2 is dropped here, while the flags tested with value != 0 take it as set.
      if (low <= 1) z.IFF1 = low;
      break;
    case Z80RegisterId::iff2:
      if (low <= 1) z.IFF2 = low;
      break;
    case Z80RegisterId::halted: z.Halted = value != 0; break;
    case Z80RegisterId::postei: z.PostEI = value != 0; break;
    case Z80RegisterId::wait:
      // Mirrors the read: nonzero pulls the line low, which reads back as 1.
      z.WaitLine = value != 0 ? LineState::low : LineState::high;
      break;
  }
}
