#pragma once

// The SZX blocks of storage media: "+3" (the +3's drives and their motor),
// "DSK" (the disk in drive A or B, linked by name) and "TAPE" (the host's
// tape, embedded or linked). Reading fills the media fields of a snapshot
// image and reports behind the reader's tag; the machine and the reader
// apply them (snapshot_media_apply.h).

#include <cstdint>
#include <vector>

#include "core/foundations/status.h"
#include "core/snapshot/snapshot_image.h"
#include "core/snapshot/formats/szx_blocks.h"

// The largest tape image an embedded tape may inflate to: what the tape
// deck reads from a file.
inline constexpr uint64_t kSZXMaxTapeImage = 33554432;

// Reads a "+3", "DSK" or "TAPE" block: `block` points at its header and
// holds `bodySize` body bytes, at least the block's minimum. ok, or
// malformed for a data length past the body, or the inflater's status for
// an embedded tape that does not inflate. A "DSK" block naming a drive other
// than A or B is reported and ignored.
Status ReadSZXStorageBlock(SZXBlockId index, const uint8_t* block, uint64_t bodySize,
                           SnapshotImage& image, SnapshotDecodeListener& listener);

// The "+3" block: the number of connected drives and the motor.
std::vector<uint8_t> EncodeSZXPlus3(const SnapshotFloppyDrives& drives);
// A "DSK" block linking the disk by name (flags 0, no NUL).
std::vector<uint8_t> EncodeSZXDisk(const SnapshotDisk& disk);
// The "TAPE" block of a tape: linked by path, or embedded (deflated when
// `compress` is set and that makes it smaller).
std::vector<uint8_t> EncodeSZXTape(const SnapshotTape& tape, bool compress);
