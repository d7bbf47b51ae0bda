/*
 * Emulates the register side of a floppy controller: the machine writes command bytes to a data
 * register, polls a status register and reads results back. Idle, Command, Execution and Result
 * follow one another through m_phase, and EnterStandby closes the cycle by emptying the shared
 * command, input and output buffers. A handler that has an answer fills m_outputBytes first and
 * then calls EnterResultPhase; reading the last byte returns the controller to Idle. Seek and
 * recalibrate only start a movement, which OnFrameEnd carries out step by step, and their outcome
 * waits in the drive until Sense Interrupt Status collects it. The disk-management calls at the
 * end share the same drives, so most of them first check that the controller is at rest.
 */
#include "core/storage/fdc.h"

#include <fmt/format.h>

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"
#include "core/machine/observer.h"

// Registers, phases, the command table and the housekeeping commands; the
// drives, head stepping and disk management. The data commands are in
// fdc_commands.cpp.

namespace {

// The +3's clock, used when the owner has not set its timings yet.
constexpr uint32_t kDefaultClockHz = 3546900;

// Two upper-case digits per byte with no separator, so the bytes 15 and 3 become "0F03".
std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) out += fmt::format("{:02X}", b);
  return out;
}

}  // namespace

void FormatCHRN(std::string& out, const uint8_t chrn[4]) {
  out += fmt::format("C:{:2}, H:{:2}, R:{:2}, N:{:2}", chrn[0], chrn[1], chrn[2], chrn[3]);
}

// ---- Construction ----------------------------------------------------------

FDC::FDC(Machine& owner, ObserverContext& observers, uint8_t unitMask)
    : m_owner(owner),
      m_observers(observers),
      m_unitMask(static_cast<uint8_t>(unitMask & 3)),
      m_unitCount(static_cast<uint8_t>((unitMask & 3) + 1)) {
  // Before the first SPECIFY the heads step at the slowest rate (SRT 0).
  m_stepRateMs = 16;
  // T-states per step, rounded down: 16 ms at the default clock is 16 * 3546900 / 1000 = 56750.
  // ClockHz asks the owner, so m_owner must already be able to answer while this constructor runs.
  m_stepTime = static_cast<uint64_t>(m_stepRateMs) * ClockHz() / 1000;
  // Nine bytes is the longest command CommandLength knows.
  m_commandBytes.reserve(9);
  m_inputBytes.reserve(512);
  m_outputBytes.reserve(512);
  EnterStandby(true);
}

// The drives are emptied directly, not through FDC::EjectDisk, so observers get no DiskChanged
// notice from here.
FDC::~FDC() {
  for (auto& drive : m_drives) {
    if (drive.connected) drive.EjectDisk();
  }
}

void FDC::Destroy(FDC* fdc) { delete fdc; }

uint64_t FDC::Now() const { return m_owner.GetTotalTStates(); }

// Falls back to the default while the owner reports 0; a zero clock would make every step time
// computed from it zero.
uint32_t FDC::ClockHz() const {
  const uint32_t hz = m_owner.GetClockHz();
  return hz != 0 ? hz : kDefaultClockHz;
}

int32_t FDC::LogLevel() const { return m_owner.GetSettings().FloppyLogLevel; }

void FDC::Log(const std::string& text) { VelvyLog::Get().Log(0, "[FDC ] " + text); }

void FDC::NotifyDiskChanged(uint8_t unit) {
  m_observers.NotifyObservers(ToCode(ObserverEvent::DiskChanged), unit);
}

// ---- Registers -------------------------------------------------------------

