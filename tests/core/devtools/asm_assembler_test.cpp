// The assembler: sources with includes, macros, REPT, STRUCT, conditionals
// and forward references, compared with pasmo where the syntax is shared and
// with hand-checked bytes elsewhere; errors with their positions; the binary
// and Intel HEX files and the paths they may take.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/foundations/interrupt_flag.h"
#include "core/devtools/asm_assembler.h"
#include "core/devtools/asm_intel_hex.h"
#include "test_support.h"

namespace {

using velvz80::AsmDirective;
using velvz80::AssemblyRequest;
using velvz80::BreakType;
using velvz80::Z80Assembler;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// A test harness that keeps every message the assembler reports, so that a test can look at both
// its state and its words. The lambda holds this, so an Asm must stay where it was built: a copied
// or moved one would still write to the old object's messages. The vector is declared first
// because members are destroyed in reverse order, so it outlives the assembler that writes to it.
struct Asm {
  std::vector<std::pair<MessageStyle, std::string>> messages;
  Z80Assembler a{[this](MessageStyle s, const std::string& t) { messages.emplace_back(s, t); }};

  // Assembles a string held in memory under the name test.asm, which is the name the expected
  // error texts quote. The request is taken by value, and its source and summary are replaced
  // whatever the caller put there. Clearing messages first means Said and messages describe the
  // latest run alone, even when one Asm assembles many sources.
  Status Text(const std::string& text, AssemblyRequest request = {}) {
    auto source = std::make_shared<DataSource>();
    source->SetNameAndData("test.asm", Bytes(text.begin(), text.end()));
    request.source = source;
    request.summary = 0;
    messages.clear();
    return a.Assemble(request);
  }
  // The counterpart of Text for a source on disk. Tests with INCLUDE, INCBIN or default output
  // names need it, since those names are resolved against the folder and stem of a real file.
  Status File(const fs::path& path, AssemblyRequest request = {}) {
    auto source = std::make_shared<DataSource>();
    source->SetPath(path);
    request.source = source;
    request.summary = 0;
    messages.clear();
    return a.Assemble(request);
  }
  // Bytes of the flat page.
  Bytes Flat(uint16_t from, size_t n) const {
    // Page 255 holds code assembled without a BANK, and its data is indexed directly by address.
    // The range from to from + n must lie inside the page, as nothing here checks it; at() throws
    // if the page does not exist.
    const auto& page = a.Pages().at(255);
    return Bytes(page.data.begin() + from, page.data.begin() + from + n);
  }
  // Returns the span from the lowest to the highest address written, with any gap between ORGs
  // included. extentEnd is inclusive, hence the + 1. A negative extentStart means that nothing was
  // emitted, and it must be tested first because it would otherwise be used as an offset.
  Bytes Written() const {
    const auto& page = a.Pages().at(255);
    if (page.extentStart < 0) return {};
    return Bytes(page.data.begin() + page.extentStart, page.data.begin() + page.extentEnd + 1);
  }
  bool Said(const std::string& fragment) const {
    for (const auto& m : messages)
      if (m.second.find(fragment) != std::string::npos) return true;
    return false;
  }
};

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the searched word
  // is not replaced again. The searched word must not be empty: find would then match at every
  // position and the loop would not end.
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
  return s;
}

// A program in the syntax pasmo shares with us; "@ENDR" closes a REPT (ENDM
// for pasmo).
const char* kSharedProgram = R"(; shared syntax
	ORG 8000h
	MACRO addv, val
	add a,val
	ENDM
	MACRO twice, r1, r2
	ld r1,r2
	addv r2
	ENDM
count	DEFL 3
start:	ld a,1
	addv 5
	twice b, 7
	jp later
	call subr
	REPT count
	nop
	inc hl
	@ENDR
	IF count - 3
	db 1
	ELSE
	db 2, 'x', "yz"
	ENDIF
x	EQU 5
later:	ld hl,start+x
	ld (ix+x),later & 255
	jr start
	djnz later
	dw later, subr, $
	ds 4, 0AAh
subr:	ret nz
	ld a,(table+2)
table:	db high subr, low subr
	END
	db 99
)";

// The two runs differ in one word, the line that closes the REPT. count is 3, so IF count - 3 is
// false and the ELSE bytes are emitted, while the db 99 after END must be absent from both images.
TEST(AsmAssembler, SharedSyntaxGivesPasmosImage) {
  VELV_REQUIRE_TOOL("pasmo");
  const auto dir = velvtest::MakeTempDir("asmpasmo");
  velvtest::WriteFileText(dir / "p.asm", Replace(kSharedProgram, "@ENDR", "ENDM"));
  std::string log;
  // Standard error is merged into the log so that, if pasmo rejects the program, the failed
  // assertion prints its reason.
  ASSERT_EQ(velvtest::RunCommand("pasmo " + (dir / "p.asm").string() + " " + (dir / "p.bin").string() + " 2>&1", &log),
            0)
      << log;
  const auto theirs = velvtest::ReadFileBytes(dir / "p.bin");
  Asm run;
  ASSERT_EQ(run.Text(Replace(kSharedProgram, "@ENDR", "ENDR")), Status::ok) << run.a.errorText;
  EXPECT_EQ(run.Written(), Bytes(theirs.begin(), theirs.end()));
  EXPECT_EQ(run.a.Pages().at(255).extentStart, 0x8000);
  // Four operands name something defined further down: jp later, call subr, the subr in the dw
  // line and table+2. This guards against a source edit that would leave the fix-up path untested
  // while the images still agree.
  EXPECT_GT(run.a.forwardReferences, 3u);
}

// A longer generated program: macro calls with register and label arguments,
// REPT blocks, forward jumps, loads and stores between chunks.
TEST(AsmAssembler, GeneratedProgramGivesPasmosImage) {
  VELV_REQUIRE_TOOL("pasmo");
  std::string source = "\tORG 6000h\n\tMACRO ldpair, rg, vl\n\tld rg,vl\n\tinc rg\n\tENDM\n"
                       "\tMACRO addsum, a1, a2\n\tadd a,a1\n\tadc a,a2\n\tENDM\n";
  const char* regs[] = {"bc", "de", "hl", "ix", "iy"};
  int chunk = 0;
  // The counter is declared outside the loop because its final value, 400, names the closing label
  // that chunk 399 jumps to. The remainders keep operands encodable: chunk % 128 stays within the
  // positive index displacements 0 to 127, and chunk & 255 fits a byte.
  for (; chunk < 400; ++chunk) {
    const std::string n = std::to_string(chunk), next = std::to_string(chunk + 1);
    source += "L" + n + ":\tld a,(ix+" + std::to_string(chunk % 128) + ")\n";
    source += "\taddsum " + std::string(chunk % 2 ? "c" : "(hl)") + ", " + std::to_string(chunk & 255) + "\n";
    // The label passed as an argument belongs to the next chunk, so the macro body is expanded
    // with a name that has no value yet. The register cycles through five pairs, and ix and iy
    // take one prefix byte more for each instruction.
    source += "\tldpair " + std::string(regs[chunk % 5]) + ", L" + next + "\n";
    source += "\tjp " + std::string(chunk % 3 ? "nz," : "") + "L" + next + "\n";
    // Every third chunk has REPT 0, whose body must be read and then emitted no times. The marker
    // carries no tab of its own, so the replacements for the two assemblers supply it along with
    // ENDM or ENDR.
    source += "\tREPT " + std::to_string(chunk % 3) + "\n\tinc de\n\tdb L" + n + " & 255\n@ENDR\n";
    // This jump goes back to the start of its own chunk. Even the longest chunk has fewer than 20
    // bytes before it, well inside the 128 bytes a relative jump can go back; lines added above it
    // eat into that margin.
    source += "\tjr " + std::string(chunk % 2 ? "c," : "") + "L" + n + "\n";
    source += "\tld (L" + next + "+2),a\n\tld hl,(L" + next + ")\n\tdw L" + next + ", $\n";
  }
  source += "L" + std::to_string(chunk) + ":\tret\n";
  const auto dir = velvtest::MakeTempDir("asmgen");
  velvtest::WriteFileText(dir / "g.asm", Replace(source, "@ENDR", "\tENDM"));
  std::string log;
  ASSERT_EQ(velvtest::RunCommand("pasmo " + (dir / "g.asm").string() + " " + (dir / "g.bin").string() + " 2>&1", &log),
            0)
      << log;
  const auto theirs = velvtest::ReadFileBytes(dir / "g.bin");
  Asm run;
  ASSERT_EQ(run.Text(Replace(source, "@ENDR", "\tENDR")), Status::ok) << run.a.errorText;
  EXPECT_EQ(run.Written(), Bytes(theirs.begin(), theirs.end()));
  // The smallest chunk emits 25 bytes: 3 for the indexed load, 3 for addsum, 4 for ldpair, 3 for
  // jp, 2 for jr and 10 for the last three statements. 400 of them and the final ret give at least
  // 10001, so a shorter image means that chunks were lost.
  EXPECT_GT(theirs.size(), 10000u);
}

