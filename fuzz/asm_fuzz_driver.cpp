// libFuzzer entry point for the assembler: the input is a source held in
// memory, assembled into memory only (read-only: no file is ever written,
// whatever the source asks for). Relative paths it names are looked for in
// an empty folder of the run's own. An assembly that fails names a status;
// one that succeeds leaves every page's assembled extent inside the page.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "core/devtools/asm_assembler.h"
#include "core/foundations/velvy_log.h"
#include "fuzz_support.h"

namespace {

std::filesystem::path g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  VelvyLog::Get();
  std::error_code ec;
  g_folder = std::filesystem::temp_directory_path(ec) / ("velvane-asmfuzz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(g_folder, ec);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  velvz80::Z80Assembler assembler([](MessageStyle, const std::string&) {});
  velvz80::AssemblyRequest request;
  request.source = velvfuzz::MemorySource("fuzz.asm", data, size);
  request.baseFolder = g_folder;
  request.readOnly = 1;
  request.summary = 0;
  const Status status = assembler.Assemble(request);
  if (status != Status::ok) {
    velvfuzz::Check(assembler.errorCode == status);
    return 0;
  }
  for (const auto& [id, page] : assembler.Pages()) {
    if (page.extentStart < 0) continue;
    velvfuzz::Check(page.origin <= page.extentStart && page.extentStart <= page.extentEnd);
    velvfuzz::Check(static_cast<std::size_t>(page.extentEnd - page.origin) < page.data.size());
    velvfuzz::Check(page.IsAssembled(static_cast<uint32_t>(page.extentStart)) &&
                    page.IsAssembled(static_cast<uint32_t>(page.extentEnd)));
  }
  return 0;
}