uint8_t FDC::ReadMainStatusRegister() {
  // Bits 0 to 3 show units whose seek has not been acknowledged yet, bit 4 a command in progress.
  // With bit 4 set and no unit seeking, the value is 0x90 while command bytes are wanted and 0xD0
  // while result bytes wait.
  uint8_t value = m_statusBusy;
  for (uint8_t n = 0; n < 4; ++n) {
    if (m_drives[n].seekBusy) value |= static_cast<uint8_t>(1u << n);
  }
  // Stays true only where the data buffers decide the ready bits below; Idle and an incomplete
  // command always accept a byte from the client.
  bool transfer = true;
  switch (m_phase) {
    case FDCPhase::Idle:
      value |= 0x80;
      transfer = false;
      break;
    case FDCPhase::Command:
      if (m_commandBytes.size() < m_expectedCommandBytes) {
        value |= 0x80;
        transfer = false;
      }
      break;
    case FDCPhase::Execution:
      // Mode 0 is programmed transfer, so bit 5 marks the execution phase. A sector read with
      // bytes waiting then shows 0x10 + 0x20 + 0xC0 = 0xF0.
      if (m_dmaMode == 0) value |= 0x20;
      break;
    case FDCPhase::Result:
      break;
  }
  if (transfer) {
    // Wanted input is tested before waiting output. 0x80 alone asks the client to write, 0xC0 asks
    // it to read, and neither bit means it has to keep polling.
    if (m_expectedInputBytes != 0 && m_inputBytes.size() < m_expectedInputBytes) {
      value |= 0x80;
    } else if (m_outputPos < m_outputBytes.size()) {
      value |= 0xC0;
    }
  }
  if (LogOn(4)) {
    Log(fmt::format("Client is reading status register: 0x{:02X} from address 0x{:04X}", value,
                    m_owner.GetZ80().PC));
  }
  return value;
}

uint8_t FDC::ReadDataRegister() {
  // Stamped on every read, even one that finds no data and returns 0xFF; OnFrameEnd measures the
  // read overrun from this time.
  m_lastDataReadTime = Now();
  uint8_t value = 0xFF;
  if (m_phase == FDCPhase::Execution &&
      (m_command == kReadData || m_command == kReadDeletedData || m_command == kReadTrack)) {
    if (m_outputPos < m_outputBytes.size()) {
      value = m_outputBytes[m_outputPos++];
      if (m_outputPos == m_outputBytes.size()) {
        // The buffer is emptied before the handler runs, so bytes the handler puts there for the
        // next sector or the result survive.
        m_outputBytes.clear();
        if (m_command == kReadTrack) {
          ReadTrackSectorDone();
        } else {
          ReadSectorDone();
        }
      }
    }
  } else if (m_phase == FDCPhase::Result) {
    if (m_outputPos < m_outputBytes.size()) {
      value = m_outputBytes[m_outputPos++];
      if (m_outputPos == m_outputBytes.size()) {
        if (LogOn(3)) Log("All data for client now read (final byte read shown below)");
        // The value was taken out beforehand because EnterStandby clears m_outputBytes. After this
        // the next write starts a new command.
        EnterStandby(true);
      }
    }
  }
  if (LogOn(4)) {
    Log(fmt::format("Client is reading data byte of 0x{:02X} from address 0x{:04X}", value,
                    m_owner.GetZ80().PC));
  }
  return value;
}

