// The RZX studio and the RZX verifier in the real main window: recording,
// rollback points, saving, reverting and resuming through the studio; the
// verifier's verdicts, its cancel and its stops while the worker waits.

#include <gtest/gtest.h>

#include <set>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "app_services.h"
#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/host/machine_host.h"
#include "core/rzx/rzx_generator.h"
#include "core/rzx/rzx_serialiser.h"
#include "core/machine/machine.h"
#include "core/z80/z80.h"
#include "../gui_fixture.h"
#include "machine_run_thread.h"
#include "media/rzx_studio_win.h"
#include "media/rzx_verifier_win.h"
#include "test_support.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

// Fails the run loudly instead of letting a hung join stall it.
class Watchdog {
 public:
  // Starts the waiting thread at once. An object declared first in a block is destroyed last, so
  // it also covers the destructors of what follows it.
  explicit Watchdog(int seconds) {
    m_thread = std::thread([this, seconds] {
      std::unique_lock<std::mutex> lock(m_mutex);
      // The predicate makes the wait ignore spurious wake-ups and notice a finish that came before
      // the wait began. False comes back only when the time is up and the flag is still unset.
      if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; })) {
        std::fprintf(stderr, "Watchdog: the test hung\n");
        // The hung thread cannot be made to return, so a failed expectation would never be
        // reported; ending the process is.
        std::abort();
      }
    });
  }
  ~Watchdog() {
    {
      // The lock is released before the join, because the waiting thread has to take the mutex
      // again to leave its wait.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_finished = true;
    }
    m_done.notify_all();
    m_thread.join();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_finished = false;
  std::thread m_thread;
};

// A 48K recording of `frames` frames made on a host of its own, stored
// uncompressed so that a test can damage its input frames. The machine runs
// a loop that reads the keyboard port without end (IN A,(0xFE); LD (HL),A;
// INC HL; JR back, interrupts off), so that every frame has port values.
fs::path RecordFile(const fs::path& path, int frames) {
  Config& config = Config::Get();
  // The setting is shared by the whole process, so it is kept here and put back at the end. The
  // checks in between are EXPECTs, which do not return early, so the last step is always reached.
  const bool compress = config.CompressRZXPlaybackData;
  config.CompressRZXPlaybackData = false;
  MachineHost host;
  EXPECT_NE(host.CreateMachine(Model::spectrum_48k), nullptr);
  host.SetPaused(false);
  for (int i = 0; i < 20; ++i) host.UpdateNow();
  Machine& machine = *host.GetMachine();
  // The last byte, 0xFA, is a jump of -6: after the JR at 0x8004 the PC is 0x8006, so the loop
  // goes back to 0x8000.
  const uint8_t program[] = {0xDB, 0xFE, 0x77, 0x23, 0x18, 0xFA};
  for (uint16_t i = 0; i < sizeof program; ++i) machine.WriteByte(static_cast<uint16_t>(0x8000 + i), program[i]);
  velvz80::Z80& z80 = machine.GetZ80();
  // The CPU is pointed at the loop directly. Halted is cleared as well, or a HALT in progress
  // could keep it from running.
  z80.PC = 0x8000;
  z80.HL.W = 0x9000;
  z80.SP = 0xFF00;
  z80.IFF1 = z80.IFF2 = 0;
  z80.Halted = false;
  RZXGenerator& generator = host.Recording().GetRZXGenerator();
  // Starts after program and registers are in place, so the recording begins inside the loop.
  EXPECT_EQ(generator.StartRecording(), Status::ok);
  for (int i = 0; i < frames; ++i) host.UpdateNow();
  EXPECT_EQ(generator.StopRecording(), Status::ok);
  EXPECT_EQ(generator.WriteFile(path.string()), Status::ok);
  // Put back after the file is written, so the setting is off during both recording and writing.
  config.CompressRZXPlaybackData = compress;
  return path;
}

