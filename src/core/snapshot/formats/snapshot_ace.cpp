/*
 * Loads and saves Jupiter Ace snapshots by way of a flat memory image indexed by address, in which
 * the processor's registers sit inside the first copy of video memory. On loading, Decode expands
 * and checks the file and keeps the image in m_memory; Parse then creates the machine, has
 * ApplyImage size its RAM and set the registers, and copies the memory in last. Saving runs the
 * other way: ImageFromRAM lays the RAM out by address, WriteSystemArea stamps RAMTOP and the
 * registers over it, and Compress encodes the result from 0x2000 on.
 */
#include "core/snapshot/formats/snapshot_ace.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/snapshot/snapshot_codec.h"
#include "core/z80/z80.h"

namespace ace {

namespace {

constexpr uint8_t kMarker = 0xED;
constexpr std::size_t kLongestRun = 240;

}  // namespace

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// `out` is both the write address and the measure of what was decoded. For example 41 ED 03 00 ED
// 00 puts 0x41 at 0x2000 and zeros at 0x2001-0x2003, and the image ends up 0x2004 bytes long.
// Bytes after the end pair are not looked at.
void Decompress(const uint8_t* data, std::size_t size, std::vector<uint8_t>& image,
                const Reporter& report) {
  image.assign(0x10000, 0);
  std::size_t out = kImageStart;
  std::size_t in = 0;
  bool ended = false;
  while (in < size) {
    const uint8_t c = data[in];
    if (c != kMarker) {
      // Tested for each literal, since a file of plain bytes can be longer than the 57344
      // addresses from 0x2000 to 0xFFFF.
      if (out == image.size()) {
        report(1, "Bad image: the single byte would exceed output buffer");
        break;
      }
      image[out++] = c;
      ++in;
      continue;
    }
    if (in + 1 >= size) {
      report(1, "Bad image: The final byte is an ED marker (expected a byte to follow)");
      break;
    }
    const uint8_t n = data[in + 1];
    if (n == 0) {
      ended = true;
      break;
    }
    if (in + 2 >= size) {
      report(1, "Bad image: out of input for the ED repeat byte");
      break;
    }
    // A run that would pass 0xFFFF is dropped whole rather than cut, so the image then ends where
    // the run would have begun.
    if (out + n > image.size()) {
      report(1, "Bad image: repeated byte would exceed output buffer");
      break;
    }
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(out), n, data[in + 2]);
    out += n;
    in += 3;
  }
  if (!ended) report(1, "EOF marker (ED,00) not found");
  report(0, "Uncompressed image size: " + std::to_string(out) + " bytes");
  // The zeros beyond the decoded data go, because Decode compares this length with the top of RAM.
  image.resize(out);
}

std::vector<uint8_t> Compress(const uint8_t* memory, std::size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size + 2);
  std::size_t p = 0;
  while (p < size) {
    const uint8_t c = memory[p];
    // k counts the equal bytes from p, the first included, so it is at least 1 and a count of 0,
    // which would read as the end pair, is never written.
    std::size_t k = 1;
    while (k < kLongestRun && p + k < size && memory[p + k] == c) ++k;
    // A token costs three bytes, so it pays from three equal bytes on, and two stay literal. The
    // marker byte needs a token even when alone, or the decoder would take it for the start of
    // one. 500 equal bytes become runs of 240, 240 and 20, nine bytes in all.
    if (k >= 3 || c == kMarker) {
      out.insert(out.end(), {kMarker, static_cast<uint8_t>(k), c});
    } else {
      out.insert(out.end(), k, c);
    }
    p += k;
  }
  out.push_back(kMarker);
  out.push_back(0);
  return out;
}

uint16_t ReadImageWord(const std::vector<uint8_t>& image, uint32_t address) {
  // A word that is not wholly inside the image reads as 0.
  if (address + 1 >= image.size()) return 0;
  return static_cast<uint16_t>(image[address] | (image[address + 1] << 8));
}

uint16_t CheckRamTop(uint16_t ramTop, const Reporter& report) {
  // The result is the expansion from 0x4000 up plus the 3072 base bytes: 0x8000 gives 0x4C00, or
  // 19K. For 0x0000 the subtraction wraps to 0xCC00, or 51K, the same as for 0x10000.
  if ((ramTop & 0x3FFF) == 0) return static_cast<uint16_t>(ramTop - 0x3400);
  report(1, "Unexpected ramTop size of 0x" + Hex(ramTop));
  return kBaseRAM;
}

