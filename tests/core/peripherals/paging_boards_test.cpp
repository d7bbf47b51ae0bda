// The memory-paging add-ons on a Spectrum: the Interface 2 cartridge slot,
// the Currah MicroSpeech and MicroSource, the Multiface 1, 128 and 3 and the
// Spec-Mate, as the factory builds them and the machine's memory path and
// ports drive them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/machine/machine_context.h"
#include "core/machine/rom_cache.h"
#include "core/models/spectrum/speccy128.h"
#include "core/models/spectrum/speccy48.h"
#include "core/models/spectrum/speccy_plus3.h"
#include "core/peripherals/paging_boards.h"
#include "core/peripherals/peripheral_factory.h"
#include "core/peripherals/sp0256al2.h"
#include "platform/folders.h"
#include "speech_test_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Builds peripherals through the factory; reports input-recording playback
// as the test sets it.
class PagingContext : public NullMachineContext {
 public:
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t> option) override {
    return CorePeripheralFactory::Create(machine, id, option);
  }
  bool IsPlayingInputRecording() const override { return playing; }

  bool playing = false;
};

std::vector<uint8_t> SharedBytes(const std::string& name) {
  const std::vector<unsigned char> b = velvtest::ReadFileBytes(velvtest::SharedPath("roms/" + name));
  return {b.begin(), b.end()};
}

// A ROM image whose byte i is `seed` + i / 256 (each 256-byte block its own
// value), so that the mapping of any address can be told.
std::vector<uint8_t> PatternROM(std::size_t size, uint8_t seed) {
  std::vector<uint8_t> rom(size);
  for (std::size_t i = 0; i < size; ++i) rom[i] = static_cast<uint8_t>(seed + i / 256);
  return rom;
}

// A support folder of the test's own whose "Roms" holds links to the shared
// ROMs, so that the tests can add the Currah ROMs and an allophone pack; the
// ROM cache and the pack start empty.
class PagingBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = velvtest::MakeTempDir("paging");
    fs::create_directories(m_base / "Roms");
    std::error_code ec;
    for (const char* name : {"48.rom", "128-0.rom", "128-1.rom", "plus3-40-0.rom", "plus3-40-1.rom",
                             "plus3-40-2.rom", "plus3-40-3.rom", "mf1.rom", "mf128.rom", "mf3.rom",
                             "specmate.rom"}) {
      fs::create_symlink(velvtest::SharedPath(std::string("roms/") + name), m_base / "Roms" / name, ec);
    }
    FoldersWin::Get().SetBaseFolder(m_base, AppMode::Development);
    ROMCache::Get().Invalidate();
    SP0256AL2::UnloadAllophonePack();
    m_context.Settings().Multiface1Visible = true;
    m_context.Settings().AYLogLevel = 0;
  }

  void TearDown() override {
    m_machine.reset();
    SP0256AL2::UnloadAllophonePack();
    ROMCache::Get().Invalidate();
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
  }

  void WriteROM(const char* name, const std::vector<uint8_t>& bytes) {
    velvtest::WriteFileBytes(m_base / "Roms" / name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
  }
  void WritePack() {
    const std::vector<uint8_t> pack = speechtest::BuildPack(speechtest::SameRecordings(64, 2000), 44100);
    velvtest::WriteFileBytes(m_base / "Roms" / kAllophonePackFileName,
                             std::vector<unsigned char>(pack.begin(), pack.end()));
  }

  // A machine of the model at the start of a frame, interrupts off.
  Speccy& Make(Model model) {
    m_machine.reset();
    switch (model) {
      case Model::spectrum_128k:
        m_machine = std::make_unique<Speccy128>(static_cast<int32_t>(model), m_context);
        break;
      case Model::spectrum_plus3:
        m_machine = std::make_unique<SpeccyPlus3>(static_cast<int32_t>(model), m_context);
        break;
      default:
        m_machine = std::make_unique<Speccy48>(static_cast<int32_t>(model), m_context);
        break;
    }
    EXPECT_EQ(m_machine->Initialise(), Status::ok);
    m_machine->GetZ80().IFF1 = m_machine->GetZ80().IFF2 = 0;
    return *m_machine;
  }

  // The device of the id attached to the current machine; null when the
  // factory made none.
  template <class Board>
  Board* Attach(PeripheralId id, std::optional<int32_t> option = {}) {
    if (!m_machine->SetPeripheralAttached(static_cast<int32_t>(id), true, option)) return nullptr;
    return dynamic_cast<Board*>(m_machine->GetPeripheral(static_cast<int32_t>(id)));
  }

  // Runs the code placed at 0x8000 until PC reaches its end.
  void Run(const std::vector<uint8_t>& code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
      m_machine->WriteByte(static_cast<uint16_t>(0x8000 + i), code[i]);
    }
    velvz80::Z80& z = m_machine->GetZ80();
    z.PC = 0x8000;
    const uint16_t end = static_cast<uint16_t>(0x8000 + code.size());
    for (int i = 0; i < 1000 && z.PC != end; ++i) z.Execute(1);
    ASSERT_EQ(z.PC, end);
  }

  fs::path m_base;
  PagingContext m_context;
  std::unique_ptr<Speccy> m_machine;
};

