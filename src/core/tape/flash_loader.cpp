#include "core/tape/flash_loader.h"

#include <string>

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"
#include "core/tape/tape_deck.h"

namespace {

constexpr int32_t kMinimal = 1;
constexpr int32_t kNormal = 2;
constexpr int32_t kVerbose = 3;

void LogFlashLoader(const std::string& text) { VelvyLog::Get().Log(0, FlashLoader::kTag + text); }

uint8_t PeekLoaded(const Machine& m, uint16_t address) {
  const uint8_t* page = m.GetReadPage(address >> 10);
  return page ? page[address & 0x3FF] : 0xFF;
}

void PokeLoaded(const Machine& m, uint16_t address, uint8_t value) {
  if (uint8_t* page = m.GetWritePage(address >> 10)) page[address & 0x3FF] = value;
}

uint8_t RegisterByte(uint16_t bc, uint16_t de, uint16_t hl, uint32_t which) {
  const uint16_t pair = which < 2 ? bc : which < 4 ? de : hl;
  return static_cast<uint8_t>(which % 2 == 0 ? pair >> 8 : pair);
}

}  // namespace

void FlashLoader::ClearCandidate() {
  candidateActive = false;
  state = State::none;
  passCount = 0;
  lastReadTime = 0;
  countingRegister = 0;
  savedA = 0;
  direction = 0;
}

void FlashLoader::Reset(TapeDeck& deck) {
  if (config.TapeLogLevel >= kNormal) LogFlashLoader("Resetting edge-detection due to the tape changing");
  seenTapeId = deck.GetTapeId();
  initialised = true;
  failedAddresses.clear();
  discardReported = false;
  tapeRunning = false;
  ClearCandidate();
}

FlashLoader::FlashLoader(const MachineSettings& settings) : config(settings) {}

bool FlashLoader::HasWork(const Machine& machine, const TapeDeck& deck) const {
  if (!initialised || deck.GetTapeId() != seenTapeId || machineSeen != &machine) return true;
  if (!deck.HasBlockInPlay()) return false;
  return deck.IsFlashLoadEnabled() || config.TapeEdgeDetection || config.TapeAutoStopStart;
}

bool FlashLoader::OnEARRead(Machine& machine, TapeDeck& deck, uint8_t& value) {
  handled = false;
  resultValue = 0;
  if (!initialised || deck.GetTapeId() != seenTapeId || machineSeen != &machine) {
    machineSeen = &machine;
    Reset(deck);
  }
  if (deck.HasBlockInPlay()) {
    bool loaded = false;
    // An input recording holds what the program reads from the ports and
    // nothing else: a block put into memory at once would be missing from
    // its replay. While one is made, the ROM loads edge by edge.
    if (deck.IsFlashLoadEnabled() && machine.GetZ80().InstructionStartPC == kEdgeLoopRead &&
        !machine.GetContext().IsRZXRecording()) {
      loaded = LoadBlock(machine, deck);
    }
    if (!loaded) {
      if (config.TapeEdgeDetection || config.TapeAutoStopStart) EvaluateEdgeReader(machine, deck);
    } else if (config.TapeAutoStopStart) {
      EvaluateEdgeReader(machine, deck);
    }
  }
  if (handled) value = resultValue;
  return handled;
}

bool FlashLoader::MayLoadBlock(const TapeDeck& deck) {
  const BlockPulseSource* source = deck.GetPulseSource();
  const CassetteBlock::Bytes* data = source ? source->GetData() : nullptr;
  return data && !data->empty() && static_cast<uint64_t>(source->GetBytesLeft()) == source->GetDataLength();
}

