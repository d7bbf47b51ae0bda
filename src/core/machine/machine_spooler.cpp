// MachineSpooler: keyboard assist and BASIC spooling of one machine.

#include "core/machine/machine_spooler.h"

#include <cctype>
#include <vector>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/join.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <fmt/format.h>

#include "core/basic/basic_listing.h"
#include "core/basic/character_table.h"
#include "core/database/config.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/keyboard_assist.h"
#include "core/machine/machine.h"
#include "core/machine/machine_tape_deck.h"
#include "core/machine/observer.h"

namespace {

// The Jupiter Ace types every line: its Forth has no line numbers.
constexpr int32_t kJupiterAceModel = static_cast<int32_t>(Model::ace);

// A numbered line only goes into the program, which the editor does within a
// frame or two. One the editor still holds after this many emulated seconds
// was refused: a syntax error marker, which sets no report, would otherwise
// keep spooling waiting for ever.
constexpr uint64_t kRefusedLineSeconds = 5;

bool IsNumberedLine(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && std::isdigit(static_cast<unsigned char>(line[first]));
}

}  // namespace

// ---- Keyboard assist -----------------------------------------------------------

using keyboard_assist::kNoKey;

Status MachineSpooler::QueueKeyboardAssist(const std::string& text, bool sendEnter) {
  if (m_machine.GetKeyboardAssistMode() == 0) return Status::unsupported;
  KeyboardAssistRequest request;
  request.sendEnter = sendEnter;
  const Status status = m_machine.TextToKeystrokes(text, request);
  m_lastRefusal = status == Status::ok ? std::string() : std::move(request.problem);
  if (status != Status::ok) return status;
  // A request without keys (empty text, no ENTER) has nothing to type; it is
  // not queued, so the key polls never look into an empty key list.
  if (request.keys.empty()) return Status::ok;
  m_assistRequests.push_back(std::move(request));
  m_assistRequestCount = m_assistRequests.size();
  if (m_assistState == keyboard_assist::idle) {
    // The wait is counted from the first poll that finds the ROM ready, not
    // from now: the request may come before the ROM has set up its system
    // variables (a tape's LOAD "" is queued on a machine fresh from its
    // power-on RAM fill, then reset), and a hold count read from those would
    // make the first key come late by a different time in every run.
    m_assistState = keyboard_assist::waiting_for_ready;
    m_assistHoldCounter = 0;
    m_keyPresses = 0;
    m_assistProgressAt = m_machine.GetTotalTStates();
  }
  return Status::ok;
}

bool MachineSpooler::CanStartKeyboardAssist() const {
  if (m_machine.GetContext().IsPlayingInputRecording()) return false;
  if (m_machine.GetKeyboardAssistMode() == 0 || m_spoolingActive) return false;
  return m_assistState == keyboard_assist::idle;
}

namespace {

// The key of the first request at the key index; none when there is none.
uint16_t CurrentKey(const std::deque<KeyboardAssistRequest>& requests, uint64_t index) {
  if (requests.empty() || index >= requests.front().keys.size()) return kNoKey;
  return requests.front().keys[index];
}

}  // namespace

