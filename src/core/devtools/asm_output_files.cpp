// The assembler's output files: the paths an output may take (never a
// source of the assembly; with confinement, only inside the main source's
// folder), the symbol file, the binary and Intel HEX images of the first
// page, the POK trainer file and the report of names never referenced. They
// are written after the fix-up pass, when every byte is final. The listing
// has a unit of its own (asm_listing.cpp).

#include "core/devtools/asm_assembler.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <system_error>

#include "core/devtools/asm_intel_hex.h"
#include "core/devtools/asm_text.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/formatting.h"

namespace velvz80 {

namespace {

// Writes the requested output files and reports names with no references. WriteOutputs is the
// entry: it goes through the flags in m_request and produces symbols, listing, binary, Intel HEX
// and POK in that order. The symbol, binary, HEX and POK paths are settled by DefaultOutputPath,
// which returns an empty path to mean that no file is to be written. A failed write goes to Fail
// with the cause kept by utils; a path joins filesWritten after its file has been written. The
// path helpers also serve the directive handlers while the assembly is still running.
std::string ReplaceExtension(const std::string& name, const std::string& extension) {
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// True when path lies inside folder (both made absolute and normal).
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  std::error_code ec;
  const auto p = std::filesystem::weakly_canonical(path, ec);
  const auto f = std::filesystem::weakly_canonical(folder, ec);
  // The test works on path components, not on leading characters. For the folder /src,
  // /src/out/a.bin gives out/a.bin and passes, while /src2/a.bin gives ../src2/a.bin and is
  // refused by its first component. An empty result means that no relative path exists, as between
  // two drives.
  const auto rel = p.lexically_relative(f);
  if (rel.empty()) return false;
  const std::string first = rel.begin()->string();
  return first != ".." && !rel.is_absolute();
}

// The cause of the last failed write in brackets ("the folder \"out\" does
// not exist"), or nothing when none was said.
std::string WriteCause() {
  // The cause is shared state in utils, so writers call ClearLastWriteFailure before they start;
  // without that the message could name the cause of an earlier failure.
  const std::string& cause = utils::LastWriteFailure();
  return cause.empty() ? std::string() : " (" + cause + ")";
}

}  // namespace

// ---- paths ----

std::filesystem::path Z80Assembler::MakeOutputArgumentPath(const StatementArgument& argument) {
  // An absolute argument has to be caught before MakeAbsolutePath, which gives relative ones a
  // base folder too, after which the two look alike. A relative argument that climbs out with ".."
  // is left to CheckOutputPath.
  if (m_request.confineOutputs) {
    const std::string text = asm_text::PathText(argument.text);
    if (std::filesystem::path(text).is_absolute())
      Fail(Status::bad_path, "Absolute output path refused: " + text, argument.column);
  }
  const std::filesystem::path path = MakeAbsolutePath(argument.text);
  CheckOutputPath(path, argument.column);
  return path;
}

std::filesystem::path Z80Assembler::GetOutputPath(const std::string& extension) {
  if (!m_statement.arguments.empty()) return MakeOutputArgumentPath(m_statement.arguments[0]);
  if (CurrentSourceInMemory()) return m_request.baseFolder / ReplaceExtension("velvane_asm", extension);
  const std::filesystem::path current = GetCurrentSourcePath();
  // Just the file name is passed on, and MakeAbsolutePath puts it back beside the current source:
  // /src/lib/gfx.asm with ".sym" gives /src/lib/gfx.sym. In an included file the default therefore
  // follows that file, not the main source.
  return MakeAbsolutePath(ReplaceExtension(current.filename().string(), extension));
}

// An output never replaces a source of the assembly; with the confinement
// switch it must also stay inside the main source's folder.
void Z80Assembler::CheckOutputPath(const std::filesystem::path& path, size_t column) {
  std::error_code ec;
  for (const auto& source : m_sources) {
    if (source->GetKind() != DataSourceKind::File && source->GetKind() != DataSourceKind::ArchiveMember) continue;
    // equivalent compares the files themselves, so another spelling of a source or a link to it is
    // recognised. For an output that does not exist yet it returns false and sets ec, and the path
    // is let through.
    if (std::filesystem::equivalent(path, source->GetPath(), ec))
      Fail(Status::bad_path, "Output path names a source of the assembly: " + path.string(), column);
  }
  if (m_request.confineOutputs) {
    std::filesystem::path folder = m_request.baseFolder;
    if (m_request.source && m_request.source->GetKind() != DataSourceKind::Memory)
      folder = m_request.source->GetPath().parent_path();
    if (!IsInside(path, folder))
      Fail(Status::bad_path, "Output path outside the source's folder refused: " + path.string(), column);
  }
}

std::filesystem::path Z80Assembler::DefaultOutputPath(const std::filesystem::path& given, const char* extension,
                                                      const char* what) {
  if (!given.empty()) {
    // The path may have been set before later sources joined m_sources, so it is compared with the
    // full list now.
    CheckOutputPath(given, 0);
    return given;
  }
  if (!m_request.source) return {};
  if (m_request.source->GetKind() == DataSourceKind::Memory)
    return m_request.baseFolder / ReplaceExtension("velvane_asm", extension);
  std::filesystem::path path = m_request.source->GetPath();
  path.replace_extension(extension);
  std::error_code ec;
  // A main source named game.bin would have itself as the default binary path. That is answered
  // with a warning and no file, whereas meeting another source, below, ends in Fail. The second
  // test catches a path that is spelled differently but reaches the same file.
  if (path == m_request.source->GetPath() || std::filesystem::equivalent(path, m_request.source->GetPath(), ec)) {
    Message(MessageStyle::warning, std::string(what) + m_request.source->GetDisplayPath());
    return {};
  }
  CheckOutputPath(path, 0);  // nor any other source of the assembly
  return path;
}

// ---- files ----

void Z80Assembler::WriteOutputs() {
  if (m_request.symbols) GenerateSymbolFile();
  if (m_request.listing) GenerateListingFile();
  const auto firstPage = [this]() -> const AssembledPage* {
    if (m_pages.empty()) return nullptr;
    const AssembledPage& page = m_pages.begin()->second;
    if (page.extentStart < 0) return nullptr;
    // The file holds one page: name the others that have bytes.
    std::string left;
    for (const auto& [bank, other] : m_pages)
      if (&other != &page && other.extentStart >= 0) left += (left.empty() ? "" : ", ") + std::to_string(bank);
    if (!left.empty())
      Message(MessageStyle::warning, "Only bank " + std::to_string(page.pageId) +
                                         " is written to the output file; banks with bytes left out: " + left);
    return &page;
  };
  // The binary and Intel HEX files hold the first page's bytes from its
  // lowest to its highest assembled address.
  const auto writeImage = [&](const std::filesystem::path& given, const char* extension, const char* disabledMessage,
                              const char* kind, const auto& write) {
    const auto path = DefaultOutputPath(given, extension, disabledMessage);
    const AssembledPage* page = path.empty() ? nullptr : firstPage();
    if (!page) return;
    // page->data begins at page->origin and extentEnd is inclusive. With origin 0x8000, start
    // 0x8010 and end 0x801F, from is 0x10 and n is 16 bytes.
    const size_t from = static_cast<size_t>(page->extentStart) - page->origin;
    const size_t n = static_cast<size_t>(page->extentEnd - page->extentStart + 1);
    utils::ClearLastWriteFailure();
    if (write(path, memview(page->data.data() + from, n), static_cast<uint16_t>(page->extentStart)) != Status::ok)
      Fail(Status::save_file_error, std::string("Unable to write ") + kind + " file: " + path.string() + WriteCause(), 0);
    filesWritten.push_back(path);
  };
  if (m_request.binary)
    writeImage(m_request.binaryPath, ".bin",
               "Raw binary file generation has been disabled as the default bin file path is same as source file: ",
               "binary", [](const std::filesystem::path& path, memview bytes, uint16_t) {
                 return utils::WriteFileBytes(path, bytes.data, static_cast<size_t>(bytes.size));
               });
  if (m_request.intelHex)
    writeImage(m_request.hexPath, ".hex",
               "Intel hex file generation has been disabled as the default hex file path is same as source file: ",
               "Intel hex", intel_hex::EncodeIntelHex);
  if (m_request.pok) GeneratePOKFile();
}

void Z80Assembler::WriteTextOutput(const std::filesystem::path& given, const char* extension,
                                   const char* disabledMessage, const char* kind,
                                   const std::function<void(std::ostream&)>& body) {
  const auto path = DefaultOutputPath(given, extension, disabledMessage);
  // An empty path returns before body runs, so nothing body does besides writing, such as filling
  // trainersGenerated, happens either.
  if (path.empty()) return;
  // Made whole in memory, then written aside and renamed: a failure leaves
  // the earlier file as it was.
  utils::ReplacementFile file;
  utils::ClearLastWriteFailure();
  if (file.Open(path) != Status::ok)
    Fail(Status::save_file_error, std::string("Unable to create ") + kind + " file: " + path.string() + WriteCause(), 0);
  std::ostringstream out;
  body(out);
  const std::string text = out.str();
  std::FILE* stream = file.Stream();
  // The tests run left to right, so Commit is reached only after the whole text was accepted; a
  // short write fails before the earlier file is replaced.
  if (stream == nullptr || std::fwrite(text.data(), 1, text.size(), stream) != text.size() ||
      file.Commit() != Status::ok)
    Fail(Status::save_file_error, std::string("Unable to write ") + kind + " file: " + path.string() + WriteCause(), 0);
  filesWritten.push_back(path);
}

void Z80Assembler::GenerateSymbolFile() {
  const char* disabled =
      "Symbol file generation has been disabled as the default symbol file path is same as source file: ";
  WriteTextOutput(m_request.symbolPath, ".sym", disabled, "symbol", [&](std::ostream& out) {
    // Banked output gives the bank and the offset within its 16K, so 0xC123 becomes 0123 after the
    // mask; flat output keeps the full 16-bit address and has no bank prefix.
    const bool banked = m_banksAllowed && !m_request.flatSymbols;
    const uint16_t mask = banked ? 0x3FFF : 0xFFFF;
    // For a label without a bank of its own, the top two bits of the address choose the usual 128K
    // layout: 0x4000 gives 5, 0x8000 gives 2 and 0xC000 gives 0.
    static constexpr uint8_t kBankAt[] = {0, 5, 2, 0};
    char buf[16];
    const auto line = [&](const PageDescriptor& where, uint16_t value, bool prefix, const std::string& name) {
      if (prefix) {
        const uint8_t bank = where.ramPage != RAMPage::any ? static_cast<uint8_t>(where.ramPage)
                                                           : kBankAt[where.address >> 14];
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(bank));
        out << buf;
      }
      std::snprintf(buf, sizeof buf, ":%04X ", static_cast<unsigned>(value));
      out << buf << name << "\n";
    };
    // STRUCT entries are plain numbers, not addresses, so they get no bank: a two-byte Point with
    // x and y gives ":0000 Point.x", ":0001 Point.y" and ":0002 Point".
    for (const auto& [name, s] : m_structs) {
      for (const AsmStructMember& m : s.members) line({}, m.offset, false, std::string(name) + "." + std::string(m.name));
      line({}, s.size, false, std::string(name));
    }
    for (const auto& [name, label] : m_labels) {
      line(label.location, label.location.address & mask, banked, std::string(name));
      for (const AsmLocalLabel& local : label.localLabels)
        line(local.location, local.location.address & mask, banked,
             std::string(name) + "." + std::string(local.name));
      if (!label.structType.empty()) {
        // A label that a STRUCT was placed at also lists the members at their own addresses: in
        // banked output, sprite at 0x8000 without a set bank and y at offset 1 give "02:0001
        // sprite.y". The cast below wraps a sum past 0xFFFF to the start of memory.
        if (AsmStruct* s = LookupStruct(label.structType)) {
          for (const AsmStructMember& m : s->members) {
            PageDescriptor at = label.location;
            at.address = static_cast<uint16_t>(label.location.address + m.offset);
            line(at, at.address & mask, banked, std::string(name) + "." + std::string(m.name));
          }
        }
      }
    }
  });
}

