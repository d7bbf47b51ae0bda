/*
 * Gives the application's settings their default values and carries out the changes that must be
 * tracked. Simple fields are filled from the key table, while lists, customisations and snippets
 * have code of their own. Most setters compare before they write and raise a modified flag only on
 * a real change, so code that alters these containers directly has to raise the flag itself. One
 * shared instance holds the live settings, and a second, constant one keeps the defaults.
 */
#include "core/database/config.h"

#include "core/database/config_keys.h"

#include <algorithm>
#include <cctype>
#include <type_traits>

// The built-in customisations name two input recordings by the SHA-1 digest of
// their bytes. The recordings themselves are not part of this source tree;
// these are the values the entries carry.
const char* const kJunglefeverRzxSha1 = "0000000000000000000000000000000000000001";
const char* const kChuckieRzxSha1 = "0000000000000000000000000000000000000002";

// Replaces the whole entry and marks it modified, even when the new settings equal the old ones.
void MemoryTabList::Set(int32_t tab, MemoryTabSettings settings) {
  settings.modified = 1;
  tabs[tab] = std::move(settings);
}

// Creates the tab when it is absent and marks only a new one. A caller that changes an existing
// tab through the reference has to set its modified mark.
MemoryTabSettings& MemoryTabList::Entry(int32_t tab) {
  auto [it, added] = tabs.try_emplace(tab);
  if (added) it->second.modified = 1;
  return it->second;
}

void MemoryTabList::Remove(int32_t tab) {
  // The removed entry takes its own mark with it, so the list's flag has to record the removal.
  if (tabs.erase(tab) != 0) modified = true;
}

void MemoryTabList::Clear() {
  if (!tabs.empty()) modified = true;
  tabs.clear();
}

// Checks both levels: the list's flag tells of removed tabs, the entries' marks of added or
// changed ones.
bool MemoryTabList::AnyModified() const {
  if (modified) return true;
  return std::any_of(tabs.begin(), tabs.end(), [](const auto& t) { return t.second.modified != 0; });
}

// True on the first call and false afterwards, until SetDefaultSnippets empties the set and the
// answer becomes true again.
bool SnippetTable::MarkMenuBuilt() { return menus_built.insert(0).second; }

Config& Config::Get() {
  static Config instance;  // one-time construction is thread-safe
  return instance;
}

// A separate object from the one Get returns, so changes to the live settings never reach it.
const Config& Config::Defaults() {
  static const Config defaults;
  return defaults;
}

// A new object starts with several modified flags already raised, because SetDefaults raises them.
Config::Config() {
  for (auto& w : windows) w.Reset();
  SetDefaults();
}

// Each key pairs a pointer to a member with a default, both held in variants. The outer visit
// settles the type of the field, the inner one the type of the default.
void Config::SetKeyDefaults() {
  for (const ConfigKey& key : GetConfigKeys()) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(this->*member)>;
          std::visit(
              [&](auto def) {
                using D = decltype(def);
                // The branches are chosen at compile time because the visits instantiate every
                // pairing, including ones that could not compile, such as a cast from text to int.
                // A pairing that fits neither branch leaves the field as it is, so a key's default
                // has to suit its field.
                if constexpr (std::is_same_v<D, const char*>) {
                  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::filesystem::path>)
                    this->*member = T(def);
                } else if constexpr (std::is_arithmetic_v<T>) {
                  this->*member = static_cast<T>(def);
                }
              },
              key.default_value);
        },
        key.field);
  }
}

// The pointer refers to a member of this object and is not owned by the caller. A number that is
// not a recent list gives nullptr.
RecentList* Config::RecentListOfType(int32_t rec_type) {
  switch (rec_type) {
    case recent_type::kSnapshot: return &recent_snapshots;
    case recent_type::kScript: return &recent_scripts;
    case recent_type::kMicrodrive: return &recent_microdrives;
    case recent_type::kPoke: return &recent_pokes;
    case recent_type::kPrinterRoll: return &recent_printer_rolls;
    case recent_type::kDisk: return &recent_disks;
    case recent_type::kTape: return &recent_tapes;
    case recent_type::kAssemblerSource: return &recent_sources;
    case recent_type::kLibraryFolder: return &recent_library_folders;
    case recent_type::kScreenshot: return &recent_screenshots;
    default: return nullptr;
  }
}

