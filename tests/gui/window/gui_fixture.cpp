#include "gui_fixture.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/rzx/rzx_generator.h"
#include "machine_run_thread.h"
#include "main_win_picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace guitest {

void Pump(int milliseconds) {
  WaitFor([] { return false; }, milliseconds / 1000.0);
}

namespace {

// One round of the events waiting: the toolkit's, the program's queued
// ones, idle time; whether any ran.
bool RunOneRound() {
  bool ran = false;
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  for (int i = 0; i < 1000 && loop && loop->Pending(); ++i) {
    loop->Dispatch();
    ran = true;
  }
  if (wxTheApp) {
    if (wxTheApp->HasPendingEvents()) {
      wxTheApp->ProcessPendingEvents();
      ran = true;
    }
    ran = wxTheApp->ProcessIdle() || ran;
  }
  return ran;
}

}  // namespace

bool WaitFor(const std::function<bool()>& condition, double seconds, std::string_view what,
             std::source_location where) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6));
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) {
      if (!what.empty()) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "Waited " << seconds << " s in vain for " << what;
      }
      return false;
    }
    RunOneRound();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void RunPendingEvents() {
  // The emulation thread's frames and a handler asking for more idle time
  // keep events coming: a bounded number of rounds.
  for (int round = 0; round < 50 && RunOneRound(); ++round) {
  }
}

void DeliverInput() {
  // A round trip on the toolkit's own connection: the events the server
  // sent before its answer are then in the toolkit's queue.
  gdk_display_sync(gdk_display_get_default());
  RunPendingEvents();
}

bool WaitForShown(wxWindow* window, std::source_location where) {
  wxWindow* top = wxGetTopLevelParent(window);
  const bool shown = WaitFor(
      [top] {
        GdkWindow* gdk = top != nullptr && top->GetHandle() != nullptr ? gtk_widget_get_window(top->GetHandle())
                                                                       : nullptr;
        return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_WITHDRAWN) == 0 &&
               gdk_window_is_viewable(gdk);
      },
      20, "the window to show", where);
  RunPendingEvents();
  return shown;
}

void Activate(wxWindow* window, std::source_location where) {
  auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
  if (top == nullptr) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "No top-level window to activate";
    return;
  }
  if (!WaitForShown(top, where)) return;
  gdk_window_focus(gtk_widget_get_window(top->GetHandle()), GDK_CURRENT_TIME);
  DeliverInput();
  WaitFor([top] { return top->IsActive(); }, 10, "the window to get the keyboard", where);
}

void Repaint(wxWindow* window, std::source_location where) {
  int paints = 0;
  const auto count = [&paints](wxPaintEvent& event) {
    ++paints;
    event.Skip();
  };
  window->Bind(wxEVT_PAINT, count);
  window->Refresh();
  window->Update();
  WaitFor([&paints] { return paints > 0; }, 10, "the window to be painted", where);
  window->Unbind(wxEVT_PAINT, count);
  DeliverInput();
}

void PostCommand(wxWindow* window, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
  RunPendingEvents();
}

