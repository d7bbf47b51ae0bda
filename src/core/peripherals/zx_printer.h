#pragma once

// The ZX Printer on port FB of the Spectrum, ZX80 and ZX81. The stylus sweeps
// the paper at one of two motor speeds; an encoder disc tells the computer
// where it is, and the computer switches the stylus on at each pixel it
// wants burnt. The head is timed from the machine's absolute T-state count,
// caught up at every port access, and the burnt pixels are collected into a
// paper roll of 256-pixel rows.
//
// The roll is exported as a plain PBM image and saved to and loaded from
// roll files (.zxprl), which hold one "ZXPP" block, the printer block of the
// SZX snapshot format.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/foundations/memview.h"
#include "core/foundations/status.h"
#include "core/machine/peripheral.h"

class Machine;
class ObserverContext;
class RecentList;

enum class MotorState : int32_t { off = 0, slow = 1, fast = 2 };

enum class StylusState : int32_t {
  off_paper = 0,
  left_margin = 1,
  pulsing = 2,  // the encoder disc is pulsing: the stylus is over the pixels
  right_margin = 3,
};

class ZXPrinter : public Peripheral {
 public:
  static constexpr uint32_t kLinePixels = 256;
  static constexpr uint32_t kRowBytes = 32;
  // Pixel i is bit i % 8 of byte i / 8.
  using Row = std::array<uint8_t, kRowBytes>;

  // Port bits: 0 the encoder pulse, 7 the stylus on the paper.
  static constexpr uint8_t kIdleRead = 0x3E;
  static constexpr uint8_t kEncoderBit = 0x01;
  static constexpr uint8_t kPaperBit = 0x80;

  // Tells `observers` of every line it prints.
  ZXPrinter(Machine& machine, ObserverContext& observers);
  ~ZXPrinter() override;

  bool PagesMemory() const override { return false; }
  // Both decode ports with bit 2 clear and catch the head up first.
  bool Read(uint16_t address, uint8_t& value) override;
  bool Write(uint16_t address, uint8_t value) override;
  void DumpState(std::vector<std::string>& lines) override;
  // The roll's byte form; nothing for an empty roll.
  bool SaveSnapshotBlock(std::vector<uint8_t>& block) const override;
  bool LoadSnapshotBlock(const std::vector<uint8_t>& block) override;

  // Moves the head on to the absolute T-state `t`; with the motor off only
  // the time is noted.
  void Advance(uint64_t t);
  // Appends the current line (then blank lines) to the roll, `lines` times.
  void FeedPaper(uint32_t lines);
  // Replaces the roll by the rows of `bytes` (32 per row) and takes a new
  // roll id; false, changing nothing, when the length is not a multiple of 32.
  bool SetRoll(memview bytes);
  // The roll as a plain PBM image, lines ended by CR LF. unsupported unless
  // the extension is ".pbm"; error_saving_file when the file cannot be
  // written.
  Status ExportRollPBM(const std::filesystem::path& path) const;
  // The text ExportRollPBM writes.
  std::string RollAsPBM() const;

  const std::vector<Row>& GetRoll() const { return m_roll; }
  // Rows back to back, 32 bytes each.
  std::vector<uint8_t> GetRollBytes() const;
  uint32_t GetRollId() const { return m_rollId; }
  bool IsRollModified() const { return m_rollModified; }
  // The printer window clears it when it has saved the roll.
  void SetRollModified(bool modified) { m_rollModified = modified; }

  MotorState GetMotor() const { return m_motor; }
  StylusState GetStylus() const { return m_stylus; }
  uint32_t GetPosition() const { return m_position; }
  uint64_t GetCountdown() const { return m_countdown; }
  uint8_t GetLatchedRead() const { return m_latchedRead; }
  const Row& GetCurrentLine() const { return m_line; }

  // Head intervals in T-states at the machine's clock.
  uint64_t OffPaperTime(MotorState motor) const;
  uint64_t MarginTime(MotorState motor) const;
  uint64_t PulseTime(MotorState motor) const;

 private:
  uint64_t Interval(double fastMilliseconds, MotorState motor) const;
  void CompleteLine();
  void Notify();

  Machine& m_machine;  // not owned
  ObserverContext& m_observers;  // not owned
  MotorState m_motor = MotorState::off;
  uint32_t m_rollId;
  uint32_t m_position = 0;
  StylusState m_stylus = StylusState::off_paper;
  uint64_t m_lastTState = 0;
  uint64_t m_countdown = 0;
  Row m_line{};
  std::vector<Row> m_roll;
  uint8_t m_latchedRead = kIdleRead;
  bool m_rollModified = false;
};

// The printer attached to the machine; null when there is none.
ZXPrinter* GetZXPrinter(const Machine& machine);

namespace zx_printer {

// Roll files hold a roll of at most this many rows (the block's row count is
// 16 bits), and no file larger than 32 MiB is read.
inline constexpr uint32_t kMaxRollRows = 65535;
inline constexpr uint64_t kMaxRollFileSize = 33554432;

// The "ZXPP" block of a roll: zlib level 9 when `compress` and the roll is
// not empty, the bytes themselves otherwise; an empty roll is the 21-byte
// block of block size 13 with every field 0.
std::vector<uint8_t> EncodeRollBlock(memview rollBytes, bool compress);

// Writes the printer's roll as a roll file, replacing any file there,
// compressed when the setting CompressSZXSnapshot is on. too_big for a roll
// of more rows than a roll file holds; error_saving_file when the file cannot
// be written.
Status SaveRollFile(const ZXPrinter& printer, const std::filesystem::path& path);

// Replaces the printer's roll by a roll file's. Results: too_big (file over
// 32 MiB), incomplete (short read), error_opening_file, malformed (not a
// "ZXPP" block, sizes that disagree, damaged or over-long compressed data,
// data not a whole number of rows), hardware_not_present (no printer), ok.
// The empty roll's block empties the roll. When `recent` is given, a loaded
// file is put at its front and a file that failed for any reason but a
// missing printer is taken out of it.
Status LoadRollFile(ZXPrinter* printer, const std::filesystem::path& path,
                    RecentList* recent = nullptr);
// What LoadRollFile does to `recent` after a load that gave `result`, for a
// caller that loads on one thread and keeps the list on another.
void NoteRollLoad(RecentList& recent, const std::filesystem::path& path, Status result);

}  // namespace zx_printer
