/*
 * Runs a snapshot load in two stages: Decode turns the source's bytes into an image, and Apply
 * creates the machine, puts the image into it and finishes it for running. The image waits in
 * m_image between the stages, so Parse depends on an earlier successful DecodeImage. The decoder
 * speaks to the reader only through a listener, which passes on messages, creator data and the
 * question whether a model can be built. The remaining methods help formats and machines to set
 * joysticks, add-ons and the interrupt mode.
 */
#include "core/snapshot/snapshot_reader.h"

#include <tinyxml2.h>

#include <utility>

#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/peripherals/controller_profiles.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/snapshot/snapshot_media_apply.h"

SnapshotReader::SnapshotReader(MachineContext& context, FileType type,
                               std::shared_ptr<DataSource> source)
    : SnapshotBase(context, type), m_source(std::move(source)) {}

SnapshotReader::~SnapshotReader() = default;

Status SnapshotReader::Parse() {
  if (!m_image) return Status::unsupported;
  // Taking the image out of the member means it can be applied once: a second call without a new
  // decode answers unsupported, even if creating the machine fails below.
  const SnapshotImage image = *std::exchange(m_image, std::nullopt);
  if (!CreateMachine(image.model)) return Status::error_creating_machine;
  return ApplyImage(image);
}

Status SnapshotReader::LoadLevel(uint16_t, uint8_t) { return Status::unsupported; }

const std::vector<uint8_t>& SnapshotReader::GetData() const {
  // A reader without a source still has to return a valid reference, so it gets a shared empty
  // vector and decoders see a size of zero.
  static const std::vector<uint8_t> kEmpty;
  return m_source ? m_source->GetData() : kEmpty;
}

Machine* SnapshotReader::GetMachine() const { return m_context.GetMachine(); }


velvz80::Z80& SnapshotReader::GetZ80() const { return GetMachine()->GetZ80(); }

void SnapshotReader::Report(std::string_view tag, int32_t severity, const std::string& text) const {
  // The collected load message is the bare text; only the log line carries the tag.
  m_context.CollectLoadMessage(text);
  std::string line(tag);
  line += text;
  VelvyLog::Get().Log(severity, line);
}

void SnapshotReader::FinaliseMachine() {
  Machine* machine = GetMachine();
  if (machine == nullptr) return;
  machine->UpdateColourMode();
  machine->BuildMemoryMap();
  // The capture comes last, once the memory map has been rebuilt from the state just applied.
  if (!m_skipRedraw) machine->CaptureDisplayMemory();
}

Status SnapshotReader::Load() {
  const Status decoded = Decode();
  // A failed decode returns before Parse has created a machine, so the context keeps the one it
  // had.
  if (decoded != Status::ok) return decoded;
  return Apply();
}

// Finishing happens only after a successful parse, and in a fixed order: the machine is finalised,
// then told that a snapshot has loaded, then given its joystick interfaces. The optional state
// dump comes last and so shows the result of all three.
Status SnapshotReader::Apply() {
  const Status status = Parse();
  if (status != Status::ok) return status;

  Machine* machine = GetMachine();
  // A parse that succeeded without leaving a machine has nothing to finish.
  if (machine == nullptr) return Status::ok;
  FinaliseMachine();

  // A recording's own load leaves the machine at the start of its playback.
  machine->OnSnapshotLoaded(m_withinRecording || m_fileType == FileType::rzx);

  // Joystick interfaces the configured controllers need come with every
  // load, even when the file does not mention them; nothing is detached.
  m_context.SetPeripherals(machine->GetJoystickPeripheralsForControllers(), true, false);

  if (FileTypeToClass(m_fileType) == FileClass::screenshot) return Status::ok;
  if (!m_context.GetSettings().ShowMachineStateOnLoad) return Status::ok;

  std::vector<std::string> lines;
  machine->StateDump().DumpState(lines);
  VelvyLog& log = VelvyLog::Get();
  log.Log(0, std::string(kTag) + ">>> Begin machine state following successful snapshot decode");
  for (const std::string& line : lines) log.Log(0, std::string(kTag) + line);
  log.Log(0, std::string(kTag) + "<<< End machine state following successful snapshot decode");
  return Status::ok;
}

namespace {

// The reader as a decoder hears it.
class ReaderListener : public SnapshotDecodeListener {
 public:
  // Holds a plain reference, so the listener must not outlive the reader; DecodeImage keeps it on
  // the stack for one decoder call.
  explicit ReaderListener(SnapshotReader& reader) : m_reader(reader) {}