TEST(AsmAssembler, LocalLabelsStructsAndMacroLocals) {
  Asm run;
  ASSERT_EQ(run.Text(R"(	ORG 8000h
start:	jr .loop
.loop:	jr .loop
	dw start.loop, other.loop
other:
.loop	nop
	STRUCT S
a	db 0
b	dw 1234h
	ENDS
	STRUCT S2, 4
c	db 9
	ENDS
	STRUCT S3, S
d	db 7
	ENDS
inst	S
	dw inst.b, S, S.b, S2, S2.c, S3.d
	MACRO m, x
.l	ld a, x
	jr .l
	ENDM
code:	m 5
	m x+1
x	EQU 2
)"),
            Status::ok)
      << run.a.errorText;
  // Both jumps name .loop, and both must find the one under start at $8002: the first has
  // displacement 0, and the second jumps to itself with $FE. The .loop under other, at $8008, must
  // not be confused with it.
  EXPECT_EQ(run.Flat(0x8000, 4), (Bytes{0x18, 0x00, 0x18, 0xFE}));
  EXPECT_EQ(run.Flat(0x8004, 4), (Bytes{0x02, 0x80, 0x08, 0x80}));
  EXPECT_EQ(run.Flat(0x8009, 3), (Bytes{0x00, 0x34, 0x12}));  // the instance
  // Used as values, struct names give sizes and their members give offsets. inst.b is $800A, S is
  // 3 and S.b is 1. S2 starts at offset 4, so S2.c is 4 and S2 is 5. S3 continues from the 3 bytes
  // of S, which puts S3.d at 3.
  EXPECT_EQ(run.Flat(0x800C, 12), (Bytes{0x0A, 0x80, 3, 0, 1, 0, 5, 0, 4, 0, 3, 0}));
  // m 5 at $8018 and m x+1 at $801C: the argument is inserted once.
  EXPECT_EQ(run.Flat(0x8018, 8), (Bytes{0x3E, 5, 0x18, 0xFC, 0x3E, 3, 0x18, 0xFC}));
  const auto* other = run.a.PeekLabel("other");
  ASSERT_NE(other, nullptr);
  const auto* code = run.a.PeekLabel("code");
  ASSERT_NE(code, nullptr);
  ASSERT_EQ(code->localLabels.size(), 2u);  // one .l per expansion
  // The stored name joins the label, the macro and the address of the expansion. That is what lets
  // the same .l appear twice under one main label without counting as a duplicate.
  EXPECT_EQ(code->localLabels[0].name, "l_m_8018");
  EXPECT_EQ(code->localLabels[1].name, "l_m_801C");
}

TEST(AsmAssembler, ReptRecordsLocalsAndKeys) {
  Asm run;
  ASSERT_EQ(run.Text(R"(	ORG 8000h
start:
	REPT 2
.l	djnz .l
	ENDR
n	DEFL 0
	REPT 3
n	DEFL n+1
	ENDR
	REPT 2
	db n
	ENDR
	REPT 0
	db 0FFh
	ENDR
	db 0EEh
)"),
            Status::ok)
      << run.a.errorText;
  // Two REPTs at $8004: the second (db n) replays only its own body. The
  // DEFL lines ran once per repetition, none while the body was recorded.
  EXPECT_EQ(run.Written(), (Bytes{0x10, 0xFE, 0x10, 0xFE, 3, 3, 0xEE}));
  const auto* start = run.a.PeekLabel("start");
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(start->localLabels.size(), 2u);
  // The second label stands at $8002, yet its name also carries 8000: the number at the end is the
  // repetition, counted from 0, and it alone tells the two names apart.
  EXPECT_EQ(start->localLabels[0].name, "l_start_8000_0");
  EXPECT_EQ(start->localLabels[1].name, "l_start_8000_1");
}

// Thirty thousand repetitions give one main label as many local labels, each
// defined and then found by the jump back to it and by a later reference.
// Looked for one by one, the assembly took time in the square of their
// number (tens of seconds here under the sanitisers).
TEST(AsmAssembler, AReptOfThousandsOfLocalLabels) {
  Asm run;
  // The last jump spells out the generated name of the label from the final repetition, so a
  // change in the naming scheme breaks this source as well as the name checks in the test above.
  ASSERT_EQ(run.Text("\tORG 0\nstart:\n\tREPT 30000\n.l\tdjnz .l\n\tENDR\n\tjp .l_start_0000_29999\n"),
            Status::ok)
      << run.a.errorText;
  const Bytes written = run.Written();
  // 30000 jumps of 2 bytes and one jp of 3 bytes.
  ASSERT_EQ(written.size(), 60003u);
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 2), (Bytes{0x10, 0xFE}));
  EXPECT_EQ(Bytes(written.end() - 3, written.end()), (Bytes{0xC3, 0x5E, 0xEA}));  // 2 * 29999
  const auto* start = run.a.PeekLabel("start");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->localLabels.size(), 30000u);
}


// A REPT repeated by another through a macro would run 65535 x 65535 rounds:
// the assembly fails at the limit, naming the REPT's line and the one that
// repeats it. The same nesting within the bound assembles.
TEST(AsmAssembler, RoundsAreBoundedAndTheRunawayREPTNamed) {
  Asm run;
  // The repeated body emits nothing, so the address never moves and an address overflow cannot be
  // what ends the run. The count of rounds has to stop it.
  EXPECT_EQ(run.Text("\tORG 32768\n"
                     "\tMACRO inner\n"
                     "\tREPT 65535\n"
                     "\tENDR\n"
                     "\tENDM\n"
                     "\tREPT 65535\n"
                     "\tinner\n"
                     "\tENDR\n"),
            Status::too_big);
  EXPECT_NE(run.a.errorText.find("test.asm(3) : More than 1048576 REPT repetitions and macro expansions"),
            std::string::npos)
      << run.a.errorText;
  EXPECT_NE(run.a.errorText.find("REPT 65535 at test.asm(3) inside REPT 65535 at test.asm(6)"), std::string::npos)
      << run.a.errorText;
  EXPECT_EQ(run.a.errorLine, 3u);
  EXPECT_EQ(run.a.errorColumn, 1u);

  // Four outer rounds make 4 x 65535 = 262140 inner ones, about a quarter of the limit. The same
  // assembler is used again on purpose: if the count of the failed run were carried over, this one
  // would fail at once.
  ASSERT_EQ(run.Text("\tORG 0\n"
                     "x = 0\n"
                     "\tMACRO inner\n"
                     "\tREPT 65535\n"
                     "\tENDR\n"
                     "\tENDM\n"
                     "\tREPT 4\n"
                     "\tinner\n"
                     "x = x + 1\n"
                     "\tENDR\n"
                     "\tdb x\n"),
            Status::ok)
      << run.a.errorText;
  // x is raised once in each outer round, so 4 shows that the outer loop went on correctly after
  // each nested REPT had finished.
  EXPECT_EQ(run.Flat(0, 1), (Bytes{4}));
}

// The interrupt flag (a signal asking the program to end) stops an assembly
// within a few statements.
TEST(AsmAssembler, AnInterruptStopsTheAssembly) {
  Asm run;
  InterruptFlag flag{0};
  run.a.SetInterruptFlag(&flag);
  const std::string source = "x = 0\n\tREPT 50000\nx = x + 1\n\tENDR\n";
  // The run with the flag clear proves that the source itself is valid and within the limit on
  // rounds, so the cancelled status below can come from the flag alone.
  EXPECT_EQ(run.Text(source), Status::ok) << run.a.errorText;
  flag = 1;
  EXPECT_EQ(run.Text(source), Status::cancelled);
  EXPECT_NE(run.a.errorText.find("Assembly stopped: the program was asked to end"), std::string::npos)
      << run.a.errorText;
  // Identifiers remain readable after a cancelled run, and x shows how many rounds were done. The
  // bound is well above zero because the test does not require the flag to be seen at the very
  // first statement, only long before round 50000.
  const auto* x = run.a.LookupIdentifier("x");
  ASSERT_NE(x, nullptr);
  EXPECT_LT(x->value, 2048);
}
TEST(AsmAssembler, FixUpUsesTheValuesInForceWhenRecorded) {
  Asm run;
  ASSERT_EQ(run.Text(R"(	ORG 8000h
x	DEFL 1
	ld a,x+later-8000h
x	DEFL 2
	ld b,x+later-8000h
later:	nop
	ld c,x
)"),
            Status::ok)
      << run.a.errorText;
  // later is $8004, so later-8000h is 4. The first operand must use x as it was on that line and
  // give 1 + 4 = 5, the second 2 + 4 = 6. If fix-ups read x at the end of the source, both would
  // be 6.
  EXPECT_EQ(run.Written(), (Bytes{0x3E, 0x05, 0x06, 0x06, 0x00, 0x0E, 0x02}));
}

