#include "core/peripherals/zx_printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/database/settings_lists.h"
#include "core/foundations/compression.h"
#include "core/machine/observer.h"
#include "core/peripherals/peripheral_factory.h"
#include "test_support.h"
#include "../machine/machine_fixture.h"

namespace {

using machinetest::FakeHostLink;
using machinetest::TestMachine;

constexpr uint64_t kOffPaper = 56000;  // 16 ms at 3.5 MHz
constexpr uint64_t kMargin = 4480;     // 1.28 ms
constexpr uint64_t kPulse = 420;       // 0.12 ms

class ZXPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = CorePeripheralFactory::Create(machine, static_cast<int32_t>(PeripheralId::zx_printer));
    ASSERT_NE(device, nullptr);
    printer = dynamic_cast<ZXPrinter*>(device.get());
    ASSERT_NE(printer, nullptr);
  }

  // Port accesses at an absolute T-state.
  uint8_t ReadAt(uint64_t t) {
    machine.SetCompletedFrameTStates(t);
    uint8_t value = 0;
    EXPECT_TRUE(printer->Read(0x00FB, value));
    return value;
  }
  void WriteAt(uint64_t t, uint8_t value) {
    machine.SetCompletedFrameTStates(t);
    EXPECT_TRUE(printer->Write(0x00FB, value));
  }
  std::size_t PrinterNotifications() const {
    std::size_t n = 0;
    for (const auto& [code, value] : context.notifications) {
      if (code == static_cast<int32_t>(ObserverEvent::ZXPrinterOutput) && value == 0) ++n;
    }
    return n;
  }
  // Prints one line, burning the pixels the predicate picks, answering every
  // pulse with a write; the motor value is 0 (fast) or 2 (slow). Returns the
  // T-state at which the line went into the roll.
  template <typename Burn>
  uint64_t PrintLine(uint64_t start, uint8_t motor, Burn burn) {
    const uint64_t scale = motor == 2 ? 2 : 1;
    WriteAt(start, motor);
    uint64_t t = start + kOffPaper * scale;
    EXPECT_EQ(ReadAt(t - 1), 0x3E);
    EXPECT_EQ(ReadAt(t), 0xBE);  // on the paper
    t += kMargin * scale;
    EXPECT_EQ(ReadAt(t - 1), 0xBE);
    for (uint32_t pixel = 0; pixel < 256; ++pixel) {
      EXPECT_EQ(ReadAt(t - 1) & 0x01, 0) << pixel;
      EXPECT_EQ(ReadAt(t) & 0x01, 1) << pixel;
      WriteAt(t, static_cast<uint8_t>(motor | (burn(pixel) ? 0x80 : 0x00)));
      t += kPulse * scale;
    }
    // Leaving the last pixel for the right margin gives one more pulse,
    // left unanswered here; the line ends after the margin and the pulse
    // does not outlast it.
    EXPECT_EQ(ReadAt(t - 1) & 0x01, 0);
    EXPECT_EQ(ReadAt(t) & 0x01, 1);
    EXPECT_EQ(printer->GetStylus(), StylusState::right_margin);
    const std::size_t rows = printer->GetRoll().size();
    t += kMargin * scale;
    EXPECT_EQ(ReadAt(t - 1) & 0x01, 1);
    EXPECT_EQ(printer->GetRoll().size(), rows);
    EXPECT_EQ(ReadAt(t) & 0x01, 0);
    EXPECT_EQ(printer->GetRoll().size(), rows + 1);
    return t;
  }

  FakeHostLink context;
  TestMachine machine{context};
  std::unique_ptr<Peripheral> device;
  ZXPrinter* printer = nullptr;
};

