#pragma once

// The list of blocks a tape is made of, and the one way into it: AddBlock,
// which checks the structure of TZX groups and loops as blocks arrive and the
// checksum of Spectrum and Jupiter Ace TAP blocks. The tape readers append to
// it; the deck owns one for the tape it holds.
//
// A reader can be given a fresh list, so that a whole image is parsed (and
// refused when damaged) before the tape in the deck is touched.

#include <any>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/status.h"
#include "core/tape/cassette_block.h"

// Where tape findings go besides the log: the host's load notes, which a file
// preview shows. Implemented by the host side.
class TapeLoadNotes {
 public:
  virtual ~TapeLoadNotes() = default;
  virtual void AddLoadNote(const std::string& text) = 0;
};

// Load notes kept in a list (file previews and tests).
class TapeLoadNoteList : public TapeLoadNotes {
 public:
  void AddLoadNote(const std::string& text) override { notes.push_back(text); }
  std::vector<std::string> notes;
};

class TapeBlockList {
 public:
  // The tag of the list's own lines (and of the CSW decoder's).
  static constexpr const char* kTag = "[CASS] ";
  // The most blocks a tape may have, far more than any real tape: a file of
  // tiny blocks costs memory per block, not per byte, and is refused beyond
  // this rather than taking gigabytes.
  static constexpr std::size_t kMaxBlocks = std::size_t{1} << 18;

  TapeBlockList() = default;
  explicit TapeBlockList(TapeLoadNotes* notes) : m_notes(notes) {}

  // Appends a block: ok, or malformed when the block breaks the group/loop
  // structure or the list already holds kMaxBlocks blocks (it is then
  // dropped and the list stays as it was). A group end takes a copy of its
  // group start's payload in place of the one given.
  Status AddBlock(CassetteBlockType kind, uint64_t imageOffset, uint64_t imageLength,
                  std::any payload);
  // Flags the last block and warns when the stored checksum byte is not the
  // XOR of the bytes before it. Blocks of fewer than 3 bytes are not checked.
  void VerifyBlockChecksum(CassetteBlockType kind, const std::vector<uint8_t>& bytes);

  const std::vector<CassetteBlock>& Blocks() const { return m_blocks; }
  std::vector<CassetteBlock>& Blocks() { return m_blocks; }
  const CassetteBlock& operator[](std::size_t i) const { return m_blocks[i]; }
  std::size_t Size() const { return m_blocks.size(); }
  bool Empty() const { return m_blocks.empty(); }

  // Empties the list and the structure state; the load notes stay attached.
  void Clear();

  // The index of the block last appended (later: the block in play).
  uint64_t currentBlock = 0;
  // While a loop is open: the index after its loop start block.
  std::optional<uint64_t> loopStartBlock;
  // While a group is open: the index of its group start block.
  std::optional<uint64_t> groupStartBlock;
  // The bytes that compressed recordings of this tape have inflated to so
  // far; their total is bounded, not only each one's.
  uint64_t inflatedBytes = 0;

  TapeLoadNotes* GetLoadNotes() const { return m_notes; }
  void SetLoadNotes(TapeLoadNotes* notes) { m_notes = notes; }

  // Gives the text to the load notes (unless toNotes is false), then logs it
  // after the tag at the severity (0 notice, 1 warning, 2 failure).
  void Report(const char* tag, int32_t severity, const std::string& text,
              bool toNotes = true) const;

 private:
  std::vector<CassetteBlock> m_blocks;
  TapeLoadNotes* m_notes = nullptr;
};
