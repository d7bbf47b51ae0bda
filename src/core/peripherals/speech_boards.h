#pragma once

// The speech add-ons built around an SP0256-AL2: each decides where it sits
// in the port map, how it reports the chip's busy state and which chip modes
// it switches on.
//
//   id  board                 status read                      allophone write
//    3  Fuller Orator         low byte 0xBF: 0x80 while fewer  low byte 0x9F
//                             than two codes wait, else 0x00
//   16  DK'Tronics Speech     port 0x007F: 0x80 while two       port 0x007F
//                             codes wait, else 0x00
//   20  Big Mouth             port 0x0045: 1 when idle, else 0  port 0x0043, ALD
//                                                               = bit 6 (strobe);
//                                                               0x0047 taken, unused
//   26  Cheetah Sweet Talker  -                                 (low byte & 7) == 7
//   27  Datel Vox Box         -                                 low byte 0xA1
//
// The last two hold the Z80 in /WAIT while an allophone plays. A board exists
// only with an allophone pack: its initialisation fails without one.

#include <cstdint>
#include <memory>

#include "core/peripherals/chip_board.h"
#include "core/peripherals/sp0256al2.h"

class Machine;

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
  // An allophone write where `selected`, the chip first caught up with the
  // machine; false otherwise.
  bool WriteAllophoneIf(bool selected, uint8_t value, bool strobe = false);
};

class FullerOrator : public SpeechBoard {
 public:
  explicit FullerOrator(Machine& machine);
  bool Read(uint16_t address, uint8_t& value) override;
  bool Write(uint16_t address, uint8_t value) override;
};

class DKSpeechSynth : public SpeechBoard {
 public:
  explicit DKSpeechSynth(Machine& machine);
  bool Read(uint16_t address, uint8_t& value) override;
  bool Write(uint16_t address, uint8_t value) override;
};

class BigMouth : public SpeechBoard {
 public:
  explicit BigMouth(Machine& machine);
  bool Read(uint16_t address, uint8_t& value) override;
  bool Write(uint16_t address, uint8_t value) override;
};

class CheetahSweetTalker : public SpeechBoard {
 public:
  explicit CheetahSweetTalker(Machine& machine);
  bool Write(uint16_t address, uint8_t value) override;
};

class DatelVoxBox : public SpeechBoard {
 public:
  explicit DatelVoxBox(Machine& machine);
  bool Write(uint16_t address, uint8_t value) override;
};

// The initialised board of a speech id (3, 16, 20, 26, 27), made by the
// peripheral factory; null for any other id or when the board cannot be
// initialised (no allophone pack).
std::unique_ptr<Peripheral> CreateSpeechBoard(Machine& machine, PeripheralId id);
