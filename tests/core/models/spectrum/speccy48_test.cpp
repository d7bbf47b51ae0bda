#include "core/models/spectrum/speccy48.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/basic/spectrum_texts.h"
#include "core/peripherals/controller_profiles.h"
#include "../../machine/signal_only_deck.h"
#include "../../peripherals/profile_context.h"
#include "core/peripherals/filtered_beeper.h"
#include "core/machine/machine_context.h"
#include "core/machine/machine_tape_deck.h"
#include "core/tape/cassette_block.h"
#include "speccy_test_util.h"

namespace {

using speccytest::RunFrame;

// A host whose RAM-fill seed is known, with the deck a test gives it.
class FixedSeedHost : public NullMachineContext {
 public:
  uint32_t DrawRAMFillSeed() override { return 0x12345678; }
  MachineTapeDeck* GetTapeDeck() override { return deck; }
  MachineTapeDeck* deck = nullptr;
};

// A host that can switch its canvas off and stop listening.
class OutputHost : public FixedSeedHost {
 public:
  bool IsDisplayOn() const override { return canvas; }
  bool IsSoundHeard(AudioDeviceKind) const override { return heard; }
  bool canvas = true;
  bool heard = true;
};

// A cassette deck for the EAR input and the save capture.
class FakeDeck : public machinetest::SignalOnlyDeck {
 public:
  bool HasTape() const override { return hasTape; }
  bool IsIdle() const override { return !hasTape || stopped || recording || paused; }
  bool GetEarLevel() const override { return ear; }
  bool OnEARRead(Machine&, uint8_t&) override { return false; }
  bool IsRecording() const override { return recording; }
  bool RecordSpectrumSave(Machine&, uint16_t start, uint16_t length, bool isData) override {
    saves.push_back({start, length, isData});
    return accept;
  }
  // The signal side and the tape's blocks are not used by these tests.
  bool OnEdge(uint64_t) override { return false; }
  void OnStartTape() override {}
  const std::vector<CassetteBlock>& GetBlocks() const override { return blocks; }
  std::vector<CassetteBlock> blocks;
  struct Save {
    uint16_t start, length;
    bool isData;
  };
  bool hasTape = true;
  bool stopped = false;
  bool recording = false;
  bool paused = false;
  bool ear = false;
  bool accept = true;
  std::vector<Save> saves;
};

class Speccy48Test : public ::testing::Test {
 protected:
  void SetUp() override {
    speccytest::LocateRoms();
    host.Settings().LateTimings = false;
    host.Settings().Issue2 = false;
    host.Settings().FilteredBeeper = true;
  }

  // A machine of the test's host, or of the context given.
  std::unique_ptr<Speccy48> Make(Model model = Model::spectrum_48k,
                                 MachineContext* context = nullptr) {
    auto m = std::make_unique<Speccy48>(static_cast<int32_t>(model), context ? *context : host);
    EXPECT_EQ(m->Initialise(), Status::ok);
    return m;
  }

  // Puts code at an address and points the processor at it.
  static void Load(Speccy& m, uint16_t at, std::initializer_list<uint8_t> code) {
    uint16_t a = at;
    for (uint8_t b : code) m.WriteByte(a++, b);
    m.GetZ80().PC = at;
  }

  // Runs a frame with the processor halted and opens the next one (its
  // "Frame start" dispatched), leaving the processor free to step.
  static void QuietFrame(Speccy& m) {
    Load(m, 0x8000, {0xF3, 0x76});  // DI; HALT
    RunFrame(m);
    m.GetScheduler().Dispatch(m.GetZ80().TStates);
    m.GetZ80().Halted = false;
  }

  // T-states one instruction takes from `start`.
  static uint32_t Cost(Speccy& m, uint32_t start) {
    m.GetZ80().TStates = start;
    m.GetZ80().Step();
    return m.GetZ80().TStates - start;
  }

