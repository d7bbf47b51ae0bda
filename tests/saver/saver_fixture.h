#pragma once

// A headless saver in the test process: hermetic "Scripts" and "Snapshots"
// folders below $VELVANE_BASE, a fresh database per test, packages written
// by the tests, and the rendered picture read back.

#include <gtest/gtest.h>
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "captured_log.h"
#include "core/database/config.h"
#include "platform/folders.h"
#include "saver_options.h"
#include "test_support.h"
#include "velvane.h"

namespace savertest {

namespace fs = std::filesystem;

// Writes a ZIP archive with the given members (name, bytes) in order.
bool MakeZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& members);

// A 48K snapshot (".z80") whose screen holds a fixed pseudo-random pattern
// and whose program sets the border to `border` and then loops with
// interrupts off, made by the core's own snapshot writer.
fs::path Make48KSnapshot(const fs::path& path, uint8_t border);

class SaverFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  fs::path Base() const { return m_base; }
  fs::path Scripts() const { return m_base / "Scripts"; }
  fs::path Snapshots() const { return m_base / "Snapshots"; }
  void WritePackage(const std::string& name, const std::string& text);

  // Builds the saver (settings, list, playlist, display) in the mode; the
  // playlist is ordered again with the order given (0 list order, 1 random).
  CVelvane& Start(SaverMode mode = SaverMode::FullScreen, int32_t playMode = 0,
                  int32_t width = 704, int32_t height = 592);
  void Steps(int n);
  void Stop();
  // The last rendered picture, ARGB, row by row.
  std::vector<uint32_t> Picture(int& width, int& height);

  std::unique_ptr<CVelvane> app;
  std::unique_ptr<velvtest::LogCapture> log;

 private:
  fs::path m_base;
  uint64_t m_stderrLog = 0;
};

}  // namespace savertest
