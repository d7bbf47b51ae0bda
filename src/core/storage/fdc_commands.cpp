// The controller's data commands: reading, writing, scanning and formatting
// sectors, reading a track and reading an ID. The disk turns in sector steps
// (FloppyDrive::RotateDisk), so a search takes no emulated time; the only
// timing is the overrun limit between two execution-phase bytes, checked at
// frame end.

#include <algorithm>

#include <fmt/format.h>

#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"
#include "core/machine/observer.h"
#include "core/storage/fdc.h"

namespace {

constexpr uint8_t kSK = 0x20;  // skip deleted data
constexpr uint8_t kMF = 0x40;  // MFM
constexpr uint8_t kMT = 0x80;  // multi-track

constexpr uint8_t kST1_EN = 0x80;
constexpr uint8_t kST1_DE = 0x20;
constexpr uint8_t kST1_ND = 0x04;
constexpr uint8_t kST1_NW = 0x02;
constexpr uint8_t kST1_MA = 0x01;
constexpr uint8_t kST2_CM = 0x40;
constexpr uint8_t kST2_DD = 0x20;
constexpr uint8_t kST2_WC = 0x10;
constexpr uint8_t kST2_SH = 0x08;
constexpr uint8_t kST2_SN = 0x04;
constexpr uint8_t kST2_BC = 0x02;
constexpr uint8_t kST2_MD = 0x01;

constexpr uint64_t SectorSize(uint8_t n) { return 128ull << std::min<uint8_t>(n, 8); }

}  // namespace

// ---- Shared steps ----------------------------------------------------------

bool FDC::CommonStart(bool takeTarget) {
  for (const auto& drive : m_drives) {
    if (drive.state == FloppyDriveState::Recalibrating ||
        drive.state == FloppyDriveState::Seeking) {
      IssueInvalidCommand();
      return false;
    }
  }
  m_unit = static_cast<uint8_t>(m_commandBytes[1] & 3);
  m_head = static_cast<uint8_t>((m_commandBytes[1] >> 2) & 1);
  SelectedDrive().unitSt0 = 0;
  m_st0 = m_st1 = m_st2 = 0;
  if (takeTarget) {
    std::copy_n(m_commandBytes.begin() + 2, 4, m_target.begin());
    m_target[4] = m_target[5] = 0;
  }
  return true;
}

bool FDC::IsSelectedDriveReady() {
  const FloppyDrive& drive = SelectedDrive();
  return drive.connected && drive.disk.inserted;
}

bool FDC::RefuseWriteProtected() {
  if (!SelectedDrive().disk.writeProtected) return false;
  m_st0 = 0x08;
  EndWriteOp(kST1_NW);
  return true;
}

void FDC::SetByteTimeout() {
  const uint64_t micros = (m_commandBytes[0] & kMF) ? 26 : 54;
  m_byteTimeout = micros * ClockHz() / 1000000;
}

void FDC::AwaitSectorBytes() {
  m_expectedInputBytes = SectorSize(m_target[3]);
  SelectedDrive().state = FloppyDriveState::Writing;
  m_inputBytes.clear();
  m_lastDataWriteTime = Now();
}

void FDC::NotifyAccess(const FloppyDrive& drive) {
  m_observers.NotifyObservers(ToCode(ObserverEvent::FloppyAccess), drive.unit);
}

bool FDC::FindSector(FloppyDrive& drive) {
  m_st1 = static_cast<uint8_t>((m_st1 & ~kST1_ND) | kST1_MA);
  if (drive.head != m_head) drive.head = m_head;
  const bool mfm = (m_commandBytes[0] & kMF) != 0;
  int holes = 0;
  for (;;) {
    if (!mfm) {
      ++holes;
    } else {
      bool found = false;
      if (drive.RotateDisk(m_foundId.data(), found, LogLevel())) ++holes;
      if (found) {
        m_st1 &= static_cast<uint8_t>(~kST1_MA);
        if (m_foundId[2] == m_target[2]) {
          if (m_foundId[0] != m_target[0]) {
            m_st1 |= kST1_ND;
            m_st2 |= kST2_WC;
            if (m_foundId[0] == 0xFF) m_st2 |= kST2_BC;
            return false;
          }
          if (m_foundId[1] == m_target[1] && m_foundId[3] == m_target[3]) return true;
        }
      }
    }
    if (holes >= 2) {
      if (!(m_st1 & kST1_MA)) m_st1 |= kST1_ND;
      return false;
    }
  }
}