  FixedSeedHost host;
};

TEST_F(Speccy48Test, TimingsAndFrameEvents) {
  auto m = Make();
  EXPECT_EQ(m->GetClockHz(), 3500000u);
  EXPECT_EQ(m->GetFrameLength(), 69888u);
  EXPECT_EQ(m->GetTimingValues()[Machine::kTimingIntPulseLength], 32u);
  EXPECT_EQ(m->GetContentionTable().size(), 57344u);
  std::vector<std::pair<std::string, uint32_t>> events;
  for (const ScheduledEvent& e : m->GetScheduler().GetScheduledEvents()) {
    events.emplace_back(m->GetScheduler().GetRegisteredEvents().at(e.id).name, e.requestedTime);
  }
  EXPECT_EQ(events, (std::vector<std::pair<std::string, uint32_t>>{
                        {"Frame start", 0}, {"Set INT line high", 32}, {"Frame end", 69888}}));
}

TEST_F(Speccy48Test, InterruptIsRaisedAtTheFrameBoundaryFor32TStates) {
  auto m = Make();
  velvz80::Z80& z = m->GetZ80();
  Load(*m, 0x8000, {0xFB, 0x76});  // EI; HALT
  z.InterruptMode = 1;
  RunFrame(*m);
  EXPECT_EQ(z.IntLine, LineState::low);
  EXPECT_LT(z.TStates, 8u);  // wrapped into the new frame
  EXPECT_EQ(m->GetCompletedFrameTStates(), 69888u);
  EXPECT_FALSE(m->WasInterruptTakenInPulse());
  m->GetScheduler().Dispatch(z.TStates);  // "Frame start"
  ASSERT_TRUE(z.AcceptInterrupt());
  EXPECT_TRUE(m->WasInterruptTakenInPulse());
  EXPECT_EQ(z.PC, 0x0038);
  // The line is released at T-state 32.
  uint32_t due = 0;
  ASSERT_TRUE(m->GetScheduler().GetNextEventTime(due));
  EXPECT_EQ(due, 32u);
  ASSERT_LT(z.TStates, due);
  z.Execute(due - z.TStates);
  m->GetScheduler().Dispatch(z.TStates);
  EXPECT_EQ(z.IntLine, LineState::high);
}

TEST_F(Speccy48Test, MemoryContentionOnInstructions) {
  for (bool late : {false, true}) {
    host.Settings().LateTimings = late;
    auto m = Make();
    const uint32_t shift = late ? 1 : 0;
    // NOP fetched from contended RAM at the first contended T-state.
    Load(*m, 0x6000, {0x00});
    EXPECT_EQ(Cost(*m, 14335 + shift), 10u) << late;
    Load(*m, 0x6000, {0x00});
    EXPECT_EQ(Cost(*m, 14335 + shift + 6), 4u) << late;  // delay 0
    Load(*m, 0x6000, {0x00});
    EXPECT_EQ(Cost(*m, 14335 + shift + 224 * 192), 4u);  // below the display
    // The same from uncontended RAM.
    Load(*m, 0x8000, {0x00});
    EXPECT_EQ(Cost(*m, 14335 + shift), 4u);
    // LD A,(0x4000): the data read lands on the first contended T-state.
    Load(*m, 0x8000, {0x3A, 0x00, 0x40});
    EXPECT_EQ(Cost(*m, 14325 + shift), 19u);
    // Early timings see no delay at 14334, late ones none at 14335.
    Load(*m, 0x6000, {0x00});
    EXPECT_EQ(Cost(*m, 14334 + shift), 4u);
  }
}

TEST_F(Speccy48Test, IOContentionOnInstructions) {
  auto m = Make();
  velvz80::Z80& z = m->GetZ80();
  // IN A,(n) samples at the start of its I/O cycle, 7 T-states in.
  z.A() = 0x00;
  Load(*m, 0x8000, {0xDB, 0xFE});
  EXPECT_EQ(Cost(*m, 14328), 7u + 1u + 5u + 3u);  // N:1, C:3 at 14336
  z.A() = 0x00;
  Load(*m, 0x8000, {0xDB, 0xFE});
  EXPECT_EQ(Cost(*m, 100), 11u);  // border: no delay
  // IN A,(C) with 0x40FF: high byte contended, odd port: C:1 four times.
  z.BC.W = 0x40FF;
  Load(*m, 0x8000, {0xED, 0x78});
  EXPECT_EQ(Cost(*m, 14327), 8u + (6 + 1) + (0 + 1) + (6 + 1) + (0 + 1));
  z.BC.W = 0x40FF;
  Load(*m, 0x8000, {0xED, 0x78});
  EXPECT_EQ(Cost(*m, 30000 + 224 * 192), 12u);
}

TEST_F(Speccy48Test, FloatingBusAtKnownBeamPositions) {
  auto m = Make();
  velvz80::Z80& z = m->GetZ80();
  m->WriteByte(0x4000, 0x5A);
  m->WriteByte(0x5800, 0x38);
  m->WriteByte(0x4001, 0x81);
  m->WriteByte(0x4100, 0x42);
  // IN A,(0xFF) reads 10 T-states after it starts (4 + 3 + 1 + 2).
  struct Case {
    uint32_t start;
    uint8_t value;
  };
  for (Case c : {Case{14328, 0x5A}, Case{14329, 0x38}, Case{14330, 0x81}, Case{14332, 0xFF},
                 Case{14328 + 224, 0x42}, Case{100, 0xFF}, Case{60000, 0xFF}}) {
    z.A() = 0x00;
    Load(*m, 0x8000, {0xDB, 0xFF});
    z.TStates = c.start;
    z.Step();
    EXPECT_EQ(z.A(), c.value) << c.start;
  }
}

TEST_F(Speccy48Test, BorderWritesAreTimedAndDeduplicated) {
  auto m = Make();
  velvz80::Z80& z = m->GetZ80();
  QuietFrame(*m);  // the new frame opens at border 0: one entry
  // OUT (0xFE),A reaches the ULA 8 T-states in; a border in line 10 at
  // pixel column (T mod 224) / 4 * 8 bits.
  z.A() = 0x02;
  Load(*m, 0x8000, {0xD3, 0xFE, 0xD3, 0xFE, 0xD3, 0xFF});
  z.TStates = 10 * 224 + 100;
  z.Step();
  z.Step();  // same colour again: no entry
  z.A() = 0x05;
  z.Step();  // odd port: the ULA does not see it
  const auto& changes = m->GetSpeccyDisplay().borderChanges;
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].tstate, 10u * 224 + 108);
  EXPECT_EQ(changes[1].colour, 2);
  EXPECT_EQ(m->GetLastPortFEWrite(), 0x02);
  int32_t column = 0, line = 0;
  z.TStates = changes[1].tstate;
  m->GetBeamPosition(column, line);
  EXPECT_EQ(column, 27);
  EXPECT_EQ(line, 10 - 64);
}