void Z80Assembler::GeneratePOKFile() {
  if (m_trainers.empty()) {
    Message(MessageStyle::warning,
            GetDirectiveName(AsmDirective::savePok) + " used, but no trainers defined with " +
                GetDirectiveName(AsmDirective::pokTrainer));
    return;
  }
  const char* disabled =
      "POK file generation has been disabled as the default POK file path is same as source file: ";
  WriteTextOutput(m_request.pokPath, ".pok", disabled, "POK", [&](std::ostream& out) {
    for (const PokTrainerBlock& t : m_trainers) {
      auto page = m_pages.find(t.page);
      if (page == m_pages.end()) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "$%02X", static_cast<unsigned>(t.page));
        Message(MessageStyle::error, "Warning - unable to find RAM page " + std::string(hex) + " when writing trainer " + t.name);
        continue;
      }
      out << "N" << t.name << "\n";
      // The count is taken first because the last poke of a trainer carries a different letter:
      // three addresses come out as M, M and Z.
      const uint32_t count = static_cast<uint32_t>(std::count(t.addresses.begin(), t.addresses.end(), true));
      trainersGenerated.emplace_back(count, t.name);
      const std::string bank = t.page < 8 ? std::to_string(t.page) : "8";
      uint32_t done = 0;
      for (uint32_t a = 0; a < 65536; ++a) {
        if (!t.addresses[a]) continue;
        ++done;
        // The subtraction is unsigned, so an address below the origin wraps to a large offset and
        // the one size test covers both sides; such addresses get 255. For origin 0x8000, 0x7FFF
        // gives 0xFFFFFFFF.
        const uint32_t offset = a - page->second.origin;
        const unsigned value = offset < page->second.data.size() ? page->second.data[offset] : 255;
        out << (done == count ? "Z" : "M") << " " << bank << " " << a << " " << value << " 0\n";
      }
    }
    out << "Y\n";
  });
}

