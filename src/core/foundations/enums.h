#pragma once

// Small value types shared across the emulator: machine models, ROM and RAM
// page kinds, emulated joysticks, controller profile entries and message
// styles, with their texts. The conversions never fail: a value outside an
// enumeration gives a fixed fallback text.

#include <cstdint>
#include <string>
#include <vector>

struct memview;

// The model number used everywhere a machine is chosen.
enum class Model : int32_t {
  spectrum_16k = 0,
  spectrum_48k = 1,
  spectrum_128k = 2,
  spectrum_plus2 = 3,
  spectrum_plus2A = 4,
  spectrum_plus3 = 5,
  zx80 = 6,
  zx81 = 7,
  ace = 8,
  none = 9,
};
// The real models, numbered 0 to kModelCount - 1.
inline constexpr int32_t kModelCount = static_cast<int32_t>(Model::none);
// Model::none as the number the settings and the windows keep a model in.
inline constexpr int32_t kNoModel = static_cast<int32_t>(Model::none);

// The kind of a ROM image; 255 means no ROM (in filters: any ROM).
enum class ROMType : uint8_t {
  zx_48k = 0,
  zx_128k_0 = 1,
  zx_128k_1 = 2,
  zx_plus2_0 = 3,
  zx_plus2_1 = 4,
  zx_if1 = 5,
  zx_if2 = 6,
  zx80 = 7,
  zx81 = 8,
  zx_plus3_0 = 9,
  zx_plus3_1 = 10,
  zx_plus3_2 = 11,
  zx_plus3_3 = 12,
  ace = 13,
  currah_uspeech = 14,
  currah_usource = 15,
  mf1 = 16,
  mf128 = 17,
  mf3 = 18,
  specmate = 19,
  snapshot = 20,
  any = 255,
};

// Number of real ROM kinds (0 to 20).
inline constexpr int kROMTypeCount = 21;

// A RAM page of the 128K-style paging plus two extra memories; 255 means no
// RAM page (in filters: any page).
enum class RAMPage : uint8_t {
  page_0 = 0,
  page_1 = 1,
  page_2 = 2,
  page_3 = 3,
  page_4 = 4,
  page_5 = 5,
  page_6 = 6,
  page_7 = 7,
  page_mf = 8,
  page_chroma = 9,
  any = 255,
};

// Number of real RAM page kinds (0 to 9).
inline constexpr int kRAMPageCount = 10;

// A set of peripheral ids (PeripheralId, core/machine/peripheral.h), bit n
// for id n: a machine's attached peripherals, and the sets stored for each
// model and each customised snapshot.
using PeripheralSet = uint64_t;

// What a controller is mapped to in the emulated machine.
enum class EmulatedJoystick : uint32_t {
  none = 0,
  native_cursor_keys = 1,
  cursor = 2,
  sinclair_if2_port_1 = 3,
  sinclair_if2_port_2 = 4,
  kempston = 5,
  fuller = 6,
  boldfield = 7,
  comcon = 8,
  kempston_55 = 9,
  mikrogen_analogue = 10,
  mikrogen_digital = 11,
  zebra = 12,
};

// Which physical input a controller profile entry describes.
enum class ControllerType : int32_t {
  keyboard = 0,
  controller_1 = 1,
  controller_2 = 2,
};

// The kind of a message; the same numbers are the severities of log lines
// (0 notice, 1 warning, 2 failure) and the kinds of assembler messages.
enum class MessageStyle : int32_t {
  info = 0,
  warning = 1,
  error = 2,
  success = 3,
};

// A message queued for the user: its text (UTF-8), style and display time in
// seconds (0 meaning the front end's default).
struct MessageForUser {
  std::string text;
  MessageStyle style = MessageStyle::info;
  uint32_t seconds = 0;
};

// "ZX Spectrum 48k" and so on; Model::none gives "<none>", other values
// "<unknown Model>".
std::string ModelToString(Model model);
// "48k", "+2A" and so on; Model::none gives "<none>", other values
// "<unknown Model>".
std::string ModelToShortName(Model model);
// The model whose accepted name equals the given one ignoring letter case
// (short names, then long names, then symbol names); Model::none otherwise.
Model ModelFromName(memview name);
// Nine lines "<short name> = <display name>", one per model 0 to 8.
std::vector<std::string> GetModelNameList();
// The nine short names followed by the nine long names.
std::vector<std::string> GetAllModelNames();

std::string ROMTypeToString(ROMType rom);
std::string ROMTypeToShortString(ROMType rom);
std::string RAMPageToString(RAMPage page);
std::string RAMPageToShortString(RAMPage page);

std::string EmulatedJoystickToString(EmulatedJoystick joystick);
std::string ControllerTypeToString(ControllerType type);
