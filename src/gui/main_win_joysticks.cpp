// MainWinInput's host joysticks: the first two feed Controller 1 and
// Controller 2 through their controller profiles.

#include "main_win_input.h"

#include <algorithm>

#include "core/database/config.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/peripherals/controller_profiles.h"
#include "host_lock.h"
#include "main_win_log.h"

namespace {

// Opens up to two host joysticks, binds them to controller profiles and turns their events into
// the direction and button words of the shared key record, which is then posted to the machine.
// InitialiseJoysticks has to come first, since polling and refreshing return at once without a
// devices object. Polling only flags a device change; ProcessJoystickIdle later reopens the slots
// and maps them again. Slot 0 feeds input 1 and slot 1 feeds input 2, while index 0 of the
// record's directions belongs to the keyboard.
constexpr int32_t kLogNormal = 2;
constexpr int32_t kLogDiagnostic = 4;

}  // namespace

std::function<std::unique_ptr<JoystickDevices>()> MainWinInput::s_makeJoystickDevices = [] {
  return MakeSdlJoystickDevices();
};

void MainWinInput::InitialiseJoysticks() {
  const bool logging = Config::Get().GameControllerLogLevel >= kLogNormal;
  if (logging) MainWinLog(0, "Initialising joysticks");
  // A second call keeps the existing devices object and only reopens the slots. An empty factory
  // leaves it null, and the refresh then does nothing.
  if (!m_joystickDevices && s_makeJoystickDevices) m_joystickDevices = s_makeJoystickDevices();
  RefreshJoysticks();
  if (logging) MainWinLog(0, "Done initialising joysticks");
}

void MainWinInput::RefreshJoysticks() {
  if (!m_joystickDevices) return;
  JoystickDevices& devices = *m_joystickDevices;
  const int32_t level = Config::Get().GameControllerLogLevel;
  const int count = static_cast<int>(devices.PresentIds().size());
  if (level >= kLogNormal) {
    MainWinLog(0, "There are " + std::to_string(count) + " joysticks reported as being present");
  }
  if (count != 0) {
    if (level >= kLogNormal) MainWinLog(0, "Generating joystick translation table");
    FillJoystickTranslationTable(devices, m_joystickTable);
    if (level >= kLogNormal) MainWinLog(0, "Completed generation of joystick translation table");
  }
  for (int i = 0; i < 2; ++i) {
    auto& slot = m_joysticks[static_cast<std::size_t>(i)];
    slot.reset();  // the old joystick stops reading before the new one opens
    slot = std::make_unique<PhysicalJoystick>(devices, i);
    // A slot without a usable device still holds a reset record, not null. With one joystick
    // present, slot 1 takes this path and the loop goes on.
    if (i >= count || !slot->joystick->IsOk()) {
      slot->Reset();
      continue;
    }
    FillJoystickRecord(*slot);
    if (level >= kLogNormal) {
      MainWinLog(0, "         Joystick #: " + std::to_string(i + 1));
      MainWinLog(0, "    Controller name: " + slot->name);
      MainWinLog(0, "         Product ID: " + std::to_string(slot->productId));
      MainWinLog(0, "  Number of buttons: " + std::to_string(slot->buttonCount));
    }
    // A failed capture gets one more try with a newly built record. These messages are logged
    // whatever the configured level.
    if (!slot->captured) {
      MainWinLog(1, "Unable to capture joystick #" + std::to_string(i + 1) + ". Retrying...");
      slot.reset();
      slot = std::make_unique<PhysicalJoystick>(devices, i);
      if (slot->joystick->IsOk()) FillJoystickRecord(*slot);
      if (slot->captured) {
        MainWinLog(3, "The 2nd attempt to capture the joystick succeeded!");
      } else {
        MainWinLog(2, "Still unable to capture the joystick. It will not be used.");
        slot->Reset();
      }
    }
  }
  MapJoysticksToProfiles();
}

void MainWinInput::FillJoystickRecord(PhysicalJoystick& record) {
  record.present = true;
  JoystickCaps caps;
  if (m_joystickDevices) (void)m_joystickDevices->GetCaps(record.joystick->SystemId(), caps);
  record.xMin = caps.xMin;
  record.xMax = caps.xMax;
  record.yMin = caps.yMin;
  record.yMax = caps.yMax;
  record.buttonCount = caps.buttonCount;
  record.productId = caps.productId;
  record.name = caps.name;
  // The result decides whether PollJoysticks reads this joystick at all.
  record.captured = record.joystick->SetCapture();
}