bool FlashLoader::LoadBlock(Machine& machine, TapeDeck& deck) {
  velvz80::Z80& z = machine.GetZ80();
  const uint16_t ret = static_cast<uint16_t>(PeekLoaded(machine, z.SP) |
                                             (PeekLoaded(machine, static_cast<uint16_t>(z.SP + 1)) << 8));
  if (ret != kFirstEdgeReturn) return false;
  // The block's bytes through its pulse source: the flag byte must be the
  // one the ROM expects, and the length the ROM's count plus flag and
  // checksum, with none of the bytes played yet.
  if (!MayLoadBlock(deck)) return false;
  const BlockPulseSource* source = deck.GetPulseSource();
  const CassetteBlock::Bytes* data = source->GetData();
  if ((*data)[0] != z.AF_.Hi()) return false;
  if (static_cast<int64_t>(z.DE.W) + 2 != source->GetBytesLeft()) return false;

  const bool load = (z.AF_.Lo() & velvz80::Z80::kFlagC) != 0;
  uint16_t ix = z.IX.W;
  uint16_t de = z.DE.W;
  if (config.TapeLogLevel >= kMinimal) {
    LogFlashLoader("Flash detection loading " + std::to_string(de) + " bytes to address " +
        utils::HexWord(ix));
  }
  uint8_t parity = deck.ReadNextByte();
  uint8_t last = 0;
  bool complete = false;
  while (deck.HasBlockInPlay()) {
    last = deck.ReadNextByte();
    if (load) {
      PokeLoaded(machine, ix, last);
    } else if (last != PeekLoaded(machine, ix)) {
      break;
    }
    parity ^= last;
    ++ix;
    --de;
    if (de == 0) {
      complete = true;
      break;
    }
  }
  if (complete && deck.HasBlockInPlay()) parity ^= deck.ReadNextByte();
  // A copy that stopped short (a VERIFY that met a differing byte, or a block
  // that ended before DE ran out) must fail the ROM's parity test at
  // 0x05DF, which passes on a parity of 0 whatever came before.
  if (!complete && parity == 0) parity = 0xFF;

  z.H() = parity;
  z.L() = last;
  z.IX.W = ix;
  z.DE.W = de;
  z.SP = static_cast<uint16_t>(z.SP + 2);
  z.PC = kLoaderEnd;
  resultValue = parity;
  handled = true;

  machine.GetScheduler().Remove(machine.GetStandardEventIds().tapeEdge);
  deck.NextBlock();
  return true;
}

