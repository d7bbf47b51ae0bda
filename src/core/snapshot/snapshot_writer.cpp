/*
 * Collects a snapshot as a list of byte blocks and saves them to disk joined in the order they
 * were added. EncodeMachine is a separate step that captures the host's machine as an image and
 * has a format's encoder turn it into bytes; it adds nothing to the list, so its caller must pass
 * the result on, for instance through AppendBytes, before SaveToFile can write it.
 */
#include "core/snapshot/snapshot_writer.h"

#include <system_error>

#include "core/foundations/file_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/snapshot/snapshot_image.h"

// The tape setting is read from the host once, at construction.
SnapshotWriter::SnapshotWriter(MachineContext& context, FileType type)
    : SnapshotBase(context, type), m_embedTapeImages(context.GetSettings().EmbedSZXTapeImages) {}

SnapshotWriter::~SnapshotWriter() = default;

Machine* SnapshotWriter::GetMachine() const { return m_context.GetMachine(); }

// Without a machine, or when the capture fails, the encoder is not called and bytes stays
// untouched. The encoder's failure text goes to the log; the caller sees only the status.
Status SnapshotWriter::EncodeMachine(ImageEncoder encode, std::vector<uint8_t>& bytes) const {
  Machine* machine = GetMachine();
  SnapshotImage image;
  if (machine == nullptr || machine->CaptureSnapshotImage(image) != Status::ok) {
    return Status::unsupported;
  }
  std::string failure;
  const Status status = encode(image, bytes, failure);
  if (status != Status::ok && !failure.empty()) {
    VelvyLog::Get().Log(2, std::string(kTag) + failure);
  }
  return status;
}

// The block starts zero-filled, so bytes the caller does not set are saved as 0.
SnapshotWriter::Block& SnapshotWriter::AddBlock(std::size_t size) {
  return m_blocks.emplace_back(size, uint8_t{0});
}

// A null pointer or a size of 0 still adds a block, but an empty one that contributes nothing to
// the file.
void SnapshotWriter::AppendBytes(const uint8_t* bytes, std::size_t size) {
  Block& block = m_blocks.emplace_back();
  if (size > 0 && bytes != nullptr) block.assign(bytes, bytes + size);
}

std::size_t SnapshotWriter::GetTotalSize() const {
  std::size_t total = 0;
  for (const Block& block : m_blocks) total += block.size();
  return total;
}

std::vector<uint8_t> SnapshotWriter::ConcatenateBlocks() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(GetTotalSize());
  for (const Block& block : m_blocks) bytes.insert(bytes.end(), block.begin(), block.end());
  return bytes;
}

Status SnapshotWriter::SaveToFile(const std::filesystem::path& path) const {
  // Stops before the disk is touched, so an empty snapshot cannot replace an existing file.
  if (GetTotalSize() == 0) return Status::malformed;

  const std::vector<uint8_t> bytes = ConcatenateBlocks();
  const std::string quoted = "\"" + path.string() + "\"";
  // The bytes go to a new file that replaces the old one only once it is
  // complete, so a failed save never costs the user the file they had.
  const Status written = utils::WriteFileBytes(path, bytes, utils::ReplacementKind{"snapshot"});
  if (written != Status::ok) {
    std::error_code ec;
    // A bare file name has an empty parent path, which stands for the current folder. The check
    // only chooses the wording of the log line, and the error_code overloads keep it from
    // throwing.
    const std::filesystem::path folder =
        path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    const bool openable = std::filesystem::is_directory(folder, ec) &&
                          !std::filesystem::is_directory(path, ec);
    VelvyLog::Get().Log(2, std::string(kTag) +
                               (openable ? "Unable to write snapshot to: "
                                         : "Unable to open for writing: ") +
                               quoted + ": " + utils::LastWriteFailure());
    // A read-only file says so; every other failure is a failed save.
    return written == Status::read_only ? written : Status::error_saving_file;
  }
  VelvyLog::Get().Log(3, std::string(kTag) + "Successfully written snapshot to: " + quoted);
  return Status::ok;
}