wxImage Screenshot(wxWindow* window, const wxRect& part) {
  // Read from the X server on a connection of the tests' own: the toolkit's
  // screen captures may give an older picture, or black once something was
  // drawn off the screen.
  const wxPoint origin = window->ClientToScreen(part.GetTopLeft());
  wxImage shot(part.width, part.height);
  static ::Display* const x = XOpenDisplay(nullptr);
  if (x == nullptr || part.width <= 0 || part.height <= 0) return shot;
  XImage* image = XGetImage(x, DefaultRootWindow(x), origin.x, origin.y,
                            static_cast<unsigned>(part.width), static_cast<unsigned>(part.height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return shot;
  for (int y = 0; y < part.height; ++y) {
    for (int px = 0; px < part.width; ++px) {
      const unsigned long p = XGetPixel(image, px, y);
      shot.SetRGB(px, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
  }
  XDestroyImage(image);
  return shot;
}

namespace {

// The entries below the widget that complete what is typed (a file
// chooser's name entry) and its tree views (the list of files).
void FindChooserParts(GtkWidget* widget, std::vector<GtkEntry*>& entries,
                      std::vector<GtkTreeView*>& lists) {
  if (widget == nullptr) return;
  if (GTK_IS_ENTRY(widget) && gtk_entry_get_completion(GTK_ENTRY(widget)) != nullptr) {
    entries.push_back(GTK_ENTRY(widget));
  }
  if (GTK_IS_TREE_VIEW(widget)) lists.push_back(GTK_TREE_VIEW(widget));
  if (!GTK_IS_CONTAINER(widget)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* child = children; child != nullptr; child = child->next) {
    FindChooserParts(GTK_WIDGET(child->data), entries, lists);
  }
  g_list_free(children);
}

// Runs the events that are waiting.
void RunWaitingEvents() {
  for (int i = 0; i < 1000 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
}

// The folder models a file chooser reads while it is watched (a GIO worker
// fills each and it then says "finished-loading"), and the ones finished.
struct ChooserFolders {
  std::vector<GObject*> seen;  // held, so that none is reused at the same address
  std::vector<GObject*> finished;
  bool listModelSet = false;

  static bool IsFolderModel(GtkTreeModel* model) {
    return model != nullptr && g_signal_lookup("finished-loading", G_OBJECT_TYPE(model)) != 0;
  }
  void Watch(GtkTreeModel* model) {
    if (!IsFolderModel(model)) return;
    GObject* object = G_OBJECT(model);
    if (std::find(seen.begin(), seen.end(), object) != seen.end()) return;
    seen.push_back(G_OBJECT(g_object_ref(object)));
    g_signal_connect(object, "finished-loading", G_CALLBACK(OnFinished), this);
    // The list is given its model as the model finishes (inside that
    // signal), or earlier when the folder is slow.
    const GSignalInvocationHint* hint = g_signal_get_invocation_hint(object);
    if (hint != nullptr && hint->signal_id == g_signal_lookup("finished-loading", G_OBJECT_TYPE(object))) {
      finished.push_back(object);
    }
  }
  bool Loading(GtkTreeModel* model) const {
    if (!IsFolderModel(model)) return false;
    return std::find(finished.begin(), finished.end(), G_OBJECT(model)) == finished.end();
  }
  static void OnFinished(GObject* model, gpointer, ChooserFolders* self) { self->finished.push_back(model); }
  static void OnCompletionModel(GtkEntryCompletion* completion, GParamSpec*, ChooserFolders* self) {
    self->Watch(gtk_entry_completion_get_model(completion));
  }
  static void OnListModel(GtkTreeView* list, GParamSpec*, ChooserFolders* self) {
    self->listModelSet = true;
    self->Watch(gtk_tree_view_get_model(list));
  }
};

// Runs the toolkit's events until the folders the chooser reads (for the
// list of files, and for completing the name typed) have been read; at most
// a few seconds. GTK reads a folder on a worker thread: on a loaded machine
// the answer comes late, and reaching a chooser destroyed meanwhile (the
// dialog goes when the answer has been given) it would use the chooser's
// freed views. Called before any event has run since the dialog was made,
// so that no folder has been read unseen. The program's own queued events
// wait meanwhile: only the toolkit's work runs.
void SettleFileChooser(GtkWidget* chooser) {
  wxTheApp->SuspendProcessingOfPendingEvents();
  std::vector<GtkEntry*> entries;
  std::vector<GtkTreeView*> lists;
  FindChooserParts(chooser, entries, lists);
  ChooserFolders folders;
  for (GtkEntry* entry : entries) {
    GtkEntryCompletion* completion = gtk_entry_get_completion(entry);
    folders.Watch(gtk_entry_completion_get_model(completion));
    g_signal_connect(completion, "notify::model", G_CALLBACK(ChooserFolders::OnCompletionModel), &folders);
  }
  for (GtkTreeView* list : lists) {
    folders.Watch(gtk_tree_view_get_model(list));
    g_signal_connect(list, "notify::model", G_CALLBACK(ChooserFolders::OnListModel), &folders);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (;;) {
    RunWaitingEvents();
    bool loading = !lists.empty() && !folders.listModelSet;
    for (GtkEntry* entry : entries) {
      loading = loading || folders.Loading(gtk_entry_completion_get_model(gtk_entry_get_completion(entry)));
    }
    for (GtkTreeView* list : lists) loading = loading || folders.Loading(gtk_tree_view_get_model(list));
    if (!loading || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (GtkEntry* entry : entries) {
    g_signal_handlers_disconnect_matched(gtk_entry_get_completion(entry), G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                         nullptr, &folders);
  }
  for (GtkTreeView* list : lists) {
    g_signal_handlers_disconnect_matched(list, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &folders);
  }
  for (GObject* model : folders.seen) {
    g_signal_handlers_disconnect_matched(model, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &folders);
    g_object_unref(model);
  }
  wxTheApp->ResumeProcessingOfPendingEvents();
}

}  // namespace

std::vector<uint8_t> CodeTape(const std::vector<std::string>& names) {
  std::vector<uint8_t> tape;
  for (const std::string& name : names) {
    std::vector<uint8_t> header{0x00, 0x03};
    for (std::size_t i = 0; i < 10; ++i) header.push_back(static_cast<uint8_t>(i < name.size() ? name[i] : ' '));
    header.insert(header.end(), {0x01, 0x00, 0x00, 0x80, 0x00, 0x80});
    std::vector<uint8_t> data{0xFF, 0x00};
    for (std::vector<uint8_t>* block : {&header, &data}) {
      uint8_t sum = 0;
      for (uint8_t b : *block) sum ^= b;
      block->push_back(sum);
      tape.push_back(static_cast<uint8_t>(block->size()));
      tape.push_back(0);
      tape.insert(tape.end(), block->begin(), block->end());
    }
  }
  return tape;
}

DialogScript::DialogScript() { Register(); }
DialogScript::~DialogScript() { Unregister(); }

void DialogScript::Expect(const std::string& text, int answer) {
  m_expected.push_back(Answer{text, answer, std::string()});
}

void DialogScript::ExpectFile(const std::string& text, const std::string& path) {
  m_expected.push_back(Answer{text, wxID_OK, path});
}

int DialogScript::Enter(wxDialog* dialog) {
  std::string text;
  if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
    text = box->GetMessage().utf8_string();
  } else if (auto* files = dynamic_cast<wxFileDialogBase*>(dialog)) {
    text = files->GetMessage().utf8_string();
  } else {
    text = dialog->GetTitle().utf8_string();
  }
  m_shown.push_back(text);
  m_titles.push_back(dialog->GetTitle().utf8_string());
  if (m_expected.empty() || text.find(m_expected.front().text) == std::string::npos) {
    ADD_FAILURE() << "Unexpected dialog: " << text;
    return wxID_CANCEL;
  }
  const Answer answer = m_expected.front();
  m_expected.pop_front();
  auto* files = dynamic_cast<wxFileDialog*>(dialog);
  if (!answer.path.empty()) {
    if (files == nullptr) {
      ADD_FAILURE() << "Not a file dialog: " << text;
      return wxID_CANCEL;
    }
    files->SetPath(wxString::FromUTF8(answer.path));
  }
  // What the chooser started (reading its folder, completing the path
  // typed) ends now, while it is there: it is destroyed when this returns.
  if (files != nullptr) SettleFileChooser(files->GetHandle());
  return answer.answer;
}

int RunModal(wxDialog& dialog, const std::function<void(wxDialog&)>& script) {
  wxTheApp->CallAfter([&dialog, script] {
    {
      // A message box the script does not expect fails instead of waiting.
      DialogScript none;
      script(dialog);
    }
    if (dialog.IsModal()) {
      ADD_FAILURE() << "The dialog stayed open";
      dialog.EndModal(-1);
    }
  });
  return dialog.ShowModal();
}

StartupOptions Options48() {
  StartupOptions options;
  options.machine = Model::spectrum_48k;
  return options;
}

MainWin* OpenMainWindow(const StartupOptions& options) {
  auto* window = new MainWin(nullptr, options);
  window->Show();
  window->Raise();
  if (!WaitFor([window] { return window->Picture().PaintedFrames() > 0; }, 60)) {
    ADD_FAILURE() << "No frame was painted";
  }
  return window;
}

std::unique_ptr<HostGuard> HoldMachine(MainWin* window) {
  if (window->Runner() == nullptr) return nullptr;
  return std::make_unique<HostGuard>(*window->Runner());
}

void FinishHostJobs(MainWin* window, std::source_location where) {
  MachineRunThread* runner = window->Runner();
  if (runner == nullptr) return;
  // Queued, not called: a call may run here at once, beside a frame the
  // thread is still finishing. Twice: the second runs in the tick after the
  // one that ran the first.
  for (int pass = 0; pass < 2; ++pass) {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    runner->Post([ran](MachineHost&) { ran->store(true); });
    if (!WaitFor([&ran] { return ran->load(); }, 30, "the emulation thread to run the jobs queued", where)) return;
  }
}

void WaitForLastFrameShown(MainWin* window, std::source_location where) {
  // The thread's next pass comes after it finished the frame of the last.
  FinishHostJobs(window, where);
  MachineRunThread* runner = window->Runner();
  if (runner == nullptr) return;
  WaitFor([&] { return window->Picture().LastPaintedPublishTime() == runner->GetLastPublishTime(); }, 20,
          "the last frame to be painted", where);
  DeliverInput();
}

void HandSettingsToHost(MainWin* window) {
  HostLock lock(window->Host());
  lock.Host().ApplySettings(MachineSettings(Config::Get()));
}

void CloseMainWindow(MainWin* window) {
  // The close keeps an input recording for the next window, which is the
  // next test's: it starts without one.
  if (window->Runner() != nullptr) {
    HostGuard guard(*window->Runner());
    guard.Host().Recording().GetRZXGenerator().DeleteRecording();
  }
  DialogScript script;
  script.Expect("Exit Velvane?", wxID_YES);
  window->Close(false);
  WaitFor([] { return wxTopLevelWindows.IsEmpty(); }, 20);
}

}  // namespace guitest

// Xlib's macros end with this file.
#include "xlib_macros_end.h"
