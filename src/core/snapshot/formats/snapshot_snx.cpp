/*
 * Reads and writes SNX snapshots: a 43-byte header followed by 48K of RAM packed in copy and fill
 * blocks. Decoding checks the header, unpacks the blocks into one flat buffer, splits that into
 * pages 5, 2 and 0, and then pops the program counter from the stack in that RAM. Encoding runs
 * the other way: it pushes the program counter into a copy of the RAM, flattens the pages and
 * packs them. The reader and writer classes at the end pass these functions to their base classes.
 */
#include "core/snapshot/formats/snapshot_snx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/snapshot/formats/sna_codec.h"
#include "core/snapshot/snapshot_codec.h"

namespace snx {

namespace {

// The order is that of the address space: page 5 at 0x4000, page 2 at 0x8000 and page 0 at 0xC000.
// Decode and Encode both index the flat buffer by it, so entry k belongs to offset k * 16384.
constexpr uint8_t kPages[3] = {5, 2, 0};

// The labels follow the order of the option bytes at file offsets 33 to 42; Encode fills its
// options array in the same order.
constexpr const char* kOptionLabels[10] = {"Interface 1: ", "Flash: ",        "Attributes: ",
                                           "zy_sw: ",       "R Emulated: ",   "Int. Freq.: ",
                                           "RS232: ",       "Sound: ",        "Border Emu.: ",
                                           "IM2 Vector: "};

// Gives a writable pointer to the byte at a Z80 address, or null when the address maps to no page
// or the image does not hold that page. The low 14 bits are the offset in the page: 0x8123 is
// offset 0x0123.
uint8_t* RAMByte(SnapshotImage& image, uint16_t address) {
  const auto page = SnapshotImage::SmallModelPage(image.model, address);
  if (!page || image.FindPage(*page) == nullptr) return nullptr;
  return image.ram[*page].data() + (address & 0x3FFF);
}

void Fail(SnapshotDecodeListener& listener, const std::string& text) {
  listener.Report(kReaderTag, 2, text, true);
}

}  // namespace

// Walks the blocks until the input ends or 49152 bytes are filled; input after that point is
// ignored. Running out of blocks early is only a warning and still returns ok, with the rest of
// `ram` as the caller left it, so Decode passes a zeroed buffer. A block that would overrun either
// side is malformed.
Status DecodeRAM(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>& ram,
                 SnapshotDecodeListener& listener) {
  const bool verbose = listener.Verbose();
  auto say = [&](const std::string& text) { listener.Report(kReaderTag, 0, text, true); };
  if (verbose) say("-- RAM Decode Start -- ");
  std::size_t in = 0;
  std::size_t filled = 0;
  while (in < length && filled < kRAMSize) {
    const uint8_t c = bytes[in];
    std::size_t count = 0;
    bool fill = false;
    // A first byte below 0xE0 is the high byte of a long count, so 1B 00 FF 00 means 0x1B00 = 6912
    // bytes of zero. From 0xE0 up the byte is a whole short header.
    if (c < 0xE0) {
      // `in` is below `length` here, so the unsigned subtraction cannot wrap.
      if (length - in < 3) {
        Fail(listener, "Block header would overflow input");
        return Status::malformed;
      }
      count = static_cast<std::size_t>(c) * 256 + bytes[in + 1];
      fill = bytes[in + 2] == 0xFF;
      in += 3;
      if (verbose) {
        say("  Long block, count: " + std::to_string(count) +
            ", compressed: " + (fill ? "true" : "false"));
      }
    } else {
      // The low nibble holds the count less one, giving 1 to 16: E3 copies the next four bytes, F3
      // repeats the next byte four times.
      count = static_cast<std::size_t>(c & 0x0F) + 1;
      fill = (c & 0xF0) == 0xF0;
      in += 1;
      if (verbose) {
        say("  Short block, count: " + std::to_string(count) +
            ", compressed: " + (fill ? "true" : "false"));
      }
    }
    if (fill) {
      if (in >= length) {
        Fail(listener, "Block fill value would overflow input");
        return Status::malformed;
      }
      const uint8_t value = bytes[in++];
      // The check comes before the write, since fill_n would otherwise run past the end of the
      // buffer.
      if (filled + count > kRAMSize) {
        Fail(listener, "Block fill count would overflow RAM");
        return Status::malformed;
      }
      std::fill_n(ram.begin() + static_cast<std::ptrdiff_t>(filled), count, value);
    } else {
      if (filled + count > kRAMSize) {
        Fail(listener, "Block copy count would overflow RAM");
        return Status::malformed;
      }
      if (length - in < count) {
        Fail(listener, "Block copy count would overflow input");
        return Status::malformed;
      }
      std::memcpy(ram.data() + filled, bytes + in, count);
      in += count;
    }
    filled += count;
  }
  if (filled != kRAMSize) {
    listener.Report(kReaderTag, 1,
                    "Expected SNX RAM decode to fill 48K memory - only populated " +
                        std::to_string(filled) + " bytes",
                    true);
  }
  if (verbose) say("-- RAM Decode End -- ");
  return Status::ok;
}

// The image is reset first, so nothing from an earlier use survives. The listener is asked about
// the model before the registers and RAM are decoded and can stop the load there.
Status Decode(const uint8_t* bytes, std::size_t length, SnapshotImage& image,
              SnapshotDecodeListener& listener) {
  image = SnapshotImage{};
  if (length < kMinimumSize) return Status::bad_size;
  if (std::memcmp(bytes, "XSNA", 4) != 0) {
    Fail(listener, "Missing header of 'XSNA'");
    return Status::malformed;
  }
  const uint32_t headerLength = static_cast<uint32_t>(bytes[4]) * 256 + bytes[5];
  if (headerLength != 37) {
    Fail(listener, "SNX reported header length of " + std::to_string(headerLength) +
                       " bytes. Expected 37.");
    return Status::malformed;
  }
  image.model = Model::spectrum_48k;
  if (!listener.OnModel(image.model)) return Status::unsupported_hardware;
  // The 27 register bytes take offsets 6 to 32, which puts the option bytes at 33 and the RAM
  // blocks at 43.
  sna::DecodeRegisters(bytes + 6, image);
  listener.Report(kReaderTag, 0, "Header length: 37", true);
  for (int k = 0; k < 10; ++k) {
    char value[8];
    std::snprintf(value, sizeof value, "%2x", bytes[33 + k]);
    listener.Report(kReaderTag, 0, std::string(kOptionLabels[k]) + value, true);
  }
  // The two low bits decide: Encode writes 0x40 with a Kempston joystick (low bits 0) and 0x43
  // without one (low bits 3), so the choice survives a round trip.
  if ((bytes[36] & 3) == 0) image.joysticks.push_back({EmulatedJoystick::kempston, 1});
  if (bytes[33] == 1) image.AddPeripheral(static_cast<int32_t>(PeripheralId::zx_if1), 8);

  std::vector<uint8_t> ram(kRAMSize, 0);
  const Status status = DecodeRAM(bytes + kHeaderSize, length - kHeaderSize, ram, listener);
  if (status != Status::ok) return status;
  for (int k = 0; k < 3; ++k) {
    std::memcpy(image.Page(kPages[k]).data(), ram.data() + k * 16384, 16384);
  }
  // Pop the program counter the writer pushed, leaving zeros where it was.
  // A stack in ROM is left for the machine, which knows the ROM's bytes.
  SnapshotRegisters& r = image.registers;
  // This must follow the page copy, because RAMByte finds only pages the image already holds. The
  // address of the high byte wraps, so SP 0xFFFF takes it from address 0.
  uint8_t* low = RAMByte(image, r.sp);
  uint8_t* high = RAMByte(image, static_cast<uint16_t>(r.sp + 1));
  if (low == nullptr || high == nullptr) {
    image.pcOnStack = true;
  } else {
    // With SP at 0xFF00 and the bytes 34 12 there, PC becomes 0x1234 and SP 0xFF02.
    r.pc = static_cast<uint16_t>(*low | (*high << 8));
    *low = 0;
    *high = 0;
    r.sp = static_cast<uint16_t>(r.sp + 2);
  }
  return Status::ok;
}

// Scans for runs of equal bytes and keeps `start` at the first byte not yet written. A run of four
// or more first flushes the literal bytes before it and then becomes a fill block. The bytes 01 02
// 00 00 00 00 00 give E1 01 02 for the literal and F4 00 for the fill.
std::vector<uint8_t> EncodeRAM(const uint8_t* ram) {
  std::vector<uint8_t> out;
  out.reserve(kRAMSize);
  auto header = [&](std::size_t n, bool fill) {
    if (n <= 16) {
      out.push_back(static_cast<uint8_t>((fill ? 0xF0 : 0xE0) | (n - 1)));
    } else {
      // The largest count is 49152, or 0xC000, so the high byte stays below 0xE0 and cannot be
      // taken for a short header.
      out.push_back(static_cast<uint8_t>(n >> 8));
      out.push_back(static_cast<uint8_t>(n & 0xFF));
      out.push_back(fill ? 0xFF : 0x00);
    }
  };
  auto literal = [&](std::size_t from, std::size_t to) {
    header(to - from, false);
    out.insert(out.end(), ram + from, ram + to);
  };
  std::size_t start = 0;
  std::size_t p = 0;
  while (p < kRAMSize) {
    const uint8_t b = ram[p];
    std::size_t run = 1;
    while (p + run < kRAMSize && ram[p + run] == b) ++run;
    // Runs under four bytes stay in the pending literal, as a fill block and the new literal
    // header after it would save little or nothing.
    if (run < 4) {
      ++p;
      continue;
    }
    if (start < p) literal(start, p);
    header(run, true);
    out.push_back(b);
    p += run;
    start = p;
  }
  if (start < kRAMSize) literal(start, kRAMSize);
  return out;
}

Status Encode(const SnapshotImage& image, std::vector<uint8_t>& bytes, std::string& failure) {
  bytes.clear();
  failure.clear();
  if (image.model != Model::spectrum_16k && image.model != Model::spectrum_48k) {
    return Status::unsupported;
  }
  // The push goes into a copy because the caller's image is const. RAMByte needs only the model
  // and the pages, so the registers are not copied.
  SnapshotImage pushed;
  pushed.model = image.model;
  pushed.ram = image.ram;
  // The subtraction wraps at 16 bits: SP 0 puts the program counter at 0xFFFE and 0xFFFF.
  const uint16_t t0 = static_cast<uint16_t>(image.registers.sp - 2);
  if (!image.pcOnStack) {
    // The format has no PC field: it goes onto the stack, which must be RAM
    // the file holds (the 16K's RAM ends at 0x7FFF).
    uint8_t* low = RAMByte(pushed, t0);
    uint8_t* high = RAMByte(pushed, static_cast<uint16_t>(t0 + 1));
    if (low == nullptr || high == nullptr) {
      failure =
          "An .snx file cannot hold this machine: the program counter cannot be pushed onto the "
          "stack at " +
          utils::HexWord(t0) + ", which is not RAM";
      return Status::unsupported;
    }
    *low = static_cast<uint8_t>(image.registers.pc);
    *high = static_cast<uint8_t>(image.registers.pc >> 8);
  }
  // The vector was cleared above, so the new bytes are zero and the high byte of the header length
  // at offset 4 needs no store.
  bytes.resize(kHeaderSize);
  std::memcpy(bytes.data(), "XSNA", 4);
  bytes[5] = 37;
  // The -2 accounts for the two bytes pushed above. When the program counter was already on the
  // stack nothing was pushed, and the adjustment is 0.
  sna::EncodeRegisters(image, bytes.data() + 6, image.pcOnStack ? 0 : -2);
  const bool if1 = image.FindPeripheral(static_cast<int32_t>(PeripheralId::zx_if1)) != nullptr;
  const bool kempston =
      image.FindPeripheral(static_cast<int32_t>(PeripheralId::kempston_joystick)) != nullptr;
  const uint8_t options[10] = {static_cast<uint8_t>(if1 ? 1 : 0), 1, 1,
                               static_cast<uint8_t>(kempston ? 0x40 : 0x43), 1, 0, 0, 1, 1,
                               0xFF};
  std::memcpy(bytes.data() + 33, options, 10);
  std::vector<uint8_t> ram(kRAMSize, 0);
  for (int k = 0; k < 3; ++k) {
    // Pages the image lacks, such as those above 0x7FFF on a 16K, stay zero, because the format
    // has no way to leave them out.
    if (const uint8_t* page = pushed.FindPage(kPages[k])) {
      std::memcpy(ram.data() + k * 16384, page, 16384);
    }
  }
  const std::vector<uint8_t> encoded = EncodeRAM(ram.data());
  bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  return Status::ok;
}

}  // namespace snx

SnapshotSNX::SnapshotSNX(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::snx, std::move(source)) {
  m_formatTag = snx::kReaderTag;
}

Status SnapshotSNX::Decode() { return DecodeImage(snx::Decode); }

Status SnapshotWriterSNX::Write() {
  std::vector<uint8_t> bytes;
  const Status status = EncodeMachine(snx::Encode, bytes);
  if (status != Status::ok) return status;
  // Header and RAM as two blocks.
  AppendBytes(bytes.data(), snx::kHeaderSize);
  // A successful Encode has written the full header, so this size cannot go below zero.
  AppendBytes(bytes.data() + snx::kHeaderSize, bytes.size() - snx::kHeaderSize);
  return Status::ok;
}

// A 48K image only.
constinit const SnapshotCodec kSnapshotCodecSNX{
    ReadAs<SnapshotSNX>, WriteAs<SnapshotWriterSNX>,
    SavedModels({Model::spectrum_16k, Model::spectrum_48k})};
