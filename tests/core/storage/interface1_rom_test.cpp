// The Interface 1 under its own ROM on a 48K Spectrum: the ROM's CAT, LOAD
// and SAVE commands drive the microdrives through the ports.

#include <gtest/gtest.h>

#include "core/models/spectrum/speccy48.h"
#include "core/peripherals/peripheral_factory.h"
#include "mdr_test_support.h"
#include "test_support.h"
#include "../models/spectrum/speccy_test_util.h"

namespace fs = std::filesystem;

namespace {

// Boots a machine with the interface attached and skips the test when a ROM or the cartridge file
// is absent.
class Interface1RomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VELV_REQUIRE_FILE(velvtest::SharedPath("roms/48.rom"));
    VELV_REQUIRE_FILE(velvtest::SharedPath("roms/if1-2.rom"));
    VELV_REQUIRE_FILE(cartridge);
    context.peripherals = &CorePeripheralFactory::Instance();
    machine = speccytest::BootedSpeccy48(context);
    ASSERT_TRUE(machine);
    ASSERT_TRUE(machine->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_if1), true, 2));
    interface1 = dynamic_cast<Interface1*>(machine->GetPeripheral(static_cast<int32_t>(PeripheralId::zx_if1)));
    ASSERT_NE(interface1, nullptr);
    // The reset comes after attaching, so that the machine starts up with the interface in place.
    // The 150 frames, about three seconds of Spectrum time, let the start-up finish before
    // anything is typed.
    machine->ColdReset();
    speccytest::RunFrames(*machine, 150);
  }

  // Types the line with ENTER and runs until the screen shows `wanted`.
  std::string Type(const std::string& line, const std::string& wanted, int frames = 600) {
    EXPECT_EQ(machine->Spooler().QueueKeyboardAssist(line, true), Status::ok);
    speccytest::RunUntilTyped(*machine, 400);
    std::string screen;
    // Running out of frames is no failure here: the last screen is returned and the caller has to
    // check it. An empty `wanted` is found at once, so the loop then ends after one frame.
    for (int i = 0; i < frames; ++i) {
      speccytest::RunFrame(*machine);
      screen = speccytest::ScreenText(*machine);
      if (screen.find(wanted) != std::string::npos) break;
    }
    return screen;
  }
  void Clear() {
    Type("CLS", "");
    // Type returns after a single frame for an empty text, so these extra frames give CLS time to
    // run.
    speccytest::RunFrames(*machine, 10);
  }

  fs::path cartridge = velvtest::SharedPath("testdata/microdrives/testmicrodrive.mdr");
  // Declared before the machine, which is built on it and must be destroyed first.
  mdrtest::RecordingContext context;
  std::unique_ptr<Speccy48> machine;
  Interface1* interface1 = nullptr;
};

TEST_F(Interface1RomTest, CatListsTheTestCartridge) {
  ASSERT_EQ(interface1->InsertCartridge(1, std::make_shared<DataSource>(cartridge.string()), false), Status::ok);
  // The search minds letter case: "test" is the file and "TEST" the cartridge name, so neither can
  // stand in for the other.
  const std::string screen = Type("CAT 1", "test");
  EXPECT_NE(screen.find("TEST"), std::string::npos) << screen;
  EXPECT_NE(screen.find("test"), std::string::npos) << screen;
  EXPECT_GT(context.Count(ObserverEvent::MicrodriveActivity, 1), 0);
}

TEST_F(Interface1RomTest, LoadRunsTheProgram) {
  ASSERT_EQ(interface1->InsertCartridge(1, std::make_shared<DataSource>(cartridge.string()), false), Status::ok);
  // No RUN is typed and the text is not part of the command, so finding it shows that the program
  // loaded and started by itself.
  const std::string screen = Type("LOAD *\"m\";1;\"test\"", "RUN PROGRAM OK", 1500);
  EXPECT_NE(screen.find("RUN PROGRAM OK"), std::string::npos) << screen;
}

TEST_F(Interface1RomTest, SaveOnANewCartridgeSurvivesSavingAndReloading) {
  const fs::path path = velvtest::MakeTempDir("rom") / "new.mdr";
  NewCartridgeOptions options;
  options.sectors = 180;
  options.cartname = "BLANK";
  options.formatter = CartridgeFormatter::quick;
  options.path = path;
  // The cartridge is made directly on the unit, so the ROM never has to format one.
  ASSERT_EQ(interface1->GetUnit(1)->NewCartridge(options), Status::ok);
  Type("10 PRINT \"SAVED\"", "");
  std::string screen = Type("SAVE *\"m\";1;\"p\"", "0 OK", 1500);
  ASSERT_NE(screen.find("0 OK"), std::string::npos) << screen;
  Clear();
  screen = Type("CAT 1", "p", 1500);
  EXPECT_NE(screen.find("BLANK"), std::string::npos) << screen;
  // The line break ties the match to a "p" at the start of a line, as the catalogue prints it, and
  // not to one inside other text.
  EXPECT_NE(screen.find("\np"), std::string::npos) << screen;
  ASSERT_TRUE(interface1->GetUnit(1)->m_modified);

  // Ejecting writes it back; a fresh insert still lists the program.
  ASSERT_TRUE(interface1->GetUnit(1)->EjectCartridge());
  // Another unit is used, so the contents can only come from the file that was written back.
  ASSERT_EQ(interface1->InsertCartridge(2, std::make_shared<DataSource>(path.string()), false), Status::ok);
  std::vector<MicrodriveFileEntry> cat;
  interface1->GetUnit(2)->Catalogue(cat);
  ASSERT_EQ(cat.size(), 1u);
  EXPECT_EQ(cat[0].filename, "p");
  EXPECT_EQ(interface1->GetUnit(2)->CheckCartridge(), 0u);
  // The first catalogue shows the same names. Left on the screen, it would satisfy the wait and
  // both checks before CAT 2 had printed anything.
  Clear();
  screen = Type("CAT 2", "p", 1500);
  EXPECT_NE(screen.find("BLANK"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\np"), std::string::npos) << screen;
}

}  // namespace
