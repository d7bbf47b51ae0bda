// The Display and Edit menus: scale, border, full screen, and copying or
// saving what the display shows.

#include "main_win.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/quantize.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

#include "clipboard.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/machine_display.h"
#include "gui_settings.h"
#include "frame_pool.h"
#include "host_lock.h"
#include "machine_run_thread.h"
#include "message_boxes.h"
#include "widgets.h"

namespace {

constexpr int kFullScreenStyle = wxFULLSCREEN_NOSTATUSBAR | wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION;

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

double ClampScale(double scale) { return scale > 4.0 ? 4.0 : scale < 1.0 ? 1.0 : scale; }

// An image of at most 256 colours written as GIF.
bool SaveAsGif(const wxImage& image, const std::string& path) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler());
  wxImage reduced;
  wxPalette* palette = nullptr;
  if (!wxQuantize::Quantize(image, reduced, &palette, 256, nullptr,
                            wxQUANTIZE_FILL_DESTINATION_IMAGE)) {
    delete palette;
    return false;
  }
  if (palette != nullptr) {
    reduced.SetPalette(*palette);
    delete palette;
  }
  if (!reduced.IsOk()) return false;
  return SaveImageFile(reduced, path, wxBITMAP_TYPE_GIF);
}

}  // namespace

std::function<std::string(wxFileDialog&)> MainWin::s_showFileDialog = [](wxFileDialog& dialog) {
  return dialog.ShowModal() == wxID_OK ? WxStringToPath(dialog.GetPath()).native() : std::string();
};

std::function<bool(wxTextEntryDialog&, wxString&)> MainWin::s_showTextEntry =
    [](wxTextEntryDialog& dialog, wxString& value) {
      if (dialog.ShowModal() != wxID_OK) return false;
      value = dialog.GetValue();
      return true;
    };

bool MainWin::IsDisplayCommandBuilt(int id) {
  return (id >= 1008 && id <= 1010) || (id >= 1012 && id <= mainwin_id::kFullScreen) || id == 1039 || id == 1040;
}

bool MainWin::OnDisplayCommand(int id) {
  switch (id) {
    case 1008: OnSaveScreenImage(); return true;
    case 1009: OnSaveScreenImageWithFlashing(); return true;
    case 1010: OnSaveScreenAsText(); return true;
    case 1012: OnCopyDisplay(); return true;
    case 1013: OnCopyDisplayAsText(); return true;
    case 1014:
    case 1015:
    case 1016:
    case 1017: SetDisplayScale(static_cast<double>(id - 1013)); return true;
    case mainwin_id::kCustomScale: SetCustomDisplayScale(Config::Get().CustomDisplayScale); return true;
    case 1019: OnSetCustomDisplayScale(); return true;
    case 1020:
    case 1021:
    case 1022:
    case 1023:
    case 1024: OnBorder((id - 1020) * 25); return true;
    case mainwin_id::kFullScreen: OnFullScreen(); return true;
    case 1039: OnViewExecutionTime(m_commandChecked); return true;
    case 1040: OnDismissInfoBar(); return true;
    default: return false;
  }
}

// ---- Scale, border, full screen ------------------------------------------------

void MainWin::SetDisplayScale(double scale) {
  const double value = ClampScale(scale);
  gui_settings::Set([value](Config& c) {
    c.DisplayScale = value;
    c.UsingCustomDisplayScale = false;
  });
  ApplyDisplaySize(false);
}

void MainWin::SetCustomDisplayScale(double scale) {
  const double value = ClampScale(scale);
  gui_settings::Set([value](Config& c) {
    c.CustomDisplayScale = value;
    c.UsingCustomDisplayScale = true;
  });
  ApplyDisplaySize(false);
}