HistoryList* Config::HistoryOfType(int32_t rec_type) {
  switch (rec_type) {
    case recent_type::kGoToAddressHistory: return &history_goto_address;
    case recent_type::kKeyAssistZX80: return &history_keys_zx80;
    case recent_type::kKeyAssistZX81: return &history_keys_zx81;
    case recent_type::kKeyAssist48K: return &history_keys_48k;
    case recent_type::kKeyAssist128K: return &history_keys_128k;
    case recent_type::kKeyAssistAce: return &history_keys_ace;
    case recent_type::kScriptBarHistory: return &history_script_bar;
    default: return nullptr;
  }
}

void Config::SetDefaultCustomisations() {
  snapshot_customisations.clear();
  for (const char* name : {"Junglefever.rzx", "Chuckie.rzx"}) {
    SnapshotCustomisation c;
    // The first letter picks the digest, so any further name not starting with "J" would get the
    // second one.
    c.uuid = (name[0] == 'J') ? kJunglefeverRzxSha1 : kChuckieRzxSha1;
    c.display_name = name;
    c.model = Model::spectrum_48k;
    c.peripherals = PeripheralSet{1} << 3;  // the Fuller Orator
    snapshot_customisations.push_back(std::move(c));
  }
  snapshot_customisations_modified = true;
}

void Config::SetDefaults() {
  SetKeyDefaults();

  model_peripherals.clear();
  model_peripherals_modified = true;

  SetDefaultCustomisations();

  // Each number is offered to both lookups, and a nullptr from one of them just means that the
  // type is not its own.
  for (int32_t t = 1; t <= 17; ++t) {
    if (RecentList* r = RecentListOfType(t)) r->Clear();
    if (HistoryList* h = HistoryOfType(t); h && !h->Empty()) h->modified = true;
  }

  memory_tabs.Clear();

  // An empty list stays unmarked, since clearing it changes nothing; the shown messages below
  // follow the same rule.
  if (!watches.expressions.empty()) {
    watches.expressions.clear();
    watches.modified = true;
  }

  for (auto& slot : rom_slots) slot.Reset();
  for (auto& w : windows) w.Reset();

  SetDefaultSnippets(snippets);
  // Snippet slots are filled from number 1 up, so 0 matches none of them.
  AutorunSnippetNum = 0;
  LastSnippetViewed = 0;

  if (!messages_shown.empty()) {
    messages_shown.clear();
    messages_shown_modified = true;
  }
}

