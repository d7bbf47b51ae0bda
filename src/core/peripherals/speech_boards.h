#pragma once

// The speech add-ons built around an SP0256-AL2. Five of them sit on the
// ports and differ only in where they decode, how they report the chip's
// busy state and which chip modes they switch on: the table kSpeechBoards
// below holds that, one row a board, and one class template,
// PortSpeechBoard, plays every row. (The Currah MicroSpeech, memory-mapped and paged, is a
// SpeechBoard of its own in paging_boards.h.)
//
// A board exists only with an allophone pack: its initialisation fails
// without one.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/peripherals/board_table.h"
#include "core/peripherals/chip_board.h"
#include "core/peripherals/sp0256al2.h"

class Machine;

// What a board's status read answers.
enum class SpeechStatus : uint8_t {
  none,          // no status read
  roomInQueue,   // 0x80 while fewer than two codes wait, else 0x00
  queueFull,     // 0x80 while two codes wait, else 0x00
  idle,          // 1 while nothing plays or waits, else 0
};

// What the speech boards share: the chip, initialisation, reset, state.
class SpeechBoard : public ChipBoard<SP0256AL2> {
 public:
  SpeechBoard(Machine& machine, PeripheralId id);

  // Loads the shared pack; with one, the chip joins the machine's audio
  // devices (until the board is destroyed) and the board is initialised.
  bool Initialise() override;
  // A board taken away while the chip holds /WAIT lets the Z80 go.
  void OnDetach() override;

 protected:
  // An allophone write, the chip first caught up with the machine.
  void WriteAllophone(uint8_t value, bool strobe = false);
  // The same where `selected`; false otherwise.
  bool WriteAllophoneIf(bool selected, uint8_t value) {
    if (!selected) return false;
    WriteAllophone(value);
    return true;
  }
  // The chip's busy state as a board of that status reports it, the chip
  // first caught up with the machine (0xFF for none, which no board reads).
  uint8_t ReadStatus(SpeechStatus status);
};

// One port speech board. The status read is where (port & readMask) ==
// readAt; an allophone write where (port & writeMask) == writeAt, unless the
// port has one of unusedBits set (a port the board takes and does nothing
// with). With a strobe bit the chip takes a code on a falling ALD, which is
// that bit of the value written.
struct SpeechBoardSpec {
  PeripheralId id;
  uint16_t readMask;
  uint16_t readAt;
  SpeechStatus status;
  uint16_t writeMask;
  uint16_t writeAt;
  uint16_t unusedBits;
  uint8_t strobeBit;
  bool holdsWait;  // holds the Z80 in /WAIT while an allophone plays
};

namespace speech_ports {
// The read decoding of a board without a status read: no port matches it.
inline constexpr uint16_t kNoReadMask = 0x0000;
inline constexpr uint16_t kNoReadAt = 0x0001;
}  // namespace speech_ports

// clang-format off
inline constexpr SpeechBoardSpec kSpeechBoards[] = {
    // status at low byte 0xBF, allophones at low byte 0x9F
    {PeripheralId::fuller_orator,        0x00FF, 0x00BF, SpeechStatus::roomInQueue,
     0x00FF, 0x009F, 0x0000, 0x00, false},
    // status and allophones at port 0x007F
    {PeripheralId::dk_speech_synth,      0xFFFF, 0x007F, SpeechStatus::queueFull,
     0xFFFF, 0x007F, 0x0000, 0x00, false},
    // status at port 0x0045; allophones at port 0x0043 with ALD in bit 6;
    // port 0x0047 taken, unused
    {PeripheralId::big_mouth,            0xFFFF, 0x0045, SpeechStatus::idle,
     0xFFFB, 0x0043, 0x0004, 0x40, false},
    // allophones where (low byte & 7) == 7
    {PeripheralId::cheetah_sweet_talker, speech_ports::kNoReadMask, speech_ports::kNoReadAt, SpeechStatus::none,
     0x0007, 0x0007, 0x0000, 0x00, true},
    // allophones at low byte 0xA1
    {PeripheralId::datel_vox_box,        speech_ports::kNoReadMask, speech_ports::kNoReadAt, SpeechStatus::none,
     0x00FF, 0x00A1, 0x0000, 0x00, true},
};
// clang-format on

// The speech board of a row of kSpeechBoards. The row is a constant of the
// class, so its masks and values are the immediates of the port tests.
template <PeripheralId id>
class PortSpeechBoard final : public SpeechBoard {
 public:
  static constexpr SpeechBoardSpec kRow = board_table::Row<kSpeechBoards, id>();

  explicit PortSpeechBoard(Machine& machine) : SpeechBoard(machine, id) {
    if constexpr (kRow.strobeBit != 0) m_chip->SetStrobeEnable(true);
    if constexpr (kRow.holdsWait) m_chip->SetHoldsWait(true);
  }
  bool Read(uint16_t address, uint8_t& value) override {
    if ((address & kRow.readMask) != kRow.readAt) return false;
    value = ReadStatus(kRow.status);
    return true;
  }
  bool Write(uint16_t address, uint8_t value) override {
    if ((address & kRow.writeMask) != kRow.writeAt) return false;
    if (address & kRow.unusedBits) return true;
    WriteAllophone(value, (value & kRow.strobeBit) != 0);
    return true;
  }
};

// The initialised board of a speech id (3, 16, 20, 26, 27), made by the
// peripheral factory; null for any other id or when the board cannot be
// initialised (no allophone pack).
std::unique_ptr<Peripheral> CreateSpeechBoard(Machine& machine, PeripheralId id);
