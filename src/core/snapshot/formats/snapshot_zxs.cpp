/*
 * Decodes a ZXS snapshot into the reader's image, then hands the embedded tape and disk images to
 * the machine. Decode only collects those images in m_media, and Parse inserts them once the base
 * class's Parse has succeeded. A deck or drive that refuses an image causes a severity 1 message,
 * while the snapshot still counts as loaded.
 */
#include "core/snapshot/formats/snapshot_zxs.h"

#include <utility>

#include "core/machine/machine.h"
#include "core/machine/machine_tape_deck.h"
#include "core/snapshot/snapshot_codec.h"
#include "core/storage/fdc.h"

SnapshotZXS::SnapshotZXS(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::zxs, std::move(source)) {
  m_formatTag = zxs::kReaderTag;
}

Status SnapshotZXS::Decode() {
  // Starting from empty media keeps images of an earlier decode from being inserted with this one.
  m_media = zxs::EmbeddedMedia{};
  return DecodeImage([this](const uint8_t* bytes, std::size_t length, SnapshotImage& image,
                            SnapshotDecodeListener& listener) {
    return zxs::Decode(bytes, length, image, m_media, listener);
  });
}

Status SnapshotZXS::Parse() {
  const Status status = SnapshotReader::Parse();
  if (status != Status::ok) return status;
  InsertMedia(m_media);
  // InsertMedia moves the vectors out but leaves their optionals engaged, so without this reset a
  // further insertion would take them for media again.
  m_media = zxs::EmbeddedMedia{};
  return Status::ok;
}

void SnapshotZXS::InsertMedia(zxs::EmbeddedMedia& media) {
  if (media.tape) {
    // Named so that the deck takes it as a TAP file.
    auto source = std::make_shared<DataSource>();
    source->SetName("embedded.tap");
    source->GetData() = std::move(*media.tape);
    MachineTapeDeck* deck = m_context.GetTapeDeck();
    const Status inserted =
        deck != nullptr ? deck->InsertTape(std::move(source)) : Status::hardware_not_present;
    if (inserted != Status::ok) {
      Report(zxs::kReaderTag, 1,
             "Unable to insert embedded tape image: " + StatusToString(inserted));
    }
  }

  Machine* machine = GetMachine();
  FDC* fdc = machine != nullptr ? machine->GetFloppyController() : nullptr;
  for (uint8_t unit = 0; unit < media.disks.size(); ++unit) {
    // Disk images for a machine without a floppy controller are dropped silently, whereas an
    // absent tape deck is reported.
    if (!media.disks[unit] || fdc == nullptr) continue;
    // Each drive's image has a name of its own: the controller refuses a
    // second disk under the name of one already in a drive.
    auto source = std::make_shared<DataSource>();
    source->SetName(unit == 0 ? "embedded.dsk" : "embedded1.dsk");
    source->GetData() = std::move(*media.disks[unit]);
    const Status inserted = fdc->InsertDisk(unit, std::move(source));
    if (inserted != Status::ok) {
      Report(zxs::kReaderTag, 1,
             "Unable to insert embedded disk image for dsk" + std::to_string(unit) + ": " +
                 StatusToString(inserted));
    }
  }
}

constinit const SnapshotCodec kSnapshotCodecZXS{ReadAs<SnapshotZXS>, nullptr, 0};
