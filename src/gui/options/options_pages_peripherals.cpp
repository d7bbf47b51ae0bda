// The "Peripherals" page: per-model peripheral sets and per-file
// customisations, edited on copies that OK stores.

#include <filesystem>
#include <set>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/foundations/file_types.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/peripherals/controller_profiles.h"
#include "host_lock.h"
#include "file_dialogs.h"
#include "file_preview.h"
#include "gui_texts.h"
#include "message_boxes.h"
#include "options/options_dialog.h"
#include "options/options_logic.h"
#include "options/options_pages.h"
#include "widgets.h"

namespace {

// The machine choice lists the models first, then the customised snapshots.
constexpr int kModelEntries = kModelCount;

}  // namespace

// Held in a replaceable function, so OnBrowse can be given paths without showing a dialog. An
// empty result means that nothing was chosen.
std::function<std::vector<std::string>(wxWindow*, const wxString&)> OptionsPagePeripherals::s_chooseFiles =
    [](wxWindow* parent, const wxString& wildcard) {
      wxFileDialog dialog(parent, _("Select Snapshots"), wxEmptyString, wxEmptyString, wildcard,
                          wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
      if (Config::Get().LoadSnapshotPreview) dialog.SetExtraControlCreator(&FilePreview::CreateExtraControl);
      std::vector<std::string> paths;
      // Cancelling returns the still empty list, which OnBrowse takes as nothing to do.
      if (dialog.ShowModal() != wxID_OK) return paths;
      wxArrayString chosen;
      dialog.GetPaths(chosen);
      for (const wxString& path : chosen) paths.push_back(WxStringToPath(path).native());
      return paths;
    };

wxBEGIN_EVENT_TABLE(OptionsPagePeripherals, OptionsPeripheralsForm)
  EVT_CHOICE(1002, OptionsPagePeripherals::OnMachineOrSnapshotSelected)
  EVT_CHOICE(1005, OptionsPagePeripherals::OnControllerProfileSelected)
  EVT_CHECKLISTBOX(1006, OptionsPagePeripherals::OnPeripheralToggled)
  EVT_BUTTON(1004, OptionsPagePeripherals::OnBrowse)
  EVT_BUTTON(1003, OptionsPagePeripherals::OnForget)
wxEND_EVENT_TABLE()

OptionsPagePeripherals::OptionsPagePeripherals(wxWindow* parent)
    : OptionsPeripheralsForm(parent, wxSize(413, 421)) {}

// Defaulted here, where MachineHost is a complete type, as destroying the host held by probeHost
// requires.
OptionsPagePeripherals::~OptionsPagePeripherals() = default;

bool OptionsPagePeripherals::LoadFromConfig() {
  const Config& config = Config::Get();
  // Every edit on the page works on these two copies; the configuration sees them only in
  // SaveToConfig, so leaving the page without saving drops the changes.
  modelPeripherals = config.model_peripherals;
  customisations = config.snapshot_customisations;
  // With a running host the page opens on that machine's model; otherwise selection keeps the
  // value it already had.
  if (optionsDialog != nullptr && optionsDialog->host) selection = static_cast<int32_t>(optionsDialog->running.model);
  // Each model sits at the position equal to its number, which lets the other methods cast
  // selection straight to Model.
  for (int model = 0; model < kModelEntries; ++model) {
    m_choiceMachineOrSnapshot->Append(Utf8ToWxString(ModelToString(static_cast<Model>(model))));
  }
  m_choiceMachineOrSnapshot->SetSelection(selection < kModelEntries ? selection : wxNOT_FOUND);
  // Snapshots follow in the order of customisations, so number n of that list stands at position
  // kModelEntries + n. Passing false avoids rebuilding the peripheral list for each one.
  for (const SnapshotCustomisation& customisation : customisations) {
    AppendSnapshotEntry(customisation, false);
  }
  // The profile names must be listed before the refresh, which looks up the selected snapshot's
  // profile among them.
  FillControllerProfiles();
  RefreshPeripheralList();
  return true;
}

bool OptionsPagePeripherals::SaveToConfig() {
  Config& config = Config::Get();
  config.SetModelPeripherals(modelPeripherals);
  // Compared first, so opening the page and saving it unchanged does not mark the customisations
  // as modified.
  if (customisations != config.snapshot_customisations) {
    config.snapshot_customisations = customisations;
    config.snapshot_customisations_modified = true;
  }
  return true;
}

void OptionsPagePeripherals::FillControllerProfiles() {
  // The set sorts the names and drops repeats. Known profiles B and A, with snapshots using A and
  // C, give the rows <None>, A, B, C.
  std::set<std::string> names;
  if (optionsDialog != nullptr && optionsDialog->profiles) {
    for (const auto& entry : optionsDialog->profiles->GetProfiles()) names.insert(entry.first);
  }
  // A customisation may name a profile that is not among the known ones. Listing it as well lets
  // the page show the name instead of falling back to <None>.
  for (const SnapshotCustomisation& customisation : customisations) {
    if (!customisation.profile.empty()) names.insert(customisation.profile);
  }
  m_choiceControllerProfile->Freeze();
  m_choiceControllerProfile->Clear();
  // <None> must stay at position 0: the refresh starts its search at 1, and
  // OnControllerProfileSelected stores an empty name for 0.
  m_choiceControllerProfile->Append(_("<None>"));
  for (const std::string& name : names) m_choiceControllerProfile->Append(Utf8ToWxString(name));
  m_choiceControllerProfile->Thaw();
}

void OptionsPagePeripherals::AppendSnapshotEntry(const SnapshotCustomisation& customisation,
                                                 bool select) {
  m_choiceMachineOrSnapshot->Append("<" + Utf8ToWxString(customisation.display_name) + ">");
  // The choice row and this entry are added together, so both lists keep the same order. Callers
  // make sure that customisations has its element at the same index.
  snapshotEntries.push_back(SnapshotEntry{customisation.uuid, customisation.model});
  if (select) {
    // The new row is the last one: with 12 rows now in the choice, selection becomes 11.
    selection = static_cast<int32_t>(m_choiceMachineOrSnapshot->GetCount()) - 1;
    m_choiceMachineOrSnapshot->SetSelection(selection);
    RefreshPeripheralList();
  }
}

// Gives the customisation behind the selected row, or null for a model row, a row past the
// snapshots or a digest without a match. The pointer leads into the customisations vector, so it
// must not be kept across an insertion or erasure there.
SnapshotCustomisation* OptionsPagePeripherals::SelectedCustomisation() {
  if (selection < kModelEntries) return nullptr;
  const auto entry = static_cast<std::size_t>(selection - kModelEntries);
  if (entry >= snapshotEntries.size()) return nullptr;
  for (SnapshotCustomisation& customisation : customisations) {
    if (customisation.uuid == snapshotEntries[entry].digest) return &customisation;
  }
  return nullptr;
}

void OptionsPagePeripherals::RefreshPeripheralList() {
  m_checkListPeripherals->Freeze();
  m_checkListPeripherals->Clear();
  // Emptied together with the visible list, since row n of one describes row n of the other.
  listedPeripherals.clear();
  int profileItem = 0;
  {
    PeripheralSet set = 0;
    Model model = Model::none;
    bool list = true;
    // A model has no digest, no controller profile and nothing to forget, so those controls are
    // blanked or disabled.
    if (selection < kModelEntries) {
      m_textSnapshotDigest->SetLabel(wxEmptyString);
      m_textSnapshotModel->SetLabel(wxEmptyString);
      m_buttonForget->Enable(false);
      m_choiceControllerProfile->SetSelection(0);
      m_choiceControllerProfile->Enable(false);
      model = static_cast<Model>(selection);
      set = modelPeripherals[model];
    } else {
      // Indexed without a check: selection has to name an existing snapshot row here, which holds
      // as long as snapshotEntries and the choice grow and shrink together.
      const SnapshotEntry& entry = snapshotEntries[static_cast<std::size_t>(selection - kModelEntries)];
      m_textSnapshotDigest->SetLabel("SHA-1: " + Utf8ToWxString(entry.digest));
      m_textSnapshotModel->SetLabel(Utf8ToWxString(ModelToString(entry.model)));
      m_buttonForget->Enable(true);
      const SnapshotCustomisation* customisation = SelectedCustomisation();
      // Without a matching customisation the digest and model are still shown, but the list of
      // peripherals stays empty.
      if (customisation == nullptr) {
        list = false;
      } else {
        if (!customisation->profile.empty()) {
          const wxString wanted = Utf8ToWxString(customisation->profile);
          // Starts at 1 to pass over <None>. If no row matches, profileItem stays 0 and <None> is
          // shown.
          for (unsigned i = 1; i < m_choiceControllerProfile->GetCount(); ++i) {
            if (m_choiceControllerProfile->GetString(i) == wanted) {
              profileItem = static_cast<int>(i);
              break;
            }
          }
        }
        set = customisation->peripherals;
        model = customisation->model;
      }
    }
    if (list) {
      for (const PeripheralDescriptor& peripheral : RegisteredPeripherals()) {
        const auto id = static_cast<int32_t>(peripheral.id);
        // Skipped peripherals take no row, so a row number is not a peripheral id;
        // listedPeripherals keeps the translation. If only ids 2 and 5 were supported, row 1 would
        // stand for 5. A skipped peripheral's bit in the set is left as it is.
        if (!options::IsPeripheralSupportedByModel(id, model)) continue;
        listedPeripherals.push_back(id);
        const unsigned row =
            m_checkListPeripherals->Append(Utf8ToWxString(PeripheralName(static_cast<PeripheralId>(id))));
        if ((set & PeripheralBit(id)) != 0) m_checkListPeripherals->Check(row, true);
      }
    }
    if (selection >= kModelEntries) {
      m_choiceControllerProfile->SetSelection(profileItem);
      m_choiceControllerProfile->Enable(true);
    }
  }
  m_checkListPeripherals->Thaw();
}

void OptionsPagePeripherals::SelectEntry(int index) {
  // A negative index, such as wxNOT_FOUND, or one past the end changes nothing.
  if (index < 0 || static_cast<unsigned>(index) >= m_choiceMachineOrSnapshot->GetCount()) return;
  // Setting the choice from code sends no event, so selection and the peripheral list are updated
  // here as well.
  m_choiceMachineOrSnapshot->SetSelection(index);
  selection = index;
  RefreshPeripheralList();
}

void OptionsPagePeripherals::OnMachineOrSnapshotSelected(wxCommandEvent& event) {
  SelectEntry(event.GetSelection());
}

void OptionsPagePeripherals::TogglePeripheralRow(unsigned row, bool checked) {
  if (row >= listedPeripherals.size()) return;
  // After a click the box already has this state; setting it again matters for callers that toggle
  // a row directly.
  m_checkListPeripherals->Check(row, checked);
  const PeripheralSet mask = PeripheralBit(listedPeripherals[row]);
  // Changes just the one bit. With mask 0010, checking turns 0101 into 0111, and unchecking turns
  // it back into 0101.
  auto apply = [&](PeripheralSet& set) { set = checked ? (set | mask) : (set & ~mask); };
  // A model's set is indexed by the model, a snapshot's is reached through its customisation; if
  // that is not found, no set is changed.
  if (selection < kModelEntries) {
    apply(modelPeripherals[static_cast<Model>(selection)]);
  } else if (SnapshotCustomisation* customisation = SelectedCustomisation()) {
    apply(customisation->peripherals);
  }
}

void OptionsPagePeripherals::OnPeripheralToggled(wxCommandEvent& event) {
  // The event carries the row, not the new state. The box has already switched by now, so
  // IsChecked gives the state to store.
  const unsigned row = static_cast<unsigned>(event.GetInt());
  if (row >= m_checkListPeripherals->GetCount()) return;
  TogglePeripheralRow(row, m_checkListPeripherals->IsChecked(row));
}

void OptionsPagePeripherals::OnControllerProfileSelected(wxCommandEvent&) {
  if (selection < kModelEntries) return;
  SnapshotCustomisation* customisation = SelectedCustomisation();
  if (customisation == nullptr) return;
  const int item = m_choiceControllerProfile->GetSelection();
  // Position 0, <None>, and -1, nothing selected, both store an empty name.
  customisation->profile =
      item <= 0 ? std::string() : WxStringToUtf8(m_choiceControllerProfile->GetString(static_cast<unsigned>(item)));
}

void OptionsPagePeripherals::OnBrowse(wxCommandEvent&) {
  wxString wildcard;
  // Building the filter needs the host; without one the wildcard stays empty and the dialog is
  // still shown.
  if (HostHandle host = DialogHost()) {
    wildcard = OnHost(*host, [](MachineHost& owned) {
      return BuildFileDialogFilter(owned, static_cast<FileClass>(0), false);
    });
  }
  const std::vector<std::string> paths = s_chooseFiles(this, wildcard);
  if (paths.empty()) return;
  const std::string caption = _("Select Snapshots").utf8_string();
  std::size_t added = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Only the last file asks to be selected, so a run of new files refreshes the page once. A
    // file that is already listed counts as added too, because AddSnapshot returns true for it.
    if (AddSnapshot(paths[i], caption, i + 1 == paths.size())) ++added;
  }
  // A single file gets no summary: its success shows in the selection, and its failure has had its
  // own message.
  if (paths.size() > 1) {
    std::string text = std::to_string(paths.size()) + " files processed. " + std::to_string(added) +
                       " were added successfully.";
    if (added < paths.size()) text += std::to_string(paths.size() - added) + " were unable to be added.";
    ShowMessageBox(text, _("Snapshots Added Summary").utf8_string(), wxOK | wxICON_INFORMATION, this);
  }
}