// Reads a little-endian value: the bytes 0x2C 0x01 give 300. The caller must make sure that both
// bytes exist.
uint16_t Get16(const std::vector<unsigned char>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
// Low half first, then the high half. The cast comes before the shift, so a high half of 0x8000 or
// more does not run into a sign bit.
uint32_t Get32(const std::vector<unsigned char>& b, size_t at) {
  return Get16(b, at) | (static_cast<uint32_t>(Get16(b, at + 2)) << 16);
}

// A copy whose first input frame with values claims one fewer than the
// program reads.
fs::path DamagedCopy(const fs::path& good, const fs::path& path) {
  std::vector<unsigned char> bytes = velvtest::ReadFileBytes(good);
  // The blocks of an RZX file start after its 10-byte header. Each has an identifier byte and a
  // 4-byte length that counts the whole block, so adding the length leads to the next one.
  size_t at = 10;
  size_t input = 0;
  while (at + 5 <= bytes.size()) {
    // 0x80 marks an input recording block. With several of them the last one found is used.
    if (bytes[at] == 0x80) input = at;
    at += Get32(bytes, at + 1);
  }
  EXPECT_NE(input, 0u);
  // The flags start at offset 14 of the block and bit 1 means compressed frames, whose counts
  // could not be changed in place.
  EXPECT_EQ(bytes[input + 14] & 2, 0) << "stored uncompressed";
  const uint32_t frames = Get32(bytes, input + 5);
  // The frames follow the 18 bytes of block header. Each has a 2-byte fetch count, a 2-byte count
  // of port values and then the values.
  size_t frame = input + 18;
  bool damaged = false;
  for (uint32_t n = 0; n < frames && frame + 4 <= bytes.size(); ++n) {
    const uint16_t count = Get16(bytes, frame + 2);
    // A count of 0xFFFF repeats the previous frame's values and has none of its own. Requiring at
    // least 2 leaves one value after the change.
    if (count != 0xFFFF && count >= 2) {
      // Lowers the count alone, for example 300 (0x2C 0x01) to 299 (0x2B 0x01). No byte is
      // removed, so the block length still fits, but the next frame is now read from one byte too
      // early.
      bytes[frame + 2] = static_cast<unsigned char>(count - 1);
      bytes[frame + 3] = static_cast<unsigned char>((count - 1) >> 8);
      damaged = true;
      break;
    }
    frame += 4 + (count == 0xFFFF ? 0 : count);
  }
  // Without this check an undamaged copy would pass as the bad file and the failing verdict would
  // test nothing.
  EXPECT_TRUE(damaged);
  velvtest::WriteFileBytes(path, bytes);
  return path;
}

// The text of the value label that follows a caption.
wxString ValueAfterCaption(wxWindow* window, const wxString& caption) {
  // Looks at direct children in their order and needs the exact caption. If it is missing, or is
  // the last child, the text returned names the caption, so a failed comparison tells what was
  // looked for.
  const wxWindowList& children = window->GetChildren();
  for (auto it = children.begin(); it != children.end(); ++it) {
    auto* text = dynamic_cast<wxStaticText*>(*it);
    if (text == nullptr || text->GetLabel() != caption) continue;
    auto next = std::next(it);
    if (next != children.end()) return (*next)->GetLabel();
  }
  return "<no " + caption + ">";
}

// The verifier seen from inside: its labels, buttons and details.
class VerifierProbe : public RZXVerifierWin {
 public:
  using RZXVerifierWin::RZXVerifierWin;
  wxString Playback() const { return m_staticTextPlayback->GetLabel(); }
  wxColour PlaybackColour() const { return m_staticTextPlayback->GetForegroundColour(); }
  wxString Part() const { return m_staticTextSnapshot->GetLabel(); }
  wxString Frames() const { return m_staticTextFrames->GetLabel(); }
  wxString File() const { return m_staticTextFile->GetLabel(); }
  wxString Details() const { return m_textCtrlDetails->GetValue(); }
  wxButton* Verify() const { return m_buttonVerify; }
  wxButton* Browse() const { return m_buttonBrowse; }
  wxButton* Cancel() const { return m_buttonCancel; }
  // The number of colours in the "Recording Image" picture.
  std::size_t PictureColours() const {
    // Counts the distinct colours: one means a blank picture, more than one a real image. The
    // pointer is null for an image without data, which then counts as zero.
    const wxImage image = m_bitmapImage->GetBitmap().ConvertToImage();
    std::set<uint32_t> colours;
    const unsigned char* p = image.GetData();
    for (int i = 0; p != nullptr && i < image.GetWidth() * image.GetHeight(); ++i, p += 3) {
      // Packs the three bytes of a pixel into one number, so red 255, 0, 0 becomes 0xFF0000.
      colours.insert(static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
    }
    return colours.size();
  }
  // Hands the event straight to the dialog, so the handler has run when this returns. It works
  // without the event loop and does not look at whether the button is enabled.
  void Click(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(this);
    ProcessWindowEvent(event);
  }
};

std::shared_ptr<DataSource> SourceOf(const fs::path& path) {
  auto source = std::make_shared<DataSource>();
  source->SetPath(path);
  return source;
}

// Lets the verifier show itself for real; every other dialog goes by the
// script.
class PassVerifier : public DialogScript {
 public:
  wxString verifierTitle;
  int verifierCode = 0;

 protected:
  // wxID_NONE lets the verifier run its own modal loop; the rest goes to the script. The title is
  // noted here because the dialog belongs to the code that opens it and may be gone later.
  int Enter(wxDialog* dialog) override {
    if (dynamic_cast<RZXVerifierWin*>(dialog) != nullptr) {
      verifierTitle = dialog->GetTitle();
      return wxID_NONE;
    }
    return DialogScript::Enter(dialog);
  }
  void Exit(wxDialog* dialog) override {
    // The return code is final once the modal loop has ended, which is when this is called.
    if (dynamic_cast<RZXVerifierWin*>(dialog) != nullptr) verifierCode = dialog->GetReturnCode();
  }
};

// Gives each test a main window on a 48K machine and a temporary directory for its recordings.
class RZXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path placeholder = NoSnapshotPlaceholderPath();
    // The studio's preview host starts from this file, so it must exist before a studio opens. It
    // is copied once and found again by later tests; the directory has to be made before the copy.
    if (!fs::exists(placeholder)) {
      fs::create_directories(placeholder.parent_path());
      fs::copy_file(VELV_PLACEHOLDER_PATH, placeholder);
    }
    dir = velvtest::MakeTempDir("rzx");
    w = OpenMainWindow(Options48());
  }
  void TearDown() override { CloseMainWindow(w); }

  // The tests call this inside WithHost, so the guard is held while they use the generator of the
  // running machine.
  RZXGenerator& Gen() { return Held(w).Host().Recording().GetRZXGenerator(); }
  // Holds the guard for the length of f and returns its result by value, so counts and states can
  // be compared afterwards without it.
  template <class F>
  auto WithHost(F f) {
    HostGuard guard(*w->Runner());
    return f(guard.Host());
  }
  RZXStudioWin* OpenStudio() {
    PostCommand(w, 1027);
    auto* studio = dynamic_cast<RZXStudioWin*>(w->GetToolWindow(ToolWindowId::RZXStudioWin));
    // ASSERT cannot be used in a function that returns a value, so a missing studio is reported
    // here and each caller checks for null.
    EXPECT_NE(studio, nullptr);
    return studio;
  }
  static wxListBox* List(RZXStudioWin* studio) {
    return dynamic_cast<wxListBox*>(studio->FindWindow(1009));
  }
  static void Command(RZXStudioWin* studio, int id) {
    // Id 1010 is a button and the others used are menu items; the event type has to match or the
    // handler is not found. Events queued by the command are handled before the return, so its
    // direct effects can be checked.
    wxCommandEvent event(id == 1010 ? wxEVT_BUTTON : wxEVT_MENU, id);
    event.SetEventObject(studio);
    studio->GetEventHandler()->ProcessEvent(event);
    RunPendingEvents();
  }
  // Sends an open and a close for every menu, so the studio can set its item states as it would
  // for a user.
  static void OpenMenus(RZXStudioWin* studio) {
    wxMenuBar* bar = studio->GetMenuBar();
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) {
      wxMenuEvent open(wxEVT_MENU_OPEN, 0, bar->GetMenu(i));
      studio->GetEventHandler()->ProcessEvent(open);
      wxMenuEvent close(wxEVT_MENU_CLOSE, 0, bar->GetMenu(i));
      studio->GetEventHandler()->ProcessEvent(close);
    }
  }
  uint64_t Frames() {
    return WithHost([this](MachineHost&) { return Gen().GetFrameCount(); });
  }

  fs::path dir;
  MainWin* w = nullptr;
};