void MainWin::OnSetCustomDisplayScale() {
  wxString prompt;
  prompt << "Enter a custom display scale (" << 100 << "% - " << 400 << "%)";
  std::ostringstream current;
  current << Config::Get().CustomDisplayScale * 100;
  wxString value = wxString::FromUTF8(current.str());
  while (true) {
    wxTextEntryDialog dialog(this, prompt, "Scale Display", value, wxOK | wxCANCEL | wxCENTRE);
    dialog.SetMaxLength(10);
    if (!s_showTextEntry(dialog, value)) return;
    // Leading decimal digits of the text in the system's code page; what
    // follows them is ignored.
    const wxScopedCharBuffer bytes = value.mb_str(wxConvLibc);
    const std::string text = bytes.data() ? std::string(bytes.data(), bytes.length()) : std::string();
    uint64_t number = 0;
    std::size_t digits = 0;
    bool tooLarge = false;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
      number = number * 10 + static_cast<uint64_t>(text[digits] - '0');
      if (number > 0xFFFFFFFFull) tooLarge = true;
      if (tooLarge) number = 0x100000000ull;
      ++digits;
    }
    if (digits > 0 && !tooLarge) {
      // A percentage: 150 is a scale of 1.5.
      SetCustomDisplayScale(static_cast<double>(number) / 100.0);
      return;
    }
  }
}

void MainWin::OnBorder(int32_t percent) {
  gui_settings::Set([percent](Config& c) { c.DisplayBorder = percent; });
  ApplyDisplaySize(true);
}

void MainWin::OnFullScreen() {
  if (!m_fullScreenSizeBound) {
    // Full screen, the picture stays fitted while the window manager settles
    // the size. Back from it, the window manager restores a size of its own
    // and the status bar comes back after the first fit: the scale of the
    // Display menu is applied again to the next few sizes it gives.
    m_fullScreenSizeBound = true;
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
      event.Skip();
      if (m_closing) return;
      if (IsFullScreen()) {
        CallAfter([this] { if (IsFullScreen() && !m_closing) ApplyDisplaySize(true); });
      } else if (m_scaleRestores > 0) {
        --m_scaleRestores;
        CallAfter([this] { if (!IsFullScreen() && !m_closing) ApplyDisplaySize(false); });
      }
    });
  }
  if (IsFullScreen()) {
    ShowFullScreen(false);
    m_scaleRestores = 4;
  } else {
    m_scaleRestores = 0;
    ShowFullScreen(true, kFullScreenStyle);
  }
  ApplyDisplaySize(true);
  m_toolBar->ToggleTool(mainwin_id::kFullScreen, IsFullScreen());
}

