/*
 * Checks in the test process itself how queued user messages are printed and when the frame limit
 * is reported. Both tests share the one options object behind GetConsoleOptions(), so they reset
 * it before use and again at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "console_options.h"
#include "console_output.h"
#include "console_session.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"

namespace {

TEST(ConsoleSession, QuietKeepsOnlyWarningsAndErrors) {
  MachineHost host;
  GetConsoleOptions() = ConsoleOptions{};
  GetConsoleOptions().quiet = true;
  console::SetColoursEnabled(true);
  host.AddMessageForUser("just so you know", MessageStyle::info, 0);
  host.AddMessageForUser("Recording playback successful: x.rzx", MessageStyle::success, 0);
  host.AddMessageForUser("mind this", MessageStyle::warning, 0);
  host.AddMessageForUser("it broke\nbadly", MessageStyle::error, 0);
  testing::internal::CaptureStdout();
  ShowMessagesForUser(host);
  std::string out = testing::internal::GetCapturedStdout();
  console::SetColoursEnabled(false);
  // The colour code comes once per message and its reset after the last newline, but the prefix is
  // repeated on both lines of the error.
  EXPECT_EQ(out, "\x1b[95m[USER] mind this\n\x1b[0m\x1b[91m[USER] it broke\n[USER] badly\n\x1b[0m");
  MessageForUser left;
  // The info and success messages must leave the queue too, though they were not printed.
  EXPECT_FALSE(host.PopMessageForUser(left));
  GetConsoleOptions() = ConsoleOptions{};
}

TEST(ConsoleSession, TimeoutCountsTheHostsFrames) {
  MachineHost host;
  ConsoleOptions& options = GetConsoleOptions();
  options = ConsoleOptions{};
  EXPECT_FALSE(CheckTimeout(host));  // no limit
  options.timeoutFrames = 500;
  // A paused Spectrum only blinks FLASH: every due tick counts as a frame.
  ASSERT_NE(host.CreateMachine(Model::spectrum_48k), nullptr);
  host.SetPaused(true);
  int64_t now = 0;
  // The clock carries on between calls, so going from 499 to 500 takes one more period; the bound
  // of 1000 ends a count that stalls.
  const auto tickUntil = [&](uint64_t frames) {
    for (int i = 0; i < 1000 && host.GetFrameCount() < frames; ++i) {
      host.Update(now += MachineHost::FramePeriodNanoseconds());
    }
    ASSERT_EQ(host.GetFrameCount(), frames);
  };
  tickUntil(499);
  EXPECT_FALSE(CheckTimeout(host));
  tickUntil(500);
  // Capture is switched on before the move; afterwards the handle is the way to the text, read
  // before the emitter is removed.
  auto capture = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"CLI"});
  capture->SetCapture(true);
  const uint64_t handle = VelvyLog::Get().AddEmitter(std::move(capture));
  EXPECT_TRUE(CheckTimeout(host));
  auto lines = VelvyLog::Get().GetCapturedText(handle, false, true, true);
  VelvyLog::Get().RemoveEmitter(handle);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[CLI ] Abandoning operation having reached timeout value of 500 frames");
  options = ConsoleOptions{};
}

}  // namespace
