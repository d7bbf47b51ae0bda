/*
 * Collects the build's version texts into one plain struct and copies them into the labels of the
 * About box. MakeAboutTexts does the collecting and needs no window, so its result can be checked
 * without a dialog. The constructor then passes in the folder locator's mode, sets the labels and,
 * once they hold their final text, sizes and centres the box. The accessors at the end read the
 * labels back, because the struct lives only as long as the constructor runs.
 */
#include "about_dlg.h"

#include <sqlite3.h>
#include <tinyxml2.h>
#include <zlib.h>

#include <boost/version.hpp>
#include <cstdio>
#include <cstring>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/sizer.h>
#include <wx/version.h>

#include "product_version.h"
#include "core/foundations/formatting.h"
#include <lua.hpp>
#include "platform/folders.h"

#ifndef VELV_CGIF_VERSION
// Stands in when the build defines no version, so that the label still gets a text.
#define VELV_CGIF_VERSION "unknown"
#endif

std::string InstallationModeText(int32_t appMode) {
  switch (appMode) {
    case 1: return "Installed";
    case 2: return "Portable";
    case 3: return "Development";
    default: return "<Unknown>";
  }
}

// Expects at least three characters in `date`, since reading goes on right behind the month name.
// "Feb  3" gives month 2 and day 3, printed as 02-03.
std::string FormatBuildDate(const char* date, const char* time) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int month = 0;
  for (int m = 0; m < 12; ++m) {
    // A name that matches no entry leaves month at 0, which prints as 00.
    if (std::strncmp(date, kMonths[m], 3) == 0) month = m + 1;
  }
  int day = 0;
  int year = 0;
  // %d skips leading blanks, so a one-digit day, which the compiler pads with a second blank,
  // reads like a two-digit one.
  std::sscanf(date + 3, "%d %d", &day, &year);
  char text[32];
  // For a four-digit year the text takes 19 characters and the terminator; %.8s cuts off whatever
  // follows hh:mm:ss.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %.8s", year, month, day, time);
  return text;
}

AboutTexts MakeAboutTexts(int32_t appMode) {
  AboutTexts t;
  t.product = ProductVersionText();
  // The macros give the moment this source file was compiled; rebuilding other files alone does
  // not move it.
  t.buildDate = FormatBuildDate(__DATE__, __TIME__);
  t.mode = "64-bit (" + InstallationModeText(appMode) + ")";
  t.compiler = std::string("Built by GCC ") + __VERSION__;
  t.wxWidgets = std::to_string(wxMAJOR_VERSION) + "." + std::to_string(wxMINOR_VERSION) + "." +
                std::to_string(wxRELEASE_NUMBER);
  t.wxFormBuilder = "3.10.0";
  t.lua = LUA_VERSION_MAJOR "." LUA_VERSION_MINOR "." LUA_VERSION_RELEASE;
  // Asks the SQLite library in use at run time, as zlibVersion does below, whereas the wxWidgets,
  // Lua, Boost and TinyXML2 numbers come from the headers.
  t.sqlite = sqlite3_libversion();
  t.boost = BOOST_LIB_VERSION;
  // Boost's macro separates its numbers with underscores; dots make it read like the other
  // versions.
  for (char& c : t.boost) {
    if (c == '_') c = '.';
  }
  t.zlib = zlibVersion();
  t.cgif = VELV_CGIF_VERSION;
  t.tinyxml2 = std::to_string(TIXML2_MAJOR_VERSION) + "." + std::to_string(TIXML2_MINOR_VERSION) +
               "." + std::to_string(TIXML2_PATCH_VERSION);
  return t;
}

AboutDlg::AboutDlg(wxWindow* parent) : AboutForm(parent, wxID_ANY, _("About Velvane")) {
  const AboutTexts t = MakeAboutTexts(static_cast<int32_t>(Folders::Get().GetAppMode()));
  const auto set = [](wxStaticText* control, const std::string& text) {
    control->SetLabel(wxString::FromUTF8(text));
  };
  set(m_staticTextProduct, t.product);
  set(m_staticTextBuildDate, t.buildDate);
  set(m_staticTextMode, t.mode);
  set(m_staticTextCompiler, t.compiler);
  set(m_staticTextWxWidgets, t.wxWidgets);
  set(m_staticTextWxFormBuilder, t.wxFormBuilder);
  set(m_staticTextLua, t.lua);
  set(m_staticTextSQLite, t.sqlite);
  set(m_staticTextBoost, t.boost);
  set(m_staticTextZlib, t.zlib);
  set(m_staticTextCgif, t.cgif);
  set(m_staticTextTinyXML2, t.tinyxml2);
  // The best size depends on the label texts, so this follows the last of them, and centring
  // follows the final size.
  SetSize(GetBestSize());
  Layout();
  GetSizer()->Fit(this);
  CentreOnScreen(wxBOTH);
  // Enter closes the box: OK is the default button and has the keyboard
  // (GTK would otherwise give it to the first link, which Enter opens).
  m_buttonOK->SetDefault();
  m_buttonOK->SetFocus();
}

const wxString AboutDlg::ProductText() const { return m_staticTextProduct->GetLabel(); }
const wxString AboutDlg::ModeText() const { return m_staticTextMode->GetLabel(); }
const wxString AboutDlg::BoostText() const { return m_staticTextBoost->GetLabel(); }
