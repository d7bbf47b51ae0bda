/*
 * Builds the dialog in its constructor as a vertical stack: the prompt, the image and details
 * boxes side by side, an empty middle row, four caption and value lines, and the buttons. The
 * window is then shrunk or grown to fit that content and centred. Nothing is verified or bound
 * here; a derived class works through the protected members.
 */
#include "layouts/rzx_verifier_form.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "layouts/form_text.h"

RZXVerifierForm::RZXVerifierForm(wxWindow* parent, wxWindowID id, const wxString& title,
                                 const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* main = new wxBoxSizer(wxVERTICAL);

  m_staticTextPrompt =
      FormText(this, _("Press 'Verify' to start or click 'Browse' to select another .RZX file"));
  // The only item in main with proportion 1, so any height beyond the minimum goes to the prompt's
  // row.
  main->Add(m_staticTextPrompt, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
  // Columns count from 0, so this is the details column: it takes the spare width and the image
  // column stays as it is.
  grid->AddGrowableCol(1);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

  m_sbSizerImage = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, _("Recording Image")), wxVERTICAL);
  // The parent is the static box, not the dialog, to match the sizer that lays it out. The
  // explicit size reserves 256 x 192 while there is no bitmap yet.
  m_bitmapImage = new wxStaticBitmap(m_sbSizerImage->GetStaticBox(), wxID_ANY, wxNullBitmap,
                                     wxDefaultPosition, wxSize(256, 192), 0);
  m_sbSizerImage->Add(m_bitmapImage, 0, wxALL, 5);
  grid->Add(m_sbSizerImage, 0, wxEXPAND, 5);

  auto* details = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, _("Recording Details")), wxVERTICAL);
  m_textCtrlDetails = new wxTextCtrl(details->GetStaticBox(), wxID_ANY, wxEmptyString,
                                     wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
  // Sets the least width only; the height follows the image box in the same row. With 5 on either
  // side the two columns need at least 266 + 370 = 636, plus the box frames.
  m_textCtrlDetails->SetMinSize(wxSize(360, -1));
  details->Add(m_textCtrlDetails, 1, wxALL | wxEXPAND, 5);
  grid->Add(details, 0, wxEXPAND, 5);
  main->Add(grid, 0, wxEXPAND, 5);

  // Empty here and so without height; being a member, it lets a derived class insert controls
  // between the boxes and the file lines.
  m_bSizerMiddle = new wxBoxSizer(wxHORIZONTAL);
  main->Add(m_bSizerMiddle, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  auto* info = new wxFlexGridSizer(0, 2, 0, 0);
  info->SetFlexibleDirection(wxBOTH);
  info->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  const auto row = [&](wxStaticText*& caption, const wxString& label, wxStaticText*& value) {
    caption = FormText(this, label);
    info->Add(caption, 0, wxALL | wxALIGN_RIGHT, 5);
    value = FormText(this);
    info->Add(value, 0, wxALL, 5);
  };
  row(m_staticTextFileLabel, _("File:"), m_staticTextFile);
  row(m_staticTextSnapshotLabel, _("Snapshot:"), m_staticTextSnapshot);
  row(m_staticTextFramesLabel, _("Total Frames:"), m_staticTextFrames);
  row(m_staticTextPlaybackLabel, _("Playback:"), m_staticTextPlayback);
  main->Add(info, 0, wxEXPAND, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_buttonBrowse = new wxButton(this, 1001, _("Browse"), wxDefaultPosition, wxDefaultSize, 0);
  buttons->Add(m_buttonBrowse, 0, wxALL, 5);
  m_buttonVerify = new wxButton(this, 1002, _("Verify"));
  m_buttonVerify->SetDefault();
  buttons->Add(m_buttonVerify, 0, wxALL, 5);
  // wxDialog handles wxID_CANCEL itself, for this button and for Escape, whereas 1001 and 1002 do
  // nothing until bound.
  m_buttonCancel = new wxButton(this, wxID_CANCEL, _("Cancel"));
  buttons->Add(m_buttonCancel, 0, wxALL, 5);
  main->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  SetSizer(main);
  Layout();
  // Replaces the size passed to the constructor with the smallest one that holds the content.
  // Centre comes after it because it uses the final size.
  main->Fit(this);
  Centre(wxBOTH);
}
