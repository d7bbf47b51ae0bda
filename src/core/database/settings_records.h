#pragma once

// Plain records of the settings tables whose owners live elsewhere: the
// debugger's breakpoints (stored per machine model) and the controller
// profiles. The settings serialiser stores and restores them as they are;
// the machine and the profile manager give them their behaviour.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One row of the table `breakpoints`.
struct BreakpointRecord {
  uint32_t id = 0;
  uint32_t type = 16;  // op-code read
  uint16_t address = 0;
  uint16_t mask = 0xFFFF;
  uint8_t rom = 255;  // any
  uint8_t ram = 255;  // any
  bool enabled = true;
  bool one_shot = false;
  bool hidden = false;     // made by the system (run to): never stored
  bool not_saved = false;  // kept out of the stored breakpoints
  std::string condition;
  int32_t hit_mode = 0;
  uint32_t hit_count = 0;
  uint32_t hit_param = 1;
  std::string text;
  uint64_t snippet = 0;  // 0 none, else snippet slot 1 to 10

  // The text stored in brk_condition: the condition, then "::" and the
  // snippet number when there is a snippet, or when the condition itself
  // holds "::" (then "::0"), so that reading cuts at the right place.
  std::string StoredCondition() const;

  // Splits a stored condition at its last "::": the decimal digits after it
  // give the snippet number when there is at least one, it does not
  // overflow and it is at most 10, otherwise the number is 0. The condition
  // is cut at that "::" in both cases; without one it is left whole.
  static void SplitSnippetSuffix(std::string& condition, uint64_t& snippet);
};

// One row of the table `profile`: one controller's entry of a named profile.
struct ControllerProfileRecord {
  std::string profile_name;
  std::string controller_name;
  int32_t emulated_joystick = 0;
  std::string creation_date;
  std::string keys;  // "Left:O,Right:P,Up:Q,Down:A,B1:Fire"
};

// The stored controller profiles and the three selected profile names, as
// the settings tables hold them.
struct StoredControllerProfiles {
  static StoredControllerProfiles& Get();

  // Every profile removed, "Default" selected for the three inputs.
  void Reset();

  std::string keyboard_profile = "Default";
  std::string controller1_profile = "Default";
  std::string controller2_profile = "Default";
  // By (profile name, controller name), both compared byte-wise.
  std::map<std::pair<std::string, std::string>, ControllerProfileRecord> records;
  bool modified = false;
};
