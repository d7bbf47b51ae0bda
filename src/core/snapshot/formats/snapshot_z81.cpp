/*
 * Loads a ZX80 or ZX81 from a text snapshot in two stages. Decode runs ParseTags, which walks the
 * bytes through one shared cursor, keeps the current section in m_section and lets that section's
 * handler pull its own values off the same cursor into members. Parse then creates the machine and
 * applies what was collected: RAM size, peripherals, memory, registers, display state, and last
 * the Chroma board and the printer. Decode must come first, since Parse works from the members it
 * filled. Unknown names cost a warning, while a missing value or an oversized image can end the
 * load.
 */
#include "core/snapshot/formats/snapshot_z81.h"

#include <cctype>
#include <utility>

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "core/peripherals/colour_boards.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/snapshot/formats/z81_machine_state.h"
#include "core/snapshot/snapshot_codec.h"

namespace {

// These four bytes alone separate tokens, whatever the locale; other control bytes, such as a form
// feed or a zero, become part of a token.
bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Gives -1 for a character that is no hexadecimal digit, which ParseTokenValue takes as the end of
// the number.
int TokenHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Makes a copy because the messages are joined with +, which takes a std::string but not a view.
std::string TokenText(std::string_view view) { return std::string(view); }

// The register ids of the "[CPU]" names (I and R share "IR": 12 and 13).
struct Z81RegisterName {
  std::string_view token;
  // The key in m_registers and the case label in ApplyRegisters, so the three have to change
  // together.
  int32_t id;
};
// Names are matched whole and in upper case. The one entry for IR fills two ids, its own 12 and
// kRegisterR, so 13 has no name here.
constexpr Z81RegisterName kRegisterNames[] = {
    {"PC", 0},  {"SP", 1},   {"AF", 2},   {"BC", 3},   {"DE", 4},  {"HL", 5},   {"AF_", 6},
    {"BC_", 7}, {"DE_", 8},  {"HL_", 9},  {"IX", 10},  {"IY", 11}, {"IR", 12},  {"IM", 14},
    {"WZ", 15}, {"AFF", 17}, {"IF1", 18}, {"IF2", 19}, {"HT", 20}, {"PEI", 21}, {"WT", 22}};
constexpr int32_t kRegisterR = 13;

}  // namespace

SnapshotZ81::SnapshotZ81(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::z81, std::move(source)) {
  m_formatTag = kTag;
}

SnapshotZ81::~SnapshotZ81() = default;

// Severity 0 reports progress, 1 something ignored or replaced by a default, and 2 something that
// failed, though not each failure stops the load.
void SnapshotZ81::Log(int32_t severity, const std::string& text) const {
  Report(kTag, severity, text);
}

std::string_view SnapshotZ81::CurrentSectionName() const {
  // Both marker values of m_section are negative and must not reach the array as an index.
  if (m_section < 0) return {};
  return kZ81SectionNames[static_cast<std::size_t>(m_section)];
}

// ---- Tokens and values ---------------------------------------------------------

std::optional<std::string_view> SnapshotZ81::NextToken() {
  // There is no cursor until ParseTags has set one up.
  if (!m_cursor) return std::nullopt;
  // A reference, so that the advance stays in m_cursor and the next call, from ParseTags or from a
  // handler, goes on where this one stopped.
  Cursor& c = *m_cursor;
  while (c.position < c.length && IsSpace(c.bytes[c.position])) ++c.position;
  if (c.position >= c.length) return std::nullopt;
  const std::size_t start = c.position;
  while (c.position < c.length && !IsSpace(c.bytes[c.position])) ++c.position;
  // The view points into the file's bytes and is at least one character long, which is why callers
  // may use front() unchecked. It lasts only as long as those bytes do, and m_ramPack relies on
  // that until Parse.
  return std::string_view(reinterpret_cast<const char*>(c.bytes) + start, c.position - start);
}

bool SnapshotZ81::ExpectValue(std::string_view name, std::string_view& value) {
  if (const auto token = NextToken()) {
    value = *token;
    return true;
  }
  Log(2, TokenText(CurrentSectionName()) + ": Expected a value after \"" + TokenText(name) + "\"");
  return false;
}