TEST_F(Speccy48Test, UniformBorderAndFlashPhaseOverFrames) {
  auto m = Make();
  Load(*m, 0x8000, {0xF3, 0x76});  // DI; HALT
  std::vector<int> phases;
  for (int frame = 1; frame <= 34; ++frame) {
    RunFrame(*m);
    phases.push_back(m->GetSpeccyDisplay().flashPhase);
    if (frame >= 2) {
      EXPECT_FALSE(m->GetSpeccyDisplay().borderChanged) << frame;
      EXPECT_EQ(m->GetSpeccyDisplay().uniformBorderColour, 0);
    }
  }
  for (int frame = 1; frame <= 34; ++frame) {
    EXPECT_EQ(phases[static_cast<std::size_t>(frame - 1)], (frame >= 17 && frame <= 32) ? 1 : 0)
        << frame;
  }
}

TEST_F(Speccy48Test, ScreenCopyFollowsTheBeam) {
  auto m = Make();
  velvz80::Z80& z = m->GetZ80();
  QuietFrame(*m);
  // LD (HL),A writes 4 + 3 T-states in (plus contention on the write).
  z.HL.W = 0x4000;
  z.A() = 0xAA;
  Load(*m, 0x8000, {0x77});
  z.TStates = 0;
  z.Step();
  EXPECT_EQ(m->GetSpeccyDisplay().screenCopy[0], 0xAA);
  z.A() = 0x55;
  Load(*m, 0x8000, {0x77});
  z.TStates = 14340;  // the write lands once the beam has passed column 0
  z.Step();
  EXPECT_EQ(m->GetSpeccyDisplay().screenCopy[0], 0xAA);
  EXPECT_EQ(m->ReadByte(0x4000), 0x55);
  // The next frame starts from the memory as it is.
  QuietFrame(*m);
  EXPECT_EQ(m->GetSpeccyDisplay().screenCopy[0], 0x55);
}

