// The questions every window asks go through two boxes: the toolkit's
// message box (ShowMessageBox) and the one that can be switched off
// (ShowSuppressibleMessage, AskSuppressibleYesNo). Escape, pressed on the
// keyboard (xdotool's XTest) while the box waits, answers each of them No,
// or Cancel where the box offers one: never Yes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>
#include <wx/timer.h>

#include "core/database/config.h"
#include "gui_fixture.h"
#include "media/tape_browser_win.h"
#include "message_boxes.h"
#include "test_support.h"

namespace {

constexpr const char kCaption[] = "Question Test Box";
constexpr uint32_t kMessageId = 61;  // a suppressible message no window uses

// The X window of a shown top-level window (at the end of the file, with
// Xlib's macros).
unsigned long XWindowOf(wxWindow* window);

// Shows the box (`ask`) and, from a thread of its own while the test waits
// in the box's modal loop, types the key into the window of the title once
// it shows (not the X window `other`, the frame that may share its title):
// what `ask` returned. A box still open after 40 seconds is cancelled and
// fails the test.
int AnswerWithKey(const std::string& title, const std::string& key, const std::function<int()>& ask,
                  unsigned long other) {
  std::atomic<int> typed{-1};
  const std::string search = "xdotool search --all --onlyvisible --pid " + std::to_string(::getpid()) +
                             " --name \"^" + title + "$\" | grep -vx " + std::to_string(other);
  std::thread keyboard([&] {
    // Searched again while a window found goes before it has the focus.
    typed = velvtest::RunCommand("timeout 60 sh -c 'until w=$(" + search +
                                     " | head -n 1) && [ -n \"$w\" ] && xdotool windowfocus --sync $w 2>/dev/null;"
                                     " do sleep 0.2; done; xdotool key " + key + "'",
                                 nullptr);
  });
  bool timedOut = false;
  wxTimer guard;
  guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    timedOut = true;
    EndModalDialogs();
  });
  guard.StartOnce(40000);
  const int answer = ask();
  guard.Stop();
  keyboard.join();
  // The next box must not be mistaken for this one on its way out.
  EXPECT_TRUE(guitest::WaitFor([&] { return velvtest::RunCommand(search + " >/dev/null") != 0; }, 20));
  EXPECT_EQ(typed.load(), 0) << "the key was not typed";
  EXPECT_FALSE(timedOut) << "the box did not close";
  return answer;
}

// Ticks "Don't show this message again" of each box that has it, as a user
// would before answering.
class TickTheCheckBox : public wxModalDialogHook {
 public:
  TickTheCheckBox() { Register(); }
  ~TickTheCheckBox() override { Unregister(); }

 protected:
  int Enter(wxDialog* dialog) override {
    if (auto* box = Find(dialog)) box->SetValue(true);
    return wxID_NONE;  // the box shows
  }
  void Exit(wxDialog*) override {}

 private:
  static wxCheckBox* Find(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
      if (auto* box = dynamic_cast<wxCheckBox*>(child)) return box;
      if (wxCheckBox* box = Find(child)) return box;
    }
    return nullptr;
  }
};

class QuestionBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!velvtest::HaveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    // A title of its own: the last test's frame may linger on the screen.
    static int frames = 0;
    m_title = "Question Test Frame " + std::to_string(++frames);
    m_frame = new wxFrame(nullptr, wxID_ANY, m_title, wxDefaultPosition, wxSize(300, 200));
    m_frame->Show();
    ASSERT_TRUE(guitest::WaitFor([this] { return m_frame->IsShownOnScreen(); }, 10));
    Config::Get().messages_shown.erase(kMessageId);
  }
  void TearDown() override {
    Config::Get().messages_shown.erase(kMessageId);
    if (m_frame != nullptr) m_frame->Destroy();
    guitest::WaitFor([] { return wxTopLevelWindows.GetCount() <= 1; }, 10);
  }

  wxFrame* m_frame = nullptr;
  std::string m_title;  // the frame's, and the suppressible boxes'
};

TEST_F(QuestionBoxTest, EscapeNeverAnswersYes) {
  wxFrame* frame = m_frame;
  struct Case {
    const char* name;
    std::string title;  // of the box
    const char* key;
    std::function<int()> ask;
    int expected;
  };
  const auto yesNo = [frame] {
    return AskSuppressibleYesNo(frame, kMessageId, "Reset the 48k ?") ? wxID_YES : wxID_NO;
  };
  const auto box = [frame](long style) {
    return [frame, style] { return ShowMessageBox("Go on?", kCaption, style | wxICON_QUESTION, frame); };
  };
  const Case cases[] = {
      {"the suppressible question", m_title, "Escape", yesNo, wxID_NO},
      {"the suppressible question, Return", m_title, "Return", yesNo, wxID_YES},
      {"a suppressible question with Cancel", m_title, "Escape",
       [frame] {
         return ShowSuppressibleMessage(frame, kMessageId, "Save first?", wxID_NO,
                                        wxYES_NO | wxCANCEL | wxICON_QUESTION);
       },
       wxID_CANCEL},
      {"the message box", kCaption, "Escape", box(wxYES_NO), wxID_NO},
      {"the message box, No the default", kCaption, "Escape", box(wxYES_NO | wxNO_DEFAULT), wxID_NO},
      {"the message box with Cancel", kCaption, "Escape", box(wxYES_NO | wxCANCEL), wxID_CANCEL},
      {"the message box, Return", kCaption, "Return", box(wxYES_NO), wxID_YES},
      // The tape browser's "OK to continue and lose changes?".
      {"losing a tape's changes", kCaption, "Escape",
       [frame] { return ConfirmLoseTapeChanges(frame, true, kCaption) ? wxID_YES : wxID_NO; }, wxID_NO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AnswerWithKey(c.title, c.key, c.ask, XWindowOf(frame)), c.expected);
    Config::Get().messages_shown.erase(kMessageId);
  }
}

// "Don't show this message again" ticked beside a No (Escape) is not kept:
// the next time the question is asked again rather than answered Yes.
TEST_F(QuestionBoxTest, ATickedBoxIsKeptOnlyForTheAnswerItStandsFor) {
  wxFrame* frame = m_frame;
  const auto ask = [frame] { return AskSuppressibleYesNo(frame, kMessageId, "Exit Velvane?") ? 1 : 0; };
  TickTheCheckBox tick;
  EXPECT_EQ(AnswerWithKey(m_title, "Escape", ask, XWindowOf(frame)), 0);
  EXPECT_EQ(Config::Get().messages_shown.count(kMessageId), 0u);
  EXPECT_EQ(AnswerWithKey(m_title, "Return", ask, XWindowOf(frame)), 1);
  EXPECT_EQ(Config::Get().messages_shown.count(kMessageId), 1u);
  // Switched off now: Yes without a box.
  if (Config::Get().messages_shown.count(kMessageId) != 0) {
    EXPECT_TRUE(AskSuppressibleYesNo(frame, kMessageId, "Exit Velvane?"));
  }
}

}  // namespace

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace {

unsigned long XWindowOf(wxWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(window->GetHandle());
  return gdk != nullptr ? gdk_x11_window_get_xid(gdk) : 0;
}

}  // namespace

// Xlib's macros end with this file.
#include "xlib_macros_end.h"
