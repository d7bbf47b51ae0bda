#pragma once

// Putting the storage media of a snapshot image into the machine and the
// host: the disks into the floppy controller and the tape into the host's
// deck. Messages go out behind the reader's format tag.
//
// Media named inside a snapshot file are opened only when they are regular
// files (for an archive member: when the archive is one), so that a crafted
// file cannot make the program read a device or wait on a pipe.

#include "core/foundations/data_source.h"
#include "core/foundations/status.h"
#include "core/snapshot/snapshot_media.h"

class FDC;
class SnapshotReader;

// ok when the source's file (an archive member's archive) is a regular
// file; not_found when nothing is at its path, not_a_file for anything
// else (a folder, a device, a pipe).
Status CheckLinkedMediaFile(const DataSource& source);

// Inserts a disk named by a snapshot into its drive. A disk that cannot go
// in is reported (severity 2) and the drive stays as it was; the answer is
// the insertion's status.
Status InsertSnapshotDisk(FDC& fdc, const SnapshotDisk& disk, SnapshotReader& reader);

// Puts the tape into the host's deck and moves it to the stored block. A
// linked tape whose file is missing or is not a regular file is reported
// and skipped, as is every tape of a recording's snapshots (see
// SnapshotReader::SetWithinRecording) and while a recording plays back;
// otherwise a tape the deck refuses gives the deck's status.
Status ApplySnapshotTape(const SnapshotTape& tape, SnapshotReader& reader);