uint16_t MachineSpooler::GetKeyboardAssistKey() {
  if (m_assistState == keyboard_assist::idle) return kNoKey;
  const bool ready = m_machine.IsReadyForKeystroke();

  if (m_machine.GetKeyboardAssistMode() == 2) {
    // ZX81 and Jupiter Ace: hold each key for the hold count of polls once
    // the ROM is ready for it; between two keys every key is up for the
    // release count of polls. A request after a line typed with ENTER waits
    // until the ROM has taken that line: while the line runs (a tape's
    // LOAD "", the report after it) the ROM may look ready while it reads
    // no key into its editor.
    if (m_assistState == keyboard_assist::gap) {
      if (m_assistHoldCounter-- > 0) return kNoKey;
      m_assistState = keyboard_assist::waiting_for_ready;
    }
    if (m_assistState == keyboard_assist::waiting_for_ready && ready && !m_typedLinePending) {
      m_assistState = keyboard_assist::holding;
      m_assistHoldCounter = m_machine.GetKeyHoldCount();
      m_heldScans = 0;
      m_heldScanSet = false;
    }
    if (m_assistState == keyboard_assist::holding) {
      const uint16_t key = CurrentKey(m_assistRequests, m_assistKeyIndex);
      if (const std::optional<KeyboardScanSigns> signs = m_machine.GetKeyboardScanSigns()) {
        return HoldUntilTaken(key, *signs);
      }
      if (--m_assistHoldCounter <= 0) NextKeyboardAssistRequest();
      return key;
    }
    return kNoKey;
  }

  // Spectrum: the ROM must report ready for a hold count of consecutive
  // polls before the first key; each key is pressed until the ROM takes it,
  // then a gap of a hold count of polls follows, and lasts until the ROM is
  // ready again.
  if (m_assistState == keyboard_assist::waiting_for_ready) {
    // A counter of 0 here: no ready poll in a row yet. The hold count is
    // read at the first one, from the editor as the ROM has it then.
    if (ready) {
      if (m_assistHoldCounter <= 0) m_assistHoldCounter = m_machine.GetKeyHoldCount();
      if (--m_assistHoldCounter <= 0) m_assistState = keyboard_assist::pressing;
    } else {
      m_assistHoldCounter = 0;
    }
  } else if (m_assistState == keyboard_assist::gap) {
    // After its hold count the gap lasts on while the machine is busy: a key
    // pressed then would pass for taken without having been seen (the 128
    // editor, for one, redraws its screen before it reads the key that
    // cleared a report). A machine busy for longer has left the editor (a
    // program runs), and the keys go on as they would have.
    --m_assistHoldCounter;
    const bool busyTooLong = m_assistHoldCounter <= -keyboard_assist::kMaxBusyPolls;
    if (m_assistHoldCounter <= 0 && (ready || busyTooLong)) {
      m_assistState = keyboard_assist::pressing;
    }
  }
  if (m_assistState == keyboard_assist::pressing) {
    if (!ready) NextKeyboardAssistRequest();
    if (m_assistState == keyboard_assist::pressing && ready && !m_assistRequests.empty()) {
      return CurrentKey(m_assistRequests, m_assistKeyIndex);
    }
  }
  return kNoKey;
}

uint16_t MachineSpooler::HoldUntilTaken(uint16_t key, const KeyboardScanSigns& signs) {
  // A step that presses nothing is never taken: it is done at once, and
  // with nothing to release the next key goes down at this poll.
  while (key == kNoKey) {
    m_keyPresses = 0;
    NextKeyboardAssistRequest();
    if (m_assistRequests.empty() || m_typedLinePending || !m_machine.IsReadyForKeystroke()) return kNoKey;
    m_assistState = keyboard_assist::holding;
    m_heldScans = 0;
    m_heldScanSet = false;
    key = CurrentKey(m_assistRequests, m_assistKeyIndex);
  }
  if (signs.keyTaken) {
    m_keyPresses = 0;
    NextKeyboardAssistRequest();
    return kNoKey;
  }
  if (!m_heldScanSet || signs.scan != m_heldScan) {
    if (m_heldScanSet) ++m_heldScans;
    m_heldScan = signs.scan;
    m_heldScanSet = true;
  }
  if (m_heldScans < keyboard_assist::kScansForKey) return key;
  // The ROM let the key go by while it was busy. Released, the key counts
  // as seen up once the ROM is ready again, and is pressed anew then.
  if (++m_keyPresses >= keyboard_assist::kMaxKeyPresses) {
    VelvyLog::Get().Log(1, fmt::format("[MACH] Keyboard assist: the ROM has not taken key {:04X} of \"{}\" "
                                       "in {} presses; going on without it",
                                       key, m_assistRequests.front().text, m_keyPresses));
    m_keyPresses = 0;
    NextKeyboardAssistRequest();
    return kNoKey;
  }
  m_assistState = keyboard_assist::waiting_for_ready;
  return kNoKey;
}