// Nobody looks at the picture while the host's canvas is off, nor hears the
// speaker while it is muted: the frame start takes no screen copy, the frame
// end filters no sound; both come back with the switches.
TEST_F(Speccy48Test, CanvasAndSoundWorkOnlyForSomeoneWhoTakesThem) {
  OutputHost output;
  auto m = Make(Model::spectrum_48k, &output);
  auto& beeper = static_cast<BeeperFiltered&>(*m->GetBeeper());
  QuietFrame(*m);
  m->WriteByte(0x4000, 0x3C);
  output.canvas = false;
  output.heard = false;
  // OUT (FE),A with A = 0x10 (EAR on) mid-frame: a change for the speaker.
  m->GetZ80().A() = 0x10;
  Load(*m, 0x9000, {0xD3, 0xFE, 0xF3, 0x76});
  m->GetZ80().TStates = 30000;
  RunFrame(*m);
  m->GetScheduler().Dispatch(m->GetZ80().TStates);
  EXPECT_NE(m->GetSpeccyDisplay().screenCopy[0], 0x3C) << "captured with the canvas off";
  // Only those after the frame's last sample boundary wait for the next.
  EXPECT_EQ(beeper.GetCursor(), beeper.GetCarried()) << "the T-states of an unheard frame are used up";
  EXPECT_EQ(beeper.GetSamples(), std::vector<int16_t>(m->GetAudioFrameTiming().samples, 0))
      << "filtered for nobody";
  output.canvas = true;
  output.heard = true;
  QuietFrame(*m);
  EXPECT_EQ(m->GetSpeccyDisplay().screenCopy[0], 0x3C);
}

// The context answers from its own profiles: the keyboard emulates the
// native cursor keys.
TEST_F(Speccy48Test, KeyboardMatrixThroughPortFE) {
  profiletest::WithProfiles<NullMachineContext> context(host.Settings());
  auto m = Make(Model::spectrum_48k, &context);
  KeyboardState keys;
  m->PressKey(keys, ZXKeyFromName("Q"));      // row 2 (0xFBFE) bit 0
  m->PressKey(keys, ZXKeyFromName("T"));      // row 2 bit 4
  m->PressKey(keys, ZXKeyFromName("Space"));  // row 7 (0x7FFE) bit 0
  m->PressKey(keys, ZXKeyFromName("Caps Shift"));  // row 0 (0xFEFE) bit 0
  m->SetInputState(keys);
  EXPECT_EQ(keys.matrix[2], 0x11);
  struct Case {
    uint16_t port;
    uint8_t value;
  };
  for (Case c : {Case{0xFBFE, 0xFF & ~0x11}, Case{0x7FFE, 0xFE}, Case{0xFEFE, 0xFE},
                 Case{0xFDFE, 0xFF}, Case{0x7AFE, 0xEE}, Case{0x00FE, 0xEE},
                 Case{0xFEFE, 0xFE}}) {
    EXPECT_EQ(m->ReadPort(c.port), c.value) << std::hex << c.port;
  }
  // A change of the keyboard state is seen on the next read of the same row.
  keys.matrix[0] = 0;
  m->SetInputState(keys);
  EXPECT_EQ(m->ReadPort(0xFEFE), 0xFF);
  // Host keys typed as pairs: DELETE is CAPS SHIFT + 0.
  keys.directions[0] = 1u << 6;
  m->SetInputState(keys);
  EXPECT_EQ(m->ReadPort(0xFEFE), 0xFE);
  EXPECT_EQ(m->ReadPort(0xEFFE), 0xFE);
  // The keyboard's profile is native cursor keys: left is CAPS SHIFT + 5.
  keys.directions[0] = 1u << 0;
  m->SetInputState(keys);
  EXPECT_EQ(m->ReadPort(0xF7FE), 0xEF);
  EXPECT_EQ(m->ReadPort(0xFEFE), 0xFE);
}

