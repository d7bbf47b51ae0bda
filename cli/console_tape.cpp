#include "console_tape.h"

#include <cstdint>
#include <iomanip>
#include <iostream>
#include <sstream>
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
// How long the deck may wait, paused, for the machine to read the tape
// again, in emulated seconds.
constexpr double kReadWaitSeconds = 7.0;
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
  if (deck.GetCurrentBlock() >= blocks.size() ||
      blocks[deck.GetCurrentBlock()].type != CassetteBlockType::tzx_select_block) {
    return false;
  }
  const auto& entries =
      blocks[deck.GetCurrentBlock()].Payload<CassetteBlock::TZXSelectBlock>().entries;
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
  if (!deck || !deck->HasTape() || !host.GetMachine()) {
    VelvyLog::Get().Log(2, std::string(kTapeTag) + "--playtape: No tape image has been loaded");
    return false;
  }
  const bool quiet = GetConsoleOptions().quiet;
  // With auto-loading off nothing started the tape when it was loaded; the
  // option asks for it to be played, so it is started here (nothing is
  // typed) unless it has already run to its end.
  if (deck->GetStatus() == TapeDeckStatus::stopped && deck->CountUnplayedBlocks() > 0) {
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

  // A pause that is part of the tape plays like any other signal: the
  // playback goes on through it to the tape's end, or to where the deck
  // stops. Only a deck paused for the machine (which stopped reading the
  // tape) for a while ends it early, as do the time limit, a paused host
  // and a request to end the run. Each choice at a select block moves the
  // tape on; a tape that keeps offering choices, or jumps back for ever, is
  // still bounded by the time limit.
  enum class End { Stopped, Waited, TimeLimit, HostPaused, RunEnded };
  End end = End::Stopped;
  bool deckPaused = false;   // the deck has been seen paused since...
  uint64_t pausedSince = 0;  // ...this T-state
  double waited = 0;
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
    Machine* machine = host.GetMachine();
    if (status != TapeDeckStatus::paused || machine == nullptr) {
      deckPaused = false;
    } else {
      const uint64_t now = machine->GetTotalTStates();
      if (!deckPaused || pausedSince > now) pausedSince = now;
      deckPaused = true;
      if (countdown == 0) {
        countdown = kPauseCheckPasses;
        const double clock = static_cast<double>(machine->GetClockHz());
        waited = clock > 0 ? static_cast<double>(now - pausedSince) / clock : 0.0;
        if (waited >= kReadWaitSeconds) {
          end = End::Waited;
          break;
        }
      }
      --countdown;
    }
    // A paused host runs no frames, so neither the tape nor the emulated
    // time would move on again.
    if (host.IsPaused()) {
      VelvyLog::Get().Log(1, std::string(kTapeTag) +
                                 "The emulation has been paused - ending the tape playback.");
      end = End::HostPaused;
      break;
    }
    // The tick mixes each frame's sound and feeds the WAV and MP4 recorders.
    host.UpdateAtCurrentTime();
    ShowMessagesForUser(host);
    if (CheckTimeout(host)) {
      // Where the time limit left the tape.
      if (!quiet) showProgress(deck->GetStatus());
      end = End::TimeLimit;
      break;
    }
    if (RunEndRequested(host)) {  // os.exit or SIGTERM ends the run
      end = End::RunEnded;
      break;
    }
  }
  timer.Stop();
  timer.Report();

  const uint64_t unplayed = deck->CountUnplayedBlocks();
  const std::string where = "block " + std::to_string(deck->GetDisplayBlockNumber()) + " of " +
                            std::to_string(deck->GetBlocks().size());
  const std::string notPlayed = unplayed == 1 ? std::string("1 block was not played")
                                              : std::to_string(unplayed) + " blocks were not played";
  if (end == End::Waited && unplayed == 0 && !quiet) {
    std::cout << "\nThe tape has been paused for over " << waited << " seconds at block "
              << deck->GetDisplayBlockNumber() << " - assuming playback has finished."
              << std::endl;
  }
  if (unplayed == 0) return true;
  switch (end) {
    case End::TimeLimit:
    case End::RunEnded:
      // The run was ended on purpose: where it left the tape is a notice.
      VelvyLog::Get().Log(0, std::string(kTapeTag) + "The tape playback ended at " + where +
                                 ", before the tape's end: " + notPlayed);
      return true;
    case End::Stopped:
      VelvyLog::Get().Log(2, std::string(kTapeTag) + "The tape stopped at " + where +
                                 ", before its end: " + notPlayed);
      break;
    case End::Waited: {
      std::ostringstream seconds;
      seconds << waited;
      VelvyLog::Get().Log(2, std::string(kTapeTag) + "The machine has not read the tape for " +
                                 seconds.str() + " seconds, paused at " + where + ": " +
                                 notPlayed);
      break;
    }
    case End::HostPaused:
      VelvyLog::Get().Log(2, std::string(kTapeTag) + "The tape playback ended at " + where +
                                 ", before the tape's end: " + notPlayed);
      break;
  }
  return false;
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
