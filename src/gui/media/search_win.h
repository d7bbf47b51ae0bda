#pragma once

// SearchWin: the "Search Library" tool window. It lists the entries of the
// library index in the database that match the text typed into its search
// box ("ext:" pieces pick extensions) and acts on the selected file: loads
// it through the main window, verifies it when it is an RZX recording,
// opens its folder in the desktop's file manager, copies its path, picks
// one of the results at random (Lucky Dip), rescans the library folders
// and opens the options where they are set.
//
// The list is virtual: it asks the result vector for its texts, so a
// library of many thousands of files costs one query and one vector fill.
// Every change that alters the results only sets a flag; the idle handler
// rebuilds once for any number of them.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/trevix3.h"
#include "core/machine/observer.h"
#include "layouts/search_form.h"
#include "host_access.h"

class MachineHost;
class WinCapture;
class wxCommandEvent;
class wxIdleEvent;
class wxListEvent;
class wxMenuEvent;

class SearchWin : public SearchFrame, public IObserver {
 public:
  SearchWin(wxWindow* parent, HostHandle host, std::function<void()> onClose);
  ~SearchWin() override;

  void Notify(int code, int value) override;

  // Runs the query again and shows its results.
  void RebuildResults();

  // For the tests and the benchmark.
  const std::vector<ArchiveEntry>& Results() const { return m_results; }
  bool IsRefreshPending() const { return m_refreshPending.load(); }
  std::string SelectedPath() const;
  // Hands the folder of a file to the desktop's file manager (tests replace it).
  static std::function<bool(const std::filesystem::path&)> s_openFolder;

 private:
  long SelectedItem() const;
  void OpenItem(long index);

  void OnIdle(wxIdleEvent& event);
  void OnFilterChanged(wxCommandEvent& event);
  void OnItemActivated(wxListEvent& event);
  void OnLoadFile(wxCommandEvent& event);
  void OnLuckyDip(wxCommandEvent& event);
  void OnVerifyRZX(wxCommandEvent& event);
  void OnOpenContainingFolder(wxCommandEvent& event);
  void OnCopySelectedPath(wxCommandEvent& event);
  void OnRescan(wxCommandEvent& event);
  void OnNewestFirst(wxCommandEvent& event);
  void OnSetLibraryFolders(wxCommandEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnMenuClose(wxMenuEvent& event);
  void OnToolEnter(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnColumnDragged(wxListEvent& event);
  void Teardown();
  // Sizes a column: the width the user dragged it to, else the larger of
  // its heading and its widest text.
  void FitColumn(int column);

  std::unique_ptr<WinCapture> m_capture;
  HostHandle m_host;
  std::function<void()> m_onClose;
  std::atomic<bool> m_refreshPending{true};
  std::optional<std::string> m_filter;
  std::vector<ArchiveEntry> m_results;
  wxString m_statusText;
  // The widths the user dragged the columns to (0: fitted), as stored.
  std::array<int, 5> m_userWidths{};
  bool m_restoreStatus = false;
  bool m_tornDown = false;
};

// Installs the window's maker.
void RegisterSearchWin();
