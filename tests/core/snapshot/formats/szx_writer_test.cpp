// The SZX writer: the blocks it writes for each machine, their values, and
// round trips through the reader.

#include <gtest/gtest.h>

#include <cstring>

#include "core/foundations/compression.h"
#include "core/foundations/file_utils.h"
#include "core/peripherals/controller_profiles.h"
#include "core/snapshot/snapshot_factory.h"
#include "core/tape/tape_deck.h"
#include "core/z80/z80.h"
#include "szx_test_support.h"
#include "test_support.h"

namespace {

using namespace szxtest;

// Saves Spectrum machines as SZX bytes and checks them in two ways: by reading fields at fixed
// offsets in the blocks, and by loading the bytes back and comparing state. Find leads to the nth
// block of an id, counted from 0, and gives null when there are too few. Its pointer is to the
// 8-byte block header, so body fields start at offset 8, and it dies with the file's vector. A
// host destroys its old machine when asked for a new one, so tests fetch the machine again after a
// load.
const uint8_t* Find(const std::vector<uint8_t>& file, const std::string& id, int nth = 0) {
  for (const auto& [name, at] : Blocks(file)) {
    if (name == id && nth-- == 0) return file.data() + at;
  }
  return nullptr;
}

// Fills the machine with values that depend on the seed alone, so a failing seed can be replayed.
// The order of the draws is part of that: moving or adding one changes each value after it. WZ is
// made odd and so is never zero, the interrupt mode stays within 0 to 2, and the T-state stays
// inside the frame. The issue 2 setting is left alone.
void Scramble(Speccy48& m, uint32_t seed) {
  std::mt19937 rng(seed);
  auto word = [&] { return static_cast<uint16_t>(rng()); };
  velvz80::Z80& z = m.GetZ80();
  z.AF.W = word(); z.BC.W = word(); z.DE.W = word(); z.HL.W = word();
  z.AF_.W = word(); z.BC_.W = word(); z.DE_.W = word(); z.HL_.W = word();
  z.IX.W = word(); z.IY.W = word(); z.SP = word(); z.PC = word(); z.WZ = word() | 1;
  z.I = static_cast<uint8_t>(rng());
  z.SetR(static_cast<uint8_t>(rng()));
  z.IFF1 = rng() & 1;
  z.IFF2 = rng() & 1;
  z.InterruptMode = static_cast<uint8_t>(rng() % 3);
  z.Halted = rng() & 1;
  z.PostEI = rng() & 1;
  z.LastInstructionSetFlags = rng() & 1;
  m.SetTStates(rng() % m.GetFrameLength());
  m.SetPortFELatch(static_cast<uint8_t>(rng()));
  m.SetLateTimings(rng() & 1);
  // Three pages are written whatever the model, so the RAM vector must hold at least 48 KB on a
  // 16K too. The seed is moved by one to draw the RAM from a stream other than the registers'.
  const auto ram = RandomBytes(3 * kSZXPageSize, seed + 1);
  std::copy(ram.begin(), ram.end(), m.GetRAM().begin());
}

TEST(SZXWriter, BlocksOfThe16KAnd48K) {
  TestHost host;
  // The profiles live in a singleton shared by all tests in the process, and the KEYB value
  // checked below depends on them.
  ProfileManager::Get().Reset();
  host.Make(Model::spectrum_48k).SetLateTimings(false);
  auto file = Save(host);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8),
            (std::vector<uint8_t>{'Z', 'X', 'S', 'T', 1, 5, 1, 0}));
  EXPECT_EQ(Ids(file), (std::vector<std::string>{"CRTR", "Z80R", "SPCR", "KEYB", "JOY", "RAMP",
                                                 "RAMP", "RAMP"}));
  // Offset 10 is the page number: 8 bytes of block header, then 2 of flags. Pages come in address
  // order, 5 at 0x4000, 2 at 0x8000 and 0 at 0xC000.
  EXPECT_EQ(Find(file, "RAMP", 0)[10], 5);
  EXPECT_EQ(Find(file, "RAMP", 1)[10], 2);
  EXPECT_EQ(Find(file, "RAMP", 2)[10], 0);
  const uint8_t* spcr = Find(file, "SPCR");
  EXPECT_EQ(spcr[9], 0);  // no 7FFD on a 48K
  EXPECT_EQ(spcr[10], 0);
  EXPECT_EQ(Find(file, "KEYB")[12], 5);  // the keyboard's native cursor keys

  host.Make(Model::spectrum_16k);
  host.speccy()->SetLateTimings(true);
  file = Save(host);
  // Byte 6 of the file header is the machine id, 0 for the 16K and 1 for the 48K; bit 0 of byte 7
  // is the late timings flag.
  EXPECT_EQ(file[6], 0);
  EXPECT_EQ(file[7], 1);
  EXPECT_EQ(Ids(file), (std::vector<std::string>{"CRTR", "Z80R", "SPCR", "KEYB", "JOY", "RAMP"}));
  EXPECT_EQ(Find(file, "RAMP")[10], 5);
}