TEST_F(ZXPrinterTest, NewPrinterIsIdle) {
  EXPECT_EQ(printer->GetMotor(), MotorState::off);
  EXPECT_EQ(printer->GetStylus(), StylusState::off_paper);
  EXPECT_EQ(printer->GetCountdown(), kOffPaper);
  EXPECT_EQ(printer->GetName(), "ZX Printer");
  EXPECT_FALSE(printer->PagesMemory());
  EXPECT_TRUE(printer->GetRoll().empty());
  // Port bit 2 set is not the printer's.
  uint8_t value = 0x11;
  EXPECT_FALSE(printer->Read(0x00FF, value));
  EXPECT_FALSE(printer->Write(0x00FF, 0x00));
  EXPECT_EQ(value, 0x11);
  EXPECT_EQ(printer->GetMotor(), MotorState::off);
  // With the motor off time does not move the head.
  EXPECT_EQ(ReadAt(10 * kOffPaper), 0x3E);
  EXPECT_EQ(printer->GetCountdown(), kOffPaper);
  // Roll ids are unique.
  ZXPrinter other(machine, context);
  EXPECT_NE(other.GetRollId(), printer->GetRollId());
}

TEST_F(ZXPrinterTest, ALineTakes4928MillisecondsAndBurnsTheAnsweredPixels) {
  const uint64_t start = 1000;
  const uint64_t end = PrintLine(start, 0x00, [](uint32_t pixel) { return pixel % 3 == 0; });
  EXPECT_EQ(end - start, 172480u);  // 49.28 ms at 3.5 MHz
  ASSERT_EQ(printer->GetRoll().size(), 1u);
  const ZXPrinter::Row& row = printer->GetRoll()[0];
  for (uint32_t pixel = 0; pixel < 256; ++pixel) {
    EXPECT_EQ((row[pixel / 8] >> (pixel % 8)) & 1, pixel % 3 == 0 ? 1 : 0) << pixel;
  }
  EXPECT_TRUE(printer->IsRollModified());
  EXPECT_EQ(PrinterNotifications(), 1u);
  // The head is off the paper again, counting to the next line.
  EXPECT_EQ(printer->GetStylus(), StylusState::off_paper);
  EXPECT_EQ(printer->GetCountdown(), kOffPaper);

  // The slow motor takes twice as long. The wait for the paper was counted
  // at the speed in force when the line ended, so the motor is switched to
  // slow and stopped first to count it slow.
  WriteAt(end, 0x02);
  WriteAt(end, 0x06);
  const uint64_t slowEnd = PrintLine(end, 0x02, [](uint32_t pixel) { return pixel == 255; });
  EXPECT_EQ(slowEnd - end, 2 * 172480u);
  ASSERT_EQ(printer->GetRoll().size(), 2u);
  EXPECT_EQ(printer->GetRoll()[1][31], 0x80);
}

TEST_F(ZXPrinterTest, StoppingMidLineKeepsThePartialLine) {
  WriteAt(0, 0x00);
  uint64_t t = kOffPaper + kMargin;
  for (int pulse = 0; pulse < 10; ++pulse, t += kPulse) {
    ReadAt(t);
    WriteAt(t, 0x80);
  }
  std::vector<std::string> lines;
  printer->DumpState(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"            Motor: On (fast)",
                                             "     Stylus state: Encoder disc pulsing",
                                             "  Stylus Position: 9", "Latched Port Read: $BE"}));
  WriteAt(t, 0x04);  // motor off
  ASSERT_EQ(printer->GetRoll().size(), 1u);
  EXPECT_EQ(printer->GetRoll()[0][0], 0xFF);
  EXPECT_EQ(printer->GetRoll()[0][1], 0x03);
  EXPECT_EQ(printer->GetRoll()[0][2], 0x00);
  EXPECT_EQ(PrinterNotifications(), 1u);
  EXPECT_EQ(printer->GetMotor(), MotorState::off);
  lines.clear();
  printer->DumpState(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"            Motor: Off", "     Stylus state: Off paper",
                                             "Latched Port Read: $3E"}));

  // Stopping off the paper adds nothing and starts the wait over.
  WriteAt(t + 100, 0x02);
  WriteAt(t + 100 + 1000, 0x04);
  EXPECT_EQ(printer->GetRoll().size(), 1u);
  EXPECT_EQ(printer->GetCountdown(), 2 * kOffPaper);  // the slow motor's
  EXPECT_EQ(PrinterNotifications(), 1u);
}

