/*
 * Keeps key and joystick profiles, stored by profile name and then controller name, and tracks
 * which record each input is using. An input has a selection, made of two names, and an active
 * pointer into the profile map; the pointer is null until FindOrCreateProfile attaches a
 * controller. Changing names alone does not move the pointer, so ApplySelection or
 * PointAtSelection has to follow. Edits to the set of profiles or the selections raise m_changed,
 * which SaveTo checks before copying everything to the settings store, while LoadFrom rebuilds the
 * state from that store and lowers the flag.
 */
#include "core/peripherals/controller_profiles.h"

#include <chrono>
#include <ctime>
#include <limits>

#include "core/basic/spectrum_texts.h"
#include "core/basic/zx_machine_texts.h"
#include "core/database/config.h"
#include "core/database/settings_records.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"

namespace {

constexpr int32_t kControllerLogVerbose = 3;

void LogProfiles(const std::string& text) { VelvyLog::Get().Log(0, "[PRFM] " + text); }

// "Fire" is caught before any key lookup because it stands for the joystick button on every model.
// The rest relies on the numeric order of Model: up to 5 uses the Spectrum names, 6 and 7 the ZX81
// names, anything higher the Jupiter names.
uint16_t KeyCode(Model model, const std::string& name) {
  if (name == "Fire") return ControllerProfile::kFireCode;
  const int32_t m = static_cast<int32_t>(model);
  if (m <= 5) return ZXKeyFromName(name);
  if (m <= 7) return ZX81KeyFromName(name);
  return JupiterKeyFromName(name);
}

std::string JoystickText(const ControllerProfile& p) {
  return EmulatedJoystickToString(p.emulatedJoystick);
}

std::string DefinitionText(const ControllerProfile& p) {
  return p.emulatedJoystick == EmulatedJoystick::none ? "n/a" : p.KeysToText();
}

}  // namespace

// ---------------------------------------------------------------------------
// ControllerProfile

void ControllerProfile::SetDefaults(bool forController) {
  left = "O";
  right = "P";
  up = "Q";
  down = "A";
  if (forController) {
    // A controller keeps the number of buttons it already has and only their assignments go back
    // to "Fire"; the keyboard always returns to the single button "M".
    if (buttons.empty()) {
      buttons.assign(1, "Fire");
    } else {
      for (auto& b : buttons) b = "Fire";
    }
  } else {
    buttons.assign(1, "M");
  }
  codesValid = false;
}

// Growing adds "Fire" buttons and keeps the existing ones; shrinking discards the assignments at
// the end. The cached codes are dropped because buttonCodes must match buttons in length.
void ControllerProfile::SetButtonCount(std::size_t count) {
  if (count > kMaxButtons) count = kMaxButtons;
  if (count == buttons.size()) return;
  buttons.resize(count, "Fire");
  codesValid = false;
}

// Translates key names to codes once per model and reuses them until the model changes or
// codesValid is cleared. Code that edits the key names must clear codesValid, or the old codes
// stay in use.
void ControllerProfile::SetModel(Model model) {
  if (codesValid && codesModel == model) return;
  codesModel = model;
  codesValid = true;
  directionCodes = {KeyCode(model, left), KeyCode(model, right), KeyCode(model, up),
                    KeyCode(model, down)};
  buttonCodes.resize(buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) buttonCodes[i] = KeyCode(model, buttons[i]);
}

// Keyboard defaults come out as "Left:O,Right:P,Up:Q,Down:A,B1:M". Buttons are numbered from 1 in
// rising order, which KeysFromText depends on, and a key name must not contain a comma because
// that is where the text is split.
std::string ControllerProfile::KeysToText() const {
  std::string text = "Left:" + left + ",Right:" + right + ",Up:" + up + ",Down:" + down;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    text += ",B" + std::to_string(i + 1) + ":" + buttons[i];
  }
  return text;
}