// The Z80R block gives the T-state within the frame and how long the
// interrupt request is still held: a state caught at a frame's end, before
// the count has moved on, is the start of the next frame with its request
// raised.
TEST(SZXWriter, FramePositionAndHeldInterruptRequest) {
  TestHost host;
  Speccy48& m = host.Make(Model::spectrum_48k);
  velvz80::Z80& z = m.GetZ80();
  struct Case {
    uint32_t tstates;
    LineState line;
    uint32_t savedTStates;
    uint8_t held;
  };
  // A 48K frame has 69888 T-states and the request is held for 32 of them. At 8 with the line low,
  // 32 - 8 = 24 are left; at 40 none are. 69890 wraps to 2 and leaves 30, and there the line's old
  // level does not matter, since the new frame raises the request itself.
  for (const Case& c : {Case{8, LineState::low, 8, 24}, Case{8, LineState::high, 8, 0},
                        Case{40, LineState::low, 40, 0}, Case{69890, LineState::high, 2, 30},
                        Case{69890, LineState::low, 2, 30}}) {
    // Both fields are set in each case, so no case depends on what the one before it left behind.
    z.TStates = c.tstates;
    z.IntLine = c.line;
    const auto file = Save(host);
    const uint8_t* z80r = Find(file, "Z80R");
    ASSERT_NE(z80r, nullptr);
    EXPECT_EQ(SZXRead32(z80r + 37), c.savedTStates) << c.tstates;
    EXPECT_EQ(z80r[41], c.held) << c.tstates << " line " << (c.line == LineState::low);
  }
}

TEST(SZXWriter, CompressionRuleForPagesAndROM) {
  TestHost host;
  Speccy48& m = host.Make(Model::spectrum_48k);
  // Noise does not get smaller under deflate while a page of one value shrinks to almost nothing,
  // so pages 2 and 0 take the two branches of the rule within one file.
  const auto noise = RandomBytes(kSZXPageSize, 4);
  std::copy(noise.begin(), noise.end(), m.GetRAMPagePointer(2));
  std::fill_n(m.GetRAMPagePointer(0), kSZXPageSize, 0xAB);
  host.Settings().CompressSZXSnapshot = true;
  auto file = Save(host);
  const uint8_t* two = Find(file, "RAMP", 1);
  // 16387 is 2 bytes of flags, 1 of page number and the 16384 raw bytes.
  EXPECT_EQ(SZXRead32(two + 4), 16387u);  // did not shrink: raw
  EXPECT_EQ(SZXRead16(two + 8), 0);
  EXPECT_EQ(SZXRead16(Find(file, "RAMP", 2) + 8), 1);
  // The writer's own override wins over the setting.
  file = Save(host, false);
  EXPECT_EQ(SZXRead16(Find(file, "RAMP", 2) + 8), 0);
  host.Settings().CompressSZXSnapshot = false;
  // The file is a temporary here: it lives until the end of the full expression, which is just
  // long enough for the pointer Find returns. Keeping that pointer in a variable would leave it
  // dangling.
  EXPECT_EQ(SZXRead16(Find(Save(host), "RAMP", 2) + 8), 0);
  EXPECT_EQ(SZXRead16(Find(Save(host, true), "RAMP", 2) + 8), 1);

  // A custom ROM is saved and comes back.
  std::vector<uint8_t> rom(kSZXPageSize, 0x00);
  // One byte that is not zero tells this ROM from an empty image, and the rest still compresses
  // well, so the flag checked below is 1.
  rom[0] = 0xF3;
  ASSERT_TRUE(m.SetROMImages(memview(rom.data(), rom.size())));
  file = Save(host, true);
  const uint8_t* block = Find(file, "ROM");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(SZXRead16(block + 8), 1);
  EXPECT_EQ(SZXRead32(block + 10), kSZXPageSize);
  // The load can replace the host's machine, so m must not be used from here on.
  ASSERT_EQ(Read(host, file), Status::ok);
  std::vector<uint8_t> back;
  ASSERT_TRUE(host.speccy()->GetCustomROMImages(back));
  EXPECT_EQ(back, rom);
}