void MainWin::ApplyDisplaySize(bool redraw) {
  uint32_t width = 0;
  uint32_t height = 0;
  wxRect view;
  wxSize source;
  {
    // The picture's measures, as the machine has them.
    struct Measures {
      bool hasBorder;
      uint32_t widthWithBorder, widthWithoutBorder, heightWithBorder, heightWithoutBorder;
      uint32_t leftBorderWidth, topBorderLines;
    };
    const std::optional<Measures> measures = OnHost(m_host, [](MachineHost& host) {
      Machine* machine = host.GetMachine();
      if (machine == nullptr) return std::optional<Measures>();
      const MachineDisplay& shown = machine->GetDisplay();
      return std::optional<Measures>(Measures{shown.hasBorder, shown.widthWithBorder, shown.widthWithoutBorder,
                                              shown.heightWithBorder, shown.heightWithoutBorder,
                                              shown.leftBorderWidth, shown.topBorderLines});
    });
    if (!measures) return;
    const Measures& d = *measures;
    const uint32_t border = static_cast<uint32_t>(std::clamp(Config::Get().DisplayBorder, 0, 100));
    const bool hasBorder = d.hasBorder && d.widthWithBorder >= d.widthWithoutBorder &&
                           d.heightWithBorder >= d.heightWithoutBorder;
    const uint32_t sides = hasBorder ? d.widthWithBorder - d.widthWithoutBorder : 0;
    const uint32_t ends = hasBorder ? d.heightWithBorder - d.heightWithoutBorder : 0;
    width = sides * border / 100 + d.widthWithoutBorder;
    height = ends * border / 100 + d.heightWithoutBorder;
    const bool withBorder = hasBorder && border != 0;
    if (withBorder) {
      // The same share of each side is kept.
      const uint32_t left = std::min(d.leftBorderWidth, sides);
      const uint32_t top = std::min(d.topBorderLines, ends);
      const uint32_t x0 = std::min(left - left * border / 100, d.widthWithBorder - width);
      const uint32_t y0 = std::min(top - top * border / 100, d.heightWithBorder - height);
      source = wxSize(static_cast<int>(d.widthWithBorder), static_cast<int>(d.heightWithBorder));
      view = wxRect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(width),
                          static_cast<int>(height));
    } else {
      source = wxSize(static_cast<int>(d.widthWithoutBorder), static_cast<int>(d.heightWithoutBorder));
      view = wxRect(0, 0, source.x, source.y);
    }
    if (m_runner) m_runner->SetWithBorder(withBorder);
  }
  // The frame on the screen now shows the new share of its border (a
  // frame that does not change is not published again).
  m_picture->SetView(view, source);
  if (GetHandle() != nullptr) Display()->Refresh(false);
  if (width == 0 || height == 0) return;
  if (IsFullScreen()) {
    const wxSize client = GetClientSize();
    const double scale = std::min(static_cast<double>(client.x) / width, static_cast<double>(client.y) / height);
    m_picture->SetScale(scale > 0 ? scale : 1.0);
    Display()->SetMinSize(wxSize(1, 1));
    Layout();
    if (redraw && GetHandle() != nullptr) {
      Refresh(true);
      Update();
    }
    return;
  }
  const Config& config = Config::Get();
  const double set = config.UsingCustomDisplayScale ? config.CustomDisplayScale : config.DisplayScale;
  const double scale = set > 0 ? set : 1.0;
  m_picture->SetScale(scale);
  const wxSize picture(static_cast<int>(std::lround(width * scale)),
                       static_cast<int>(std::lround(height * scale)));
  // The window is never narrower than the tool bar with every tool showing
  // (GTK would fold the tools that do not fit behind an arrow).
  const int tools = m_toolBar != nullptr ? m_toolBar->GetBestSize().x : 0;
  const auto wideEnough = [tools](wxSize size) {
    size.x = std::max(size.x, tools);
    return size;
  };
  // The sizer's own size is not asked to fit the window (SetSizeHints): GTK
  // would fit it again when the window is first shown, to the smaller
  // picture set below.
  Display()->SetMinSize(picture);
  Display()->SetSize(picture);
  m_scaledClientSize = wideEnough(GetSizer()->GetMinSize());
  SetClientSize(m_scaledClientSize);
  // The window may then be made larger, or smaller down to the picture at
  // 100%: the picture follows it (FitPictureToWindow).
  Display()->SetMinSize(wxSize(static_cast<int>(width), static_cast<int>(height)));
  SetMinClientSize(wideEnough(GetSizer()->GetMinSize()));
  Layout();
  int fields[4] = {-4, GetTextExtent("ZX80").GetWidth() + 8,
                   GetTextExtent("100/100 FPS").GetWidth() + 8, -2};
  m_statusBar->SetStatusWidths(4, fields);
}

void MainWin::OnFrameSize(wxSizeEvent& event) {
  event.Skip();
  if (!m_closing && !IsFullScreen()) FitPictureToWindow();
}

