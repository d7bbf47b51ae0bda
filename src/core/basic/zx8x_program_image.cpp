#include "core/basic/zx8x_program_image.h"

namespace {

void PutByte(std::vector<uint8_t>& image, uint8_t value) { image.push_back(value); }

void PutWord(std::vector<uint8_t>& image, uint16_t value) {
  image.push_back(static_cast<uint8_t>(value & 0xFF));
  image.push_back(static_cast<uint8_t>(value >> 8));
}

void PutZeros(std::vector<uint8_t>& image, std::size_t count) { image.insert(image.end(), count, 0); }

}  // namespace

Status BuildZX80ProgramImage(const std::vector<uint8_t>& program, std::vector<uint8_t>& image) {
  using namespace zx8x_image;
  image.clear();
  image.reserve(kZX80SystemVariables + program.size() + 1);
  // The addresses wrap as the machine's 16-bit pointers would.
  const uint16_t vars = static_cast<uint16_t>(kZX80Program + program.size());
  const auto at = [vars](unsigned offset) { return static_cast<uint16_t>(vars + offset); };

  PutByte(image, 0xFF);      // ERR_NR: no report
  PutByte(image, 0x88);      // FLAGS
  PutWord(image, 0xFFFE);    // PPC: the edit line
  PutWord(image, at(2));     // P_PTR: the second byte of the edit line
  PutWord(image, 10);        // E_PPC: the current line
  PutWord(image, vars);      // VARS: just after the program
  PutWord(image, at(1));     // E_LINE: after the variables' end byte
  PutWord(image, at(3));     // D_FILE: after the two bytes of the edit line
  PutWord(image, at(4));     // DF_EA
  PutWord(image, at(4));     // DF_END
  PutByte(image, 2);         // DF_SZ
  PutWord(image, 0);         // S_TOP
  PutWord(image, 0);         // X_PTR
  PutWord(image, 0);         // OLDPPC
  PutByte(image, 0);         // FLAGX
  PutWord(image, 0x07B0);    // T_ADDR
  PutWord(image, 0);         // SEED
  PutWord(image, 0);         // FRAMES
  PutWord(image, 0);         // DEST
  PutWord(image, 0);         // RESULT
  PutByte(image, 33);        // S_POSN_X
  PutByte(image, 23);        // S_POSN_Y
  PutWord(image, at(2));     // CH_ADD

  image.insert(image.end(), program.begin(), program.end());
  PutByte(image, 0x80);      // the end of the empty variables area
  return Status::ok;
}

Status BuildZX81ProgramImage(const std::vector<uint8_t>& program, std::vector<uint8_t>& image) {
  using namespace zx8x_image;
  image.clear();
  image.reserve(kZX81SystemVariables + program.size() + kZX81DisplayFile + 1);
  const uint16_t dfile = static_cast<uint16_t>(kZX81Program + program.size());
  const uint16_t vars = static_cast<uint16_t>(dfile + kZX81DisplayFile);
  const uint16_t eline = static_cast<uint16_t>(vars + 1);
  const uint16_t afterEdit = static_cast<uint16_t>(eline + 2);

  PutByte(image, 0);         // VERSN
  PutWord(image, 10);        // E_PPC
  PutWord(image, dfile);     // D_FILE
  PutWord(image, vars);      // DF_CC
  PutWord(image, vars);      // VARS
  PutWord(image, 0);         // DEST
  PutWord(image, eline);     // E_LINE
  PutWord(image, afterEdit); // CH_ADD
  PutWord(image, 0);         // X_PTR
  PutWord(image, afterEdit); // STKBOT
  PutWord(image, afterEdit); // STKEND
  PutByte(image, 0xFF);      // BERG
  PutWord(image, 0);         // MEM
  PutByte(image, 0);         // NotUsed1
  PutByte(image, 2);         // DF_SZ
  PutWord(image, 0);         // S_TOP
  PutWord(image, 0xFFFF);    // LAST_K
  PutByte(image, 0);         // DEBOUNCE
  PutByte(image, 55);        // MARGIN
  PutWord(image, 0);         // NXTLIN
  PutWord(image, 0);         // OLDPPC
  PutByte(image, 0);         // FLAGX
  PutWord(image, 0);         // STRLEN
  PutWord(image, 0);         // T_ADDR
  PutWord(image, 0);         // SEED
  PutWord(image, 0);         // FRAMES
  PutByte(image, 0);         // COORDS_X
  PutByte(image, 0);         // COORDS_Y
  PutByte(image, 0);         // PR_CC
  PutByte(image, 33);        // S_POSN_X
  PutByte(image, 0);         // S_POSN_Y
  PutByte(image, 0);         // CDFLAG
  PutZeros(image, 33);       // PRBUFF
  PutZeros(image, 30);       // MEMBOT
  PutWord(image, 0);         // NotUsed2

  image.insert(image.end(), program.begin(), program.end());
  // The expanded display file: every line 32 blanks and its NEWLINE.
  PutByte(image, 0x76);
  for (int line = 0; line < 24; ++line) {
    PutZeros(image, 32);
    PutByte(image, 0x76);
  }
  PutByte(image, 0x80);      // the end of the empty variables area
  return Status::ok;
}