// A DEFINE without a value counts as 1, so FLAG+1 emits 2. lab is not yet known at IFDEF, which
// takes the ELSE and emits 3, but it is known at IFLABEL. Inside the IF 0 the inner ENDIF must
// close the inner IF 1; otherwise the 0FFh after it or the later lines would go wrong.
TEST(AsmAssembler, ConditionalsAndIdentifiers) {
  Asm run;
  ASSERT_EQ(run.Text(R"(	DEFINE FLAG
	DEFINE NAME "hi"
	IFDEF FLAG
	db FLAG+1
	ENDIF
	IFDEF lab
	db 0FFh
	ELSE
	db 3
	ENDIF
lab:
	IFLABEL lab
	db NAME
	ENDIF
	IFNLABEL lab
	db 0FFh
	ENDIF
	IF 0
	IF 1
	db 0FFh
	ENDIF
	ENDIF
X	DEFL 1
X	DEFL X+1
	db X, high 1234h, LOW 1234h, word -1 & 0FFh, 5 and 3, not 0 & 0FFh
)"),
            Status::ok)
      << run.a.errorText;
  // X is redefined through its own old value, 1 + 1 = 2. The and in 5 and 3 works on bits and
  // gives 1.
  EXPECT_EQ(run.Written(), (Bytes{2, 3, 'h', 'i', 2, 0x12, 0x34, 0xFF, 1, 0xFF}));
}

// One source that must fail, with the failure expected of it. Lines count from 1 and columns from
// 0. Several tests below share this type, and just the first of them compares the line; the others
// check the code, the text and the column.
struct ErrorCase {
  const char* source;
  Status code;
  const char* message;  // a fragment of the error text
  uint64_t line;
  uint64_t column;
};

TEST(AsmAssembler, ErrorsWithTheirCodesAndColumns) {
  // Some rows hold less obvious rules. A two-byte instruction at $FFFF ends at 65537 and
  // overflows. A nested IF has its condition evaluated even in a skipped block, so an unknown name
  // there is an error. For a surplus argument the column points at that argument, and for a
  // missing one at the end of the line, where it should have stood: m 1, 2 gives 6 and m 1 gives
  // 4.
  const ErrorCase cases[] = {
      {" ORG 0FFFFh\n ld a,1\n", Status::address_overflow, "Address overflow (65537 > 65536)", 2, 1},
      {" BANK 1\n", Status::target_unsupported, "does not support the BANK command", 1, 1},
      {" TARGET 128k\n BANK 3\n ORG 8000h\n nop\n", Status::address_overflow, "Address overflow (32769 > 16384)", 4,
       1},
      {" TARGET 128k\n BANK 8\n", Status::number_out_of_range, "BANK out of range: 8", 2, 6},
      {" TARGET 128k\n BANK -1\n", Status::number_out_of_range, "Number out of range: -1 (-1)", 2, 6},
      {" TARGET zx82\n", Status::unknown_target, "Unknown target 'zx82'", 1, 8},
      {" ALIGN 0\n", Status::number_out_of_range, "ALIGN: invalid value 0", 1, 1},
      {".:\n", Status::bad_label, "Invalid label format: .", 1, 0},
      {"ab-c nop\n", Status::bad_label, "Invalid label format: ab-c", 1, 2},
      {".x nop\n", Status::local_label_without_parent, "outside of main label", 1, 0},
      {"a nop\n.l nop\n.l nop\n", Status::duplicate_label, "Duplicate local label: .l", 3, 0},
      {"a nop\na nop\n", Status::duplicate_label, "Label 'a' already exists with address $0000", 2, 0},
      {" frob a\n", Status::unknown_directive, "Unrecognised directive or mnemonic 'frob'", 1, 1},
      {" ld a,(ix+200)\n", Status::bad_instruction, "#8 Index out of range", 1, 6},
      {" jp nowhere\n", Status::bad_instruction, "#9 Undefined symbol", 1, 4},
      {" IF 0\n IF undefined\n ENDIF\n ENDIF\n", Status::evaluator_error, "Cannot evaluate: \"undefined\"", 2, 4},
      {" IF 0\n ELSE\n ELSE\n ENDIF\n", Status::multiple_elses, "Multiple ELSEs", 3, 1},
      {" IF 1\n ENDIF 5\n", Status::extra_arguments, "Expected 0 arguments, but got 1", 2, 7},
      {" ELSE\n", Status::out_of_context, "ELSE outside of an IF", 1, 1},
      {" DEFINE X\n DEFINE X\n", Status::duplicate_identifier, "Use DEFL if you wish", 2, 8},
      {"X EQU 10000h\n", Status::number_out_of_range, "Number out of range: 10000h (65536)", 1, 6},
      {"X EQU 1, 8\n", Status::number_out_of_range, "EQU: bank number must be between 0 and 7", 1, 9},
      {" MACRO m, a\n ENDM\n m 1, 2\n", Status::insufficient_arguments, "Expected 1 arguments, but got 2", 3, 6},
      {" MACRO m, a, b\n ENDM\n m 1\n", Status::insufficient_arguments, "Expected 2 arguments, but got 1", 3, 4},
      {" REPT 2\n REPT 2\n ENDR\n ENDR\n", Status::nesting_prohibited, "Nested Rept prohibited - previous one at test.asm(1)",
       2, 1},
      {" STRUCT S\nm ld a,later\n ENDS\nlater nop\n", Status::forward_reference_failure, "STRUCT member", 2, 2},
      {" STRUCT S\n nop\n ENDS\n", Status::struct_without_label, "Expected label within STRUCT block", 2, 0},
  };
  for (const ErrorCase& c : cases) {
    // Each case gets a new assembler, so an IF, REPT or STRUCT left open by one failing source has
    // no bearing on the next.
    Asm run;
    EXPECT_EQ(run.Text(c.source), c.code) << c.source;
    EXPECT_NE(run.a.errorText.find(c.message), std::string::npos) << c.source << " -> " << run.a.errorText;
    EXPECT_EQ(run.a.errorLine, c.line) << c.source;
    EXPECT_EQ(run.a.errorColumn, c.column) << c.source;
  }
}

// The first instruction fills $FFFE and $FFFF exactly, which is allowed, and the next byte wraps
// round to address 0. ALIGN moves $8001 up to $8100, and the second ALIGN changes nothing because
// the address is already a multiple of 256, so $ >> 8 gives $81.
TEST(AsmAssembler, MemoryEdges) {
  Asm run;
  ASSERT_EQ(run.Text(" ORG 0FFFEh\n ld a,1\n db 7\n ORG 8001h\n ALIGN 256\n ALIGN 256\n db $ >> 8\n db 1\n"),
            Status::ok)
      << run.a.errorText;
  const auto& page = run.a.Pages().at(255);
  // Bytes at both ends of memory stretch the extent over the whole page, although just a few
  // addresses were written.
  EXPECT_EQ(page.extentStart, 0);
  EXPECT_EQ(page.extentEnd, 65535);
  EXPECT_EQ(run.Flat(0xFFFE, 2), (Bytes{0x3E, 0x01}));
  EXPECT_EQ(run.Flat(0, 1), (Bytes{7}));
  EXPECT_EQ(run.Flat(0x8100, 2), (Bytes{0x81, 0x01}));

  ASSERT_EQ(run.Text(" TARGET ace\n nop\n"), Status::ok);
  EXPECT_TRUE(run.Said("TARGET setting ORG to $3CF0"));
  EXPECT_EQ(run.a.Pages().at(255).extentStart, 0x3CF0);

  ASSERT_EQ(run.Text(" TARGET 128k\n BANK 3\n db 1\n BANK 1\n db 2\n"), Status::ok) << run.a.errorText;
  // A bank's data is indexed from 0 within the bank, while its extents are addresses as the
  // processor sees them: the first byte is data[0] and extentStart is $C000. Flat and Written
  // index by address and so suit page 255 alone.
  EXPECT_EQ(run.a.Pages().at(3).data[0], 1);
  EXPECT_EQ(run.a.Pages().at(3).extentStart, 0xC000);
  EXPECT_EQ(run.a.Pages().at(1).data[0], 2);
  // A new assembly starts afresh.
  ASSERT_EQ(run.Text(" nop\n"), Status::ok);
  EXPECT_EQ(run.a.Pages().size(), 1u);
  ASSERT_EQ(run.Text(""), Status::ok);
  // An empty source still has page 255, with the extent at -1. Written depends on both: the page
  // must exist for at(), and the negative start means no bytes.
  EXPECT_EQ(run.a.Pages().at(255).extentStart, -1);
}