// For values whose absence must end the load; handlers that tolerate a text ending early call
// ExpectValue and return ok instead.
Status SnapshotZ81::RequireValue(std::string_view name, std::string_view& value) {
  return ExpectValue(name, value) ? Status::ok : Status::malformed;
}

uint32_t SnapshotZ81::ParseTokenValue(std::string_view name, std::string_view text) {
  // 64 bits wide so that an excess shows before it can wrap: the value is at most FFFFFFFF before
  // a digit is added, and "100000000" is caught at its ninth digit.
  uint64_t value = 0;
  std::size_t digits = 0;
  bool tooBig = false;
  for (char c : text) {
    const int digit = TokenHexDigit(c);
    // Parsing stops at the first other character and keeps what came before: "1FZ" gives 31, while
    // "Z1" has no digits and gives 0 with the warning.
    if (digit < 0) break;
    ++digits;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFull) {
      tooBig = true;
      break;
    }
  }
  if (digits == 0 || tooBig) {
    Log(1, "Invalid " + TokenText(name) + " token value: \"" + TokenText(text) + "\". Assuming 0.");
    return 0;
  }
  return static_cast<uint32_t>(value);
}

uint8_t SnapshotZ81::ParseByteValue(std::string_view name, std::string_view text) {
  const uint32_t value = ParseTokenValue(name, text);
  // The number is hexadecimal, so "FF" is the largest text that passes unchanged and "100", which
  // is 256, is clamped.
  if (value > 255) {
    Log(1, "Value for " + TokenText(name) + " is out of range. Clamping to 255.");
    return 255;
  }
  return static_cast<uint8_t>(value);
}

Status SnapshotZ81::UnpackRun(std::vector<uint8_t>& bytes, std::string_view token,
                              std::string_view value) {
  // Drops the asterisk: "*0010" gives 16. A bare "*" has no digits, so it counts as 0 and adds
  // nothing.
  const uint32_t count = ParseTokenValue(token, token.substr(1));
  const std::string section = TokenText(CurrentSectionName());
  if (count > 0xFFFF) {
    Log(2, section + ": Invalid count value (" + std::to_string(count) +
               ") while uncompressing byte #" + std::to_string(bytes.size()));
    return Status::malformed;
  }
  const uint32_t byte = ParseTokenValue(token, value);
  // A repeat byte that is too large is refused rather than clamped, as a whole run of wrong bytes
  // would follow from it.
  if (byte > 255) {
    Log(2, section + ": Invalid repeat byte value (" + std::to_string(byte) +
               ") while uncompressing byte #" + std::to_string(bytes.size()) +
               ". Count = " + std::to_string(count));
    return Status::malformed;
  }
  // Tested after the byte, so an empty run still has to carry a valid one.
  if (count == 0) return Status::ok;
  // Checked before inserting, so the vector never grows past the limit: with 65530 bytes held, a
  // run of 6 fits and a run of 7 is refused with nothing added.
  if (bytes.size() + count > kMaxImageSize) {
    Log(2, section + ": The unpacked memory would exceed the maximum size allowed (" +
               std::to_string(kMaxImageSize) + ") by processing a count of " +
               std::to_string(count));
    return Status::unsupported;
  }
  bytes.insert(bytes.end(), count, static_cast<uint8_t>(byte));
  return Status::ok;
}

Status SnapshotZ81::UnpackByte(std::vector<uint8_t>& bytes, std::string_view token) {
  // The token serves as both name and number. ReadMemoryItem sends only two-character tokens here,
  // so the value is at most FF and the cast below loses nothing.
  const uint32_t byte = ParseTokenValue(token, token);
  if (bytes.size() >= kMaxImageSize) {
    Log(2, TokenText(CurrentSectionName()) +
               ": The unpacked memory would exceed the maximum size allowed (" +
               std::to_string(kMaxImageSize) + ") by adding a byte with value " +
               std::to_string(byte));
    return Status::unsupported;
  }
  bytes.push_back(static_cast<uint8_t>(byte));
  return Status::ok;
}