void FlashLoader::EvaluateEdgeReader(Machine& machine, TapeDeck& deck) {
  const velvz80::Z80& z = machine.GetZ80();
  const uint16_t pc = z.InstructionStartPC;
  const int32_t level = config.TapeLogLevel;
  const uint64_t now = machine.GetTotalTStates();

  if (candidateActive && pc == candidateAddress) {
    if (state == State::confirmed) {
      ResumeTape(deck);
      // The reads that follow by this reader change nothing here until the
      // deck pauses, stops or starts another block, or another read comes:
      // at the ROM's edge loop with flash loading on, once no read can take
      // the block any more (the check is made once per block, not on every
      // read).
      if (!deck.IsPaused() && deck.HasBlockInPlay() &&
          !(deck.IsFlashLoadEnabled() && pc == kEdgeLoopRead && MayLoadBlock(deck))) {
        deck.HoldEdgeReadsQuiet(machine, pc);
      }
      return;
    }
    if (level >= kVerbose) {
      LogFlashLoader("Continuing to evaluate read at " + utils::HexWord(pc) + ". Pass " +
          std::to_string(passCount) + " (Total TS: " + std::to_string(now) + " / fr " +
          std::to_string(z.TStates) + ")");
      machine.StateDump().LogZ80State();
    }
    if (z.A() != savedA) {
      if (level >= kNormal) {
        LogFlashLoader("Read at " + utils::HexWord(pc) + " failed - The A register has changed since last time");
      }
      PauseForCandidate(deck, pc, true);
      return;
    }
    const uint64_t delta = now - lastReadTime;
    if (delta >= kMaxReadGap && pc != kEdgeLoopRead) {
      if (level >= kNormal) {
        LogFlashLoader("Read at " + utils::HexWord(pc) + " failed - delta since last EAR read: " +
            std::to_string(delta) + " >= 128");
      }
      PauseForCandidate(deck, pc, false);
      return;
    }
    lastReadTime = now;
    const uint16_t pairs[3] = {z.BC.W, z.DE.W, z.HL.W};
    const uint16_t saved[3] = {savedBC, savedDE, savedHL};
    bool found = false;
    uint32_t reg = 0;
    int8_t step = 0;
    for (uint32_t r = 0; r < 6 && !found; ++r) {
      if (pairs[r / 2] == saved[r / 2]) continue;
      const uint8_t diff = static_cast<uint8_t>(RegisterByte(pairs[0], pairs[1], pairs[2], r) -
                                                RegisterByte(saved[0], saved[1], saved[2], r));
      if (diff == 1 || diff == 0xFF) {
        found = true;
        reg = r;
        step = diff == 1 ? 1 : -1;
      }
    }
    if (!found) {
      if (level >= kNormal) {
        LogFlashLoader("Read at " + utils::HexWord(pc) + " failed - no registers incrementing or decrementing");
      }
      PauseForCandidate(deck, pc, true);
      return;
    }
    ++passCount;
    savedBC = z.BC.W;
    savedDE = z.DE.W;
    savedHL = z.HL.W;
    if (direction == 0) {
      direction = step;
      countingRegister = reg;
    } else if (step == direction && reg == countingRegister && passCount >= kPassesToConfirm) {
      ConfirmCandidate(deck, pc);
    }
    return;
  }

  if (failedAddresses.count(pc)) {
    if (level >= kVerbose && !(discardReported && pc == lastDiscardedAddress)) {
      lastDiscardedAddress = pc;
      discardReported = true;
      LogFlashLoader("Discarding failed candidate at " + utils::HexWord(pc));
    }
    PauseTape(deck);
    candidateActive = false;
    return;
  }

  if (level >= kNormal) LogFlashLoader("Evaluating new candidate at " + utils::HexWord(pc));
  ClearCandidate();
  candidateAddress = pc;
  candidateActive = true;
  savedA = z.A();
  savedBC = z.BC.W;
  savedDE = z.DE.W;
  savedHL = z.HL.W;
  lastReadTime = now;
  state = State::evaluating;
}

void FlashLoader::PauseForCandidate(TapeDeck& deck, uint16_t pc, bool failedForGood) {
  // The ROM's own edge loop is a reader whatever one evaluation saw: a read
  // taken just as the ROM starts a new edge (its counter reloaded) would
  // otherwise bar it for the rest of the tape, and a tape whose loader skips
  // a file (a CODE file ahead of the program) would never load.
  if (pc == kEdgeLoopRead) failedForGood = false;
  if (failedForGood) failedAddresses.insert(pc);
  ClearCandidate();
  if (config.TapeLogLevel >= kMinimal) {
    LogFlashLoader("Flash load detection pausing tape due to ear read at " + utils::HexWord(pc) +
        ". Edge reader candidate: " + (failedForGood ? "false" : "true"));
  }
  PauseTape(deck);
}

void FlashLoader::ConfirmCandidate(TapeDeck& deck, uint16_t pc) {
  if (config.TapeLogLevel >= kNormal) {
    LogFlashLoader("Read at " + utils::HexWord(pc) + " has met all conditions - is a confirmed edge reader");
  }
  state = State::confirmed;
  ResumeTape(deck);
}

void FlashLoader::PauseTape(TapeDeck& deck) {
  if (!tapeRunning) return;
  tapeRunning = false;
  if (deck.IsPaused() && deck.HasBlockInPlay()) return;
  if (config.TapeAutoStopStart) {
    if (config.TapeLogLevel >= kMinimal) LogFlashLoader("Flash load detection pausing tape");
    deck.Pause();
  }
}

void FlashLoader::ResumeTape(TapeDeck& deck) {
  tapeRunning = true;
  if (deck.IsPaused() && deck.HasBlockInPlay() && config.TapeAutoStopStart) {
    if (config.TapeLogLevel >= kMinimal) LogFlashLoader("Flash load detection resuming tape");
    deck.Resume();
    discardReported = false;
  }
}
