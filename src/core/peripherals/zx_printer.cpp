/*
 * Models the printer head as a countdown in T-states that steps through four stylus states, and
 * keeps what it burns. Port reads and writes first call Advance, which runs the head up to the
 * present and latches pulse and paper bits; a write then clears the latch, sets the motor and may
 * burn the current pixel. Finished lines go from m_line to m_roll, and observers are told. The
 * rest turns the roll into bytes, PBM text or a "ZXPP" block, and reads such blocks back through
 * SetRoll.
 */
#include "core/peripherals/zx_printer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/database/settings_lists.h"
#include "core/foundations/compression.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/formatting.h"
#include "core/machine/machine.h"
#include "core/machine/machine_context.h"
#include "core/machine/observer.h"
#include "core/peripherals/peripheral_makers.h"

namespace {

// Roll ids of every printer of the process; each taking gets the next.
std::atomic<uint32_t> g_nextRollId{1};

// fetch_add hands back the old value, so the first roll gets 1, and printers on different threads
// do not draw the same number.
uint32_t TakeRollId() { return g_nextRollId.fetch_add(1); }

// Head intervals with the fast motor, in milliseconds; the slow motor takes
// twice as long.
constexpr double kOffPaperMs = 16.0;
constexpr double kMarginMs = 1.28;
constexpr double kPulseMs = 0.12;

}  // namespace

// ---- The printer ------------------------------------------------------------------

ZXPrinter::ZXPrinter(Machine& machine, ObserverContext& observers)
    : Peripheral(&machine, PeripheralId::zx_printer),
      m_machine(machine),
      m_observers(observers),
      m_rollId(TakeRollId()) {
  m_countdown = OffPaperTime(MotorState::fast);
}

ZXPrinter::~ZXPrinter() = default;

uint64_t ZXPrinter::Interval(double fastMilliseconds, MotorState motor) const {
  const double ms = motor == MotorState::slow ? fastMilliseconds * 2 : fastMilliseconds;
  // At 3,500,000 Hz, 16 ms gives 3500 * 16 = 56000 T-states, or 112000 with the slow motor. The
  // fraction is cut off, so a very slow clock can yield 0. A motor that is off is timed as fast.
  return static_cast<uint64_t>(static_cast<double>(m_machine.GetClockHz()) / 1000.0 * ms);
}

uint64_t ZXPrinter::OffPaperTime(MotorState motor) const { return Interval(kOffPaperMs, motor); }
uint64_t ZXPrinter::MarginTime(MotorState motor) const { return Interval(kMarginMs, motor); }
uint64_t ZXPrinter::PulseTime(MotorState motor) const { return Interval(kPulseMs, motor); }

void ZXPrinter::Advance(uint64_t t) {
  // Noting the time even with the motor off keeps the idle period from being counted once it
  // starts. A time that is not later also ends here, which keeps the unsigned subtraction below
  // from wrapping.
  if (m_motor == MotorState::off || t <= m_lastTState) {
    m_lastTState = t;
    return;
  }
  uint64_t elapsed = t - m_lastTState;
  while (elapsed != 0) {
    // An interval that ends exactly now is taken as over. With 420 left and 1000 elapsed while
    // pulsing, two pulses pass (580, then 160 remain) and the countdown stops at 260.
    if (elapsed < m_countdown) {
      m_countdown -= elapsed;
      break;
    }
    elapsed -= m_countdown;
    m_countdown = 0;
    switch (m_stylus) {
      case StylusState::off_paper:
        // Latched bits are only added as the head moves, so a program that polls late still finds
        // them. A write clears both; the end of a line clears the encoder bit alone.
        m_latchedRead |= kPaperBit;
        m_stylus = StylusState::left_margin;
        m_countdown = MarginTime(m_motor);
        break;
      case StylusState::left_margin:
        m_stylus = StylusState::pulsing;
        m_latchedRead |= kEncoderBit;
        // Positions count from 1 while the disc pulses: position 1 is pixel 0 and position 256 is
        // pixel 255.
        m_position = 1;
        m_countdown = PulseTime(m_motor);
        break;
      case StylusState::pulsing:
        if (m_position < kLinePixels) {
          m_latchedRead |= kEncoderBit;
          ++m_position;
          m_countdown = PulseTime(m_motor);
        } else {
          // The disc gives one more pulse as the stylus leaves the last
          // pixel: the ZX81's ROM waits for it before it starts the next
          // row, and a write answering it burns nothing.
          m_latchedRead |= kEncoderBit;
          m_stylus = StylusState::right_margin;
          m_countdown = MarginTime(m_motor);
        }
        break;
      case StylusState::right_margin:
        CompleteLine();
        break;
    }
    // A clock too slow for a whole T-state per interval would never move on.
    if (m_countdown == 0) m_countdown = 1;
  }
  m_lastTState = t;
}