void MachineSpooler::NextKeyboardAssistRequest() {
  m_assistProgressAt = m_machine.GetTotalTStates();
  if (!m_assistRequests.empty()) {
    if (m_machine.GetKeyboardAssistMode() == 2) {
      m_assistHoldCounter = m_machine.GetKeyReleaseCount();
      m_assistState = m_assistHoldCounter > 0 ? keyboard_assist::gap : keyboard_assist::waiting_for_ready;
    } else {
      m_assistState = keyboard_assist::gap;
      m_assistHoldCounter = m_machine.GetKeyHoldCount();
    }
    ++m_assistKeyIndex;
    if (m_assistKeyIndex < m_assistRequests.front().keys.size()) return;
    m_assistKeyIndex = 0;
    if (m_assistRequests.front().sendEnter) {
      m_typedLinePending = true;
      m_typedLineReadyFrames = 0;
    }
    m_assistRequests.pop_front();
    m_assistRequestCount = m_assistRequests.size();
    if (!m_assistRequests.empty()) return;
  }
  ResetAssistQueue();
}

void MachineSpooler::ResetAssistQueue() {
  m_assistRequests.clear();
  m_assistRequestCount = 0;
  m_assistKeyIndex = 0;
  m_assistState = keyboard_assist::idle;
  m_assistHoldCounter = 0;
  m_keyPresses = 0;
}

void MachineSpooler::TrackTypedLine() {
  // While a key is down the line is still being typed; a request waiting to
  // start behind it waits for this.
  if (m_assistState == keyboard_assist::holding || m_assistState == keyboard_assist::pressing) return;
  if (!m_machine.IsReadyForKeystroke()) {
    m_typedLineReadyFrames = 0;
    return;
  }
  std::optional<int32_t> errorCode;
  if (m_machine.GetEditorState(errorCode) != 1 ||
      ++m_typedLineReadyFrames >= keyboard_assist::kTypedLineSettleFrames) {
    m_typedLinePending = false;
    m_typedLineReadyFrames = 0;
  }
}

void MachineSpooler::CheckAssistProgress() {
  const uint64_t now = m_machine.GetTotalTStates();
  const MachineTapeDeck* deck = m_machine.GetContext().GetTapeDeck();
  // A reset winds the count back; a tape that plays is the machine busy
  // with a line typed before (a LOAD "").
  if (now < m_assistProgressAt || (deck && !deck->IsIdle())) {
    m_assistProgressAt = now;
    return;
  }
  if (now - m_assistProgressAt < uint64_t{keyboard_assist::kGiveUpSeconds} * m_machine.GetClockHz()) return;
  GiveUpKeyboardAssist();
}

void MachineSpooler::GiveUpKeyboardAssist() {
  std::string untyped;
  for (const KeyboardAssistRequest& request : m_assistRequests) {
    if (!untyped.empty()) untyped += ", ";
    untyped += "\"" + boost::algorithm::trim_copy(request.text) + "\"" + (request.sendEnter ? " and ENTER" : "");
  }
  std::string text = fmt::format(
      "Keyboard assist gave up: the {} has taken no key for {} seconds (is a program running?); "
      "not typed: {}",
      m_machine.GetModelName(), keyboard_assist::kGiveUpSeconds, untyped);
  const bool spooling = m_spoolingActive;
  if (spooling && m_spoolIndex > 0) text += DescribeFailedLine(m_spoolIndex - 1);
  VelvyLog::Get().Log(2, "[MACH] " + text);
  m_machine.GetContext().AddMessageForUser(text, MessageStyle::error, 0);
  m_typedLinePending = false;
  ResetAssistQueue();
  if (spooling) {
    StopKeyboardAssist();
    m_lastSpoolResult = Status::device_busy;
  }
}