bool OptionsPagePeripherals::AddSnapshot(const std::string& path, const std::string& caption,
                                         bool select) {
  // Files are loaded into a host of the page's own, so the running machine is not disturbed. It is
  // built on first use and kept for the files that follow.
  if (!probeHost) {
    probeHost = std::make_unique<MachineHost>();
    probeHost->CreateMachine(Model::spectrum_48k);
  }
  auto source = std::make_shared<DataSource>(path);
  // Cleared before each load, so the error text below quotes only messages about this file.
  probeHost->ClearLoadMessages();
  const Status status = probeHost->LoadDataSource(source, false);
  if (status != Status::ok) {
    std::string text = "There was an error loading the snapshot\n\r" + path + "\n\r\n\r" + GuiStatusText(status);
    if (!probeHost->GetLoadMessages().empty()) {
      text += "\n\r\n\r(";
      for (const std::string& message : probeHost->GetLoadMessages()) text += message + ". ";
      text += ")";
    }
    ShowMessageBox(text, caption, wxOK | wxICON_ERROR, this);
    return false;
  }
  // Checked after the load because a WAV file may load without an error and still has no
  // peripherals to customise.
  if (FileTypeFromPath(std::filesystem::u8path(source->GetDisplayPath())) == FileType::wav) {
    ShowMessageBox("This type of snapshot does not support peripheral customisation\n\r\n\r" +
                       source->GetDisplayPath(),
                   caption, wxOK | wxICON_ERROR, this);
    return false;
  }
  // The digest of the contents identifies a snapshot, so a copy under another name finds the
  // customisation that already exists.
  const std::string digest = source->GetSHA1();
  for (std::size_t i = 0; i < customisations.size(); ++i) {
    if (customisations[i].uuid == digest) {
      // The index is valid for the choice because both follow the same order. This selects the row
      // even when the caller passed false for select.
      SelectEntry(kModelEntries + static_cast<int>(i));
      return true;
    }
  }
  SnapshotCustomisation customisation;
  customisation.uuid = digest;
  // A source without a member name is shown by the last part of its path, so /a/b/game.szx becomes
  // game.szx. u8string yields char8_t characters, which is why they are copied over one by one.
  if (source->GetMember().empty()) {
    const std::u8string name = std::filesystem::u8path(path).filename().u8string();
    customisation.display_name.assign(name.begin(), name.end());
  } else {
    customisation.display_name = source->GetMember();
  }
  // Read after the load, when the probe has the model that the snapshot left it in.
  customisation.model = probeHost->GetModel();
  // Stored before the row is added: with select set, AppendSnapshotEntry refreshes the page at
  // once and looks this element up by its digest.
  customisations.push_back(customisation);
  AppendSnapshotEntry(customisation, select);
  return true;
}

void OptionsPagePeripherals::OnForget(wxCommandEvent&) {
  if (selection < kModelEntries) return;
  const auto index = static_cast<std::size_t>(selection - kModelEntries);
  if (index >= customisations.size()) return;
  // The customisation, its entry and its row go together. Leaving one behind would make every
  // later row point at the wrong snapshot.
  customisations.erase(customisations.begin() + static_cast<std::ptrdiff_t>(index));
  snapshotEntries.erase(snapshotEntries.begin() + static_cast<std::ptrdiff_t>(index));
  m_choiceMachineOrSnapshot->Delete(static_cast<unsigned>(selection));
  // Moves to the row above. Forgetting the first snapshot, at position kModelEntries, therefore
  // lands on the last model, so a valid row is always left.
  SelectEntry(selection - 1);
}