TEST(AsmAssembler, IncludesMacrosAndTheirErrorReports) {
  const auto dir = velvtest::MakeTempDir("asminc");
  fs::create_directories(dir / "sub");
  // One include uses a backslash and no quotes, the other a slash and quotes, and both must reach
  // a file. The two names differ in a single capital letter, so the test needs a file system that
  // respects letter case; elsewhere the second write below would replace the first.
  velvtest::WriteFileText(dir / "main.asm", " ORG 100h\n INCLUDE sub\\Part.asm\n INCLUDE \"sub/part.asm\"\n db 9\n");
  // The lines end in three ways: a carriage return with a line feed, a lone carriage return, and
  // the end of the file. Each must count as one line.
  velvtest::WriteFileText(dir / "sub" / "Part.asm", " db 1\r\n db 2\r db 3");
  velvtest::WriteFileText(dir / "sub" / "part.asm", " db 4\n");
  Asm run;
  ASSERT_EQ(run.File(dir / "main.asm"), Status::ok) << run.a.errorText;
  // Paths that differ in letter case are two files.
  EXPECT_EQ(run.Written(), (Bytes{1, 2, 3, 4, 9}));
  // Four lines of main.asm, three of Part.asm and one of part.asm.
  EXPECT_EQ(run.a.linesProcessed, 8u);

  velvtest::WriteFileText(dir / "bad.asm", "\tMACRO outer, v\n\tinner v\n\tENDM\n\tMACRO inner, w\n\tld a,\tw\n\tENDM\n"
                                          " INCLUDE nested.asm\n");
  velvtest::WriteFileText(dir / "nested.asm", "\n\touter (ix+300)\n");
  ASSERT_EQ(run.File(dir / "bad.asm"), Status::bad_instruction);
  // The assembler reports resolved paths, so the expected texts are built from the canonical
  // folder; a temporary folder reached through a symbolic link would otherwise not match.
  const std::string nested = (fs::canonical(dir) / "nested.asm").string();
  const std::string bad = (fs::canonical(dir) / "bad.asm").string();
  EXPECT_EQ(run.a.errorText.rfind(bad + "(5) : Assembler error", 0), 0u) << run.a.errorText;
  ASSERT_GE(run.messages.size(), 6u);
  // The echoed line has the argument already inserted and each tab shown as one space, so the
  // caret below it lines up: seven spaces put it under the opening bracket. The call chain that
  // follows runs from the innermost call outwards.
  EXPECT_EQ(run.messages[1].second, " ld a, (ix+300)");
  EXPECT_EQ(run.messages[2].second, std::string(7, ' ') + "^");
  EXPECT_EQ(run.messages[3].second, "MACRO called from:");
  EXPECT_EQ(run.messages[4].second, "  @ " + bad + "(2)");
  EXPECT_EQ(run.messages[5].second, "  @ " + nested + "(2)");
  // The open blocks run from the innermost to the main source: the macros at the front, then
  // nested.asm, then the code block. They are still there after the error, so a caller can show
  // where it happened.
  ASSERT_EQ(run.a.openBlocks.size(), 4u);
  EXPECT_EQ(run.a.openBlocks[0].kind, "macro");
  EXPECT_EQ(run.a.openBlocks[2].file, fs::path(nested));
  EXPECT_EQ(run.a.openBlocks[3].kind, "code");

  // Limits: 30 nested sources, 100 nested macro expansions.
  velvtest::WriteFileText(dir / "self.asm", " INCLUDE self.asm\n");
  EXPECT_EQ(run.File(dir / "self.asm"), Status::max_nested_includes);
  EXPECT_NE(run.a.errorText.find("maximum nesting level of 30 files"), std::string::npos);
  EXPECT_EQ(run.Text(" MACRO r\n r\n ENDM\n r\n"), Status::max_nested_macros);
  EXPECT_NE(run.a.errorText.find("Maximum macro recursion depth reached"), std::string::npos);
  // An include under 29 macro levels is the 31st source.
  velvtest::WriteFileText(dir / "leaf.asm", " nop\n");
  std::string chain = " MACRO m0\n INCLUDE leaf.asm\n ENDM\n";
  // Each macro calls the one before it, and m0 includes a file. Calling m28 opens 29 expansions,
  // which with chain.asm and leaf.asm makes 31 sources; m27 makes exactly 30 and must pass.
  for (int i = 1; i < 29; ++i)
    chain += " MACRO m" + std::to_string(i) + "\n m" + std::to_string(i - 1) + "\n ENDM\n";
  velvtest::WriteFileText(dir / "chain.asm", chain + " m28\n");
  EXPECT_EQ(run.File(dir / "chain.asm"), Status::max_nested_includes);
  velvtest::WriteFileText(dir / "chain.asm", chain + " m27\n");
  EXPECT_EQ(run.File(dir / "chain.asm"), Status::ok) << run.a.errorText;
  std::string deep = " MACRO m0\n nop\n ENDM\n";
  // m99 unfolds into m99 down to m0, exactly 100 expansions, and must pass. m100 is the first one
  // too deep.
  for (int i = 1; i <= 101; ++i)
    deep += " MACRO m" + std::to_string(i) + "\n m" + std::to_string(i - 1) + "\n ENDM\n";
  EXPECT_EQ(run.Text(deep + " m99\n"), Status::ok) << run.a.errorText;
  EXPECT_EQ(run.Text(deep + " m100\n"), Status::max_nested_macros);
}

TEST(AsmAssembler, InchexAndIncbin) {
  const auto dir = velvtest::MakeTempDir("asmhex");
  ASSERT_EQ(intel_hex::EncodeIntelHex(dir / "a.hex", Bytes{1, 2, 3}, 0x9000), Status::ok);
  // Both data records have correct checksums, so the decode error expected below comes from their
  // addresses: one record is at $8000, the next at $9000, and nothing covers the space between.
  velvtest::WriteFileText(dir / "gap.hex", ":0280000001027B\n:02900000030467\n:00000001FF\n");
  velvtest::WriteFileBytes(dir / "b.bin", {7, 8});
  // One byte more than the 65536 that the address space holds.
  velvtest::WriteFileBytes(dir / "big.bin", std::vector<unsigned char>(65537, 0));
  velvtest::WriteFileText(dir / "m.asm", " INCHEX a.hex\n INCBIN b.bin\n INCHEX a.hex, 100h\n");
  Asm run;
  ASSERT_EQ(run.File(dir / "m.asm"), Status::ok) << run.a.errorText;
  // INCHEX without an address loads at the address in the hex file and leaves the assembly address
  // after its data, so the INCBIN lands at $9003. With a second argument the same bytes go to
  // $0100 instead.
  EXPECT_EQ(run.Flat(0x9000, 5), (Bytes{1, 2, 3, 7, 8}));
  EXPECT_EQ(run.Flat(0x100, 3), (Bytes{1, 2, 3}));
  velvtest::WriteFileText(dir / "g.asm", " INCHEX gap.hex\n");
  EXPECT_EQ(run.File(dir / "g.asm"), Status::decode_error);
  velvtest::WriteFileText(dir / "i.asm", " INCBIN big.bin\n");
  EXPECT_EQ(run.File(dir / "i.asm"), Status::load_file_error);
}

TEST(AsmAssembler, BinaryAndHexFiles) {
  const auto dir = velvtest::MakeTempDir("asmout");
  velvtest::WriteFileText(dir / "game.asm", " ORG 8000h\n db 1,2\n ORG 8005h\n db 3\n");
  Asm run;
  AssemblyRequest request;
  request.binary = 1;
  request.intelHex = 1;
  ASSERT_EQ(run.File(dir / "game.asm", request), Status::ok) << run.a.errorText;
  // The binary covers $8000 to $8005 without a break, with zeros in the three bytes between the
  // ORGs. Neither path was given, so both files take the stem of the source.
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "game.bin"), (std::vector<unsigned char>{1, 2, 0, 0, 0, 3}));
  const auto hex = velvtest::ReadFileBytes(dir / "game.hex");
  EXPECT_EQ(std::string(hex.begin(), hex.end()), ":0680000001020000000374\n:00000001FF\n");
  EXPECT_EQ(run.a.filesWritten.size(), 2u);

  // Read-only writes nothing.
  fs::remove(dir / "game.bin");
  request.readOnly = 1;
  ASSERT_EQ(run.File(dir / "game.asm", request), Status::ok);
  EXPECT_FALSE(fs::exists(dir / "game.bin"));
  request.readOnly = 0;

  // A failed write is an error, not a success.
  request.binaryPath = "/dev/full";
  request.intelHex = 0;
  EXPECT_EQ(run.File(dir / "game.asm", request), Status::save_file_error);
  // ...that names its cause.
  EXPECT_TRUE(run.Said("Unable to write binary file: /dev/full (the disk is full)")) << run.a.errorText;
  request.binaryPath.clear();
  request.binary = 0;
  request.intelHex = 1;
  request.hexPath = "/dev/full";
  EXPECT_EQ(run.File(dir / "game.asm", request), Status::save_file_error);

  // An output path may not name a source.
  request.hexPath = dir / "game.asm";
  EXPECT_EQ(run.File(dir / "game.asm", request), Status::bad_path);
  // 36 is the length of the source as the test wrote it, so the refusal came before the file was
  // opened for writing and emptied.
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "game.asm").size(), 36u);

  // Banks the file leaves out are named.
  velvtest::WriteFileText(dir / "banks.asm", " TARGET 128k\n BANK 1\n db 1\n BANK 4\n db 2\n");
  request.hexPath.clear();
  ASSERT_EQ(run.File(dir / "banks.asm", request), Status::ok) << run.a.errorText;
  EXPECT_TRUE(run.Said("banks with bytes left out: 4"));
}