void FDC::WriteDataRegister(uint8_t value) {
  if (LogOn(3)) Log(fmt::format("Write data register: {:02X}", value));
  if (m_phase == FDCPhase::Idle ||
      (m_phase == FDCPhase::Command && m_commandBytes.size() < m_expectedCommandBytes)) {
    if (m_commandBytes.empty()) {
      // The low five bits choose the command; the upper bits stay available in m_commandBytes[0].
      // For example, 0x46 gives 6, Read Data, which expects nine bytes.
      m_command = static_cast<uint8_t>(value & 0x1F);
      m_expectedCommandBytes = CommandLength(m_command);
      // An unknown code skips the Command phase and goes straight to a one-byte result, so no
      // parameter bytes are collected for it.
      if (m_expectedCommandBytes == 0) {
        IssueInvalidCommand();
        return;
      }
      m_phase = FDCPhase::Command;
      m_statusBusy = 0x10;
      m_commandBytes.push_back(value);
      if (LogOn(2)) {
        Log(fmt::format("Accepting command #{} ({}) with expected data size of {}", m_command,
                        GetCommandName(m_command), m_expectedCommandBytes));
      }
    } else if (m_commandBytes.size() < m_expectedCommandBytes) {
      m_commandBytes.push_back(value);
      if (LogOn(3)) Log(fmt::format("Accepting data register write of 0x{:02X}", value));
    } else if (LogOn(3)) {
      Log(fmt::format("Rejecting data register write #{}, with value {} ( only expected {}# of "
                      "writes)",
                      m_commandBytes.size() + 1, value, m_expectedCommandBytes));
    }
    // Tested after the first byte as well, because Sense Interrupt Status is complete with one
    // byte and runs within the same write.
    if (m_expectedCommandBytes != 0 && m_commandBytes.size() == m_expectedCommandBytes) {
      ExecuteCommand();
    }
    return;
  }
  // From here on a byte counts only while a command is waiting for input; otherwise it is dropped
  // without touching the running command or its result.
  if (m_expectedInputBytes == 0 || m_inputBytes.size() >= m_expectedInputBytes) {
    if (LogOn(2)) Log("Not accepting data reg write");
    return;
  }
  switch (m_command) {
    case kFormatTrack:
      FormatByte(value);
      break;
    case kWriteData:
    case kWriteDeletedData:
      WriteDataByte(value);
      break;
    case kScanEqual:
    case kScanLowOrEqual:
    case kScanHighOrEqual:
      ScanByte(value);
      break;
    default:
      break;
  }
}

// ---- Command table ---------------------------------------------------------

uint32_t FDC::CommandLength(uint8_t code) {
  // The lengths include the command byte itself. Zero marks a code that is not a command, and
  // WriteDataRegister relies on that.
  switch (code) {
    case kReadTrack:
    case kWriteData:
    case kReadData:
    case kWriteDeletedData:
    case kReadDeletedData:
    case kScanEqual:
    case kScanLowOrEqual:
    case kScanHighOrEqual:
      return 9;
    case kSpecify:
    case kSeek:
      return 3;
    case kSenseDriveStatus:
    case kRecalibrate:
    case kReadId:
      return 2;
    case kSenseInterruptStatus:
      return 1;
    case kFormatTrack:
      return 6;
    default:
      return 0;
  }
}

std::string FDC::GetCommandName(uint8_t code) {
  switch (code) {
    case kReadTrack: return "Read A Track";
    case kSpecify: return "Specify";
    case kSenseDriveStatus: return "Sense Drive Status";
    case kWriteData: return "Write Data";
    case kReadData: return "Read Data";
    case kRecalibrate: return "Recalibrate";
    case kSenseInterruptStatus: return "Sense Interrupt Status";
    case kWriteDeletedData: return "Write Deleted Data";
    case kReadId: return "Read ID";
    case kReadDeletedData: return "Read Deleted Data";
    case kFormatTrack: return "Format Track";
    case kSeek: return "Seek";
    case kScanEqual: return "Scan Equal";
    case kScanLowOrEqual: return "Scan Low Or Equal";
    case kScanHighOrEqual: return "Scan High Or Equal";
    default: return "Invalid";
  }
}