// Starts from the defaults, so directions the text leaves out keep their default keys. An unknown
// token yields bad_param but parsing goes on, and the good tokens still apply. Empty text is one
// empty token: the defaults remain and the result is bad_param.
Status ControllerProfile::KeysFromText(bool forController, const std::string& text) {
  SetDefaults(forController);
  Status result = Status::ok;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string token =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::size_t colon = token.find(':');
    const std::string name = colon == std::string::npos ? token : token.substr(0, colon);
    const std::string value = colon == std::string::npos ? token : token.substr(colon + 1);
    if (name == "Left") {
      left = value;
    } else if (name == "Right") {
      right = value;
    } else if (name == "Up") {
      up = value;
    } else if (name == "Down") {
      down = value;
    } else if (name.size() <= 1 || name[0] != 'B') {
      result = Status::bad_param;
    } else {
      uint64_t n = 0;
      std::size_t i = 1;
      bool overflow = false;
      while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
        const uint64_t digit = static_cast<uint64_t>(name[i] - '0');
        // Tested before the multiplication, since an unsigned value would wrap silently and a huge
        // number could pass for a valid button.
        if (n > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
        n = n * 10 + digit;
        ++i;
      }
      if (i > 1 && !overflow) {
        if (n >= 1 && n <= 63) {
          // Sets the count to exactly n, so the tokens must rise: "B1" then "B2" leaves two
          // buttons, while "B2" then "B1" leaves one.
          SetButtonCount(static_cast<std::size_t>(n));
          buttons[static_cast<std::size_t>(n - 1)] = value;
        } else {
          result = Status::bad_param;
        }
      }
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  codesValid = false;
  return result;
}

// ---------------------------------------------------------------------------
// ProfileManager

ProfileManager::ProfileManager() { Reset(); }

ProfileManager& ProfileManager::Get() {
  static ProfileManager instance;
  return instance;
}

// The result refers either to the argument or to the static default, so it must not outlive the
// argument. Find and the selection code go through here to treat an empty name as the default
// profile.
const std::string& ProfileManager::EffectiveName(const std::string& name) {
  static const std::string defaultName = kDefaultName;
  return name.empty() ? defaultName : name;
}

// No value means the input has no active record, which differs from a record whose joystick is
// none.
std::optional<EmulatedJoystick> ProfileManager::GetActiveJoystick(ControllerType input) const {
  const ControllerProfile* active = GetActive(static_cast<int>(input));
  if (active == nullptr) return std::nullopt;
  return active->emulatedJoystick;
}

// Each input has one view, pointed afresh at its active record on every call, so a returned
// pointer shows the record of the latest call for that input. GetActive has checked the range
// before the array is indexed.
ControllerKeyMapView* ProfileManager::GetActiveKeyMap(ControllerType input) {
  ControllerProfile* active = GetActive(static_cast<int>(input));
  if (active == nullptr) return nullptr;
  ControllerProfileKeyMap& map = m_activeKeyMaps[static_cast<std::size_t>(input)];
  map.Point(*active);
  return &map;
}

std::string ProfileManager::NowText() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

// Selections are reset before the keyboard record is made, because FindOrCreateProfile reads the
// selected name. Creating that record sets m_changed, so LoadFrom has to clear the flag
// afterwards. The log level is kept.
void ProfileManager::Reset() {
  m_profiles.clear();
  for (int i = 0; i < kInputs; ++i) {
    m_selections[static_cast<std::size_t>(i)] = Selection{kDefaultName, ""};
    m_inputs[static_cast<std::size_t>(i)] = Input{static_cast<ControllerType>(i), nullptr};
  }
  ControllerProfile* keyboard = FindOrCreateProfile(0, kKeyboardControllerName, 1);
  keyboard->emulatedJoystick = EmulatedJoystick::native_cursor_keys;
}

ControllerProfile* ProfileManager::Find(const std::string& profile, const std::string& controller) {
  auto p = m_profiles.find(EffectiveName(profile));
  if (p == m_profiles.end()) return nullptr;
  auto c = p->second.find(controller);
  return c == p->second.end() ? nullptr : &c->second;
}

// Attaches a controller to an input: finds or creates its record under the selected profile, then
// stores both the active pointer and the controller name. The pointer stays good as more profiles
// are added, since map insertion does not move existing elements.
ControllerProfile* ProfileManager::FindOrCreateProfile(int input, const std::string& controller,
                                                       std::size_t buttonCount) {
  if (!ValidInput(input)) return nullptr;
  const auto idx = static_cast<std::size_t>(input);
  Selection& sel = m_selections[idx];
  const std::string name = EffectiveName(sel.profileName);
  if (m_logLevel >= kControllerLogVerbose) {
    LogProfiles("Selecting profile \"" + sel.profileName + "\" for " +
            ControllerTypeToString(m_inputs[idx].type) + ", with controller name \"" + controller +
            "\"...");
  }
  ControllerProfile* record = Find(name, controller);
  if (record != nullptr) {
    if (m_logLevel >= kControllerLogVerbose) LogProfiles("  The profile exists; Using that.");
    record->SetButtonCount(buttonCount);
  } else {
    if (m_logLevel >= kControllerLogVerbose) LogProfiles("  The profile does not exist; Creating one.");
    record = &m_profiles[name][controller];
    record->profileName = name;
    record->created = NowText();
    // Defaults come first so that resizing extends them: a new four-button controller gets four
    // "Fire" buttons, while a keyboard asking for one keeps "M".
    record->SetDefaults(input != 0);
    record->SetButtonCount(buttonCount);
    m_changed = true;
  }
  m_inputs[idx].active = record;
  sel.controllerName = controller;
  return record;
}

// An input without an active record is left alone, so a selection made before a controller is
// attached creates no record; FindOrCreateProfile picks the name up later.
void ProfileManager::ApplySelection(int input) {
  if (!ValidInput(input)) return;
  if (m_inputs[static_cast<std::size_t>(input)].active == nullptr) return;
  PointAtSelection(input);
}

// Creates the record when the selected pair has none, so the input always ends with a valid
// pointer. Callers check the index.
void ProfileManager::PointAtSelection(int input) {
  const auto idx = static_cast<std::size_t>(input);
  const Selection& sel = m_selections[idx];
  const std::string name = EffectiveName(sel.profileName);
  ControllerProfile* record = Find(name, sel.controllerName);
  if (record == nullptr) {
    record = &m_profiles[name][sel.controllerName];
    record->profileName = name;
    record->created = NowText();
    m_changed = true;
  }
  m_inputs[idx].active = record;
}

// The profile must already have a record for this input's controller. The record's own name is
// stored, so selecting an empty name saves the default's real name.
Status ProfileManager::SelectProfile(int input, const std::string& name) {
  if (!ValidInput(input)) return Status::bad_param;
  const auto idx = static_cast<std::size_t>(input);
  ControllerProfile* record = Find(name, m_selections[idx].controllerName);
  if (record == nullptr) return Status::not_found;
  m_selections[idx].profileName = record->profileName;
  ApplySelection(input);
  m_changed = true;
  return Status::ok;
}

// Stores the name unchecked and leaves the active record in place; ApplySelection makes it take
// effect.
void ProfileManager::SetSelectedProfileName(int input, const std::string& name) {
  if (!ValidInput(input)) return;
  m_selections[static_cast<std::size_t>(input)].profileName = name;
  m_changed = true;
}

Status ProfileManager::AddProfile(const std::string& name, const std::string& controller,
                                  const ControllerProfile* source) {
  if (Find(name, controller) != nullptr) return Status::already_exists;
  ControllerProfile record;
  // Only the key names and the joystick are taken from the source; the copy gets its own name and
  // creation time.
  if (source != nullptr) {
    record.left = source->left;
    record.right = source->right;
    record.up = source->up;
    record.down = source->down;
    record.buttons = source->buttons;
    record.emulatedJoystick = source->emulatedJoystick;
  }
  record.profileName = name;
  record.created = NowText();
  m_profiles[name][controller] = std::move(record);
  m_changed = true;
  return Status::ok;
}

// The controller only has to exist within the profile: the rename covers the records of all its
// controllers.
Status ProfileManager::RenameProfile(const std::string& oldName, const std::string& controller,
                                     const std::string& newName) {
  auto p = m_profiles.find(EffectiveName(oldName));
  if (p == m_profiles.end()) return Status::not_found;
  auto c = p->second.find(controller);
  if (c == p->second.end()) return Status::not_found;
  // An empty name stands for "Default", which keeps its name however it is
  // spelt.
  const std::string oldKey = p->first;
  if (oldKey == kDefaultName) return Status::prohibited;
  if (m_profiles.count(newName) != 0) return Status::already_exists;
  if (newName.empty()) return Status::bad_param;
  // Every record of the profile and every input that selected it follow the
  // profile to its new name, so the next settings write stores the records
  // under one name and the selections still find them.
  for (auto& [controllerName, record] : p->second) record.profileName = newName;
  // A selection with an empty name means the default profile, whose rename was refused above, so
  // comparing the stored text is enough.
  for (Selection& selection : m_selections) {
    if (selection.profileName == oldKey) selection.profileName = newName;
  }
  // Map nodes move without copying, so the active pointers stay valid.
  auto node = m_profiles.extract(p);
  node.key() = newName;
  m_profiles.insert(std::move(node));
  m_changed = true;
  return Status::ok;
}

// Removes one controller's record, and the profile itself once its last record is gone. Inputs
// that had selected exactly this pair fall back to the default profile, where PointAtSelection
// creates a record if needed.
Status ProfileManager::DeleteProfile(const std::string& name, const std::string& controller) {
  if (name == kDefaultName) return Status::prohibited;
  auto p = m_profiles.find(name);
  if (p == m_profiles.end()) return Status::not_found;
  auto c = p->second.find(controller);
  if (c == p->second.end()) return Status::not_found;
  // Every input that has a controller is pointed at its (possibly new)
  // selection afterwards, so none keeps a pointer to the removed record.
  bool hadController[kInputs];
  for (int i = 0; i < kInputs; ++i) {
    hadController[i] = m_inputs[static_cast<std::size_t>(i)].active != nullptr;
    m_inputs[static_cast<std::size_t>(i)].active = nullptr;
  }
  p->second.erase(c);
  if (p->second.empty()) m_profiles.erase(p);
  for (int i = 0; i < kInputs; ++i) {
    Selection& sel = m_selections[static_cast<std::size_t>(i)];
    if (sel.profileName == name && sel.controllerName == controller) sel.profileName = kDefaultName;
  }
  for (int i = 0; i < kInputs; ++i) {
    if (hadController[i]) PointAtSelection(i);
  }
  m_changed = true;
  return Status::ok;
}

std::vector<std::array<std::string, 4>> ProfileManager::ListProfiles(
    std::optional<int> input) const {
  std::vector<std::array<std::string, 4>> rows;
  const std::string* controllerFilter = nullptr;
  // A missing or out-of-range input lists every record; a valid one lists only those of the
  // controller its selection names.
  if (input && ValidInput(*input)) {
    controllerFilter = &m_selections[static_cast<std::size_t>(*input)].controllerName;
  }
  for (const auto& [profile, controllers] : m_profiles) {
    for (const auto& [controller, record] : controllers) {
      if (controllerFilter != nullptr && controller != *controllerFilter) continue;
      rows.push_back({controller, profile, JoystickText(record), DefinitionText(record)});
    }
  }
  return rows;
}

void ProfileManager::CopyFrom(const ProfileManager& other) {
  if (&other == this) return;
  m_profiles = other.m_profiles;
  m_selections = other.m_selections;
  m_logLevel = other.m_logLevel;
  // The other manager's active pointers lead into its own map, so they are not copied: each
  // attached input is looked up again in the copied profiles.
  for (int i = 0; i < kInputs; ++i) {
    const auto idx = static_cast<std::size_t>(i);
    m_inputs[idx].type = other.m_inputs[idx].type;
    m_inputs[idx].active = nullptr;
    if (other.m_inputs[idx].active != nullptr) PointAtSelection(i);
  }
  m_changed = true;
}

void ProfileManager::DumpProfiles() const {
  LogProfiles(">>> Start profiles dump");
  for (const auto& [profile, controllers] : m_profiles) {
    LogProfiles("Profile Name: " + profile);
    LogProfiles("");
    for (const auto& [controller, record] : controllers) {
      LogProfiles("    Controller Name: " + controller);
      LogProfiles("         Definition: " + DefinitionText(record));
      LogProfiles("  Emulated Joystick: " + JoystickText(record));
      LogProfiles("               Keys: " + record.KeysToText());
      LogProfiles("         Created On: " + record.created);
      LogProfiles("");
    }
  }
  LogProfiles("Selected profiles:");
  for (int i = 0; i < kInputs; ++i) {
    const auto idx = static_cast<std::size_t>(i);
    LogProfiles("  " + ControllerTypeToString(m_inputs[idx].type) + " using profile \"" +
            m_selections[idx].profileName + "\" on \"" + m_selections[idx].controllerName + "\"");
  }
  LogProfiles("<<< End profiles dump");
}

ControllerProfile* ProfileManager::GetActive(int input) const {
  return ValidInput(input) ? m_inputs[static_cast<std::size_t>(input)].active : nullptr;
}

// Detaches the input but keeps its selection, so the names are still there when a controller
// returns.
void ProfileManager::ClearActive(int input) {
  if (ValidInput(input)) m_inputs[static_cast<std::size_t>(input)].active = nullptr;
}

// An out-of-range index yields the keyboard's entry, so the reference is always valid.
const ProfileManager::Selection& ProfileManager::GetSelection(int input) const {
  return m_selections[static_cast<std::size_t>(ValidInput(input) ? input : 0)];
}

const ProfileManager::Input& ProfileManager::GetInput(int input) const {
  return m_inputs[static_cast<std::size_t>(ValidInput(input) ? input : 0)];
}

void ProfileManager::LoadFrom(const StoredControllerProfiles& store) {
  Reset();
  for (const auto& [key, row] : store.records) {
    // Rows lacking a name, date or key text are skipped whole. A stored default keyboard row
    // overwrites the record Reset made, in place, so the keyboard's active pointer stays valid.
    if (row.profile_name.empty() || row.controller_name.empty() || row.creation_date.empty() ||
        row.keys.empty()) {
      continue;
    }
    ControllerProfile& record = m_profiles[row.profile_name][row.controller_name];
    record.profileName = row.profile_name;
    record.created = row.creation_date;
    IgnoreStatus(record.KeysFromText(row.controller_name != kKeyboardControllerName, row.keys),
                 "a stored token this build does not know is skipped; the others still apply");
    record.emulatedJoystick = static_cast<EmulatedJoystick>(row.emulated_joystick);
  }
  m_selections[0].profileName = store.keyboard_profile;
  m_selections[1].profileName = store.controller1_profile;
  m_selections[2].profileName = store.controller2_profile;
  // The keyboard always has its record; re-point it at the selection.
  ApplySelection(0);
  // Cleared last, because Reset and ApplySelection can both raise it; a load by itself must not
  // cause a save.
  m_changed = false;
}

// Without changes the store is left untouched and the result is false. Otherwise its records are
// rebuilt from nothing, which is how deleted and renamed profiles disappear from it.
bool ProfileManager::SaveTo(StoredControllerProfiles& store) {
  if (!m_changed) return false;
  store.keyboard_profile = m_selections[0].profileName;
  store.controller1_profile = m_selections[1].profileName;
  store.controller2_profile = m_selections[2].profileName;
  store.records.clear();
  for (const auto& [profile, controllers] : m_profiles) {
    for (const auto& [controller, record] : controllers) {
      ControllerProfileRecord row;
      row.profile_name = profile;
      row.controller_name = controller;
      row.emulated_joystick = static_cast<int32_t>(record.emulatedJoystick);
      row.creation_date = record.created;
      row.keys = record.KeysToText();
      store.records[{profile, controller}] = std::move(row);
    }
  }
  store.modified = true;
  m_changed = false;
  return true;
}