TEST_F(Speccy48Test, EarAndMicBits) {
  {
    auto m = Make();
    EXPECT_EQ(m->ReadPort(0x7FFE), 0xFF);  // after reset: 0x18 has EAR set
    m->WritePort(0x00FE, 0x00);
    EXPECT_EQ(m->ReadPort(0x7FFE), 0xBF);
    m->WritePort(0x00FE, 0x10);
    EXPECT_EQ(m->ReadPort(0x7FFE), 0xFF);
    m->WritePort(0x00FE, 0x08);
    EXPECT_EQ(m->ReadPort(0x7FFE), 0xBF);  // issue 3: MIC alone does not show
  }
  host.Settings().Issue2 = true;
  auto m = Make();
  m->WritePort(0x00FE, 0x08);
  EXPECT_EQ(m->ReadPort(0x7FFE), 0xFF);
  // A playing tape drives bit 6; an idle or paused deck does not.
  FakeDeck deck;
  host.deck = &deck;
  m->WritePort(0x00FE, 0x00);
  deck.ear = true;
  EXPECT_EQ(m->ReadPort(0x7FFE), 0xFF);
  deck.ear = false;
  m->WritePort(0x00FE, 0x10);
  EXPECT_EQ(m->ReadPort(0x7FFE), 0xBF);
  deck.paused = true;
  EXPECT_EQ(m->ReadPort(0x7FFE), 0xFF);
  deck.paused = false;
  deck.stopped = true;
  EXPECT_EQ(m->ReadPort(0x7FFE), 0xFF);
}

// A frame's share of the sample clock: 880 or 881 samples at 3.5 MHz.
TEST_F(Speccy48Test, EveryFrameYieldsItsShareOfSamplesFromEitherBeeper) {
  for (bool filtered : {true, false}) {
    host.Settings().FilteredBeeper = filtered;
    auto m = Make();
    // A tone: OUT (0xFE),A; XOR 0x10; JR back.
    Load(*m, 0x8000, {0xF3, 0x3E, 0x10, 0xD3, 0xFE, 0xEE, 0x10, 0x18, 0xFA});
    for (int f = 0; f < 3; ++f) RunFrame(*m);
    ASSERT_NE(m->GetBeeper(), nullptr);
    EXPECT_EQ(m->GetBeeper()->IsFiltered(), filtered);
    const std::size_t samples = m->GetAudioFrameTiming().samples;
    EXPECT_TRUE(samples == 880 || samples == 881) << samples;
    std::vector<int16_t> mix(samples, 0);
    m->GetBeeper()->MixInto(mix);
    EXPECT_TRUE(std::any_of(mix.begin(), mix.end(), [](int16_t s) { return s != 0; }));
    EXPECT_TRUE(m->GetAudioDevices().Contains(m->GetBeeper()));
  }
  // Changing the setting replaces the beeper at the next frame start.
  host.Settings().FilteredBeeper = true;
  auto m = Make();
  host.Settings().FilteredBeeper = false;
  RunFrame(*m);
  EXPECT_FALSE(m->GetBeeper()->IsFiltered());
  EXPECT_EQ(m->GetAudioDevices().size(), 2u);  // tape noise and the beeper
}

