// Machine creation, resets and peripherals.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/database/config.h"
#include "core/foundations/velvy_log.h"
#include "core/host/host_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/rom_cache.h"
#include "core/models/ace/jupiter.h"
#include "core/models/spectrum/speccy128.h"
#include "core/models/spectrum/speccy48.h"
#include "core/models/spectrum/speccy_plus3.h"
#include "core/models/zx8x/zx81.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/tape/tape_deck.h"

namespace {

// The same text serves both refusals: CreateMachine, and the hard branch of ResetMachine, which
// checks before it gets as far as creating anything.
constexpr const char* kCreationPrevented =
    "A machine creation has been prevented: probably an attempt to change the current machine "
    "in a snippet run by a breakpoint";

// Accepts 0 up to kModelCount - 1. The number is compared as signed, so a negative one fails the
// first test instead of passing as a huge value.
bool IsModelNumber(Model model) {
  const int32_t n = static_cast<int32_t>(model);
  return n >= 0 && n < kModelCount;
}

// Models that share a class are told apart by the number passed on to its constructor. A model
// without a case gives null, which InstantiateMachine has to handle, because by then the old
// machine is already gone.
std::unique_ptr<Machine> ConstructMachine(Model model, MachineContext& context) {
  switch (model) {
    case Model::spectrum_16k:
    case Model::spectrum_48k:
      return std::make_unique<Speccy48>(static_cast<int32_t>(model), context);
    case Model::spectrum_128k:
    case Model::spectrum_plus2:
      return std::make_unique<Speccy128>(static_cast<int32_t>(model), context);
    case Model::spectrum_plus2A:
    case Model::spectrum_plus3:
      return std::make_unique<SpeccyPlus3>(static_cast<int32_t>(model), context);
    case Model::zx80:
    case Model::zx81:
      return std::make_unique<ZX81>(static_cast<int32_t>(model), context);
    case Model::ace:
      return std::make_unique<Jupiter>(static_cast<int32_t>(model), context);
    default:
      return nullptr;
  }
}

}  // namespace

// The full way to change machines: it refuses while a snippet holds the prohibition, checks the
// model and its ROMs, ends what is tied to the old machine and then hands over to
// InstantiateMachine. A null from the checks leaves the old machine running; a null from a failed
// construction or initialisation leaves no machine at all.
Machine* MachineHost::CreateMachine(Model model) {
  if (m_machineChangesProhibited != 0) {
    LogHost(MessageStyle::warning, kCreationPrevented);
    return nullptr;
  }
  // A model number that cannot be built is refused before anything of the
  // current machine is torn down: readers pass numbers taken from file
  // bytes, and a bad one must not cost the user the running machine.
  if (!IsModelNumber(model)) return InstantiateMachine(model);
  // So is a model whose ROM is missing: it would run on 0xFF bytes.
  if (!CheckModelROMs(model)) return nullptr;

  // This stands after the ROM check so that a refused creation does not end the user's recording.
  if (m_recording.IsInputRecording()) {
    m_recording.StopInputRecording();
    AddMessageForUser("The RZX recording has been stopped due to new machine being created",
                      MessageStyle::info, 0);
  }
  // InstantiateMachine does none of this clean-up, so a caller that goes to it directly keeps the
  // snapshot reader, the program symbols and any recording in progress.
  m_media.DropSnapshotReader();
  m_debugger.ClearProgramSymbols();
  // Only a deck that is recording is stopped; in any other state it is left as it is across the
  // change of machine.
  if (m_media.GetTapeDeck() && m_media.GetTapeDeck()->GetStatus() == TapeDeckStatus::recording) m_media.GetTapeDeck()->Stop();
  return InstantiateMachine(model);
}

