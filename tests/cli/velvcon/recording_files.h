#pragma once

// Input recordings for the console program's playback tests: one made by the
// core's recorder on a 48K that runs its ROM, one built by hand that loses
// sync in its second frame, and a file that is no recording at all.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "../../core/rzx/rzx_test_support.h"
#include "core/database/config.h"
#include "core/rzx/rzx_generator.h"

namespace velvcontest {

// Records `frames` frames of a running 48K; false when something failed.
inline bool MakeRecording(const std::filesystem::path& path, uint32_t frames) {
  hosttest::LocateRoms();
  Config::Get().SetDefaults();
  Config::Get().RZXAutoRollbacks = false;
  MachineHost host(nullptr, nullptr);
  if (!host.CreateMachine(Model::spectrum_48k)) return false;
  host.SetPaused(false);
  for (int i = 0; i < 30; ++i) host.UpdateNow();
  RZXGenerator& generator = host.GetRZXGenerator();
  if (generator.StartRecording() != Status::ok) return false;
  for (uint32_t i = 0; i < frames; ++i) host.UpdateNow();
  if (generator.StopRecording() != Status::ok) return false;
  const bool written = generator.WriteFile(path.string()) == Status::ok;
  Config::Get().SetDefaults();
  return written;
}

// A recording whose second frame lets the program read one port value more
// than the frame holds.
inline bool MakeLostSyncRecording(const std::filesystem::path& path) {
  using namespace rzxtest;
  hosttest::LocateRoms();
  Config::Get().SetDefaults();
  MachineHost host(nullptr, nullptr);
  Machine* machine = host.CreateMachine(Model::spectrum_48k);
  if (!machine) return false;
  SetUpLoop(*machine);
  const Bytes szx = CaptureSZX(host);
  RZXFrame bad = LoopFrame({2, 3});
  bad.fetchCount = 3 * kFetchesPerRead;
  const RZXFrameList frames = {LoopFrame({1}), bad, LoopFrame({5}), LoopFrame({6})};
  const Bytes file = Join({Header(), CreatorBlock("Hand Made 1.0"), SnapshotBlock("szx", szx, true),
                           InputBlock(frames)});
  velvtest::WriteFileBytes(path, file);
  return true;
}

inline void MakeBrokenRecording(const std::filesystem::path& path) {
  velvtest::WriteFileText(path, "RZX!\x00\x0d this is not a recording");
}

}  // namespace velvcontest