TEST_F(ZXPrinterTest, TheStylusOnAMarginBurnsNothing) {
  WriteAt(0, 0x00);
  EXPECT_EQ(ReadAt(kOffPaper + 1), 0xBE);
  EXPECT_EQ(printer->GetStylus(), StylusState::left_margin);
  WriteAt(kOffPaper + 2, 0x80);
  EXPECT_EQ(ReadAt(kOffPaper + 3), 0xBE);
  WriteAt(kOffPaper + 4, 0x00);
  EXPECT_EQ(ReadAt(kOffPaper + 5), 0x3E);  // the write cleared the latched bits
  EXPECT_EQ(printer->GetCurrentLine(), ZXPrinter::Row{});
}

TEST_F(ZXPrinterTest, ACatchUpOverManyEventsLandsOnTheSameState) {
  // One read long after the start runs every event in between.
  WriteAt(0, 0x00);
  EXPECT_EQ(ReadAt(kOffPaper + kMargin + 100 * kPulse + 7), 0xBF);
  EXPECT_EQ(printer->GetPosition(), 101u);
  EXPECT_EQ(printer->GetCountdown(), kPulse - 7);
  // Three whole lines later, three more rows (blank: nothing was burnt).
  ReadAt(3 * 172480 + 10);
  EXPECT_EQ(printer->GetRoll().size(), 3u);
}

TEST_F(ZXPrinterTest, FeedPaperAddsTheLineInProgressThenBlankRows) {
  WriteAt(0, 0x00);
  ReadAt(kOffPaper + kMargin);
  WriteAt(kOffPaper + kMargin, 0x80);  // pixel 0
  printer->FeedPaper(3);
  ASSERT_EQ(printer->GetRoll().size(), 3u);
  EXPECT_EQ(printer->GetRoll()[0][0], 0x01);
  EXPECT_EQ(printer->GetRoll()[1], ZXPrinter::Row{});
  EXPECT_EQ(printer->GetRoll()[2], ZXPrinter::Row{});
  EXPECT_EQ(printer->GetCurrentLine(), ZXPrinter::Row{});
  EXPECT_TRUE(printer->IsRollModified());
  EXPECT_EQ(PrinterNotifications(), 1u);
}

TEST_F(ZXPrinterTest, SetRollTakesWholeRowsOnly) {
  printer->FeedPaper(1);
  const uint32_t id = printer->GetRollId();
  std::vector<uint8_t> bytes(33, 0xAA);
  EXPECT_FALSE(printer->SetRoll(bytes));
  EXPECT_EQ(printer->GetRoll().size(), 1u);
  EXPECT_EQ(printer->GetRollId(), id);
  EXPECT_TRUE(printer->IsRollModified());
  bytes.resize(64);
  bytes[32] = 0x55;
  EXPECT_TRUE(printer->SetRoll(bytes));
  EXPECT_EQ(printer->GetRollBytes(), bytes);
  EXPECT_NE(printer->GetRollId(), id);
  EXPECT_FALSE(printer->IsRollModified());
  EXPECT_EQ(PrinterNotifications(), 2u);
  // The snapshot block is the roll's byte form.
  std::vector<uint8_t> block;
  EXPECT_TRUE(printer->SaveSnapshotBlock(block));
  EXPECT_EQ(block, bytes);
  EXPECT_TRUE(printer->SetRoll({}));
  EXPECT_FALSE(printer->SaveSnapshotBlock(block));
  EXPECT_TRUE(printer->LoadSnapshotBlock(bytes));
  EXPECT_EQ(printer->GetRoll().size(), 2u);
}