// Reached at the end of the right margin, and from Write when the motor is stopped in mid-line; in
// that case the pixels not yet passed stay blank in the row.
void ZXPrinter::CompleteLine() {
  // An unanswered last pulse does not carry into the next line, where a
  // program waiting only for the paper (the Spectrum's ROM) would take it
  // for the first pixel's.
  m_latchedRead &= static_cast<uint8_t>(~kEncoderBit);
  m_roll.push_back(m_line);
  m_rollModified = true;
  m_position = 0;
  m_stylus = StylusState::off_paper;
  m_line.fill(0);
  // Uses the motor speed still in force, which is why Write switches the motor off only after
  // calling this.
  m_countdown = OffPaperTime(m_motor);
  Notify();
}

void ZXPrinter::Notify() {
  m_observers.NotifyObservers(static_cast<int32_t>(ObserverEvent::ZXPrinterOutput), 0);
}

bool ZXPrinter::Read(uint16_t address, uint8_t& value) {
  // Only address bit 2 is decoded: 0xFB has it clear and is taken, 0xFF has it set and is refused.
  if (address & 0x04) return false;
  Advance(m_machine.GetTotalTStates());
  value = m_latchedRead;
  return true;
}

bool ZXPrinter::Write(uint16_t address, uint8_t value) {
  if (address & 0x04) return false;
  Advance(m_machine.GetTotalTStates());
  // A write acknowledges whatever was latched. It must come after the catch-up, or a pulse falling
  // just before the write would stay set and be taken for a new one.
  m_latchedRead = kIdleRead;
  // Bit 2 of the value stops the motor. A line already begun is printed as it stands; off the
  // paper there is nothing to keep, so the approach starts again at its full length.
  if (value & 0x04) {
    if (m_stylus != StylusState::off_paper) {
      CompleteLine();
    } else {
      m_position = 0;
      m_stylus = StylusState::off_paper;
      m_line.fill(0);
      m_countdown = OffPaperTime(m_motor);
    }
    m_motor = MotorState::off;
    return true;
  }
  // A change of speed leaves the running countdown alone and takes effect from the next interval.
  m_motor = (value & 0x02) ? MotorState::slow : MotorState::fast;
  if (value & 0x80) {
    // This is kIdleRead with kPaperBit added: while the stylus is switched on, reads show the
    // paper bit whatever the head's position.
    m_latchedRead = 0xBE;
    if (m_stylus == StylusState::pulsing && m_position >= 1 && m_position <= kLinePixels) {
      // At position 11 the pixel is 10, which sets bit 2 of byte 1. Bits are only ever set, so a
      // later write at the same position cannot unburn it.
      const uint32_t pixel = m_position - 1;
      m_line[pixel / 8] |= static_cast<uint8_t>(1u << (pixel % 8));
    }
  }
  return true;
}

// The first row appended takes whatever has been burnt so far. Stylus state, position and
// countdown are untouched, so a line in progress goes on with its earlier pixels blank.
void ZXPrinter::FeedPaper(uint32_t lines) {
  if (lines == 0) return;
  for (uint32_t i = 0; i < lines; ++i) {
    m_roll.push_back(m_line);
    m_line.fill(0);
  }
  m_rollModified = true;
  Notify();
}

bool ZXPrinter::SetRoll(memview bytes) {
  // A length of 0 passes and empties the roll. The line being printed is not part of the roll and
  // survives the change.
  if (bytes.size % kRowBytes != 0) return false;
  std::vector<Row> roll(static_cast<std::size_t>(bytes.size / kRowBytes));
  for (std::size_t i = 0; i < roll.size(); ++i) {
    std::memcpy(roll[i].data(), bytes.data + i * kRowBytes, kRowBytes);
  }
  m_roll = std::move(roll);
  m_rollId = TakeRollId();
  Notify();
  m_rollModified = false;
  return true;
}