// Moves the target on to the next sector after one is done: R + 1, or at
// EOT the first sector of side 1 when multi-track applies. False when the
// command has run past EOT and has been ended.
bool FDC::AdvanceToNextSector() {
  if (m_target[2] == m_commandBytes[6]) {
    if ((m_commandBytes[0] & kMT) && !(m_target[1] & 1)) {
      m_head ^= 1;
      m_target[1] |= 1;
      m_target[2] = 1;
      return true;
    }
    return false;
  }
  ++m_target[2];
  return true;
}

void FDC::LogSectorData() const {
  Log(fmt::format("Sector read bytes below. Bytes read from disk: {} (0x{:X})", m_bytesRead,
                  m_bytesRead));
  std::string chrn = "  CHRN: ";
  FormatCHRN(chrn, m_target.data());
  Log(chrn);
  for (size_t offset = 0; offset < m_outputBytes.size(); offset += 16) {
    std::string line = fmt::format("   +{:5}  ", offset);
    const size_t end = std::min(offset + 16, m_outputBytes.size());
    for (size_t i = offset; i < end; ++i) line += fmt::format("{:02X}", m_outputBytes[i]);
    Log(line);
  }
  Log("== End of sector data ==");
}

// ---- READ DATA and READ DELETED DATA ---------------------------------------

void FDC::StartReadData() {
  if (!StartOnReadyDrive([this] { EndReadOp(0); })) return;
  SelectedDrive().state = FloppyDriveState::Reading;
  if (LogOn(2)) {
    std::string text = m_command == kReadDeletedData ? "Starting READ DATA DELETED. CHRN: "
                                                     : "Starting READ DATA. CHRN: ";
    FormatCHRN(text, m_target.data());
    Log(text + fmt::format(". EOT: {}", m_commandBytes[6]));
  }
  SetByteTimeout();
  m_lastDataReadTime = Now();
  ReadSector();
}

void FDC::ReadSector() {
  FloppyDrive& drive = SelectedDrive();
  // Each pass reads one sector; a deleted sector skipped under SK goes
  // round again for the next one.
  for (;;) {
    if (!FindSector(drive)) {
      EndReadOp(0);
      return;
    }
    const uint8_t storedSt2 = m_foundId[5];
    m_st1 |= m_foundId[4];
    m_st2 |= m_command == kReadDeletedData ? static_cast<uint8_t>(storedSt2 ^ kST2_CM)
                                           : storedSt2;
    m_outputPos = 0;
    drive.disk.ReadSector(m_outputBytes, m_target.data(), drive.headPosition, drive.head, Now(),
                          LogLevel());
    NotifyAccess(drive);
    if (LogOn(3)) LogSectorData();
    if (m_target[3] == 0) {
      m_outputBytes.resize(m_commandBytes[8], 0);
      if (m_outputBytes.empty()) {
        EndReadOp(kST1_EN);
        return;
      }
    }
    m_bytesRead += m_outputBytes.size();
    const bool deleted = (storedSt2 & kST2_CM) != 0;
    if (deleted == (m_command == kReadDeletedData)) return;
    m_st2 |= kST2_CM;
    if (!(m_commandBytes[0] & kSK)) {
      m_stopAfterSector = 1;
      return;
    }
    m_outputBytes.clear();
    m_outputPos = 0;
    if (!AdvanceToNextSector()) {
      EndReadOp(kST1_EN);
      return;
    }
  }
}

void FDC::ReadSectorDone() {
  if (m_stopAfterSector || !AdvanceToNextSector()) {
    EndReadOp(kST1_EN);
    return;
  }
  ReadSector();
}

// ---- WRITE DATA and WRITE DELETED DATA -------------------------------------

void FDC::StartWriteData() {
  if (!StartOnReadyDrive([this] { EndWriteOp(0); })) return;
  if (RefuseWriteProtected()) return;
  SeekFirstInputSector(m_command == kWriteDeletedData ? "Starting WRITE DATA DELETED. CHRN: "
                                                      : "Starting WRITE DATA. CHRN: ");
}

