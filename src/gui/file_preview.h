#pragma once

// The extra control of the file dialogs: the highlighted file runs on a
// private machine whose screen is shown beside a description of the file
// (its load report and the BASIC it holds).
//
// The file's class is decided from its name before anything is loaded (for
// a ZIP archive, from the member a load would take): scripts are never run
// and sources are assembled only when assembly previews are switched on.

#include <filesystem>
#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/timer.h>

#include "core/foundations/file_types.h"
#include "layouts/file_preview_form.h"
#include "machine_bitmap.h"

class MachineHost;
class wxUpdateUIEvent;

// The picture of the preview's machine, at its natural size, centred.
class PreviewPanel : public wxPanel {
 public:
  PreviewPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
               long style, const wxString& name);
  void SetHost(MachineHost* host) { m_host = host; }
  void Redraw();
  void Draw(wxDC& dc);
  // The picture drawn last; null before the first.
  const PixelImage* Picture() const { return m_bitmap.image.get(); }
  // Where a picture of the size goes in a client area of the size.
  static wxPoint PicturePosition(const wxSize& client, const wxSize& picture);

 private:
  void OnPaint(wxPaintEvent& event);
  MachineHost* m_host = nullptr;
  MachineBitmap m_bitmap;
};

class FilePreview : public FilePreviewForm {
 public:
  static constexpr int kTimerId = 16385;

  explicit FilePreview(wxWindow* parent);
  ~FilePreview() override;
  // The file dialogs' extra-control creator.
  static wxWindow* CreateExtraControl(wxWindow* parent);

  void EnsureHost();
  void PreviewFile(const std::filesystem::path& path);
  void ResetPreview();
  // One tick of the private machine (the timer's work).
  void Tick();

  // The class a load of the path would take: the extension's, or for a ZIP
  // archive its chosen member's.
  static FileClass ClassOfPath(const std::filesystem::path& path);

  MachineHost* Host() const { return m_host.get(); }
  PreviewPanel* Panel() const { return m_panel; }
  wxString InfoText() const;
  const std::filesystem::path& LoadedPath() const { return m_loadedPath; }

 private:
  void OnUpdateUI(wxUpdateUIEvent& event);
  void OnTimer(wxTimerEvent& event);
  void AppendLoadReport(std::string& text) const;
  void DescribeLoadedFile(std::string& text, FileClass fileClass) const;

  std::unique_ptr<MachineHost> m_host;
  PreviewPanel* m_panel = nullptr;
  std::unique_ptr<wxTimer> m_timer;
  wxString m_lastSelection;
  std::filesystem::path m_loadedPath;
  bool m_busy = false;
};