TEST(SZXWriter, JoystickBlocksFollowTheProfiles) {
  TestHost host;
  // Without a factory the host makes no peripherals and the Kempston interface could not be
  // attached. The factory clears the host's pointer when it is destroyed, so it has to be declared
  // after the host.
  PlainPeripheralFactory maker{host, {PeripheralId::kempston_joystick}};
  ProfileManager& profiles = ProfileManager::Get();
  profiles.Reset();
  Speccy48& m = host.Make(Model::spectrum_48k);
  struct Row {
    EmulatedJoystick keyboard;
    std::optional<EmulatedJoystick> one, two;
    bool kempstonAttached;
    uint8_t keyb, p1, p2;
    uint32_t flags;
  };
  // In the expected values 8 stands for no joystick, and also for a choice the block has no code
  // for, such as native cursor keys on a pad. The flag is 1 only in the third row, where the
  // Kempston interface is attached but no profile emulates it; in the second row pad one does, so
  // the flag stays 0.
  const Row rows[] = {
      {EmulatedJoystick::native_cursor_keys, {}, {}, false, 5, 8, 8, 0},
      {EmulatedJoystick::fuller, EmulatedJoystick::kempston, {}, true, 1, 0, 8, 0},
      {EmulatedJoystick::none, EmulatedJoystick::none, EmulatedJoystick::cursor, true, 8, 8, 2, 1},
      {EmulatedJoystick::none, EmulatedJoystick::none, EmulatedJoystick::cursor, false, 8, 8, 2, 0},
      {EmulatedJoystick::kempston_55, EmulatedJoystick::native_cursor_keys,
       EmulatedJoystick::sinclair_if2_port_2, false, 8, 8, 4, 0},
  };
  for (const Row& row : rows) {
    // Drops the pads of the row before, or a row that leaves one or two empty would inherit them.
    profiles.Reset();
    profiles.GetActive(0)->emulatedJoystick = row.keyboard;
    if (row.one) profiles.FindOrCreateProfile(1, "pad one", 1)->emulatedJoystick = *row.one;
    if (row.two) profiles.FindOrCreateProfile(2, "pad two", 1)->emulatedJoystick = *row.two;
    m.SetPeripheralAttached(static_cast<int32_t>(PeripheralId::kempston_joystick),
                            row.kempstonAttached);
    // The flag in the JOY block depends on the attachment, so a refused attach must stop the test
    // here and not show up as a wrong flag.
    ASSERT_EQ(m.IsPeripheralAttached(static_cast<int32_t>(PeripheralId::kempston_joystick)),
              row.kempstonAttached);
    auto file = Save(host);
    const uint8_t* keyb = Find(file, "KEYB");
    const uint8_t* joy = Find(file, "JOY");
    ASSERT_TRUE(keyb && joy);
    EXPECT_EQ(keyb[12], row.keyb);
    EXPECT_EQ(joy[12], row.p1);
    EXPECT_EQ(joy[13], row.p2);
    EXPECT_EQ(SZXRead32(joy + 8), row.flags);
  }
  profiles.Reset();
}