void MachineSpooler::StopKeyboardAssist() {
  if (!m_spoolingActive) return;
  m_lineCheck.reset();
  m_typedLinePending = false;
  ResetAssistQueue();
  m_spoolLines.clear();
  m_spoolIndex = 0;
  m_spoolingActive = false;
  m_spoolWaitStart.reset();
  NotifyKeyboardAssistState();
}

void MachineSpooler::ClearKeyboardAssist() {
  if (m_spoolingActive) return;
  m_typedLinePending = false;
  ResetAssistQueue();
}

void MachineSpooler::NotifyKeyboardAssistState() {
  MachineContext& context = m_machine.GetContext();
  if (m_throttleRestorePending && m_savedThrottle != context.GetThrottle()) {
    context.SetThrottle(m_savedThrottle);
    if (context.HasMachine()) {
      context.NotifyObservers(ToCode(ObserverEvent::ThrottleChanged), m_savedThrottle ? 1 : 0);
    }
  }
  m_throttleRestorePending = false;
}

// ---- Spooling ------------------------------------------------------------------

Status MachineSpooler::Spool(memview text, bool spoolCommands) {
  StopKeyboardAssist();
  SetSpoolLines(keyboard_assist::SplitLines(text));
  return StartSpooling(spoolCommands);
}

Status MachineSpooler::SpoolFile(const std::filesystem::path& path, bool spoolCommands) {
  StopKeyboardAssist();
  // A folder, a device or a pipe is refused before it is opened.
  std::vector<uint8_t> bytes;
  const Status read =
      utils::ReadFileBytes(path, bytes, keyboard_assist::kMaxSpoolFileSize, false);
  if (read != Status::ok) return read;
  return Spool(memview(bytes), spoolCommands);
}

void MachineSpooler::SetSpoolLines(std::vector<std::string> lines) {
  m_spoolLines = std::move(lines);
  m_spoolIndex = 0;
}

Status MachineSpooler::StartSpooling(bool spoolCommands) {
  MachineContext& context = m_machine.GetContext();
  if (m_machine.GetSettings().gen_spool_at_max_speed && context.GetThrottle()) {
    m_savedThrottle = true;
    m_throttleRestorePending = true;
    context.SetThrottle(false);
    if (context.HasMachine()) {
      context.NotifyObservers(ToCode(ObserverEvent::ThrottleChanged), 0);
    }
  }
  m_spoolCommands = spoolCommands;
  m_lineCheck.reset();
  m_spoolFailures.clear();
  m_firstFailure = Status::ok;
  m_lastSpoolMessage.clear();
  VelvyLog::Get().Log(0, fmt::format("[MACH] {} lines will be spooled", m_spoolLines.size()));
  if (m_spoolLines.empty()) {
    m_lastSpoolResult = Status::ok;
    // Nothing will be typed, so nothing would ever put the throttle back.
    NotifyKeyboardAssistState();
  } else {
    m_spoolingActive = true;
  }
  return Status::ok;
}

void MachineSpooler::FailLine(Status status, const std::string& text) {
  VelvyLog::Get().Log(2, "[MACH] " + text);
  m_machine.GetContext().AddMessageForUser(text, MessageStyle::error, 0);
  if (m_spoolFailures.empty()) m_firstFailure = status;
  m_spoolFailures.push_back(text);
}

void MachineSpooler::CheckStoredLine() {
  if (!m_lineCheck) return;
  const LineCheck check = std::move(*m_lineCheck);
  m_lineCheck.reset();
  std::vector<uint8_t> stored;
  const Status read = m_machine.ReadStoredBASICLine(check.number, stored);
  if (read == Status::unsupported) return;
  const bool deleted = check.codes.empty();
  if (read == Status::ok && !deleted && stored == check.codes) return;
  if (read == Status::not_found && deleted) return;
  const std::string line = boost::algorithm::trim_copy(m_spoolLines[check.index]);
  std::string found = "no such line";
  if (read == Status::ok) {
    const CharacterTable* table = GetCharacterTable(static_cast<Model>(m_machine.GetModel()));
    found = std::to_string(check.number) + (table ? ZXBytesToText(*table, memview(stored)) : std::string());
  } else if (read != Status::not_found) {
    found = "a program area that cannot be read (" + StatusToString(read) + ")";
  }
  FailLine(Status::unexpected, fmt::format("Spooling line {} was not stored as typed (the line: {}; stored: {})",
                                           check.index + 1, line, found));
}