std::optional<Status> SnapshotZ81::ReadMemoryItem(std::vector<uint8_t>& bytes,
                                                  std::string_view token) {
  // The run test comes before the length test, because a short run such as "*4" is two characters
  // long as well.
  if (token.front() == '*') {
    std::string_view value;
    if (!ExpectValue(token, value)) return Status::malformed;
    return UnpackRun(bytes, token, value);
  }
  if (token.size() == 2) return UnpackByte(bytes, token);
  // Tells the caller that the token was no memory item and that nothing was consumed after it, so
  // the caller can warn and go on.
  return std::nullopt;
}

// ---- The walk over the file -----------------------------------------------------

Status SnapshotZ81::ParseTags() {
  const std::vector<uint8_t>& data = GetData();
  m_cursor.reset();
  m_cursor = Cursor{data.data(), data.size(), 0};
  m_section = kNoSectionYet;

  // Each turn takes one name or header; the handlers take the values that belong to it, so the
  // next turn starts at the following name.
  while (const auto next = NextToken()) {
    const std::string_view token = *next;
    if (token.front() == '[') {
      // Stays at this value unless the token equals a section name exactly, brackets and case
      // included: "[cpu]" is not "[CPU]".
      int32_t found = kUnrecognisedSection;
      for (std::size_t k = 0; k < kZ81SectionCount; ++k) {
        if (kZ81SectionNames[k] == token) found = static_cast<int32_t>(k);
      }
      m_section = found;
      if (found == kUnrecognisedSection) {
        Log(1, "Ignoring unrecognised tag: " + TokenText(token));
      } else if (!m_seen.insert(found).second) {
        Log(1, "Have already seen tag: " + TokenText(token));
      }
      continue;
    }

    Status status = Status::ok;
    switch (m_section) {
      case kNoSectionYet:
        Log(1, "Have seen a value outside of a tag: " + TokenText(token));
        break;
      case kUnrecognisedSection:
        // Skipped without a message per token, since the header has already been reported.
        break;
      default:
        switch (static_cast<Z81Section>(m_section)) {
          case Z81Section::machine:
            status = ReadModel(token);
            break;
          case Z81Section::cpu:
            status = ReadCPU(token);
            break;
          case Z81Section::zx81:
            status = ReadDisplay(token);
            break;
          case Z81Section::memory:
            status = ReadMemory(token);
            break;
          case Z81Section::sound:
            status = ReadSoundCard(token);
            break;
          case Z81Section::colour:
            status = ReadColourCard(token);
            break;
          case Z81Section::chr_generator:
            status = ReadCharGenCard(token);
            break;
          case Z81Section::interfaces:
            // Other names in this section, and their values, pass through one by one without a
            // message.
            if (token == "ZX_PRINTER") {
              std::string_view value;
              status = RequireValue(token, value);
              if (status == Status::ok) m_zxPrinter = ParseByteValue(token, value) != 0;
            }
            break;
          default:
            // Sections whose settings this machine has no use for.
            break;
        }
    }
    // The handler has usually logged the exact cause; this adds that the walk ends here, leaving
    // the rest of the text unread.
    if (status != Status::ok) {
      Log(2, "Error parsing line");
      return status;
    }
  }

  // The end marker is not what stops the walk, the end of the bytes is, so its absence only earns
  // a warning.
  if (m_seen.count(static_cast<int32_t>(Z81Section::eof)) == 0) {
    Log(1, "There is no " + TokenText(Z81SectionName(Z81Section::eof)) + " section in the snapshot");
  }
  return Status::ok;
}

// ---- Section handlers -------------------------------------------------------------

Status SnapshotZ81::ReadModel(std::string_view token) {
  // Other names are passed over, and so are their values, which arrive here as tokens of their
  // own.
  if (token != "MODEL") return Status::ok;
  std::string_view value;
  // The text is exhausted: nothing more can follow.
  if (!ExpectValue(token, value)) return Status::ok;
  if (value == "ZX80") {
    m_model = Model::zx80;
  } else if (value == "ZX81") {
    m_model = Model::zx81;
  } else {
    // An unknown model ends the load, whereas a missing MODEL leaves Model::none, which Decode and
    // Parse turn into a ZX81.
    Log(2, "Unsupported " + TokenText(CurrentSectionName()) + " model of " + TokenText(value));
    return Status::unsupported_hardware;
  }
  return Status::ok;
}

