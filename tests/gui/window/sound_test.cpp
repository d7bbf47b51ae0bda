// The sound output end to end through SDL's disk driver: a BEEP typed into
// the 48K comes out at its pitch, and a stalled emulation falls silent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "gui_fixture.h"
#include "machine_run_thread.h"
#include "platform/desktop/audio_stream.h"
#include "captured_log.h"
#include "test_support.h"

namespace {

using namespace guitest;

std::vector<int16_t> ReadSamples(const std::filesystem::path& path) {
  const auto bytes = velvtest::ReadFileBytes(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return samples;
}

TEST(SoundOutputTest, BeepPitchAndSilenceWhenStalled) {
  const auto file = velvtest::MakeTempDir("sound") / "out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  Config& config = Config::Get();
  config.EmulateBeeper = true;
  config.Muted = false;
  StartupOptions options;
  options.machine = Model::spectrum_48k;
  MainWin* w = OpenMainWindow(options);
  ASSERT_TRUE(WaitFor([w] { return w->GetAudioStream() != nullptr; }, 10));
  if (!w->GetAudioStream()->HasOutput()) {
    CloseMainWindow(w);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    GTEST_SKIP() << "SDL has no disk output here";
  }
  // Boot fully, then type the BEEP: one second of A (440 Hz).
  WaitFor([w] { return w->Host().GetStatus().frameCount > 150; }, 60);
  {
    HostGuard guard(*w->Runner());
    ASSERT_EQ(guard.Host().QueueKeyboardAssist(*guard.Host().GetMachine(), "BEEP 1,9", true),
              Status::ok);
  }
  // Three seconds of the machine's time (typing, then the second of tone),
  // however slowly a loaded test machine makes them.
  const uint64_t typed = w->Host().GetStatus().frameCount;
  WaitFor([w, typed] { return w->Host().GetStatus().frameCount > typed + 150; }, 60);
  Pump(300);
  // A stall: the thread holds, the output keeps playing what it has.
  w->Runner()->SetHold(true);
  Pump(600);
  const std::vector<int16_t> samples = ReadSamples(file);
  w->Runner()->SetHold(false);
  CloseMainWindow(w);
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  ASSERT_GT(samples.size(), 44100u);
  // The tone: the stretches in which the level keeps changing (a slow
  // build may leave gaps between frames); its pitch from the rising
  // crossings of the middle level within them.
  double toneSeconds = 0;
  int rising = 0;
  std::size_t start = 0, lastChange = 0;
  const auto closeStretch = [&](std::size_t end) {
    if (end - start < 441) return;
    double middle = 0;
    for (std::size_t i = start; i < end; ++i) middle += samples[i];
    middle /= static_cast<double>(end - start);
    toneSeconds += (end - start) / 44100.0;
    for (std::size_t i = start + 1; i < end; ++i) {
      rising += samples[i - 1] < middle && samples[i] >= middle;
    }
  };
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i] == samples[i - 1]) continue;
    if (i - lastChange > 200) {  // a flat stretch: no tone there
      closeStretch(lastChange);
      start = i;
    }
    lastChange = i;
  }
  closeStretch(lastChange);
  ASSERT_GT(toneSeconds, 0.1) << "tone length";
  EXPECT_NEAR(rising / toneSeconds, 440.0, 15.0);
  // The last 300 ms, during the stall, are silence (zeros), not a loop of
  // the last 100 ms.
  const std::size_t tail = 13230;
  for (std::size_t i = samples.size() - tail; i < samples.size(); ++i) {
    if (samples[i] != 0) {
      ADD_FAILURE() << "sound at " << (samples.size() - i) << " samples from the end";
      break;
    }
  }
}

// A sound device that does not open (SDL's disk driver writing under a
// regular file): the log says what happened, the system started and the
// output not opened, and not that the output was initialised.
TEST(SoundOutputTest, ADeviceThatDoesNotOpenIsLoggedAsSuch) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null/out.raw", 1);
  Config& config = Config::Get();
  config.EmulateBeeper = true;
  velvtest::LogCapture log;
  MainWin* w = OpenMainWindow(Options48());
  EXPECT_TRUE(WaitFor([w] { return w->GetAudioStream() != nullptr; }, 10));
  const bool output = w->GetAudioStream() != nullptr && w->GetAudioStream()->HasOutput();
  CloseMainWindow(w);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_FALSE(output);
  EXPECT_EQ(log.Count("initialised OK"), 0);
  EXPECT_EQ(log.Count("Sound output opened"), 0);
  EXPECT_EQ(log.Count("Sound system started (driver disk)"), 1);
  EXPECT_EQ(log.Count("Unable to open the sound output"), 1);
}

}  // namespace