void FDC::SeekFirstInputSector(const char* logText) {
  if (LogOn(2)) {
    std::string text = logText;
    FormatCHRN(text, m_target.data());
    Log(text + fmt::format(". EOT: {}", m_commandBytes[6]));
  }
  SetByteTimeout();
  if (!FindSector(SelectedDrive())) {
    EndWriteOp(0);
    return;
  }
  AwaitSectorBytes();
}

bool FDC::TakeInputByte(uint8_t value) {
  m_lastDataWriteTime = Now();
  m_inputBytes.push_back(value);
  return m_inputBytes.size() >= m_expectedInputBytes;
}

void FDC::WriteDataByte(uint8_t value) {
  if (!TakeInputByte(value)) return;
  FloppyDrive& drive = SelectedDrive();
  drive.state = FloppyDriveState::Idle;
  m_target[5] = m_command == kWriteDeletedData ? kST2_CM : 0;
  if (DiskTrack* track = drive.disk.FindTrack(drive.headPosition, drive.head)) {
    for (auto& sector : track->sectors) {
      if (sector.R != m_target[2]) continue;
      if (sector.copies > 1) {
        // Written data is what every later read returns: the stored copies
        // give way to the one written.
        sector.data.resize(sector.data.size() / sector.copies);
        sector.copies = 1;
        sector.nextCopy = 0;
      }
      const size_t count = std::min(m_inputBytes.size(), sector.data.size());
      std::copy_n(m_inputBytes.begin(), count, sector.data.begin());
      sector.ST2 = static_cast<uint8_t>((sector.ST2 & ~kST2_CM) | (m_target[5] & kST2_CM));
      sector.written = true;
      sector.lastAccess = Now();
      drive.disk.modified = true;
      m_bytesWritten += m_inputBytes.size();
      NotifyAccess(drive);
      break;
    }
  }
  if (!AdvanceToNextSector()) {
    EndWriteOp(kST1_EN);
    return;
  }
  if (!FindSector(drive)) {
    EndWriteOp(0);
    return;
  }
  AwaitSectorBytes();
}

// ---- READ TRACK ------------------------------------------------------------

void FDC::StartReadTrack() {
  if (!StartOnReadyDrive([this] { EndReadTrackOp(0); })) return;
  FloppyDrive& drive = SelectedDrive();
  drive.state = FloppyDriveState::Reading;
  if (LogOn(2)) {
    std::string text = "Starting READ A TRACK. CHRN: ";
    FormatCHRN(text, m_target.data());
    Log(text + fmt::format(". EOT: {}", m_commandBytes[6]));
  }
  SetByteTimeout();
  m_lastDataReadTime = Now();
  m_sectorCounter = 0;
  drive.sectorIndex = 0;
  drive.overIndexHole = true;
  ReadTrackNext();
}

void FDC::ReadTrackNext() {
  FloppyDrive& drive = SelectedDrive();
  // Each pass reads one sector in physical order; a deleted sector skipped
  // under SK goes round again for the next one.
  for (;;) {
    m_outputPos = 0;
    if (drive.head != m_head) drive.head = m_head;
    int holes = 0;
    for (;;) {
      bool found = false;
      if (drive.RotateDisk(m_foundId.data(), found, LogLevel())) ++holes;
      if (found && drive.disk.ReadSector(m_outputBytes, m_foundId.data(), drive.headPosition,
                                         drive.head, Now(), LogLevel())) {
        break;
      }
      if (holes >= 2) {
        m_outputBytes.clear();
        m_sectorCounter = m_commandBytes[4];
        EndReadTrackOp(kST1_MA);
        return;
      }
    }
    NotifyAccess(drive);
    if (LogOn(3)) LogSectorData();
    m_bytesRead += m_outputBytes.size();
    if (m_foundId[4] & kST1_MA) {
      m_outputBytes.clear();
      ++m_sectorCounter;
      EndReadTrackOp(kST1_MA);
      return;
    }
    // The command's sector size, whatever the sector's own.
    m_outputBytes.resize(SectorSize(m_target[3]), 0);
    if (!std::equal(m_foundId.begin(), m_foundId.begin() + 4, m_target.begin()) ||
        (m_foundId[4] & kST1_DE)) {
      m_st1 |= kST1_ND;
    }
    if (m_foundId[5] & kST2_CM) {
      m_st2 |= kST2_CM;
      if (m_commandBytes[0] & kSK) {
        // Skipped: none of its data reaches the processor.
        m_outputBytes.clear();
        m_outputPos = 0;
        if (!AdvanceTrackSector()) return;
        continue;
      }
    }
    if (m_foundId[3] != m_target[3] || (m_foundId[5] & kST2_DD)) {
      m_st1 |= kST1_DE;
      m_st2 |= kST2_DD;
    }
    if (holes >= 2) {
      m_outputBytes.clear();
      m_sectorCounter = m_commandBytes[4];
      EndReadTrackOp(kST1_MA);
    }
    return;
  }
}