Status SnapshotZ81::ReadCPU(std::string_view token) {
  const Z81RegisterName* entry = nullptr;
  for (const Z81RegisterName& name : kRegisterNames) {
    if (name.token == token) entry = &name;
  }
  if (entry == nullptr) {
    Log(1, "Ignoring unknown " + TokenText(CurrentSectionName()) + " register name: " + TokenText(token));
    return Status::ok;
  }
  std::string_view text;
  if (!ExpectValue(token, text)) return Status::ok;
  const uint16_t value = static_cast<uint16_t>(ParseTokenValue(token, text));
  // IR holds two registers in one word: "IR 1E7F" stores 1E under id 12 and 7F under id 13.
  const bool ir = entry->id == 12;
  // Both halves of IR are stored together, so looking up one of them is enough to spot a repeat.
  // The later value wins.
  if (m_registers.count(ir ? kRegisterR : entry->id) != 0) {
    Log(1, "CPU value for " + TokenText(token) + " has already been specified");
  }
  if (ir) {
    m_registers[12] = static_cast<uint16_t>(value >> 8);
    m_registers[kRegisterR] = static_cast<uint16_t>(value & 0xFF);
  } else {
    m_registers[entry->id] = value;
  }
  return Status::ok;
}

Status SnapshotZ81::ReadDisplay(std::string_view token) {
  std::string_view text;
  // The value is taken before the name is checked, so an unknown name takes its value with it and
  // the next token is a name again.
  if (!ExpectValue(token, text)) return Status::ok;
  if (token == "NMI") {
    m_nmiGenerator = ParseTokenValue(token, text) != 0;
  } else if (token == "SYNC" || token == "HSYNC") {
    m_vsync = ParseTokenValue(token, text) != 0;
  } else if (token == "LINE" || token == "ROW") {
    m_lineCounter = ParseTokenValue(token, text);
  } else {
    Log(1, "Ignoring unrecognised " + TokenText(CurrentSectionName()) + " token " + TokenText(token) +
               " with value " + TokenText(text));
  }
  return Status::ok;
}

Status SnapshotZ81::ReadMemory(std::string_view token) {
  std::string_view value;
  if (token == "RAM_PACK") {
    if (const Status s = RequireValue(token, value); s != Status::ok) return s;
    // Kept as text, because "32K" or "None" is no hexadecimal number; ReadRamPack interprets it
    // when the machine is built.
    m_ramPack = value;
    return Status::ok;
  }
  if (token == "8K_RAM_ENABLED" || token == "8K_RAM_PROTECTED") {
    if (const Status s = RequireValue(token, value); s != Status::ok) return s;
    const bool on = ParseTokenValue(token, value) != 0;
    (token == "8K_RAM_ENABLED" ? m_ram8KEnabled : m_ram8KProtected) = on;
    return Status::ok;
  }
  if (token == "MEMRANGE") {
    std::string_view last;
    if (const Status s = RequireValue(token, value); s != Status::ok) return s;
    // Both ends are read before either is stored, so a range cut short by the end of the text sets
    // no address.
    if (const Status s = RequireValue(token, last); s != Status::ok) return s;
    m_firstAddress = static_cast<uint16_t>(ParseTokenValue(token, value));
    m_lastAddress = static_cast<uint16_t>(ParseTokenValue(token, last));
    return Status::ok;
  }
  // Anything that is not a setting is tried as memory contents, so bytes and runs may stand
  // between the names.
  if (const auto item = ReadMemoryItem(m_memory, token)) return *item;
  Log(1, "Ignoring " + TokenText(CurrentSectionName()) + " token " + TokenText(token));
  return Status::ok;
}