void FDC::ExecuteCommand() {
  if (LogOn(2)) Log(GetCommandName(m_command) + " command bytes: " + HexBytes(m_commandBytes));
  // Set before the handler is called, since many handlers move on to Result or Idle before they
  // return; setting it afterwards would undo that.
  m_phase = FDCPhase::Execution;
  m_stopAfterSector = 0;
  // Per-command state starts from zero here. TerminationCode merges m_head into ST0, so a head
  // left over from the previous command would show up in the next result.
  m_head = 0;
  m_bytesRead = m_bytesWritten = 0;
  switch (m_command) {
    case kReadTrack: StartReadTrack(); break;
    case kSpecify: Specify(); break;
    case kSenseDriveStatus: SenseDriveStatus(); break;
    case kWriteData:
    case kWriteDeletedData: StartWriteData(); break;
    case kReadData:
    case kReadDeletedData: StartReadData(); break;
    case kRecalibrate: Recalibrate(); break;
    case kSenseInterruptStatus: SenseInterruptStatus(); break;
    case kReadId: ReadId(); break;
    case kFormatTrack: StartFormatTrack(); break;
    case kSeek: Seek(); break;
    case kScanEqual:
    case kScanLowOrEqual:
    case kScanHighOrEqual: StartScan(); break;
    default: IssueInvalidCommand(); break;
  }
}

// ---- Phases and results ----------------------------------------------------

void FDC::EnterStandby(bool clearBusy) {
  // With clearBusy false the busy bit survives the return to Idle, and a status read then shows
  // 0x90 instead of 0x80.
  if (clearBusy) m_statusBusy = 0;
  m_phase = FDCPhase::Idle;
  m_command = 0;
  // An empty command buffer is what makes WriteDataRegister take the next byte as a command code.
  // The expected length needs no reset, as that first byte sets it anew.
  m_commandBytes.clear();
  m_outputBytes.clear();
  m_inputBytes.clear();
  m_outputPos = 0;
  // Zero stops both the status register from asking for data and WriteDataRegister from accepting
  // any.
  m_expectedInputBytes = 0;
  if (LogOn(2)) Log("Entered standby");
}

void FDC::IssueInvalidCommand() {
  m_statusBusy = 0x10;
  // The single byte is ST0 with the invalid-command code 0x80. Sense Interrupt Status gives the
  // same answer when no drive has anything to report.
  m_outputBytes.assign(1, 0x80);
  EnterResultPhase();
  if (LogOn(2)) Log("Issuing invalid command response");
}

uint8_t FDC::TerminationCode(uint8_t st0, uint8_t st1, uint8_t st2) const {
  // The two top bits of ST0 are rebuilt here, so whatever the caller passes in them is dropped.
  uint8_t code = static_cast<uint8_t>(st0 & 0x3F);
  // Sets abnormal termination (0x40) for equipment check or not ready in ST0, or an error bit in
  // ST1 or ST2. The masks leave out ST2 bits 0x40 (control mark) and 0x08 (scan equal hit), which
  // are not errors. For head 1, unit 1 and clean ST0 and ST1, an ST2 of 0x40 yields 0x05; with ST1
  // at 0x80 the code is 0x45.
  if ((st0 & 0x18) != 0 || ((st1 | (st2 & 0x37)) & 0xB7) != 0) code |= 0x40;
  return static_cast<uint8_t>(code | (m_head << 2) | m_unit);
}

void FDC::SetStandardResult(uint8_t st0, uint8_t st1, uint8_t st2, uint8_t c, uint8_t h,
                            uint8_t r, uint8_t n) {
  // The client reads the bytes in exactly this order, ST0 first.
  m_outputBytes.assign({st0, st1, st2, c, h, r, n});
  EnterResultPhase();
}

void FDC::EnterResultPhase() {
  // m_outputBytes must be filled before this call: reading starts at its first byte, and the log
  // line prints it.
  m_outputPos = 0;
  m_phase = FDCPhase::Result;
  if (LogOn(2)) {
    Log(fmt::format("Result bytes: {}. Bytes read from disk: {} (0x{:X}). Bytes written to "
                    "disk: {} (0x{:X})",
                    HexBytes(m_outputBytes), m_bytesRead, m_bytesRead, m_bytesWritten,
                    m_bytesWritten));
  }
}

// ---- Housekeeping commands -------------------------------------------------