std::string MachineSpooler::DescribeFailedLine(uint64_t index) const {
  if (index >= m_spoolLines.size()) return {};
  const std::string line = boost::algorithm::trim_copy(m_spoolLines[index]);
  const std::size_t left = m_spoolLines.size() - index - 1;
  if (left == 0) return fmt::format(" (the line: {})", line);
  return fmt::format(" (the line: {}; {} line{} after it not spooled)", line, left, left == 1 ? "" : "s");
}

bool MachineSpooler::HasEditorRefusedLine() {
  // Only a numbered line the editor was given last: commands may run (or
  // wait for a tape) for as long as they like.
  if (m_spoolIndex == 0 || m_machine.GetModel() == kJupiterAceModel || m_spoolIndex > m_spoolLines.size() ||
      !IsNumberedLine(m_spoolLines[m_spoolIndex - 1])) {
    return false;
  }
  const uint64_t now = m_machine.GetTotalTStates();
  // A reset winds the count back: the wait starts again from there.
  if (!m_spoolWaitStart || now < *m_spoolWaitStart) {
    m_spoolWaitStart = now;
    return false;
  }
  return now - *m_spoolWaitStart >= kRefusedLineSeconds * m_machine.GetClockHz();
}

void MachineSpooler::ContinueSpooling() {
  MachineContext& context = m_machine.GetContext();
  if (!m_spoolingActive) {
    // Outside spooling this is where the ZX81 and the Ace show their error
    // reports (each is given once).
    if (std::optional<std::string> report = m_machine.GetErrorReport()) {
      context.AddMessageForUser(*report, MessageStyle::error, 0);
    }
    return;
  }
  if (m_assistState != keyboard_assist::idle || !m_machine.IsReadyForKeystroke()) return;

  // The 128 models start at their menu, which takes no BASIC line: the
  // spool goes into 128 BASIC first (the menu's second entry on each).
  if (m_machine.IsAtStartupMenu()) {
    const Status picked = m_machine.SelectStartupMenuItem(1);
    if (picked == Status::ok) return;
    std::string text = fmt::format("Spooling stopped: the {} shows its start-up menu and 128 BASIC could not be "
                                   "chosen ({})",
                                   m_machine.GetModelName(), StatusToString(picked));
    if (m_spoolIndex < m_spoolLines.size()) text += DescribeFailedLine(m_spoolIndex);
    VelvyLog::Get().Log(2, "[MACH] " + text);
    context.AddMessageForUser(text, MessageStyle::error, 0);
    StopKeyboardAssist();
    m_lastSpoolResult = picked;
    m_lastSpoolMessage = std::move(text);
    return;
  }

  std::optional<int32_t> errorCode;
  const int32_t editor = m_machine.GetEditorState(errorCode);
  if (editor == 2) {
    // The line typed last was refused; m_spoolIndex already counts it, so it
    // is that line's number counted from 1.
    std::string text = fmt::format("Spooling unable to enter line {} due to editor showing error",
                                   m_spoolIndex);
    if (errorCode && m_machine.IsValidErrorCode(*errorCode)) text += ": " + m_machine.GetErrorCodeText(*errorCode);
    text += DescribeFailedLine(m_spoolIndex - 1);
    VelvyLog::Get().Log(2, "[MACH] " + text);
    context.AddMessageForUser(text, MessageStyle::error, 0);
    StopKeyboardAssist();
    m_lastSpoolResult = Status::cancelled;
    m_lastSpoolMessage = std::move(text);
    return;
  }
  if (editor != 0) {
    if (HasEditorRefusedLine()) {
      m_lineCheck.reset();
      const std::string text = fmt::format(
          "Spooling gave up on line {}: the editor has not taken it in {} seconds (is there a "
          "syntax error in it?){}",
          m_spoolIndex, kRefusedLineSeconds, DescribeFailedLine(m_spoolIndex - 1));
      VelvyLog::Get().Log(2, "[MACH] " + text);
      context.AddMessageForUser(text, MessageStyle::error, 0);
      StopKeyboardAssist();
      m_lastSpoolResult = Status::device_busy;
      m_lastSpoolMessage = text;
    }
    return;
  }
  m_spoolWaitStart.reset();
  // The line typed last is in the program now: as it was typed?
  CheckStoredLine();

  const std::size_t count = m_spoolLines.size();
  auto numbered = [&](const char* what, const std::string& line) {
    return fmt::format("[MACH] {}{:>5}/{}: {}", what, m_spoolIndex + 1, count, line);
  };
  while (m_spoolIndex < count) {
    std::string line = boost::algorithm::trim_copy(m_spoolLines[m_spoolIndex]);
    if (line.empty() || line[0] == '#') {
      VelvyLog::Get().Log(0, numbered("Skipping line ", line));
      ++m_spoolIndex;
      continue;
    }
    if (!m_spoolCommands && m_machine.GetModel() != kJupiterAceModel &&
        !std::isdigit(static_cast<unsigned char>(line[0]))) {
      VelvyLog::Get().Log(0, numbered("Skipping cmd. ", line));
      ++m_spoolIndex;
      continue;
    }

    VelvyLog::Get().Log(0, numbered("Spooling line ", line));
    // Typing goes at full speed; the program itself should run at the speed
    // the user chose.
    if (m_machine.GetModel() == kJupiterAceModel) {
      if (m_spoolIndex + 1 == count) NotifyKeyboardAssistState();
    } else if (line[0] == 'R' || line[0] == 'r') {
      const std::string upper = boost::algorithm::to_upper_copy(line);
      if (upper == "RUN" || upper.rfind("RUN ", 0) == 0) NotifyKeyboardAssistState();
    }
    // A listed line that left out its bytes would be typed as another line.
    Status status = Status::bad_param;
    if (ListingHidesBytes(line)) {
      m_lastRefusal = "the listing left out its bytes";
    } else {
      status = QueueKeyboardAssist(line, true);
    }
    if (status == Status::ok) {
      if (!m_assistRequests.empty() && m_assistRequests.back().lineNumber) {
        const KeyboardAssistRequest& request = m_assistRequests.back();
        m_lineCheck = LineCheck{m_spoolIndex, *request.lineNumber, request.lineCodes};
      }
      ++m_spoolIndex;
      m_spoolWaitStart.reset();
      return;
    }
    // A line that cannot be typed is passed over; the lines after it still
    // go in.
    std::string why = StatusToString(status);
    if (!m_lastRefusal.empty()) why += ": " + m_lastRefusal;
    FailLine(status, fmt::format("Spooling passed over line {}, which cannot be typed ({}) (the line: {})",
                                 m_spoolIndex + 1, why, line));
    ++m_spoolIndex;
  }

  StopKeyboardAssist();
  if (m_spoolFailures.empty()) {
    m_lastSpoolResult = Status::ok;
    VelvyLog::Get().Log(0, "[MACH] Spooling complete");
    return;
  }
  m_lastSpoolResult = m_firstFailure;
  m_lastSpoolMessage = fmt::format("{} of {} lines failed: {}", m_spoolFailures.size(), count,
                                   boost::algorithm::join(m_spoolFailures, "; "));
  const std::string text = "Spooling complete, but " + m_lastSpoolMessage;
  VelvyLog::Get().Log(2, "[MACH] " + text);
}