TEST(AsmAssembler, ConfinedOutputPaths) {
  const auto dir = velvtest::MakeTempDir("asmconf");
  fs::create_directories(dir / "src" / "out");
  velvtest::WriteFileText(dir / "src" / "a.asm", " db 1\n");
  Asm run;
  AssemblyRequest request;
  request.confineOutputs = 1;
  request.binary = 1;
  // Outputs are confined to the folder of the source, dir/src, not to the whole temporary folder.
  // The second path begins inside that folder and leaves it through .., so comparing the beginning
  // of the path as text would not be enough.
  for (const fs::path& refused : {dir / "elsewhere.bin", dir / "src" / ".." / "up.bin", dir.parent_path() / "x_conf.bin"}) {
    request.binaryPath = refused;
    EXPECT_EQ(run.File(dir / "src" / "a.asm", request), Status::bad_path) << refused;
    EXPECT_FALSE(fs::exists(refused)) << refused;
  }
  // A subfolder of the source's folder is allowed, even when given as an absolute path in the
  // request.
  request.binaryPath = dir / "src" / "out" / "a.bin";
  EXPECT_EQ(run.File(dir / "src" / "a.asm", request), Status::ok) << run.a.errorText;
  EXPECT_TRUE(fs::exists(request.binaryPath));
}

}  // namespace

namespace {

// Reads a text output as its lines. A line counts when its line feed is met, so trailing text
// without one is dropped, and carriage returns stay in the line. The number of lines is therefore
// the number of line feeds.
std::vector<std::string> Lines(const fs::path& p) {
  const auto b = velvtest::ReadFileBytes(p);
  std::vector<std::string> out;
  std::string cur;
  for (unsigned char c : b) {
    if (c == '\n') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(c));
    }
  }
  return out;
}

TEST(AsmAssembler, ListingShowsTheAssembledStatements) {
  const auto dir = velvtest::MakeTempDir("asmlst");
  velvtest::WriteFileText(dir / "inc.asm", " db 5\n");
  velvtest::WriteFileText(dir / "l.asm",
                          "\tORG 8000h\n"
                          "start:\tjp later\n"
                          "\tds 100, 1\n"
                          "\tds 64, 2\n"
                          "\tMACRO m\n"
                          "\tnop\n"
                          "\tENDM\n"
                          "\tm\n"
                          "\tINCLUDE inc.asm\n"
                          "\tIF 0\n"
                          "\tdb 9\n"
                          "\tENDIF\n"
                          "later:\tret\n");
  Asm run;
  AssemblyRequest request;
  request.listing = 1;
  ASSERT_EQ(run.File(dir / "l.asm", request), Status::ok) << run.a.errorText;
  const auto lines = Lines(dir / "l.lst");
  ASSERT_GE(lines.size(), 30u);
  // The first 25 characters of a row hold the line number, the address and up to four bytes; the
  // source text starts after them. The two heading rows carry line number 0.
  EXPECT_EQ(lines[0].substr(0, 25), "    0  0000              ");
  EXPECT_EQ(lines[0].substr(25, 30), "; Listing produced by Velvane ");
  EXPECT_EQ(lines[1], "    0  0000              ;");
  EXPECT_EQ(lines[2], "    1  0000              \tORG 8000h");  // $ before the ORG
  // The forward jump shows its fixed-up address (8000 + 3 + 100 + 64 + 1 + 1).
  EXPECT_EQ(lines[3], "    2  8000 C3 A9 80     start:\tjp later");
  // 100 repeated bytes are cut short with dots, while 64 are listed in full, four to a row. Those
  // 64 fill 16 rows, from lines[5] to lines[20], and the last starts at $8067 + 60 = $80A3.
  EXPECT_EQ(lines[4], "    3  8003 01 01 01 ... \tds 100, 1");
  EXPECT_EQ(lines[5], "    4  8067 02 02 02 02  \tds 64, 2");
  EXPECT_EQ(lines[6], "    4  806b 02 02 02 02  ");
  EXPECT_EQ(lines[20], "    4  80a3 02 02 02 02  ");
  // The tilde marks lines that are recorded into a macro and not assembled, so the address stands
  // still until the macro is called.
  EXPECT_EQ(lines[21], "    5  80a7 ~            \tMACRO m");
  EXPECT_EQ(lines[22], "    6  80a7 ~            \tnop");
  EXPECT_EQ(lines[23], "    7  80a7              \tENDM");
  EXPECT_EQ(lines[24], "    8  80a7              \tm");
  EXPECT_EQ(lines[25], "    6+ 80a7 00           \tnop");
  EXPECT_EQ(lines[26], "    7+ 80a8              \tENDM");
  EXPECT_EQ(lines[27], "    9  80a8              \tINCLUDE inc.asm");
  EXPECT_EQ(lines[28], "    1+ 80a8 05            db 5");
  EXPECT_EQ(lines[31], "   12  80a9              \tENDIF");
  EXPECT_EQ(lines[32], "   13  80a9 C9           later:\tret");
}

// The listing must change neither the memory nor the files: conditionals
// that test names defined later take the same branches with and without it.
TEST(AsmAssembler, ListingChangesNoOutput) {
  const auto dir = velvtest::MakeTempDir("asmlst2");
  velvtest::WriteFileText(dir / "c.asm",
                          " ORG 9000h\n IFNDEF LATER\n db 1\n ENDIF\n IFLABEL fwd\n db 2\n ELSE\n db 3\n ENDIF\n"
                          " IFNLABEL fwd\n jp fwd\n ENDIF\n DEFINE LATER\nfwd: db 4\n");
  Asm plain, listed;
  AssemblyRequest request;
  request.binary = 1;
  // Both runs read the same source and would use the same default name, so each needs its own path
  // for the comparison to mean anything.
  request.binaryPath = dir / "plain.bin";
  ASSERT_EQ(plain.File(dir / "c.asm", request), Status::ok) << plain.a.errorText;
  request.binaryPath = dir / "listed.bin";
  request.listing = 1;
  ASSERT_EQ(listed.File(dir / "c.asm", request), Status::ok) << listed.a.errorText;
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "plain.bin"), velvtest::ReadFileBytes(dir / "listed.bin"));
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "plain.bin"), (std::vector<unsigned char>{1, 3, 0xC3, 0x05, 0x90, 4}));
  EXPECT_EQ(plain.a.Pages().at(255).data, listed.a.Pages().at(255).data);
  // SAVELISTING late in the source still lists every line.
  velvtest::WriteFileText(dir / "late.asm", " nop\n nop\n SAVELISTING\n");
  ASSERT_EQ(plain.File(dir / "late.asm"), Status::ok) << plain.a.errorText;
  // Two heading rows and the three source lines, including the two before the directive.
  EXPECT_EQ(Lines(dir / "late.lst").size(), 5u);
  // A failed listing write is an error.
  request.listingPath = "/dev/full";
  EXPECT_EQ(listed.File(dir / "c.asm", request), Status::save_file_error);
}

TEST(AsmAssembler, SymbolFileAndUnreferencedNames) {
  const auto dir = velvtest::MakeTempDir("asmsym");
  velvtest::WriteFileText(dir / "s.asm",
                          " TARGET 128k\n STRUCT P\nx db 0\ny dw 0\n ENDS\n ORG 6000h\nlow: nop\n.in nop\n"
                          " BANK 3\nhigh: P\n UNREFS\n");
  Asm run;
  AssemblyRequest request;
  request.symbols = 1;
  ASSERT_EQ(run.File(dir / "s.asm", request), Status::ok) << run.a.errorText;
  auto lines = Lines(dir / "s.sym");
  // Sorting makes the comparison independent of the order in which the assembler writes its
  // symbols.
  std::sort(lines.begin(), lines.end());
  // Each label is given as a bank and an offset in it. On the 128K, bank 5 sits at $4000, so low
  // at $6000 becomes 05:2000. Struct names are plain numbers without a bank: the members are at 0
  // and 1, and P itself is its size, 3.
  EXPECT_EQ(lines, (std::vector<std::string>{"03:0000 high", "03:0000 high.x", "03:0001 high.y", "05:2000 low",
                                             "05:2001 low.in", ":0000 P.x", ":0001 P.y", ":0003 P"}));
  EXPECT_TRUE(run.Said("Total 2 labels. Of those, the following were unreferenced:"));
  EXPECT_TRUE(run.Said("\t\thigh ($C000) @ "));
  EXPECT_TRUE(run.Said("Total 0 macros. All were referenced."));
  request.flatSymbols = 1;
  ASSERT_EQ(run.File(dir / "s.asm", request), Status::ok);
  lines = Lines(dir / "s.sym");
  EXPECT_NE(std::find(lines.begin(), lines.end(), ":6000 low"), lines.end());
  // A path below s.sym, which is a file and not a folder, so the output cannot be created.
  request.symbolPath = dir / "s.sym" / "x";
  EXPECT_EQ(run.File(dir / "s.asm", request), Status::save_file_error);
  EXPECT_TRUE(run.Said("Unable to create symbol file: " + (dir / "s.sym" / "x").string() + " (")) << run.a.errorText;
}