Status SnapshotZ81::ReadSoundCard(std::string_view token) {
  if (token != "TYPE") {
    Log(1, "Ignoring unrecognised " + TokenText(CurrentSectionName()) + " token " + TokenText(token));
    return Status::ok;
  }
  std::string_view word;
  if (const Status s = RequireValue(token, word); s != Status::ok) return s;
  // A token cannot contain a space, so the file writes an underscore for it: "Zon_X" becomes "Zon
  // X" before the comparison.
  std::string card(word);
  for (char& c : card) {
    if (c == '_') c = ' ';
  }
  if (card == "Quicksilva") {
    m_peripherals.insert(PeripheralNumber(PeripheralId::qsboard));
  } else if (card == "Zon X") {
    m_peripherals.insert(PeripheralNumber(PeripheralId::zon_x81));
  } else if (card != "None") {
    Log(1, "Ignoring unsupported sound card: " + TokenText(word));
  }
  return Status::ok;
}

Status SnapshotZ81::ReadColourCard(std::string_view token) {
  std::string_view value;
  if (token == "TYPE") {
    if (const Status s = RequireValue(token, value); s != Status::ok) return s;
    if (value == "Chroma") {
      // The character generator section asks for the same board. m_peripherals is a set, so a file
      // naming both still attaches it once.
      m_peripherals.insert(PeripheralNumber(PeripheralId::chroma_81));
      m_features.insert(static_cast<int32_t>(PeripheralFeature::colour_board));
    } else if (value != "None") {
      Log(1, "Ignoring unsupported colour card: " + TokenText(value));
    }
    return Status::ok;
  }
  if (token == "CHROMA_MODE") {
    if (const Status s = RequireValue(token, value); s != Status::ok) return s;
    m_chromaMode = ParseByteValue(token, value);
    return Status::ok;
  }
  if (token == "COLOUR_ENABLED") {
    if (const Status s = RequireValue(token, value); s != Status::ok) return s;
    m_colourEnabled = ParseByteValue(token, value) != 0;
    return Status::ok;
  }
  if (const auto item = ReadMemoryItem(m_colourMemory, token)) return *item;
  Log(1, "Ignoring " + TokenText(CurrentSectionName()) + " token " + TokenText(token));
  return Status::ok;
}

Status SnapshotZ81::ReadCharGenCard(std::string_view token) {
  std::string_view value;
  if (token == "TYPE") {
    if (const Status s = RequireValue(token, value); s != Status::ok) return s;
    if (value == "Quicksilva") {
      m_peripherals.insert(PeripheralNumber(PeripheralId::chroma_81));
      m_features.insert(static_cast<int32_t>(PeripheralFeature::character_generator));
    } else if (value != "None" && value != "Sinclair") {
      // "None" and "Sinclair" need no extra hardware, so they pass without a message.
      Log(1, "Ignoring unsupported character generator card: " + TokenText(value));
    }
    return Status::ok;
  }
  if (token == "ENABLED") {
    if (const Status s = RequireValue(token, value); s != Status::ok) return s;
    m_charGenEnabled = ParseByteValue(token, value) != 0;
    return Status::ok;
  }
  if (const auto item = ReadMemoryItem(m_characterMemory, token)) return *item;
  Log(1, "Ignoring " + TokenText(CurrentSectionName()) + " token " + TokenText(token));
  return Status::ok;
}

uint32_t SnapshotZ81::ReadRamPack() const {
  if (!m_ramPack) return 16384;
  std::string word(*m_ramPack);
  // Lets "None" match "NONE" and "16k" match "16K". The cast to unsigned char is needed because
  // toupper is undefined for negative values other than EOF.
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (word == "NONE") return 1024;
  if (word == "32K") return 32768;
  if (word == "48K") return 49152;
  // Any whole number of K the machine can hold, 1 to 16, as the writer
  // writes it (no leading zero).
  if (word.size() >= 2 && word.size() <= 3 && word.back() == 'K' && word.front() != '0') {
    uint32_t k = 0;
    bool digits = true;
    // Stops before the final K: "16K" gives 1, then 1 * 10 + 6 = 16, and so 16384 bytes. "17K"
    // fails the range test below and falls back to 16K with the warning.
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
      // A character that is no digit makes k meaningless, but the flag keeps it from being used.
      if (word[i] < '0' || word[i] > '9') digits = false;
      k = k * 10 + static_cast<uint32_t>(word[i] - '0');
    }
    if (digits && k >= 1 && k <= 16) return k * 1024;
  }
  Log(1, "Unrecognised RAM_PACK setting of: \"" + TokenText(*m_ramPack) + "\". Will assume 16K.");
  return 16384;
}