void FDC::Specify() {
  // The upper four bits count down from 16 ms, giving 1 to 16. A byte of 0xA1 has 10 there, so the
  // rate is 6 ms, or 21281 T-states at the default clock.
  m_stepRateMs = static_cast<uint8_t>(16 - (m_commandBytes[1] >> 4));
  m_stepTime = static_cast<uint64_t>(m_stepRateMs) * ClockHz() / 1000;
  // The low bit is the non-DMA flag, so a set bit stores 0, the mode in which the status register
  // shows the execution bit.
  m_dmaMode = (m_commandBytes[2] & 1) == 0 ? 1 : 0;
  // Specify has no result phase; the controller is ready for the next command at once.
  EnterStandby(true);
}

void FDC::SenseInterruptStatus() {
  for (auto& drive : m_drives) {
    drive.seekBusy = 0;
    // One report per command, lowest unit first: two drives with news need two of these commands.
    // seekBusy is dropped here, not on arrival, so a unit's busy bit in the status register stays
    // up until the client asks.
    if (drive.interruptPending) {
      drive.interruptPending = 0;
      m_outputBytes.assign({drive.unitSt0, drive.presentCylinder});
      EnterResultPhase();
      return;
    }
  }
  IssueInvalidCommand();
}

void FDC::SenseDriveStatus() {
  m_unit = static_cast<uint8_t>(m_commandBytes[1] & 3);
  m_head = static_cast<uint8_t>((m_commandBytes[1] >> 2) & 1);
  if (LogOn(2)) Log(fmt::format("Sensing drive status of unit {}", m_unit));
  // SelectedDrive applies the unit mask while m_unit keeps the number as sent. With a mask of 1,
  // unit 2 reaches drive 0.
  const FloppyDrive& drive = SelectedDrive();
  // A unit that is not connected answers 0. A connected drive with its head at 0, the motor on and
  // a writable one-sided disk gives 0x20 + 0x10 = 0x30.
  uint8_t st3 = 0;
  if (drive.connected) {
    if (drive.disk.writeProtected || drive.disk.locked) st3 |= 0x40;
    if (m_motorOn && drive.disk.inserted) st3 |= 0x20;
    if (drive.headPosition == 0) st3 |= 0x10;
    if (drive.disk.sides == 2) st3 |= 0x08;
  }
  m_outputBytes.assign(1, st3);
  EnterResultPhase();
}

// ---- Motor, ready state and head stepping ----------------------------------

void FDC::SetMotor(bool on) {
  if (LogOn(1)) Log(on ? "Drive powered up" : "Drive powered down");
  m_motorOn = on ? 1 : 0;
  // The motor is shared by all units, so one switch can change the ready state of several drives.
  UpdateReadyState();
}

void FDC::UpdateReadyState() {
  for (auto& drive : m_drives) {
    const uint8_t ready = (m_motorOn && drive.connected && drive.disk.inserted) ? 1 : 0;
    // Only a change raises an interrupt; without this test every call would queue a new report for
    // each drive.
    if (ready == drive.ready) continue;
    drive.ready = ready;
    drive.interruptPending = 1;
    // 0xC0 in ST0 means the ready line changed, so drive 1 reports 0xC1 to the next Sense
    // Interrupt Status.
    drive.unitSt0 = static_cast<uint8_t>(drive.unit | 0xC0);
    if (LogOn(2)) {
      Log(fmt::format("Unit {} has a new ready state of {}", drive.unit, utils::BoolText(ready != 0)));
    }
  }
}

void FDC::Seek() {
  m_unit = static_cast<uint8_t>(m_commandBytes[1] & 3);
  m_head = static_cast<uint8_t>((m_commandBytes[1] >> 2) & 1);
  FloppyDrive& drive = SelectedDrive();
  if (LogOn(2)) {
    Log(fmt::format("Received command to seek to track {} (currently at track {})",
                    m_commandBytes[2], drive.targetCylinder));
  }
  // No range check on the cylinder: StepDrive counts up to any value, while the head itself stops
  // at its limit.
  StartSeek(drive, FloppyDriveState::Seeking, m_commandBytes[2]);
}