std::vector<uint8_t> ImageFromRAM(const std::vector<uint8_t>& ram) {
  std::vector<uint8_t> image;
  if (ram.size() < kBaseRAM) return image;
  // The inverse of CheckRamTop, as a last address: 3072 bytes give 0x3FFF and 19456 give 0x7FFF.
  // The limit keeps the image within 16-bit addresses.
  const std::size_t top = std::min<std::size_t>(ram.size() + 0x33FF, 0xFFFF);
  image.assign(top + 1, 0);
  const auto at = [&](std::size_t address) {
    return image.begin() + static_cast<std::ptrdiff_t>(address);
  };
  // Each base kilobyte is laid down at every address where it appears: video twice, characters
  // twice and the 1 KB RAM four times.
  std::copy_n(ram.begin(), 1024, at(0x2000));
  std::copy_n(ram.begin(), 1024, at(0x2400));
  std::copy_n(ram.begin() + 1024, 1024, at(0x2800));
  std::copy_n(ram.begin() + 1024, 1024, at(0x2C00));
  for (std::size_t mirror : {0x3000u, 0x3400u, 0x3800u, 0x3C00u}) {
    std::copy_n(ram.begin() + 2048, 1024, at(mirror));
  }
  // The image from 0x4000 up, which equals the RAM size less 3072 unless the limit above cut it;
  // with base RAM alone it is 0 and nothing is copied.
  const std::size_t expansion = top + 1 - 0x4000;
  std::copy_n(ram.begin() + kBaseRAM, expansion, at(0x4000));
  return image;
}

}  // namespace ace

SnapshotACE::SnapshotACE(MachineContext& context, std::shared_ptr<DataSource> source)
    : SnapshotReader(context, FileType::ace, std::move(source)) {
  m_formatTag = ace::kReaderTag;
}

Status SnapshotACE::Decode() {
  const std::vector<uint8_t>& data = GetData();
  const std::size_t n = data.size();
  if (n < ace::kMinimumFileSize || n > ace::kMaximumFileSize) {
    Report(ace::kReaderTag, 2,
           "Invalid file size for an ACE snapshot: " + std::to_string(n) + " bytes");
    return Status::bad_size;
  }
  const auto report = [this](int32_t severity, const std::string& text) {
    Report(ace::kReaderTag, severity, text);
  };
  // Emptied before decoding, so that each failing return below leaves nothing behind and Parse
  // answers unsupported.
  m_memory.clear();
  std::vector<uint8_t> image;
  ace::Decompress(data.data(), n, image, report);
  // What ApplyImage and Parse refuse, refused before the machine is built.
  const std::size_t length = image.size();
  // 0x2140 is the highest address ApplyImage reads, the one that holds R, so at least 0x2141 bytes
  // are needed.
  if (length <= 0x2140) {
    report(2, "Invalid decompressed memory size of " + std::to_string(length) + " bytes");
    return Status::malformed;
  }
  const uint16_t ramTop = ace::ReadImageWord(image, 0x2080);
  if (ramTop >= 0x0001 && ramTop <= 0x3FFF) {
    report(2, "Invalid RAMTOP value of 0x" + ace::Hex(ramTop));
    return Status::malformed;
  }
  // The memory the file holds must reach the top of RAM it gives, and no
  // further: a shorter file was cut off, a longer one is not an ACE file.
  const std::size_t top = (ramTop & 0x3FFF) != 0 ? 0x4000 : ramTop == 0 ? 0x10000 : ramTop;
  if (length != top) {
    report(2, "The memory in the file " +
                  (length < top ? "ends at 0x" + ace::Hex(static_cast<uint32_t>(length)) + ", short of"
                                : "runs on to 0x" + ace::Hex(static_cast<uint32_t>(length)) + ", past") +
                  " the top of RAM at 0x" + ace::Hex(static_cast<uint32_t>(top)));
    return Status::malformed;
  }
  if (!CanCreateMachine(Model::ace)) return Status::out_of_memory;
  m_memory = std::move(image);
  return Status::ok;
}

Status SnapshotACE::Parse() {
  if (m_memory.empty()) return Status::unsupported;
  if (!CreateMachine(Model::ace)) return Status::out_of_memory;
  // Takes the image out of the member, so its memory is freed on return and a second Parse without
  // a new Decode gives unsupported.
  const std::vector<uint8_t> image = std::exchange(m_memory, {});
  const Status applied = ApplyImage(image);
  if (applied != Status::ok) return applied;

  const std::size_t length = image.size();
  // Fetched after ApplyImage, which sets the RAM size the copies below rely on.
  std::vector<uint8_t>& ram = GetMachine()->GetRAM();
  if (ram.size() < ace::kBaseRAM) return Status::malformed;
  const auto from = [&](std::size_t address) {
    return image.begin() + static_cast<std::ptrdiff_t>(address);
  };
  // The last mirror of each base kilobyte is the one loaded. For video this matters: the first
  // copy at 0x2000 has RAMTOP and the registers written over it, while the one at 0x2400 still
  // holds the picture.
  std::copy_n(from(0x2400), 1024, ram.begin());
  std::copy_n(from(0x2C00), 1024, ram.begin() + 1024);
  std::copy_n(from(0x3C00), 1024, ram.begin() + 2048);
  if (length > 0x4000) {
    const std::size_t expansion = length - 0x4000;
    // The base and the expansion must both fit. An image of 0x8000 bytes has 16384 bytes of
    // expansion and needs 19456 bytes of RAM.
    if (ram.size() < expansion + ace::kBaseRAM) return Status::malformed;
    std::copy_n(from(0x4000), expansion, ram.begin() + ace::kBaseRAM);
  }
  return Status::ok;
}

