#pragma once

// Names and texts of TZX archive-information identifiers and hardware
// entries, shared by the TZX reader, block descriptions and tape writers.

#include <cstdint>
#include <string>
#include <vector>

#include "core/tape/cassette_block.h"

// "Title", "Publisher" ... "Comment" (255); any other identifier gives
// "<Unknown info type #N>".
std::string TZXArchiveInfoTypeName(uint8_t id);
// The ten names of identifiers 0 to 8 and 255, in that order.
const std::vector<std::string>& GetTZXArchiveInfoTypeNames();
// The type in decimal, with " (name)" for types 0 to 16.
std::string TZXHardwareTypeText(uint8_t hardwareType);
// The identifier in decimal, with " (name)" for computers and joysticks.
std::string TZXHardwareIdText(const CassetteBlock::HardwareEntry& entry);
// "type T, id I compatibility".
std::string TZXHardwareInfoText(const CassetteBlock::HardwareEntry& entry);