// ---- Building the machine -----------------------------------------------------------

Status SnapshotZ81::Decode() {
  m_model = Model::none;
  m_seen.clear();
  m_registers.clear();
  m_peripherals.clear();
  m_features.clear();

  const Status parsed = ParseTags();
  if (parsed != Status::ok) return parsed;
  // Contents without a start address cannot be placed. Testing here refuses the file before Parse
  // creates a machine.
  if (!m_memory.empty() && !m_firstAddress) {
    Log(2, "No memory contents were loaded due to a missing [MEMORY] range start");
    return Status::malformed;
  }
  const Model model = m_model == Model::none ? Model::zx81 : m_model;
  // Only asks whether the model can be created; the machine itself is made in Parse, so a failed
  // Decode builds none.
  if (!CanCreateMachine(model)) {
    Log(2, "Unable to create the " + ModelToString(model) + " machine");
    return Status::error_creating_machine;
  }
  return Status::ok;
}

Status SnapshotZ81::Parse() {
  const Model model = m_model == Model::none ? Model::zx81 : m_model;
  if (!CreateMachine(model)) {
    Log(2, "Unable to create the " + ModelToString(model) + " machine");
    return Status::error_creating_machine;
  }
  Machine* machine = GetMachine();
  machine->SetRAMSize(ReadRamPack());

  // The boards have to be attached before ApplyChroma, which finds the Chroma through the machine.
  // A board that cannot be attached is logged and the load goes on without it.
  for (int32_t id : m_peripherals) {
    if (!AttachPeripheral(static_cast<PeripheralId>(id), 0)) {
      Log(2, "Unable to attach " + PeripheralName(static_cast<PeripheralId>(id)));
    }
  }

  Log(0,
      std::to_string(m_memory.size()) + " bytes of memory were unpacked from the [MEMORY] section");
  if (m_firstAddress && m_lastAddress) {
    // Both ends count, hence the 1: 4000 to 7FFF is 32767 - 16384 + 1 = 16384 bytes. Computed in
    // 32 bits because the full range, 65536, does not fit in 16. The result is only logged; the
    // bytes unpacked decide how much is copied.
    const int32_t expected =
        static_cast<int32_t>(*m_lastAddress) - static_cast<int32_t>(*m_firstAddress) + 1;
    Log(0, std::to_string(expected) + " bytes were expected.");
  }
  if (!m_memory.empty()) {
    if (!m_firstAddress) {
      Log(2, "No memory contents were loaded due to a missing [MEMORY] range start");
      return Status::malformed;
    }
    Log(0, "Copying " + std::to_string(m_memory.size()) + " bytes of memory to " +
               utils::HexWord(*m_firstAddress));
    machine->Memory().PokeBytes(memview(m_memory), *m_firstAddress);
  }

  ApplyRegisters();

  // The display state is set through an interface that the general Machine does not offer, so the
  // cast asks the object at run time whether it has it.
  auto* state = dynamic_cast<Z81MachineState*>(machine);
  if (state == nullptr) {
    Log(2, "Unable to cast the machine to a ZX81");
    return Status::unexpected;
  }
  // Passed as optionals, so a setting the file did not give arrives as empty rather than as false
  // or 0.
  state->ApplyZ81DisplayState(m_vsync, m_nmiGenerator, m_lineCounter);

  ApplyChroma();

  if (m_zxPrinter && *m_zxPrinter) {
    // Nothing changes when the model refuses it or one is attached already.
    machine->SetPeripheralAttached(PeripheralNumber(PeripheralId::zx_printer), true);
  }
  return Status::ok;
}