std::vector<uint8_t> ZXPrinter::GetRollBytes() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(m_roll.size() * kRowBytes);
  for (const Row& row : m_roll) bytes.insert(bytes.end(), row.begin(), row.end());
  return bytes;
}

bool ZXPrinter::SaveSnapshotBlock(std::vector<uint8_t>& block) const {
  if (m_roll.empty()) return false;
  block = GetRollBytes();
  return true;
}

bool ZXPrinter::LoadSnapshotBlock(const std::vector<uint8_t>& block) { return SetRoll(block); }

void ZXPrinter::DumpState(std::vector<std::string>& lines) {
  const char* motor = "<Unknown MotorState>";
  switch (m_motor) {
    case MotorState::off: motor = "Off"; break;
    case MotorState::slow: motor = "On (slow)"; break;
    case MotorState::fast: motor = "On (fast)"; break;
  }
  const char* stylus = "<Unknown StylusState>";
  switch (m_stylus) {
    case StylusState::off_paper: stylus = "Off paper"; break;
    case StylusState::left_margin: stylus = "On left margin"; break;
    case StylusState::pulsing: stylus = "Encoder disc pulsing"; break;
    case StylusState::right_margin: stylus = "On right margin"; break;
  }
  lines.push_back(std::string("            Motor: ") + motor);
  lines.push_back(std::string("     Stylus state: ") + stylus);
  if (m_stylus == StylusState::pulsing) {
    // While pulsing the position is at least 1, so this zero-based pixel number cannot wrap.
    lines.push_back("  Stylus Position: " + std::to_string(m_position - 1));
  }
  lines.push_back("Latched Port Read: " + utils::HexByte(m_latchedRead));
}

std::string ZXPrinter::RollAsPBM() const {
  std::string text = "P1\r\n# Created by Velvane\r\n256 " + std::to_string(m_roll.size()) + "\r\n";
  // Each row takes 256 digits, 255 spaces and 2 line-end bytes: 513, which is 256 * 2 + 1.
  text.reserve(text.size() + m_roll.size() * (kLinePixels * 2 + 1));
  for (const Row& row : m_roll) {
    for (uint32_t i = 0; i < kLinePixels; ++i) {
      if (i != 0) text += ' ';
      text += (row[i / 8] >> (i % 8)) & 1 ? '1' : '0';
    }
    text += "\r\n";
  }
  return text;
}

