// The +3's side of snapshot images: its floppy drives, the disks in them
// and the disk motor.

#include "core/models/spectrum/speccy_plus3.h"
#include "core/machine/observer.h"
#include "core/snapshot/snapshot_image.h"
#include "core/snapshot/snapshot_media_apply.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/storage/fdc.h"

void SpeccyPlus3::ConnectFloppyDrives(bool driveB) {
  if (!m_fdc) return;
  m_fdc->ConnectDrive(0, true);
  m_fdc->ConnectDrive(1, driveB && m_fdc->GetUnitCount() > 1);
}

Status SpeccyPlus3::ApplySnapshotImage(const SnapshotImage& image, SnapshotReader& reader) {
  const Status status = Speccy128::ApplySnapshotImage(image, reader);
  if (status != Status::ok || !m_fdc) return status;
  if (!image.floppyDrives && image.disks.empty()) return status;

  // The motor the file asks for; without a drive record, the one port 1FFD
  // has just set. The controller takes no disk while its motor runs, so the
  // disks go in first.
  const bool wasOn = m_fdc->IsMotorOn();
  const bool motor = image.floppyDrives ? image.floppyDrives->motorOn : wasOn;
  m_fdc->SetMotor(false);
  if (image.floppyDrives) ConnectFloppyDrives(image.floppyDrives->driveCount >= 2);
  for (const SnapshotDisk& disk : image.disks) {
    // A disk that does not go in is reported; the load goes on.
    (void)InsertSnapshotDisk(*m_fdc, disk, reader);
  }
  if (motor) {
    SetMotor(true);
  } else if (wasOn) {
    m_context.NotifyObservers(ToCode(ObserverEvent::FloppyMotor), 0);
  }
  return status;
}

Status SpeccyPlus3::CaptureSnapshotImage(SnapshotImage& image) const {
  const Status status = Speccy128::CaptureSnapshotImage(image);
  if (status != Status::ok || !m_fdc || !IsPlus3()) return status;
  SnapshotFloppyDrives drives;
  drives.driveCount = 0;
  drives.motorOn = m_fdc->IsMotorOn();
  for (uint8_t unit = 0; unit < m_fdc->GetUnitCount(); ++unit) {
    if (m_fdc->GetDrive(unit).connected) ++drives.driveCount;
  }
  image.floppyDrives = drives;
  for (uint8_t unit = 0; unit < 2 && unit < m_fdc->GetUnitCount(); ++unit) {
    const FloppyDrive& drive = m_fdc->GetDrive(unit);
    if (!drive.connected || !drive.disk.inserted || !drive.disk.source) continue;
    const std::string& name = drive.disk.source->GetDisplayPath();
    if (!name.empty()) image.disks.push_back(SnapshotDisk{unit, name});
  }
  return status;
}
