// The Interface 1's part of a snapshot: the units and the cartridges they
// hold, kept by the cartridges' file names.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"
#include "core/storage/interface1.h"

namespace {

constexpr const char* kIf1Tag = "[IF1 ] ";

// Writes the low 16 bits of the value, low byte first, so 0x1234 becomes 34 12 and Get16 reads it
// back. Higher bits are dropped, so a value that may be larger has to be limited by the caller, as
// Encode does with the path length.
void PutCartridge16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The layout: units, flags (bit 0 custom ROM), cartridge count, then per
// cartridge: unit, motor, head sector (16 bits), preamble wait (16 bits),
// path length (16 bits) and the path.
constexpr std::size_t kFixed = 3;
constexpr std::size_t kPerCartridge = 8;

// Compares the last four characters in lower case, so "GAME.MDR" passes. The length test comes
// first because size() - 4 would wrap around for a shorter text.
bool EndsWithMDR(const std::string& text) {
  if (text.size() < 4) return false;
  std::string tail = text.substr(text.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".mdr";
}

}  // namespace

std::vector<uint8_t> Interface1SnapshotState::Encode() const {
  std::vector<uint8_t> out;
  // Saturates at 255 instead of wrapping, since 256 units would otherwise be stored as 0.
  out.push_back(static_cast<uint8_t>(std::min<uint32_t>(units, 255)));
  out.push_back(customROM ? 1 : 0);
  // The same limited count goes into the count byte and bounds the loop, so Decode finds exactly
  // as many records as the block announces.
  const std::size_t count = std::min<std::size_t>(cartridges.size(), 255);
  out.push_back(static_cast<uint8_t>(count));
  for (std::size_t k = 0; k < count; ++k) {
    const Cartridge& c = cartridges[k];
    // The limited length is used for both the length field and the copied characters; if they
    // differed, Decode would lose its place in the records that follow.
    const std::size_t length = std::min<std::size_t>(c.path.size(), 65535);
    out.push_back(c.unit);
    out.push_back(c.motorOn ? 1 : 0);
    PutCartridge16(out, c.headSector);
    PutCartridge16(out, c.preambleWait);
    PutCartridge16(out, static_cast<uint32_t>(length));
    out.insert(out.end(), c.path.begin(), c.path.begin() + static_cast<long>(length));
  }
  return out;
}

// Fills a local state and moves it into this object only after the whole block has been checked,
// so a refused block leaves the object as it was.
bool Interface1SnapshotState::Decode(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kFixed) return false;
  Interface1SnapshotState state;
  state.units = bytes[0];
  state.customROM = (bytes[1] & 1) != 0;
  std::size_t at = kFixed;
  for (uint8_t k = 0; k < bytes[2]; ++k) {
    // The offset never passes the end of the block, so the subtraction cannot wrap. The path
    // length below is tested against the remaining bytes in the same way.
    if (bytes.size() - at < kPerCartridge) return false;
    const uint8_t* p = bytes.data() + at;
    Cartridge c;
    c.unit = p[0];
    c.motorOn = p[1] != 0;
    c.headSector = Get16(p + 2);
    c.preambleWait = Get16(p + 4);
    const std::size_t length = Get16(p + 6);
    at += kPerCartridge;
    if (bytes.size() - at < length) return false;
    c.path.assign(bytes.begin() + static_cast<long>(at),
                  bytes.begin() + static_cast<long>(at + length));
    at += length;
    state.cartridges.push_back(std::move(c));
  }
  // The records must use up the block exactly: one cartridge with a 5-character path takes 3 + 8 +
  // 5 = 16 bytes, and a block of 17 is refused.
  if (at != bytes.size()) return false;
  *this = std::move(state);
  return true;
}

bool Interface1::SaveSnapshotBlock(std::vector<uint8_t>& block) const {
  Interface1SnapshotState state;
  state.units = GetMicrodriveCount();
  state.customROM = m_rom.custom;
  for (uint32_t n = 1; n <= state.units; ++n) {
    const Microdrive* unit = GetUnit(n);
    // Empty units are skipped, so each record carries its own unit number instead of relying on
    // its position.
    if (unit == nullptr || !unit->m_cartridgePresent || !unit->m_source) continue;
    Interface1SnapshotState::Cartridge c;
    c.unit = static_cast<uint8_t>(n);
    c.motorOn = unit->m_motorOn;
    c.headSector = static_cast<uint16_t>(unit->m_sector);
    if (unit->IsRunning() && unit->m_awaitingPreamble) {
      // Stores how many of the 12 preamble bytes are still to come: after 5 bytes the wait is 7.
      // The minimum keeps the unsigned subtraction from wrapping.
      c.preambleWait = static_cast<uint16_t>(12 - std::min<uint32_t>(unit->m_preambleCount, 12));
    }
    c.path = unit->m_source->GetDisplayPath();
    // Loading finds a cartridge by its path alone, so one without a path is left out of the block.
    if (c.path.empty()) continue;
    state.cartridges.push_back(std::move(c));
  }
  block = state.Encode();
  return true;
}

bool Interface1::LoadSnapshotBlock(const std::vector<uint8_t>& block) {
  Interface1SnapshotState state;
  if (!state.Decode(block)) return false;
  MachineContext& context = m_machine.GetContext();
  auto report = [&](int32_t severity, const std::string& text) {
    context.CollectLoadMessage(text);
    VelvyLog::Get().Log(severity, kIf1Tag + text);
  };
  bool allLoaded = true;
  // One cartridge that fails does not stop the others; the failure is reported and only turns the
  // final result to false.
  for (const Interface1SnapshotState::Cartridge& c : state.cartridges) {
    auto source = std::make_shared<DataSource>(c.path);
    // A cartridge is saved back to its file when it is ejected, so the file
    // a snapshot names must be a cartridge image and nothing else: not a
    // device, a pipe or a file of another kind.
    std::error_code error;
    // The overload with an error code returns false for a missing or unreadable path instead of
    // throwing, so such a file is refused like any other.
    const bool regular = std::filesystem::is_regular_file(source->GetPath(), error);
    Status status = Status::ok;
    if (!EndsWithMDR(c.path) || !regular) {
      report(1, "Refusing the cartridge file " + c.path +
                    ": a snapshot may only name a regular file ending in \".mdr\"");
      status = Status::prohibited;
    } else if (GetUnit(c.unit) == nullptr) {
      status = Status::bad_param;
    } else {
      status = InsertCartridge(c.unit, source, context.IsPreview());
    }
    if (status != Status::ok) {
      report(1, "Unable to load cartridge. Result: " + StatusToString(status));
      allLoaded = false;
    }
  }
  return allLoaded;
}
