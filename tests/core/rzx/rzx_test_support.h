#pragma once

// Building RZX files by hand for the reader's tests, and a 48K host whose
// machine runs a small port-reading loop.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../host/host_fixture.h"
#include "core/foundations/compression.h"
#include "core/foundations/data_source.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/rzx/rzx_frames.h"
#include "core/rzx/rzx_generator.h"
#include "core/snapshot/snapshot_factory.h"
#include "core/z80/z80.h"
#include "test_support.h"

namespace rzxtest {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

inline Bytes Header() { return {'R', 'Z', 'X', '!', 0, 13, 0, 0, 0, 0}; }

inline Bytes CreatorBlock(const std::string& name, uint16_t major = 1, uint16_t minor = 0,
                          const std::string& custom = "") {
  Bytes b{0x10};
  Put32(b, static_cast<uint32_t>(29 + custom.size()));
  for (size_t i = 0; i < 20; ++i) b.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  Put16(b, major);
  Put16(b, minor);
  b.insert(b.end(), custom.begin(), custom.end());
  return b;
}

inline Bytes SnapshotBlock(const std::string& ext, const Bytes& snapshot, bool compress) {
  Bytes data = snapshot;
  bool packed = false;
  if (compress) {
    Bytes out;
    packed = utils::ZlibDeflate(out, snapshot.data(), snapshot.size(), 9);
    if (packed) data = out;
  }
  Bytes b{0x30};
  Put32(b, static_cast<uint32_t>(17 + data.size()));
  Put32(b, packed ? 2u : 0u);
  for (size_t i = 0; i < 4; ++i) b.push_back(i < ext.size() ? static_cast<uint8_t>(ext[i]) : 0);
  Put32(b, static_cast<uint32_t>(snapshot.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

inline Bytes ExternalSnapshotBlock(const std::string& name) {
  Bytes b{0x30};
  Put32(b, static_cast<uint32_t>(17 + 4 + name.size() + 1));
  Put32(b, 1);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);  // checksum
  b.insert(b.end(), name.begin(), name.end());
  b.push_back(0);
  return b;
}

// An input recording block; frames encoded with repeats when asked.
inline Bytes InputBlock(const RZXFrameList& frames, bool compress = false, bool repeats = false,
                        int64_t declared = -1, uint32_t startTStates = 0) {
  Bytes data;
  const bool packed = RZXFrames::Serialise(frames, data, compress, repeats);
  Bytes b{0x80};
  Put32(b, static_cast<uint32_t>(18 + data.size()));
  Put32(b, declared < 0 ? static_cast<uint32_t>(frames.size()) : static_cast<uint32_t>(declared));
  b.push_back(0);
  Put32(b, startTStates);
  Put32(b, packed ? 2u : 0u);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The loop the test machine runs with interrupts off, from 0x8000:
//   IN A,(0xFE); LD (HL),A; INC HL; JR loop
// four fetches and one port read an iteration, every value stored from HL.
inline constexpr uint16_t kLoop = 0x8000;
inline constexpr uint16_t kStore = 0x9000;
inline constexpr uint16_t kFetchesPerRead = 4;

inline void SetUpLoop(Machine& m) {
  const uint8_t program[] = {0xDB, 0xFE, 0x77, 0x23, 0x18, 0xFA};
  for (size_t i = 0; i < sizeof program; ++i) m.WriteByte(static_cast<uint16_t>(kLoop + i), program[i]);
  velvz80::Z80& z = m.GetZ80();
  z.PC = kLoop;
  z.HL.W = kStore;
  z.SP = 0xFF00;
  z.IFF1 = z.IFF2 = 0;
  z.Halted = false;
  z.TStates = 0;
}

// The host's machine as SZX bytes.
inline Bytes CaptureSZX(MachineHost& host) {
  std::unique_ptr<SnapshotWriter> w = SnapshotWriterFactory::Create(host, FileType::szx);
  EXPECT_NE(w, nullptr);
  EXPECT_EQ(w->Write(), Status::ok);
  return w->ConcatenateBlocks();
}

// Frames of the loop: each with `reads` port reads of the given values.
inline RZXFrame LoopFrame(const Bytes& values) {
  RZXFrame f;
  f.inValues = values;
  f.fetchCount = static_cast<uint16_t>(values.size() * kFetchesPerRead);
  return f;
}

// Runs the host's frames until the recording stops playing (at most n).
inline int PlayOut(MachineHost& host, int n = 1000) {
  int frames = 0;
  while (host.Media().IsPlayingRecording() && frames < n) {
    host.UpdateNow();
    ++frames;
  }
  return frames;
}

// Records `frames` frames of the host's running machine and writes them the
// way a recorder with automatic checkpoints does: the snapshot the recording
// starts from, the first `split` frames as one input recording block, then a
// snapshot of the machine as frame `split` ended (before the interrupt that
// starts the next frame) and the remaining frames as a second block.
// `beforeFrame` runs ahead of every frame with its number. Empty when
// something failed.
template <typename BeforeFrame>
Bytes RecordWithCheckpoint(MachineHost& host, uint32_t frames, uint32_t split,
                           BeforeFrame beforeFrame) {
  RZXGenerator& generator = host.Recording().GetRZXGenerator();
  if (generator.StartNewRecording() != Status::ok) return {};
  Bytes checkpoint;
  uint64_t cut = 0;
  uint32_t checkpointTStates = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    beforeFrame(i);
    host.UpdateNow();
    if (i + 1 == split) {
      // Between two ticks the frame has run whole and its interrupt is
      // still to come.
      checkpoint = CaptureSZX(host);
      cut = generator.GetFrameCount();
      checkpointTStates = host.GetMachine()->GetZ80().TStates;
    }
  }
  if (generator.StopRecording() != Status::ok || checkpoint.empty()) return {};
  RZXFrameList all;
  Bytes base;
  for (const RZXPart& part : generator.GetParts()) {
    if (part.type == RZXPartType::InputFrames) {
      all.insert(all.end(), part.frames.begin(), part.frames.end());
    } else if (base.empty()) {
      base = part.snapshot->GetData();
    }
  }
  if (base.empty() || cut == 0 || cut >= all.size()) return {};
  const auto middle = all.begin() + static_cast<std::ptrdiff_t>(cut);
  const RZXFrameList first(all.begin(), middle);
  const RZXFrameList second(middle, all.end());
  return Join({Header(), CreatorBlock("Other Recorder 1.5"), SnapshotBlock("szx", base, true),
               InputBlock(first, true, true), SnapshotBlock("szx", checkpoint, true),
               InputBlock(second, true, true, -1, checkpointTStates)});
}

}  // namespace rzxtest