// ---- The factory ------------------------------------------------------------------

TEST_F(PagingBoardTest, FactoryBuildsEachBoardOnlyWithItsROM) {
  Speccy& m = Make(Model::spectrum_48k);
  const auto create = [&m](PeripheralId id, std::optional<int32_t> option = {}) {
    return CorePeripheralFactory::Create(m, static_cast<int32_t>(id), option);
  };
  // No Currah ROM in the folder (and no pack): no device.
  EXPECT_EQ(create(PeripheralId::currah_uspeech), nullptr);
  EXPECT_EQ(create(PeripheralId::currah_usource), nullptr);
  // The pack alone is not enough for the MicroSpeech.
  WritePack();
  EXPECT_EQ(create(PeripheralId::currah_uspeech), nullptr);
  WriteROM("currah.rom", PatternROM(2048, 0x10));
  WriteROM("microsource.rom", PatternROM(8192, 0x40));
  EXPECT_NE(dynamic_cast<CurrahSpeech*>(create(PeripheralId::currah_uspeech).get()), nullptr);
  EXPECT_NE(dynamic_cast<CurrahSource*>(create(PeripheralId::currah_usource).get()), nullptr);
  // The Interface 2 needs no ROM file.
  EXPECT_NE(dynamic_cast<Interface2*>(create(PeripheralId::zx_if2).get()), nullptr);
  EXPECT_NE(dynamic_cast<SpecMate*>(create(PeripheralId::specmate).get()), nullptr);

  struct Case {
    std::optional<int32_t> option;
    int32_t model;  // -1: no device
  };
  for (const Case& c : {Case{{}, 0}, Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, -1}, Case{-1, -1}}) {
    SCOPED_TRACE(c.option.value_or(99));
    std::unique_ptr<Peripheral> p = create(PeripheralId::multiface, c.option);
    auto* mf = dynamic_cast<Multiface*>(p.get());
    if (c.model < 0) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(mf, nullptr);
    EXPECT_EQ(mf->GetModel(), c.model);
    EXPECT_EQ(mf->GetROM().bytes, SharedBytes(c.model == 0 ? "mf1.rom" : c.model == 1 ? "mf128.rom" : "mf3.rom"));
    EXPECT_EQ(mf->GetRAM().size(), 8192u);
    EXPECT_EQ(mf->GetSupportedFeatures(), std::vector<PeripheralFeature>{PeripheralFeature::activation_button});
    EXPECT_FALSE(mf->HasCapability(PeripheralFeature::activation_button));
  }

  // Without its ROM the Multiface and the Spec-Mate are not built either.
  fs::remove(m_base / "Roms" / "mf128.rom");
  fs::remove(m_base / "Roms" / "specmate.rom");
  ROMCache::Get().Invalidate();
  EXPECT_EQ(create(PeripheralId::multiface, 1), nullptr);
  EXPECT_EQ(create(PeripheralId::specmate), nullptr);
}

