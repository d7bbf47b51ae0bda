#pragma once

// What the built-in Z80 assembler hands to a machine: the pages it assembled
// into, how they are to be copied into memory, and the choices that shape an
// auto-starting loader tape. The machines take this record rather than the
// assembler itself, so that they need nothing else of it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One page of assembled output.
struct AssembledPage {
  static constexpr uint8_t kMainSpace = 0xFF;  // the plain 64 KB address space

  uint8_t pageId = kMainSpace;  // else a RAM page number
  std::vector<uint8_t> data;    // data[0] belongs at origin
  uint16_t origin = 0;
  int32_t extentStart = -1;  // first assembled address; -1 when nothing was assembled
  int32_t extentEnd = -1;    // last assembled address
  // One flag per address (indexed by the address itself) for every byte that
  // was assembled; addresses beyond the vector are not assembled.
  std::vector<bool> assembled;

  bool IsRAMPage() const { return pageId != kMainSpace; }
  bool IsAssembled(uint32_t address) const {
    return address < assembled.size() && assembled[address];
  }
  // The bytes from the extent's start to its end, as far as the data holds
  // them; taken from the data's start when the extent lies outside it. Empty
  // when nothing was assembled.
  std::vector<uint8_t> ExtentBytes() const;
};

// How assembled pages replace memory.
enum class MemoryCopyMode : int32_t {
  fresh = 0,   // "NEW": the page's image replaces all of RAM
  sparse = 1,  // "SPARSE": only the assembled bytes
  extent = 2,  // "EXTENT": everything from the first to the last assembled byte
};

// How the loader calls the code: PRINT USR, RANDOMIZE USR or LET R=USR.
enum class LoaderCallForm : int32_t { print = 0, rand = 1, let = 2 };

// How a loaded assembler source starts: the tape image when one was made
// (auto), the transferred program (immediate), or the tape image only.
enum class AssemblerExecuteMode : int32_t { automatic = 0, immediate = 1, tape = 2 };

// One snapshot to write after the transfer (SAVESNAP).
struct SaveSnapRequest {
  std::filesystem::path path;
  std::optional<uint16_t> startAddress;
};

struct AssembledProgram {
  std::vector<AssembledPage> pages;  // in the assembler's map order
  MemoryCopyMode copyMode = MemoryCopyMode::fresh;
  std::optional<uint16_t> endAddress;      // given by END
  std::optional<uint16_t> saveTapAddress;  // given by SAVETAP
  std::string saveTapName;
  std::string tapeProgramName;  // TAPEPROGNAME; empty when not given
  LoaderCallForm callForm = LoaderCallForm::print;
  std::optional<std::filesystem::path> loadingScreen;
  std::vector<std::string> tapeInfo;  // TAPEINFO entries
  std::filesystem::path outputTape;
  std::filesystem::path mainSource;
  AssemblerExecuteMode executeMode = AssemblerExecuteMode::automatic;
  std::vector<SaveSnapRequest> snapshots;  // in statement order

  // SAVETAP's start address wins over END's.
  std::optional<uint16_t> StartAddress() const {
    return saveTapAddress ? saveTapAddress : endAddress;
  }
};