// Answers without touching the current machine, but not silently: a bad number is logged here, and
// missing ROMs are reported to the user by CheckModelROMs.
bool MachineHost::CanInstantiateMachine(Model model) {
  if (!IsModelNumber(model)) {
    LogHost(MessageStyle::error, "Unable to create a machine for the model number " +
                                     std::to_string(static_cast<int32_t>(model)) +
                                     ": there is no such model");
    return false;
  }
  return CheckModelROMs(model);
}

// Swaps the machine itself. The order matters: checks first, while the old machine can still be
// kept, then debugger, poke and pause state, then destruction, construction and initialisation.
// Callers that arrive through CreateMachine have the ROMs checked a second time here, which makes
// the direct callers subject to the same rule.
Machine* MachineHost::InstantiateMachine(Model model) {
  if (!CanInstantiateMachine(model)) return nullptr;

  m_debugger.RemoveRunToBreakpoint();
  m_media.ResetPokes();

  if (m_pauseOnCreation && m_scripting.TestHarnessLevel() > 0) {
    LogHost(MessageStyle::warning,
            "PauseOnCreation is being ignored as tests are underway (otherwise results could be "
            "affected)");
    // Ignoring the setting is not enough: a host already paused would stay so and hold up the
    // test, so it is set running and observers are told. If it was not paused, nothing changes and
    // no event is sent.
    if (m_executionState == ExecutionState::Paused) {
      m_executionState = ExecutionState::Running;
      NotifyObservers(ObserverEvent::ExecutionStateChanged, 0);
    }
  } else {
    SetPaused(m_pauseOnCreation);
  }

  // The old machine goes before the new one is built; the keys held go
  // over to the new one.
  const KeyboardState held = m_machine ? m_machine->GetInputState() : KeyboardState{};
  // The held keys are in a local copy by now, so they survive the destruction of the machine they
  // were read from.
  DestroyMachine();
  m_machine = ConstructMachine(model, *this);
  if (!m_machine) return nullptr;

  // A machine that fails to initialise is destroyed at once, so the rest of the host finds either
  // a usable machine or null, not a half-built one. The old machine cannot be brought back at this
  // point.
  if (const Status initialised = m_machine->Initialise(); initialised != Status::ok) {
    DestroyMachine();
    const std::string text = "Unable to initialise the " + ModelToString(model) + ": " +
                             StatusToString(initialised);
    LogHost(MessageStyle::error, text);
    AddMessageForUser(text, MessageStyle::error, 0);
    return nullptr;
  }
  // The step times outlive the machine; only a timing in progress ends.
  m_debugger.CancelStepTiming();
  m_machine->SetInputState(held);
  m_machine->CaptureDisplayMemory();
  // Sent last, so that observers who look at the machine find it initialised, with its keys
  // restored and its display memory captured.
  NotifyObservers(ObserverEvent::MachineCreated, static_cast<int32_t>(model));
  return m_machine.get();
}

