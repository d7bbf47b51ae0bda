#include "core/snapshot/formats/z80_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace z80format {

namespace {

constexpr uint8_t kED = 0xED;

}  // namespace

Status Decode(const uint8_t* source, std::size_t sourceLength, uint8_t* destination,
              std::size_t destinationLength, std::size_t& consumed, std::size_t& produced) {
  consumed = 0;
  produced = 0;
  while (consumed < sourceLength && produced < destinationLength) {
    const uint8_t b = source[consumed];
    if (b == kED && consumed + 3 < sourceLength && source[consumed + 1] == kED) {
      const std::size_t count = source[consumed + 2];
      if (produced + count > destinationLength) return Status::malformed;
      std::memset(destination + produced, source[consumed + 3], count);
      produced += count;
      consumed += 4;
    } else {
      destination[produced++] = b;
      ++consumed;
    }
  }
  return Status::ok;
}

std::size_t Encode(const uint8_t* page, std::size_t length, uint8_t* scratch,
                   std::size_t scratchSize) {
  std::size_t out = 0;
  uint8_t prev = 0;
  std::size_t pos = 0;
  while (pos < length) {
    const uint8_t d = page[pos];
    std::size_t k = 1;
    // After a lone ED the next byte goes out plain: ED ED would read as a
    // run. The last byte has nothing to run with.
    if (prev != kED && pos + 1 < length) {
      const std::size_t limit = std::min<std::size_t>(255, length - pos);
      while (k < limit && page[pos + k] == d) ++k;
    }
    if (k == 1) {
      if (out + 1 > scratchSize) return 0;
      scratch[out++] = d;
      prev = d;
    } else if (k >= 5 || d == kED) {
      if (out + 4 > scratchSize) return 0;
      scratch[out++] = kED;
      scratch[out++] = kED;
      scratch[out++] = static_cast<uint8_t>(k);
      scratch[out++] = d;
      prev = 0;
    } else {
      if (out + k > scratchSize) return 0;
      std::memset(scratch + out, d, k);
      out += k;
      prev = 0;
    }
    pos += k;
  }
  return out;
}

Model DecideModel(uint8_t hardware, bool version3, bool modelModifier, bool substitutePentagon,
                  bool& attachInterface1, bool& substituted) {
  attachInterface1 = false;
  substituted = false;
  Model model = Model::none;
  switch (hardware) {
    case 0:
      model = Model::spectrum_48k;
      break;
    case 1:
      model = Model::spectrum_48k;
      attachInterface1 = true;
      break;
    case 3:
      model = version3 ? Model::spectrum_48k : Model::spectrum_128k;
      break;
    case 4:
      model = Model::spectrum_128k;
      attachInterface1 = !version3;
      break;
    case 5:
      if (version3) {
        model = Model::spectrum_128k;
        attachInterface1 = true;
      }
      break;
    case 6:
      if (version3) model = Model::spectrum_128k;
      break;
    case 7:
    case 8:
      model = Model::spectrum_plus3;
      break;
    case 9:
      if (substitutePentagon) {
        model = Model::spectrum_128k;
        substituted = true;
      }
      break;
    case 12:
      model = Model::spectrum_plus2;
      break;
    case 13:
      model = Model::spectrum_plus2A;
      break;
    default:
      break;
  }
  if (modelModifier) {
    switch (model) {
      case Model::spectrum_48k: model = Model::spectrum_16k; break;
      case Model::spectrum_128k: model = Model::spectrum_plus2; break;
      case Model::spectrum_plus3: model = Model::spectrum_plus2A; break;
      default: break;
    }
  }
  return model;
}

bool Is128KFamily(Model model) {
  return model == Model::spectrum_128k || model == Model::spectrum_plus2 ||
         model == Model::spectrum_plus2A || model == Model::spectrum_plus3;
}

uint8_t NativeBank(Model model, uint8_t page) {
  if (Is128KFamily(model)) {
    // Pages 3-10 are banks 0-7; the pages above 11 continue the count for
    // larger machines (which this system has none of) and fall outside the
    // RAM, so they are dropped quietly.
    if (page >= 3 && page != 11) return static_cast<uint8_t>(page - 3);
    return 255;
  }
  if (model == Model::spectrum_16k || model == Model::spectrum_48k) {
    switch (page) {
      case 8: return 0;  // 0x4000-0x7FFF
      case 4: return 1;  // 0x8000-0xBFFF
      case 5: return 2;  // 0xC000-0xFFFF
      default: return 255;
    }
  }
  return 255;
}