void Config::SetDefaultSnippets(SnippetTable& table) {
  static constexpr std::size_t kBuiltInSnippets = 8;
  // Names and texts are paired by position. The array size rejects too many entries, but a missing
  // one would be a null pointer, which a std::string cannot be assigned from.
  static const char* const kNames[kBuiltInSnippets] = {
      "Select A Random Game From The Library",
      "Fill Screen With 255s",
      "Select Spectrum 48K",
      "Print Address And r/w Value (Breakpoints)",
      "Toggle Hex / Decimal Display",
      "Inline Assembler Demo",
      "Reduce Emulation Speed",
      "Increase Emulation Speed",
  };
  // Neighbouring literals join into one text, so only the commas separate the snippets; a lost
  // comma would merge two and shift the rest. The assembler demo loops while h is below b (0x5B),
  // which covers 0x5800 to 0x5AFF, 768 bytes.
  static const char* const kTexts[kBuiltInSnippets] = {
      "-- Select a random game from the library configured in Options->Library\n"
      "velv.load_from_library()\n",

      "-- Fill screen with 255s. Sometimes useful when working out how sprites are being drawn and erased.\n"
      "for i=16384,16384+6143 do\n"
      "  velv.poke(i,255)\n"
      "end",

      "-- Switch to the Spectrum 48K\n"
      "velv.create_machine(\"48k\")\n",

      "-- Prints the current PC, and the memory or port address and the value read or written\n"
      "-- for the condition that made the breakpoint hit.\n"
      "-- velv.eval gives the values of the Z80 registers and of the debugger's internals.\n"
      "-- Outside the debugger the PC is current, while \"@addr\" and \"@rw\" keep the values of the previous breakpoint hit (or 0s).\n"
      "-- velv.eval answers in hexadecimal when the debugger shows hexadecimal values.\n"
      "-- print() output goes to the message window.\n"
      "print(\"PC:\"..velv.eval(\"pc\")..\", mem/port address:\"..velv.eval(\"@addr\")..\", R/W value:\"..velv.eval(\"@rw\"))",

      "-- Toggles the global show hex / decimal numbers setting\n"
      "velv.dbg_show_hex(not velv.dbg_get_show_hex())\n",

      "local result = velv.assemble(\n[[\n\tORG 32768\nStart:\n\tld\thl,$5800\n\tld\tbc,$5b80\n.loop\n"
      "\tld\ta,(hl)\n\txor\tc\n\tld\t(hl),a\n\tinc\thl\n\tinc\tc\n\tld\ta,h\n\tcp\tb\n\tjr\tc,.loop\n\tret\n]])\n\n"
      "-- If it assembled OK, execute it\nif result == velv.status.ok then\n"
      "\tvelv.keyboard_assist(\"RAND. USR 32768\")\nend\n",

      "velv.set_speed(velv.get_speed() - 10)\n"
      "velv.add_message_for_user(\"- speed set to \"..velv.get_speed(), velv.msg_type.info, 1)\n",

      "velv.set_speed(velv.get_speed() + 10)\n"
      "velv.add_message_for_user(\"+ speed set to \"..velv.get_speed(), velv.msg_type.info, 1)\n",
  };
  for (int n = 1; n <= static_cast<int>(kSnippetCount); ++n) {
    Snippet& s = table.Slot(n);
    // The assignment discards the slot's old code before the built-in text is appended. Slots
    // after the eighth keep just this heading line.
    s.code = "-- Snippet " + std::to_string(n) + "\n";
    if (n <= static_cast<int>(kBuiltInSnippets)) {
      s.name = kNames[n - 1];
      s.code += kTexts[n - 1];
    } else {
      s.name = "<Empty>";
    }
  }
  table.modified = true;
  // Lets MarkMenuBuilt report true once more, now that the names have changed.
  table.menus_built.clear();
}

void Config::MarkMessageShown(uint32_t id) {
  // The insertion fails for an id already present, so repeated messages do not raise the flag.
  if (messages_shown.insert(id).second) messages_shown_modified = true;
}

// Merges the choice into the stored map: models it does not mention keep their sets, and a set of
// 0 removes the model's entry. Passing a set equal to the stored one, or 0 for a model without an
// entry, changes nothing and raises no flag.
void Config::SetModelPeripherals(const std::map<Model, PeripheralSet>& choice) {
  for (const auto& [model, set] : choice) {
    auto it = model_peripherals.find(model);
    if (set != 0) {
      if (it == model_peripherals.end() || it->second != set) {
        model_peripherals[model] = set;
        model_peripherals_modified = true;
      }
    } else if (it != model_peripherals.end()) {
      model_peripherals.erase(it);
      model_peripherals_modified = true;
    }
  }
}

// Stores the set as given, so 0 stays as an entry here, where SetModelPeripherals would erase it.
void Config::SetModelPeripheral(Model model, PeripheralSet set) {
  auto [it, inserted] = model_peripherals.try_emplace(model, set);
  if (!inserted && it->second != set) {
    it->second = set;
    model_peripherals_modified = true;
  } else if (inserted) {
    model_peripherals_modified = true;
  }
}

// The uuid is the key. A known one is overwritten in place, which keeps its position in the list,
// and a new one goes to the end.
void Config::SetSnapshotCustomisation(const SnapshotCustomisation& c) {
  auto it = std::find_if(snapshot_customisations.begin(), snapshot_customisations.end(),
                         [&](const SnapshotCustomisation& s) { return s.uuid == c.uuid; });
  if (it == snapshot_customisations.end()) {
    snapshot_customisations.push_back(c);
    snapshot_customisations_modified = true;
  } else if (!(*it == c)) {
    *it = c;
    snapshot_customisations_modified = true;
  }
}

// Compares byte by byte, so both texts need the same length, and two empty ones are equal.
bool utils::EqualsNoCase(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts are needed because toupper is undefined for negative values, which a plain char
    // above 0x7F may have.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}
