#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundations/status.h"

class CassetteBlock;
class DataSource;
class Machine;

// The owner's cassette deck as everything below the host sees it: the
// machine's "Tape Edge" event hands it the time of each edge and the machine
// reads the level the tape gives; the machines' load traps, listings and
// auto-load commands, the snapshot formats and the scripts read its tape
// and move it. The owner hands it out (TapeContext::GetTapeDeck); TapeDeck
// implements it. Every role below is stated by the deck itself: no call has
// a body here, so a deck that leaves one out does not compile (a stand-in
// that plays a signal alone answers the others as a deck without a tape).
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
  // the instruction at pc on machine (none while none is held). A deck that
  // knows such reads holds them (TapeDeck: once per block, at a read of the
  // edge reader its flash loader has confirmed, while the block plays
  // unpaused) and clears them as soon as that no longer holds; its level is
  // then QuietLevel(), which it keeps current. A model may answer those reads
  // from that level alone, without ReadEar (see Machine::QuickEarRead). Plain
  // members read inline: the quick read pays no call.
  bool HoldsReadQuiet(const Machine* machine, uint16_t pc) const {
    return m_quietMachine == machine && m_quietPC == pc;
  }
  bool HoldsReadsQuiet(const Machine* machine) const { return m_quietMachine == machine; }
  bool QuietLevel() const { return m_level; }
  // While recording saves: captures the bytes the ROM's SAVE routine is about
  // to write as a new block; true when it took them.
  virtual bool RecordSpectrumSave(Machine& machine, uint16_t start, uint16_t length,
                                  bool isData) = 0;
  // The same for the other machines' ROM saves: the Jupiter Ace's header
  // (dataBlock false) or data block from start; the ZX80's memory from
  // 0x4000 and the ZX81's from 0x4009, `length` bytes, with the ZX81's name.
  virtual bool RecordJupiterSave(Machine& machine, uint16_t start, uint16_t length,
                                 bool dataBlock) = 0;
  virtual bool RecordZX80Save(Machine& machine, uint16_t length) = 0;
  virtual bool RecordZX81Save(Machine& machine, uint16_t length, const std::string& name) = 0;

  // ---- The tape ---------------------------------------------------------------

  // The tape's blocks; empty without a tape.
  virtual const std::vector<CassetteBlock>& GetBlocks() const = 0;
  // The block at the index with its description worked out (kept in the
  // block: its file name and extra lines); null past the end or without a
  // tape.
  virtual const CassetteBlock* GetDescribedBlock(uint64_t index) = 0;
  // The block that plays, or plays next (0 without a tape).
  virtual uint64_t GetCurrentBlock() const = 0;
  // Whether a block is in play: its signal runs or is paused (not stopped,
  // recording or waiting for a selection).
  virtual bool HasBlockInPlay() const = 0;
  virtual bool IsPaused() const = 0;
  // Whether the tape in the deck loads with flash loading.
  virtual bool IsFlashLoadEnabled() const = 0;
  // The byte cursor of the block in play; 0 at its start.
  virtual uint64_t GetBytePosition() const = 0;
  // The next byte of the block in play, for the ROM traps that take the
  // bytes straight; out of bytes the deck warns, stops and gives 0.
  virtual uint8_t ReadNextByte() = 0;
  // What the tape was read from (a blank tape's has no file); null without
  // a tape.
  virtual std::shared_ptr<const DataSource> GetImageSource() const = 0;

  // ---- The transport ------------------------------------------------------------

  // Reads the image whole and puts it in place of the tape in the deck, for
  // the machine present (a damaged image leaves the deck as it was).
  virtual Status InsertTape(std::shared_ptr<DataSource> source) = 0;
  virtual void Eject() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void Stop() = 0;
  // Plays from the block (false when nothing there plays); the next one.
  virtual bool MoveToBlock(uint64_t index) = 0;
  virtual bool NextBlock() = 0;

 protected:
  void HoldReadsQuiet(const Machine* machine, uint16_t pc) {
    m_quietMachine = machine;
    m_quietPC = pc;
  }
  void ClearQuietRead() { m_quietMachine = nullptr; }

  bool m_level = false;  // the EAR level the deck gives; true is high

 private:
  const Machine* m_quietMachine = nullptr;
  uint16_t m_quietPC = 0;
};
