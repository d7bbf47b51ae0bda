#pragma once

// The rig of the options tests: the real main window of a 48K, opened once
// for a suite and closed after it, a guard that fails a test on any message
// box it did not expect, and the dialog opened on a page over that window.

#include <memory>

#include <gtest/gtest.h>

#include "../gui_fixture.h"
#include "core/foundations/enums.h"
#include "host_access.h"
#include "main_win.h"
#include "options/options_dialog.h"
#include "startup_options.h"

namespace guitest {

class OptionsWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    s_window = OpenMainWindow(options);
  }
  static void TearDownTestSuite() {
    CloseMainWindow(s_window);
    s_window = nullptr;
  }
  void SetUp() override {
    // A box no test expects fails the test instead of waiting for a user.
    m_noBoxes = std::make_unique<DialogScript>();
    ASSERT_NE(s_window, nullptr);
  }
  void TearDown() override { m_noBoxes.reset(); }

  // The dialog over the window, on the page given (as the menus open it).
  static std::unique_ptr<Options> Open(unsigned page) {
    return std::make_unique<Options>(s_window, page, s_window->Host());
  }
  static HostHandle Host() { return s_window->Host(); }
  // Makes the window's machine a 48K again when a test left another.
  static void Keep48K() {
    if (s_window == nullptr) return;
    if (Held(s_window).Host().GetModel() != Model::spectrum_48k) s_window->SelectMachine(1);
  }

  inline static MainWin* s_window = nullptr;
  std::unique_ptr<DialogScript> m_noBoxes;
};

}  // namespace guitest
