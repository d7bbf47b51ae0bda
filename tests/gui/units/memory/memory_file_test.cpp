// Moving memory to and from files without a window: the areas each model
// offers, reading and writing them (wrapping, ROM, pages), the Intel HEX
// rule for names, and memory files read back with their limits and faults.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/devtools/asm_intel_hex.h"
#include "core/foundations/page_descriptor.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "memory/memory_file.h"
#include "platform/folders.h"
#include "test_support.h"

namespace {

// The machines' ROMs come from the test's base folder: a test that makes a
// machine points the folders there itself, whatever ran before it.
void LocateRoms() {
  if (const char* base = std::getenv("VELVANE_BASE")) {
    FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
  }
}

using Bytes = std::vector<uint8_t>;
using memory_file::RAMRange;

Bytes Pattern(size_t size, uint32_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 131 + seed) ^ (i >> 9));
  return bytes;
}

uint8_t PageByte(Machine& machine, uint8_t page, uint16_t offset) {
  PageDescriptor where{static_cast<uint16_t>(0xC000 + offset), static_cast<RAMPage>(page), ROMType::any};
  return machine.Memory().PeekMemory(where);
}

void FillPage(Machine& machine, uint8_t page, uint8_t value) {
  for (uint32_t offset = 0; offset < 0x4000; ++offset) {
    PageDescriptor where{static_cast<uint16_t>(0xC000 + offset), static_cast<RAMPage>(page), ROMType::any};
    machine.Memory().PokeMemory(where, value);
  }
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  velvtest::WriteFileBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

TEST(MemoryFile, RangesAndAreasOfEachModel) {
  struct Case {
    Model model;
    uint16_t last;
    uint16_t pagedAddress;
    uint8_t pageCount;
    size_t areas;
  };
  const Case cases[] = {
      {Model::spectrum_16k, 0x7FFF, 0, 0, 1},        {Model::spectrum_48k, 0xFFFF, 0, 0, 1},
      {Model::spectrum_128k, 0xFFFF, 0xC000, 8, 10}, {Model::spectrum_plus2, 0xFFFF, 0xC000, 8, 10},
      {Model::spectrum_plus3, 0xFFFF, 0xC000, 8, 10},
  };
  LocateRoms();
  for (const Case& c : cases) {
    MachineHost host;
    ASSERT_NE(host.CreateMachine(c.model), nullptr);
    const RAMRange range = memory_file::GetRAMRange(*host.GetMachine());
    const int model = static_cast<int>(c.model);
    EXPECT_EQ(range.firstAddress, 0) << model;
    EXPECT_EQ(range.lastAddress, c.last) << model;
    EXPECT_EQ(range.pagedAddress, c.pagedAddress) << model;
    EXPECT_EQ(range.pageSize, c.pageCount ? 0x4000 : 0) << model;
    EXPECT_EQ(range.pageCount, c.pageCount) << model;
    const std::vector<std::string> names = memory_file::AreaNames(range);
    ASSERT_EQ(names.size(), c.areas) << model;
    EXPECT_EQ(names.front(), "Addressable Memory");
    if (c.areas > 1) {
      EXPECT_EQ(names[1], "All RAM pages");
      EXPECT_EQ(names[2], "RAM Page 0");
      EXPECT_EQ(names.back(), "RAM Page 7");
    }
  }
}

TEST(MemoryFile, IntelHexIsTheExtensionOfTheLastNameInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"dump.hex", true},      {"/a/b/DUMP.HEX", true}, {"x.Hex", true},       {"dump.hex.bin", false},
      {"dump", false},         {".hex", false},         {"dir/.hex", false},   {"dir.hex/dump", false},
      {"dump.hexa", false},    {"dump.he", false},      {"..", false},         {"a.b.hex", true},
  };
  for (const auto& [path, hex] : cases) EXPECT_EQ(memory_file::IsIntelHexPath(path), hex) << path;
}

TEST(MemoryFile, RangeChecks) {
  using memory_file::RangeProblem;
  EXPECT_EQ(memory_file::CheckRange(0, 65536), RangeProblem::none);
  EXPECT_EQ(memory_file::CheckRange(65535, 2), RangeProblem::none);  // runs on at 0
  EXPECT_EQ(memory_file::CheckRange(65536, 1), RangeProblem::start);
  EXPECT_EQ(memory_file::CheckRange(0, 0), RangeProblem::length);
  EXPECT_EQ(memory_file::CheckRange(0, 65537), RangeProblem::length);
  EXPECT_EQ(memory_file::CheckRange(0xFFFFFFFFu, 0), RangeProblem::start);
}

TEST(MemoryFile, AddressableMemoryWrapsAndKeepsTheROM) {
  MachineHost host;
  Machine* machine = host.CreateMachine(Model::spectrum_48k);
  ASSERT_NE(machine, nullptr);
  const RAMRange range = memory_file::GetRAMRange(*machine);
  machine->WriteByte(0xFFFF, 0xA5);
  EXPECT_EQ(memory_file::ReadArea(*machine, range, 0, 0xFFFF, 2), (Bytes{0xA5, machine->ReadByte(0)}));

  // 70000 bytes from 0x4000: RAM to the top, the ROM drops its share, and
  // the last 4464 bytes land on 0x4000 again.
  const Bytes rom = memory_file::ReadArea(*machine, range, 0, 0, 0x4000);
  const Bytes data = Pattern(70000, 3);
  EXPECT_EQ(memory_file::WriteArea(*machine, range, 0, 0x4000, data), data.size());
  EXPECT_EQ(memory_file::ReadArea(*machine, range, 0, 0, 0x4000), rom);
  const Bytes ram = memory_file::ReadArea(*machine, range, 0, 0x4000, 0xC000);
  for (size_t i = 0; i < ram.size(); ++i) {
    const uint8_t expected = i < 4464 ? data[65536 + i] : data[i];
    ASSERT_EQ(ram[i], expected) << i;
  }
}