Status SnapshotACE::ApplyImage(const std::vector<uint8_t>& image) {
  const std::size_t length = image.size();
  const auto report = [this](int32_t severity, const std::string& text) {
    Report(ace::kReaderTag, severity, text);
  };
  if (length <= 0x2140) {
    report(2, "Invalid decompressed memory size of " + std::to_string(length) + " bytes");
    return Status::malformed;
  }
  const uint16_t ramTop = ace::ReadImageWord(image, 0x2080);
  const std::string hex = ace::Hex(ramTop);
  if (ramTop >= 0x0001 && ramTop <= 0x3FFF) {
    report(2, "Invalid RAMTOP value of 0x" + hex);
    return Status::malformed;
  }
  const uint16_t size = ace::CheckRamTop(ramTop, report);
  Machine* machine = GetMachine();
  machine->SetRAMSize(size);
  if ((ramTop & 0x3FFF) != 0) report(1, "Unexpected RAMTOP value of 0x" + hex);
  report(0, "Memory size " + std::to_string(size / 1024) + "K");

  velvz80::Z80& z = GetZ80();
  // Slots are four bytes apart and only the low two are used: slot 7, the program counter, is read
  // from 0x211C.
  const auto word = [&](uint32_t slot) { return ace::ReadImageWord(image, 0x2100 + 4 * slot); };
  z.AF.W = word(0);
  z.BC.W = word(1);
  z.DE.W = word(2);
  z.HL.W = word(3);
  z.IX.W = word(4);
  z.IY.W = word(5);
  z.SP = word(6);
  z.PC = word(7);
  z.AF_.W = word(8);
  z.BC_.W = word(9);
  z.DE_.W = word(10);
  z.HL_.W = word(11);
  z.IFF1 = image[0x2134] != 0 ? 1 : 0;
  z.IFF2 = image[0x2138] != 0 ? 1 : 0;
  z.I = image[0x213C];
  z.SetR(image[0x2140]);
  // After I, which the replacement of a bad mode consults.
  SetInterruptMode(image[0x2130]);
  return Status::ok;
}

void SnapshotWriterACE::WriteSystemArea(std::vector<uint8_t>& image, uint16_t top,
                                        const velvz80::Z80& z) {
  // The slots end at 0x2143, so a shorter image is left untouched.
  if (image.size() < 0x2144) return;
  const auto put = [&](uint32_t address, uint16_t value) {
    image[address] = static_cast<uint8_t>(value);
    image[address + 1] = static_cast<uint8_t>(value >> 8);
  };
  // The first address past RAM. With RAM up to 0xFFFF the sum wraps to 0, which the reader takes
  // as 0x10000.
  put(0x2080, static_cast<uint16_t>(top + 1));
  // Clears the video bytes under all 17 slots, so that the unused upper bytes of each slot are
  // zero.
  std::fill(image.begin() + 0x2100, image.begin() + 0x2144, uint8_t{0});
  const uint16_t words[12] = {z.AF.W, z.BC.W, z.DE.W, z.HL.W, z.IX.W, z.IY.W,
                              z.SP,   z.PC,   z.AF_.W, z.BC_.W, z.DE_.W, z.HL_.W};
  for (uint32_t k = 0; k < 12; ++k) put(0x2100 + 4 * k, words[k]);
  image[0x2130] = z.InterruptMode;
  image[0x2134] = z.IFF1 != 0 ? 1 : 0;
  image[0x2138] = z.IFF2 != 0 ? 1 : 0;
  image[0x213C] = z.I;
  image[0x2140] = z.GetR();
}

Status SnapshotWriterACE::Write() {
  Machine* machine = GetMachine();
  if (machine == nullptr || machine->GetModel() != static_cast<int32_t>(Model::ace)) {
    return Status::cancelled;
  }
  std::vector<uint8_t> image = ace::ImageFromRAM(machine->GetRAM());
  // Also catches the empty image that ImageFromRAM returns for a RAM store below 3072 bytes.
  if (image.size() <= 0x2144) return Status::cancelled;
  const uint16_t top = static_cast<uint16_t>(image.size() - 1);
  // Changes the copy only, not the machine's own video memory. It has to come before Compress,
  // which encodes the image as it stands.
  WriteSystemArea(image, top, machine->GetZ80());
  // The whole encoding is written, however long it grows: memory full of
  // lone 0xED bytes costs up to three bytes each, which the reader accepts.
  const std::vector<uint8_t> out =
      ace::Compress(image.data() + ace::kImageStart, image.size() - ace::kImageStart);
  AppendBytes(out.data(), out.size());
  return Status::ok;
}

constinit const SnapshotCodec kSnapshotCodecACE{
    ReadAs<SnapshotACE>, WriteAs<SnapshotWriterACE>, SavedModels({Model::ace})};
