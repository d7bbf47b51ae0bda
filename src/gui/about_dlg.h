#pragma once

// AboutDlg: the About box. Fills the layout's texts with the product,
// version, build, installation mode, compiler and library versions, and
// centres itself on the screen. Shown modally by the main window.

#include <cstdint>
#include <string>

#include "layouts/about_form.h"

// The texts the dialog shows, apart from the toolkit.
struct AboutTexts {
  std::string product;    // "Velvane 2.0.7 [<commit>]"
  std::string buildDate;  // "YYYY-MM-DD hh:mm:ss"
  std::string mode;       // "64-bit (Development)"
  std::string compiler;   // "Built by GCC 12.2.0"
  std::string wxWidgets, wxFormBuilder, lua, sqlite, boost, zlib, cgif, tinyxml2;
};

// The texts of this build; `appMode` is the folder locator's mode.
AboutTexts MakeAboutTexts(int32_t appMode);
// "Installed", "Portable", "Development" or "<Unknown>".
std::string InstallationModeText(int32_t appMode);
// A build date and time from the compiler's "Mmm dd yyyy" and "hh:mm:ss".
std::string FormatBuildDate(const char* date, const char* time);

class AboutDlg : public AboutForm {
 public:
  explicit AboutDlg(wxWindow* parent);
  const wxString ProductText() const;
  const wxString ModeText() const;
  const wxString BoostText() const;
};