void SnapshotZ81::ApplyRegisters() {
  velvz80::Z80& z = GetZ80();
  // Only registers the file named are in the map, so the others keep the values the new machine
  // gave them. The map runs in order of id, not in the order of the file.
  for (const auto& [id, value] : m_registers) {
    // For the cases that set eight bits or less; the register pairs use the full value.
    const uint8_t low = static_cast<uint8_t>(value);
    switch (id) {
      case 0:
        z.PC = value;
        break;
      case 1:
        z.SP = value;
        break;
      case 2:
        z.AF.W = value;
        break;
      case 3:
        z.BC.W = value;
        break;
      case 4:
        z.DE.W = value;
        break;
      case 5:
        z.HL.W = value;
        break;
      case 6:
        z.AF_.W = value;
        break;
      case 7:
        z.BC_.W = value;
        break;
      case 8:
        z.DE_.W = value;
        break;
      case 9:
        z.HL_.W = value;
        break;
      case 10:
        z.IX.W = value;
        break;
      case 11:
        z.IY.W = value;
        break;
      case 12:
        z.I = low;
        break;
      case 13:
        z.SetR(low);
        break;
      case 14:
        // The Z80 has interrupt modes 0, 1 and 2 only; another number leaves the mode as it was.
        if (low <= 2) z.InterruptMode = low;
        break;
      case 15:
        z.WZ = value;
        break;
      case 17:
        z.LastInstructionSetFlags = value != 0;
        break;
      case 18:
        // The flip-flops take 0 or 1; a larger number is ignored here and for IFF2 rather than
        // counted as set.
        if (low <= 1) z.IFF1 = low;
        break;
      case 19:
        if (low <= 1) z.IFF2 = low;
        break;
      case 20:
        z.Halted = value != 0;
        break;
      case 21:
        z.PostEI = value != 0;
        break;
      case 22:
        // The WAIT line is active low, so a nonzero value, meaning the processor is being held,
        // pulls it low.
        z.WaitLine = value != 0 ? LineState::low : LineState::high;
        break;
      default:
        break;
    }
  }
}

void SnapshotZ81::ApplyChroma() {
  Machine* machine = GetMachine();
  // Present when the colour or the character generator section asked for the board and attaching
  // it worked.
  Chroma81* chroma = GetChroma81(*machine);
  // Without the board its settings have nowhere to go.
  if (chroma == nullptr) return;
  // The board always offers both of its features, switchable, so the
  // features the file names need no further setting up.
  if (!m_colourMemory.empty() && chroma->SetRAM(m_colourMemory) != Status::ok) {
    Log(1,
        "Unable to set Chroma's colour RAM (" + std::to_string(m_colourMemory.size()) + " bytes)");
  }
  // An empty image means the file had none and is skipped, leaving the board's RAM alone. As with
  // the colour RAM, a refused image costs a warning and not the load.
  if (!m_characterMemory.empty() && chroma->SetRAMBlock1K(m_characterMemory) != Status::ok) {
    Log(1, "Unable to set Chroma's character generator RAM (" +
               std::to_string(m_characterMemory.size()) + " bytes)");
  }
  // Tests whether the file gave the setting, not its value: an explicit 0 switches the feature
  // off, and no setting leaves it as the board has it.
  if (m_colourEnabled) chroma->SetFeatureState(PeripheralFeature::colour_board, *m_colourEnabled);
  if (m_charGenEnabled) {
    chroma->SetFeatureState(PeripheralFeature::character_generator, *m_charGenEnabled);
  }
  if (m_chromaMode) {
    // The mode goes in through the board's control port, the same entry a port write uses, instead
    // of being set as a field.
    chroma->Write(ChromaBoard::kControlPort, *m_chromaMode);
  }
}

// Ties the reader and the writer to the format and limits saving to the two models. constinit
// makes the compiler reject an initialiser that would have to run at start-up, so other static
// initialisers can rely on the entry.
constinit const SnapshotCodec kSnapshotCodecZ81{
    ReadAs<SnapshotZ81>, WriteAs<SnapshotWriterZ81>, SavedModels({Model::zx80, Model::zx81})};
