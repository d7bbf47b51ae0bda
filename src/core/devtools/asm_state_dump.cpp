// The assembler's state dump: every table of the last assembly written as
// information messages (sources, pages, identifiers, labels, STRUCTs, MACROs,
// REPTs and, when asked, the recorded forward references), for diagnosing an
// assembly. It only reads.

#include "core/devtools/asm_assembler.h"

#include <algorithm>

#include "core/foundations/formatting.h"

namespace velvz80 {

// Walks the assembler's tables one after another and sends what they hold as lines of text through
// Message. DumpState opens each section with EmitDumpHeader and then sends its rows. Tables looked
// up by name are put in name order first; the sources, pages and forward references are printed in
// their own order. The pages come up twice, first as one-line rows and near the end with a flag
// that tells an empty page from a used one.
void Z80Assembler::EmitDumpHeader(const std::string& title) {
  Message(MessageStyle::info, "");
  Message(MessageStyle::info, title);
  // The underline takes its length from the title, 13 signs for "Miscellaneous".
  Message(MessageStyle::info, std::string(title.size(), '='));
  Message(MessageStyle::info, "");
}

void Z80Assembler::DumpState(bool withForwardReferences) {
  const auto info = [this](const std::string& text) { Message(MessageStyle::info, text); };
  // The names are views of the table's own keys, valid as long as the table is not changed during
  // the dump. Sorting them gives the same order whatever the container uses; the comparison is by
  // character code, so "Zed" comes before "abc".
  const auto sorted = [](const auto& table) {
    std::vector<std::string_view> names;
    for (const auto& entry : table) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto where = [this](const DefinitionLocation& d) {
    // A definition without a file gives empty text; otherwise the file and line give, say, "@
    // main.asm(12)".
    if (!d.file) return std::string();
    return "@ " + FileNumberToName(d.file) + "(" + std::to_string(d.line) + ")";
  };
  EmitDumpHeader("Assembler State Start");
  EmitDumpHeader(std::to_string(m_sources.size()) + " Source Files");
  // The numbers shown start at 1, while the file numbers that Include hands out start at 0, so #1
  // is file number 0.
  for (size_t i = 0; i < m_sources.size(); ++i)
    info("  #" + std::to_string(i + 1) + " Path: " + m_sources[i]->GetDisplayPath() +
         ". Size: " + std::to_string(m_sources[i]->GetData().size()));
  EmitDumpHeader(std::to_string(m_pages.size()) + " Assembled RAM Pages");
  // A negative extent means no bytes and is shown as 0 here, because the cast alone would turn -1
  // into FFFFFFFF. A page that really starts at 0 looks the same in this row; the Empty line in
  // the later section settles it.
  for (const auto& [bank, page] : m_pages)
    info("  Page " + utils::HexByte(bank) + ". Start: " + utils::HexDword(page.origin) + ", Extent start: " +
         utils::HexDword(page.extentStart < 0 ? 0 : static_cast<uint32_t>(page.extentStart)) +
         ", Extent end: " + utils::HexDword(page.extentEnd < 0 ? 0 : static_cast<uint32_t>(page.extentEnd)));
  EmitDumpHeader(std::to_string(m_identifiers.size()) + " Identifiers");
  for (const std::string_view name : sorted(m_identifiers)) {
    const AsmIdentifier& id = m_identifiers.at(name);
    // Quotes set a string identifier apart from a number: the text 5 is shown as "5" and the value
    // as 5.
    info("  " + std::string(name) + " = " +
         (id.isString ? "\"" + std::string(id.text) + "\"" : std::to_string(id.value)) +
         ". Mutable: " + (id.redefinable ? "true" : "false") + ". Ref. count: " + std::to_string(id.references));
  }
  EmitDumpHeader(std::to_string(m_labels.size()) + " Labels");
  for (const std::string_view name : sorted(m_labels)) {
    const AsmLabel& l = m_labels.at(name);
    std::string line = "  Name " + std::string(name) + "=" + utils::PageDescriptorToHex(l.location) +
                       ". Ref. count: " + std::to_string(l.references) +
                       ". Local Variables: " + std::to_string(l.localLabels.size());
    if (!l.structType.empty()) line += ". Struct type: " + std::string(l.structType);
    info(line);
    for (const AsmLocalLabel& local : l.localLabels)
      info("    ." + std::string(local.name) + "=" + utils::PageDescriptorToHex(local.location));
  }
  EmitDumpHeader(std::to_string(m_structs.size()) + " STRUCTs");
  for (const std::string_view name : sorted(m_structs)) {
    const AsmStruct& s = m_structs.at(name);
    info("  STRUCT " + std::string(name) + ". " + where(s.definition) + ". Size " + std::to_string(s.size) +
         " bytes. Ref. count " + std::to_string(s.references) + ". Members " + std::to_string(s.members.size()));
    for (const AsmStructMember& m : s.members)
      info("    Member " + std::string(m.name) + ". Offset +" + std::to_string(m.offset) + ". Size " +
           std::to_string(m.initialBytes.size()) + " bytes. Is instruction? " + (m.instruction ? "true" : "false"));
  }
  EmitDumpHeader(std::to_string(m_macros.size()) + " MACROs");
  for (const std::string_view name : sorted(m_macros)) {
    const AsmMacro& m = m_macros.at(name);
    info("  MACRO " + std::string(name) + ". " + where(m.definition) + ". Number of parameters " +
         std::to_string(m.parameters.size()) + ". Ref. count " + std::to_string(m.references));
    if (!m.parameters.empty()) {
      std::string list;
      for (const auto p : m.parameters) list += (list.empty() ? "" : ", ") + std::string(p);
      info("    Parameters: " + list);
    }
    info("    Definition (" + std::to_string(m.body.size()) + " lines)");
    // Body lines are whole source lines, label and comment included, as ProcessLine recorded them.
    for (const auto line : m.body) info("      " + std::string(line));
    if (!m.localLabels.empty()) {
      info("    " + std::to_string(m.localLabels.size()) + " Local Labels");
      for (const auto l : m.localLabels) info("    " + std::string(l));
    }
  }
  EmitDumpHeader(std::to_string(m_repts.size()) + " REPTs");
  for (const std::string_view name : sorted(m_repts)) {
    const AsmRept& r = m_repts.at(name);
    info("  Reference Name " + std::string(name) + ". Declared in " +
         FileNumberToName(static_cast<uint32_t>(r.file)) + "(" + std::to_string(r.line) + ")");
    info("    Repeated Block (" + std::to_string(r.lines.size()) + " lines)");
    // The numbers are those of the source lines, stored when ProcessLine recorded the block, not a
    // count within the block.
    for (const auto& [line, text] : r.lines) info("    " + std::string(text) + " (line " + std::to_string(line) + ")");
    if (!r.localLabels.empty()) {
      info("    " + std::to_string(r.localLabels.size()) + " Local Labels");
      for (const auto l : r.localLabels) info("    " + std::string(l));
    }
  }
  if (withForwardReferences) {
    EmitDumpHeader(std::to_string(m_forwards.size()) + " Forward References");
    size_t n = 0;
    for (const ForwardReference& f : m_forwards) {
      // The last position is the innermost source. Calling back() on an empty list is undefined,
      // so that case passes on an absent file number.
      const std::optional<uint32_t> file = f.positions.empty() ? std::nullopt : f.positions.back().file;
      info("  #" + std::to_string(++n) + " Path " + FileNumberToName(file) + "(" + std::to_string(f.line) +
           "). Scope: " + std::string(f.mainLabel) + ". Address = " + utils::PageDescriptorToHex(f.location) +
           ". Line: " + std::string(f.statement.line));
    }
  }
  EmitDumpHeader(std::to_string(m_pages.size()) + " Assembled RAM Pages");
  for (const auto& [bank, page] : m_pages) {
    info("Page " + utils::HexByte(bank));
    const bool empty = page.extentStart < 0;
    info(std::string("         Empty: ") + (empty ? "true" : "false"));
    // Extents are printed only for a page with bytes, which keeps the negative marker out of the
    // unsigned cast.
    if (!empty) {
      info("  Extent start: $" + utils::ToHex32(static_cast<uint32_t>(page.extentStart)));
      info("    Extent end: $" + utils::ToHex32(static_cast<uint32_t>(page.extentEnd)));
      info("     RAM start: $" + utils::ToHex32(page.origin));
    }
  }
  EmitDumpHeader("Miscellaneous");
  info("Target: " + ModelToString(m_request.target));
  EmitDumpHeader("Assembler State End");
}

}  // namespace velvz80
