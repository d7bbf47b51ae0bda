#include "core/storage/fdc.h"

// A controller that answers as if idle; the command engine follows in its
// own change.

FDC::FDC(Machine& owner, uint8_t unitMask)
    : m_owner(owner), m_unitMask(unitMask & 3), m_unitCount(static_cast<uint8_t>((unitMask & 3) + 1)) {}

FDC::~FDC() {
  for (auto& drive : m_drives) {
    if (drive.connected) drive.disk.Clear();
  }
}

void FDC::Destroy(FDC* fdc) { delete fdc; }

uint8_t FDC::ReadMainStatusRegister() { return 0x80; }
uint8_t FDC::ReadDataRegister() { return 0xFF; }
void FDC::WriteDataRegister(uint8_t) {}
void FDC::SetMotor(bool on) { m_motorOn = on ? 1 : 0; }
void FDC::UpdateReadyState() {}
void FDC::OnFrameEnd(uint64_t) {}

void FDC::ConnectDrive(uint8_t unit, bool connect) {
  FloppyDrive& drive = GetDrive(unit);
  if (!connect) {
    const bool had = drive.disk.inserted;
    drive.disk.Clear();
    if (had) {
      drive.headPosition = 0;
      drive.sectorIndex = 0;
      drive.overIndexHole = true;
    }
  }
  drive.state = FloppyDriveState::Idle;
  drive.stepCount = 0;
  drive.interruptPending = drive.seekBusy = 0;
  drive.targetCylinder = drive.presentCylinder = drive.unitSt0 = drive.ready = 0;
  drive.lastStepTime = 0;
  drive.connected = connect ? 1 : 0;
}

Status FDC::CheckDiskAccess(uint8_t) const { return Status::not_implemented; }
Status FDC::IsImageInUse(uint8_t, const std::string&) const { return Status::ok; }
Status FDC::InsertDisk(uint8_t, std::shared_ptr<DataSource>) { return Status::not_implemented; }
Status FDC::EjectDisk(uint8_t unit) {
  if (unit > 3) return Status::bad_param;
  m_drives[unit].disk.Clear();
  return Status::ok;
}
Status FDC::SaveDisk(uint8_t) { return Status::not_implemented; }
Status FDC::CreateBlankDisk(uint8_t, bool, bool) { return Status::not_implemented; }
void FDC::DumpDrives(std::vector<std::string>& lines) const {
  for (const auto& drive : m_drives) {
    if (drive.connected) drive.GetStateText(lines);
  }
}
std::string FDC::GetCommandName(uint8_t) { return "INVALID"; }