void FDC::Recalibrate() {
  m_unit = static_cast<uint8_t>(m_commandBytes[1] & 3);
  m_head = static_cast<uint8_t>((m_commandBytes[1] >> 2) & 1);
  FloppyDrive& drive = SelectedDrive();
  drive.presentCylinder = 0;
  // A target of 0 keeps StepDrive's "present below target" test false, so each step moves the head
  // towards track 0.
  StartSeek(drive, FloppyDriveState::Recalibrating, 0);
}

void FDC::StartSeek(FloppyDrive& drive, FloppyDriveState mode, uint8_t cylinder) {
  // A disk is not needed to move the head, only a connected drive and a running motor.
  if (drive.connected && m_motorOn) {
    drive.state = mode;
    drive.targetCylinder = cylinder;
    drive.stepCount = 0;
    drive.lastStepTime = Now();
    drive.seekBusy = 1;
    if (LogOn(2)) Log(fmt::format("Issued seek to track {}", cylinder));
    // The controller is free again while the head is still moving; only the drive's own bit in the
    // status register tells of the seek.
    EnterStandby(true);
    return;
  }
  if (LogOn(1)) {
    Log(fmt::format("Seek failed due to one of following being false: floppy present: {}, power "
                    "on: {}",
                    utils::BoolText(drive.connected != 0), utils::BoolText(m_motorOn != 0)));
  }
  // Abnormal termination (0x40), seek end (0x20) and not ready (0x08), held for the next Sense
  // Interrupt Status.
  drive.unitSt0 = 0x68;
  drive.interruptPending = 1;
  EnterStandby(false);
}

void FDC::SeekComplete(FloppyDrive& drive) {
  // Seek end plus the unit number, so drive 1 reports 0x21. seekBusy is left set for Sense
  // Interrupt Status to clear.
  drive.unitSt0 = static_cast<uint8_t>(drive.unit | 0x20);
  drive.interruptPending = 1;
  drive.state = FloppyDriveState::Idle;
  if (LogOn(2)) Log(fmt::format("Unit {} has reached track {}", drive.unit, drive.targetCylinder));
}

void FDC::StepDrive(FloppyDrive& drive, uint64_t now) {
  // A clock that went back (the machine's total restarted) restarts the
  // step in progress rather than stalling it.
  if (now < drive.lastStepTime) drive.lastStepTime = now;
  uint64_t elapsed = now - drive.lastStepTime;
  // With a step time of 0 the loop below would never use up the elapsed time and would not end.
  const uint64_t stepTime = m_stepTime != 0 ? m_stepTime : 1;
  // Makes all the steps that fit since the last one. The arrival test stands inside the loop, so
  // completion is noticed one step time after the last step, and a seek to the present cylinder
  // also takes one step time.
  while (elapsed >= stepTime) {
    if (drive.state == FloppyDriveState::Recalibrating) {
      // Recalibration ends by the real head position; the cylinder counter runs below 0 on the way
      // and is set right here.
      if (drive.headPosition == 0) {
        drive.presentCylinder = 0;
        SeekComplete(drive);
        return;
      }
      // Tested before stepping, so 78 steps are made before giving up. ST0 then holds 0x70 plus
      // the unit: abnormal termination, seek end and equipment check.
      if (drive.stepCount > 77) {
        drive.unitSt0 = static_cast<uint8_t>(drive.unit | 0x70);
        drive.interruptPending = 1;
        drive.state = FloppyDriveState::Idle;
        if (LogOn(1)) {
          Log(fmt::format("Unit {} abandoning recalibration after {} steps", drive.unit,
                          drive.stepCount));
        }
        return;
      }
    } else if (drive.presentCylinder == drive.targetCylinder) {
      SeekComplete(drive);
      return;
    }
    if (drive.presentCylinder < drive.targetCylinder) {
      // The head stops at the drive's last position while the cylinder counter goes on, so a seek
      // beyond the limit still completes and the two values then differ.
      if (drive.headPosition < drive.maxHeadPosition) ++drive.headPosition;
      ++drive.presentCylinder;
    } else {
      if (drive.headPosition > 0) --drive.headPosition;
      --drive.presentCylinder;
    }
    ++drive.stepCount;
    if (LogOn(3)) {
      Log(fmt::format("Unit {} step #{} to PCN {} (actual headpos {}) -> {}", drive.unit,
                      drive.stepCount, drive.presentCylinder, drive.headPosition,
                      drive.targetCylinder));
    }
    // Advances by one step, not to `now`, so the remainder counts towards the next frame. With
    // 70908 T-states elapsed and 56750 per step, one step is made and 14158 carry over.
    drive.lastStepTime += stepTime;
    elapsed -= stepTime;
  }
}