void MainWin::FitPictureToWindow() {
  const wxRect& view = m_picture->ViewRect();
  if (view.IsEmpty()) return;
  const wxSize client = GetClientSize();
  if (client.x <= 0 || client.y <= 0) return;
  double scale = 0.0;
  if (client == m_scaledClientSize) {
    // The size the Display menu's scale gave the window.
    const Config& config = Config::Get();
    scale = config.UsingCustomDisplayScale ? config.CustomDisplayScale : config.DisplayScale;
  } else {
    // Resized by hand: the largest picture that fits, of the same shape. An
    // information bar covers part of it for a while rather than shrink it.
    scale = std::min(static_cast<double>(client.x) / view.width,
                     static_cast<double>(client.y) / view.height);
  }
  if (scale <= 0 || scale == m_picture->Scale()) return;
  m_picture->SetScale(scale);
  Display()->Refresh(false);
}

// ---- Copying and saving the picture -----------------------------------------------

std::string MainWin::AskSavePath(const std::string& message, const std::string& wildcard) {
  wxFileDialog dialog(this, wxString::FromUTF8(message), wxEmptyString, wxEmptyString,
                      wxString::FromUTF8(wildcard), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  return s_showFileDialog(dialog);
}

void MainWin::OnCopyDisplay() {
  const wxImage image = m_picture->CopyImage();
  if (!image.IsOk()) return;
  CopyBitmapToClipboard(wxBitmap(image, 24), "Copy Machine Display", this);
}

void MainWin::OnCopyDisplayAsText() {
  const bool numbered = s_ctrlHeld();
  std::vector<std::string> lines;
  OnHost(m_host, [&lines](MachineHost& host) {
    if (const Machine* machine = host.GetMachine()) machine->ScreenToText(lines);
  });
  CopyLinesToClipboard(lines, "Copy Machine Display As Text", this, numbered);
}

void MainWin::OnSaveScreenImage() {
  // The pixels of this moment: frames keep arriving while the dialog is up.
  const wxImage image = m_picture->CopyImage();
  if (!image.IsOk()) return;
  const std::string path =
      AskSavePath("Save Screen Image",
                  "PNG Image Files (*.png)|*.png|GIF Image Files (*.gif)|*.gif|BMP Image Files "
                  "(*.bmp)|*.bmp");
  if (path.empty()) return;
  bool saved = false;
  {
    wxLogNull quiet;  // the failure has its own box
    if (EndsWithNoCase(path, ".gif")) {
      saved = SaveAsGif(image, path);
    } else {
      if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler());
      const wxBitmapType type = EndsWithNoCase(path, ".bmp") ? wxBITMAP_TYPE_BMP : wxBITMAP_TYPE_PNG;
      saved = SaveImageFile(image, path, type);
    }
  }
  if (!saved) {
    ShowMessageBox("Unable to save screenshot image file:\n" + path, "Save Screen Image",
                   wxOK | wxICON_ERROR, this);
  }
}

void MainWin::OnSaveScreenImageWithFlashing() {
  const std::string path =
      AskSavePath("Save Screen Image With Flashing", "GIF Image Files (*.gif)|*.gif");
  if (path.empty()) return;
  const bool border = Config::Get().GIFIncludeBorder;
  const Status status = OnHost(m_host, [&path, border](MachineHost& host) {
    Machine* machine = host.GetMachine();
    if (machine == nullptr) return Status::no_machine;
    return machine->SaveScreenAsGIF(path, border, true);
  });
  if (status != Status::ok) {
    ShowMessageBox("Unable to save screenshot image (with flashing) file:\n" + path,
                   "Save Screen Image With Flashing", wxOK | wxICON_ERROR, this);
  }
}

void MainWin::OnSaveScreenAsText() {
  const std::string path =
      AskSavePath("Save Screen As Text", "Text Files (*.txt)|*.txt|All Files (*.*)|*");
  if (path.empty()) return;
  const Status status = OnHost(m_host, [&path](MachineHost& host) {
    const Machine* machine = host.GetMachine();
    return machine != nullptr ? machine->SaveScreenAsText(path) : Status::no_machine;
  });
  if (status != Status::ok) {
    ShowMessageBox("Unable to save screen as text to file:\n" + path, "Save Screen As Text",
                   wxOK | wxICON_ERROR, this);
  }
}
