// The SZX blocks of the add-ons: a machine with them saved and loaded back,
// libspectrum reading what we write, the reader's answers to each block's
// variants, and damaged blocks.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "core/foundations/formatting.h"
#include "core/foundations/compression.h"
#include "core/foundations/file_utils.h"
#include "core/peripherals/paging_boards.h"
#include "core/peripherals/peripheral_registry.h"
#include "core/peripherals/peripheral_factory.h"
#include "core/peripherals/sound_boards.h"
#include "core/peripherals/zx_printer.h"
#include "core/snapshot/formats/szx_addon_blocks.h"
#include "core/snapshot/formats/szx_codec.h"
#include "core/storage/interface1.h"
#include "core/storage/mdr_sector.h"
#include "snapdump.h"
#include "szx_test_support.h"
#include "test_support.h"

namespace {

using namespace szxtest;
using Bytes = std::vector<uint8_t>;

// The machine and snapshot image calls in these tests take peripheral ids as int32_t, and a scoped
// enum does not convert by itself, so each id passes through this cast.
constexpr int32_t Id(PeripheralId id) { return static_cast<int32_t>(id); }

// A host that makes the real add-ons, and may be a preview host.
class AddOnHost : public TestHost {
 public:
  // Set in the constructor, so the factory is in place before Make, InstantiateMachine or Read
  // creates a machine on this host.
  AddOnHost() { peripherals = &CorePeripheralFactory::Instance(); }
  // The flag is read at each call, so a test may set it after construction, as long as it does so
  // before Read loads the file.
  bool IsPreview() const override { return preview; }
  bool preview = false;
};

// Collects what a decoder reports.
class Messages : public SnapshotDecodeListener {
 public:
  // Keeps the severity number in front of the text, giving lines such as "2 some text". The first
  // argument and the final bool are dropped, so no test can check them through this class.
  void Report(std::string_view, int32_t severity, const std::string& text, bool) override {
    lines.push_back(std::to_string(severity) + " " + text);
  }
  // Matches a substring, so callers need neither the severity prefix nor the whole line. An empty
  // text matches the first line but still gives false when nothing was reported, which is why the
  // table tests skip the call for cases with an empty message.
  bool Has(const std::string& text) const {
    for (const std::string& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;
};

// A cartridge image of `sectors` sectors with a recognisable fill.
std::filesystem::path MakeCartridge(const std::filesystem::path& path, uint8_t fill) {
  // Ten whole sectors, then one flag byte, so the file is 10 * kSectorBytes + 1 bytes long.
  Bytes image(10 * mdr::kSectorBytes, fill);
  image.push_back(0);  // writable
  // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot be used in a
  // function that returns a value. After a failed write the path is still returned.
  EXPECT_EQ(utils::WriteFileBytes(path, image), Status::ok);
  return path;
}

// Lowest byte first, with higher bits dropped: 8192 (0x2000) becomes {0x00, 0x20}, and 0x12345
// would become {0x45, 0x23}.
Bytes Le16(uint32_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
// As Le16, but keeps all 32 bits: 5000 (0x1388) becomes {0x88, 0x13, 0, 0}.
Bytes Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// An IF1 block: flags, units, reserved, ROM size and data.
Bytes IF1Block(uint16_t flags, uint8_t units, uint16_t romSize = 0, const Bytes& rom = {}) {
  // The fixed fields take 2 + 1 + 35 + 2 = 40 bytes, and the ROM follows. romSize is passed apart
  // from the ROM bytes so that a test can make the two disagree, or give the expanded size beside
  // a deflated stream.
  Bytes body = Join({Le16(flags), {units}, Bytes(35, 0), Le16(romSize), rom});
  return RawBlock("IF1\0", body);
}

// The fixed fields take 12 bytes, with the path length at body offset 8 and the path itself at 12.
// The length normally follows from the path; passing one explicitly makes a block whose length
// field lies.
Bytes MDRVBlock(uint8_t unit, const std::string& path, uint16_t flags = 0,
                std::optional<uint32_t> length = {}) {
  Bytes text(path.begin(), path.end());
  return RawBlock("MDRV", Join({Le16(flags), {unit, 0}, Le16(0), Le16(0),
                                Le32(length.value_or(static_cast<uint32_t>(text.size()))), text}));
}

// One model byte and one flags byte, then the RAM exactly as given. The caller must set bit 0x02
// in flags when it passes a deflated stream.
Bytes MFCEBlock(uint8_t model, uint8_t flags, const Bytes& ram) {
  return RawBlock("MFCE", Join({{model, flags}, ram}));
}

// A 32-bit stream length comes before the stream. Giving `length` overrides it, so that a block
// can claim more data than it holds.
Bytes IF2RBlock(const Bytes& stream, std::optional<uint32_t> length = {}) {
  return RawBlock("IF2R",
                  Join({Le32(length.value_or(static_cast<uint32_t>(stream.size()))), stream}));
}

// The data starts at body offset 12. The line count and the length are not derived from `data`,
// because the tests need rolls whose fields contradict their contents.
Bytes ZXPPBlock(uint16_t flags, uint16_t lines, uint32_t length, const Bytes& data) {
  return RawBlock("ZXPP", Join({Le16(flags), Le16(lines), Le32(length), Le32(0), data}));
}

// Gives the digest in the form that the snapdump output is searched for, so large memories can be
// compared without their bytes being printed.
std::string Sha1Of(const Bytes& bytes) {
  return utils::SHA1Hex(memview(bytes));
}

// Stops at the decoded image: no host or machine is involved, so a test can see what the reader
// itself concluded before anything is attached.
Status DecodeSzx(const Bytes& file, SnapshotImage& image, Messages& messages) {
  return szxcodec::Decode(file.data(), file.size(), image, messages);
}

// ---- A machine with every add-on, saved and loaded back ----------------------------

struct Fixture {
  // Members are initialised in the order they are declared, so `dir` must stay above the two
  // cartridges, which are created inside it.
  std::filesystem::path dir = velvtest::MakeTempDir();
  std::filesystem::path cart1 = MakeCartridge(dir / "one.mdr", 0x11);
  std::filesystem::path cart2 = MakeCartridge(dir / "two.mdr", 0x22);
  Bytes if2 = RandomBytes(Interface2::kCartridgeSize, 77);  // does not shrink
  // The roll has to be a whole number of printer rows, here three.
  Bytes roll = RandomBytes(3 * ZXPrinter::kRowBytes, 5);
  Bytes mfRAM = RandomBytes(Multiface::kRAMSize, 6);

  // A 48K with the Interface 1 (two units, both loaded), a Multiface 128
  // paged in, an Interface 2 cartridge, a printer with a roll, the Kempston
  // joystick and mouse.
  Speccy48& Build(AddOnHost& host) {
    // The returned reference is to a machine of `host`, so it must not be used once that host is
    // gone. The fixture's own files and bytes are not altered here, so one fixture can fill
    // several hosts in turn.
    Speccy48& m = host.Make(Model::spectrum_48k);
    // The last argument is the peripheral's parameter: for the Interface 1 it is the number of
    // Microdrive units, and units 1 and 2 must exist before cartridges go into them below.
    EXPECT_TRUE(m.SetPeripheralAttached(Id(PeripheralId::zx_if1), true, 2));
    // Parameter 1 selects the Multiface 128, which the tests check for after loading.
    EXPECT_TRUE(m.SetPeripheralAttached(Id(PeripheralId::multiface), true, 1));
    EXPECT_TRUE(m.SetPeripheralAttached(Id(PeripheralId::zx_if2), true));
    EXPECT_TRUE(m.SetPeripheralAttached(Id(PeripheralId::zx_printer), true));
    EXPECT_TRUE(m.SetPeripheralAttached(Id(PeripheralId::kempston_joystick), true));
    EXPECT_TRUE(m.SetPeripheralAttached(Id(PeripheralId::kempston_mouse), true));
    // The device objects exist only once attached, so they are fetched after the calls above and
    // filled through their concrete types.
    auto* if1 = dynamic_cast<Interface1*>(m.GetPeripheral(Id(PeripheralId::zx_if1)));
    EXPECT_EQ(if1->InsertCartridge(1, std::make_shared<DataSource>(cart1.string()), false), Status::ok);
    EXPECT_EQ(if1->InsertCartridge(2, std::make_shared<DataSource>(cart2.string()), false), Status::ok);
    auto* mf = dynamic_cast<Multiface*>(m.GetPeripheral(Id(PeripheralId::multiface)));
    mf->RestoreRAM(mfRAM);
    // Paging it in gives the saved flags a state to carry; a Multiface left paged out would not
    // show whether the paged bit survives.
    mf->SetPagedIn(true);
    auto* slot = dynamic_cast<Interface2*>(m.GetPeripheral(Id(PeripheralId::zx_if2)));
    EXPECT_TRUE(slot->InsertROMCartridge(if2));
    auto* printer = dynamic_cast<ZXPrinter*>(m.GetPeripheral(Id(PeripheralId::zx_printer)));
    EXPECT_TRUE(printer->SetRoll(roll));
    return m;
  }
};

TEST(SZXAddOns, FortyEightKWithEveryAddOnComesBack) {
  Fixture f;
  // Both settings run, since the RAM and ROM data may be stored differently while the restored
  // machine has to be the same.
  for (bool compress : {true, false}) {
    SCOPED_TRACE(compress);
    // Declared outside the inner scope, because the saved bytes must outlive the host that
    // produced them.
    Bytes first;
    {
      // This host is destroyed before the file is read, so what the second host shows can come
      // only from the saved bytes and the cartridge files on disk.
      AddOnHost host;
      f.Build(host);
      first = Save(host, compress);
      ASSERT_FALSE(first.empty());
    }
    std::vector<std::string> ids;
    for (const auto& [id, at] : Blocks(first)) ids.push_back(id);
    // The order matters as well as the set: the reader refuses an MDRV block that comes before
    // IF1, and a ZXPP block that has no printer to go to. A 48K machine has three 16 KB pages,
    // hence three RAMP blocks, and each loaded drive adds an MDRV.
    const std::vector<std::string> expected{"CRTR", "Z80R", "SPCR", "KEYB", "JOY",  "RAMP",
                                            "RAMP", "RAMP", "IF1",  "MDRV", "MDRV", "IF2R",
                                            "ZXPR", "ZXPP", "AMXM", "MFCE"};
    EXPECT_EQ(ids, expected);

    // The new host is given no machine beforehand: Read has to build it, with its add-ons, from
    // the file.
    AddOnHost host;
    ASSERT_EQ(Read(host, first), Status::ok);
    Machine& m = *host.machine;
    auto* if1 = dynamic_cast<Interface1*>(m.GetPeripheral(Id(PeripheralId::zx_if1)));
    ASSERT_NE(if1, nullptr);
    ASSERT_EQ(if1->GetMicrodriveCount(), 2u);
    // Units count from 1, matching the numbers stored in the MDRV blocks.
    for (uint32_t unit : {1u, 2u}) {
      const Microdrive* drive = if1->GetUnit(unit);
      ASSERT_TRUE(drive->m_cartridgePresent) << unit;
      EXPECT_EQ(drive->m_source->GetDisplayPath(), (unit == 1 ? f.cart1 : f.cart2).string());
      EXPECT_FALSE(drive->IsWriteProtected());
    }
    auto* mf = dynamic_cast<Multiface*>(m.GetPeripheral(Id(PeripheralId::multiface)));
    ASSERT_NE(mf, nullptr);
    EXPECT_EQ(mf->GetModel(), Multiface::multiface_128);
    EXPECT_TRUE(mf->IsPagedIn());
    // Visibility is kept apart from paging, since a Multiface 128 can be paged in and yet hidden;
    // both have to come back.
    EXPECT_TRUE(mf->IsVisible());
    EXPECT_EQ(mf->GetRAM(), f.mfRAM);
    auto* slot = dynamic_cast<Interface2*>(m.GetPeripheral(Id(PeripheralId::zx_if2)));
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->IsPagedIn());
    EXPECT_EQ(slot->GetROM().bytes, f.if2);
    auto* printer = dynamic_cast<ZXPrinter*>(m.GetPeripheral(Id(PeripheralId::zx_printer)));
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->GetRollBytes(), f.roll);
    EXPECT_TRUE(m.IsPeripheralAttached(Id(PeripheralId::kempston_mouse)));
    EXPECT_TRUE(m.IsPeripheralAttached(Id(PeripheralId::kempston_joystick)));

    // Saved again, the file is the same: the cartridge paths do not grow a
    // NUL at each round.
    const Bytes second = Save(host, compress);
    EXPECT_EQ(second, first);
    for (const auto& [id, at] : Blocks(second)) {
      if (id != "MDRV") continue;
      // `at` is the start of the block, so its 8 header bytes and 8 bytes of fields put the length
      // at +16 and the path at +20. For "/tmp/one.mdr", 12 characters, the length is 13: the byte
      // at +32 is the NUL and the one at +31 is 'r'. Two NULs in a row would mean the path grew.
      const uint32_t length = SZXRead32(second.data() + at + 16);
      EXPECT_EQ(second[at + 20 + length - 1], 0);
      EXPECT_NE(second[at + 20 + length - 2], 0);
    }
  }
}

TEST(SZXAddOns, LibspectrumReadsTheAddOnBlocks) {
  VELV_REQUIRE_TOOL("snapdump");
  Fixture f;
  AddOnHost host;
  Speccy48& m = f.Build(host);
  // Added here and not in the fixture, whose exact block list is checked by the round trip test.
  ASSERT_TRUE(m.SetPeripheralAttached(Id(PeripheralId::cheetah_specdrum), true));
  const auto path = f.dir / "addons.szx";
  ASSERT_EQ(utils::WriteFileBytes(path, Save(host, true)), Status::ok);
  std::string out;
  // The raw output is kept because the size and SHA-1 lines are searched for in it below, while
  // SnapDump parses the simple values. Standard error is merged in so that a failure shows the
  // tool's message.
  ASSERT_EQ(velvtest::RunCommand("snapdump '" + path.string() + "' 2>&1", &out), 0) << out;
  auto d = velvtest::SnapDump(path);
  EXPECT_EQ(d["machine"], "Spectrum 48K");
  // The list is compared as one string, so an extra or missing device fails. The Kempston joystick
  // is attached too but does not appear among these names.
  EXPECT_EQ(d["Peripherals"],
            "Interface I, Interface II cartridge, Kempston mouse, Multiface, SpecDrum, ZX Printer")
      << out;
  // Nothing in the fixture pages the Interface 1 in or gives it a ROM, so both of its flags must
  // be clear.
  EXPECT_EQ(d["Interface I paged"], "0");
  EXPECT_EQ(d["Interface I custom rom"], "0");
  EXPECT_EQ(d["Interface I microdrive count"], "2");
  EXPECT_EQ(d["Multiface model"], "Multiface 128");
  EXPECT_EQ(d["Multiface paged"], "1");
  EXPECT_EQ(d["Multiface 128/3 software lockout"], "0");
  EXPECT_EQ(d["Multiface red button disabled"], "0");
  // The Interface 2 ROM and the Multiface RAM as libspectrum inflated them.
  EXPECT_NE(out.find("Interface_II_rom size: 0x4000, sha1: " + Sha1Of(f.if2)), std::string::npos);
  EXPECT_NE(out.find("multiface_ram size: 0x2000, sha1: " + Sha1Of(f.mfRAM)), std::string::npos);
}

TEST(SZXAddOns, WeReadLibspectrumsAddOnBlocks) {
  // libspectrum rewrites our file in its own way (it keeps no cartridge
  // paths and no printer roll): the add-ons it writes come back.
  VELV_REQUIRE_TOOL("snapconv");
  // The data goes from our writer through snapconv to our reader, so the file decoded at the end
  // was laid out by other code than ours.
  Fixture f;
  AddOnHost host;
  Speccy48& m = f.Build(host);
  ASSERT_TRUE(m.SetPeripheralAttached(Id(PeripheralId::cheetah_specdrum), true));
  const auto ours = f.dir / "ours.szx";
  const auto theirs = f.dir / "theirs.szx";
  ASSERT_EQ(utils::WriteFileBytes(ours, Save(host, true)), Status::ok);
  ASSERT_EQ(velvtest::RunCommand("snapconv '" + ours.string() + "' '" + theirs.string() + "' 2>&1"),
            0);
  Bytes file;
  ASSERT_EQ(utils::ReadFileBytes(theirs, file, 1 << 24, false), Status::ok);
  AddOnHost back;
  ASSERT_EQ(Read(back, file), Status::ok);
  Machine& b = *back.machine;
  // The joystick is left out of this list, so the test makes no claim about it.
  for (PeripheralId id : {PeripheralId::zx_if1, PeripheralId::zx_if2, PeripheralId::zx_printer,
                          PeripheralId::multiface, PeripheralId::kempston_mouse,
                          PeripheralId::cheetah_specdrum}) {
    EXPECT_TRUE(b.IsPeripheralAttached(Id(id))) << PeripheralName(id);
  }
  auto* if1 = dynamic_cast<Interface1*>(b.GetPeripheral(Id(PeripheralId::zx_if1)));
  ASSERT_NE(if1, nullptr);
  // Only the unit count can be compared here, since the paths that would load the cartridges are
  // gone.
  EXPECT_EQ(if1->GetMicrodriveCount(), 2u);
  auto* mf = dynamic_cast<Multiface*>(b.GetPeripheral(Id(PeripheralId::multiface)));
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(mf->GetModel(), Multiface::multiface_128);
  EXPECT_TRUE(mf->IsPagedIn());
  EXPECT_EQ(mf->GetRAM(), f.mfRAM);
  auto* slot = dynamic_cast<Interface2*>(b.GetPeripheral(Id(PeripheralId::zx_if2)));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->GetROM().bytes, f.if2);
}

// ---- Reading: each block's variants ------------------------------------------------

TEST(SZXAddOns, MultifaceModelAndStateFollowTheMachine) {
  const Bytes ram(Multiface::kRAMSize, 0x3C);
  // The Multiface model depends on the machine id as well as on the model byte: byte 1 gives a 128
  // on machine 1 but a 3 on machine 5, and byte 0 gives a 1 on machine 1 but a 128 on machine 2.
  // Flag bit 0x01 is paged in and 0x08 is the latched button. Bit 0x04 hides a 128 but is ignored
  // on a 1, while bit 0x10 switches off a 1 but is ignored on a 128.
  struct Case {
    uint8_t machineId, modelByte, flags;
    int32_t model;
    bool pagedIn, visible, latched;
  } cases[] = {
      {1, 1, 0x00, Multiface::multiface_128, false, true, false},
      {5, 1, 0x00, Multiface::multiface_3, false, true, false},
      {2, 0, 0x05, Multiface::multiface_128, true, false, false},  // paged in, hidden
      {1, 0, 0x10, Multiface::multiface_1, false, false, false},   // switched off
      {1, 0, 0x04, Multiface::multiface_1, false, true, false},    // bit 2 means nothing
      {2, 0, 0x10, Multiface::multiface_128, false, true, false},  // bit 4 means nothing
      {1, 0, 0x08, Multiface::multiface_1, false, true, true},
  };
  for (const Case& c : cases) {
    // Machine id and flags together are different in every row, so this is enough to tell which
    // case failed.
    SCOPED_TRACE(std::to_string(c.machineId) + " " + std::to_string(c.flags));
    SnapshotImage image;
    Messages messages;
    ASSERT_EQ(DecodeSzx(Join({Header(c.machineId), MFCEBlock(c.modelByte, c.flags, ram)}), image,
                     messages),
              Status::ok);
    const SnapshotPeripheral* mf = image.FindPeripheral(Id(PeripheralId::multiface));
    ASSERT_NE(mf, nullptr);
    // The model is carried as the peripheral's parameter, the same value that attaching it takes.
    EXPECT_EQ(mf->parameter, c.model);
    EXPECT_EQ(mf->pagedIn, c.pagedIn);
    // The expected state is built from the row's three booleans. For {2, 0, 0x05}, flags 0x01 and
    // 0x04, that leaves kStatePagedIn alone, since 0x04 takes visibility away.
    const uint8_t state = static_cast<uint8_t>((c.pagedIn ? Multiface::kStatePagedIn : 0) |
                                               (c.visible ? Multiface::kStateVisible : 0) |
                                               (c.latched ? Multiface::kStateButtonLatched : 0));
    // Comparing the whole block checks state, model and RAM at once, including any state bit that
    // should not be set.
    EXPECT_EQ(mf->block, Multiface::MakeSnapshotBlock(state, c.model, ram));
  }
}

TEST(SZXAddOns, BlocksReadAsTheirVariantsSay) {
  struct Case {
    const char* name;
    uint8_t machineId;
    Bytes blocks;
    const char* message;  // a line the reader gives; empty for none
    // A function object lets each row make its own checks. The lambdas capture the helpers by
    // reference, which holds because the helpers and the table live in the same test body.
    std::function<void(const SnapshotImage&)> check;
  };
  const Bytes ram(Multiface::kRAMSize, 0);
  auto has = [](const SnapshotImage& image, PeripheralId id) {
    return image.FindPeripheral(Id(id)) != nullptr;
  };
  // The null test comes first, so Decode is not reached without a peripheral. On failure the check
  // is recorded and the state is still returned, because a lambda with a result cannot use ASSERT.
  auto if1State = [](const SnapshotImage& image) {
    Interface1SnapshotState state;
    const SnapshotPeripheral* if1 = image.FindPeripheral(Id(PeripheralId::zx_if1));
    EXPECT_TRUE(if1 != nullptr && state.Decode(if1->block));
    return state;
  };
  // These are variants the reader tolerates: it ignores or adjusts something, may say so, and goes
  // on. Messages are matched as substrings. In the SpecDrum row the byte 200 is read as signed,
  // 200 - 256, which gives the volume of -56.
  const Case cases[] = {
      {"16 KB Multiface", 1, MFCEBlock(0, 0x20, ram), "16K RAM version of Multiface not supported",
       [&](const SnapshotImage& i) { EXPECT_FALSE(has(i, PeripheralId::multiface)); }},
      {"Multiface model 2 on a 48K", 1, MFCEBlock(2, 0, ram),
       "Unable to determine which Multiface model to attach",
       [&](const SnapshotImage& i) { EXPECT_FALSE(has(i, PeripheralId::multiface)); }},
      {"Multiface RAM of 4096", 1, MFCEBlock(0, 0x02, Deflate(Bytes(4096, 1))),
       "Expected to find Multiface RAM length of 8192 bytes, but found 4096",
       [&](const SnapshotImage& i) {
         // RAM of the wrong size is dropped, but the Multiface stays attached: the two bytes left
         // in its block have no RAM after them.
         EXPECT_EQ(i.FindPeripheral(Id(PeripheralId::multiface))->block.size(), 2u);
       }},
      {"IF1 absent", 1, IF1Block(0, 2, 8192, Bytes(8192, 1)), "",
       [&](const SnapshotImage& i) { EXPECT_FALSE(has(i, PeripheralId::zx_if1)); }},
      {"IF1 with two units", 1, IF1Block(1, 2), "2 Microdrives are attached to the IF1",
       [&](const SnapshotImage& i) {
         // The unit count is held twice, as the parameter and inside the encoded state, and the
         // two have to agree.
         EXPECT_EQ(i.FindPeripheral(Id(PeripheralId::zx_if1))->parameter, 2);
         EXPECT_EQ(if1State(i).units, 2u);
       }},
      {"IF1 with nine units", 1, IF1Block(1, 9), "9 Microdrives are attached to the IF1",
       [&](const SnapshotImage& i) {
         // The count is passed on as the file gives it, even though MDRV blocks can address only
         // units 1 to 8.
         EXPECT_EQ(i.FindPeripheral(Id(PeripheralId::zx_if1))->parameter, 9);
       }},
      {"IF1 paged in with a compressed ROM", 1,
       IF1Block(7, 1, 8192, Deflate(Bytes(8192, 0xAB))), "A compressed custom IF1 ROM is present",
       [&](const SnapshotImage& i) {
         // Flags 7 combine present (1), compressed (2) and paged in (4). The ROM comes out
         // inflated in its own member, and the state only notes that it is a custom one.
         const SnapshotPeripheral* if1 = i.FindPeripheral(Id(PeripheralId::zx_if1));
         EXPECT_EQ(if1->rom, Bytes(8192, 0xAB));
         EXPECT_EQ(if1->pagedIn, true);
         EXPECT_TRUE(if1State(i).customROM);
       }},
      {"MDRV unit 9", 1, Join({IF1Block(1, 8), MDRVBlock(9, "a.mdr")}),
       "drive number is out of range (1-8) : $09",
       [&](const SnapshotImage& i) { EXPECT_TRUE(if1State(i).cartridges.empty()); }},
      {"MDRV unit 0", 1, Join({IF1Block(1, 8), MDRVBlock(0, "a.mdr")}),
       "drive number is out of range (1-8) : $00",
       [&](const SnapshotImage& i) { EXPECT_TRUE(if1State(i).cartridges.empty()); }},
      {"MDRV unit past the IF1's", 1, Join({IF1Block(1, 2), MDRVBlock(3, "a.mdr")}),
       "Ignoring Microdrive cartridge as the IF1 has no unit $03",
       [&](const SnapshotImage& i) { EXPECT_TRUE(if1State(i).cartridges.empty()); }},
      {"MDRV embedded", 1, Join({IF1Block(1, 2), MDRVBlock(1, "a.mdr", 2)}),
       "Unsupported embedded Microdrive cartridge image",
       [&](const SnapshotImage& i) { EXPECT_TRUE(if1State(i).cartridges.empty()); }},
      {"MDRV twice for unit 1, NULs dropped", 1,
       Join({IF1Block(1, 2), MDRVBlock(1, "a.mdr"), MDRVBlock(1, std::string("b.mdr\0\0", 7))}),
       "Have already processed a ZXSTMCART block for Microdrive unit $01",
       [&](const SnapshotImage& i) {
         // The later block replaces the earlier one for the same unit and does not add a second
         // entry. The path is built with an explicit length of 7, as otherwise the string would
         // end at the first NUL and the trimming of the two trailing NULs would go untested.
         const auto state = if1State(i);
         ASSERT_EQ(state.cartridges.size(), 1u);
         EXPECT_EQ(state.cartridges[0].path, "b.mdr");
       }},
      {"IF2R of 8192 bytes", 1, IF2RBlock(Deflate(Bytes(8192, 3))),
       "has expanded to 8192 not the expected 16384 bytes",
       [&](const SnapshotImage& i) {
         // A stream that inflates to the wrong, smaller size leaves the interface attached without
         // a cartridge. In the next two rows the inflation itself fails, and there the interface
         // is not attached at all.
         ASSERT_TRUE(has(i, PeripheralId::zx_if2));
         EXPECT_TRUE(i.FindPeripheral(Id(PeripheralId::zx_if2))->block.empty());
       }},
      {"IF2R that does not inflate", 1, IF2RBlock(Bytes(40, 0x55)),
       "Unable to inflate the IF2 ROM image",
       [&](const SnapshotImage& i) { EXPECT_FALSE(has(i, PeripheralId::zx_if2)); }},
      {"IF2R over 16 KB", 1, IF2RBlock(Deflate(Bytes(40000, 0))),
       "Unable to inflate the IF2 ROM image",
       [&](const SnapshotImage& i) { EXPECT_FALSE(has(i, PeripheralId::zx_if2)); }},
      {"ZXPR off", 1, RawBlock("ZXPR", {0, 0}), "",
       [&](const SnapshotImage& i) { EXPECT_FALSE(has(i, PeripheralId::zx_printer)); }},
      {"empty roll", 1, Join({RawBlock("ZXPR", {1, 0}), ZXPPBlock(0, 0, 0, {0})}),
       "containing 0 lines",
       [&](const SnapshotImage& i) {
         // The printer stays attached with an empty roll: its length field is 0, so the single
         // data byte is not taken as paper.
         EXPECT_TRUE(i.FindPeripheral(Id(PeripheralId::zx_printer))->block.empty());
       }},
      {"deflated roll of 3 lines", 1,
       Join({RawBlock("ZXPR", {1, 0}), ZXPPBlock(1, 9, 9, Deflate(Bytes(96, 0xF0)))}),
       "containing 9 lines",
       [&](const SnapshotImage& i) {
         // Both fields say 9, but the stream inflates to 96 bytes, three rows of 32, and the
         // stream decides what is kept. The message still quotes the 9 from the file.
         EXPECT_EQ(i.FindPeripheral(Id(PeripheralId::zx_printer))->block, Bytes(96, 0xF0));
       }},
      {"KEYB issue 2, native cursor keys", 1, RawBlock("KEYB", {1, 0, 0, 0, 5}),
       "Keyboard type 5 -> Native Cursor Keys",
       [&](const SnapshotImage& i) {
         // The first byte gives the issue 2 keyboard, and the fifth the joystick type, which is
         // recorded for port 0.
         EXPECT_EQ(i.issue2, true);
         ASSERT_EQ(i.joysticks.size(), 1u);
         EXPECT_EQ(i.joysticks[0], (SnapshotJoystick{EmulatedJoystick::native_cursor_keys, 0}));
       }},
      {"KEYB none", 1, RawBlock("KEYB", {0, 0, 0, 0, 8}), "Keyboard type 8 -> None",
       [&](const SnapshotImage& i) { EXPECT_TRUE(i.joysticks.empty()); }},
      {"JOY port 31, none and cursor", 1, RawBlock("JOY\0", {1, 0, 0, 0, 8, 2}),
       "Joystick #2 type 2 -> Cursor / AGF / Protek",
       [&](const SnapshotImage& i) {
         // Leading byte 1 attaches the Kempston interface, and the last two bytes are the types of
         // joysticks 1 and 2. Type 8 here makes an explicit "none" entry, unlike in a KEYB block,
         // where it leaves the list empty.
         EXPECT_TRUE(has(i, PeripheralId::kempston_joystick));
         const std::vector<SnapshotJoystick> want{{EmulatedJoystick::none, 1},
                                                  {EmulatedJoystick::cursor, 2}};
         EXPECT_EQ(i.joysticks, want);
       }},
      {"JOY unsupported type", 1, RawBlock("JOY\0", {0, 0, 0, 0, 5, 8}),
       "Joystick #1 type 5 -> Unsupported",
       [&](const SnapshotImage& i) {
         // An unsupported type leaves no entry, so joystick 1 is missing from the list while
         // joystick 2, set to none, is present.
         EXPECT_FALSE(has(i, PeripheralId::kempston_joystick));
         const std::vector<SnapshotJoystick> want{{EmulatedJoystick::none, 2}};
         EXPECT_EQ(i.joysticks, want);
       }},
      {"AMX mouse", 1, RawBlock("AMXM", Bytes{1, 0, 0, 0, 0, 0, 0}), "Mouse type 1 present",
       [&](const SnapshotImage& i) { EXPECT_FALSE(has(i, PeripheralId::kempston_mouse)); }},
      {"SpecDrum", 1, RawBlock("DRUM", {200}), "SpecDrum volume -56",
       [&](const SnapshotImage& i) { EXPECT_TRUE(has(i, PeripheralId::cheetah_specdrum)); }},
      {"MicroSpeech paged in", 1, RawBlock("USPE", {1}), "",
       [&](const SnapshotImage& i) {
         EXPECT_EQ(i.FindPeripheral(Id(PeripheralId::currah_uspeech))->pagedIn, true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotImage image;
    Messages messages;
    // Every row must still decode with ok: the oddity shows in the messages and the image, not in
    // the status.
    ASSERT_EQ(DecodeSzx(Join({Header(c.machineId), c.blocks}), image, messages), Status::ok);
    if (*c.message != 0) {
      EXPECT_TRUE(messages.Has(c.message));
    }
    c.check(image);
  }
}

// ---- Damaged blocks --------------------------------------------------------------------

TEST(SZXAddOns, DamagedBlocksStopTheLoad) {
  // Unlike the variants above, these blocks make the whole decode fail, and each row fixes which
  // status is returned.
  struct Case {
    const char* name;
    Bytes blocks;
    Status status;
    const char* message;
  };
  // A megabyte of zeros deflates to a very small stream but expands far past the 8192 bytes that a
  // Multiface RAM or an Interface 1 ROM may have, so inflation has to stop at the limit and not at
  // the end of the stream.
  const Bytes bomb = Deflate(Bytes(1 << 20, 0));
  const Bytes whole = Deflate(Bytes(8192, 7));
  // The first half of a valid stream: it starts correctly and then ends early, which is a
  // different failure from bytes that were never a stream.
  const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
  // A broken or cut stream gives compression_error, while one that expands past its limit gives
  // malformed, or too_big for a roll of 65536 rows of 32 bytes, one over the maximum. The length
  // 0xFFFFFFF0 tests the bounds check: adding 16 or more to it in 32 bits wraps round to a small
  // number. The 39-byte IF1 body is one byte short of its 40 bytes of fields.
  const Case cases[] = {
      {"MFCE RAM short", MFCEBlock(0, 0, Bytes(100, 0)), Status::malformed,
       "Insufficient data in block MFCE"},
      {"MFCE stream damaged", MFCEBlock(0, 0x02, Bytes(50, 0x77)), Status::compression_error,
       "Unable to expand the Multiface RAM"},
      {"MFCE stream cut", MFCEBlock(0, 0x02, cut),
       Status::compression_error, "Unable to expand the Multiface RAM"},
      {"MFCE stream over 8 KB", MFCEBlock(0, 0x02, bomb), Status::malformed,
       "Unable to expand the Multiface RAM"},
      {"IF1 ROM of 4096", IF1Block(1, 1, 4096, Bytes(4096, 0)), Status::malformed,
       "Unsupported custom Interface 1 ROM size of 4096 bytes"},
      {"IF1 ROM short", IF1Block(1, 1, 8192, Bytes(100, 0)), Status::malformed,
       "Insufficient data in block IF1"},
      {"IF1 ROM stream over its size", IF1Block(3, 1, 8192, bomb), Status::malformed,
       "Unable to expand the embedded IF1 ROM image"},
      {"MDRV before IF1", MDRVBlock(1, "a.mdr"), Status::malformed,
       "A Microdrive cartridge block MDRV was encountered before an IF1 block"},
      {"MDRV path past the block", Join({IF1Block(1, 2), MDRVBlock(1, "a.mdr", 0, 1000)}),
       Status::malformed, "Insufficient data in block MDRV"},
      {"MDRV length near 4 GB", Join({IF1Block(1, 2), MDRVBlock(1, "a.mdr", 0, 0xFFFFFFF0)}),
       Status::malformed, "Insufficient data in block MDRV"},
      {"IF2R length past the block", IF2RBlock(Bytes(10, 0), 5000), Status::malformed,
       "Insufficient data in block IF2R"},
      {"ZXPP without a printer", ZXPPBlock(0, 0, 0, {0}), Status::hardware_not_present,
       "Unable to restore the ZX Printer paper roll"},
      {"ZXPP length past the data", Join({RawBlock("ZXPR", {1, 0}), ZXPPBlock(0, 1, 32, {0})}),
       Status::malformed, "Unable to restore the ZX Printer paper roll"},
      {"ZXPP deflated to 100 bytes",
       Join({RawBlock("ZXPR", {1, 0}), ZXPPBlock(1, 3, 96, Deflate(Bytes(100, 1)))}),
       Status::malformed, "Unable to restore the ZX Printer paper roll"},
      {"ZXPP stream damaged",
       Join({RawBlock("ZXPR", {1, 0}), ZXPPBlock(1, 3, 96, Bytes(30, 0x99))}),
       Status::compression_error, "Unable to restore the ZX Printer paper roll"},
      {"ZXPP stream past 65535 lines",
       Join({RawBlock("ZXPR", {1, 0}), ZXPPBlock(1, 0, 0, Deflate(Bytes(65536 * 32, 0)))}),
       Status::too_big, "Unable to restore the ZX Printer paper roll"},
      {"DRUM empty", RawBlock("DRUM", {}), Status::malformed, ""},
      {"MFCE of two bytes", RawBlock("MFCE", {0, 0}), Status::malformed, ""},
      {"IF1 short of its fields", RawBlock("IF1\0", Bytes(39, 1)), Status::malformed, ""},
      {"MDRV short of its fields", RawBlock("MDRV", Bytes(12, 0)), Status::malformed, ""},
      {"ZXPP short of its fields", RawBlock("ZXPP", Bytes(12, 0)), Status::malformed, ""},
      {"JOY claiming more than the file", RawBlock("JOY\0", Bytes(6, 0), 600), Status::malformed,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = Join({Header(1), c.blocks});
    SnapshotImage image;
    Messages messages;
    EXPECT_EQ(DecodeSzx(file, image, messages), c.status);
    // The rows without a message are checked by status alone.
    if (*c.message != 0) {
      EXPECT_TRUE(messages.Has(c.message));
    }
    // Every cut of the file is refused or read without fault.
    for (std::size_t cut = Header(1).size(); cut < file.size(); cut += 7) {
      // Cuts start just after the file header, so the first prefix has no blocks at all. A step of
      // 7 is odd, so over a long file the cuts land at changing positions inside headers, fields
      // and data. The status is not checked, because a prefix that ends between blocks can be
      // valid; what counts is that each decode returns.
      const Bytes prefix(file.begin(), file.begin() + static_cast<long>(cut));
      SnapshotImage partial;
      Messages quiet;
      (void)DecodeSzx(prefix, partial, quiet);
    }
  }
}

// ---- Cartridge paths a file names ------------------------------------------------------

TEST(SZXAddOns, OnlyRegularCartridgeFilesAreLoaded) {
  const auto dir = velvtest::MakeTempDir();
  const auto good = MakeCartridge(dir / "good.mdr", 0x44);
  // The contents are the same as those of good.mdr, so only the name can be the reason for
  // refusing it.
  const auto other = MakeCartridge(dir / "notes.txt", 0x44);
  const auto fifo = dir / "pipe.mdr";
  // Opening a FIFO for reading normally blocks until something writes to it, so a loader that
  // opened this path before checking its type would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A directory with the right extension shows that the name alone is not enough.
  std::filesystem::create_directory(dir / "folder.mdr");
  struct Case {
    std::filesystem::path path;
    bool preview;
    bool loaded;
  } cases[] = {
      {good, false, true},
      {good, true, true},
      {other, false, false},
      {fifo, false, false},
      {dir / "folder.mdr", false, false},
      {dir / "missing.mdr", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    AddOnHost host;
    // Must be set before Read, which is when the cartridge is loaded.
    host.preview = c.preview;
    const Bytes file = Join({Header(1), IF1Block(1, 2), MDRVBlock(1, c.path.string())});
    // A refused cartridge does not fail the load: the machine and its Interface 1 still appear,
    // with unit 1 empty.
    ASSERT_EQ(Read(host, file), Status::ok);
    auto* if1 = dynamic_cast<Interface1*>(host.machine->GetPeripheral(Id(PeripheralId::zx_if1)));
    ASSERT_NE(if1, nullptr);
    const Microdrive* unit = if1->GetUnit(1);
    EXPECT_EQ(unit->m_cartridgePresent, c.loaded);
    if (c.loaded) {
      // The file is marked writable and is loaded writable in the first row, so protection in the
      // second row can come only from the preview host.
      EXPECT_EQ(unit->IsWriteProtected(), c.preview);
    }
    if (!c.loaded) {
      // One matching message is enough, since loading may report other things too. Comparing find
      // with 0 requires the line to begin with this text.
      bool reported = false;
      for (const auto& line : host.loadMessages) {
        reported = reported || line.find("Unable to load cartridge. Result: ") == 0;
      }
      EXPECT_TRUE(reported);
    }
  }
}

// ---- Writer ---------------------------------------------------------------------------

TEST(SZXAddOns, WriterNamesTheSoundChipItLeavesOut) {
  AddOnHost host;
  // A 128K has a sound chip of its own, so attaching the Fuller Box makes a second one, and that
  // is the case the warning is about.
  host.InstantiateMachine(Model::spectrum_128k);
  Machine& m = *host.machine;
  ASSERT_TRUE(m.SetPeripheralAttached(Id(PeripheralId::fuller_box), true));
  // Created just before saving, so that what it captures belongs to the save and not to setting up
  // the machine.
  LogCapture log;
  const Bytes file = Save(host, true);
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(log.Has("The sound chip of the " + PeripheralName(PeripheralId::fuller_box) +
                      " is not saved"));
  // A 48K with the Fuller Box alone saves its chip, and says nothing.
  AddOnHost small;
  Machine& m48 = small.Make(Model::spectrum_48k);
  ASSERT_TRUE(m48.SetPeripheralAttached(Id(PeripheralId::fuller_box), true));
  // A new capture is needed, as the first one already holds the warning this part must not find.
  LogCapture quiet;
  ASSERT_FALSE(Save(small, true).empty());
  EXPECT_FALSE(quiet.Has("is not saved"));
}

TEST(SZXAddOns, IncompressibleCartridgeStillSaves) {
  // Compression off, and a cartridge that does not shrink: the IF2R block
  // holds a stream all the same, and the Multiface RAM is deflated.
  AddOnHost host;
  Machine& m = host.Make(Model::spectrum_48k);
  ASSERT_TRUE(m.SetPeripheralAttached(Id(PeripheralId::zx_if2), true));
  ASSERT_TRUE(m.SetPeripheralAttached(Id(PeripheralId::multiface), true, 0));
  const Bytes rom = RandomBytes(Interface2::kCartridgeSize, 3);
  ASSERT_TRUE(dynamic_cast<Interface2*>(m.GetPeripheral(Id(PeripheralId::zx_if2)))
                  ->InsertROMCartridge(rom));
  const Bytes file = Save(host, false);
  ASSERT_FALSE(file.empty());
  bool sawIF2R = false;
  for (const auto& [id, at] : Blocks(file)) {
    if (id == "IF2R") {
      sawIF2R = true;
      // The block header takes 8 bytes, so the stream length is at +8 and the stream begins at
      // +12.
      const uint32_t length = SZXRead32(file.data() + at + 8);
      Bytes back;
      // The 16384 limit is exactly one cartridge, so a stream holding more than that would not
      // pass.
      ASSERT_EQ(utils::ZlibInflate(file.data() + at + 12, length, back, 16384), Status::ok);
      EXPECT_EQ(back, rom);
    }
    if (id == "MFCE") {
      // Offset 9 is the flags byte, after the 8 header bytes and the model byte. Bit 0x02 marks
      // deflated RAM and has to be set even though compression was turned off.
      EXPECT_EQ(file[at + 9] & 0x02, 0x02);
    }
  }
  // Without this, a file that lacked the block would pass, since the checks inside the loop would
  // not run.
  EXPECT_TRUE(sawIF2R);
}

TEST(SZXAddOns, PrinterRollFollowsTheSetting) {
  AddOnHost host;
  Machine& m = host.Make(Model::spectrum_48k);
  ASSERT_TRUE(m.SetPeripheralAttached(Id(PeripheralId::zx_printer), true));
  // One host serves both rounds, so the setting is the only thing that changes between the two
  // files.
  for (bool keep : {true, false}) {
    host.Settings().ZXPrinterSaveRollInSZX = keep;
    const Bytes file = Save(host, true);
    std::vector<std::string> ids;
    // Stays 0 when no roll block is found, and is used below only when the setting calls for one.
    std::size_t rollAt = 0;
    for (const auto& [id, at] : Blocks(file)) {
      ids.push_back(id);
      if (id == "ZXPP") rollAt = at;
    }
    // The setting affects the roll alone: the printer's own block is written either way, so the
    // printer is still attached after loading.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "ZXPR"), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "ZXPP"), keep ? 1 : 0);
    // An empty roll: 21 bytes, no lines.
    if (keep) {
      // The 13 bytes of body are 12 of fields and one of data; with the 8-byte header that makes
      // 21. The line count is at +10, after the header and the 2-byte flags.
      EXPECT_EQ(SZXRead32(file.data() + rollAt + 4), 13u);
      EXPECT_EQ(SZXRead16(file.data() + rollAt + 10), 0u);
    }
  }
}

// A peripheral the format has no block for keeps its own block under the
// id its table entry names: written for each such entry with a state, read
// back into the entry; any other unknown block is not taken.
TEST(SZXOwnPeripheralBlocks, WrittenAndReadBackByTheTable) {
  using namespace peripheral_models;
  // A small table passed in explicitly keeps the test independent of the real list of peripherals.
  // The last field is the four-letter block id, and an empty one means the entry has no block of
  // its own.
  const PeripheralDescriptor table[] = {
      {PeripheralId{2}, "fuller_box", "Fuller Box", nullptr, kSpectrums, 0, 0, ""},
      {PeripheralId{31}, "test_board", "Test Board", nullptr, kSpectrums, 0, 0, "TBRD"},
  };
  SnapshotImage image;
  // This state must not reach the output, since its table entry has no block id.
  image.AddPeripheral(2).block = {9, 9};       // no block of its own
  image.AddPeripheral(31).block = {1, 2, 3};
  Bytes bytes;
  AppendSZXOwnPeripheralBlocks(image, bytes, table);
  // The four letters, the data size 3 as a little-endian 32-bit number, then the data: 11 bytes,
  // and nothing for peripheral 2.
  EXPECT_EQ(bytes, (Bytes{'T', 'B', 'R', 'D', 3, 0, 0, 0, 1, 2, 3}));

  image.FindPeripheral(31)->block.clear();  // nothing to keep: no block
  Bytes none;
  AppendSZXOwnPeripheralBlocks(image, none, table);
  EXPECT_TRUE(none.empty());

  SnapshotImage read;
  // The pointer is to the block's header, while the size counts only the 3 data bytes after it.
  // The result is the display name of the matching entry.
  const auto name = ReadSZXOwnPeripheralBlock(bytes.data(), 3, read, table);
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(*name, "Test Board");
  ASSERT_NE(read.FindPeripheral(31), nullptr);
  EXPECT_EQ(read.FindPeripheral(31)->block, (Bytes{1, 2, 3}));

  // A well-formed block whose id no table entry names.
  const Bytes other = {'X', 'Y', 'Z', 'W', 1, 0, 0, 0, 7};
  SnapshotImage untouched;
  EXPECT_FALSE(ReadSZXOwnPeripheralBlock(other.data(), 1, untouched, table).has_value());
  // A refusal must leave the image as it was, with no empty peripheral added along the way.
  EXPECT_TRUE(untouched.peripherals.empty());
}

}  // namespace