TEST(AsmAssembler, ControlDirectives) {
  Asm run;
  ASSERT_EQ(run.Text(" SETREGISTER pc,$8000,SP,later\n MEMCOPYMODE extent\n END start\n"), Status::evaluator_error);
  ASSERT_EQ(run.Text("start nop\n SETREGISTER pc,$8000,SP,later\n MEMCOPYMODE extent\nlater END start\n db 1\n"),
            Status::ok)
      << run.a.errorText;
  ASSERT_EQ(run.a.registerRequests.size(), 2u);
  EXPECT_EQ(run.a.registerRequests[0].name, "pc");
  // Register names are stored in lower case however the source spells them.
  EXPECT_EQ(run.a.registerRequests[1].name, "sp");
  // later stands on the END line, after the one-byte nop, so its value is 1. It was unknown when
  // SETREGISTER was read and had to be filled in by a fix-up.
  EXPECT_EQ(run.a.registerRequests[1].value, 1);
  EXPECT_EQ(run.a.startAddress, 0);
  EXPECT_EQ(run.Written(), Bytes{0});  // nothing after END
  // The directive changes the assembler's own request, so after a run Request() gives the settings
  // in force and not merely what the caller passed in.
  EXPECT_EQ(run.a.Request().memCopyMode, MemoryCopyMode::extent);

  const ErrorCase cases[] = {
      {" END 10000h\n", Status::number_out_of_range, "Number out of range", 1, 5},
      {" UNREFS maybe\n", Status::unrecognised_value, "Unrecognised UNREFS argument 'maybe'", 1, 8},
      {" IMPORT SYSVAR\n", Status::unrecognised_value, "Unrecognised IMPORT type 'SYSVAR'", 1, 8},
      {" SETREGISTER pc,$8000,sp\n", Status::expected_value, "Expected register value", 1, 24},
      {" SETREGISTER pc\n", Status::insufficient_arguments, "Expected at least 2 arguments, but got 1", 1, 13},
      {" SETREGISTER xx,1\n", Status::unrecognised_value, "Unrecognised register name 'xx'", 1, 13},
      {" SETREGISTER pc,$10000\n", Status::number_out_of_range, "Number out of range", 1, 16},
      {" MEMCOPYMODE FULL\n", Status::unrecognised_value, "Unrecognised MEMCOPYMODE 'FULL'", 1, 13},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(run.Text(c.source), c.code) << c.source;
    EXPECT_NE(run.a.errorText.find(c.message), std::string::npos) << c.source << " -> " << run.a.errorText;
    EXPECT_EQ(run.a.errorColumn, c.column) << c.source;
  }
  AssemblyRequest request;
  request.target = Model::spectrum_128k;
  ASSERT_EQ(run.Text(" IMPORT sysvars\n ld hl,(CHARS)\n", request), Status::ok) << run.a.errorText;
  // CHARS is $5C36, stored low byte first after the opcode $2A. The model comes from the request
  // here, without a TARGET line in the source; the next case shows that without any target the
  // import is skipped with a message and is not an error.
  EXPECT_EQ(run.Flat(0, 3), (Bytes{0x2A, 0x36, 0x5C}));
  EXPECT_TRUE(run.Said("system variable symbols from"));
  ASSERT_EQ(run.Text(" IMPORT SYSVARS\n"), Status::ok);
  EXPECT_TRUE(run.Said("No system variables imported because TARGET is NONE"));
}

}  // namespace

namespace {

TEST(AsmAssembler, Assertions) {
  Asm run;
  ASSERT_EQ(run.Text("MAX EQU 12\n ASSERT 1\n ASSERT MAX < 20\n"), Status::ok) << run.a.errorText;
  // An assertion that holds says nothing unless the request is verbose.
  EXPECT_TRUE(run.messages.empty());
  AssemblyRequest verbose;
  verbose.verbose = 1;
  ASSERT_EQ(run.Text("MAX EQU 12\nL DEFL -1\n ASSERT MAX < 20 && L\n", verbose), Status::ok);
  // The report lists the symbols by name, L before MAX, although MAX comes first in the
  // expression. L is -1, which counts as true because it is not zero, and its hexadecimal form
  // shows all 64 bits.
  EXPECT_TRUE(run.Said("ASSERT 'MAX < 20 && L' is true. L=-1($FFFFFFFFFFFFFFFF),MAX=12($0C)"));
  // The two identifier checks read the opposite way to their names: ASSERTIFDEF fails when the
  // identifier is defined, and ASSERTIFNDEF fails when it is not. ASSERT needs its value at once,
  // so a label defined later is an error and is not left for a fix-up. ASSERTSTR tells capitals
  // from small letters.
  const ErrorCase cases[] = {
      {" ASSERT 0\n", Status::assert_failed, "ASSERT failed: 0", 1, 8},
      {"MAX EQU 12\n ASSERT MAX < 10\n", Status::assert_failed, "ASSERT failed: MAX < 10", 2, 8},
      {" ASSERT later\nlater nop\n", Status::evaluator_error, "Cannot evaluate", 1, 8},
      {" ASSERT\n", Status::assert_failed, "ASSERT specified without an argument", 1, 1},
      {" ASSERTIFDEF\n", Status::assert_failed, "ASSERTIFDEF expected one argument, got 0", 1, 1},
      {" MACRO mm\n ENDM\n ASSERTIFDEF mm\n", Status::assert_failed, "ASSERTIFDEF identifier 'mm' is defined at test.asm:1",
       3, 13},
      {" ASSERTIFNDEF nothing\n", Status::assert_failed, "ASSERTIFNDEF identifier 'nothing' is not defined", 1, 14},
      {" ASSERTSTR \"abc\", \"ABC\"\n", Status::assert_failed, "ASSERTSTR failed: abc != ABC", 1, 11},
      {" ASSERTSTR \"abc\", 5\n", Status::assert_failed, "ASSERTSTR expected two strings", 1, 1},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(run.Text(c.source), c.code) << c.source;
    EXPECT_NE(run.a.errorText.find(c.message), std::string::npos) << c.source << " -> " << run.a.errorText;
    EXPECT_EQ(run.a.errorColumn, c.column) << c.source;
  }
  // The source is assembled again because the loop's later cases have cleared its messages.
  EXPECT_TRUE(run.Text("MAX EQU 12\n ASSERT MAX < 10\n") == Status::assert_failed);
  EXPECT_TRUE(run.Said("ASSERT symbols referenced: MAX=12($0C)"));
  EXPECT_EQ(run.Text(" MACRO mm\n ENDM\n ASSERTIFNDEF mm\n DEFINE S \"x\"\n ASSERTSTR S, \"x\"\n"), Status::ok);
}

TEST(AsmAssembler, OutputAndTapeRequests) {
  const auto dir = velvtest::MakeTempDir("asmtape");
  velvtest::WriteFileText(dir / "t.asm",
                          " ORG 8000h\n SAVESNAP snap.z80, later\n SAVESNAP \"two.sna\", 12345h\n"
                          " SAVETAP a.tap, later\n SAVETAPE b.tap, screen.scr\n TAPEINFO \"author: Someone\"\n"
                          " TAPEPROGNAME \"LongerName1\"\n EXECUTE tape\n TAPELOADEREXEC rand\n SAVEHEX\n"
                          " SAVESYMBOLS syms.txt, 1\nlater: nop\n");
  Asm run;
  ASSERT_EQ(run.File(dir / "t.asm"), Status::ok) << run.a.errorText;
  const auto program = run.a.MakeProgram();
  const fs::path base = fs::canonical(dir);
  ASSERT_EQ(program.snapshots.size(), 2u);
  EXPECT_EQ(program.snapshots[0].path, base / "two.sna");  // the deferred one comes after the fix-up
  // The start address keeps its low 16 bits: 12345h becomes $2345, with no error.
  EXPECT_EQ(program.snapshots[0].startAddress, 0x2345);
  EXPECT_EQ(program.snapshots[1].path, base / "snap.z80");
  EXPECT_EQ(program.snapshots[1].startAddress, 0x8000);
  // The later SAVETAPE's path wins, also over the deferred SAVETAP.
  EXPECT_EQ(program.outputTape, base / "b.tap");
  // The last path wins, but the two directives still combine: the address comes from SAVETAP and
  // the loading screen from SAVETAPE. The second argument can be either, an address or a screen
  // file.
  EXPECT_EQ(program.saveTapAddress, 0x8000);
  EXPECT_EQ(program.loadingScreen, base / "screen.scr");
  // The category was written as author and is stored in its standard spelling.
  EXPECT_EQ(program.tapeInfo, std::vector<std::string>{"Author: Someone"});
  // The name has 11 characters. That earns a warning, but the name is kept whole here.
  EXPECT_EQ(program.tapeProgramName, "LongerName1");
  EXPECT_TRUE(run.Said("is longer than 10 characters"));
  EXPECT_EQ(program.executeMode, AssemblerExecuteMode::tape);
  EXPECT_EQ(program.callForm, LoaderCallForm::rand);
  EXPECT_TRUE(fs::exists(dir / "t.hex"));
  EXPECT_TRUE(fs::exists(dir / "syms.txt"));

  // The unquoted TAPEINFO row fails because the space splits its text into two arguments, and the
  // column, 18, is that of the second.
  const ErrorCase cases[] = {
      {" TAPEINFO \"Author:\"\n", Status::expected_value, "Missing text in TAPEINFO parameter:", 1, 10},
      {" TAPEINFO \"Author Someone\"\n", Status::bad_value, "Expected colon in TAPEINFO parameter:", 1, 10},
      {" TAPEINFO Author: x\n", Status::extra_arguments, "Expected 1 arguments, but got 2", 1, 18},
      {" TAPEINFO \"Authors: x\"\n", Status::unrecognised_value, "Unrecognised TAPEINFO category 'Authors'", 1, 10},
      {" execute TAPES\n", Status::unrecognised_value, "Unrecognised execute mode 'TAPES'", 1, 9},
      {" TAPELOADEREXEC PRIN\n", Status::unrecognised_value, "Did you mean", 1, 16},
      {" SAVESYMBOLS s.sym, 65536\n", Status::number_out_of_range, "Number out of range: 65536 (65536)", 1, 13},
      {" SAVESNAP\n", Status::insufficient_arguments, "Expected at least 1 arguments, but got 0", 1, 1},
      {" SAVETAP a, b, c\n", Status::extra_arguments, "Expected at most 2 arguments, but got 3", 1, 15},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(run.Text(c.source), c.code) << c.source;
    EXPECT_NE(run.a.errorText.find(c.message), std::string::npos) << c.source << " -> " << run.a.errorText;
    EXPECT_EQ(run.a.errorColumn, c.column) << c.source;
  }
  // A SAVE directive may not write over a source of the assembly.
  velvtest::WriteFileText(dir / "inc.asm", " nop\n");
  velvtest::WriteFileText(dir / "w.asm", " INCLUDE inc.asm\n SAVEBIN inc.asm\n");
  EXPECT_EQ(run.File(dir / "w.asm"), Status::bad_path);
  // The five bytes of the original text, which show that the refused SAVEBIN left the included
  // file alone.
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "inc.asm").size(), 5u);
  // With the confinement switch a directive's path stays in the folder.
  AssemblyRequest confined;
  confined.confineOutputs = 1;
  // This path points inside the source's folder, yet it is refused because a directive may not
  // give an absolute path under confinement. A request may do so, as ConfinedOutputPaths shows.
  const std::string inside = " SAVEBIN \"" + (fs::canonical(dir) / "in.bin").string() + "\"\n";
  for (const std::string& line : {std::string(" SAVEBIN ../out.bin\n"), std::string(" SAVEHEX /tmp/out.hex\n"),
                                  std::string(" SAVETAP ..\\t.tap\n"), std::string(" SAVESNAP ../s.z80\n"), inside}) {
    velvtest::WriteFileText(dir / "c.asm", line);
    EXPECT_EQ(run.File(dir / "c.asm", confined), Status::bad_path) << line;
    EXPECT_NE(run.a.errorText.find("refused"), std::string::npos) << run.a.errorText;
  }
  // A default output path that names an included source is refused too.
  velvtest::WriteFileText(dir / "d.asm", " INCLUDE d.sym\n");
  velvtest::WriteFileText(dir / "d.sym", " nop\n");
  AssemblyRequest symbols;
  symbols.symbols = 1;
  EXPECT_EQ(run.File(dir / "d.asm", symbols), Status::bad_path);
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "d.sym").size(), 5u);
}

}  // namespace

