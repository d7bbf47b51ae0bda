#pragma once

#include <cstdint>
#include <string>

class Machine;

// The owner's cassette deck as a machine sees it: the machine's "Tape Edge"
// event hands it the time of each edge, and the machine reads the level the
// tape gives. The owner hands it out (TapeContext::GetTapeDeck); TapeDeck
// implements it.
class MachineTapeDeck {
 public:
  virtual ~MachineTapeDeck() = default;

  // The "Tape Edge" event fired at this absolute T-state: the pulse playing
  // has ended and the deck starts the next one, scheduling its edge. False
  // when no tape plays (the edge is ignored).
  virtual bool OnEdge(uint64_t now) = 0;
  // The "Start Tape" event fired: a deck left paused for it starts playing.
  virtual void OnStartTape() = 0;
  // The level the tape gives now; true is high.
  virtual bool GetEarLevel() const = 0;
  // Whether the tape gives no signal: no tape, no block in play, or paused.
  virtual bool IsIdle() const = 0;

  // ---- What the Spectrum's ULA port asks ------------------------------------

  // Whether a tape is in the deck.
  virtual bool HasTape() const = 0;
  // Runs on every read of the ULA port while a tape is in the deck (the
  // flash loader and the edge-reader detection); true when it supplied the
  // value read.
  virtual bool OnEARRead(Machine& machine, uint8_t& value) = 0;
  // The whole of the ULA port's EAR read in one call: `value` comes with bit
  // 6 as the EAR output leaves it; while a tape gives a signal its level
  // replaces that bit, then OnEARRead runs. True when the deck supplied the
  // whole value read (left in `value`). A deck may answer it more cheaply
  // than the calls it stands for.
  virtual bool ReadEar(Machine& machine, uint8_t& value) {
    if (!HasTape()) return false;
    if (!IsIdle()) value = static_cast<uint8_t>((value & 0xBF) | (GetEarLevel() ? 0x40 : 0));
    uint8_t supplied = value;
    if (!OnEARRead(machine, supplied)) return false;
    value = supplied;
    return true;
  }
  // Whether the deck records the ROM's saves.
  virtual bool IsRecording() const = 0;

  // ---- What a read finds without a call -------------------------------------

  // The EAR reads the deck has nothing to do on but give its level: those by
  // the instruction at quietRead.pc on quietRead.machine (none while it is
  // null). A deck that knows such reads arms it (TapeDeck: once per block,
  // at a read of the edge reader its flash loader has confirmed, while the
  // block plays unpaused) and clears it as soon as that no longer holds; its
  // level is then `level`, which it keeps current. A model may answer those
  // reads from `level` alone, without ReadEar (see Machine::QuickEarRead).
  struct QuietRead {
    const Machine* machine = nullptr;
    uint16_t pc = 0;
  };
  QuietRead quietRead;
  bool level = false;  // the EAR level of a deck that arms quietRead; true is high
  // While recording saves: captures the bytes the ROM's SAVE routine is about
  // to write as a new block; true when it took them.
  virtual bool RecordSpectrumSave(Machine& machine, uint16_t start, uint16_t length,
                                  bool isData) = 0;
  // The same for the other machines' ROM saves: the Jupiter Ace's header
  // (dataBlock false) or data block from start; the ZX80's memory from
  // 0x4000 and the ZX81's from 0x4009, `length` bytes, with the ZX81's name.
  virtual bool RecordJupiterSave(Machine&, uint16_t /*start*/, uint16_t /*length*/,
                                 bool /*dataBlock*/) {
    return false;
  }
  virtual bool RecordZX80Save(Machine&, uint16_t /*length*/) { return false; }
  virtual bool RecordZX81Save(Machine&, uint16_t /*length*/, const std::string& /*name*/) {
    return false;
  }
};