TEST_F(PagingBoardTest, FactoryPicksTheMultifaceOfTheModel) {
  for (auto [model, expected] : {std::pair{Model::spectrum_48k, 0}, std::pair{Model::spectrum_128k, 1},
                                  std::pair{Model::spectrum_plus3, 2}}) {
    Make(model);
    Multiface* mf = Attach<Multiface>(PeripheralId::multiface);
    ASSERT_NE(mf, nullptr);
    EXPECT_EQ(mf->GetModel(), expected);
    // Only the Multiface 1 starts visible.
    EXPECT_EQ(mf->IsVisible(), expected == 0);
  }
}

// ---- Interface 2 ------------------------------------------------------------------

TEST_F(PagingBoardTest, Interface2TakesOnlyA16KCartridge) {
  Speccy& m = Make(Model::spectrum_48k);
  const std::vector<uint8_t> basic = SharedBytes("48.rom");
  Interface2* slot = Attach<Interface2>(PeripheralId::zx_if2);
  ASSERT_NE(slot, nullptr);
  // An empty slot leaves the machine's ROM in view.
  EXPECT_FALSE(slot->IsPagedIn());
  EXPECT_EQ(m.ReadByte(0x0001), basic[1]);

  for (std::size_t size : {std::size_t{0}, std::size_t{8192}, std::size_t{16383}, std::size_t{16385}}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(slot->InsertROMCartridge(std::vector<uint8_t>(size, 0x42)));
    EXPECT_FALSE(slot->IsPagedIn());
    EXPECT_FALSE(slot->GetROM().custom);
    EXPECT_EQ(m.ReadByte(0x0001), basic[1]);
  }

  const std::vector<uint8_t> cartridge = PatternROM(16384, 0x80);
  ASSERT_TRUE(slot->InsertROMCartridge(cartridge));
  EXPECT_TRUE(slot->IsPagedIn());
  EXPECT_TRUE(slot->GetROM().custom);
  for (uint16_t a : {0x0000, 0x1234, 0x3FFF}) EXPECT_EQ(m.ReadByte(a), cartridge[a]) << a;
  EXPECT_EQ(m.Memory().GetSlotROMPage(0), ROMType::zx_if2);
  EXPECT_EQ(m.Memory().GetSlotROMPage(15), ROMType::zx_if2);
  // Writes are discarded.
  m.GetProcessor().WriteHookedMemory(0x0100, 0x00);
  EXPECT_EQ(m.ReadByte(0x0100), cartridge[0x100]);

  // A second cartridge replaces the first at once; nothing pages it out.
  const std::vector<uint8_t> second = PatternROM(16384, 0x20);
  ASSERT_TRUE(slot->InsertROMCartridge(second));
  EXPECT_EQ(m.ReadByte(0x2000), second[0x2000]);
  slot->SetPagedIn(false);
  m.Reset();
  EXPECT_TRUE(slot->IsPagedIn());
  EXPECT_EQ(m.ReadByte(0x2000), second[0x2000]);
  // The processor starts in the cartridge.
  EXPECT_EQ(m.ReadMemory(0x0000, true), second[0]);
}

// ---- Currah MicroSpeech -------------------------------------------------------------

