// A breakpoint record: its description, its checks and its stored row.

#include "core/machine/breakpoint.h"

#include <string>

#include "core/database/config.h"
#include "core/database/settings_records.h"
#include "core/foundations/velvy_log.h"

// Replaces whatever out held, so b must not own the string passed as out. Id 3 with text "loop",
// condition "A=3" and values "A=3,HL=16384" gives "Breakpoint #3 [loop] hit. A=3 (A=3,HL=16384)".
// The values are left out when there is no condition.
void Breakpoint::Describe(const Breakpoint& b, std::string& out) {
  out = "Breakpoint #" + std::to_string(b.id);
  if (!b.text.empty()) out += " [" + b.text + "] hit";
  if (b.oneShot) out += " (one-shot)";
  if (!b.condition.empty()) {
    out += ". " + b.condition;
    if (!b.conditionValues.empty()) out += " (" + b.conditionValues + ")";
  }
  if (b.snippet != 0) out += ". Snippet #" + std::to_string(b.snippet);
}

// The header repeats the snippet limit as a plain number; a change of kSnippetCount alone stops
// the build here.
static_assert(Breakpoint::kMaxSnippet == kSnippetCount, "a breakpoint names any user snippet");

bool Breakpoint::Validate() const {
  constexpr uint8_t kLastRAMPage = kRAMPageCount - 1;
  constexpr uint8_t kLastROM = kROMTypeCount - 1;
  const uint8_t ram = static_cast<uint8_t>(ramPage);
  const uint8_t romType = static_cast<uint8_t>(rom);
  bool valid = true;
  auto fail = [&valid](const std::string& text) {
    VelvyLog::Get().Log(1, "[BRKP] " + text);
    valid = false;
  };
  // One known bit is enough: unknown bits beside it do not fail the check.
  if ((type & kKnownTypes) == 0) fail("Breakpoint type is invalid: " + std::to_string(type));
  if (hitMode < 0 || hitMode > kMaxHitMode) {
    fail("Breakpoint hitCountMode is invalid: " + std::to_string(hitMode));
  }
  if (snippet > kMaxSnippet) fail("Breakpoint snippet number is invalid: " + std::to_string(snippet));
  // The "any" value, 255, lies above the last page, so it has to be let through before the range
  // test.
  if (ramPage != RAMPage::any && ram > kLastRAMPage) fail("Breakpoint RAM page is invalid: " + std::to_string(ram));
  if (rom != ROMType::any && romType > kLastROM) {
    fail("Breakpoint ROM number is invalid: " + std::to_string(romType));
  }
  return valid;
}

// Only what the row stores is copied. The traces of the last hit, the BREAK locus, snippetArmed,
// showMessage, pauseOnHit and hitEvent are dropped, and come back from FromRecord as their
// defaults. notSaved is merely carried along; it filters nothing here.
BreakpointRecord Breakpoint::ToRecord() const {
  BreakpointRecord r;
  r.id = id;
  r.type = type;
  r.address = address;
  r.mask = mask;
  r.rom = static_cast<uint8_t>(rom);
  r.ram = static_cast<uint8_t>(ramPage);
  r.enabled = enabled;
  r.one_shot = oneShot;
  r.hidden = hidden;
  r.not_saved = notSaved;
  r.condition = condition;
  r.hit_mode = hitMode;
  r.hit_count = hitCount;
  r.hit_param = hitParameter;
  r.text = text;
  r.snippet = snippet;
  return r;
}

// The casts accept whatever number the row holds: a RAM page of 12 passes through here, and it is
// Validate that refuses it.
Breakpoint Breakpoint::FromRecord(const BreakpointRecord& r) {
  Breakpoint b;
  b.id = r.id;
  b.type = r.type;
  b.address = r.address;
  b.mask = r.mask;
  b.rom = static_cast<ROMType>(r.rom);
  b.ramPage = static_cast<RAMPage>(r.ram);
  b.enabled = r.enabled;
  b.oneShot = r.one_shot;
  b.hidden = r.hidden;
  b.notSaved = r.not_saved;
  b.condition = r.condition;
  b.hitMode = r.hit_mode;
  b.hitCount = r.hit_count;
  b.hitParameter = r.hit_param;
  b.text = r.text;
  b.snippet = r.snippet;
  return b;
}