TEST_F(Speccy48Test, RamFillFollowsTheSeed) {
  auto m = Make();
  const uint32_t first = 0x12345678u * 214013u + 2531011u;
  EXPECT_EQ(m->GetRAM()[0], static_cast<uint8_t>(first >> 16));
  EXPECT_EQ(m->GetRAM()[1], static_cast<uint8_t>(first >> 24));
}

TEST_F(Speccy48Test, SixteenKMemoryAndPages) {
  auto m16 = Make(Model::spectrum_16k);
  std::vector<uint8_t> pages;
  m16->AppendRAMPageIds(pages);
  EXPECT_EQ(pages, std::vector<uint8_t>{5});  // the page the 16K really uses
  uint16_t first = 1, last = 0;
  m16->GetRAMRange(first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0x7FFF);
  m16->WriteByte(0x8000, 0x12);
  EXPECT_EQ(m16->ReadByte(0x8000), 0xFF);
  EXPECT_EQ(m16->ReadByte(0xFFFF), 0xFF);
  EXPECT_EQ(m16->GetRAMPage(7).size, 0u);
  uint8_t value = 0;
  PageDescriptor at{0x9000, RAMPage::page_7, ROMType::any};
  EXPECT_FALSE(m16->ReadBankedMemory(at, value));
  PageDescriptor screen{0x4000, RAMPage::page_5, ROMType::any};
  m16->WriteByte(0x4000, 0x99);
  ASSERT_TRUE(m16->ReadBankedMemory(screen, value));
  EXPECT_EQ(value, 0x99);

  auto m48 = Make();
  pages.clear();
  m48->AppendRAMPageIds(pages);
  EXPECT_EQ(pages, (std::vector<uint8_t>{0, 2, 5}));
  m48->WriteByte(0x9000, 0x34);
  ASSERT_TRUE(m48->ReadBankedMemory(at, value));
  EXPECT_EQ(value, 0x34);
  PageDescriptor rom{0x0000, RAMPage::any, ROMType::zx_48k};
  ASSERT_TRUE(m48->ReadBankedMemory(rom, value));
  EXPECT_EQ(value, m48->ReadByte(0));
  EXPECT_EQ(m48->Memory().GetSlotRAMPage(0x8000 >> 10), RAMPage::page_2);
  EXPECT_EQ(m48->Memory().GetSlotRAMPage(0xC000 >> 10), RAMPage::page_0);
  std::vector<uint8_t> custom;
  EXPECT_FALSE(m48->GetCustomROMImages(custom));
  std::vector<std::string> lines;
  m48->GetStateText(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"  RAM Top: $FFFF", "  Last port $FE value: $18"}));
}

TEST_F(Speccy48Test, RomSaveCaptureWithARecordingDeck) {
  FakeDeck deck;
  deck.recording = true;
  host.deck = &deck;
  auto m = Make();
  velvz80::Z80& z = m->GetZ80();
  const auto prepare = [&](uint16_t de) {
    z.IFF1 = 0;
    z.AF_.W = 0xFF45;
    z.AF.W = 0x1234;
    z.BC.W = 0x0000;
    z.IX.W = 0x7FFF;
    z.DE.W = de;
    z.SP = 0xF000;
    m->WriteByte(0xF000, 0x71);
    m->WriteByte(0xF001, 0x05);
  };
  prepare(0x0011);
  m->WritePort(0x00FE, 0x00);
  ASSERT_EQ(deck.saves.size(), 1u);
  EXPECT_EQ(deck.saves[0].start, 0x8000);
  EXPECT_EQ(deck.saves[0].length, 0x10);
  EXPECT_TRUE(deck.saves[0].isData);
  EXPECT_EQ(z.DE.W, 0xFFFF);
  EXPECT_EQ(z.IX.W, 0x8010);
  EXPECT_EQ(z.PC, 0x0571);
  EXPECT_EQ(z.SP, 0xF002);
  EXPECT_EQ(z.AF.W, 0xFF45);
  // DE of 0 would mean 0xFFFF bytes: not taken. Nor with interrupts on, nor
  // MIC set, nor past the end of memory.
  prepare(0x0000);
  m->WritePort(0x00FE, 0x00);
  prepare(0x0011);
  z.IFF1 = 1;
  m->WritePort(0x00FE, 0x00);
  prepare(0x0011);
  m->WritePort(0x00FE, 0x08);
  prepare(0x8002);
  m->WritePort(0x00FE, 0x00);
  EXPECT_EQ(deck.saves.size(), 1u);
  // The edge of the address space is still allowed.
  prepare(0x8001);
  m->WritePort(0x00FE, 0x00);
  ASSERT_EQ(deck.saves.size(), 2u);
  EXPECT_EQ(deck.saves[1].length, 0x8000);
}

