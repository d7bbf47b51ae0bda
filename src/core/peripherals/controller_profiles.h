#pragma once

// Controller profiles: what a physical input does in the emulated machine,
// which emulated joystick it stands for and which keys its directions and
// buttons press. A profile has a user-chosen name and holds one record per
// physical controller, keyed by the controller's name; the PC keyboard is the
// controller "Velvane Keyboard". Three inputs (keyboard, controller 1 and 2)
// each select a profile. The profile "Default" always exists in spirit: an
// empty name means it, and it can be neither renamed nor deleted.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/foundations/status.h"
#include "core/machine/controller_links.h"

struct StoredControllerProfiles;

class ControllerProfile {
 public:
  static constexpr std::size_t kMaxButtons = 64;
  // Key code of the emulated joystick's fire button.
  static constexpr uint16_t kFireCode = 128;

  // Directions for the keyboard (controllers) "O", "P", "Q", "A"; the
  // keyboard's buttons become one "M", a controller's buttons all "Fire".
  void SetDefaults(bool forController);
  // At most 64; trims from the end or appends "Fire" buttons.
  void SetButtonCount(std::size_t count);
  // Converts the key names to the key codes of the model's family, unless
  // they are converted for that model already.
  void SetModel(Model model);
  // "Left:O,Right:P,Up:Q,Down:A,B1:Fire".
  std::string KeysToText() const;
  // Starts from the defaults and applies each comma-separated token; any bad
  // token gives Status::bad_param while the good ones still apply.
  Status KeysFromText(bool forController, const std::string& text);

  std::string left = "O";
  std::string right = "P";
  std::string up = "Q";
  std::string down = "A";
  std::vector<std::string> buttons{"M"};
  std::array<uint16_t, 4> directionCodes{};  // left, right, up, down
  std::vector<uint16_t> buttonCodes;
  Model codesModel = Model::spectrum_16k;
  bool codesValid = false;
  std::string profileName;
  std::string created;  // UTC, "YYYY-MM-DDTHH:MM:SSZ"
  EmulatedJoystick emulatedJoystick = EmulatedJoystick::none;
};

// A profile record seen as the machine framework's key map of one input.
class ControllerProfileKeyMap : public ControllerKeyMapView {
 public:
  ControllerProfileKeyMap() = default;
  explicit ControllerProfileKeyMap(ControllerProfile& profile) : m_profile(&profile) {}
  // The record to present from now on (not owned).
  void Point(ControllerProfile& profile) { m_profile = &profile; }
  void SetModel(int32_t model) override { m_profile->SetModel(static_cast<Model>(model)); }
  EmulatedJoystick GetJoystick() const override { return m_profile->emulatedJoystick; }
  uint16_t GetDirectionKey(uint32_t direction) const override {
    return direction < 4 ? m_profile->directionCodes[direction] : uint16_t{127};
  }
  std::span<const uint16_t> GetButtonKeys() const override { return m_profile->buttonCodes; }

 private:
  ControllerProfile* m_profile = nullptr;  // not owned
};

class ProfileManager {
 public:
  static constexpr const char* kDefaultName = "Default";
  static constexpr const char* kKeyboardControllerName = "Velvane Keyboard";
  static constexpr int kInputs = 3;

  struct Input {
    ControllerType type = ControllerType::keyboard;
    ControllerProfile* active = nullptr;  // points into the profile map
  };
  struct Selection {
    std::string profileName;
    std::string controllerName;
  };
  using ControllerMap = std::map<std::string, ControllerProfile>;
  using ProfileMap = std::map<std::string, ControllerMap>;

  ProfileManager();
  ProfileManager(const ProfileManager&) = delete;
  ProfileManager& operator=(const ProfileManager&) = delete;

  // The process-wide manager, created on first use.
  static ProfileManager& Get();

  // One "Default" profile with the keyboard's record (native cursor keys);
  // the controllers have no active record.
  void Reset();
  // The record of the input's selected profile for the controller, created
  // with the defaults when missing; it becomes the input's active record.
  ControllerProfile* FindOrCreateProfile(int input, const std::string& controller,
                                         std::size_t buttonCount);
  // Re-points an input that has an active record at its selection's record.
  void ApplySelection(int input);
  Status SelectProfile(int input, const std::string& name);
  // Records the name as the input's selected profile without looking it up
  // or applying it; the next ApplySelection of the input uses it.
  void SetSelectedProfileName(int input, const std::string& name);
  Status RenameProfile(const std::string& oldName, const std::string& controller,
                       const std::string& newName);
  Status DeleteProfile(const std::string& name, const std::string& controller);
  // Creates the record of the profile for the controller (the profile too
  // when the name is new): a copy of the source's keys and joystick, or the
  // defaults without one, stamped now. already_exists when it is there.
  Status AddProfile(const std::string& name, const std::string& controller,
                    const ControllerProfile* source = nullptr);
  // Rows of {controller, profile, joystick text, keys text}; with an input,
  // only the profiles that have a record for the input's controller.
  std::vector<std::array<std::string, 4>> ListProfiles(std::optional<int> input = {}) const;
  // A deep copy of the other's profiles, selections and inputs.
  void CopyFrom(const ProfileManager& other);
  void DumpProfiles() const;

  // The record an input uses now; null when it has no controller.
  ControllerProfile* GetActive(int input) const;
  // Forgets the input's controller (it was disconnected).
  void ClearActive(int input);
  const Selection& GetSelection(int input) const;
  const Input& GetInput(int input) const;
  const ProfileMap& GetProfiles() const { return m_profiles; }
  ControllerProfile* Find(const std::string& profile, const std::string& controller);

  bool IsChanged() const { return m_changed; }
  void SetChanged(bool changed) { m_changed = changed; }
  // The GameControllerLogLevel the manager logs its choices by (3 and above
  // verbose); 0 until its owner sets it from the settings. CopyFrom copies
  // it.
  void SetLogLevel(int32_t level) { m_logLevel = level; }
  int32_t GetLogLevel() const { return m_logLevel; }

  // The stored form. Loading resets the manager and rebuilds every record
  // from the store's rows; saving replaces the store's rows and selections
  // when the manager changed (and clears the flag). Saving answers whether
  // anything was written.
  void LoadFrom(const StoredControllerProfiles& store);
  bool SaveTo(StoredControllerProfiles& store);

  // The joystick the active profile of the input emulates; empty when the
  // input has no active profile (what a machine's owner answers its
  // machines, ControllerContext::GetActiveJoystick).
  std::optional<EmulatedJoystick> GetActiveJoystick(ControllerType input) const;
  // The active record of the input as a key map; null when the input has no
  // active profile (what an owner answers its machines,
  // ControllerContext::GetActiveKeyMap). The map stays valid until the next
  // call for the same input.
  ControllerKeyMapView* GetActiveKeyMap(ControllerType input);

  // The current time as a creation stamp.
  static std::string NowText();

 private:
  static const std::string& EffectiveName(const std::string& name);
  // Points the input at its selection's record, adding it when missing.
  void PointAtSelection(int input);
  bool ValidInput(int input) const { return input >= 0 && input < kInputs; }

  std::array<Input, kInputs> m_inputs{};
  std::array<ControllerProfileKeyMap, kInputs> m_activeKeyMaps{};  // GetActiveKeyMap's
  ProfileMap m_profiles;
  std::array<Selection, kInputs> m_selections{};
  bool m_changed = false;
  int32_t m_logLevel = 0;
};