// ---- The studio ----------------------------------------------------------------------

TEST_F(RZXTest, StudioRecordsRollsBackAndSaves) {
  RZXStudioWin* studio = OpenStudio();
  ASSERT_NE(studio, nullptr);
  EXPECT_EQ(studio->GetTitle(), "RZX Studio");
  // An empty recording.
  EXPECT_EQ(ValueAfterCaption(studio, "Status:"), "Not recording. Use File->Start New Recording to begin.");
  EXPECT_EQ(ValueAfterCaption(studio, "Started:"), "n/a");
  EXPECT_EQ(ValueAfterCaption(studio, "Duration:"), "00s (0 frames)");
  EXPECT_EQ(ValueAfterCaption(studio, "Rollbacks Available:"), "0");
  EXPECT_EQ(List(studio)->GetCount(), 0u);
  EXPECT_EQ(studio->GetStatusBar()->GetStatusText(0), "No recording in progress");
  EXPECT_TRUE(studio->PreviewHost().GetMachine() != nullptr) << "the placeholder";
  OpenMenus(studio);
  wxMenuBar* bar = studio->GetMenuBar();
  for (int id : {static_cast<int>(wxID_STOP), 1005, 1006, static_cast<int>(wxID_DELETE), 1007}) EXPECT_FALSE(bar->IsEnabled(id)) << id;
  for (int id : {1001, 1002, 1003, 1004, static_cast<int>(wxID_REVERT), 1008}) EXPECT_TRUE(bar->IsEnabled(id)) << id;

  // An empty recording is replaced without a question. The countdown to
  // the next automatic rollback point shows minutes and seconds.
  Config& config = Config::Get();
  // Both settings outlive this test, so they are kept and put back below. After each change they
  // are also handed to the running host.
  const bool autoRollbacks = config.RZXAutoRollbacks;
  const int32_t minutes = config.RZXAutoRollbackMinutes;
  config.RZXAutoRollbacks = true;
  config.RZXAutoRollbackMinutes = 3;
  HandSettingsToHost(w);
  Command(studio, 1001);
  ASSERT_TRUE(WaitFor([&] { return ValueAfterCaption(studio, "Status:") == "Recording in progress."; }, 10));
  ASSERT_TRUE(WaitFor([&] { return Frames() >= 100; }, 20));
  // The status line may lag behind the frame count, so it is waited for separately.
  ASSERT_TRUE(WaitFor([&] { return studio->GetStatusBar()->GetStatusText(0).Contains("Auto"); }, 5));
  const wxString line = studio->GetStatusBar()->GetStatusText(0);
  // The countdown runs on the clock: on a busy machine the hundred frames
  // can take many seconds, so any time up to the three minutes will do.
  const wxString prefix = "Recording part #2. Auto rollback point in ";
  ASSERT_TRUE(line.StartsWith(prefix)) << line;
  const wxString left = line.Mid(prefix.length());
  long mm = -1;
  long ss = -1;
  // Expects exactly mm:ss. "02:57" gives 2 * 60 + 57 = 177 seconds, inside the range of 1 to 180
  // checked next.
  ASSERT_TRUE(left.length() == 5 && left[2] == ':' && left.Left(2).ToLong(&mm) && left.Mid(3).ToLong(&ss)) << line;
  EXPECT_TRUE(ss >= 0 && ss < 60 && mm * 60 + ss <= 180 && mm * 60 + ss > 0) << line;
  config.RZXAutoRollbacks = autoRollbacks;
  config.RZXAutoRollbackMinutes = minutes;
  HandSettingsToHost(w);

  Command(studio, 1010);
  // Snapshot, input and the new snapshot make three rows; the input recorded after the point may
  // already add a fourth.
  ASSERT_TRUE(WaitFor([&] { return List(studio)->GetCount() >= 3; }, 10));
  const int point = WithHost([this](MachineHost&) {
    int index = 0;
    for (const RZXPart& part : Gen().GetParts()) {
      // Finds the first snapshot after the one at the start. Rows and parts share their order, so
      // the index also selects the list row. With no such part the result is -1, which the check
      // below rejects.
      if (index > 0 && part.type == RZXPartType::Snapshot) return index;
      ++index;
    }
    return -1;
  });
  ASSERT_GT(point, 0);
  EXPECT_TRUE(List(studio)->GetString(static_cast<unsigned>(point)).Contains(" : Rollback Point "));
  EXPECT_TRUE(List(studio)->GetString(0).StartsWith("1 : Snapshot At "));
  // Lets some frames gather after the point, so the rollback has something to remove.
  ASSERT_TRUE(WaitFor([&] { return Frames() >= 150; }, 20));

  // Rollback to the point: the parts after it go, recording goes on.
  List(studio)->SetSelection(point);
  {
    DialogScript script;
    script.Expect("Rolling back to ", wxID_YES);
    Command(studio, 1005);
    EXPECT_TRUE(script.AllAnswered());
  }
  // The point and the rows before it make point + 1, and the continued recording may add one more:
  // with the point at row 2, at most 4 rows.
  ASSERT_TRUE(WaitFor([&] { return static_cast<int>(List(studio)->GetCount()) <= point + 2; }, 10));
  EXPECT_EQ(WithHost([this](MachineHost&) { return Gen().GetState(); }), RZXGenerator::State::Recording);
  // Taken after the rollback, since the count may have dropped; the wait then asks for 15 more
  // frames, not for a fixed total.
  const uint64_t rolledBack = Frames();
  WaitFor([&] { return Frames() >= rolledBack + 15; }, 20, "the recording to go on after the rollback");

  // Saving stops the recording and writes the file.
  const fs::path saved = dir / "studio.rzx";
  {
    DialogScript script;
    script.ExpectFile("Save RZX Recording", saved.string());
    Command(studio, 1006);
    EXPECT_TRUE(script.AllAnswered());
  }
  ASSERT_TRUE(fs::exists(saved));
  // A saved recording also goes to the front of the recent files.
  EXPECT_EQ(Config::Get().recent_snapshots.Items().front(), saved);
  ASSERT_TRUE(WaitFor([&] { return ValueAfterCaption(studio, "Status:") == "Not recording, but resumable."; }, 10));
  EXPECT_EQ(studio->GetStatusBar()->GetStatusText(0), "No recording in progress");

  // Each row previews the snapshot it starts from: an input row the one
  // before it, loaded once.
  const auto select = [&](int row) {
    List(studio)->SetSelection(row);
    // Selecting from code sends no event, so the preview is triggered by one made here.
    wxCommandEvent event(wxEVT_LISTBOX, 1009);
    event.SetEventObject(List(studio));
    event.SetInt(row);
    List(studio)->GetEventHandler()->ProcessEvent(event);
  };
  select(0);
  ASSERT_TRUE(studio->PreviewedPart().has_value());
  EXPECT_EQ(*studio->PreviewedPart(), 0u);
  // Row 1 is the input after the snapshot in row 0, so it must show part 0 without another load.
  // The second snapshot then adds exactly one.
  const uint32_t loads = studio->PreviewLoads();
  select(1);
  EXPECT_EQ(*studio->PreviewedPart(), 0u);
  EXPECT_EQ(studio->PreviewLoads(), loads) << "the same snapshot is not loaded again";
  select(point);
  EXPECT_EQ(*studio->PreviewedPart(), static_cast<std::size_t>(point));
  EXPECT_EQ(studio->PreviewLoads(), loads + 1);

  // The saved recording plays to its end in the verifier.
  VerifierProbe verifier(w, w->Host(), SourceOf(saved), RZXVerifierMode::Verify);
  // Shown without a modal loop, so the test itself can handle events while it waits for the
  // verdict.
  verifier.Show();
  EXPECT_TRUE(WaitFor([&] { return verifier.Playback() == "Successful"; }, 30)) << verifier.Details();
  verifier.Hide();

  studio->Close();
  WaitFor([&] { return w->GetToolWindow(ToolWindowId::RZXStudioWin) == nullptr; }, 10,
          "the studio closed to be forgotten");
  EXPECT_EQ(w->GetToolWindow(ToolWindowId::RZXStudioWin), nullptr);
}

