#include "console_tape.h"

#include <iostream>
#include <string>

#include "console_options.h"
#include "console_output.h"
#include "console_session.h"
#include "core/foundations/scoped_timer.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/tape/tape_deck.h"
#include "core/foundations/clock.h"

namespace {

constexpr const char kTag[] = "[TAPP] ";
constexpr int64_t kProgressInterval = 2'000'000'000;  // ns
constexpr double kSilenceSeconds = 7.0;
constexpr uint32_t kPauseCheckPasses = 50;

// Progress through the current block in percent.
uint32_t BlockProgress(const TapeDeck& deck) {
  if (deck.progress) return *deck.progress;
  if (deck.blockDataLength == 0) return 0;
  uint64_t done = deck.dataPosition > deck.blockDataLength ? deck.blockDataLength : deck.dataPosition;
  return static_cast<uint32_t>(done * 100 / deck.blockDataLength);
}

const char* StatusWord(TapeDeckStatus status) {
  switch (status) {
    case TapeDeckStatus::recording: return "Recording";
    case TapeDeckStatus::stopped: return "Stopped";
    case TapeDeckStatus::paused: return "Paused";
    default: return "Playing";
  }
}

}  // namespace

bool PlayTape(MachineHost& host) {
  TapeDeck* deck = host.GetTapeDeck();
  if (!deck || !deck->tapePresent || !host.GetMachine()) {
    VelvyLog::Get().Log(2, std::string(kTag) + "--playtape: No tape image has been loaded");
    return false;
  }
  const bool quiet = GetConsoleOptions().quiet;
  // With auto-loading off nothing started the tape when it was loaded; the
  // option asks for it to be played, so it is started here (nothing is
  // typed) unless it has already run to its end.
  if (deck->GetStatus() == TapeDeckStatus::stopped &&
      deck->currentBlock < deck->GetBlocks().size()) {
    VelvyLog::Get().Log(0, std::string(kTag) + "Starting the tape at block " +
                               std::to_string(deck->GetDisplayBlockNumber()));
    deck->Play();
  }
  int64_t nextProgress = utils::SteadyNanoseconds();
  std::string lastLine;
  bool lineWritten = false;
  uint32_t countdown = 0;
  host.SetThrottle(false);
  ScopedTimer timer("Tape playback");
  if (quiet) VelvyLog::Get().Log(0, std::string(kTag) + "Playing tape, please wait...");

  // The progress line, at most every two seconds of real time and once more
  // when the time limit ends playback, so that the last state is shown
  // however fast the emulation ran.
  const auto showProgress = [&](bool force) {
    if (quiet) return;
    const int64_t now = utils::SteadyNanoseconds();
    if (!force && lineWritten && now < nextProgress) return;
    std::string line = std::string(StatusWord(deck->GetStatus())) + ": Block " +
                       std::to_string(deck->GetDisplayBlockNumber()) + " of " +
                       std::to_string(deck->GetBlocks().size()) + " " +
                       std::to_string(BlockProgress(*deck)) + "%   \r";
    if (line != lastLine) {
      std::cout << line << std::flush;
      lastLine = line;
    }
    lineWritten = true;
    nextProgress = now + kProgressInterval;
  };

  for (;;) {
    const TapeDeckStatus status = deck->GetStatus();
    showProgress(false);
    if (status == TapeDeckStatus::stopped) {
      std::cout << "\nThe tape has stopped playing at block " << deck->GetDisplayBlockNumber()
                << "." << std::endl;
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
        std::cout << "\nThe tape has been paused for over " << paused << " seconds at block "
                  << deck->GetDisplayBlockNumber() << " - assuming playback has finished."
                  << std::endl;
        break;
      }
    }
    --countdown;
    host.UpdateAtCurrentTime();
    ShowMessagesForUser(host);
    const uint64_t limit = GetConsoleOptions().timeoutFrames;
    if (limit != 0 && host.GetFrameCount() >= limit) showProgress(true);
    if (CheckTimeout(host)) break;
  }
  timer.Stop();
  timer.Report();
  return true;
}
