// The listing: each statement is recorded while the main pass runs, with its
// address and the bytes it wrote (the first 64, or three of a longer one);
// a statement run again by the fix-up pass corrects its own entry, so the
// listing shows the statements exactly as they were assembled. The file is
// written after the fix-up pass.

#include "core/devtools/asm_assembler.h"

#include <cstdio>
#include <ostream>

namespace velvz80 {

void Z80Assembler::RecordListingLine(AsmBlockKind kind, AsmDirective directive) {
  ListingEntry e;
  e.line = CurrentLine();
  e.nested = m_positions.size() >= 2;
  e.text = m_statement.line;
  e.start = m_statementStart;
  e.tilde = (kind == AsmBlockKind::structure || kind == AsmBlockKind::macro || kind == AsmBlockKind::rept) &&
            directive != AsmDirective::ends && directive != AsmDirective::endm && directive != AsmDirective::endr;
  if (!e.tilde) {
    e.count = static_cast<uint32_t>(m_statementBytes);
    e.stored = e.count > 64 ? 3 : e.count;
  }
  const auto copyBytes = [this](ListingEntry& entry) {
    for (uint32_t k = 0; k < entry.stored; ++k) {
      const uint32_t offset = static_cast<uint16_t>(entry.start + k) - m_page->origin;
      m_listingBytes[entry.byteOffset + k] = offset < m_page->data.size() ? m_page->data[offset] : 0;
    }
  };
  if (m_pass == AssemblerPass::fixup) {
    // A statement run again by the fix-up pass corrects its own entry.
    if (m_fixupListingEntry && *m_fixupListingEntry < m_listing.size()) {
      ListingEntry& old = m_listing[*m_fixupListingEntry];
      if (old.stored == e.stored) copyBytes(old);
    }
    return;
  }
  if (m_pass != AssemblerPass::main) return;
  e.byteOffset = static_cast<uint32_t>(m_listingBytes.size());
  m_listingBytes.resize(m_listingBytes.size() + e.stored);
  copyBytes(e);
  m_listing.push_back(e);
}

void Z80Assembler::GenerateListingFile() {
  const char* disabled =
      "Listing file generation has been disabled as the default listing file path is same as source file: ";
  WriteTextOutput(m_request.listingPath, ".lst", disabled, "listing", [&](std::ostream& out) {
    char head[32];
    const auto write = [&](uint64_t lineNumber, bool nested, uint16_t address, const std::string& bytes,
                           std::string_view text) {
      std::snprintf(head, sizeof head, "%5llu%c %04x ", static_cast<unsigned long long>(lineNumber),
                    nested ? '+' : ' ', static_cast<unsigned>(address));
      std::string column = bytes.substr(0, 13);
      column.resize(13, ' ');
      out << head << column << text << "\n";
    };
    const auto hex = [](uint8_t b) {
      static const char* kDigits = "0123456789ABCDEF";
      return std::string{kDigits[b >> 4], kDigits[b & 15], ' '};
    };
    write(0, false, 0, "", "; Listing produced by Velvane " + std::string(LookupIdentifier("__VELVANE__")->text) +
                               " " + std::string(LookupIdentifier("__MANIFEST__")->text));
    write(0, false, 0, "", ";");
    uint16_t last = 0;
    for (const ListingEntry& e : m_listing) {
      last = e.start;
      if (e.tilde) {
        write(e.line, e.nested, e.start, "~", e.text);
        continue;
      }
      const uint8_t* bytes = m_listingBytes.data() + e.byteOffset;
      if (e.count > 64) {
        write(e.line, e.nested, e.start, hex(bytes[0]) + hex(bytes[1]) + hex(bytes[2]) + "...", e.text);
        continue;
      }
      uint32_t k = 0;
      do {
        std::string column;
        const uint32_t first = k;
        for (; k < e.count && k < first + 4; ++k) column += hex(bytes[k]);
        write(e.line, e.nested, static_cast<uint16_t>(e.start + first), column, first == 0 ? e.text : "");
      } while (k < e.count);
    }
    if (m_unrefs) {
      ReportUnreferencedLabels([&](MessageStyle, const std::string& text) {
        write(0, false, last, "", "; " + text);
      });
    }
  });
}

}  // namespace velvz80
