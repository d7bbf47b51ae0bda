#pragma once

// CVelvane: the screen saver's application object. It owns the machine
// host, the library, the script packages and their host, the text overlay,
// the keyboard record, the picture and the sound, and runs the single
// thread's loop: a frame step (playlist step, keyboard, one resume of the
// current script, one host tick with its sound) then a render step (picture,
// texts). The loop runs on the real clock in a window, or headless on a
// virtual clock of 20 ms a step, so that sleeps, play times and text expiry
// are exact.

#include <SDL.h>

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/database/trevix3.h"
#include "core/foundations/interrupt_flag.h"
#include "core/foundations/status.h"
#include "core/machine/keyboard_state.h"
#include "other_screens.h"
#include "saver_display.h"
#include "saver_options.h"
#include "screen_settings.h"
#include "screen_texture.h"
#include "script_manager.h"
#include "text_overlay.h"

class AudioStream;
class MachineHost;
class SoundDevice;

class CVelvane {
 public:
  static constexpr int64_t kVirtualStepNanoseconds = 20000000;

  explicit CVelvane(const SaverOptions& options);
  ~CVelvane();
  CVelvane(const CVelvane&) = delete;
  CVelvane& operator=(const CVelvane&) = delete;

  // The one application object (set by the constructor).
  static CVelvane& Get();
  static bool Exists();

  // Folders, database, settings, script list and playlist. False when the
  // base folder cannot be found.
  bool ReadSettings();
  // The display, the keyboard, the sound and the first machine.
  bool InitScene();
  void FrameMove();
  // Draws every display again when what it shows changed since the last
  // drawing (the picture, the texts, the background, the error text) or a
  // window was uncovered; else leaves the screens as they are.
  void Render();
  void FinalCleanup();

  // One pass of the loop: frame step, render step, and the virtual clock
  // moves on 20 ms.
  void Step() {
    FrameMove();
    Render();
    ++m_steps;
  }
  // The headless run: the steps, then the picture dumped; the exit status.
  int RunHeadless();
  // The windowed run until the saver ends; the exit status.
  int RunWindowed();
  // Asks the windowed loop to end (SIGTERM, window closed).
  void RequestQuit() { m_quit = true; }
  // SIGTERM and SIGINT end the windowed or headless loop at its next pass,
  // and a script that is running at its next instructions; a saver that has
  // not ended ten seconds later ends at once.
  static void InstallSignalHandlers();
  // Set (non-zero) once the saver has been asked to end.
  static const InterruptFlag* TerminationFlag();
  // A key press by SDL scancode: the hot key, game mode and what ends the
  // saver. True when the saver is to end.
  bool OnKeyDown(SDL_Scancode code);

  // ---- What the script functions and the packages use ----------------------
  SaverMode GetMode() const { return m_options.mode; }
  // Application time in seconds.
  double AppTime() const;
  // velv.GetTimer's clock in seconds.
  double GetTimerSeconds() const;
  uint32_t DrawRandom();
  TextOverlay& GetOverlay() { return m_overlay; }
  void SetBackgroundColour(uint32_t rgb) { m_background = rgb; }
  uint32_t GetBackgroundColour() const { return m_background; }
  Trevix3& GetLibrary() { return m_library; }
  MachineHost& GetHost() { return *m_host; }
  ScriptManager& GetScriptManager() { return m_scripts; }
  // The per-screen display settings read by ReadSettings.
  const ScreenSettings& GetScreenSettings() const { return m_screenSettings; }
  // The settings dialog's OK: every key of the settings to the database
  // (table `configuration`), then the screen settings to the registry. False
  // when either could not be written completely.
  bool WriteScreenSettings(const ScreenSettings& screens);
  // The log file of this version in the configuration folder.
  std::filesystem::path LogFilePath() const;
  // The frame-rate text drawn while the frame statistics are shown: frames
  // a second over the last second, the picture's size and texel format.
  const std::string& GetFrameStatsText() const { return m_statsItem.text; }
  // Logs the message with "[SCRN] " and, in a window, shows it in an error
  // box captioned "Velvane - Error 0x%08x" with the code.
  void ShowErrorBox(const std::string& message, uint32_t code);
  // The texel format the display offers none of ours: logged and shown in
  // an error box captioned "Velvane - Error".
  void ShowUnknownTextureFormatError();
  // Makes sure the library list is built; its number of files. An empty
  // library puts the saver in its error mode with "No snapshots found!".
  uint32_t BuildArchiveList();
  // velv.LoadSnapshot: any file the host loads, except scripts and
  // assembler sources, which a package may not run.
  Status LoadSnapshotFile(const std::string& utf8Path);
  // A script error over the picture: red at (64, 200) for 20 seconds.
  void ShowScriptErrorText(const std::string& text);
  void EndCurrentScript(bool failed) { m_scripts.EndCurrentScript(failed); }
  std::string GetCurrentScriptFileName();
  // The error mode: the text is shown in place of the picture and no frame
  // step runs any more.
  void SetErrorMode(const std::string& text);
  bool InErrorMode() const { return m_errorMode; }
  const std::string& GetErrorText() const { return m_errorText; }
  bool InGameMode() const { return m_gameMode; }
  bool ShowsFrameStatistics() const { return m_showStats; }
  // The keys the machine holds, as the last poll handed them over; all
  // released without a machine.
  KeyboardState GetKeyboardState() const;
  SaverDisplay& GetDisplay() { return m_display; }
  const ScreenTexture& GetScreenTexture() const { return m_screen; }
  uint64_t GetStepCount() const { return m_steps; }
  // Lets the tests hold keys (SDL scancodes) for the next polls.
  void SetHeldKeys(const uint8_t* held, int count) {
    m_heldOverride = held;
    m_heldOverrideCount = count;
  }

 private:
  void PollKeyboard();
  int64_t NowNanoseconds() const;
  void UpdateFrameStats();
  // An error box over the window (none headless); the text is logged too.
  void ShowMessageBox(const std::string& caption, const std::string& text);

  SaverOptions m_options;
  bool m_virtualClock = false;
  uint64_t m_steps = 0;
  int64_t m_startNs = 0;
  bool m_gameMode = false;
  bool m_showStats = false;
  bool m_errorMode = false;
  bool m_quit = false;
  std::string m_errorText;
  uint32_t m_background = 0;
  // What the displays show: drawn again when it changes or `m_redraw` asks.
  bool m_redraw = true;
  std::vector<TextOverlayItem> m_drawnTexts;
  uint32_t m_drawnBackground = 0;
  std::string m_drawnError;  // the error mode's text shown; empty outside it
  Trevix3 m_library;
  bool m_archiveBuilt = false;
  uint32_t m_archiveCount = 0;
  ScriptManager m_scripts;
  TextOverlay m_overlay;
  ScreenTexture m_screen;
  SaverDisplay m_display;
  OtherScreens m_otherScreens;  // the monitors beside m_display's
  std::unique_ptr<SoundDevice> m_soundDevice;
  std::unique_ptr<AudioStream> m_soundStream;
  std::unique_ptr<MachineHost> m_host;
  const uint8_t* m_heldOverride = nullptr;
  int m_heldOverrideCount = 0;
  ScreenSettings m_screenSettings;
  TextOverlayItem m_statsItem;  // the frame-rate text
  int64_t m_statsStartNs = 0;
  uint32_t m_statsFrames = 0;
  bool m_cleanedUp = false;
  uint64_t m_logFile = 0;  // the log file's emitter; 0 none
};