namespace {

TEST(AsmAssembler, PokTrainers) {
  const auto dir = velvtest::MakeTempDir("asmpok");
  velvtest::WriteFileText(dir / "p.asm",
                          " SAVEPOK\n ORG 8000h\n POKTRAINER \"Lives\"\n ld a,3\n db 7\n POKTRAINER B\n db 9\n"
                          " ENDPOKTRAINER\n ENDPOKTRAINER\n db 1\n");
  Asm run;
  AssemblyRequest request;
  request.summary = 1;
  ASSERT_EQ(run.File(dir / "p.asm", request), Status::ok) << run.a.errorText;
  const auto lines = Lines(dir / "p.pok");
  // ld a,3 gives the bytes 62 and 3 at 32768 and 32769, and db 7 the third. Each trainer's last
  // byte has Z and the ones before it M. Opening trainer B closes Lives, the second ENDPOKTRAINER
  // has nothing to close and is accepted, and the final db 1 belongs to no trainer.
  EXPECT_EQ(lines, (std::vector<std::string>{"NLives", "M 8 32768 62 0", "M 8 32769 3 0", "Z 8 32770 7 0", "NB",
                                             "Z 8 32771 9 0", "Y"}));
  ASSERT_EQ(run.a.trainersGenerated.size(), 2u);
  // Lives holds three bytes, two from the instruction and one from the db.
  EXPECT_EQ(run.a.trainersGenerated[0].first, 3u);

  // A trainer needs an earlier SAVEPOK in the source, otherwise there is no file for it to go to.
  EXPECT_EQ(run.Text(" POKTRAINER x\n"), Status::no_target);
  EXPECT_EQ(run.Text(" SAVEPOK x.pok\n POKTRAINER a, b\n"), Status::extra_arguments);
  // Another bank closes the block.
  velvtest::WriteFileText(dir / "q.asm", " SAVEPOK\n TARGET 128k\n POKTRAINER T\n db 1\n BANK 2\n db 2\n");
  ASSERT_EQ(run.File(dir / "q.asm"), Status::ok) << run.a.errorText;
  EXPECT_EQ(Lines(dir / "q.pok"), (std::vector<std::string>{"NT", "Z 8 0 1 0", "Y"}));
}

// A text output that cannot be made (its folder is a file) or written (a
// full device) fails the assembly naming that output, and is not reported as
// written.
TEST(AsmAssembler, TextOutputFailures) {
  const auto dir = velvtest::MakeTempDir("asmtextfail");
  velvtest::WriteFileText(dir / "plain", "x");
  // The parent of this path is a file, so the output fails when it is created. /dev/full opens and
  // fails when it is written. The two failures must be worded differently, which verb checks
  // below.
  const std::string unmakeable = (dir / "plain" / "out.txt").string();
  const struct {
    const char* directive;
    const char* kind;
    const char* rest;
  } kOutputs[] = {{"SAVESYMBOLS", "symbol", ""},
                  {"SAVELISTING", "listing", ""},
                  {"SAVEPOK", "POK", " POKTRAINER Lives\n db 7\n ENDPOKTRAINER\n"}};
  for (const auto& output : kOutputs) {
    for (const std::string& path : {unmakeable, std::string("/dev/full")}) {
      SCOPED_TRACE(std::string(output.directive) + " " + path);
      // The directive comes before the remaining text because a POKTRAINER is refused until
      // SAVEPOK has been seen.
      velvtest::WriteFileText(dir / "t.asm", " ORG 8000h\nstart: nop\n " + std::string(output.directive) + " \"" +
                                                 path + "\"\n" + output.rest);
      Asm run;
      EXPECT_EQ(run.File(dir / "t.asm"), Status::save_file_error);
      const std::string verb = path == unmakeable ? "create " : "write ";
      EXPECT_NE(run.a.errorText.find("Unable to " + verb + output.kind + " file: " + path), std::string::npos)
          << run.a.errorText;
      EXPECT_TRUE(run.a.filesWritten.empty());
    }
  }
}

TEST(AsmAssembler, BreakDirectives) {
  Asm run;
  ASSERT_EQ(run.Text(" ORG 8000h\n BREAK\n break here\n BREAK READ,ADDRESS $4000,VALUE 7,RAM 3\n"
                     " BREAK CONDITION a==1 , COMMENT \"note\", ONESHOT yes\n BREAK WRITE,ADDRESS later\n"
                     " BREAK PORT_READ,ADDRESS $FE,ROM 2\nlater: nop\n"),
            Status::ok)
      << run.a.errorText;
  const auto& b = run.a.breakDirectives;
  ASSERT_EQ(b.size(), 6u);
  EXPECT_EQ(b[0].type, BreakType::here);
  // A bare BREAK gets this fixed comment. Any other form keeps its statement as it was typed, as
  // b[1] and b[2] show, unless a COMMENT option replaces it.
  EXPECT_EQ(b[0].comment, "BREAK HERE");
  EXPECT_EQ(b[0].location.address, 0x8000);
  EXPECT_EQ(b[0].sourceLine, 2u);
  EXPECT_EQ(b[1].comment, "break here");
  EXPECT_EQ(b[2].type, BreakType::read);
  EXPECT_EQ(b[2].location.address, 0x4000);
  EXPECT_EQ(b[2].location.ramPage, RAMPage::page_3);
  EXPECT_EQ(b[2].value, 7);
  EXPECT_EQ(b[2].comment, "BREAK READ,ADDRESS $4000,VALUE 7,RAM 3");
  EXPECT_EQ(b[3].condition, "a==1");
  EXPECT_EQ(b[3].comment, "note");
  EXPECT_TRUE(b[3].oneShot);
  EXPECT_TRUE(run.Said("BREAK ONESHOT ignoring parameter: yes"));
  // The source has the WRITE before the PORT_READ, but its address is a forward reference, so it
  // is added to the list after the fix-ups. Indices here follow the order of completion, not of
  // lines.
  EXPECT_EQ(b[4].type, BreakType::portRead);  // the deferred WRITE comes last
  EXPECT_EQ(b[4].location.rom, static_cast<ROMType>(2));
  EXPECT_EQ(b[4].location.ramPage, RAMPage::any);
  EXPECT_EQ(b[5].type, BreakType::write);
  // later is still $8000, since break directives emit no bytes.
  EXPECT_EQ(b[5].location.address, 0x8000);

  // Where a value is missing, the column is the end of the statement: BREAK CONDITION gives 16,
  // just past its last letter. Where an option is wrong or repeated, the column is that of the
  // option itself.
  const ErrorCase cases[] = {
      {" BREAK HER\n", Status::unknown_break_type, "Unrecognised BREAK type 'HER'", 1, 7},
      {" BREAK READ extra\n", Status::extra_arguments, "Unexpected argument after the BREAK type: 'READ extra'", 1, 11},
      {" BREAK CONDITION\n", Status::insufficient_arguments, "Missing CONDITION value", 1, 16},
      {" BREAK CONDITION a==1,CONDITION b==2\n", Status::bad_value, "BREAK parameter already used: CONDITION", 1, 22},
      {" BREAK PORT_READ\n", Status::expected_value, "Port ADDRESS must be specified", 1, 16},
      {" BREAK READ,ADDRESS\n", Status::expected_value, "Missing number", 1, 19},
      {" BREAK READ,VALUE 256\n", Status::number_out_of_range, "VALUE parameter: \"256\" : OK", 1, 15},
      {" BREAK READ,COLOUR red\n", Status::unrecognised_value, "Unrecognised BREAK option 'COLOUR'", 1, 12},
      {" BREAK WRITE,ADDRESS never\n", Status::evaluator_error, "Cannot evaluate", 1, 21},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(run.Text(c.source), c.code) << c.source;
    EXPECT_NE(run.a.errorText.find(c.message), std::string::npos) << c.source << " -> " << run.a.errorText;
    EXPECT_EQ(run.a.errorColumn, c.column) << c.source;
  }
}

TEST(AsmAssembler, StateDump) {
  Asm run;
  // An assembler that has never run, reporting into the same list of messages, shows that the
  // state can be dumped before any source has been assembled.
  velvz80::Z80Assembler fresh([&run](MessageStyle s, const std::string& t) { run.messages.emplace_back(s, t); });
  fresh.DumpState(false);
  EXPECT_TRUE(run.Said("0 Source Files"));
  EXPECT_TRUE(run.Said("Assembler State End"));
  ASSERT_EQ(run.Text(" DEFINE NAME \"ABC\"\n TARGET 128k\n BANK 3\nlab: jp fwd\nfwd: nop\n"), Status::ok);
  // Text empties the list before it assembles, not after, so messages from the assembly itself are
  // removed here to leave the dump alone.
  run.messages.clear();
  run.a.DumpState(true);
  EXPECT_TRUE(run.Said("  NAME = \"ABC\". Mutable: false. Ref. count: 0"));
  EXPECT_TRUE(run.Said("  Name lab=$03:C000. Ref. count: 0. Local Variables: 0"));
  EXPECT_TRUE(run.Said("1 Forward References"));
  EXPECT_TRUE(run.Said("2 Assembled RAM Pages"));
  EXPECT_TRUE(run.Said("Target: "));
  run.messages.clear();
  run.a.DumpState(false);
  // The argument decides how much is shown: the forward references that appeared with true must be
  // absent with false.
  EXPECT_FALSE(run.Said("Forward References"));
}

}  // namespace

