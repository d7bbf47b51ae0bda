#pragma once

// SnapshotWriter: encodes the host's current machine as the bytes of one
// snapshot file.
//
// The encoding is collected as an ordered list of byte blocks (a header, a
// memory bank, a chunk), so a format can append a fixed-size block and fill
// it in place without knowing the file's length first. The owner then writes
// the blocks to a file with SaveToFile or concatenates them in memory.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/status.h"
#include "core/snapshot/snapshot_base.h"

class Machine;
class SnapshotImage;

class SnapshotWriter : public SnapshotBase {
 public:
  using Block = std::vector<uint8_t>;

  // Copies the EmbedSZXTapeImages setting as it is now.
  SnapshotWriter(MachineContext& context, FileType type);
  ~SnapshotWriter() override;

  // Reads the host's machine and appends the whole file to the block list;
  // ok means the blocks hold a complete file. Used once per writer.
  virtual Status Write() = 0;

  // Appends a block of `size` zero bytes for the caller to fill in place.
  // The reference stays valid while the writer lives.
  Block& AddBlock(std::size_t size);
  // Appends a block holding a copy of the bytes (an empty block for 0).
  void AppendBytes(const uint8_t* bytes, std::size_t size);

  // Writes the blocks to the file, replacing it. malformed when there is
  // nothing to write (the file system is not touched); error_saving_file when
  // the file cannot be written, in which case a file that existed before is
  // left as it was and no partial file remains.
  Status SaveToFile(const std::filesystem::path& path) const;

  const std::list<Block>& GetBlocks() const { return m_blocks; }
  // The total of the blocks' sizes.
  std::size_t GetTotalSize() const;
  // The blocks concatenated in list order.
  std::vector<uint8_t> ConcatenateBlocks() const;

  const std::optional<bool>& GetCompressionOverride() const { return m_compressionOverride; }
  void SetCompressionOverride(std::optional<bool> compress) { m_compressionOverride = compress; }
  bool GetEmbedTapeImages() const { return m_embedTapeImages; }
  void SetEmbedTapeImages(bool embed) { m_embedTapeImages = embed; }

 protected:
  // The host's machine; null when there is none.
  Machine* GetMachine() const;

  // A codec's encoder: the file's bytes from the neutral image, or a status
  // and, where it has one, the reason to log.
  using ImageEncoder = Status (*)(const SnapshotImage& image, std::vector<uint8_t>& bytes,
                                  std::string& failure);
  // Captures the host's machine and encodes it: unsupported without a machine
  // or an image; the encoder's status (its reason logged) when it refuses.
  Status EncodeMachine(ImageEncoder encode, std::vector<uint8_t>& bytes) const;

  static constexpr const char* kTag = "[SNPW] ";

  std::list<Block> m_blocks;
  std::optional<bool> m_compressionOverride;
  bool m_embedTapeImages = true;
};