TEST(MemoryFile, RAMPageAreas) {
  LocateRoms();
  MachineHost host;
  Machine* machine = host.CreateMachine(Model::spectrum_128k);
  ASSERT_NE(machine, nullptr);
  const RAMRange range = memory_file::GetRAMRange(*machine);
  for (uint8_t page = 0; page < 8; ++page) FillPage(*machine, page, static_cast<uint8_t>(0x10 + page));

  const Bytes all = memory_file::ReadArea(*machine, range, memory_file::kAllPagesArea, 0x1234, 1);
  ASSERT_EQ(all.size(), 0x20000u);
  for (uint8_t page = 0; page < 8; ++page) {
    EXPECT_EQ(all[page * 0x4000u], 0x10 + page);
    EXPECT_EQ(all[page * 0x4000u + 0x3FFF], 0x10 + page);
  }
  const Bytes three = memory_file::ReadArea(*machine, range, memory_file::kFirstPageArea + 3, 0, 0);
  EXPECT_EQ(three, Bytes(0x4000, 0x13));
  EXPECT_TRUE(memory_file::ReadArea(*machine, range, memory_file::kFirstPageArea + 8, 0, 0).empty());

  // 100 bytes into page 3: its first 100 bytes, nothing else.
  EXPECT_EQ(memory_file::WriteArea(*machine, range, memory_file::kFirstPageArea + 3, 0x8000, Bytes(100, 0xEE)),
            100u);
  EXPECT_EQ(PageByte(*machine, 3, 99), 0xEE);
  EXPECT_EQ(PageByte(*machine, 3, 100), 0x13);
  EXPECT_EQ(PageByte(*machine, 2, 0), 0x12);
  // 20000 bytes into page 3: the page is filled, the rest ignored.
  EXPECT_EQ(memory_file::WriteArea(*machine, range, memory_file::kFirstPageArea + 3, 0, Bytes(20000, 0x33)),
            0x4000u);
  EXPECT_EQ(PageByte(*machine, 3, 0x3FFF), 0x33);
  EXPECT_EQ(PageByte(*machine, 4, 0), 0x14);
  // One page's worth into all pages: page 0 only.
  EXPECT_EQ(memory_file::WriteArea(*machine, range, memory_file::kAllPagesArea, 0, Bytes(0x4000, 0x77)),
            0x4000u);
  EXPECT_EQ(PageByte(*machine, 0, 0x3FFF), 0x77);
  EXPECT_EQ(PageByte(*machine, 1, 0), 0x11);
}

TEST(MemoryFile, FilesReadBackWithTheirLimits) {
  const auto dir = velvtest::MakeTempDir("memfile");
  // All RAM pages as Intel HEX: 131072 bytes from address 0, wrapping once.
  const Bytes all = Pattern(0x20000, 9);
  ASSERT_EQ(memory_file::SaveFile(dir / "all.hex", all, 0), Status::ok);
  memory_file::LoadedFile hex = memory_file::LoadFile(dir / "all.hex");
  ASSERT_EQ(hex.status, Status::ok);
  EXPECT_EQ(hex.bytes, all);
  EXPECT_EQ(hex.firstAddress, 0);

  // A raw file: only its first 131072 bytes; the name decides, not the text.
  const Bytes big = Pattern(0x20000 + 500, 1);
  WriteFile(dir / "big.hex.bin", big);
  memory_file::LoadedFile raw = memory_file::LoadFile(dir / "big.hex.bin");
  ASSERT_EQ(raw.status, Status::ok);
  EXPECT_EQ(raw.bytes, Bytes(big.begin(), big.begin() + 0x20000));
  ASSERT_EQ(memory_file::SaveFile(dir / "same.bin", all, 0x8000), Status::ok);
  EXPECT_EQ(memory_file::LoadFile(dir / "same.bin").bytes, all);

  // Records with a gap are refused by the decoder.
  const std::string gap = ":0280000001027B\n:02900000030467\n:00000001FF\n";
  WriteFile(dir / "gap.HEX", Bytes(gap.begin(), gap.end()));
  memory_file::LoadedFile refused = memory_file::LoadFile(dir / "gap.HEX");
  EXPECT_TRUE(refused.decodeFailed);
  EXPECT_EQ(refused.status, Status::malformed);

  // Files that cannot be read are read faults, not decode faults; a folder
  // is not a file at all.
  for (const char* name : {"missing.bin", "missing.hex", "."}) {
    const memory_file::LoadedFile missing = memory_file::LoadFile(dir / name);
    EXPECT_EQ(missing.status, std::string(name) == "." ? Status::not_a_file : Status::not_found) << name;
    EXPECT_FALSE(missing.decodeFailed) << name;
  }
  EXPECT_EQ(memory_file::SaveFile("/dev/full", all, 0), Status::error_saving_file);
  EXPECT_EQ(memory_file::SaveFile(dir / "all.hex" / "x.hex", all, 0), Status::error_saving_file);
}

}  // namespace