bool FDC::AdvanceTrackSector() {
  ++m_target[2];
  ++m_sectorCounter;
  if (m_sectorCounter != m_commandBytes[6]) return true;
  if ((m_commandBytes[0] & kMT) && m_target[1] == 0) {
    m_head ^= 1;
    m_sectorCounter = 0;
    m_target[1] = 1;
    return true;
  }
  EndReadTrackOp(kST1_EN);
  return false;
}

void FDC::ReadTrackSectorDone() {
  if (AdvanceTrackSector()) ReadTrackNext();
}

// ---- READ ID ---------------------------------------------------------------

void FDC::ReadId() {
  if (!CommonStart(false)) return;
  FloppyDrive& drive = SelectedDrive();
  if (!drive.disk.inserted) {
    m_st0 = static_cast<uint8_t>(0x48 | (m_head << 2) | m_unit);
    m_st1 = m_st2 = 0;
    SetStandardResult(m_st0, m_st1, m_st2, m_foundId[0], m_foundId[1], m_foundId[2],
                      m_foundId[3]);
    return;
  }
  if (drive.head != m_head) drive.head = m_head;
  const bool mfm = (m_commandBytes[0] & kMF) != 0;
  bool found = false;
  for (int holes = 0; holes < 2 && !found;) {
    if (!mfm) {
      ++holes;
    } else if (drive.RotateDisk(m_foundId.data(), found, LogLevel())) {
      ++holes;
    }
  }
  if (!found) {
    m_st1 |= kST1_MA;
    m_foundId = m_target;
  }
  m_st0 = TerminationCode(m_st0, m_st1, m_st2);
  SetStandardResult(m_st0, m_st1, m_st2, m_foundId[0], m_foundId[1], m_foundId[2], m_foundId[3]);
}

// ---- FORMAT TRACK ----------------------------------------------------------

void FDC::StartFormatTrack() {
  m_sectorCounter = 0;
  SetByteTimeout();
  if (!StartOnReadyDrive([this] { EndFormatOp(); })) return;
  if (RefuseWriteProtected()) return;
  FloppyDrive& drive = SelectedDrive();
  m_formatParams = {m_commandBytes[3], m_commandBytes[4], m_commandBytes[5], m_commandBytes[2]};
  drive.head = m_head;
  drive.sectorIndex = 0;
  drive.overIndexHole = true;
  drive.disk.FormatTrack(m_formatParams.data(), drive.headPosition, drive.head);
  AwaitFormatId();
  uint8_t id[6];
  bool found = false;
  drive.RotateDisk(id, found, LogLevel());
}

void FDC::AwaitFormatId() {
  m_expectedInputBytes = 4;
  SelectedDrive().state = FloppyDriveState::Writing;
  m_inputBytes.clear();
  m_lastDataWriteTime = Now();
}

void FDC::FormatByte(uint8_t value) {
  if (!TakeInputByte(value)) return;
  std::copy_n(m_inputBytes.begin(), 4, m_target.begin());
  FloppyDrive& drive = SelectedDrive();
  const uint8_t id[6] = {m_target[0], m_target[1], m_target[2], m_target[3], 0, 0};
  drive.disk.FormatSector(id, drive.headPosition, drive.head, drive.sectorIndex, Now(), LogLevel());
  m_bytesWritten += 4;
  ++m_sectorCounter;
  if (m_sectorCounter == m_formatParams[0]) {
    EndFormatOp();
    return;
  }
  uint8_t passed[6];
  bool found = false;
  if (drive.RotateDisk(passed, found, LogLevel())) {
    EndFormatOp();
    return;
  }
  AwaitFormatId();
}

// ---- SCAN EQUAL, SCAN LOW OR EQUAL, SCAN HIGH OR EQUAL ---------------------

