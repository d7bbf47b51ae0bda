/*
 * Carries the disks and the tape of a decoded snapshot into the floppy controller and the host's
 * tape deck. Anything named by path goes through CheckLinkedMediaFile before it is handed on. A
 * disk failure is reported and returned, while most reasons for leaving out a tape are reported
 * and answered with ok.
 */
#include "core/snapshot/snapshot_media_apply.h"

#include <filesystem>
#include <memory>
#include <string>

#include "core/foundations/data_source.h"
#include "core/machine/machine_tape_deck.h"
#include "core/snapshot/formats/szx_storage_blocks.h"
#include "core/snapshot/snapshot_reader.h"
#include "core/storage/fdc.h"
#include "core/tape/tape_deck.h"

static_assert(kSZXMaxTapeImage == TapeDeck::kMaxImageSize,
              "an embedded tape inflates to no more than the deck reads from a file");

Status CheckLinkedMediaFile(const DataSource& source) {
  const std::filesystem::path& path = source.GetPath();
  if (path.empty()) return Status::not_found;
  std::error_code error;
  // The overload with an error code reports failure without throwing. It follows symbolic links,
  // so a link to a regular file passes as one.
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return Status::not_found;
  return std::filesystem::is_regular_file(status) ? Status::ok : Status::not_a_file;
}

Status InsertSnapshotDisk(FDC& fdc, const SnapshotDisk& disk, SnapshotReader& reader) {
  auto source = std::make_shared<DataSource>(disk.name);
  Status status = CheckLinkedMediaFile(*source);
  // The controller is given the source only after the path has proved to be a regular file.
  if (status == Status::ok) status = fdc.InsertDisk(disk.drive, source);
  if (status != Status::ok) {
    reader.Report(reader.GetFormatTag(), 2,
                  "  Error \"" + StatusToString(status) + "\" inserting disk image: " + disk.name);
  }
  return status;
}

Status ApplySnapshotTape(const SnapshotTape& tape, SnapshotReader& reader) {
  const std::string_view tag = reader.GetFormatTag();
  auto source = std::make_shared<DataSource>();
  if (tape.embedded) {
    // The stored extension goes into the made-up name, so "tzx" gives "embedded.tzx", which tells
    // the deck how to parse the bytes.
    source->SetNameAndData("embedded." + tape.extension, tape.bytes);
  } else {
    source->SetPath(std::filesystem::path(tape.path));
    const Status file = CheckLinkedMediaFile(*source);
    if (file == Status::not_found) {
      reader.Report(tag, 1, "The linked tape is not available: " + tape.path);
      // Answering ok matters here: ApplyImage passes this status on, and any other value would
      // make SnapshotReader::Apply stop before it finalises the machine.
      return Status::ok;
    }
    if (file != Status::ok) {
      reader.Report(tag, 1, "The linked tape is not a regular file: " + tape.path);
      return Status::ok;
    }
    reader.Report(tag, 0, "Linked tape present: " + tape.path);
  }

  MachineContext& context = reader.GetContext();
  // The host plays a recording only once its first snapshot has loaded.
  if (context.IsPlayingInputRecording() || reader.IsWithinRecording()) {
    reader.Report(tag, 1, "Ignoring tape image within the .RZX file: " + source->GetDisplayPath());
    return Status::ok;
  }
  MachineTapeDeck* deck = context.GetTapeDeck();
  if (deck == nullptr) {
    reader.Report(tag, 1, "There is no tape deck for the tape: " + source->GetDisplayPath());
    return Status::ok;
  }
  const Status inserted = deck->InsertTape(source);
  if (inserted != Status::ok) {
    reader.Report(tag, 1, "Unable to insert tape: " + std::to_string(static_cast<int>(inserted)));
    return inserted;
  }
  // The stored position refers to this tape's blocks, so the move has to follow a successful
  // insertion.
  deck->MoveToBlock(tape.currentBlock);
  return Status::ok;
}
