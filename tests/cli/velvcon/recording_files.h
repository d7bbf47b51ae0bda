#pragma once

// Input recordings for the console program's playback tests: one made by the
// core's recorder on a 48K that runs its ROM, one made through a script as a
// user makes one, one built by hand that loses sync in its second frame, and
// a file that is no recording at all.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../../core/rzx/rzx_test_support.h"
#include "core/database/config.h"
#include "core/rzx/rzx_generator.h"
#include "run_velvcon.h"

namespace velvcontest {

// Records `frames` frames of a started `model` through a script, in `dir`:
// stopped between two frames (the next frame's interrupt not yet taken) or,
// with `withinFrame`, at a breakpoint in a loop that the script puts in
// memory and runs, the interrupts of the ROM going on. The machine as the
// recording stopped is saved to recorded.szx, the recording to r.rzx.
inline Run RecordThroughScript(const std::filesystem::path& dir, const std::string& model,
                               bool withinFrame, int frames) {
  std::string script = std::string(kLuaPacing) + "if not ready() then error('the ROM is not ready') end\n";
  if (withinFrame) {
    // 30000: ld hl,0 / inc hl / ld (30100),hl / ld a,h / and 8 / jr z,30003 /
    // nop / jr 30000: the NOP comes round every 2048 counts.
    script +=
        "local loop = {0x21,0,0, 0x23, 0x22,0x94,0x75, 0x7C, 0xE6,0x08, 0x28,0xF7, 0x00, 0x18,0xF1}\n"
        "for i, b in ipairs(loop) do velv.poke(29999 + i, b) end\n"
        "velv.set_z80_register('pc', 30000)\n";
  }
  script += "velv.start_recording_rzx()\nframes(" + std::to_string(frames) + ")\n";
  if (withinFrame) {
    script +=
        "velv.add_breakpoint{address = 30012}\n"
        "while not velv.is_paused() do velv.sleep(0) end\n";
  }
  script +=
      "if not velv.stop_recording_rzx() then error('nothing was recorded') end\n"
      "if velv.save('recorded.szx') ~= 0 then error('recorded.szx not saved') end\n"
      "if velv.save_rzx_recording('r.rzx') ~= 0 then error('r.rzx not saved') end\n";
  return RunVelvcon({"--machine", model, "--postscript", script}, dir);
}


// A recording whose second frame lets the program read one port value more
// than the frame holds.
inline bool MakeLostSyncRecording(const std::filesystem::path& path) {
  using namespace rzxtest;
  hosttest::LocateRoms();
  Config::Get().SetDefaults();
  MachineHost host;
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

// A recording whose input recording block holds no frame (packed or not);
// with `thenFrames`, a block of four frames follows it.
inline bool MakeFramelessRecording(const std::filesystem::path& path, bool packed,
                                   bool thenFrames) {
  using namespace rzxtest;
  hosttest::LocateRoms();
  Config::Get().SetDefaults();
  MachineHost host;
  Machine* machine = host.CreateMachine(Model::spectrum_48k);
  if (!machine) return false;
  SetUpLoop(*machine);
  const Bytes szx = CaptureSZX(host);
  Bytes file = Join({Header(), CreatorBlock("Hand Made 1.0"), SnapshotBlock("szx", szx, true),
                     InputBlock({}, packed)});
  if (thenFrames) {
    const Bytes more = InputBlock({LoopFrame({1}), LoopFrame({2}), LoopFrame({3}), LoopFrame({4})});
    file.insert(file.end(), more.begin(), more.end());
  }
  velvtest::WriteFileBytes(path, file);
  return true;
}

// A 48K that has a line typed into it while it is recorded, written the way
// a recorder with automatic checkpoints writes it: a second snapshot and
// input recording block after `split` frames. The screen as the recording
// ended goes to `screen`.
inline bool MakeCheckpointedRecording(const std::filesystem::path& path, uint32_t frames,
                                      uint32_t split, std::vector<uint8_t>& screen) {
  hosttest::LocateRoms();
  Config::Get().SetDefaults();
  Config::Get().RZXAutoRollbacks = false;
  MachineHost host;
  Machine* machine = host.CreateMachine(Model::spectrum_48k);
  if (!machine) return false;
  host.SetPaused(false);
  for (int i = 0; i < 80; ++i) host.UpdateNow();  // the ROM's start-up
  // The typing runs on over the block boundary.
  const uint32_t typeAt = split > 20 ? split - 20 : 0;
  const rzxtest::Bytes file = rzxtest::RecordWithCheckpoint(host, frames, split, [&](uint32_t i) {
    if (i == typeAt) IgnoreStatus(host.GetMachine()->Spooler().QueueKeyboardAssist("PRINT 1234567890", false),
                                  "the editor shows whether it was typed");
  });
  Config::Get().SetDefaults();
  if (file.empty()) return false;
  // The line stands in the editor: PRINT, the digits and the end marker.
  Machine& m = *host.GetMachine();
  const uint16_t eLine = static_cast<uint16_t>(m.ReadByte(23641) | (m.ReadByte(23642) << 8));
  const std::string typed = "\xF5" "1234567890\r";
  for (size_t i = 0; i < typed.size(); ++i) {
    if (m.ReadByte(static_cast<uint16_t>(eLine + i)) != static_cast<uint8_t>(typed[i])) return false;
  }
  screen.clear();
  for (uint16_t a = 0x4000; a < 0x4000 + 6912; ++a) screen.push_back(host.GetMachine()->ReadByte(a));
  velvtest::WriteFileBytes(path, file);
  return true;
}

// Records `frames` frames of a running 48K and, unless `end` is empty, saves
// the machine as the recording ends to `end`; false when something failed.
inline bool MakeRecordingAndItsEnd(const std::filesystem::path& path, uint32_t frames,
                                   const std::filesystem::path& end) {
  hosttest::LocateRoms();
  Config::Get().SetDefaults();
  Config::Get().RZXAutoRollbacks = false;
  MachineHost host;
  if (!host.CreateMachine(Model::spectrum_48k)) return false;
  host.SetPaused(false);
  for (int i = 0; i < 30; ++i) host.UpdateNow();
  RZXGenerator& generator = host.Recording().GetRZXGenerator();
  if (generator.StartRecording() != Status::ok) return false;
  for (uint32_t i = 0; i < frames; ++i) host.UpdateNow();
  if (generator.StopRecording() != Status::ok) return false;
  const bool written = generator.WriteFile(path.string()) == Status::ok &&
                       (end.empty() || host.SaveFile(end, false) == Status::ok);
  Config::Get().SetDefaults();
  return written;
}

// Records `frames` frames of a running 48K; false when something failed.
inline bool MakeRecording(const std::filesystem::path& path, uint32_t frames) {
  return MakeRecordingAndItsEnd(path, frames, {});
}

// The frames the input recording blocks of an RZX file say they hold.
inline uint64_t RecordedFrames(const std::filesystem::path& file) { return velvtest::RecordedRZXFrames(file); }

inline void MakeBrokenRecording(const std::filesystem::path& path) {
  velvtest::WriteFileText(path, "RZX!\x00\x0d this is not a recording");
}

}  // namespace velvcontest