void FDC::OnFrameEnd(uint64_t now) {
  for (auto& drive : m_drives) {
    switch (drive.state) {
      case FloppyDriveState::Recalibrating:
      case FloppyDriveState::Seeking:
        StepDrive(drive, now);
        break;
      case FloppyDriveState::Reading:
        // A read can overrun only while bytes wait to be fetched. The comparison with `now` comes
        // first because the unsigned subtraction would wrap to a huge value if the clock had gone
        // back.
        if (m_outputPos < m_outputBytes.size() && now > m_lastDataReadTime &&
            now - m_lastDataReadTime > m_byteTimeout) {
          // 0x10 is the overrun bit of ST1. Timeouts are checked once a frame, so a late byte is
          // tolerated until the frame ends.
          EndReadOp(0x10);
        }
        break;
      case FloppyDriveState::Writing:
        if (now > m_lastDataWriteTime && now - m_lastDataWriteTime > m_byteTimeout) {
          EndWriteOp(0x10);
        }
        break;
      case FloppyDriveState::Idle:
        break;
    }
  }
}

// ---- Drives and disk management --------------------------------------------

void FDC::ConnectDrive(uint8_t unit, bool connect) {
  FloppyDrive& drive = GetDrive(unit);
  if (!connect) drive.EjectDisk();
  drive.state = FloppyDriveState::Idle;
  drive.stepCount = 0;
  drive.interruptPending = drive.seekBusy = 0;
  // Clearing `ready` means the next UpdateReadyState sees a change, and raises an interrupt, if
  // the motor runs and a disk is in the drive.
  drive.targetCylinder = drive.presentCylinder = drive.unitSt0 = drive.ready = 0;
  drive.lastStepTime = 0;
  drive.connected = connect ? 1 : 0;
}

Status FDC::CheckDiskAccess(uint8_t unit) const {
  if (unit > 3) return Status::bad_param;
  // Busy is reported before a missing drive, so not_found is returned only when the controller is
  // idle.
  if (m_phase != FDCPhase::Idle) return Status::device_busy;
  const FloppyDrive& drive = m_drives[unit];
  if (!drive.connected) return Status::not_found;
  // A moving or transferring drive may still use its image, so the image must not be swapped or
  // saved now. A stopped motor also means no drive is ready, and a new disk changes no ready
  // state.
  if (drive.state != FloppyDriveState::Idle || m_motorOn) return Status::device_busy;
  return Status::ok;
}

Status FDC::IsImageInUse(uint8_t unit, const std::string& displayPath) const {
  // Paths name the same file only when they are spelt the same: the file
  // system tells letter cases apart.
  for (const auto& drive : m_drives) {
    // The unit's own disk is passed over, so the same file can be loaded again into the drive that
    // holds it.
    if (drive.unit == unit || !drive.connected || !drive.disk.inserted) continue;
    if (drive.disk.source && drive.disk.source->GetDisplayPath() == displayPath) {
      return Status::in_use;
    }
  }
  return Status::ok;
}