// The two counters as the format has them: the low one counts down from a
// quarter of the frame less one to 0 and starts again, the high one counts
// the quarters up modulo 4 and reads 3 from the interrupt to the end of the
// first quarter. So T-state 0 is low Q - 1, high 3, and the last T-state of
// the frame low 0, high 2.
uint32_t DecodeTStates(uint16_t low, uint8_t high, uint32_t frameLength) {
  const uint32_t quarter = frameLength / 4;
  if (quarter == 0) return 0;
  const int64_t end = static_cast<int64_t>((((static_cast<uint32_t>(high) + 1) & 3) + 1) * quarter);
  const int64_t value = end - static_cast<int64_t>(low) - 1;
  // A low counter beyond its quarter (which no writer of the format
  // produces) says nothing sensible: the frame starts at the interrupt.
  if (value < 0 || value >= static_cast<int64_t>(frameLength)) return 0;
  return static_cast<uint32_t>(value);
}

void EncodeTStates(uint32_t tstates, uint32_t frameLength, uint16_t& low, uint8_t& high) {
  const uint32_t quarter = frameLength / 4;
  if (quarter == 0) {
    low = 0;
    high = 0;
    return;
  }
  tstates %= frameLength;
  low = static_cast<uint16_t>(quarter - 1 - (tstates % quarter));
  high = static_cast<uint8_t>(((tstates / quarter) + 3) & 3);
}

Status UnpackBlocks(const uint8_t* file, std::size_t fileLength, std::size_t first, Model model,
                    bool verbose, const Reporter& report, const PageSink& sink,
                    std::size_t& dataEnd, ShortBlocks shortBlocks) {
  std::size_t p = first;
  std::size_t remaining = first <= fileLength ? fileLength - first : 0;
  std::vector<uint8_t> page(kPageSize);
  while (remaining >= 3) {
    const uint16_t length = static_cast<uint16_t>(file[p] | (file[p + 1] << 8));
    if (length == 0) break;
    const uint8_t number = file[p + 2];
    const uint8_t bank = NativeBank(model, number);
    const std::string label = bank != 255 ? fmt::format(" (native bank #{})", bank) : "";
    p += 3;
    remaining -= 3;

    std::size_t step = 0;
    if (length == kStoredLength) {
      if (verbose) report(0, fmt::format("Copying Z80 Bank #{}{}, 16384 bytes", number, label), true);
      if (remaining < kPageSize) {
        report(2,
               fmt::format("The block size (16384) for page {} is greater than the remaining "
                           "bytes ({})",
                           number, remaining),
               true);
        return Status::malformed;
      }
      std::memcpy(page.data(), file + p, kPageSize);
      step = kPageSize;
    } else {
      if (verbose) {
        report(0,
               fmt::format("Unpacking Z80 Bank #{}{}, compressed length {}", number, label, length),
               true);
      }
      if (length > remaining) {
        report(2,
               fmt::format("The block size ({}) for page {} is greater than the remaining bytes "
                           "({})",
                           length, number, remaining),
               true);
        return Status::malformed;
      }
      // The block's own length bounds the decoding: running on into the next
      // block's header would read a page that ends in a lone ED as the start
      // of a run.
      std::fill(page.begin(), page.end(), uint8_t{0});
      std::size_t consumed = 0, produced = 0;
      const Status decoded = Decode(file + p, length, page.data(), kPageSize, consumed, produced);
      if (decoded != Status::ok || produced < kPageSize) {
        const std::string problem =
            fmt::format("There was a problem decompressing the RAM for page {}", number);
        if (shortBlocks == ShortBlocks::refuse) {
          report(2, problem, true);
          return Status::malformed;
        }
        report(1, problem, false);
      }
      step = length;
    }

    const bool special = number == 0 || number == 1 || number == 2 || number == 11;
    if (!special && bank == 255) {
      report(2, fmt::format("Unsupported RAM page #{}", number), true);
      return Status::malformed;
    }
    const Status delivered = sink(number, page.data());
    if (delivered != Status::ok) return delivered;
    p += step;
    remaining -= step;
  }
  dataEnd = p;
  return Status::ok;
}

}  // namespace z80format