TEST_F(RZXTest, StudioRevertShowsTheDatabaseCopy) {
  RZXStudioWin* studio = OpenStudio();
  ASSERT_NE(studio, nullptr);
  Command(studio, 1001);
  ASSERT_TRUE(WaitFor([&] { return Frames() >= 20; }, 20));
  Command(studio, wxID_STOP);
  ASSERT_TRUE(WaitFor([&] { return ValueAfterCaption(studio, "Status:") != "Recording in progress."; }, 10));
  // Saving and counting happen under one guard, so the number is that of the recording stored.
  const std::size_t stored = WithHost([this](MachineHost&) {
    EXPECT_EQ(RZXSerialiser(*Config::Get().database, Gen()).SaveToDatabase(), Status::ok);
    return Gen().GetParts().size();
  });
  // A recording has at least its starting snapshot and one input part.
  ASSERT_GE(stored, 2u);
  ASSERT_TRUE(WaitFor([&] { return List(studio)->GetCount() == stored; }, 10));

  {
    DialogScript script;
    script.Expect("This operation will delete the current recording.", wxID_NO);
    Command(studio, wxID_DELETE);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_EQ(WithHost([this](MachineHost&) { return Gen().GetParts().size(); }), stored) << "No keeps it";
  {
    DialogScript script;
    script.Expect("This operation will delete the current recording.", wxID_YES);
    Command(studio, wxID_DELETE);
  }
  // The emptied list is the evidence that Yes deleted the recording.
  ASSERT_TRUE(WaitFor([&] { return List(studio)->GetCount() == 0; }, 10));

  // Revert brings the stored recording back, and the views show it at once
  // (the restore itself tells nobody).
  Command(studio, wxID_REVERT);
  EXPECT_EQ(WithHost([this](MachineHost&) { return Gen().GetParts().size(); }), stored);
  EXPECT_EQ(List(studio)->GetCount(), stored);
  EXPECT_NE(ValueAfterCaption(studio, "Started:"), "n/a");

  // A machine that cannot be recorded refuses a new recording and keeps
  // the old one.
  WithHost([](MachineHost& host) { return host.CreateMachine(Model::zx81) != nullptr; });
  {
    DialogScript script;
    script.Expect("This operation will delete the current recording.", wxID_YES);
    script.Expect("Unable to start recording:\nUnsupported by snapshot type", wxID_OK);
    Command(studio, 1001);
    EXPECT_TRUE(script.AllAnswered());
  }
  // The first question was answered with Yes, yet the refused start must not have deleted
  // anything.
  EXPECT_EQ(WithHost([this](MachineHost&) { return Gen().GetParts().size(); }), stored);
  EXPECT_EQ(List(studio)->GetCount(), stored);
  WithHost([this](MachineHost&) {
    // Deletes through the generator, which shows no question, before the studio and the main
    // window close.
    Gen().DeleteRecording();
    return 0;
  });
  studio->Close();
  RunPendingEvents();
}

TEST_F(RZXTest, StudioResumesAnImportedRecordingThroughTheVerifier) {
  const fs::path file = RecordFile(dir / "imported.rzx", 120);
  RZXStudioWin* studio = OpenStudio();
  ASSERT_NE(studio, nullptr);
  {
    DialogScript script;
    script.ExpectFile("Import RZX Recording", file.string());
    Command(studio, 1008);
    EXPECT_TRUE(script.AllAnswered());
  }
  ASSERT_TRUE(WaitFor([&] { return List(studio)->GetCount() >= 2; }, 10));
  // The baseline for the rest of the test: No must leave this number, and a resume must add to it.
  const std::size_t imported = WithHost([this](MachineHost&) { return Gen().GetParts().size(); });
  EXPECT_EQ(ValueAfterCaption(studio, "Status:"), "Not recording, but resumable after playing back.");

  // No leaves it alone.
  {
    DialogScript script;
    script.Expect("first requires playback to run to the end", wxID_NO);
    Command(studio, 1003);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_EQ(WithHost([this](MachineHost&) { return Gen().GetParts().size(); }), imported);
  EXPECT_TRUE(WithHost([this](MachineHost&) { return Gen().IsIdle(); }));

  // Yes plays it in the verifier to its end; the verifier closes itself and
  // the studio resumes from the played machine.
  {
    // The verifier runs a real modal loop below, which would hold the test for good if it never
    // closed.
    Watchdog watchdog(120);
    PassVerifier script;
    script.Expect("first requires playback to run to the end", wxID_YES);
    // Returns after the modal verifier has ended, so the title and code it left can be checked
    // directly.
    Command(studio, 1003);
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_EQ(script.verifierTitle, "Resume RZX Recording");
    EXPECT_EQ(script.verifierCode, RZXVerifierWin::kResumeEnded);
  }
  const auto kinds = WithHost([this](MachineHost&) {
    std::vector<int> list;
    // Copies the kinds out under the guard, because the resumed recording keeps adding parts.
    for (const RZXPart& part : Gen().GetParts()) list.push_back(static_cast<int>(part.kind));
    return list;
  });
  ASSERT_GT(kinds.size(), imported);
  // Indexes start at 0, so this is the first part after the imported ones: with 2 imported, the
  // third. It must be the rollback point from which recording goes on.
  EXPECT_EQ(kinds[imported], static_cast<int>(RZXSnapshotKind::RollbackPoint));
  EXPECT_FALSE(WithHost([this](MachineHost&) { return Gen().IsIdle(); }));
  WithHost([this](MachineHost&) {
    Gen().DeleteRecording();
    return 0;
  });
  studio->Close();
  RunPendingEvents();
}

// ---- The verifier --------------------------------------------------------------------

TEST_F(RZXTest, VerifierVerdicts) {
  const fs::path good = RecordFile(dir / "good.rzx", 150);
  // The same recording with one count lowered, so the two verdicts differ because of that change
  // alone.
  const fs::path bad = DamagedCopy(good, dir / "bad.rzx");
  struct Case {
    fs::path file;
    const char* verdict;
    wxColour colour;
  };
  const Case cases[] = {
      {good, "Successful", wxColour(0, 255, 0)},
      {bad, "Failed. See Recording Details for additional information.", wxColour(255, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    VerifierProbe verifier(w, w->Host(), SourceOf(c.file), RZXVerifierMode::Verify);
    EXPECT_EQ(verifier.GetTitle(), "Verify RZX Recording");
    EXPECT_TRUE(verifier.Cancel()->IsShown());
    EXPECT_EQ(verifier.File(), wxString::FromUTF8(c.file.string()));
    // Checked before the dialog is shown: constructing it already pauses the main machine.
    EXPECT_TRUE(WithHost([](MachineHost& host) { return host.IsPaused(); })) << "main machine paused";
    verifier.Show();
    ASSERT_TRUE(WaitFor([&] { return verifier.Playback() == c.verdict; }, 30)) << verifier.Details();
    EXPECT_EQ(verifier.PlaybackColour(), c.colour);
    EXPECT_TRUE(verifier.Details().Contains("--- Starting Playback ---"));
    EXPECT_TRUE(verifier.Details().Contains("--- Playback Finished in "));
    EXPECT_FALSE(verifier.Frames().Contains("FPS")) << "the final figures have no speed";
    EXPECT_TRUE(verifier.Frames().Contains(" retriggered INTs"));
    EXPECT_FALSE(verifier.HasWorker());
    // The colour tells the two cases apart: green must reach 100% with result 0, red must report
    // the lost sync with result 16.
    if (c.colour == wxColour(0, 255, 0)) {
      EXPECT_TRUE(verifier.Part().EndsWith("(100%)")) << verifier.Part();
      EXPECT_EQ(verifier.GetResult(), 0);
    } else {
      EXPECT_TRUE(verifier.Details().Contains("lost sync")) << verifier.Details();
      EXPECT_EQ(verifier.GetResult(), 16);
    }
    // Rewound: it can be verified again.
    EXPECT_TRUE(verifier.Verify()->IsEnabled());
    verifier.Hide();
  }
  // The main machine runs again once the dialogs are gone.
  EXPECT_FALSE(WithHost([](MachineHost& host) { return host.IsPaused(); }));
}

TEST_F(RZXTest, VerifierCommandOpensEmpty) {
  const fs::path good = RecordFile(dir / "good.rzx", 60);
  {
    DialogScript script;
    // The command's dialog is answered by its title and not run; the contents are examined on the
    // probe built below.
    script.Expect("RZX Verifier", 16);
    PostCommand(w, 1063);
    EXPECT_TRUE(script.AllAnswered());
  }
  // An empty source in browse mode leaves Verify disabled until a file has been chosen.
  VerifierProbe verifier(w, w->Host(), std::make_shared<DataSource>(), RZXVerifierMode::Browse);
  EXPECT_EQ(verifier.GetTitle(), "RZX Verifier");
  EXPECT_FALSE(verifier.Cancel()->IsShown());
  EXPECT_FALSE(verifier.Verify()->IsEnabled());
  EXPECT_EQ(verifier.PictureColours(), 1u) << "an empty picture before a file is chosen";
  {
    DialogScript script;
    script.ExpectFile("Verify Recording", good.string());
    verifier.Click(1001);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_GT(verifier.PictureColours(), 1u) << "the recording's picture";
  EXPECT_TRUE(verifier.Verify()->IsEnabled());
  EXPECT_EQ(verifier.File(), wxString::FromUTF8(good.string()));
  EXPECT_TRUE(verifier.Details().StartsWith("ZX Spectrum")) << verifier.Details();
  EXPECT_FALSE(verifier.HasWorker()) << "browsing starts no run";
}

// A stop while the worker waits for a progress acknowledgement that will
// never be handled: browsing to another file, and cancelling on the
// progress event itself, both end the worker.
TEST_F(RZXTest, VerifierStopsAParkedWorker) {
  const fs::path first = RecordFile(dir / "first.rzx", 200);
  const fs::path second = RecordFile(dir / "second.rzx", 40);
  // Declared before the verifiers, so it also covers their destructors, which have to end the
  // worker.
  Watchdog watchdog(60);
  {
    VerifierProbe verifier(w, w->Host(), std::make_shared<DataSource>(), RZXVerifierMode::Browse);
    {
      DialogScript script;
      script.ExpectFile("Verify Recording", first.string());
      verifier.Click(1001);
    }
    verifier.Click(1002);
    ASSERT_TRUE(verifier.HasWorker());
    // No events are handled here: the worker stays parked on its first
    // progress report.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Sleeps between the looks and handles no events, since handling one could acknowledge the
    // report and let the worker go on.
    while (!verifier.IsWorkerParked() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(verifier.IsWorkerParked());
    {
      DialogScript script;
      script.ExpectFile("Verify Recording", second.string());
      // Choosing another file has to stop the parked worker first, and there is none left when the
      // click returns.
      verifier.Click(1001);
    }
    EXPECT_FALSE(verifier.HasWorker());
    EXPECT_EQ(verifier.File(), wxString::FromUTF8(second.string()));
    EXPECT_TRUE(verifier.Verify()->IsEnabled());
    RunPendingEvents();  // the stale progress report, queued, is harmless
    EXPECT_EQ(verifier.Playback(), "In Progress") << "a stopped run has no verdict";
  }
  {
    // Cancel on the first progress event, before the dialog answers it.
    std::shared_ptr<MachineHost> played;
    int code = 0;
    {
      VerifierProbe verifier(w, w->Host(), SourceOf(first), RZXVerifierMode::Verify);
      // A handler bound at run time is called before the dialog's own and does not call Skip, so
      // the report is never acknowledged and the worker stays parked.
      verifier.Bind(EVT_RZXV_PROGRESS, [&verifier](wxThreadEvent&) { verifier.Click(wxID_CANCEL); });
      // Shares ownership before the run, so the host can still be examined after the dialog is
      // gone.
      played = verifier.GetPrivateHost();
      code = verifier.ShowModal();
      // The modal loop has ended but the worker still waits; the end of this block, which destroys
      // the dialog, has to release it.
      EXPECT_TRUE(verifier.IsWorkerParked());
    }
    EXPECT_EQ(code, 16);
    // A count of 1 leaves this pointer as the sole owner, so neither the dialog nor its worker
    // still holds the host.
    EXPECT_EQ(played.use_count(), 1) << "the worker has let go of the host";
    EXPECT_TRUE(played->IsPaused()) << "the worker left its loop";
  }
  EXPECT_FALSE(WithHost([](MachineHost& host) { return host.IsPaused(); }));
}

}  // namespace