TEST(SZXWriter, TapeBlockLinksOrEmbedsTheDecksTape) {
  TestHost host;
  host.Make(Model::spectrum_48k);
  TapeDeck deck(host);
  host.tapeDeck = &deck;
  const std::string path = velvtest::SharedPath("testdata/tapes/sierpinsky.tap");
  std::vector<uint8_t> image;
  ASSERT_EQ(utils::ReadFileBytes(path, image, 0, false), Status::ok);
  // A source made from bytes has a name but no file behind it, so there is nothing a link could
  // point to.
  auto memory = std::make_shared<DataSource>();
  memory->SetNameAndData("embedded.tap", image);
  struct Case {
    const char* what;
    std::shared_ptr<DataSource> source;
    bool embed;
    bool linked;
    bool warned;
  };
  const Case cases[] = {
      {"file, linked", std::make_shared<DataSource>(path), false, true, false},
      {"file, embedded", std::make_shared<DataSource>(path), true, false, false},
      {"memory, embedded although linking was asked", memory, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(deck.InsertTape(c.source), Status::ok);
    // Moves off the first block so that the position saved at offset 8 is not simply zero.
    deck.MoveToBlock(1);
    // Made anew for each case, before the write, so a warning from one case cannot satisfy or
    // spoil the next.
    LogCapture log;
    SnapshotWriterSZX writer(host);
    writer.SetEmbedTapeImages(c.embed);
    writer.SetCompressionOverride(true);
    ASSERT_EQ(writer.Write(), Status::ok);
    const auto file = writer.ConcatenateBlocks();
    const uint8_t* tape = Find(file, "TAPE");
    ASSERT_NE(tape, nullptr);
    EXPECT_EQ(Ids(file).back(), "TAPE");
    const uint32_t n = SZXRead32(tape + 16);
    // The fixed fields take 28 bytes: block number 2, flags 2, full size 4, stored size 4 and a
    // 16-byte extension. The data therefore starts at 8 + 28 = 36.
    EXPECT_EQ(SZXRead32(tape + 4), 28 + n);
    EXPECT_EQ(SZXRead16(tape + 8), 1);
    const uint16_t flags = SZXRead16(tape + 10);
    if (c.linked) {
      EXPECT_EQ(flags, 0);
      EXPECT_EQ(SZXRead32(tape + 12), 0u);
      // A link stores the path itself as the data, with n its exact length and no terminator
      // counted.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(tape + 36), n), path);
      EXPECT_EQ(tape[20], 0);
    } else {
      EXPECT_EQ(flags, kSZXTapeEmbedded | kSZXTapeCompressed);
      EXPECT_EQ(SZXRead32(tape + 12), image.size());
      EXPECT_STREQ(reinterpret_cast<const char*>(tape + 20), "tap");
      std::vector<uint8_t> back;
      ASSERT_EQ(utils::ZlibInflate(tape + 36, n, back, image.size()), Status::ok);
      EXPECT_EQ(back, image);
    }
    // Compares with the expected value both ways: the warning must appear for the memory source
    // and must be absent for the other two.
    EXPECT_EQ(log.Has("[SZXW] The tape image will be embedded as cannot link to another embedded "
                      "image or an image within an archive"),
              c.warned);
  }
  deck.Eject();
  // The host holds a plain pointer to the deck, which is destroyed before the host.
  host.tapeDeck = nullptr;
}

TEST(SZXWriter, NoSpectrumNoFile) {
  TestHost host;
  LogCapture log;
  // No machine was made, so GetMachine returns null and the writer has nothing to save.
  SnapshotWriterSZX writer(host);
  EXPECT_EQ(writer.Write(), Status::error_generating_snapshot);
  EXPECT_TRUE(log.Has("[SZXW] Unable to generate SZX snapshot image: "));
}

TEST(SZXRoundTrip, StateComesBackWhole) {
  TestHost host;
  for (Model model : {Model::spectrum_16k, Model::spectrum_48k}) {
    for (bool compress : {true, false}) {
      for (uint32_t seed : {1u, 2u, 3u}) {
        Speccy48& m = host.Make(model);
        Scramble(m, seed);
        // Compressible pages too.
        std::fill_n(m.GetRAMPagePointer(0), 5000, 0);
        const CpuState cpu = Cpu(m.GetZ80());
        // A copy, since the second Scramble overwrites the machine's RAM before the comparison.
        const std::vector<uint8_t> ram = m.GetRAM();
        const uint8_t fe = m.GetLastPortFEWrite();
        const bool late = m.GetLateTimings();
        const bool issue2 = m.IsIssue2();
        auto file = Save(host, compress);
        ASSERT_FALSE(file.empty());
        // Different state in the machine the file replaces: anything the load
        // failed to restore would show below.
        Scramble(m, seed + 100);
        // Scramble does not touch this setting, so it is flipped by hand to make the load prove
        // that it restores it.
        m.SetIssue2(!issue2);
        ASSERT_EQ(Read(host, file), Status::ok);
        Speccy48& back = *host.speccy();
        EXPECT_EQ(back.GetModel(), static_cast<int32_t>(model));
        EXPECT_TRUE(Cpu(back.GetZ80()) == cpu) << seed;
        EXPECT_EQ(back.GetLastPortFEWrite(), fe);
        EXPECT_EQ(back.GetLateTimings(), late);
        EXPECT_EQ(back.IsIssue2(), issue2);
        // A 16K file carries one page, so only the first 16 KB of the copy can be expected back.
        const size_t pages = model == Model::spectrum_16k ? 1 : 3;
        EXPECT_TRUE(std::equal(ram.begin(), ram.begin() + pages * kSZXPageSize, back.GetRAM().begin()));
        // Writing the loaded machine gives the same file.
        EXPECT_EQ(Save(host, compress), file);
      }
    }
  }
}

// Runs the frame's events up to the T-state and the processor to it.
void RunUntil(Speccy48& m, uint32_t target) {
  // Already there: not even the events due now are dispatched.
  if (m.GetZ80().TStates >= target) return;
  // A target of 0 never gets here, as the count is unsigned and already at least 0. The save then
  // happens exactly where the last whole frame ended.
  FrameRunOptions options;
  options.stopAt = target;
  m.RunFrame(options);
}

// A 48K running a loop that reads R, writes contended memory and the border,
// with interrupts on, is saved mid-run (inside the INT pulse at a frame's
// start, and in mid-frame); the saved and the loaded machine then run on in
// step.
TEST(SZXRoundTrip, SavedMachineRunsOnIdentically) {
  TestHost host;
  for (uint32_t savePoint : {0u, 35000u}) {
    SCOPED_TRACE(savePoint);
    Speccy48& m = host.Make(Model::spectrum_48k);
    speccytest::RunFrames(m, 90);  // through the ROM's start-up
    // HL walks from 0x4000 to 0x7FFF; the increment to 0x8000 sets bit 7 of H, the jump back is
    // not taken and HL is reloaded. The loop thus stays clear of its own code at 0x8000. R
    // advances with each opcode fetch, so a machine that is even slightly out of step stores
    // different bytes.
    const uint8_t loop[] = {0xED, 0x5F,        // LD A,R
                            0x77,              // LD (HL),A
                            0x23,              // INC HL
                            0xD3, 0xFE,        // OUT (254),A
                            0xCB, 0x7C,        // BIT 7,H
                            0x28, 0xF6,        // JR Z,loop
                            0x21, 0x00, 0x40,  // LD HL,0x4000
                            0x18, 0xF1};       // JR loop
    for (size_t k = 0; k < sizeof loop; ++k) m.WriteByte(static_cast<uint16_t>(0x8000 + k), loop[k]);
    velvz80::Z80& z = m.GetZ80();
    z.PC = 0x8000;
    z.HL.W = 0x4000;
    speccytest::RunFrames(m, 7);
    RunUntil(m, savePoint);
    auto file = Save(host);
    ASSERT_FALSE(file.empty());

    // Taken out of the host first, because building the machine for the load destroys whatever the
    // host still owns. The object itself does not move, only its ownership.
    std::unique_ptr<Machine> original = std::move(host.machine);
    ASSERT_EQ(Read(host, file), Status::ok);
    Speccy48& loaded = *host.speccy();
    auto& first = static_cast<Speccy48&>(*original);
    for (int frame = 0; frame < 25; ++frame) {
      speccytest::RunFrame(first);
      speccytest::RunFrame(loaded);
      // Checked after each frame so that a failure names the first one that differs, while RAM and
      // the border are compared once at the end.
      ASSERT_TRUE(Cpu(first.GetZ80()) == Cpu(loaded.GetZ80())) << frame;
    }
    EXPECT_EQ(first.GetRAM(), loaded.GetRAM());
    EXPECT_EQ(first.GetLastPortFEWrite(), loaded.GetLastPortFEWrite());
  }
}

}  // namespace