class RecordingHost : public FixedSeedHost {
 public:
  bool IsRZXRecording() const override { return true; }
  void OnRZXInterrupt() override { ++interrupts; }
  int interrupts = 0;
};

TEST_F(Speccy48Test, RzxRecordingClosesFramesAtTheInterrupt) {
  RecordingHost recorder;
  auto m = Make(Model::spectrum_48k, &recorder);
  velvz80::Z80& z = m->GetZ80();
  // Interrupts off: the frame is closed by the machine at INT.
  Load(*m, 0x8000, {0xF3, 0x76});
  RunFrame(*m);
  EXPECT_EQ(recorder.interrupts, 1);
  // Interrupts on: the processor's acceptance closes it instead.
  z.IFF1 = z.IFF2 = 1;
  z.InterruptMode = 1;
  m->EndFrame();
  EXPECT_EQ(recorder.interrupts, 1);
  ASSERT_TRUE(z.AcceptInterrupt());
  EXPECT_EQ(recorder.interrupts, 2);
  // Right after EI at the boundary one more instruction runs first.
  z.IFF1 = z.IFF2 = 1;
  z.PostEI = true;
  z.Halted = false;
  Load(*m, 0x8000, {0x00, 0x00});
  m->EndFrame();
  EXPECT_FALSE(z.PostEI);
  EXPECT_EQ(z.PC, 0x8001);
  EXPECT_EQ(recorder.interrupts, 2);  // the interrupt is now takeable
}

TEST_F(Speccy48Test, ControllerProfilesPressKeys) {
  profiletest::WithProfiles<NullMachineContext> context(host.Settings());
  ProfileManager& pm = context.profiles;
  auto m = Make(Model::spectrum_48k, &context);
  KeyboardState keys;
  // Controller 1 as a Sinclair Interface 2 (port 1) joystick: fire is 0,
  // up is 9.
  pm.FindOrCreateProfile(1, "Pad", 1)->emulatedJoystick = EmulatedJoystick::sinclair_if2_port_1;
  keys.directions[1] = KeyboardState::kFireFlag | 0x4;
  m->SetInputState(keys);
  EXPECT_EQ(m->ReadPort(0xEFFE), 0xFF & ~0x01 & ~0x02);
  // A controller button bound to a key presses that key.
  ControllerProfile* pad = pm.FindOrCreateProfile(1, "Pad", 2);
  ASSERT_EQ(pad->KeysFromText(true, "B1:Fire,B2:Space"), Status::ok);
  pad->emulatedJoystick = EmulatedJoystick::kempston;
  keys.directions[1] = 0;
  keys.buttons[1] = 0x2;
  m->SetInputState(keys);
  EXPECT_EQ(m->ReadPort(0x7FFE), 0xFE);
  EXPECT_EQ(m->ReadPort(0xEFFE), 0xFF);  // no key-pressing joystick now
}

}  // namespace