void MainWinInput::MapJoysticksToProfiles() {
  const int32_t level = Config::Get().GameControllerLogLevel;
  if (level >= kLogNormal) MainWinLog(0, "Mapping physical controllers to profiles...");
  // The profiles are read by the machine's joystick ports on the emulation
  // thread, so they change there, as a whole, between two ticks (this thread
  // waits, so the job may set the records it keeps).
  OnHost(m_host, [this, level](MachineHost& host) {
    ProfileManager& profiles = ProfileManager::Get();
    if (level >= kLogDiagnostic) profiles.DumpProfiles();
    profiles.SetLogLevel(level);
    const bool haveMachine = host.GetMachine() != nullptr;
    for (int input = 1; input <= 2; ++input) {
      PhysicalJoystick* record = m_joysticks[static_cast<std::size_t>(input - 1)].get();
      // Cleared before the test, so OnJoystickEvent ignores the record unless it is bound again
      // below.
      if (record) record->inUse = false;
      // Without a machine even a present joystick stays unbound and its input's active profile is
      // cleared, so the mapping has to run again once a machine exists.
      if (record && record->present && haveMachine) {
        record->inUse = true;
        profiles.FindOrCreateProfile(input, record->name, static_cast<std::size_t>(record->buttonCount));
      } else {
        profiles.ClearActive(input);
      }
    }
  });
}

void MainWinInput::ProcessJoystickIdle() {
  // Each exchange takes and clears its flag in one step, so a request raised during the work waits
  // for the next idle. The refresh goes first so that a remap binds the new records.
  if (m_joystickRefresh.exchange(0) != 0) RefreshJoysticks();
  if (m_joystickRemap.exchange(0) != 0) MapJoysticksToProfiles();
}

void MainWinInput::CloseJoysticks() {
  // The slots were built on the devices object, so they are destroyed before it.
  for (auto& slot : m_joysticks) slot.reset();
  m_joystickDevices.reset();
}

const PhysicalJoystick* MainWinInput::JoystickSlot(int slot) const {
  // Null for a slot outside 0 and 1, and also before the first refresh or after CloseJoysticks.
  return slot >= 0 && slot < 2 ? m_joysticks[static_cast<std::size_t>(slot)].get() : nullptr;
}

void MainWinInput::PollJoysticks() {
  if (!m_joystickDevices) return;
  const bool captured = std::any_of(m_joysticks.begin(), m_joysticks.end(),
                                    [](const auto& slot) { return slot && slot->captured; });
  // Without a captured joystick there is nothing to read: devices that came
  // or went are looked for once a second (100 ticks).
  if (!captured && ++m_joystickQuietTicks < 100) return;
  // With a captured joystick the counter is not even incremented and each tick gets here. Without
  // one, calls 1 to 99 return early and the 100th goes on.
  m_joystickQuietTicks = 0;
  // Devices that came or went: the idle handler opens them again.
  if (m_joystickDevices->TakeDeviceChanges()) m_joystickRefresh.store(1);
  std::vector<JoystickEvent> events;
  for (const auto& slot : m_joysticks) {
    if (slot && slot->captured) slot->joystick->Poll(events);
  }
  for (const JoystickEvent& event : events) OnJoystickEvent(event);
}

void MainWinInput::OnJoystickEvent(const JoystickEvent& event) {
  const int32_t id = event.joystickId;
  // The table turns a device id into its position. If entry 3 holds 1, an event from id 3 goes to
  // slot 1 and input 2; an id outside 0 to 15 counts as position 0.
  const int32_t position = (id >= 0 && id < 16) ? m_joystickTable[static_cast<std::size_t>(id)] : 0;
  const std::size_t slot = position == 0 ? 0 : 1;
  const std::size_t input = slot + 1;  // Controller 1 or Controller 2
  ++m_inputChanges;
  const PhysicalJoystick* record = m_joysticks[slot].get();
  {
    std::lock_guard<std::mutex> lock(m_keyMutex);
    uint16_t& word = m_keyboard.directions[input];
    uint32_t& buttons = m_keyboard.buttons[input];
    // Directions are rebuilt from each event's x and y, so none lingers from an earlier one. The
    // buttons are kept and only button events change them.
    word = 0;
    if (record != nullptr && record->inUse) {
      if (event.kind == JoystickEventKind::buttonDown || event.kind == JoystickEventKind::buttonUp) {
        buttons = ApplyJoystickButtons(buttons, event.buttonChange, event.buttonState);
      }
      // A Z move takes no part in the directions: they stay clear until the
      // next move or button event.
      if (event.kind != JoystickEventKind::zMove) word = JoystickDirections(*record, event.x, event.y);
    }
  }
  // Called after the lock's scope has ended, because the posted job takes the same mutex, which is
  // not recursive. With no model the record is updated but not posted.
  if (m_model.load() != static_cast<int32_t>(Model::none)) PostKeyboard();
}