TEST_F(PagingBoardTest, MicroSpeechFlipsAt0038AndReportsItsQueue) {
  WritePack();
  const std::vector<uint8_t> rom = PatternROM(2048, 0x10);
  WriteROM("currah.rom", rom);
  Speccy& m = Make(Model::spectrum_48k);
  const std::vector<uint8_t> basic = SharedBytes("48.rom");
  CurrahSpeech* speech = Attach<CurrahSpeech>(PeripheralId::currah_uspeech);
  ASSERT_NE(speech, nullptr);
  const AudioDeviceList& devices = m.GetAudioDevices();
  EXPECT_EQ(std::count(devices.begin(), devices.end(), &speech->GetChip()), 1);
  EXPECT_FALSE(speech->IsPagedIn());

  // Each access of 0x0038, read or written, flips; the byte read is the one
  // of the mapping before the flip.
  struct Step {
    uint16_t address;
    bool write;
    uint8_t expected;  // for reads
    bool pagedAfter;
  };
  const Step steps[] = {
      {0x0100, false, basic[0x100], false},
      {0x1000, false, basic[0x1000], false},  // paged out: the ROM's byte stands
      {0x0038, false, basic[0x38], true},
      {0x0100, false, rom[0x100], true},
      {0x0900, false, rom[0x100], true},      // the 2 KB repeat at 0x0800
      {0x2000, false, 0xFF, true},            // no source above 0x1000
      {0x1000, false, 0x00, true},            // the queue is empty
      {0x1FFF, false, 0x00, true},
      {0x0038, true, 0, false},
      {0x0100, false, basic[0x100], false},
      {0x0038, true, 0, true},
      {0x0038, false, rom[0x38 & 0x7FF], false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << std::hex << s.address << (s.write ? " write" : " read"));
    if (s.write) {
      m.GetProcessor().WriteHookedMemory(s.address, 0x00);
    } else {
      EXPECT_EQ(m.ReadMemory(s.address, false), s.expected);
    }
    EXPECT_EQ(speech->IsPagedIn(), s.pagedAfter);
  }
  EXPECT_EQ(m.Memory().GetSlotROMPage(0), ROMType::zx_48k);

  // A program pages the ROM in, speaks three allophones and reads the queue
  // flag, then sets the higher intonation (an odd address of 0x3000-0x3FFF).
  Run({
      0x3A, 0x38, 0x00,  // LD A,(0x0038)  page in
      0x3E, 0x05,        // LD A,5
      0x32, 0x00, 0x10,  // LD (0x1000),A
      0x32, 0x00, 0x10,  // LD (0x1000),A
      0x32, 0x00, 0x10,  // LD (0x1000),A
      0x3A, 0x00, 0x10,  // LD A,(0x1000)
      0x32, 0x00, 0x90,  // LD (0x9000),A
      0x32, 0x01, 0x30,  // LD (0x3001),A
  });
  EXPECT_TRUE(speech->IsPagedIn());
  EXPECT_EQ(m.ReadByte(0x9000), 1);
  EXPECT_GE(speech->GetChip().QueueLength(), 2u);
  EXPECT_EQ(speech->GetChip().GetPitch(), 107);
  speech->Write(0x3002, 0);
  EXPECT_EQ(speech->GetChip().GetPitch(), 100);
  // A reset silences the chip and leaves the ROM in.
  m.Reset();
  EXPECT_TRUE(speech->IsPagedIn());
  EXPECT_EQ(speech->GetChip().GetPitch(), 100);
}

// ---- Currah MicroSource -------------------------------------------------------------

TEST_F(PagingBoardTest, MicroSourceFlipsAt2BAEBeforeTheRead) {
  const std::vector<uint8_t> rom = PatternROM(8192, 0x40);
  WriteROM("microsource.rom", rom);
  Speccy& m = Make(Model::spectrum_48k);
  const std::vector<uint8_t> basic = SharedBytes("48.rom");
  CurrahSource* source = Attach<CurrahSource>(PeripheralId::currah_usource);
  ASSERT_NE(source, nullptr);
  // The read of 0x2BAE gives the byte of the mapping in force after the flip.
  EXPECT_EQ(m.ReadMemory(0x2BAE, false), rom[0x0BAE]);
  EXPECT_TRUE(source->IsPagedIn());
  EXPECT_EQ(m.ReadMemory(0x0010, false), rom[0x10]);
  EXPECT_EQ(m.ReadMemory(0x2010, false), rom[0x10]);  // the 8 KB repeat
  EXPECT_EQ(m.ReadMemory(0x2BAE, false), basic[0x2BAE]);
  EXPECT_FALSE(source->IsPagedIn());
  EXPECT_EQ(m.ReadMemory(0x2BAD, false), basic[0x2BAD]);
  // A write flips too; a reset pages out.
  m.GetProcessor().WriteHookedMemory(0x2BAE, 0);
  EXPECT_TRUE(source->IsPagedIn());
  m.Reset();
  EXPECT_FALSE(source->IsPagedIn());
  EXPECT_EQ(m.ReadByte(0x0010), basic[0x10]);
}