  void Report(std::string_view tag, int32_t severity, const std::string& text,
              bool listed) override {
    // Listed messages take the reader's route, which also collects them for the load; the others
    // go to the log alone.
    if (listed) {
      m_reader.Report(tag, severity, text);
    } else {
      VelvyLog::Get().Log(severity, std::string(tag) + text);
    }
  }
  void WarnUser(const std::string& text) override {
    m_reader.GetContext().AddMessageForUser(text, MessageStyle::warning, 0);
  }
  // Only asks whether the model could be built. The machine is created later, in Parse, once the
  // whole file has decoded.
  bool OnModel(Model model) override { return m_reader.CanCreateMachine(model); }
  void OnCreator(const SnapshotCreator& creator) override {
    // The name and bytes are stored as soon as the decoder meets them, so they remain set even
    // when the rest of the decode fails.
    m_reader.SetCreator(creator.name);
    m_reader.SetCustomData(creator.custom);
    m_reader.InterpretAndDisplayCustomData(creator.custom);
  }
  bool SubstitutePentagon() const override { return m_reader.GetContext().GetSettings().SubstitutePentagon128K; }
  bool Verbose() const override { return m_reader.GetContext().GetSettings().SnapshotProcessingLogLevel >= 1; }

 private:
  SnapshotReader& m_reader;
};

}  // namespace

Status SnapshotReader::DecodeImage(const Decoder& decoder) {
  // The old image is dropped first and the new one is stored only on success. After a failed
  // decode m_image is therefore empty, and Parse cannot apply stale or half-read state.
  m_image.reset();
  const std::vector<uint8_t>& data = GetData();
  SnapshotImage image;
  ReaderListener listener(*this);
  const Status status = decoder(data.data(), data.size(), image, listener);
  if (status != Status::ok) return status;
  m_image = std::move(image);
  return Status::ok;
}

Status SnapshotReader::ApplyImage(const SnapshotImage& image) {
  Machine* machine = GetMachine();
  if (machine == nullptr) return Status::unexpected;
  const Status applied = machine->ApplySnapshotImage(image, *this);
  // The tape goes in only after the machine has accepted the image, and its status then becomes
  // that of the whole load.
  if (applied != Status::ok || !image.tape) return applied;
  return ApplySnapshotTape(*image.tape, *this);
}

bool SnapshotReader::CanCreateMachine(Model model) const {
  if (m_context.CanInstantiateMachine(model)) return true;
  Report(kTag, 2, "Unable to create machine: " + ModelToString(model));
  return false;
}

bool SnapshotReader::CreateMachine(Model model) {
  Report(kTag, 0, "Creating machine: " + ModelToString(model));
  m_context.InstantiateMachine(model);
  Machine* machine = m_context.GetMachine();
  // Success is judged by the machine now in the context: none at all, or one of another model,
  // counts as failure.
  return machine != nullptr && machine->GetModel() == static_cast<int32_t>(model);
}

void SnapshotReader::SetInterruptMode(uint8_t mode) {
  velvz80::Z80& z80 = GetZ80();
  if (mode <= 2) {
    z80.InterruptMode = mode;
    return;
  }
  // The Spectrum ROMs leave 0x3F in I; any other value suggests a program
  // that set up its own interrupt vector table, so mode 2.
  const uint8_t replacement = z80.I == 0x3F ? 1 : 2;
  Report(kTag, 1,
         "Invalid Z80 interrupt mode of IM" + std::to_string(mode) + ". Assuming it should be IM" +
             std::to_string(replacement));
  z80.InterruptMode = replacement;
}

void SnapshotReader::SelectJoystick(EmulatedJoystick type, uint32_t input) {
  Machine* machine = GetMachine();
  if (machine == nullptr) return;

  std::optional<PeripheralId> interface;
  switch (type) {
    case EmulatedJoystick::kempston:
      interface = PeripheralId::kempston_joystick;
      break;
    case EmulatedJoystick::kempston_55:
      interface = PeripheralId::kempston_55_joystick;
      break;
    case EmulatedJoystick::fuller:
      interface = PeripheralId::fuller_box;
      break;
    default:
      break;
  }
  if (interface) {
    const int32_t id = static_cast<int32_t>(*interface);
    // An interface that is unsupported, already attached or refused ends the call. The profile
    // override below is thus reached only after a fresh attachment, or for a type that has no
    // interface here.
    if (!machine->IsPeripheralSupported(id)) return;
    if (machine->IsPeripheralAttached(id)) return;
    // Attaching renews the configuration stamp, rebuilds the attached list
    // and tells the observers.
    if (!machine->SetPeripheralAttached(id, true)) return;
  }

  // The interface above is attached whatever this setting says; the setting and the preview test
  // guard only the user's controller profile.
  if (!m_context.GetSettings().AllowControllerOverrides || m_context.IsPreview()) return;
  OverrideProfileJoystick(type, input);
}

void SnapshotReader::SelectKeyboardJoystick(EmulatedJoystick type) {
  Machine* machine = GetMachine();
  if (machine == nullptr) return;
  // A joystick for the keyboard is a wish of the file's author: it changes
  // nothing unless the user lets files override the controllers.
  if (!m_context.GetSettings().AllowControllerOverrides || m_context.IsPreview()) return;

  // Other types attach nothing and go straight on to the profile.
  std::optional<PeripheralId> interface;
  if (type == EmulatedJoystick::kempston) interface = PeripheralId::kempston_joystick;
  if (type == EmulatedJoystick::fuller) interface = PeripheralId::fuller_box;
  if (interface) {
    const int32_t id = static_cast<int32_t>(*interface);
    // One the machine refuses, or has already, still leaves the profile to set.
    if (machine->IsPeripheralSupported(id) && !machine->IsPeripheralAttached(id)) {
      static_cast<void>(machine->SetPeripheralAttached(id, true));
    }
  }
  OverrideProfileJoystick(type, 0);
}

