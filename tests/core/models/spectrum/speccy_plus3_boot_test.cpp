// The +2A and +3 with their real ROMs: the start-up menu, +3 BASIC, and on
// the +3 the disk in drive A: its catalogue, the Loader booting it, and a
// program saved onto a blank disk that survives being written out and read
// back.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/models/spectrum/speccy_plus3.h"
#include "core/storage/fdc.h"
#include "speccy_test_util.h"
#include "test_support.h"

namespace {

using speccytest::RunFrames;
using speccytest::RunUntilTyped;
using speccytest::ScreenText;

std::filesystem::path TestDisk() { return velvtest::SharedPath("testdata/disks/testdsk.dsk"); }

std::unique_ptr<SpeccyPlus3> BootedPlus3(MachineContext& context, Model model, int frames = 150) {
  speccytest::LocateRoms();
  auto m = std::make_unique<SpeccyPlus3>(static_cast<int32_t>(model), context);
  if (m->Initialise() != Status::ok) return nullptr;
  RunFrames(*m, frames);
  return m;
}

// Runs until the screen shows the text (or the frames run out).
bool RunUntilShown(Speccy& m, const std::string& text, int maxFrames) {
  for (int i = 0; i < maxFrames; i += 10) {
    if (ScreenText(m).find(text) != std::string::npos) return true;
    RunFrames(m, 10);
  }
  return ScreenText(m).find(text) != std::string::npos;
}

// Types a line into +3 BASIC and waits for the editor to take it.
void TypeLine(Speccy& m, const std::string& line) {
  ASSERT_EQ(m.Spooler().QueueKeyboardAssist(line, true), Status::ok);
  RunUntilTyped(m, 3000);
  RunFrames(m, 30);
}

// After a report the editor redraws its screen on the next key and drops
// the keys typed meanwhile: an empty line takes that key.
void ClearReport(Speccy& m) { TypeLine(m, ""); }

// Picks "+3 BASIC" (entry 1) from the menu.
void EnterBASIC(SpeccyPlus3& m) {
  ASSERT_EQ(m.SelectStartupMenuItem(1), Status::ok);
  RunUntilTyped(m, 600);
  RunFrames(m, 30);
}

// The controller takes disk images only once its image support is in:
// until then the disk tests have nothing to run.
Status InsertFile(SpeccyPlus3& m, uint8_t unit, const std::filesystem::path& path) {
  auto source = std::make_shared<DataSource>();
  source->SetPath(path);
  return m.GetFDC()->InsertDisk(unit, source);
}

class SpeccyPlus3Boot : public ::testing::TestWithParam<Model> {};

TEST_P(SpeccyPlus3Boot, BootsToTheMenuAndRunsBASIC) {
  NullMachineContext context;
  auto m = BootedPlus3(context, GetParam());
  ASSERT_NE(m, nullptr);
  const std::string menu = ScreenText(*m);
  for (const char* entry : {"Loader", "+3 BASIC", "Calculator", "48 BASIC"}) {
    EXPECT_NE(menu.find(entry), std::string::npos) << entry << "\n" << menu;
  }
  EXPECT_TRUE(m->IsReadyForKeystroke());
  EnterBASIC(*m);
  EXPECT_EQ(m->Spooler().GetKeyboardAssistState(), 0);
  TypeLine(*m, "PRINT 1234+4321");
  RunFrames(*m, 20);
  const std::string screen = ScreenText(*m);
  EXPECT_NE(screen.find("5555"), std::string::npos) << screen;
  EXPECT_NE(screen.find("0 OK, 0:1"), std::string::npos) << screen;
  EXPECT_EQ(m->GetLast7FFD() & Speccy128::kLockBit, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, SpeccyPlus3Boot,
                         ::testing::Values(Model::spectrum_plus2A, Model::spectrum_plus3));

TEST(SpeccyPlus3Disk, CatalogueAndLoaderOfTheTestDisk) {
  NullMachineContext context;
  // The disk goes in before the ROM starts the motor (a running drive
  // takes no disk).
  auto m = BootedPlus3(context, Model::spectrum_plus3, 0);
  ASSERT_NE(m, nullptr);
  const Status inserted = InsertFile(*m, 0, TestDisk());
  if (inserted == Status::not_implemented) GTEST_SKIP() << "the controller takes no disks yet";
  ASSERT_EQ(inserted, Status::ok);
  RunFrames(*m, 150);

  EnterBASIC(*m);
  TypeLine(*m, "CAT");
  ASSERT_TRUE(RunUntilShown(*m, "0 OK", 1500)) << ScreenText(*m);
  EXPECT_NE(ScreenText(*m).find("DISK"), std::string::npos) << ScreenText(*m);

  // The Loader of the menu boots the disk's "DISK" program.
  m->ColdReset();
  RunFrames(*m, 150);
  ASSERT_EQ(m->SelectStartupMenuItem(0), Status::ok);
  RunUntilTyped(*m, 600);
  EXPECT_TRUE(RunUntilShown(*m, "RUN PROGRAM OK", 3000)) << ScreenText(*m);
}

TEST(SpeccyPlus3Disk, ProgramSavedOnABlankDiskSurvivesSaveAndReload) {
  NullMachineContext context;
  auto m = BootedPlus3(context, Model::spectrum_plus3, 0);
  ASSERT_NE(m, nullptr);
  const Status blank = m->GetFDC()->CreateBlankDisk(0, false, true);
  if (blank == Status::not_implemented) GTEST_SKIP() << "the controller makes no blank disks yet";
  ASSERT_EQ(blank, Status::ok);
  RunFrames(*m, 150);

  EnterBASIC(*m);
  TypeLine(*m, "10 PRINT \"RAN\";6*7");
  TypeLine(*m, "SAVE \"PROG\"");
  ASSERT_TRUE(RunUntilShown(*m, "0 OK", 2000)) << ScreenText(*m);

  const auto dir = velvtest::MakeTempDir("plus3disk");
  const std::filesystem::path file = dir / "saved.dsk";
  ASSERT_EQ(m->GetFDC()->GetDrive(0).disk.SaveAs(file), Status::ok);
  ASSERT_TRUE(std::filesystem::exists(file));

  // A fresh machine with the written image.
  NullMachineContext context2;
  auto again = BootedPlus3(context2, Model::spectrum_plus3, 0);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(InsertFile(*again, 0, file), Status::ok);
  RunFrames(*again, 150);
  EnterBASIC(*again);
  TypeLine(*again, "LOAD \"PROG\"");
  ASSERT_TRUE(RunUntilShown(*again, "0 OK", 2000)) << ScreenText(*again);
  ClearReport(*again);
  TypeLine(*again, "RUN");
  EXPECT_TRUE(RunUntilShown(*again, "RAN42", 500)) << ScreenText(*again);
}

}  // namespace