#include "core/basic/basic_tokeniser.h"
#include "core/basic/character_table.h"

namespace {

// The host's side of the BASIC services, as a test double over the real ones.
class BasicServices : public velvz80::AssemblerTargetServices {
 public:
  // A model for which the lookup gives a null table is reported as having no characters.
  bool HasCharacterTable(Model model) override { return GetCharacterTable(model) != nullptr; }
  Status TokeniseText(Model model, const std::string& text, std::vector<uint8_t>& out) override {
    return TokeniseBASIC(text, out, model);
  }
  // The ZX81 is given the address 16514, which is $4082; for other models the empty result means
  // that there is no loader address to offer.
  std::optional<uint16_t> LoaderCodeAddress(Model model) override {
    return model == Model::zx81 ? std::optional<uint16_t>(16514) : std::nullopt;
  }
};

TEST(AsmAssembler, DefnmAndTargetOrigins) {
  Asm run;
  BasicServices services;
  // Without services the assembler cannot know any character set, so even a valid target is
  // refused. Once they are set, the same DEFNM fails for a different reason, because no target has
  // been chosen.
  EXPECT_EQ(run.Text(" TARGET 48k\n DEFNM \"A\", 13\n"), Status::target_unsupported);  // no services: no table
  run.a.SetTargetServices(&services);
  EXPECT_EQ(run.Text(" DEFNM \"A\", 13\n"), Status::no_target);
  ASSERT_EQ(run.Text(" TARGET 48k\n ORG 8000h\n DEFNM \"A\", 13, later-8000h\nlater:\n"), Status::ok) << run.a.errorText;
  std::vector<uint8_t> a;
  // The expected bytes come from the real tokeniser, so the test checks how DEFNM passes text on
  // and places the result, not the character codes themselves.
  ASSERT_EQ(TokeniseBASIC("A", a, Model::spectrum_48k), Status::ok);
  Bytes expected(a.begin(), a.end());
  expected.push_back(13);
  // The last item is later-8000h, the length of the whole statement. The vector does not yet hold
  // this byte, so one is added to count it. The value is known only after the fix-up.
  expected.push_back(static_cast<uint8_t>(expected.size() + 1));
  EXPECT_EQ(run.Written(), expected);
  EXPECT_EQ(run.Text(" TARGET 48k\n DEFNM 256\n"), Status::number_out_of_range);
  EXPECT_NE(run.a.errorText.find("DEFNM byte out of range: 256"), std::string::npos);
  ASSERT_EQ(run.Text(" TARGET zx81\n nop\n"), Status::ok);
  EXPECT_TRUE(run.Said("TARGET setting ORG to $4082"));
  EXPECT_EQ(run.a.Pages().at(255).extentStart, 16514);
}

}  // namespace

namespace {

TEST(AsmAssembler, DirectiveTableAndReport) {
  // The names can be read from an assembler that has no message function and has assembled
  // nothing.
  Z80Assembler a(nullptr);
  EXPECT_EQ(a.GetDirectiveNames().size(), 55u);
  EXPECT_EQ(a.GetDirectiveName(AsmDirective::target), "TARGET");
  // Some directives have several spellings, and the name given back need not resemble the
  // enumerator: defl yields = and saveSymbols yields LABELSLIST.
  EXPECT_EQ(a.GetDirectiveName(AsmDirective::defl), "=");
  EXPECT_EQ(a.GetDirectiveName(AsmDirective::saveSymbols), "LABELSLIST");
  EXPECT_EQ(a.GetDirectiveName(AsmDirective::saveSnap), "SAVESNA");
  EXPECT_EQ(a.GetDirectiveName(AsmDirective::none), "<BadDirectiveEnum>");
  // One past breakpoint must be no directive at all. If a new enumerator is added after
  // breakpoint, this line has to name that one instead.
  const auto pastLast = static_cast<AsmDirective>(static_cast<int32_t>(AsmDirective::breakpoint) + 1);
  EXPECT_EQ(a.GetDirectiveName(pastLast), "<BadDirectiveEnum>");

  Asm run;
  AssemblyRequest request;
  request.trace = 1;
  // The request is built by hand because Text would set summary to 0, and this test checks the
  // closing report.
  auto source = std::make_shared<DataSource>();
  const std::string text = " org 8000h\n SETREGISTER pc,8000h\n jp x\nx nop\n";
  source->SetNameAndData("t.asm", Bytes(text.begin(), text.end()));
  request.source = source;
  ASSERT_EQ(run.a.Assemble(request), Status::ok);
  EXPECT_TRUE(run.Said("Fixing up 1 forward references..."));
  EXPECT_TRUE(run.Said("Fix-ups completed."));
  EXPECT_TRUE(run.Said("There are 1 SETREGISTER requests"));
  EXPECT_TRUE(run.Said("  Register pc = $8000"));
  EXPECT_TRUE(run.Said("Assembled 4 lines in "));
  EXPECT_TRUE(run.Said("Forward references resolved: 1"));
  // A trace row gives the address, the source line, whether the statement is in an active
  // conditional branch, and the text. The jump is still at $8000 because SETREGISTER emits no
  // bytes.
  EXPECT_TRUE(run.Said("$8000     3: (true)  jp x"));
}

}  // namespace