void Z80Assembler::ReportUnreferencedLabels(const MessageCallback& callback) {
  if (!m_unrefs || !callback) return;
  m_statementBytes = 0;
  const auto section = [&](size_t total, const char* kind, auto&& each) {
    std::vector<std::string> lines;
    // The names are collected before anything is sent, because the heading's wording depends on
    // whether there are some.
    each(lines);
    callback(MessageStyle::info, "Total " + std::to_string(total) + kind +
                                     (lines.empty() ? "All were referenced." : "Of those, the following were unreferenced:"));
    for (const auto& l : lines) callback(MessageStyle::info, l);
    callback(MessageStyle::info, "");
  };
  section(m_labels.size(), " labels. ", [&](std::vector<std::string>& lines) {
    // Imported labels are counted in the total but are not listed, even with no references.
    for (const auto& [name, label] : m_labels)
      if (label.references == 0 && !label.imported)
        lines.push_back("\t\t" + std::string(name) + " (" + utils::HexWord(label.location.address) + ")" +
                        AppendSourceLocation(label.definition));
  });
  section(m_identifiers.size(), " identifiers. ", [&](std::vector<std::string>& lines) {
    for (const auto& [name, id] : m_identifiers)
      if (id.references == 0)
        lines.push_back("\t\t" + std::string(name) + " (" +
                        (id.isString ? std::string(id.text) : std::to_string(id.value)) + ")" +
                        AppendSourceLocation(id.definition));
  });
  section(m_structs.size(), " structs. ", [&](std::vector<std::string>& lines) {
    for (const auto& [name, s] : m_structs)
      if (s.references == 0) lines.push_back("\t\t" + std::string(name) + AppendSourceLocation(s.definition));
  });
  section(m_macros.size(), " macros. ", [&](std::vector<std::string>& lines) {
    for (const auto& [name, m] : m_macros)
      if (m.references == 0) lines.push_back("\t\t" + std::string(name) + AppendSourceLocation(m.definition));
  });
}

}  // namespace velvz80