// Tries the whole list of ROMs the model needs before reporting, so the user gets one message
// naming all the problems instead of meeting them one at a time. True means that the cache
// delivered each ROM.
bool MachineHost::CheckModelROMs(Model model) {
  ROMCache& cache = ROMCache::Get();
  const MachineSettings& config = m_settings;
  std::vector<std::string> missing;
  // Files there that could not be taken, and why.
  std::vector<std::pair<std::string, std::string>> unusable;
  std::string chosen;  // user files of the ROM settings that could not be read
  for (ROMType type : GetModelROMTypes(model)) {
    ROMImage image;
    if (cache.GetROM(type, m_settings, image)) continue;
    const ROMTableRow* row = GetROMTableRow(type);
    // A failure without a stated reason counts as a missing file; any other reason is kept word
    // for word for the message.
    if (image.problem.empty() || image.problem == "is missing") {
      missing.push_back(std::string("\"") + row->fileName + "\"");
    } else {
      unusable.emplace_back(row->fileName, image.problem);
    }
    const RomSlotSettings& settings = config.rom_slots[static_cast<std::size_t>(type)];
    // Reached only for a ROM the cache could not deliver, so a custom file is named only when
    // nothing could stand in for it.
    if (settings.use_custom_rom && !settings.custom_rom_file.empty()) {
      chosen += std::string(chosen.empty() ? "" : ", ") + "\"" +
                settings.custom_rom_file.string() + "\" (" + row->displayName + ")";
    }
  }
  if (missing.empty() && unusable.empty()) return true;

  // Joins with commas and a final "and": one part stays as it is, two give "a and b", three give
  // "a, b and c".
  const auto join = [](const std::vector<std::string>& parts) {
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      joined += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    }
    return joined;
  };
  const std::filesystem::path folder = cache.GetRomFolder();
  const std::string where = folder.empty() ? std::string("the ROM folder (none was found)")
                                           : "\"" + folder.string() + "\"";
  std::string text = "Unable to create the " + ModelToString(model) + ": ";
  if (!missing.empty()) {
    text += std::string("the ROM file") + (missing.size() > 1 ? "s " : " ") + join(missing) +
            (missing.size() > 1 ? " are" : " is") + " missing from " + where;
  }
  // The first unusable file follows the colon directly when no file is missing; otherwise it is
  // linked with ", and ", as are those after it.
  for (std::size_t i = 0; i < unusable.size(); ++i) {
    text += std::string(i == 0 && missing.empty() ? "" : ", and ") + "the ROM file \"" +
            unusable[i].first + "\" in " + where + " " + unusable[i].second;
  }
  if (!chosen.empty()) text += ", and the chosen ROM file " + chosen + " could not be read";
  LogHost(MessageStyle::error, text);
  AddMessageForUser(text, MessageStyle::error, 0);
  return false;
}

// Attaches the peripherals chosen for this run, if there are any, but not those stored for the
// model; CreateMachineWithPeripherals falls back to the stored ones.
Machine* MachineHost::CreateMachineForMedia(Model model) {
  if (!CreateMachine(model)) return nullptr;
  AttachRunPeripherals();
  return m_machine.get();
}

// Ids that the model does not support, or that are already attached, are skipped without a
// message, since the result of AttachPeripheral is not looked at. The memory maps are applied
// after the loop, once the whole set is in place.
void MachineHost::AttachRunPeripherals() {
  if (!m_machine || !m_runPeripherals) return;
  for (int32_t id : *m_runPeripherals) AttachPeripheral(id);
  ApplyPagedPeripheralMaps();
}

// False means that nothing new was attached, which includes a peripheral that was there already.
// Repeated ids therefore do no harm, and SetPeripherals relies on this to leave present
// peripherals alone.
bool MachineHost::AttachPeripheral(int32_t id, std::optional<int32_t> argument) {
  // The model's answer also turns away ids the peripheral table lacks.
  if (!m_machine || !m_machine->IsPeripheralSupported(id) || m_machine->GetPeripheral(id)) return false;
  return m_machine->SetPeripheralAttached(id, true, argument);
}

void MachineHost::ApplyPagedPeripheralMaps() {
  if (!m_machine) return;
  for (int32_t id : m_machine->GetAttachedPeripheralIds()) {
    const Peripheral* peripheral = m_machine->GetPeripheral(id);
    if (peripheral && peripheral->IsPagedIn()) {
      // One call is enough however many peripherals are paged in, so the search ends at the first.
      m_machine->ApplyMemoryMaps();
      return;
    }
  }
}

