// Cost per emulated frame of the host's sound and picture recordings:
//
//  mix          MachineHost::MixAudioFrame of a 48K, nothing recording.
//  mix+wav      the same with a WAV recording (the 2 MiB writes included).
//  mp4          an MP4 recording with border at the default bit rate through
//               VideoRecorder: rendering, scaling, both encoders, muxing and
//               the completion of the file, spread over the frames.
//  preset <p>   the same work straight through the platform's writer with
//               each libx264 preset, to show what the default buys.
//
// The machine runs its frames outside the timed parts: a booted 48K whose
// screen changes every frame (a moving pattern, as a game's
// would), so the encoder has work in every picture.
//
// Prints microseconds per frame and the CPU model. One encoder thread: the
// recording shares the emulation's core.
// Usage: bench_media_recording [frames]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/host/video_recorder.h"
#include "core/machine/display_render.h"
#include "core/models/spectrum/speccy48.h"
#include "platform/folders.h"
#include "platform/mp4_writer.h"

#include "bench_support.h"

namespace {

using bench::SharedFolder;
using bench::CpuModel;

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void Report(const std::string& what, int frames, double micros) {
  std::printf("%-22s %8.1f us/frame  (%d frames)\n", what.c_str(), micros / frames, frames);
}

// Moves the picture on: a pattern scrolling through the bitmap and
// attributes cycling in a band.
void ChangeScreen(Machine& m, int frame) {
  for (uint16_t a = 0; a < 6144; a += 3) {
    m.WriteByte(static_cast<uint16_t>(0x4000 + a), static_cast<uint8_t>((a >> 5) + frame * 3));
  }
  for (uint16_t a = 0; a < 256; ++a) {
    m.WriteByte(static_cast<uint16_t>(0x5800 + 256 + a), static_cast<uint8_t>((a + frame) & 0x3F));
  }
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const int frames = argc > 1 ? std::atoi(argv[1]) : 1500;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s [frames]\n", argv[0]);
    return 2;
  }
  std::printf("CPU: %s\n", CpuModel().c_str());

  // A private base folder whose Roms are the shared ROMs, and private
  // settings.
  std::string templ = "/tmp/velvbench.XXXXXX";
  if (!mkdtemp(templ.data())) return 1;
  const fs::path root(templ);
  std::error_code ec;
  fs::create_directories(root / "home");
  bench::MakeRomBase(root / "base");
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "home").c_str(), 1);
  FoldersWin::Get().SetBaseFolder((root / "base").string(), AppMode::Development);
  Config::Get().SetDefaults();

  int rc = 0;
  {
    MachineHost host;
    Machine* m = host.CreateMachine(Model::spectrum_48k);
    if (m == nullptr) {
      std::fprintf(stderr, "cannot build a 48K (ROM under %s/roms?)\n", SharedFolder().c_str());
      return 1;
    }
    host.SetThrottle(false);
    host.SetPaused(false);
    for (int i = 0; i < 150; ++i) host.UpdateNow();

    // The mix alone and with a WAV recording; the frame's sound is the
    // machine's last (the mix does not depend on it).
    auto timeMix = [&host, frames]() {
      const auto start = Clock::now();
      for (int i = 0; i < frames; ++i) host.MixAudioFrame();
      return Micros(Clock::now() - start);
    };
    Report("mix", frames, timeMix());
    if (host.Recording().StartRecordingAudio(root / "bench.wav") != Status::ok) return 1;
    // Over 1189 frames a run includes at least one 2 MiB write.
    const int wavFrames = frames < 2400 ? 2400 : frames;
    {
      const auto start = Clock::now();
      for (int i = 0; i < wavFrames; ++i) host.MixAudioFrame();
      Report("mix+wav", wavFrames, Micros(Clock::now() - start));
    }
    if (host.Recording().StopRecordingAudio() != Status::ok) rc = 1;

    // MP4 through the recorder, the default preset.
    AVRecordingOptions options;
    options.path = root / "bench.mp4";
    options.includeBorder = true;
    VideoRecorder recorder;
    if (recorder.Begin(*m, options) != Status::ok) return 1;
    Clock::duration spent{};
    for (int i = 0; i < frames; ++i) {
      ChangeScreen(*m, i);
      host.UpdateNow();
      const auto start = Clock::now();
      if (recorder.AddVideoFrame(*m) < 0 || recorder.AddAudioFrame(host.GetAudioFrame()) < 0) {
        return 1;
      }
      recorder.CountFrame();
      spent += Clock::now() - start;
    }
    const auto start = Clock::now();
    if (recorder.Finish() != Status::ok) rc = 1;
    spent += Clock::now() - start;
    Report(std::string("mp4 (") + platform::Mp4WriterSettings::kDefaultX264Preset + ")", frames,
           Micros(spent));
    std::printf("  file: %ju bytes, %u bits per second asked\n",
                static_cast<uintmax_t>(fs::file_size(options.path)), options.videoBitsPerSecond);

    // The presets, same work through the writer.
    std::vector<uint8_t> picture;
    for (const char* preset : {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium"}) {
      platform::Mp4WriterSettings s;
      s.pathUTF8 = (root / (std::string(preset) + ".mp4")).string();
      DisplayPictureSize(m->GetDisplay(), true, s.sourceWidth, s.sourceHeight);
      s.videoBitsPerSecond = options.videoBitsPerSecond;
      s.audioBitsPerSecond = options.aacAverageBytesPerSecond * 8;
      std::copy(display_render::kPaletteRGB.begin(), display_render::kPaletteRGB.end(),
                s.paletteRGB.begin());
      s.x264Preset = preset;
      platform::Mp4Writer writer;
      std::string error;
      if (writer.Open(s, error) < 0) {
        std::fprintf(stderr, "%s: %s\n", preset, error.c_str());
        return 1;
      }
      Clock::duration used{};
      for (int i = 0; i < frames; ++i) {
        ChangeScreen(*m, i);
        host.UpdateNow();
        const auto t = Clock::now();
        uint32_t w = 0, h = 0;
        RenderDisplayToIndexed(m->GetDisplay(), picture, true, false, w, h);
        if (writer.WriteVideoFrame(picture.data(), error) < 0 ||
            writer.WriteAudio(host.GetAudioFrame().data(), host.GetAudioFrame().size(), error) < 0) {
          std::fprintf(stderr, "%s: %s\n", preset, error.c_str());
          return 1;
        }
        used += Clock::now() - t;
      }
      const auto t = Clock::now();
      if (writer.Finish(error) < 0) rc = 1;
      used += Clock::now() - t;
      Report(std::string("preset ") + preset, frames, Micros(used));
    }
  }
  fs::remove_all(root, ec);
  return rc;
}
