#pragma once

// RZXStudioWin: the "RZX Studio" tool window, from which the user manages
// the input recording of the main window's host: its state in four lines,
// its parts in a list (each row shows the screen of the snapshot it starts
// from in the preview), a status line with the part count and the countdown
// to the next automatic rollback point, and the recording commands.
//
// The recording lives in the main host's recorder. The window reads what it
// shows of it (a RecordingView: the state and each part's outline, no input
// frames) and changes it through jobs on the host's thread (OnHost). The
// recorder's changes reach the window as the host's RZXRecordingChanged
// notification, on whichever thread made them, which queues a full refresh.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/event.h>

#include "core/foundations/status.h"
#include "core/machine/observer.h"
#include "core/rzx/rzx_part.h"
#include "layouts/rzx_studio_form.h"
#include "machine_bitmap.h"
#include "host_access.h"

class DataSource;
class MachineHost;
class WinCapture;
class wxDC;
class wxTimer;

class RZXStudioWin : public RZXStudioForm, public IObserver {
 public:
  static constexpr int kRefreshId = 16480;
  static constexpr int kTimerId = 16385;

  RZXStudioWin(wxWindow* parent, HostHandle host, std::function<void()> onClose);
  ~RZXStudioWin() override;

  void Notify(int code, int value) override;

  // What the views show of the recording, as read on the host's thread.
  struct PartView {
    RZXPartType type = RZXPartType::Snapshot;
    RZXSnapshotKind kind = RZXSnapshotKind::None;
    int32_t id = 0;
    std::size_t frames = 0;
    std::string creationTime;
    std::shared_ptr<DataSource> snapshot;
  };
  struct RecordingView {
    bool recording = false;
    bool autoRollbackArmed = false;
    int32_t secondsToAutoRollback = 0;
    std::vector<PartView> parts;
  };
  RecordingView ReadRecording() const;

  // The views, each from the recording as it is now.
  void FullRefresh();
  void UpdateStatusBar();


  // For the tests: the part the preview shows, and how many snapshots the
  // preview host has loaded.
  std::optional<std::size_t> PreviewedPart() const { return m_previewedPart; }
  uint32_t PreviewLoads() const { return m_previewLoads; }
  MachineHost& PreviewHost() { return *m_previewHost; }

  // The question of Resume Recording when the recording must be played to
  // its end first.
  static const char* ResumeNeedsPlaybackText();

 private:
  void UpdateInfo(const RecordingView& view);
  void UpdateStatusBar(const RecordingView& view);
  void RebuildPartsList(const RecordingView& view);
  void UpdatePreview(const RecordingView& view);
  void DrawPreview(wxDC& dc);
  void ShowPlaceholder();
  void ApplyEnableRules();
  int SelectedRow() const;
  bool Ask(const std::string& text, const std::string& caption);
  void ShowError(const std::string& text, const std::string& caption);
  bool ConfirmDiscardRecording(const std::string& caption);
  Status PlayBackToEnd();
  // Asks for a snapshot file to record from; empty when cancelled.
  std::filesystem::path ChooseSnapshot(const std::string& caption);
  void Teardown();

  void OnStartNewRecording(wxCommandEvent& event);
  void OnStartNewRecordingFromSnapshot(wxCommandEvent& event);
  void OnStopRecording(wxCommandEvent& event);
  void OnResumeRecording(wxCommandEvent& event);
  void OnResumeFromSnapshot(wxCommandEvent& event);
  void OnRollback(wxCommandEvent& event);
  void OnSaveRecording(wxCommandEvent& event);
  void OnRevertRecording(wxCommandEvent& event);
  void OnDeleteRecording(wxCommandEvent& event);
  void OnSaveAsSnapshot(wxCommandEvent& event);
  void OnImportRZXFile(wxCommandEvent& event);
  void OnAddRollbackPoint(wxCommandEvent& event);

  std::unique_ptr<WinCapture> m_capture;
  HostHandle m_host;
  std::function<void()> m_onClose;
  std::unique_ptr<MachineHost> m_previewHost;
  MachineBitmap m_previewBitmap;
  std::vector<std::size_t> m_rowMap;
  std::optional<std::size_t> m_previewedPart;
  std::unique_ptr<wxTimer> m_timer;
  std::shared_ptr<DataSource> m_placeholder;
  bool m_menuOpen = false;
  bool m_tornDown = false;
  uint32_t m_previewLoads = 0;
};

// Installs the window as the maker of the RZX studio's slot.
void RegisterRZXStudio();
