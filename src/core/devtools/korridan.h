#pragma once

// Korridan 2.01, a self-contained Z80 disassembler in a plain procedural
// style: the caller fills one context record and calls Korridan_Disassemble.
//
// A run turns a range of a 64 KB image into assembler text, one instruction
// per line, written to a file (CR LF line ends, after an eight-line header)
// or to standard output; with labels it makes two passes and puts "lXXXX:"
// at jump and call targets; with the reference flags it also writes a file
// listing the ports and addresses the code uses. A single-instruction
// decode (flag 0x8) fills the context's text buffers for an interactive
// view instead.
//
// The library keeps no global state: a context belongs to one caller at a
// time, and every run releases what it allocated before it returns.

#include <cstdint>

struct KorridanContext;

using KorridanProgressFn = void (*)(KorridanContext* context);
using KorridanMessageFn = void (*)(const char* text);
using KorridanReadByteFn = uint8_t (*)(KorridanContext* context, uint16_t address);

// Option bits of KorridanContext::flags.
enum : uint32_t {
  KORRIDAN_OPCODES = 0x1,            // the instruction's bytes before the text
  KORRIDAN_ADDRESSES = 0x2,          // the address column
  KORRIDAN_UPPERCASE = 0x4,          // opcode column and instruction in capitals
  KORRIDAN_SINGLE = 0x8,             // decode one instruction at start
  KORRIDAN_QUIET = 0x20,             // no messages, no progress calls
  KORRIDAN_LABELS = 0x40,            // two passes with labels at targets
  KORRIDAN_REF_INPUT = 0x80,         // collect input-port references
  KORRIDAN_REF_OUTPUT = 0x100,       // collect output-port references
  KORRIDAN_REF_DIRECT = 0x200,       // collect direct-address references
  KORRIDAN_REF_INDIRECT = 0x400,     // collect indirect-address references
  KORRIDAN_REF_SKIP_INSIDE = 0x800,  // leave out addresses inside start..end
  KORRIDAN_LABEL_OPERANDS = 0x1000,  // label names instead of numbers in operands
  KORRIDAN_COMMENT_RELATIVE = 0x2000,  // comment relative jumps with their offset
  KORRIDAN_BLANK_AFTER_FLOW = 0x4000,  // blank line after flow-ending instructions
  KORRIDAN_SPACED_OPCODES = 0x8000,    // a space after each opcode byte
  KORRIDAN_NO_LINE_STEP = 0x10000,     // single decode without the line step
};

// Processor variants.
enum : uint8_t { KORRIDAN_CPU_Z80GB = 0, KORRIDAN_CPU_Z80 = 1, KORRIDAN_CPU_Z180 = 2 };
// Number bases.
enum : uint8_t { KORRIDAN_HEX = 0, KORRIDAN_DECIMAL = 1, KORRIDAN_OCTAL = 2 };

// Results of Korridan_Disassemble.
enum : int {
  KORRIDAN_OK = 0,
  KORRIDAN_NO_MEMORY = 1,
  KORRIDAN_CANNOT_CREATE = 2,
  KORRIDAN_CANNOT_WRITE = 3,
  KORRIDAN_BAD_CONTEXT = 5,
  KORRIDAN_NO_OPCODE_MAP = 8,
};

struct KorridanContext {
  // ---- Set by the caller ----------------------------------------------------
  const uint8_t* memory;  // 65536 bytes, or null when readByte is set
  uint16_t start;         // first address
  uint16_t end;           // last address (inclusive); swapped with start when lower
  uint32_t flags;
  uint32_t instructionCount;  // out: line steps of the run (every pass)
  int referenceFileWritten;   // out: 1 once the reference file was written
  char sourceFileName[260];
  char outputFileName[260];  // empty: standard output, no header
  char opcodeMapFileName[260];
  char referenceFileName[260];
  char scriptFileName[260];
  uint8_t cpuType;
  uint8_t radix;
  char commentPrefix[6];
  char numberPrefix[6];  // "{": "0" before numbers that begin with a letter
  char numberSuffix[6];
  char dataDirective[9];  // at most 8 characters
  KorridanProgressFn progress;
  KorridanMessageFn errorMessage;
  KorridanMessageFn message;
  KorridanReadByteFn readByte;
  void* userData;

  // ---- Filled by the library -------------------------------------------------
  char hexText[32];           // the instruction's bytes as hex pairs
  char instructionText[128];  // mnemonic and operands
  char commentText[130];      // empty, or the comment with its prefix
  uint16_t instructionStart;
  uint16_t currentAddress;  // the address after the instruction
  int bytesRead;
  int progressTotal;

  // ---- Working state -----------------------------------------------------------
  int pass;            // 1-based; the last pass writes
  int passes;
  int outputPass;      // non-zero while lines are produced
  int indexRegister;   // 0 HL, 1 IX, 2 IY
  int prefixCount;
  int displacementRead;
  int8_t displacement;
  int wrapped;         // the current address went past 0xFFFF
  uint32_t attributes;  // bit 0: the instruction ends the straight flow
  uint8_t* labelMap;    // 65536 bytes, non-zero at a label
  uint8_t* opcodeMap;   // 8192 bytes, bit set = code
  void* references;     // the run's reference lists
  void* output;         // the output FILE
};

// Runs the context: see the flags. Returns a KORRIDAN_ result.
int Korridan_Disassemble(KorridanContext* context);
