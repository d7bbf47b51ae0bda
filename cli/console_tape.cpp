#include "console_tape.h"

#include <iomanip>
#include <iostream>
#include <string>

#include "console_options.h"
#include "console_output.h"
#include "console_session.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/tape/block_description.h"
#include "core/tape/tape_deck.h"
#include "core/foundations/clock.h"

namespace {

constexpr const char kTapeTag[] = "[TAPP] ";
constexpr int64_t kTapeProgressInterval = 2'000'000'000;  // ns
constexpr double kSilenceSeconds = 7.0;
constexpr uint32_t kPauseCheckPasses = 50;

const char* StatusWord(TapeDeckStatus status) {
  switch (status) {
    case TapeDeckStatus::recording: return "Recording";
    case TapeDeckStatus::stopped: return "Stopped";
    case TapeDeckStatus::paused: return "Paused";
    default: return "Playing";
  }
}

// A console run cannot ask which way to go at a select block (the deck
// stops there, or waits for a choice when the host can offer one): it takes
// the first entry. False when the deck is not held at a select block.
bool TakeFirstSelection(TapeDeck& deck) {
  if (deck.GetStatus() != TapeDeckStatus::stopped) return false;
  const auto& blocks = deck.GetBlocks();
  if (deck.currentBlock >= blocks.size() ||
      blocks[deck.currentBlock].type != CassetteBlockType::tzx_select_block) {
    return false;
  }
  const auto& entries =
      blocks[deck.currentBlock].Payload<CassetteBlock::TZXSelectBlock>().entries;
  if (entries.empty()) return false;
  const CassetteBlock::SelectEntry& first = entries.front();
  VelvyLog::Get().Log(0, std::string(kTapeTag) + "Select block at block " +
                             std::to_string(deck.GetDisplayBlockNumber()) +
                             ": taking the first of " + std::to_string(entries.size()) +
                             " choices, \"" + first.text + "\" (block " +
                             std::to_string(first.targetBlock + 1) + ")");
  deck.MoveToBlock(first.targetBlock);
  return true;
}

}  // namespace

bool PlayTape(MachineHost& host) {
  TapeDeck* deck = host.GetTapeDeck();
  if (!deck || !deck->tapePresent || !host.GetMachine()) {
    VelvyLog::Get().Log(2, std::string(kTapeTag) + "--playtape: No tape image has been loaded");
    return false;
  }
  const bool quiet = GetConsoleOptions().quiet;
  // With auto-loading off nothing started the tape when it was loaded; the
  // option asks for it to be played, so it is started here (nothing is
  // typed) unless it has already run to its end.
  if (deck->GetStatus() == TapeDeckStatus::stopped &&
      deck->currentBlock < deck->GetBlocks().size()) {
    VelvyLog::Get().Log(0, std::string(kTapeTag) + "Starting the tape at block " +
                               std::to_string(deck->GetDisplayBlockNumber()));
    deck->Play();
  }
  int64_t nextProgress = utils::SteadyNanoseconds();
  std::string lastLine;
  bool lineWritten = false;
  uint32_t countdown = 0;
  host.SetThrottle(false);
  ScopedTimer timer("Tape playback");
  if (quiet) VelvyLog::Get().Log(0, std::string(kTapeTag) + "Playing tape, please wait...");

  // The progress line, written when it changed.
  auto showProgress = [&](TapeDeckStatus status) {
    std::string line = std::string(StatusWord(status)) + ": Block " +
                       std::to_string(deck->GetDisplayBlockNumber()) + " of " +
                       std::to_string(deck->GetBlocks().size()) + " " +
                       std::to_string(deck->GetBlockProgress()) + "%   \r";
    if (line != lastLine) {
      std::cout << line << std::flush;
      lastLine = line;
    }
  };

  // Each choice moves the tape on; a tape that keeps offering choices is
  // still bounded by the time limit.
  for (;;) {
    TakeFirstSelection(*deck);
    const TapeDeckStatus status = deck->GetStatus();
    if (!quiet) {
      int64_t now = utils::SteadyNanoseconds();
      if (!lineWritten || now >= nextProgress) {
        showProgress(status);
        lineWritten = true;
        nextProgress = now + kTapeProgressInterval;
      }
    }
    if (status == TapeDeckStatus::stopped) {
      if (!quiet) {
        std::cout << "\nThe tape has stopped playing at block " << deck->GetDisplayBlockNumber()
                  << "." << std::endl;
      }
      break;
    }
    if (countdown == 0) {
      countdown = kPauseCheckPasses;
      Machine* machine = host.GetMachine();
      const double clock = static_cast<double>(machine->GetClockHz());
      const uint64_t total = machine->GetTotalTStates();
      const double paused = total > deck->lastEdgeTime && clock > 0
                                ? static_cast<double>(total - deck->lastEdgeTime) / clock
                                : 0.0;
      if (paused >= kSilenceSeconds) {
        if (!quiet) {
          std::cout << "\nThe tape has been paused for over " << paused << " seconds at block "
                    << deck->GetDisplayBlockNumber() << " - assuming playback has finished."
                    << std::endl;
        }
        break;
      }
    }
    --countdown;
    // A paused host runs no frames, so neither the tape nor the emulated
    // time would move on again.
    if (host.IsPaused()) {
      VelvyLog::Get().Log(1, std::string(kTapeTag) +
                                 "The emulation has been paused - ending the tape playback.");
      break;
    }
    // The tick mixes each frame's sound and feeds the WAV and MP4 recorders.
    host.UpdateAtCurrentTime();
    ShowMessagesForUser(host);
    if (CheckTimeout(host)) {
      // Where the time limit left the tape.
      if (!quiet) showProgress(deck->GetStatus());
      break;
    }
    if (RunEndRequested(host)) break;  // os.exit or SIGTERM ends the run
  }
  timer.Stop();
  timer.Report();
  return true;
}

bool ListTape(MachineHost& host) {
  TapeDeck* deck = host.GetTapeDeck();
  if (!deck || !deck->HasTape()) {
    std::cout.flush();
    std::cerr << "Unable to dump tape blocks - no tape loaded" << std::endl;
    return false;
  }
  auto& blocks = deck->GetBlockList().Blocks();
  std::cout << "The tape image contains " << blocks.size() << " blocks" << std::endl;
  // Blocks count from 1; a PZX file's header comes before them as block 0,
  // as tzxlist numbers it.
  const bool header = !blocks.empty() && blocks.front().type == CassetteBlockType::pzx_pzxt;
  uint64_t number = header ? 0 : 1;
  for (CassetteBlock& block : blocks) {
    const std::string& description = TapeBlockDescription(block);
    if (block.checksumError) std::cout << ConsoleErrorColour;
    std::cout << std::setw(3) << number << ": " << description << "\n";
    if (block.checksumError) std::cout << ConsoleNormalColour;
    for (const std::string& line : block.GetDescriptionLines()) {
      std::cout << std::setw(3) << number << ":   " << line << "\n";
    }
    ++number;
  }
  std::cout << "End of tape" << std::endl;
  return true;
}