// The roll as ffmpeg reads the exported image: one byte per pixel, 0x00 for
// a burnt one.
TEST_F(ZXPrinterTest, PBMExportDecodesToTheRollsPixels) {
  const std::filesystem::path dir = velvtest::MakeTempDir("pbm");
  std::vector<uint8_t> bytes(3 * 32);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 5);
  ASSERT_TRUE(printer->SetRoll(bytes));
  const std::filesystem::path path = dir / "roll.pbm";
  ASSERT_EQ(printer->ExportRollPBM(path), Status::ok);

  const std::vector<unsigned char> file = velvtest::ReadFileBytes(path);
  const std::string text(file.begin(), file.end());
  EXPECT_EQ(text.rfind("P1\r\n# Created by Velvane\r\n256 3\r\n1 ", 0), 0u) << text.substr(0, 40);
  EXPECT_EQ(text.size(), 33u + 3 * 513);

  if (!velvtest::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::filesystem::path raw = dir / "roll.gray";
  ASSERT_EQ(velvtest::RunCommand("ffmpeg -v error -i '" + path.string() +
                                 "' -f rawvideo -pix_fmt gray -y '" + raw.string() + "' 2>&1"),
            0);
  const std::vector<unsigned char> gray = velvtest::ReadFileBytes(raw);
  ASSERT_EQ(gray.size(), 3u * 256);
  for (std::size_t i = 0; i < gray.size(); ++i) {
    const bool burnt = (bytes[i / 8] >> (i % 8)) & 1;
    ASSERT_EQ(gray[i], burnt ? 0x00 : 0xFF) << i;
  }
}

TEST_F(ZXPrinterTest, PBMExportRefusesOtherExtensionsAndReportsWriteFailures) {
  const std::filesystem::path dir = velvtest::MakeTempDir("pbm");
  EXPECT_EQ(printer->ExportRollPBM(dir / "roll.PBM"), Status::unsupported);
  EXPECT_EQ(printer->ExportRollPBM(dir / "roll"), Status::unsupported);
  EXPECT_FALSE(std::filesystem::exists(dir / "roll.PBM"));
  // An empty roll is a valid image of no lines.
  ASSERT_EQ(printer->ExportRollPBM(dir / "empty.pbm"), Status::ok);
  const std::vector<unsigned char> file = velvtest::ReadFileBytes(dir / "empty.pbm");
  EXPECT_EQ(std::string(file.begin(), file.end()), "P1\r\n# Created by Velvane\r\n256 0\r\n");
  // A folder under a regular file cannot be written, and neither can a full
  // device (whatever the extension of its name).
  printer->FeedPaper(1);
  EXPECT_EQ(printer->ExportRollPBM(dir / "empty.pbm" / "x.pbm"), Status::error_saving_file);
  const std::filesystem::path full = dir / "full.pbm";
  std::filesystem::create_symlink("/dev/full", full);
  EXPECT_EQ(printer->ExportRollPBM(full), Status::error_saving_file);
}

// ---- Roll files -------------------------------------------------------------------

class RollFileTest : public ZXPrinterTest {
 protected:
  void SetUp() override {
    ZXPrinterTest::SetUp();
    dir = velvtest::MakeTempDir("roll");
  }

  std::vector<uint8_t> SomeRoll(std::size_t rows) {
    std::vector<uint8_t> bytes(rows * 32);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 7 == 0 ? i : 0);
    return bytes;
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    velvtest::WriteFileBytes(dir / name, bytes);
  }

  std::filesystem::path dir;
  RecentList recent;
};