Machine* MachineHost::CreateMachineWithPeripherals(Model model) {
  if (!CreateMachine(model)) return nullptr;
  if (m_runPeripherals) {
    // What the user attached for this run, not what is stored for the model.
    AttachRunPeripherals();
    return m_machine.get();
  }
  PeripheralSet wanted = 0;
  const auto configured = m_settings.model_peripherals.find(model);
  if (configured != m_settings.model_peripherals.end()) wanted = configured->second;
  // Joystick interfaces for the controllers are added to the stored set, so they are attached even
  // when the model has no stored entry and wanted is still 0.
  wanted |= m_machine->GetJoystickPeripheralsForControllers();
  for (const PeripheralDescriptor& peripheral : RegisteredPeripherals()) {
    if (wanted & PeripheralBit(peripheral.id)) AttachPeripheral(PeripheralNumber(peripheral.id));
  }
  ApplyPagedPeripheralMaps();
  return m_machine.get();
}

// An empty set means "no choice made" and gives the configured peripherals; a set holding
// kPeripheralNone gives a bare machine, whatever other ids are in it.
Machine* MachineHost::CreateMachineWithPeripheralSet(Model model, const std::set<int32_t>& ids) {
  if (ids.empty()) return CreateMachineWithPeripherals(model);
  if (!CreateMachine(model)) return nullptr;
  // The "none" of velv.peripheral stands for no peripheral at all.
  if (ids.count(kPeripheralNone)) return m_machine.get();
  for (int32_t id : ids) AttachPeripheral(id);
  ApplyPagedPeripheralMaps();
  return m_machine.get();
}

// Bit n of the mask stands for peripheral id n. With addOnly false the mask is the complete wanted
// set: 0b101 attaches ids 0 and 2 if absent and detaches the others. The method does not reset
// anything itself; it returns whether a change calls for a hard reset and leaves that to the
// caller.
bool MachineHost::SetPeripherals(PeripheralSet mask, bool addOnly, bool logResets) {
  if (!m_machine) return false;
  bool needsReset = false;
  bool remap = false;
  // The shift sits in the loop header so that a continue in the body still moves the mask on
  // together with the id.
  for (int32_t id = 0; id < kPeripheralIdLimit; ++id, mask >>= 1) {
    if (mask & 1) {
      if (!AttachPeripheral(id)) continue;
      const Peripheral* added = m_machine->GetPeripheral(id);
      if (!added) continue;
      if (added->RequiresHardReset()) {
        if (logResets) {
          LogHost(MessageStyle::info, "Peripheral " + added->GetName() +
                                          " is being attached, requiring machine to be reset");
        }
        needsReset = true;
      }
      if (added->PagesMemory()) remap = true;
    } else if (addOnly) {
      // With no bits left there is nothing more to add. The replacing mode must not stop here,
      // since higher ids may still have to be detached.
      if (mask == 0) break;
    } else {
      const Peripheral* present = m_machine->GetPeripheral(id);
      if (!present) continue;
      if (present->RequiresHardReset()) {
        if (logResets) {
          LogHost(MessageStyle::info, "Peripheral " + present->GetName() +
                                          " is being detached, requiring machine to be reset");
        }
        needsReset = true;
      }
      // The present peripheral is questioned before it is detached; the pointer must not be used
      // after that call.
      if (present->PagesMemory()) remap = true;
      m_machine->SetPeripheralAttached(id, false);
    }
  }
  if (remap) m_machine->ApplyMemoryMaps();
  return needsReset;
}

// A soft reset keeps the machine object, while a hard one builds a new machine. The snapshot
// reader and program symbols go in both cases, even when there is no machine.
void MachineHost::ResetMachine(bool hard) {
  m_media.DropSnapshotReader();
  m_debugger.ClearProgramSymbols();
  if (!m_machine) return;
  m_machine->Spooler().StopKeyboardAssist();
  if (!hard) {
    m_machine->ColdReset();
    NotifyObservers(ObserverEvent::MachineStateChanged, 0);
    return;
  }
  if (m_machineChangesProhibited != 0) {
    LogHost(MessageStyle::warning, kCreationPrevented);
    return;
  }
  // The same model with the configured peripherals. Creation stops an input
  // recording and a tape recording before the old machine is destroyed.
  CreateMachineWithPeripherals(GetModel());
}