Status ZXPrinter::ExportRollPBM(const std::filesystem::path& path) const {
  if (path.extension().u8string() != u8".pbm") return Status::unsupported;
  const std::string text = RollAsPBM();
  return utils::WriteFileBytes(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

ZXPrinter* GetZXPrinter(const Machine& machine) {
  return dynamic_cast<ZXPrinter*>(
      machine.GetPeripheral(static_cast<int32_t>(PeripheralId::zx_printer)));
}

// ---- Roll files -------------------------------------------------------------------

namespace zx_printer {

namespace {

constexpr uint32_t kHeaderBytes = 20;  // magic, block size and the 12 bytes of fields
constexpr uint32_t kFieldBytes = 12;   // flags, rows, length, reserved
constexpr uint16_t kCompressedFlag = 0x0001;

void Put16(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}

uint32_t Get16(const std::vector<uint8_t>& in, std::size_t at) {
  return static_cast<uint32_t>(in[at] | (in[at + 1] << 8));
}

uint32_t Get32(const std::vector<uint8_t>& in, std::size_t at) {
  return Get16(in, at) | (Get16(in, at + 2) << 16);
}

Status ReadRollFile(ZXPrinter* printer, const std::filesystem::path& path) {
  std::vector<uint8_t> file;
  const Status read = utils::ReadFileBytes(path, file, kMaxRollFileSize, false);
  if (read == Status::too_big || read == Status::incomplete) return read;
  if (read != Status::ok) return Status::error_opening_file;

  // The signature is checked before the printer, so a foreign file is malformed even with no
  // printer attached. Eight bytes are needed for the signature and the block size read next.
  if (file.size() < 8 || std::memcmp(file.data(), "ZXPP", 4) != 0) return Status::malformed;
  if (printer == nullptr) return Status::hardware_not_present;
  // Held in 64 bits so that adding 8 to a declared size near 0xFFFFFFFF cannot wrap and slip past
  // the test below.
  const uint64_t blockSize = Get32(file, 4);
  // A block smaller than its 12 bytes of fields would make the subtraction for the compressed
  // length wrap.
  if (file.size() < kHeaderBytes + 1 || file.size() < blockSize + 8 || blockSize < kFieldBytes) {
    return Status::malformed;
  }
  const uint32_t flags = Get16(file, 8);
  const uint64_t length = Get32(file, 12);
  if (flags & kCompressedFlag) {
    // The rows inflate to at most the length the block declares, and no
    // declared length beyond the file limit is believed.
    if (length > kMaxRollFileSize) return Status::too_big;
    // The cap is 65535 * 32 = 2097120 bytes. A longer declared length cannot be matched by the
    // inflated size and ends as malformed.
    const std::size_t limit =
        static_cast<std::size_t>(std::min<uint64_t>(length, uint64_t{kMaxRollRows} * ZXPrinter::kRowBytes));
    std::vector<uint8_t> roll;
    const Status inflated =
        utils::ZlibInflate(file.data() + kHeaderBytes, static_cast<size_t>(blockSize - kFieldBytes), roll, limit);
    if (inflated != Status::ok || roll.size() != length || roll.size() % ZXPrinter::kRowBytes != 0) {
      return Status::malformed;
    }
    return printer->SetRoll(roll) ? Status::ok : Status::malformed;
  }
  // The file holds at least 21 bytes by now, so the subtraction cannot wrap.
  if (length > file.size() - kHeaderBytes) return Status::malformed;
  return printer->SetRoll(memview(file.data() + kHeaderBytes, length)) ? Status::ok
                                                                        : Status::malformed;
}

}  // namespace

std::vector<uint8_t> EncodeRollBlock(memview rollBytes, bool compress) {
  std::vector<uint8_t> block(kHeaderBytes, 0);
  std::memcpy(block.data(), "ZXPP", 4);
  if (rollBytes.empty()) {
    // Block size 13: the fields, all 0, and one data byte 0.
    block.push_back(0);
  } else {
    uint16_t flags = 0;
    std::vector<uint8_t> data;
    // When deflating fails the rows are stored as they are with flags 0, so the block stays
    // readable either way.
    if (compress && utils::ZlibDeflate(data, rollBytes.data, static_cast<size_t>(rollBytes.size), 9)) {
      flags = kCompressedFlag;
    } else {
      data.assign(rollBytes.begin(), rollBytes.end());
    }
    Put16(block, 8, flags);
    Put16(block, 10, static_cast<uint32_t>(rollBytes.size / ZXPrinter::kRowBytes));
    // The length is that of the plain rows even when the data is compressed; ReadRollFile compares
    // the inflated size with it.
    Put32(block, 12, static_cast<uint32_t>(rollBytes.size));
    block.insert(block.end(), data.begin(), data.end());
  }
  // Written last because the data size is known only now. One uncompressed row gives 20 + 32 - 8 =
  // 44.
  Put32(block, 4, static_cast<uint32_t>(block.size() - 8));
  return block;
}

Status SaveRollFile(const ZXPrinter& printer, const std::filesystem::path& path) {
  // The row count field has 16 bits, so 65536 rows would be stored as 0.
  if (printer.GetRoll().size() > kMaxRollRows) return Status::too_big;
  const std::vector<uint8_t> roll = printer.GetRollBytes();
  return utils::WriteFileBytes(path, EncodeRollBlock(roll, printer.GetSettings().CompressSZXSnapshot));
}

void NoteRollLoad(RecentList& recent, const std::filesystem::path& path, Status result) {
  if (result == Status::ok) {
    recent.Add(path);
  } else if (result != Status::hardware_not_present) {
    recent.Remove(path);
  }
}

Status LoadRollFile(ZXPrinter* printer, const std::filesystem::path& path, RecentList* recent) {
  const Status result = ReadRollFile(printer, path);
  if (recent != nullptr) NoteRollLoad(*recent, path, result);
  return result;
}

}  // namespace zx_printer

// ---- Makers for the peripheral table (peripheral_list.inc) -----------------------

std::unique_ptr<Peripheral> MakeZXPrinter(Machine& machine, std::optional<int32_t>) {
  return std::make_unique<ZXPrinter>(machine, machine.GetContext());
}