void SnapshotReader::OverrideProfileJoystick(EmulatedJoystick type, uint32_t input) {
  // Profiles belong to a manager shared beyond this reader, so a read-only context must leave them
  // alone.
  if (m_context.IsReadOnly()) return;
  // Testing the unsigned value before the cast keeps a huge input from turning into a negative
  // slot.
  if (input >= static_cast<uint32_t>(ProfileManager::kInputs)) return;
  const int slot = static_cast<int>(input);
  ProfileManager& profiles = ProfileManager::Get();
  if (profiles.GetActive(slot) == nullptr) return;
  // The input's controller moves to its "Default" profile when it has one.
  IgnoreStatus(profiles.SelectProfile(slot, ProfileManager::kDefaultName),
               "not_found leaves the selection as it was, which is then adjusted");
  // Fetched again because the selection may just have changed, and the edit must go to the profile
  // that is active now.
  ControllerProfile* active = profiles.GetActive(slot);
  if (active == nullptr) return;
  active->emulatedJoystick = type;
  // The profile is edited and marked as changed before the selection is applied, so that applying
  // it sees the new joystick type.
  profiles.SetChanged(true);
  profiles.ApplySelection(slot);
}

bool SnapshotReader::AttachPeripheral(PeripheralId id, int32_t parameter) {
  Machine* machine = GetMachine();
  // A missing machine is reported in the same way as a refused add-on, and both answer false.
  const bool attached =
      machine != nullptr && machine->SetPeripheralAttached(static_cast<int32_t>(id), true, parameter);
  Report(kTag, 0, PeripheralName(id) + (attached ? " is present" : " not attached"));
  return attached;
}

void SnapshotReader::SetCustomData(const std::vector<uint8_t>& data) {
  // Being handed the reader's own stored bytes leaves nothing to copy.
  if (&data == &m_customData) return;
  m_customData = data;
}

namespace {

// Shows each text node of an element tree as "  parent: text".
class TextNodeReporter : public tinyxml2::XMLVisitor {
 public:
  explicit TextNodeReporter(const SnapshotReader& reader, const char* tag)
      : m_reader(reader), m_tag(tag) {}

  bool Visit(const tinyxml2::XMLText& text) override {
    // CDATA sections are not shown. Returning true keeps the walk going to the nodes that follow.
    if (text.CData()) return true;
    const tinyxml2::XMLElement* parent =
        text.Parent() != nullptr ? text.Parent()->ToElement() : nullptr;
    std::string line = "  ";
    if (parent != nullptr && parent->Name() != nullptr) line += parent->Name();
    line += ": ";
    if (text.Value() != nullptr) line += text.Value();
    m_reader.Report(m_tag, 0, line);
    return true;
  }

 private:
  const SnapshotReader& m_reader;
  const char* m_tag;
};

// Tab is the only byte below 0x20 accepted. One other byte, such as 0x00 or 0x80, makes its whole
// line appear in hex.
bool IsShownAsText(uint8_t byte) { return byte == '\t' || (byte >= 0x20 && byte <= 0x7F); }

}  // namespace

void SnapshotReader::InterpretAndDisplayCustomData(const std::vector<uint8_t>& data) {
  if (data.empty()) return;

  // A leading "<" is only a hint of XML. Data that fails to parse, or holds no element, falls
  // through to the line dump below, so its content is still shown.
  if (data[0] == '<') {
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLError error =
        document.Parse(reinterpret_cast<const char*>(data.data()), data.size());
    if (error != tinyxml2::XML_SUCCESS) {
      Report(kTag, 0,
             "Unable to parse the data as XML. TinyXML-2 Error #" +
                 std::to_string(static_cast<int>(error)));
    } else if (const tinyxml2::XMLElement* root = document.FirstChildElement()) {
      TextNodeReporter reporter(*this, kTag);
      root->Accept(&reporter);
      return;
    }
  }

  static constexpr char kDigits[] = "0123456789ABCDEF";
  memview(data).ForEachLine([&](memview line, size_t) {
    bool text = true;
    for (uint8_t byte : line) text = text && IsShownAsText(byte);
    std::string shown;
    if (text) {
      shown = "  ";
      shown.append(line.str());
    } else {
      shown = " $";
      // The high digit comes first, so the bytes 0x01 0xFF are shown as " $01FF".
      for (uint8_t byte : line) {
        shown += kDigits[byte >> 4];
        shown += kDigits[byte & 0x0F];
      }
    }
    Report(kTag, 0, shown);
    // Returning true asks for the next line, so the dump runs to the end of the data.
    return true;
  });
}
