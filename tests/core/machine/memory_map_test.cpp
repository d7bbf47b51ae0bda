/*
 * Checks how a machine's 64 KB address space is built from map entries in 64 slots of 1 KB, and
 * how bytes are then read, written, copied and hashed through it. A test either uses the model's
 * own map, replaces it with SetMapEntries, or lets a setUp hook give an attached peripheral its
 * own entries. ApplyMemoryMaps then lays paged-in peripherals over the machine's map. Entries
 * carry raw pointers to test buffers, so many checks compare a buffer with what the machine reads
 * at the matching address.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundations/formatting.h"
#include "machine_fixture.h"

using namespace machinetest;

namespace {

// Builds an entry whose data size equals its mapped length. Only the pointers are stored, so a
// buffer must stay alive and must not be resized while a machine can still reach it through the
// entry. A null write pointer makes the range read-only.
MemoryMapEntry Entry(uint16_t start, uint16_t length, const uint8_t* read, uint8_t* write,
                     ROMType rom = ROMType::any, RAMPage ram = RAMPage::any) {
  MemoryMapEntry e;
  e.start = start;
  e.length = length;
  e.dataSize = length;
  e.readData = read;
  e.writeTarget = write;
  e.romPage = rom;
  e.ramPage = ram;
  return e;
}

// Host is declared before factory because members are constructed in declaration order and the
// factory is built from it. GoogleTest makes a new fixture for each test, so a setUp hook set in
// one test never reaches another.
class MemoryMapTest : public ::testing::Test {
 protected:
  FakeHostLink host;
  FakePeripheralFactory factory{host};
};

// RAM is stored in the order the pages appear in the map: page 5 at 0x4000, page 2 at 0x8000, page
// 0 at 0xC000. That is why 0x4000 is RAM offset 0 and 0xFFFF is the last byte of the third page.
TEST_F(MemoryMapTest, ModelMapGivesPagesAndReadOnlyROM) {
  TestMachine m{host};
  EXPECT_EQ(m.ReadByte(0x0001), 8);  // ROM byte i is i * 7 + 1
  m.WriteByte(0x0001, 0x55);
  EXPECT_EQ(m.ReadByte(0x0001), 8) << "a write to ROM changes nothing visible";

  m.WriteByte(0x4000, 0x11);
  m.WriteByte(0xFFFF, 0x22);
  EXPECT_EQ(m.ReadByte(0x4000), 0x11);
  EXPECT_EQ(m.GetRAM()[0], 0x11);
  EXPECT_EQ(m.GetRAM()[3 * TestMachine::kPage - 1], 0x22);

  // A slot number is the address divided by 1024, so the ROM below 0x4000 takes slots 0 to 15 and
  // RAM begins at slot 16. A slot reports either a ROM or a RAM page here, and the other kind
  // stays at any.
  for (uint32_t slot = 0; slot < 16; ++slot) {
    EXPECT_EQ(m.Memory().GetSlotROMPage(slot), ROMType::zx_48k);
    EXPECT_EQ(m.Memory().GetSlotRAMPage(slot), RAMPage::any);
  }
  EXPECT_EQ(m.Memory().GetSlotRAMPage(16), RAMPage::page_5);
  EXPECT_EQ(m.Memory().GetSlotRAMPage(32), RAMPage::page_2);
  EXPECT_EQ(m.Memory().GetSlotRAMPage(63), RAMPage::page_0);
  EXPECT_EQ(m.Memory().GetSlotROMPage(63), ROMType::any);
  EXPECT_EQ(m.Memory().GetLastROMPageMapped(), ROMType::zx_48k);
}

TEST_F(MemoryMapTest, UnmappedMemoryReadsFFAndSwallowsWrites) {
  TestMachine m{host};
  std::vector<uint8_t> ram(0x4000, 0x00);
  // Only slots 16 to 31 are mapped, which leaves a gap both below and above the RAM.
  m.SetMapEntries({Entry(0x4000, 0x4000, ram.data(), ram.data(), ROMType::any, RAMPage::page_5)});
  EXPECT_EQ(m.ReadByte(0x0000), 0xFF);
  EXPECT_EQ(m.ReadByte(0xC123), 0xFF);
  m.WriteByte(0xC123, 0x12);
  m.WriteByte(0x0000, 0x34);
  // Both gaps are read again after both writes. If unmapped slots shared a writable filler page,
  // the 0x12 or 0x34 would show up here instead of 0xFF.
  EXPECT_EQ(m.ReadByte(0xC123), 0xFF);
  EXPECT_EQ(m.ReadByte(0x0000), 0xFF);
  EXPECT_EQ(m.Memory().GetSlotRAMPage(48), RAMPage::any);

  // PokeMemory there drops the byte and reports no page.
  PageDescriptor where{0xC124, RAMPage::any, ROMType::any};
  // The descriptor is passed as an lvalue because the call reports through it which page the
  // address belonged to.
  m.Memory().PokeMemory(where, 0x56);
  EXPECT_EQ(m.ReadByte(0xC124), 0xFF);
  EXPECT_EQ(where.ramPage, RAMPage::any);
  EXPECT_EQ(where.rom, ROMType::any);
  EXPECT_EQ(m.Memory().GetLastROMPageMapped(), ROMType::any);

  // A second machine shares the pages and sees the same.
  TestMachine other{host};
  other.SetMapEntries({});
  EXPECT_EQ(other.ReadByte(0x1234), 0xFF);
}

// Entries are mapped in whole slots. The buffers are filled so that the value read tells which
// kilobyte of which buffer a slot shows: top holds 0 to 15 and wrap holds 0x80 to 0x83.
TEST_F(MemoryMapTest, EntriesFillWholeKilobytesAndWrapPastTheTop) {
  TestMachine m{host};
  std::vector<uint8_t> top(0x4000), wrap(0x1000), part(0x0600), tiny(0x200, 0x77);
  for (size_t i = 0; i < top.size(); ++i) top[i] = static_cast<uint8_t>(i >> 10);
  for (size_t i = 0; i < wrap.size(); ++i) wrap[i] = static_cast<uint8_t>(0x80 + (i >> 10));
  m.SetMapEntries({
      Entry(0xC000, 0x4000, top.data(), top.data(), ROMType::any, RAMPage::page_7),
      // Starts in slot 62 and continues at slots 0 and 1.
      Entry(0xF800, 0x1000, wrap.data(), nullptr, ROMType::zx_if1),
      // One and a half kilobytes: only the whole kilobyte is mapped.
      Entry(0x2000, 0x0600, part.data(), part.data(), ROMType::any, RAMPage::page_mf),
      // Less than a kilobyte maps nothing.
      Entry(0x3000, 0x0200, tiny.data(), tiny.data(), ROMType::mf1),
  });
  for (uint32_t slot = 48; slot < 62; ++slot) {
    EXPECT_EQ(m.Memory().GetSlotRAMPage(slot), RAMPage::page_7) << slot;
    // The slot points straight into the entry's buffer, with no copy made. Slot 50, for example,
    // must point at top plus 2048.
    EXPECT_EQ(m.GetReadPage(slot), top.data() + (slot - 48) * 1024);
  }
  EXPECT_EQ(m.ReadByte(0xF800), 0x80);
  // The wrapped entry covers slots 62, 63, 0 and 1 in that order, so its second kilobyte ends at
  // 0xFFFF and its third begins at 0x0000.
  EXPECT_EQ(m.ReadByte(0xFFFF), 0x81);
  EXPECT_EQ(m.ReadByte(0x0000), 0x82);
  EXPECT_EQ(m.ReadByte(0x07FF), 0x83);
  EXPECT_EQ(m.Memory().GetSlotROMPage(1), ROMType::zx_if1);
  EXPECT_EQ(m.ReadByte(0x0800), 0xFF);
  m.WriteByte(0x0000, 0x00);  // no write target: discarded
  EXPECT_EQ(m.ReadByte(0x0000), 0x82);

  EXPECT_EQ(m.Memory().GetSlotRAMPage(8), RAMPage::page_mf);
  EXPECT_EQ(m.Memory().GetSlotRAMPage(9), RAMPage::any);
  EXPECT_EQ(m.ReadByte(0x2400), 0xFF);
  EXPECT_EQ(m.Memory().GetSlotROMPage(12), ROMType::any);
  EXPECT_EQ(m.ReadByte(0x3000), 0xFF);
  // The mf1 entry comes later in the list but is too short to map a slot, so it must not count as
  // the last ROM mapped.
  EXPECT_EQ(m.Memory().GetLastROMPageMapped(), ROMType::zx_if1);
}

// Three peripherals claim overlapping ranges, and each buffer has its own fill value, so a read
// shows who owns the slot. Id 3 claims the widest range but is paged out, so its 0xC3 must not
// appear anywhere.
TEST_F(MemoryMapTest, PagedInPeripheralsOverrideTheMachineHigherIdsWinning) {
  TestMachine m{host};
  std::vector<uint8_t> low(0x2000, 0xA1), high(0x0400, 0xB2), hidden(0x4000, 0xC3);
  // One hook serves the three devices and picks the map by id. It must be set before the first
  // attach, because that is when the peripheral is built and given its entries.
  factory.setUp = [&](Peripheral& p) {
    const int32_t id = static_cast<int32_t>(p.GetId());
    if (id == 9) SetPeripheralMap(p, {Entry(0x0000, 0x2000, low.data(), nullptr, ROMType::mf1)}, true);
    if (id == 12) SetPeripheralMap(p, {Entry(0x0400, 0x0400, high.data(), nullptr, ROMType::mf3)}, true);
    if (id == 3) SetPeripheralMap(p, {Entry(0x0000, 0x4000, hidden.data(), nullptr, ROMType::specmate)}, false);
  };
  // Attach in descending order: the order of attachment must not matter.
  ASSERT_TRUE(m.SetPeripheralAttached(12, true));
  ASSERT_TRUE(m.SetPeripheralAttached(9, true));
  ASSERT_TRUE(m.SetPeripheralAttached(3, true));
  m.ApplyMemoryMaps();

  EXPECT_EQ(m.ReadByte(0x0000), 0xA1);
  EXPECT_EQ(m.ReadByte(0x0400), 0xB2) << "the higher id wins the shared slot";
  EXPECT_EQ(m.ReadByte(0x0800), 0xA1);
  // 0x2000 lies past the end of id 9's range but inside that of id 3. Reading the ROM pattern,
  // whose low byte is 0x01 here, shows that a paged-out map is skipped.
  EXPECT_EQ(m.ReadByte(0x2000), static_cast<uint8_t>(0x2000 * 7 + 1)) << "machine ROM again";
  EXPECT_EQ(m.Memory().GetSlotROMPage(1), ROMType::mf3);
  EXPECT_EQ(m.Memory().GetLastROMPageMapped(), ROMType::mf3);

  // With id 12 gone, slot 1 goes to the next highest paged-in id, which is 9, and not straight
  // back to the machine.
  ASSERT_TRUE(m.SetPeripheralAttached(12, false));
  m.ApplyMemoryMaps();
  EXPECT_EQ(m.ReadByte(0x0400), 0xA1);
}

// PeekMemory can look up a byte by page as well as by address. Naming a page reaches it even when
// it is not mapped, and leaving both pages at any means whatever is mapped now.
TEST_F(MemoryMapTest, PeekMemoryByPage) {
  TestMachine m{host};
  m.WriteByte(0x4010, 0x5A);              // page 5 at 0x4000
  // The same offset, 0x10, holds different values in pages 5 and 0, so a lookup that ignored the
  // requested page would return 0x5A instead of 0x3C.
  m.GetRAM()[2 * 0x4000 + 0x10] = 0x3C;   // page 0 at 0xC000
  std::vector<uint8_t> mfRom(0x2000);
  // At 0x0123 this pattern gives 0x7C while the machine's ROM gives 0xF6, so the paged-out case
  // can't pass by reading the mapped ROM.
  for (size_t i = 0; i < mfRom.size(); ++i) mfRom[i] = static_cast<uint8_t>(i ^ 0x5F);
  factory.setUp = [&](Peripheral& p) {
    SetPeripheralMap(p, {Entry(0x0000, 0x2000, mfRom.data(), nullptr, ROMType::mf128)}, false);
  };
  ASSERT_TRUE(m.SetPeripheralAttached(6, true));

  // The rom and ram fields are the pages the descriptor must name after the call, which may differ
  // from those requested: a page nobody has is replaced by the one mapped at the address.
  struct Case {
    const char* what;
    PageDescriptor in;
    uint8_t value;
    ROMType rom;
    RAMPage ram;
  };
  const Case cases[] = {
      {"mapped byte, pages filled in", {0x4010, RAMPage::any, ROMType::any}, 0x5A, ROMType::any,
       RAMPage::page_5},
      {"ROM slot filled in", {0x0001, RAMPage::any, ROMType::any}, 8, ROMType::zx_48k,
       RAMPage::any},
      {"RAM page 0 regardless of paging", {0x4010, RAMPage::page_0, ROMType::any}, 0x3C,
       ROMType::any, RAMPage::page_0},
      {"paged-out peripheral ROM", {0x0123, RAMPage::any, ROMType::mf128}, static_cast<uint8_t>(0x0123 ^ 0x5F),
       ROMType::mf128, RAMPage::any},
      {"page nobody has falls back", {0x4010, RAMPage::any, ROMType::zx_if2}, 0x5A, ROMType::any,
       RAMPage::page_5},
  };
  for (const Case& c : cases) {
    // Works on a copy because the call overwrites the descriptor's pages. The address must come
    // back unchanged.
    PageDescriptor where = c.in;
    EXPECT_EQ(m.Memory().PeekMemory(where), c.value) << c.what;
    EXPECT_EQ(where.rom, c.rom) << c.what;
    EXPECT_EQ(where.ramPage, c.ram) << c.what;
    EXPECT_EQ(where.address, c.in.address) << c.what;
  }
}

// Uses the same page lookup as peeking, but a target without write data drops the byte and still
// reports its page. The peripheral is attached paged out, so its RAM can be reached only by naming
// page_mf.
TEST_F(MemoryMapTest, PokeMemoryWritesWherePeekReads) {
  TestMachine m{host};
  std::vector<uint8_t> mfRom(0x2000, 0x77);
  std::vector<uint8_t> mfRam(0x2000, 0);
  factory.setUp = [&](Peripheral& p) {
    SetPeripheralMap(p,
                     {Entry(0x0000, 0x2000, mfRom.data(), nullptr, ROMType::mf128),
                      Entry(0x2000, 0x2000, mfRam.data(), mfRam.data(), ROMType::any,
                            RAMPage::page_mf)},
                     false);
  };
  ASSERT_TRUE(m.SetPeripheralAttached(6, true));

  struct Case {
    const char* what;
    PageDescriptor in;
    ROMType rom;
    RAMPage ram;
  };
  const Case cases[] = {
      {"mapped RAM, pages filled in", {0x8001, RAMPage::any, ROMType::any}, ROMType::any,
       RAMPage::page_2},
      {"mapped ROM drops the byte", {0x0001, RAMPage::any, ROMType::any}, ROMType::zx_48k,
       RAMPage::any},
      {"peripheral ROM without write data drops it", {0x0123, RAMPage::any, ROMType::mf128},
       ROMType::mf128, RAMPage::any},
      {"peripheral RAM page, paged out or not", {0x2010, RAMPage::page_mf, ROMType::any},
       ROMType::any, RAMPage::page_mf},
      {"page nobody has falls back to the map", {0xC002, RAMPage::any, ROMType::zx_if2},
       ROMType::any, RAMPage::page_0},
  };
  for (const Case& c : cases) {
    PageDescriptor where = c.in;
    m.Memory().PokeMemory(where, 0xA5);
    EXPECT_EQ(where.rom, c.rom) << c.what;
    EXPECT_EQ(where.ramPage, c.ram) << c.what;
    EXPECT_EQ(where.address, c.in.address) << c.what;
  }
  EXPECT_EQ(m.ReadByte(0x8001), 0xA5);
  EXPECT_EQ(m.ReadByte(0x0001), 8);
  EXPECT_EQ(mfRom[0x123], 0x77);
  // Address 0x2010 becomes offset 0x10 because the entry starts at 0x2000.
  EXPECT_EQ(mfRam[0x10], 0xA5);
  EXPECT_EQ(m.ReadByte(0xC002), 0xA5);
  PageDescriptor back{0x2010, RAMPage::page_mf, ROMType::any};
  EXPECT_EQ(m.Memory().PeekMemory(back), 0xA5);
}

TEST_F(MemoryMapTest, BlockOperationsCrossSlotsAndWrap) {
  TestMachine m{host};
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
  // Slot 16 ends at 0x43FF, so three bytes land there and three in slot 17. A copy that stayed
  // with the first slot's pointer would only work when neighbouring slots are adjacent in memory,
  // which is not so at the 0xFFFF wrap below.
  EXPECT_EQ(m.Memory().PokeBytes(bytes, 0x43FD), 6u);
  EXPECT_EQ(m.Memory().ReadMemoryBlock(0x43FD, 6), bytes);
  EXPECT_EQ(m.GetRAM()[0x3FD], 1);
  EXPECT_EQ(m.GetRAM()[0x402], 6);

  // 0xFFFE and 0xFFFF are RAM, then the ROM at 0x0000 ignores the rest.
  EXPECT_EQ(m.Memory().PokeBytes(bytes, 0xFFFE), 6u);
  const std::vector<uint8_t> wrapped = m.Memory().ReadMemoryBlock(0xFFFF, 2);
  ASSERT_EQ(wrapped.size(), 2u);
  EXPECT_EQ(wrapped[0], 2);
  EXPECT_EQ(wrapped[1], 1) << "0x0000 is ROM byte 0";
  EXPECT_TRUE(m.Memory().ReadMemoryBlock(0x1234, 0).empty());
  // The full 64 KB needs a length of 0x10000, which does not fit in 16 bits and would become zero
  // if narrowed.
  EXPECT_EQ(m.Memory().ReadMemoryBlock(0, 0x10000).size(), 0x10000u);
}

// The byte with bit 7 set is the last of the string and is returned with that bit cleared, so 0xC3
// becomes 0x43 and the 0x44 after it is not read.
TEST_F(MemoryMapTest, Bit7TerminatedStrings) {
  TestMachine m{host};
  m.Memory().PokeBytes(std::vector<uint8_t>{0x41, 0x42, 0xC3, 0x44}, 0x8000);
  EXPECT_EQ(m.Memory().ReadBit7TerminatedString(0x8000), (std::vector<uint8_t>{0x41, 0x42, 0x43}));

  // With no terminator in 120 bytes, reading stops at the limit of 100.
  std::vector<uint8_t> plain(120, 0x20);
  m.Memory().PokeBytes(plain, 0x9000);
  EXPECT_EQ(m.Memory().ReadBit7TerminatedString(0x9000), std::vector<uint8_t>(100, 0x20));

  // Wraps from 0xFFFF into the ROM (byte 0 of the ROM is 1, byte 1 is 8...).
  m.Memory().PokeBytes(std::vector<uint8_t>{0x30}, 0xFFFF);
  const std::vector<uint8_t> wrapped = m.Memory().ReadBit7TerminatedString(0xFFFF);
  // Only a minimum size is checked, as the string runs on through the ROM until a byte has bit 7
  // set. That is byte 19, where 19 * 7 + 1 is 134.
  ASSERT_GE(wrapped.size(), 2u);
  EXPECT_EQ(wrapped[0], 0x30);
  EXPECT_EQ(wrapped[1], 0x01);
}

// The expected values fix the text form too: CRC-32 in upper-case hex and SHA-1 in lower case. An
// empty range still gives eight digits.
TEST_F(MemoryMapTest, MemoryDigests) {
  TestMachine m{host};
  m.Memory().PokeBytes(std::string_view("abc"), 0x6000);
  EXPECT_EQ(m.Memory().Crc32OfMemory(0x6000, 3), "352441C2");
  EXPECT_EQ(m.Memory().Sha1OfMemory(0x6000, 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(m.Memory().Crc32OfMemory(0x6000, 0), "00000000");
  // Across the wrap: two RAM bytes, then ROM bytes 0 and 1.
  m.Memory().PokeBytes(std::vector<uint8_t>{9, 8}, 0xFFFE);
  EXPECT_EQ(m.Memory().Sha1OfMemory(0xFFFE, 4), utils::SHA1Hex(std::vector<uint8_t>{9, 8, 1, 8}));
}

// Hashes are listed by page number, not by storage order: page 0 comes first although it lies last
// in RAM. Peripheral pages count even when paged out, as the false passed to SetPeripheralMap
// shows.
TEST_F(MemoryMapTest, PageHashesCoverMachineAndPeripheralPages) {
  TestMachine m{host};
  m.GetRAM()[0x4000] = 0x99;  // page 2
  std::vector<uint8_t> ifRom(0x2000, 0x11), extraRam(0x0800, 0x22);
  factory.setUp = [&](Peripheral& p) {
    MemoryMapEntry rom = Entry(0x0000, 0x2000, ifRom.data(), nullptr, ROMType::zx_if1);
    MemoryMapEntry ram = Entry(0x2000, 0x0800, extraRam.data(), extraRam.data(), ROMType::any,
                               RAMPage::page_mf);
    ram.dataSize = 0x0800;
    SetPeripheralMap(p, {rom, ram}, false);
  };

  auto romHashes = m.Memory().GetROMPageHashes();
  ASSERT_EQ(romHashes.size(), 1u);
  EXPECT_EQ(romHashes[0].first, utils::SHA1Hex(m.GetROMImages()[0].bytes));
  EXPECT_EQ(romHashes[0].second, ROMType::zx_48k);
  auto ramHashes = m.Memory().GetRAMPageHashes();
  ASSERT_EQ(ramHashes.size(), 3u);
  EXPECT_EQ(ramHashes[0].first, RAMPage::page_0);
  EXPECT_EQ(ramHashes[1].first, RAMPage::page_2);
  EXPECT_EQ(ramHashes[1].second, utils::SHA1Hex(m.GetRAMPage(2)));
  EXPECT_EQ(ramHashes[2].first, RAMPage::page_5);

  // Attaching changes the stamp, so the cached page lists are rebuilt.
  ASSERT_TRUE(m.SetPeripheralAttached(4, true));
  EXPECT_EQ(m.Memory().GetROMPageHashes().size(), 2u);
  m.Memory().UpdateReferencedPages();
  // The new entries are 5 for the zx_if1 ROM and 8 for page_mf, added to the machine's own pages.
  EXPECT_EQ(m.Memory().GetReferencedROMPages(), (std::vector<uint8_t>{0, 5}));
  EXPECT_EQ(m.Memory().GetReferencedRAMPages(), (std::vector<uint8_t>{0, 2, 5, 8}));
  romHashes = m.Memory().GetROMPageHashes();
  ASSERT_EQ(romHashes.size(), 2u);
  EXPECT_EQ(romHashes[1].first, utils::SHA1Hex(ifRom));
  EXPECT_EQ(romHashes[1].second, ROMType::zx_if1);
  ramHashes = m.Memory().GetRAMPageHashes();
  ASSERT_EQ(ramHashes.size(), 4u);
  EXPECT_EQ(ramHashes[3].first, RAMPage::page_mf);
  EXPECT_EQ(ramHashes[3].second, utils::SHA1Hex(extraRam));
}

}  // namespace

namespace {

// Slots hold raw pointers, so detaching must rebuild the map or slot 0 would still point into the
// freed buffer. ApplyMemoryMaps is not called here: attaching and detaching have to do it
// themselves.
TEST_F(MemoryMapTest, DetachingAPagedInPeripheralUnmapsItsMemory) {
  TestMachine m{host};
  factory.setUp = [](Peripheral& p) {
    // The peripheral's own page, freed with it.
    auto* rom = new std::vector<uint8_t>(0x2000, 0xE7);
    MemoryMapEntry e = Entry(0x0000, 0x2000, rom->data(), nullptr, ROMType::zx_if1);
    SetPeripheralMap(p, {e}, true);
    // Hands the vector to the peripheral, so the test must not delete it.
    static_cast<TestPeripheral&>(p).OwnBuffer(rom);
  };
  ASSERT_TRUE(m.SetPeripheralAttached(4, true));
  EXPECT_EQ(m.ReadByte(0x0100), 0xE7) << "a peripheral that arrives paged in is shown";
  ASSERT_TRUE(m.SetPeripheralAttached(4, false));
  EXPECT_EQ(m.ReadByte(0x0100), static_cast<uint8_t>(0x0100 * 7 + 1))
      << "the machine's ROM is back, not the freed page";
  EXPECT_EQ(m.Memory().GetSlotROMPage(0), ROMType::zx_48k);
}

}  // namespace

namespace {

TEST_F(MemoryMapTest, ApplyingMapsIsLoggedFromMinimalLevel) {
  TestMachine m{host};
  MachLogCapture log;
  {
    // The inner scope ends the level 0 setting before level 1 is set, so the two never overlap.
    ScopedHardwareLogLevel level(host, 0);
    m.ApplyMemoryMaps();
    EXPECT_TRUE(log.Take().empty());
  }
  ScopedHardwareLogLevel level(host, 1);
  m.ApplyMemoryMaps();
  EXPECT_EQ(log.Take(), std::vector<std::string>{"[MACH] Applying memory maps"});
}

}  // namespace