Status FDC::InsertDisk(uint8_t unit, std::shared_ptr<DataSource> source) {
  Status status = CheckDiskAccess(unit);
  if (status != Status::ok) return status;
  if (!source) return Status::bad_param;
  const std::string displayPath = source->GetDisplayPath();
  // Checked before loading so that a file already in another drive is refused without being read.
  status = IsImageInUse(unit, displayPath);
  if (status != Status::ok) return status;
  // The disk in the drive stays there unless the new one loads.
  DiskImage image;
  status = image.Load(source);
  if (status != Status::ok) return status;
  return InsertLoadedDisk(unit, std::move(image));
}

Status FDC::InsertLoadedDisk(uint8_t unit, DiskImage image) {
  Status status = CheckDiskAccess(unit);
  if (status != Status::ok) return status;
  // A plain .zip path names its first disk member only once loaded.
  if (image.source) {
    status = IsImageInUse(unit, image.source->GetDisplayPath());
    if (status != Status::ok) return status;
  }
  // Indexing with `unit` is in range because CheckDiskAccess has refused anything above 3.
  FloppyDrive& drive = m_drives[unit];
  drive.disk = std::move(image);
  drive.LogStateText();
  NotifyDiskChanged(unit);
  return Status::ok;
}

Status FDC::EjectDisk(uint8_t unit) {
  if (unit > 3) return Status::bad_param;
  // Unlike inserting, ejecting asks for neither an idle controller nor a stopped motor. Observers
  // are told only when the drive reports that it gave up a disk.
  if (m_drives[unit].EjectDisk()) NotifyDiskChanged(unit);
  return Status::ok;
}

Status FDC::SaveDisk(uint8_t unit) {
  Status status = CheckDiskAccess(unit);
  if (status != Status::ok) return status;
  DiskImage& disk = m_drives[unit].disk;
  const DataSource* source = disk.source.get();
  // Archive members pass this test only to get their own answer, unsupported, below; any other
  // kind of source, or an empty path, is not_found.
  if (!source || source->GetPath().empty() ||
      (source->GetKind() != DataSourceKind::File &&
       source->GetKind() != DataSourceKind::ArchiveMember)) {
    return Status::not_found;
  }
  // A disk read from an archive member has no file of its own to go back to.
  if (source->GetKind() == DataSourceKind::ArchiveMember) return Status::unsupported;
  if (disk.writeProtected) return Status::read_only;
  status = disk.Save(source->GetPath());
  // A failed save sends no notice.
  if (status == Status::ok) NotifyDiskChanged(unit);
  return status;
}

Status FDC::CreateBlankDisk(uint8_t unit, bool twoSided, bool format) {
  if (unit > 3) return Status::bad_param;
  // A drive that is not there takes no disk, blank or not.
  if (!m_drives[unit].connected) return Status::not_found;
  const uint64_t now = Now();
  DiskImage& disk = m_drives[unit].disk;
  // The image is rebuilt in place, so a disk already in the drive is lost without being saved. The
  // geometry and flags below have to be set after this call.
  disk.Clear();
  disk.tracks = 40;
  disk.sides = twoSided ? 2 : 1;
  // Without formatting the disk still gets its 40-track geometry, but no tracks are laid down
  // here.
  if (format) disk.FormatAllTracks(twoSided, now, LogLevel());
  disk.inserted = true;
  // The new disk exists only in memory, so it counts as changed from the start.
  disk.modified = true;
  disk.creator = "Velvane";
  NotifyDiskChanged(unit);
  return Status::ok;
}

void FDC::DumpDrives(std::vector<std::string>& lines) const {
  for (const auto& drive : m_drives) {
    if (drive.connected) drive.GetStateText(lines);
  }
}
