// The ZX Printer driven by the machines' own ROMs: LPRINT and COPY on the
// 48K, COPY on the ZX81.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/models/spectrum/speccy48.h"
#include "core/models/spectrum/ula_timing.h"
#include "core/models/zx8x/zx81.h"
#include "core/peripherals/peripheral_factory.h"
#include "core/peripherals/zx_printer.h"
#include "platform/folders.h"

namespace {

void LocateRoms() {
  if (const char* base = std::getenv("VELVANE_BASE")) {
    FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
  }
}

// Builds peripherals with the core's factory.
class FactoryContext : public NullMachineContext {
 public:
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t> argument) override {
    return CorePeripheralFactory::Create(machine, id, argument);
  }
};

// A byte's bits in the opposite order: screen bytes have their leftmost
// pixel in bit 7, roll rows in bit 0.
uint8_t Reversed(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | (((b >> i) & 1) << (7 - i)));
  return r;
}

// Runs frames until the printer has stopped with at least `rows` rows (or
// the frames run out).
template <typename M>
void RunUntilPrinted(M& machine, const ZXPrinter& printer, std::size_t rows, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    machine.RunFrame();
    if (machine.Spooler().GetKeyboardAssistState() == 0 && printer.GetRoll().size() >= rows &&
        printer.GetMotor() == MotorState::off) {
      break;
    }
  }
}

class Spectrum48Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    LocateRoms();
    m = std::make_unique<Speccy48>(static_cast<int32_t>(Model::spectrum_48k), context);
    ASSERT_EQ(m->Initialise(), Status::ok);
    ASSERT_TRUE(m->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_printer), true));
    printer = GetZXPrinter(*m);
    ASSERT_NE(printer, nullptr);
    for (int i = 0; i < 120; ++i) m->RunFrame();
  }

  // Row `k` (0-7) of a character of the ROM's font as a roll byte.
  uint8_t FontRow(char c, int k) const {
    return Reversed(m->ReadByte(static_cast<uint16_t>(0x3D00 + (c - 32) * 8 + k)));
  }

  FactoryContext context;
  std::unique_ptr<Speccy48> m;
  ZXPrinter* printer = nullptr;
};

TEST_F(Spectrum48Printing, LPRINTPrintsTheTextInTheROMsFont) {
  ASSERT_EQ(m->Spooler().QueueKeyboardAssist("LPRINT \"HELLO\"", true), Status::ok);
  RunUntilPrinted(*m, *printer, 8, 600);
  const std::string text = "HELLO";
  ASSERT_EQ(printer->GetRoll().size(), 8u);
  for (int k = 0; k < 8; ++k) {
    const ZXPrinter::Row& row = printer->GetRoll()[static_cast<std::size_t>(k)];
    for (std::size_t column = 0; column < 32; ++column) {
      const uint8_t expected = column < text.size() ? FontRow(text[column], k) : 0;
      EXPECT_EQ(row[column], expected) << "row " << k << " column " << column;
    }
  }
  EXPECT_TRUE(printer->IsRollModified());
}

TEST_F(Spectrum48Printing, COPYPrintsTheTop22LinesOfTheScreen) {
  // A pattern over the upper screen; the editor keeps to the bottom lines.
  for (uint32_t y = 0; y < 176; ++y) {
    for (uint32_t column = 0; column < 32; ++column) {
      const uint16_t address = static_cast<uint16_t>(0x4000 + ula::LineOffset(y) + column);
      m->WriteByte(address, static_cast<uint8_t>(y * 7 + column * 13 + (y >> 3)));
    }
  }
  ASSERT_EQ(m->Spooler().QueueKeyboardAssist("COPY", true), Status::ok);
  RunUntilPrinted(*m, *printer, 176, 1500);
  ASSERT_EQ(printer->GetRoll().size(), 176u);
  for (uint32_t y = 0; y < 176; ++y) {
    const ZXPrinter::Row& row = printer->GetRoll()[y];
    for (uint32_t column = 0; column < 32; ++column) {
      const uint16_t address = static_cast<uint16_t>(0x4000 + ula::LineOffset(y) + column);
      ASSERT_EQ(row[column], Reversed(m->ReadByte(address))) << "row " << y << " column " << column;
    }
  }
}

TEST(ZX81Printing, COPYPrintsTheDisplayFile) {
  LocateRoms();
  FactoryContext context;
  ZX81 m(static_cast<int32_t>(Model::zx81), context);
  ASSERT_EQ(m.Initialise(), Status::ok);
  m.SetRAMSize(16384);
  ASSERT_TRUE(m.SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_printer), true));
  ZXPrinter* printer = GetZXPrinter(m);
  ASSERT_NE(printer, nullptr);
  bool ready = false;
  for (int i = 0; i < 400 && !ready; ++i) {
    m.RunFrame();
    ready = i > 10 && m.IsAtEditLine();
  }
  ASSERT_TRUE(ready);
  for (int i = 0; i < 10; ++i) m.RunFrame();

  // Characters and their inverses over the upper 22 lines of the expanded
  // display file (a HALT starts it and ends every line).
  const uint16_t dFile = m.ReadWord(0x400C);
  const auto cell = [&](uint32_t line, uint32_t column) {
    return static_cast<uint16_t>(dFile + 1 + line * 33 + column);
  };
  for (uint32_t line = 0; line < 22; ++line) {
    ASSERT_EQ(m.ReadByte(static_cast<uint16_t>(cell(line, 32))), 0x76) << line;
    for (uint32_t column = 0; column < 32; ++column) {
      const uint8_t code = static_cast<uint8_t>(((line * 5 + column) % 64) | (line & 1 ? 0x80 : 0));
      m.WriteByte(cell(line, column), code);
    }
  }
  ASSERT_EQ(m.Spooler().QueueKeyboardAssist("COPY", true), Status::ok);
  RunUntilPrinted(m, *printer, 176, 3000);
  ASSERT_EQ(printer->GetRoll().size(), 176u);
  for (uint32_t y = 0; y < 176; ++y) {
    const ZXPrinter::Row& row = printer->GetRoll()[y];
    for (uint32_t column = 0; column < 32; ++column) {
      const uint8_t code = m.ReadByte(cell(y / 8, column));
      uint8_t glyph = m.ReadByte(static_cast<uint16_t>(0x1E00 + (code & 0x3F) * 8 + y % 8));
      if (code & 0x80) glyph = static_cast<uint8_t>(~glyph);
      ASSERT_EQ(row[column], Reversed(glyph)) << "row " << y << " column " << column;
    }
  }
}

}  // namespace