namespace {

TEST(SZXFactories, MakeTheSZXReaderAndWriter) {
  szxtest::TestHost host;
  host.Make(Model::spectrum_48k);
  auto writer = SnapshotWriterFactory::Create(host, FileType::szx);
  // The cast of a null pointer is null as well, so this also catches a factory that returns
  // nothing.
  ASSERT_NE(dynamic_cast<SnapshotWriterSZX*>(writer.get()), nullptr);
  ASSERT_EQ(writer->Write(), Status::ok);
  const auto dir = velvtest::MakeTempDir();
  ASSERT_EQ(writer->SaveToFile(dir / "m.szx"), Status::ok);

  auto source = std::make_shared<DataSource>((dir / "m.szx").string());
  // The source reads the file before the reader is given it, and a failure here is told apart from
  // one in the reader's own Load.
  ASSERT_EQ(source->Load(kDataSourceDefaultLimit), Status::ok);
  auto reader = SnapshotReaderFactory::Create(host, FileType::szx, source);
  ASSERT_NE(dynamic_cast<SnapshotSZX*>(reader.get()), nullptr);
  EXPECT_EQ(reader->GetFileType(), FileType::szx);
  EXPECT_EQ(reader->Load(), Status::ok);
  EXPECT_EQ(reader->GetCreator(), "Velvane");
}

}  // namespace
