// Saving snapshots, ROM symbols and address parsing.

#include <array>
#include <string>
#include <string_view>

#include "core/database/config.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/evaluator.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/host/host_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"

namespace {

// Page prefixes of an address, as the user types them: the ROM kinds in ROM
// number order, then the RAM pages in page order.
constexpr std::array<std::string_view, kROMTypeCount> kROMPrefixes = {
    "SPEC", "128R0", "128R1", "+2R0", "+2R1", "ZXIF1", "ZXIF2", "ZX80", "ZX81", "+3R0", "+3R1",
    "+3R2", "+3R3", "ACE", "USPCH", "USRC", "MF1", "MF128", "MF3", "SPCMT", "SNPPH"};
// The position is the RAMPage number that ParseAddress casts to, so "RAM05" gives page 5 and
// "RAMMF" page 8. The order must follow the enumeration.
constexpr std::array<std::string_view, kRAMPageCount> kRAMPrefixes = {
    "RAM00", "RAM01", "RAM02", "RAM03", "RAM04", "RAM05", "RAM06", "RAM07", "RAMMF", "RAMCH"};

}  // namespace

// The status starts as unsupported and stays so when there is no machine, the path has no known
// type or the model cannot write that type.
Status MachineHost::SaveFile(const std::filesystem::path& path, bool addToRecent) {
  Status status = Status::unsupported_by_snapshot;
  const FileType type = FileTypeFromPath(path);
  // Cleared first, so that a cause found below belongs to this save and not to an earlier one.
  utils::ClearLastWriteFailure();
  if (type != FileType::none && m_machine && m_machine->IsSnapshotTypeSupported(type)) {
    status = WriteSnapshot(type, path);
    if (status == Status::ok && addToRecent) RecentListForClass(FileClass::snapshot).Add(RecentPathForm(path));
  }
  if (status == Status::ok) return status;
  // A file that could not be written says why.
  const std::string& cause = utils::LastWriteFailure();
  VelvyLog::Get().Log(2, std::string(kHostTag) + "Unable to save: " + path.string() + " (" +
                             (cause.empty() ? StatusToString(status) : cause) + ")");
  return status;
}

// Reads "prefix:expression" or a bare expression; "RAM05:49152" gives page 5 and address 49152.
// Prefixes are case-sensitive. Without one, or with an empty one as in ":100", the page fields of
// out keep what the caller put there. The address is written only on success, but the page fields
// may already be set when the expression then fails.
bool MachineHost::ParseAddress(PageDescriptor& out, const std::string& text) {
  if (text.empty()) return false;
  std::string_view rest(text);
  const std::size_t colon = rest.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view prefix = rest.substr(0, colon);
    rest = rest.substr(colon + 1);
    if (!prefix.empty()) {
      bool matched = false;
      for (std::size_t i = 0; i < kROMPrefixes.size() && !matched; ++i) {
        if (prefix == kROMPrefixes[i]) {
          out.rom = static_cast<ROMType>(i);
          out.ramPage = RAMPage::any;
          matched = true;
        }
      }
      for (std::size_t i = 0; i < kRAMPrefixes.size() && !matched; ++i) {
        if (prefix == kRAMPrefixes[i]) {
          out.rom = ROMType::any;
          out.ramPage = static_cast<RAMPage>(i);
          matched = true;
        }
      }
      if (!matched) return false;
    }
  }
  if (rest.empty() || rest.front() == ' ' || rest.front() == '\t') return false;
  int64_t value = 0;
  DebuggerEvalExpr* evaluator = m_debugger.Evaluator();
  if (!evaluator || !evaluator->Evaluate(rest, value)) return false;
  // Checked before the narrowing cast, which would turn 65536 into 0.
  if (value < 0 || value > 0xFFFF) return false;
  out.address = static_cast<uint16_t>(value);
  return true;
}