void FDC::StartScan() {
  if (!StartOnReadyDrive([this] { EndWriteOp(0); })) return;
  SeekFirstInputSector("Starting CMD SCAN. CHRN: ");
}

void FDC::ScanByte(uint8_t value) {
  if (!TakeInputByte(value)) return;
  FloppyDrive& drive = SelectedDrive();
  drive.state = FloppyDriveState::Idle;
  if (drive.disk.ReadSector(m_outputBytes, m_foundId.data(), drive.headPosition, drive.head,
                            Now(), LogLevel())) {
    NotifyAccess(drive);
    // A pair in which both bytes are 0xFF matches whatever the scan.
    bool equal = true;
    bool satisfied = true;
    const size_t count = std::min(m_inputBytes.size(), m_outputBytes.size());
    for (size_t i = 0; i < count; ++i) {
      const uint8_t disk = m_outputBytes[i];
      const uint8_t host = m_inputBytes[i];
      if (disk == 0xFF && host == 0xFF) continue;
      if (disk != host) equal = false;
      if (m_command == kScanEqual) {
        satisfied = equal;
      } else if (m_command == kScanLowOrEqual ? disk > host : disk < host) {
        satisfied = false;
      }
    }
    m_outputBytes.clear();
    m_outputPos = 0;
    if (satisfied) {
      // Equal data is a hit; data only below (or above) the processor's
      // ends the scan as well, with neither SH nor SN.
      if (equal) m_st2 |= kST2_SH;
      m_stopAfterSector = 1;
      EndWriteOp(0);
      return;
    }
    m_st2 |= kST2_SN;
  }
  if (!AdvanceToNextSector()) {
    EndWriteOp(kST1_EN);
    return;
  }
  if (!FindSector(drive)) {
    EndWriteOp(0);
    return;
  }
  AwaitSectorBytes();
}

// ---- End of a command ------------------------------------------------------

void FDC::EndTransfer(uint8_t extraSt1) {
  FloppyDrive& drive = SelectedDrive();
  drive.interruptPending = 0;
  drive.state = FloppyDriveState::Idle;
  m_expectedInputBytes = 0;
  m_st0 = TerminationCode(m_st0, m_st1, m_st2);
  m_st1 |= extraSt1;
  if ((m_st1 & kST1_MA) || (m_st2 & (kST2_DD | kST2_MD)) || m_stopAfterSector) {
    m_st1 &= static_cast<uint8_t>(~kST1_EN);
  }
  if (!m_stopAfterSector) m_st0 |= 0x40;
  SetStandardResult(m_st0, m_st1, m_st2, m_target[0], m_target[1], m_target[2], m_target[3]);
}

void FDC::EndReadOp(uint8_t extraSt1) {
  EndTransfer(extraSt1);
  if (LogOn(2)) Log("Ended disk sector read op.");
}

void FDC::EndWriteOp(uint8_t extraSt1) {
  EndTransfer(extraSt1);
  if (LogOn(2)) Log("Ended disk data write op.");
}

void FDC::EndReadTrackOp(uint8_t extraSt1) {
  FloppyDrive& drive = SelectedDrive();
  drive.interruptPending = 0;
  drive.state = FloppyDriveState::Idle;
  m_expectedInputBytes = 0;
  const uint8_t t = TerminationCode(m_st0, m_st1, m_st2);
  m_st1 |= extraSt1;
  if (!(t & 0x08)) m_target[2] = m_sectorCounter;
  m_st0 = TerminationCode(t, m_st1, m_st2);
  SetStandardResult(m_st0, m_st1, m_st2, m_target[0], m_target[1], m_target[2], m_target[3]);
  if (LogOn(2)) Log("Ended disk read a track op.");
}

void FDC::EndFormatOp() {
  FloppyDrive& drive = SelectedDrive();
  drive.interruptPending = 0;
  drive.state = FloppyDriveState::Idle;
  m_st0 = TerminationCode(m_st0, m_st1, m_st2);
  m_expectedInputBytes = 0;
  m_target[0] = static_cast<uint8_t>(m_sectorCounter + 1);
  m_target[2] = m_commandBytes[3];
  m_target[3] = m_commandBytes[2];
  SetStandardResult(m_st0, m_st1, m_st2, m_target[0], m_target[1], m_target[2], m_target[3]);
  if (LogOn(2)) Log("Ended format track op.");
}
