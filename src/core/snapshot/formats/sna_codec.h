#pragma once

// The SNA layout without a machine: a 27-byte register header and the RAM,
// and for the 128K a short extension with the program counter, the paging
// port and the remaining banks. There is no signature: the file's length
// alone tells the kind. The 48K file has no PC field; the program counter
// sits on the stack.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/foundations/status.h"
#include "core/snapshot/snapshot_image.h"

namespace sna {
inline constexpr uint32_t kHeaderSize = 27;
inline constexpr uint32_t kBankSize = 16384;
inline constexpr uint32_t kFile48K = 49179;
inline constexpr uint32_t kFile128KShort = 131103;  // paged bank other than 5 and 2
inline constexpr uint32_t kFile128KLong = 147487;   // paged bank 5 or 2
inline constexpr uint32_t kPCOffset = 49179;
inline constexpr uint32_t k7FFDOffset = 49181;
inline constexpr uint32_t kExtraBanksOffset = 49183;
inline constexpr const char* kReaderTag = "[SNAR] ";

// Fills the registers, interrupt state and border of the image from a
// 27-byte register header (the SNX layout shares it).
void DecodeRegisters(const uint8_t* header, SnapshotImage& image);
// Fills a 27-byte register header; SP is stored plus the adjustment, modulo
// 65536.
void EncodeRegisters(const SnapshotImage& image, uint8_t* header, int32_t spAdjustment);

// Decodes a whole file. bad_size for a length that is no SNA file, and
// unsupported_hardware when the listener refuses the model.
Status Decode(const uint8_t* bytes, std::size_t length, SnapshotImage& image,
              SnapshotDecodeListener& listener);

// Encodes an image of a Spectrum without port 1FFD; unsupported otherwise,
// and when a 48K's program counter cannot be pushed onto its stack (then
// `failure` says why).
Status Encode(const SnapshotImage& image, std::vector<uint8_t>& bytes, std::string& failure);
}  // namespace sna