TEST_F(RollFileTest, RollsRoundTripEmptyRawAndCompressed) {
  for (bool compress : {false, true}) {
    for (std::size_t rows : {0u, 1u, 300u}) {
      SCOPED_TRACE(std::to_string(rows) + (compress ? " compressed" : " raw"));
      context.Settings().CompressSZXSnapshot = compress;
      const std::vector<uint8_t> roll = SomeRoll(rows);
      ASSERT_TRUE(printer->SetRoll(roll));
      const std::filesystem::path path = dir / "roll.zxprl";
      ASSERT_EQ(zx_printer::SaveRollFile(*printer, path), Status::ok);
      const std::vector<unsigned char> file = velvtest::ReadFileBytes(path);
      ASSERT_GE(file.size(), 21u);
      EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "ZXPP");
      const uint32_t blockSize = file[4] | (file[5] << 8) | (file[6] << 16) | (file[7] << 24);
      EXPECT_EQ(blockSize, file.size() - 8);
      EXPECT_EQ(file[8] & 1, compress && rows != 0 ? 1 : 0);
      EXPECT_EQ(file[10] | (file[11] << 8), static_cast<int>(rows));
      if (rows == 0) {
        EXPECT_EQ(file, std::vector<unsigned char>(
                            {'Z', 'X', 'P', 'P', 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
      }

      // A different roll first, so that loading visibly replaces it.
      ASSERT_TRUE(printer->SetRoll(SomeRoll(2)));
      printer->FeedPaper(1);
      ASSERT_EQ(zx_printer::LoadRollFile(printer, path, &recent), Status::ok);
      EXPECT_EQ(printer->GetRollBytes(), roll);
      EXPECT_FALSE(printer->IsRollModified());
      ASSERT_EQ(recent.Size(), 1u);
      EXPECT_EQ(recent.Items().front(), path);
    }
  }
}

// The empty roll's own file empties a roll, and a file that is not a roll is
// refused and leaves the recent list.
TEST_F(RollFileTest, TheEmptyRollFileClearsTheRollAndOtherFilesAreRefused) {
  ASSERT_TRUE(printer->SetRoll(SomeRoll(0)));
  const std::filesystem::path empty = dir / "empty.zxprl";
  ASSERT_EQ(zx_printer::SaveRollFile(*printer, empty), Status::ok);
  ASSERT_TRUE(printer->SetRoll(SomeRoll(5)));
  EXPECT_EQ(zx_printer::LoadRollFile(printer, empty, &recent), Status::ok);
  EXPECT_TRUE(printer->GetRoll().empty());
  EXPECT_EQ(recent.Size(), 1u);

  ASSERT_TRUE(printer->SetRoll(SomeRoll(5)));
  const uint32_t id = printer->GetRollId();
  Write("text.zxprl", {'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!'});
  recent.Add(dir / "text.zxprl");
  EXPECT_EQ(zx_printer::LoadRollFile(printer, dir / "text.zxprl", &recent), Status::malformed);
  EXPECT_EQ(recent.Size(), 1u);
  EXPECT_EQ(recent.Items().front(), empty);
  EXPECT_EQ(printer->GetRoll().size(), 5u);
  EXPECT_EQ(printer->GetRollId(), id);
}

TEST_F(RollFileTest, DamagedFilesAreMalformed) {
  context.Settings().CompressSZXSnapshot = false;
  ASSERT_TRUE(printer->SetRoll(SomeRoll(2)));
  const std::vector<uint8_t> good = zx_printer::EncodeRollBlock(printer->GetRollBytes(), false);
  const std::vector<uint8_t> packed = zx_printer::EncodeRollBlock(SomeRoll(40), true);
  ASSERT_EQ(packed[8], 1);
  const auto with = [](std::vector<uint8_t> bytes, std::size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
  };
  const auto cut = [](std::vector<uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
  };
  // Cut short, with a block size that agrees.
  const auto shortened = [&](std::vector<uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    const uint32_t blockSize = static_cast<uint32_t>(size - 8);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(blockSize >> (8 * i));
    return bytes;
  };
  // A stream that inflates past the largest roll a file holds.
  std::vector<uint8_t> huge(65536u * 32, 0);
  std::vector<uint8_t> hugeStream;
  ASSERT_TRUE(utils::ZlibDeflate(hugeStream, huge.data(), huge.size(), 9));
  std::vector<uint8_t> bomb = zx_printer::EncodeRollBlock(SomeRoll(1), true);
  bomb.resize(20);
  bomb.insert(bomb.end(), hugeStream.begin(), hugeStream.end());
  bomb = shortened(bomb, bomb.size());
  // A compressed roll of 33 bytes.
  std::vector<uint8_t> odd = zx_printer::EncodeRollBlock(std::vector<uint8_t>(33, 0), true);

  const struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"short of the header", cut(good, 7)},
      {"other magic", with(good, 0, 'Y')},
      {"shorter than 21 bytes", cut(zx_printer::EncodeRollBlock({}, false), 20)},
      {"block size past the end", with(good, 5, 1)},
      {"block too small for its fields", with(good, 4, 11)},
      {"length past the end", with(good, 13, 1)},
      {"length not whole rows", with(good, 12, 33)},
      {"compressed data damaged", with(packed, 22, static_cast<uint8_t>(packed[22] ^ 0xFF))},
      {"compressed data cut short", shortened(packed, packed.size() - 4)},
      {"compressed past 65535 rows", bomb},
      {"compressed not whole rows", odd},
      {"compressed longer than declared", with(packed, 12, static_cast<uint8_t>(packed[12] - 32))},
      {"compressed shorter than declared", with(packed, 12, static_cast<uint8_t>(packed[12] + 32))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("bad.zxprl", c.bytes);
    recent.Add(dir / "bad.zxprl");
    EXPECT_EQ(zx_printer::LoadRollFile(printer, dir / "bad.zxprl", &recent), Status::malformed);
    EXPECT_TRUE(recent.Empty());
    EXPECT_EQ(printer->GetRoll().size(), 2u);
  }

  // A small stream declaring more than 32 MiB of rows is refused unread.
  std::vector<uint8_t> declared = packed;
  declared[12] = 32;
  declared[13] = 0;
  declared[14] = 0;
  declared[15] = 0x02;
  Write("declared.zxprl", declared);
  EXPECT_EQ(zx_printer::LoadRollFile(printer, dir / "declared.zxprl"), Status::too_big);
  EXPECT_EQ(printer->GetRoll().size(), 2u);

  // The largest roll a file holds does load.
  std::vector<uint8_t> most = zx_printer::EncodeRollBlock(std::vector<uint8_t>(65535u * 32, 0), true);
  Write("most.zxprl", most);
  EXPECT_EQ(zx_printer::LoadRollFile(printer, dir / "most.zxprl"), Status::ok);
  EXPECT_EQ(printer->GetRoll().size(), 65535u);
  EXPECT_EQ(zx_printer::SaveRollFile(*printer, dir / "most.zxprl"), Status::ok);
  printer->FeedPaper(1);
  EXPECT_EQ(zx_printer::SaveRollFile(*printer, dir / "over.zxprl"), Status::too_big);
  EXPECT_FALSE(std::filesystem::exists(dir / "over.zxprl"));
}

TEST_F(RollFileTest, FileErrorsAndAMissingPrinter) {
  Write("good.zxprl", zx_printer::EncodeRollBlock(SomeRoll(1), false));
  // Without a printer: 20, and the file stays in the list.
  recent.Add(dir / "good.zxprl");
  EXPECT_EQ(zx_printer::LoadRollFile(nullptr, dir / "good.zxprl", &recent),
            Status::hardware_not_present);
  EXPECT_EQ(recent.Size(), 1u);
  // Missing file.
  EXPECT_EQ(zx_printer::LoadRollFile(printer, dir / "none.zxprl", &recent),
            Status::error_opening_file);
  // Too big: a sparse file just over 32 MiB.
  const std::filesystem::path big = dir / "big.zxprl";
  Write("big.zxprl", zx_printer::EncodeRollBlock(SomeRoll(1), false));
  std::filesystem::resize_file(big, zx_printer::kMaxRollFileSize + 1);
  recent.Add(big);
  EXPECT_EQ(zx_printer::LoadRollFile(printer, big, &recent), Status::too_big);
  EXPECT_EQ(recent.Size(), 1u);
  EXPECT_EQ(recent.Items().front(), dir / "good.zxprl");
  // Saving to a full device or below a regular file fails.
  EXPECT_EQ(zx_printer::SaveRollFile(*printer, "/dev/full"), Status::error_saving_file);
  EXPECT_EQ(zx_printer::SaveRollFile(*printer, dir / "good.zxprl" / "x.zxprl"),
            Status::error_saving_file);
  printer->FeedPaper(2);
  EXPECT_EQ(zx_printer::SaveRollFile(*printer, "/dev/full"), Status::error_saving_file);
}

}  // namespace