// ---- Multiface -----------------------------------------------------------------------

TEST_F(PagingBoardTest, MultifacePortsByModel) {
  struct Op {
    bool write;
    uint16_t port;
    int expected;  // the value read; -1 for a write
    bool pagedAfter;
    bool visibleAfter;
  };
  struct Case {
    const char* name;
    Model machine;
    int32_t model;
    bool visibleSetting;
    std::vector<Op> ops;
  };
  const std::vector<Case> cases = {
      {"MF1 visible", Model::spectrum_48k, 0, true,
       {{false, 0x009F, 0xFF, true, true},
        {false, 0x001F, 0xFF, false, true},
        {false, 0x00BF, 0xFF, false, true},  // not one of the Multiface 1's ports
        {false, 0x00FF, 0xFF, false, true},
        {false, 0x109F, 0xFF, true, true},   // the low byte decides
        {true, 0x001F, -1, true, true}}},    // writes do not page
      {"MF128 new, on a 48K", Model::spectrum_48k, 1, true,
       // Hidden until a page-in through 0x0066 has shown it.
       {{false, 0x00BF, 0xFF, false, false},
        {false, 0x003F, 0xFF, false, false}}},
      {"MF128 on a 128K", Model::spectrum_128k, 1, true,
       {{false, 0x00BF, 0xFF, false, false},
        {true, 0x7FFD, -1, false, false}}},
      {"MF3 on a +3", Model::spectrum_plus3, 2, true,
       {{false, 0x00BF, 0xFF, false, false},   // bit 7 set pages out
        {false, 0x003F, 0xFF, true, true},     // bit 7 clear pages in and shows it
        {false, 0x00BF, 0xFF, false, true},
        {false, 0x003B, 0xFF, false, true},    // (port & 0x74) != 0x34: not decoded
        {true, 0x003F, -1, false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_context.Settings().Multiface1Visible = c.visibleSetting;
    Speccy& m = Make(c.machine);
    Multiface* mf = Attach<Multiface>(PeripheralId::multiface, c.model);
    ASSERT_NE(mf, nullptr);
    for (const Op& op : c.ops) {
      SCOPED_TRACE(testing::Message() << std::hex << op.port << (op.write ? " write" : " read"));
      if (op.write) {
        m.WritePort(op.port, 0x00);
      } else {
        EXPECT_EQ(m.ReadPort(op.port), op.expected);
      }
      EXPECT_EQ(mf->IsPagedIn(), op.pagedAfter);
      EXPECT_EQ(mf->IsVisible(), op.visibleAfter);
    }
  }
}

TEST_F(PagingBoardTest, HiddenMultiface1AnswersNothingAndIgnoresTheButton) {
  m_context.Settings().Multiface1Visible = false;
  Speccy& m = Make(Model::spectrum_48k);
  Multiface* mf = Attach<Multiface>(PeripheralId::multiface, 0);
  ASSERT_NE(mf, nullptr);
  EXPECT_FALSE(mf->IsVisible());
  uint8_t value = 0x5A;
  EXPECT_FALSE(mf->Read(0x009F, value));
  EXPECT_EQ(value, 0x5A);
  EXPECT_FALSE(mf->IsPagedIn());
  mf->PressButton();
  EXPECT_FALSE(m.GetZ80().NMIPending);
  EXPECT_FALSE(mf->IsButtonLatched());
  std::vector<std::string> lines;
  mf->DumpState(lines);
  EXPECT_EQ(lines, std::vector<std::string>{"  Enabled: false"});
}

TEST_F(PagingBoardTest, Multiface128VisibilityFollowsItsPortsAndTheNMI) {
  Speccy& m = Make(Model::spectrum_128k);
  Multiface* mf = Attach<Multiface>(PeripheralId::multiface, 1);
  ASSERT_NE(mf, nullptr);
  // The button and the NMI fetch at 0x0066 page it in and show it.
  mf->PressButton();
  EXPECT_TRUE(m.GetZ80().NMIPending);
  m.ReadMemory(0x0066, true);
  EXPECT_TRUE(mf->IsPagedIn());
  EXPECT_TRUE(mf->IsVisible());
  EXPECT_EQ(m.Memory().GetSlotRAMPage(8), RAMPage::page_mf);
  // Bit 7 of the 0xBF read is the screen bit of the last 7FFD write.
  for (auto [last7FFD, expected] : {std::pair{0x00, 0x7F}, std::pair{0x08, 0xFF}, std::pair{0x17, 0x7F}}) {
    m.WritePort(0x7FFD, static_cast<uint8_t>(last7FFD));
    EXPECT_EQ(m.ReadPort(0x00BF), expected) << last7FFD;
    EXPECT_TRUE(mf->IsPagedIn());
  }
  // OUT to 0x3F while paged in hides it: IN from 0xBF then gives 0xFF and
  // does not page in.
  m.WritePort(0x003F, 0);
  EXPECT_FALSE(mf->IsVisible());
  EXPECT_EQ(m.ReadPort(0x003F), 0xFF);
  EXPECT_FALSE(mf->IsPagedIn());
  m.WritePort(0x7FFD, 0x08);
  EXPECT_EQ(m.ReadPort(0x00BF), 0xFF);
  EXPECT_FALSE(mf->IsPagedIn());
  // OUT to 0xBF while paged out changes nothing.
  m.WritePort(0x00BF, 0);
  EXPECT_FALSE(mf->IsVisible());
  // The next NMI shows it again.
  mf->PressButton();
  m.ReadMemory(0x0066, true);
  EXPECT_TRUE(mf->IsVisible());
  EXPECT_EQ(m.ReadPort(0x003F), 0xFF);
  EXPECT_FALSE(mf->IsPagedIn());
  EXPECT_EQ(m.ReadPort(0x00BF), 0xFF);
  EXPECT_TRUE(mf->IsPagedIn());
  // A reset pages out and keeps it visible.
  m.Reset();
  EXPECT_FALSE(mf->IsPagedIn());
  EXPECT_TRUE(mf->IsVisible());
}

TEST_F(PagingBoardTest, Multiface3ReadsBackThePagingPorts) {
  Speccy& m = Make(Model::spectrum_plus3);
  Multiface* mf = Attach<Multiface>(PeripheralId::multiface);
  ASSERT_NE(mf, nullptr);
  m.WritePort(0x7FFD, 0x10);
  EXPECT_EQ(m.ReadPort(0x7F3F), 0x10);
  EXPECT_TRUE(mf->IsPagedIn());
  m.WritePort(0x1FFD, 0x04);
  m.WritePort(0x3FFD, 0x5A);  // the floppy controller's data register
  struct Case {
    uint16_t port;
    uint8_t expected;
    bool paged;
  };
  for (const Case& c : {Case{0x1F3F, 0x04, true}, Case{0x3FBF, 0x5A, false}, Case{0x7FBF, 0x10, false},
                        Case{0x7F3F, 0x10, true}, Case{0x003F, 0xFF, true}, Case{0xFFBF, 0xFF, false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.port);
    EXPECT_EQ(m.ReadPort(c.port), c.expected);
    EXPECT_EQ(mf->IsPagedIn(), c.paged);
  }
  // On a 128K the Multiface 3 pages but reads nothing back.
  Speccy& m128 = Make(Model::spectrum_128k);
  mf = Attach<Multiface>(PeripheralId::multiface, 2);
  ASSERT_NE(mf, nullptr);
  m128.WritePort(0x7FFD, 0x10);
  EXPECT_EQ(m128.ReadPort(0x7F3F), 0xFF);
  EXPECT_TRUE(mf->IsPagedIn());
}

TEST_F(PagingBoardTest, MultifaceButtonRaisesOneNMIUntilAPortWrite) {
  Speccy& m = Make(Model::spectrum_48k);
  Multiface* mf = Attach<Multiface>(PeripheralId::multiface, 0);
  ASSERT_NE(mf, nullptr);
  velvz80::Z80& z = m.GetZ80();
  mf->PressButton();
  EXPECT_TRUE(z.NMIPending);
  z.NMIPending = false;  // taken
  mf->PressButton();
  EXPECT_FALSE(z.NMIPending);
  // A reset or a write to a Multiface port frees the button.
  m.WritePort(0x001F, 0);
  mf->PressButton();
  EXPECT_TRUE(z.NMIPending);
  z.NMIPending = false;
  m.Reset();
  mf->PressButton();
  EXPECT_TRUE(z.NMIPending);
  // The NMI line low: nothing is latched.
  z.NMIPending = false;
  m.Reset();
  z.NMILine = LineState::low;
  mf->PressButton();
  EXPECT_FALSE(z.NMIPending);
  z.NMILine = LineState::high;
}

TEST_F(PagingBoardTest, MultifaceRAMRestoresOnlyWhole) {
  Make(Model::spectrum_48k);
  Multiface* mf = Attach<Multiface>(PeripheralId::multiface, 0);
  ASSERT_NE(mf, nullptr);
  mf->RestoreRAM(std::vector<uint8_t>(8191, 0x11));
  mf->RestoreRAM(std::vector<uint8_t>(8193, 0x22));
  EXPECT_EQ(mf->GetRAM(), std::vector<uint8_t>(8192, 0));
  const std::vector<uint8_t> image = PatternROM(8192, 3);
  mf->RestoreRAM(image);
  EXPECT_EQ(mf->GetRAM(), image);
  // Seen at 0x2000 once paged in, and writable there.
  mf->SetPagedIn(true);
  EXPECT_EQ(m_machine->ReadByte(0x2000 + 0x300), image[0x300]);
  m_machine->GetProcessor().WriteHookedMemory(0x3FFF, 0xAB);
  EXPECT_EQ(mf->GetRAM()[0x1FFF], 0xAB);
  m_machine->GetProcessor().WriteHookedMemory(0x0000, 0xAB);
  EXPECT_EQ(m_machine->ReadByte(0x0000), SharedBytes("mf1.rom")[0]);
}

// The real Multiface ROMs: the button's NMI is taken once, the fetch from
// 0x0066 pages the Multiface in, and its own code runs: it keeps the machine's
// state in its RAM and pages itself in and out through its ports.
TEST_F(PagingBoardTest, MultifaceROMRunsItsMenuCodeAfterTheButton) {
  for (auto [model, rom] : {std::pair{Model::spectrum_48k, "mf1.rom"}, std::pair{Model::spectrum_128k, "mf128.rom"},
                            std::pair{Model::spectrum_plus3, "mf3.rom"}}) {
    SCOPED_TRACE(rom);
    Speccy& m = Make(model);
    Multiface* mf = Attach<Multiface>(PeripheralId::multiface);
    ASSERT_NE(mf, nullptr);
    for (int i = 0; i < 100; ++i) m.RunFrame();  // to the start-up screen
    mf->PressButton();
    mf->PressButton();
    velvz80::Z80& z = m.GetZ80();
    // The NMI, then the fetch from 0x0066 out of the Multiface's ROM.
    z.Execute(1);
    ASSERT_EQ(z.PC, 0x0066);
    z.Execute(1);
    EXPECT_TRUE(mf->IsPagedIn());
    EXPECT_TRUE(mf->IsVisible());
    EXPECT_EQ(m.ReadByte(0x0066), SharedBytes(rom)[0x66]);
    EXPECT_EQ(m.Memory().GetSlotROMPage(0), mf->GetROM().type);

    uint32_t nmis = 0;
    uint32_t pagings = 0;
    bool ranInside = false;
    bool paged = true;
    for (int i = 0; i < 100000; ++i) {
      const bool pending = z.NMIPending;
      z.Execute(1);
      if (pending && !z.NMIPending) ++nmis;
      if (paged && z.PC < 0x4000) ranInside = true;
      if (mf->IsPagedIn() != paged) ++pagings;
      paged = mf->IsPagedIn();
      if (z.TStates >= m.GetFrameLength()) m.RunFrame();
    }
    EXPECT_EQ(nmis, 0u);  // the second press raised none
    EXPECT_TRUE(ranInside);
    EXPECT_GE(pagings, 2u);
    const std::vector<uint8_t>& ram = mf->GetRAM();
    EXPECT_TRUE(std::any_of(ram.begin(), ram.end(), [](uint8_t b) { return b != 0; }));
  }
}

// ---- Spec-Mate ---------------------------------------------------------------------------

TEST_F(PagingBoardTest, SpecMatePagesInAt0066AndOutAfter006D) {
  Speccy& m = Make(Model::spectrum_48k);
  const std::vector<uint8_t> basic = SharedBytes("48.rom");
  const std::vector<uint8_t> rom = SharedBytes("specmate.rom");
  SpecMate* mate = Attach<SpecMate>(PeripheralId::specmate);
  ASSERT_NE(mate, nullptr);
  struct Step {
    uint16_t address;
    bool fetch;
    uint8_t expected;
    bool pagedAfter;
  };
  const Step steps[] = {
      {0x0065, true, basic[0x65], false},
      {0x0066, false, rom[0x66], true},  // a data read pages it in too, before the byte
      {0x0067, true, rom[0x67], true},
      {0x0100, false, rom[0x100], true},
      {0x006D, true, rom[0x6D], false},  // the byte comes from the Spec-Mate, then out
      {0x006D, false, basic[0x6D], false},
      {0x0066, true, rom[0x66], true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << std::hex << s.address);
    EXPECT_EQ(m.ReadMemory(s.address, s.fetch), s.expected);
    EXPECT_EQ(mate->IsPagedIn(), s.pagedAfter);
  }
  // The button: one NMI until the ROM pages out.
  velvz80::Z80& z = m.GetZ80();
  mate->PressButton();
  EXPECT_TRUE(z.NMIPending);
  z.NMIPending = false;
  mate->PressButton();
  EXPECT_FALSE(z.NMIPending);
  m.ReadMemory(0x006D, false);
  mate->PressButton();
  EXPECT_TRUE(z.NMIPending);
  z.NMIPending = false;
  m.Reset();
  EXPECT_FALSE(mate->IsPagedIn());
  EXPECT_FALSE(mate->IsButtonLatched());

  // A real NMI pages the Spec-Mate in and runs its code (0x0066 jumps on
  // into it), which leaves it through 0x006D.
  for (int i = 0; i < 100; ++i) m.RunFrame();
  mate->PressButton();
  z.Execute(1);
  ASSERT_EQ(z.PC, 0x0066);
  z.Execute(1);
  EXPECT_TRUE(mate->IsPagedIn());
  EXPECT_EQ(z.PC, rom[0x67] | (rom[0x68] << 8));
  z.PC = 0x006D;
  z.Execute(1);
  EXPECT_FALSE(mate->IsPagedIn());
}

// ---- Input-recording playback -----------------------------------------------------------

TEST_F(PagingBoardTest, PlaybackFreezesTheNMIPagers) {
  Speccy& m = Make(Model::spectrum_48k);
  Multiface* mf = Attach<Multiface>(PeripheralId::multiface, 0);
  SpecMate* mate = Attach<SpecMate>(PeripheralId::specmate);
  ASSERT_NE(mf, nullptr);
  ASSERT_NE(mate, nullptr);
  m_context.playing = true;
  m.ReadMemory(0x0066, true);
  EXPECT_FALSE(mf->IsPagedIn());
  EXPECT_FALSE(mate->IsPagedIn());
  EXPECT_EQ(m.ReadPort(0x009F), 0xFF);
  EXPECT_FALSE(mf->IsPagedIn());
  m_context.playing = false;
  m.ReadMemory(0x0066, true);
  EXPECT_TRUE(mf->IsPagedIn());
  EXPECT_TRUE(mate->IsPagedIn());
  m_context.playing = true;
  m.ReadMemory(0x006D, false);
  m.ReadPort(0x001F);
  EXPECT_TRUE(mf->IsPagedIn());
  EXPECT_TRUE(mate->IsPagedIn());
}

}  // namespace
