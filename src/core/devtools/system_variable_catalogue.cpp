// The system-variable tables. Rows follow each other by their byte sizes
// except where a machine leaves a gap (the 128K keypad rows, TSTACK).

#include "core/devtools/system_variable_catalogue.h"

namespace sysvars {
namespace {

// 70 rows.
constexpr SystemVariable kSysVars48K[] = {
    {"KSTATE", 0x5C00, 8, 0, "Used in reading the keyboard"},
    {"LAST_K", 0x5C08, 1, 0, "Stores newly pressed key"},
    {"REPDEL", 0x5C09, 1, 0, "Time (in 50ths of a second) that a key must be held down before it repeats"},
    {"REPPER", 0x5C0A, 1, 0, "Delay (in 50ths of a second) between successive repeats of a key held down"},
    {"DEFADD", 0x5C0B, 1, 2, "Address of arguments of user defined function, if one is being evaluated; otherwise 0"},
    {"K_DATA", 0x5C0D, 1, 0, "Stores 2nd byte of colour controls entered from keyboard"},
    {"TVDATA", 0x5C0E, 2, 0, "Stores bytes of colour, AT and TAB controls going to television"},
    {"STRMS", 0x5C10, 19, 1, "Addresses of channels attached to streams"},
    {"CHARS", 0x5C36, 1, 2, "256 less than address of character set"},
    {"RASP", 0x5C38, 1, 0, "Length of warning buzz"},
    {"PIP", 0x5C39, 1, 0, "Length of keyboard click"},
    {"ERR_NR", 0x5C3A, 1, 0, "1 less than the report code. Starts off at 255 (for -1) so PEEK 23610 gives 255"},
    {"FLAGS", 0x5C3B, 1, 0, "Various flags to control the BASIC system"},
    {"TV_FLAG", 0x5C3C, 1, 0, "Flags associated with the television"},
    {"ERR_SP", 0x5C3D, 1, 2, "Address of item on machine stack to be used as error return"},
    {"LIST_SP", 0x5C3F, 1, 2, "Address of return address from automatic listing"},
    {"MODE", 0x5C41, 1, 0, "Specifies K, L, C, E or G cursor"},
    {"NEWPPC", 0x5C42, 1, 1, "Line to be jumped to"},
    {"NSPPC", 0x5C44, 1, 0, "Statement number in line to be jumped to"},
    {"PPC", 0x5C45, 1, 1, "Line number of statement currently being executed"},
    {"SUBPPC", 0x5C47, 1, 0, "Number within line of statement being executed"},
    {"BORDCR", 0x5C48, 1, 0, "Border colour * 8; also contains the attributes normally used for the lower half of the screen"},
    {"E_PPC", 0x5C49, 1, 1, "Number of current line (with program cursor)"},
    {"VARS", 0x5C4B, 1, 2, "Address of variables"},
    {"DEST", 0x5C4D, 1, 2, "Address of variable in assignment"},
    {"CHANS", 0x5C4F, 1, 2, "Address of channel data"},
    {"CURCHL", 0x5C51, 1, 2, "Address of information currently being used for input and output"},
    {"PROG", 0x5C53, 1, 2, "Address of BASIC program"},
    {"NXTLIN", 0x5C55, 1, 2, "Address of next line in program"},
    {"DATADD", 0x5C57, 1, 2, "Address of terminator of last DATA item"},
    {"E_LINE", 0x5C59, 1, 6, "Address of command being typed in"},
    {"K_CUR", 0x5C5B, 1, 2, "Address of cursor"},
    {"CH_ADD", 0x5C5D, 1, 2, "Address of the next character to be interpreted"},
    {"X_PTR", 0x5C5F, 1, 2, "Address of the character after the ? marker"},
    {"WORKSP", 0x5C61, 1, 2, "Address of temporary work space"},
    {"STKBOT", 0x5C63, 1, 2, "Address of bottom of calculator stack"},
    {"STKEND", 0x5C65, 1, 2, "Address of start of spare space"},
    {"BREG", 0x5C67, 1, 0, "Calculator's b register"},
    {"MEM", 0x5C68, 1, 2, "Address of area used for calculator's memory (usually MEMBOT, but not always)"},
    {"FLAGS2", 0x5C6A, 1, 0, "More flags"},
    {"DF_SZ", 0x5C6B, 1, 0, "The number of lines (including one blank line) in the lower part of the screen"},
    {"S_TOP", 0x5C6C, 1, 1, "The number of the top program line in automatic listings"},
    {"OLDPPC", 0x5C6E, 1, 1, "Line number to which CONTINUE jumps"},
    {"OSPCC", 0x5C70, 1, 0, "Number within line of statement to which CONTINUE jumps"},
    {"FLAGX", 0x5C71, 1, 0, "Various flags"},
    {"STRLEN", 0x5C72, 1, 1, "Length of string type destination in assignment"},
    {"T_ADDR", 0x5C74, 1, 2, "Address of next item in syntax table (very unlikely to be useful)"},
    {"SEED", 0x5C76, 1, 1, "The seed for RND. This is the variable that is set by RANDOMIZE"},
    {"FRAMES", 0x5C78, 1, 3, "3 byte (least significant first), frame counter. Incremented every 20ms"},
    {"UDG", 0x5C7B, 1, 2, "Address of 1st user defined graphic"},
    {"COORDS_X", 0x5C7D, 1, 0, "x-coordinate of last point plotted"},
    {"COORDS_Y", 0x5C7E, 1, 0, "y-coordinate of last point plotted"},
    {"P_POSN", 0x5C7F, 1, 0, "33 column number of printer position"},
    {"PR_CC", 0x5C80, 1, 2, "Less significant byte of address of next position for LPRINT to print at (in printer buffer)"},
    {"ECHO_E", 0x5C82, 2, 0, "33 column number and 24 line number (in lower half) of end of input buffer"},
    {"DF_CC", 0x5C84, 1, 1, "Address in display file of PRINT position"},
    {"DFCCL", 0x5C86, 1, 1, "Like DF_CC for lower part of screen"},
    {"S_POSN_X", 0x5C88, 1, 0, "33 column number for PRINT position"},
    {"S_POSN_Y", 0x5C89, 1, 0, "24 line number for PRINT position"},
    {"SPOSNL", 0x5C8A, 2, 0, "Like S_POSN for lower part"},
    {"SCR_CT", 0x5C8C, 1, 0, "Counts scrolls: it is always 1 more than the number of scrolls that will be done before stopping with scroll?"},
    {"ATTR_P", 0x5C8D, 1, 0, "Permanent current colours, etc (as set up by colour statements)"},
    {"MASK_P", 0x5C8E, 1, 0, "Used for transparent colours, etc. Any bit that is 1 shows that the corresponding attribute bit is taken not from ATTR_P, but from what is already on the screen"},
    {"ATTR_T", 0x5C8F, 1, 0, "Temporary current colours, etc (as set up by colour items)"},
    {"MASK_T", 0x5C90, 1, 0, "Like MASK_P, but temporary"},
    {"P_FLAG", 0x5C91, 1, 0, "More flags"},
    {"MEMBOT", 0x5C92, 6, 5, "Calculator's memory area; used to store numbers that cannot conveniently be put on the calculator stack"},
    {"NMIADD", 0x5CB0, 1, 2, "Address of a user supplied NMI routine (not used by the standard ROM)"},
    {"RAMTOP", 0x5CB2, 1, 1, "Address of last byte of BASIC system area"},
    {"P_RAMT", 0x5CB4, 1, 1, "Address of last byte of physical RAM"},
    {"", 0, 0, 0, ""},
};

// 33 rows.
constexpr SystemVariable kSysVarsInterface1[] = {
    {"FLAGS3", 0x5CB6, 1, 0, "Interface 1 flags"},
    {"VECTOR", 0x5CB7, 1, 2, "Address used to extend the BASIC interpreter"},
    {"SBRT", 0x5CB9, 10, 0, "ROM paging subroutine"},
    {"BAUD", 0x5CC3, 1, 1, "Two byte number determining the baud rate"},
    {"NTSTAT", 0x5CC5, 1, 0, "Own network station number"},
    {"IOBORD", 0x5CC6, 1, 0, "Border colour used during input and output"},
    {"SER_FL", 0x5CC7, 2, 0, "Two byte work area used by the RS232 link"},
    {"SECTOR", 0x5CC9, 1, 1, "Two byte work area used by the Microdrive"},
    {"CHADD_", 0x5CCB, 1, 1, "Temporary store for CH_ADD"},
    {"NTRESP", 0x5CCD, 1, 0, "Store for network response code"},
    {"NTDEST", 0x5CCE, 1, 0, "Destination station number of a network block"},
    {"NTSRCE", 0x5CCF, 1, 0, "Source station number of a network block"},
    {"NTNUMB", 0x5CD0, 1, 1, "Network block number 0 to 65535"},
    {"NTTYPE", 0x5CD2, 1, 0, "Header type code of a network block"},
    {"NTLEN", 0x5CD3, 1, 0, "Data block length of a network block"},
    {"NTDCS", 0x5CD4, 1, 0, "Data block checksum of a network block"},
    {"NTCHS", 0x5CD5, 1, 0, "Header block checksum of a network block"},
    {"D_STR1", 0x5CD6, 1, 1, "Drive number (1 to 8) of the first file specifier"},
    {"S_STR1", 0x5CD8, 1, 0, "Stream number (0 to 15) of the first file specifier"},
    {"L_STR1", 0x5CD9, 1, 0, "Device type (M, N, T or B) of the first file specifier"},
    {"N_STR1", 0x5CDA, 1, 1, "Length of the file name of the first file specifier"},
    {"N_STR1AD", 0x5CDC, 1, 2, "Address of the file name of the first file specifier"},
    {"D_STR2", 0x5CDE, 1, 1, "Drive number of the second file specifier"},
    {"S_STR2", 0x5CE0, 1, 0, "Stream number of the second file specifier"},
    {"L_STR2", 0x5CE1, 1, 0, "Device type of the second file specifier"},
    {"N_STR2", 0x5CE2, 1, 1, "Length of the file name of the second file specifier"},
    {"N_STR2AD", 0x5CE4, 1, 2, "Address of the file name of the second file specifier"},
    {"HD_00", 0x5CE6, 1, 0, "Header: data type code of a file"},
    {"HD_0B", 0x5CE7, 1, 1, "Header: length of data"},
    {"HD_0D", 0x5CE9, 1, 2, "Header: start address of data"},
    {"HD_0F", 0x5CEB, 1, 1, "Header: program length without variables"},
    {"HD_11", 0x5CED, 1, 1, "Header: line number for auto-run"},
    {"COPIES", 0x5CEF, 1, 0, "Number of copies made by SAVE"},
    {"", 0, 0, 0, ""},
};

// 39 rows.
constexpr SystemVariable kSysVars128K[] = {
    {"SWAP", 0x5B00, 20, 0, "Routine to swap ROMs"},
    {"YOUNGER", 0x5B14, 9, 0, "Return routine from the swapped ROM"},
    {"ONERR", 0x5B1D, 18, 0, "Error handler routine that pages the editor ROM back in"},
    {"PIN", 0x5B2F, 5, 0, "RS232 input routine"},
    {"POUT", 0x5B34, 22, 0, "RS232 output routine"},
    {"POUT2", 0x5B4A, 14, 0, "RS232 output of a control code"},
    {"TARGET", 0x5B58, 1, 1, "Address of the subroutine to call in ROM 1"},
    {"RETADDR", 0x5B5A, 1, 1, "Return address in ROM 0"},
    {"BANK_M", 0x5B5C, 1, 0, "Copy of the last byte written to the memory paging port 0x7FFD"},
    {"RAMRST", 0x5B5D, 1, 0, "RST 8 instruction, used by the editor ROM to report errors"},
    {"RAMERR", 0x5B5E, 1, 0, "Error number passed from ROM 1 to ROM 0"},
    {"BAUD", 0x5B5F, 1, 1, "Baud rate timing constant of the RS232 port"},
    {"SERFL", 0x5B61, 2, 0, "Second character received flag and data"},
    {"COL", 0x5B63, 1, 0, "Current column from 1 to WIDTH"},
    {"WIDTH", 0x5B64, 1, 0, "Paper column width, 80 by default"},
    {"TVPARS", 0x5B65, 1, 0, "Number of inline parameters expected by RS232"},
    {"FLAGS3", 0x5B66, 1, 0, "Various flags of the 128 BASIC"},
    {"N_STR1", 0x5B67, 10, 0, "Used by the RAM disk as a file name store"},
    {"HD_00", 0x5B71, 1, 0, "RAM disk header: file type"},
    {"HD_0B", 0x5B72, 2, 0, "RAM disk header: length of block"},
    {"HD_0D", 0x5B74, 2, 0, "RAM disk header: start of block"},
    {"HD_0F", 0x5B76, 2, 0, "RAM disk header: program length"},
    {"HD_11", 0x5B78, 2, 0, "RAM disk header: line number"},
    {"SC_00", 0x5B7A, 1, 0, "RAM disk catalogue entry: file type"},
    {"SC_0B", 0x5B7B, 2, 0, "RAM disk catalogue entry: length of block"},
    {"SC_0D", 0x5B7D, 2, 0, "RAM disk catalogue entry: start of block"},
    {"SC_0F", 0x5B7F, 2, 0, "RAM disk catalogue entry: program length"},
    {"OLDSP", 0x5B81, 1, 2, "Stores the stack pointer while the TSTACK is in use"},
    {"SFNEXT", 0x5B83, 1, 2, "End of the RAM disk catalogue marker: the next free entry"},
    {"ROW01", 0x5B88, 1, 0, "Keypad data for rows 0 and 1"},
    {"ROW23", 0x5B89, 1, 0, "Keypad data for rows 2 and 3"},
    {"ROW45", 0x5B8A, 1, 0, "Keypad data for rows 4 and 5"},
    {"SYNRET", 0x5B8B, 1, 2, "Return address for ONERR"},
    {"LASTV", 0x5B8D, 1, 5, "Last value printed by the calculator"},
    {"RNLINE", 0x5B92, 1, 2, "Address of the length bytes in the line currently being renumbered"},
    {"RNFIRST", 0x5B94, 1, 1, "Starting line number for renumbering"},
    {"RNSTEP", 0x5B96, 1, 1, "Step size for renumbering"},
    {"STRIP1", 0x5B98, 32, 0, "Used as the stripe of the 128 BASIC menus"},
    {"TSTACK", 0x5BFF, 1, 0, "Temporary stack: grows downwards from here"},
    {"", 0, 0, 0, ""},
};

// 34 rows.
constexpr SystemVariable kSysVarsPlus3[] = {
    {"SWAP", 0x5B00, 16, 0, "Routine to swap ROMs"},
    {"STOO", 0x5B10, 17, 0, "Routine to switch to ROM 1 (and back) for the editor"},
    {"YOUNGER", 0x5B21, 9, 0, "Return routine from the swapped ROM"},
    {"REGNUOY", 0x5B2A, 16, 0, "Routine to switch to ROM 2 (and back) for the disk system"},
    {"ONERR", 0x5B3A, 24, 0, "Error handler routine that pages the editor ROM back in"},
    {"OLDHL", 0x5B52, 1, 1, "Temporary store of HL while the ROMs are switched"},
    {"OLDBC", 0x5B54, 1, 1, "Temporary store of BC while the ROMs are switched"},
    {"OLDAF", 0x5B56, 1, 1, "Temporary store of AF while the ROMs are switched"},
    {"TARGET", 0x5B58, 1, 1, "Address of the subroutine to call in ROM 1"},
    {"RETADDR", 0x5B5A, 1, 1, "Return address in the calling ROM"},
    {"BANKM", 0x5B5C, 1, 0, "Copy of the last byte written to the memory paging port 0x7FFD"},
    {"RAMRST", 0x5B5D, 1, 0, "RST 8 instruction, used by the editor ROM to report errors"},
    {"RAMERR", 0x5B5E, 1, 0, "Error number passed from ROM 3 to ROM 0"},
    {"BAUD", 0x5B5F, 1, 1, "Baud rate timing constant of the RS232 port"},
    {"SERFL", 0x5B61, 1, 1, "Second character received flag and data"},
    {"COL", 0x5B63, 1, 0, "Current column from 1 to WIDTH"},
    {"WIDTH", 0x5B64, 1, 0, "Paper column width, 80 by default"},
    {"TVPARS", 0x5B65, 1, 0, "Number of inline parameters expected by RS232"},
    {"FLAGS3", 0x5B66, 1, 0, "Various flags of the +3 BASIC"},
    {"BANK678", 0x5B67, 1, 0, "Copy of the last byte written to the paging port 0x1FFD"},
    {"XLOC", 0x5B68, 1, 0, "Holds the X location when using the unexpanded COPY command"},
    {"YLOC", 0x5B69, 1, 0, "Holds the Y location when using the unexpanded COPY command"},
    {"OLDSP", 0x5B6A, 1, 1, "Stores the stack pointer while the TSTACK is in use"},
    {"SYNRET", 0x5B6C, 1, 1, "Return address for ONERR"},
    {"LASTV", 0x5B6E, 5, 0, "Last value printed by the calculator"},
    {"RCLINE", 0x5B73, 1, 1, "Current line being renumbered"},
    {"RCSTART", 0x5B75, 1, 1, "Starting line number for renumbering"},
    {"RCSTEP", 0x5B77, 1, 1, "Step size for renumbering"},
    {"LODDRV", 0x5B79, 1, 0, "The drive LOAD, VERIFY and MERGE use by default ('T' for tape)"},
    {"SAVDRV", 0x5B7A, 1, 0, "The drive SAVE uses by default ('T' for tape)"},
    {"DUMPLF", 0x5B7B, 1, 0, "Number of 1/216ths of an inch of line feed in screen dumps"},
    {"STRIP1", 0x5B7C, 8, 0, "Stripe one bitmap of the menus"},
    {"STRIP2", 0x5B84, 8, 0, "Stripe two bitmap of the menus"},
    {"TSTACK", 0x5BFF, 1, 0, "Temporary stack: grows downwards from here"},
    {"", 0, 0, 0, ""},
};

// 24 rows.
constexpr SystemVariable kSysVarsZX80[] = {
    {"ERR_NR", 0x4000, 1, 0, "1 less than the report code"},
    {"FLAGS", 0x4001, 1, 0, "Various flags to control the BASIC system"},
    {"PPC", 0x4002, 1, 1, "Line number of statement currently being executed"},
    {"P_PTR", 0x4004, 1, 2, "Address of the position of the next output character"},
    {"E_PPC", 0x4006, 1, 1, "Number of current line (with program cursor)"},
    {"VARS", 0x4008, 1, 2, "Address of variables"},
    {"E_LINE", 0x400A, 1, 2, "Address of the line being edited"},
    {"D_FILE", 0x400C, 1, 2, "Address of the display file"},
    {"DF_EA", 0x400E, 1, 2, "Address of the lower part of the display"},
    {"DF_END", 0x4010, 1, 2, "Address of the end of the display file"},
    {"DF_SZ", 0x4012, 1, 0, "The number of lines in the lower part of the screen"},
    {"S_TOP", 0x4013, 1, 1, "The number of the top program line in automatic listings"},
    {"X_PTR", 0x4015, 1, 2, "Address of the character before the syntax error marker"},
    {"OLDPPC", 0x4017, 1, 1, "Line number to which CONTINUE jumps"},
    {"FLAGX", 0x4019, 1, 0, "Various flags"},
    {"T_ADDR", 0x401A, 1, 2, "Address of next item in syntax table"},
    {"SEED", 0x401C, 1, 1, "The seed for RND. This is the variable that is set by RANDOMISE"},
    {"FRAMES", 0x401E, 1, 1, "Counts the frames displayed on the television"},
    {"DEST", 0x4020, 1, 2, "Address of variable in assignment"},
    {"RESULT", 0x4022, 1, 1, "Value of the last expression evaluated"},
    {"S_POSN_X", 0x4024, 1, 0, "Column number for PRINT position"},
    {"S_POSN_Y", 0x4025, 1, 0, "Line number for PRINT position"},
    {"CH_ADD", 0x4026, 1, 2, "Address of the next character to be interpreted"},
    {"PROG", 0x4028, 1, 0, "Start of the BASIC program"},
    {"", 0, 0, 0, ""},
};

// 42 rows.
constexpr SystemVariable kSysVarsZX81[] = {
    {"ERR_NR", 0x4000, 1, 0, "1 less than the report code. Starts off at 255 (for -1)"},
    {"FLAGS", 0x4001, 1, 0, "Various flags to control the BASIC system"},
    {"ERR_SP", 0x4002, 1, 1, "Address of first item on machine stack (after GOSUB returns)"},
    {"RAMTOP", 0x4004, 1, 1, "Address of first byte above BASIC system area"},
    {"MODE", 0x4006, 1, 0, "Specifies K, L, F or G cursor"},
    {"PPC", 0x4007, 1, 1, "Line number of statement currently being executed"},
    {"VERSN", 0x4009, 1, 0, "0 identifies ZX81 BASIC in saved programs"},
    {"E_PPC", 0x400A, 1, 1, "Number of current line (with program cursor)"},
    {"D_FILE", 0x400C, 1, 2, "Address of the display file"},
    {"DF_CC", 0x400E, 1, 2, "Address of PRINT position in display file"},
    {"VARS", 0x4010, 1, 2, "Address of variables"},
    {"DEST", 0x4012, 1, 2, "Address of variable in assignment"},
    {"E_LINE", 0x4014, 1, 7, "Address of the line being edited"},
    {"CH_ADD", 0x4016, 1, 2, "Address of the next character to be interpreted"},
    {"X_PTR", 0x4018, 1, 2, "Address of the character preceding the syntax error marker"},
    {"STKBOT", 0x401A, 1, 2, "Address of bottom of calculator stack"},
    {"STKEND", 0x401C, 1, 2, "Address of end of calculator stack"},
    {"BERG", 0x401E, 1, 0, "Calculator's b register"},
    {"MEM", 0x401F, 1, 2, "Address of area used for calculator's memory (usually MEMBOT, but not always)"},
    {"NotUsed1", 0x4021, 1, 0, "Not used"},
    {"DF_SZ", 0x4022, 1, 0, "The number of lines (including one blank line) in the lower part of the screen"},
    {"S_TOP", 0x4023, 1, 1, "The number of the top program line in automatic listings"},
    {"LAST_K", 0x4025, 2, 0, "Shows which keys pressed"},
    {"DEBOUNCE", 0x4027, 1, 0, "Debounce status of keyboard"},
    {"MARGIN", 0x4028, 1, 0, "Number of blank lines above or below picture: 55 in Britain, 31 in America"},
    {"NXTLIN", 0x4029, 1, 2, "Address of next program line to be executed"},
    {"OLDPPC", 0x402B, 1, 1, "Line number to which CONT jumps"},
    {"FLAGX", 0x402D, 1, 0, "Various flags"},
    {"STRLEN", 0x402E, 1, 1, "Length of string type destination in assignment"},
    {"T_ADDR", 0x4030, 1, 2, "Address of next item in syntax table (very unlikely to be useful)"},
    {"SEED", 0x4032, 1, 1, "The seed for RND. This is the variable that is set by RAND"},
    {"FRAMES", 0x4034, 1, 1, "Counts the frames displayed on the television; bit 15 is 1 while fast"},
    {"COORDS_X", 0x4036, 1, 0, "x-coordinate of last point PLOTted"},
    {"COORDS_Y", 0x4037, 1, 0, "y-coordinate of last point PLOTted"},
    {"PR_CC", 0x4038, 1, 0, "Less significant byte of address of next position for LPRINT to print at (in PRBUFF)"},
    {"S_POSN_X", 0x4039, 1, 0, "Column number for PRINT position"},
    {"S_POSN_Y", 0x403A, 1, 0, "Line number for PRINT position"},
    {"CDFLAG", 0x403B, 1, 0, "Various flags. Bit 7 is on (1) during compute and display mode"},
    {"PRBUFF", 0x403C, 33, 0, "Printer buffer (33rd character is ENTER)"},
    {"MEMBOT", 0x405D, 6, 5, "Calculator's memory area; used to store numbers that cannot conveniently be put on the calculator stack"},
    {"NotUsed2", 0x407B, 2, 0, "Not used"},
    {"PROG", 0x407D, 1, 0, "Start of the BASIC program"},
    {"", 0, 0, 0, ""},
};

// 25 rows.
constexpr SystemVariable kSysVarsJupiterAce[] = {
    {"FP_WS", 0x3C00, 19, 0, "Work space for floating-point arithmetic"},
    {"LISTS", 0x3C13, 5, 0, "Work space for LIST and EDIT"},
    {"RAM", 0x3C18, 1, 1, "The first address past the last address in RAM"},
    {"HOLD", 0x3C1A, 1, 2, "The address of the latest character held in the pad by formatted output"},
    {"SCRAPS", 0x3C1C, 1, 2, "Address of the scraps area of the dictionary"},
    {"INSCRN", 0x3C1E, 1, 2, "The address of the start of the current logical line in the input buffer"},
    {"CURSOR", 0x3C20, 1, 2, "The address of the cursor in the input buffer"},
    {"ENDBUF", 0x3C22, 1, 2, "The address of the end of the current logical line in the input buffer"},
    {"L_HALF", 0x3C24, 1, 2, "The address of the start of the input buffer"},
    {"KEYCOD", 0x3C26, 1, 0, "The ASCII code of the last key pressed"},
    {"KEYCNT", 0x3C27, 1, 0, "Used by the routine that reads the keyboard"},
    {"STATIN", 0x3C28, 1, 0, "Used by the routine that reads the keyboard"},
    {"EXWRCH", 0x3C29, 1, 2, "Normally 0, but can be changed to allow printing to be sent to some device other than the screen"},
    {"FRAMES", 0x3C2B, 1, 4, "Four-byte frame counter: incremented every 20ms"},
    {"XCOORD", 0x3C2F, 1, 0, "The x-coordinate last used by PLOT"},
    {"YCOORD", 0x3C30, 1, 0, "The y-coordinate last used by PLOT"},
    {"CURRENT", 0x3C31, 1, 2, "The parameter field address for the vocabulary word of the current vocabulary"},
    {"CONTEXT", 0x3C33, 1, 2, "The parameter field address for the vocabulary word of the context vocabulary"},
    {"VOCLNK", 0x3C35, 1, 2, "The address of the fourth byte in the parameter field of the vocabulary word most recently defined"},
    {"STKBOT", 0x3C37, 1, 2, "The address of the next byte into which anything will be enclosed in the dictionary"},
    {"DICT", 0x3C39, 1, 2, "The address of the length field in the newest word in the dictionary"},
    {"SPARE", 0x3C3B, 1, 2, "The address of the first byte past the top of the stack"},
    {"ERR_NO", 0x3C3D, 1, 0, "1 less than the number of the last error report; 255 when there was none"},
    {"FLAGS", 0x3C3E, 1, 0, "Various flags of the Forth system"},
    {"BASE", 0x3C3F, 1, 0, "The system number base"},
    {"", 0, 0, 0, ""},
};

// Turns one of the tables above into a span of its real rows. N is deduced from the array
// reference, so the count follows the table when rows are added or removed and needs no constant
// beside it. A plain pointer, such as those GetSystemVariableTables hands out, does not match this
// parameter, because its length is already lost.
template <std::size_t N>
std::span<const SystemVariable> Rows(const SystemVariable (&table)[N]) {
  // The last element of each table is a blank row that ends it for code holding only a pointer,
  // and N - 1 leaves it out of the span. The 48K array has 71 elements, so its span has 70. A
  // table written without the blank row would lose its last real variable here, and one with a
  // blank row in the middle would show it as a variable.
  return std::span<const SystemVariable>(table, N - 1);
}

}  // namespace

// Covers KSTATE at 0x5C00 to P_RAMT at 0x5CB4 without a gap: an address plus the third column
// times the size implied by the fourth gives the next address. STRMS has 19 two-byte items, so
// 0x5C10 + 38 = 0x5C36, where CHARS starts; MEMBOT has 6 items of five bytes, so 0x5C92 + 30 =
// 0x5CB0, where NMIADD starts. The fourth column is not itself a size: E_LINE has 6 there but
// spans two bytes, 0x5C59 to K_CUR at 0x5C5B.
std::span<const SystemVariable> Table48K() { return Rows(kSysVars48K); }
// Starts at 0x5CB6, the byte right after the two of P_RAMT, so these 33 rows continue the 48K
// table without overlapping it. They are kept apart because the area is listed only when the
// peripheral is fitted. The rows run on in the same way: SBRT takes 10 bytes from 0x5CB9, which
// puts BAUD at 0x5CC3.
std::span<const SystemVariable> TableInterface1() { return Rows(kSysVarsInterface1); }
// These 39 rows lie just below the 48K variables, from 0x5B00 up to TSTACK at 0x5BFF. Addresses
// cannot be worked out from the row before everywhere: SFNEXT ends at 0x5B84 but ROW01 starts at
// 0x5B88, and STRIP1 ends at 0x5BB7, far below TSTACK. Code that maps an address to a row must
// therefore expect bytes that belong to none.
std::span<const SystemVariable> Table128K() { return Rows(kSysVars128K); }
// Uses the same 0x5B00 page as the 128K table but with its own layout, so the two are alternatives
// and are never listed together. The rows from TARGET at 0x5B58 to FLAGS3 at 0x5B66 share their
// addresses in both; around them the same name may sit elsewhere, as ONERR does at 0x5B3A here and
// 0x5B1D there. LASTV is five single bytes here and one five-byte item in the 128K table, the same
// length either way.
std::span<const SystemVariable> TablePlus3() { return Rows(kSysVarsPlus3); }
// The 24 rows run from 0x4000 to PROG at 0x4028 without a gap. PROG is not a variable but marks
// the first byte after them: CH_ADD takes two bytes at 0x4026, so the program begins at 0x4028.
// Its count of 1 says nothing about the program's length.
std::span<const SystemVariable> TableZX80() { return Rows(kSysVarsZX80); }
// Shares its start address with the ZX80 table, but the layouts part at the third row: 0x4002 is
// ERR_SP here and PPC there. Two placeholder rows, NotUsed1 and NotUsed2, keep the addresses
// unbroken, so removing them would leave holes. The long rows can be checked by sums: PRBUFF takes
// 33 bytes from 0x403C up to MEMBOT at 0x405D, whose 30 bytes end where NotUsed2 starts, at
// 0x407B. As in the ZX80 table, PROG only marks where the program begins.
std::span<const SystemVariable> TableZX81() { return Rows(kSysVarsZX81); }
// Twenty-five rows from 0x3C00 to BASE at 0x3C3F, again without gaps: FP_WS takes 19 bytes, so
// LISTS starts at 0x3C13, and its 5 bytes lead to RAM at 0x3C18. FRAMES is the one row in this
// catalogue with 4 in the fourth column, and it takes four bytes, from 0x3C2B to XCOORD at 0x3C2F.
std::span<const SystemVariable> TableJupiterAce() { return Rows(kSysVarsJupiterAce); }

// Fills three slots with the tables that apply to a machine, as bare pointers to static arrays
// that need no release. A pointer carries no length, so a reader walks it until the blank row; the
// Table functions give the same rows as counted spans. Used slots come first with no null between
// them, so a null slot means that no more follow. Where several tables are given they are in
// rising address order, which a new case should keep.
void GetSystemVariableTables(int32_t model, PeripheralSet peripheralMask,
                             SystemVariableTables& tables) {
  // Clears what the caller's array held from an earlier call. This is needed because models 6 to 8
  // write slot 0 alone and an unlisted model writes nothing, so old pointers would otherwise
  // survive a change of machine.
  tables = {nullptr, nullptr, nullptr};
  // Tests the one bit and ignores all other peripherals. The result is either the table or null,
  // so the cases below can place it in a slot without a further test; it stands last among the
  // used slots, where a null leaves no hole. Only models 0 to 3 use it.
  const SystemVariable* interface1 =
      (peripheralMask & kInterface1Bit) != 0 ? kSysVarsInterface1 : nullptr;
  switch (model) {
    // Both models have the 48K variables as their main table. With the Interface 1 bit set the
    // slots are 48K, Interface 1, null; without it they are 48K, null, null.
    case 0:
    case 1: tables = {kSysVars48K, interface1, nullptr}; break;
    // These models keep the 48K variables and add their own page below them, so the slots rise
    // from 0x5B00 through 0x5C00 to 0x5CB6, and all three are used when the Interface 1 bit is
    // set. Some names then occur twice: BAUD is at 0x5B5F in the 128K table and at 0x5CC3 in the
    // Interface 1 table, and FLAGS3 is at 0x5B66 and 0x5CB6. A name alone does not pick out one
    // variable here, so slot order decides which a search finds first.
    case 2:
    case 3: tables = {kSysVars128K, kSysVars48K, interface1}; break;
    // The +3 table takes the place of the 128K one, since both describe the page at 0x5B00, and
    // the 48K table follows as before. The third slot is null whatever the peripheral mask says,
    // so setting the Interface 1 bit changes nothing for these two models.
    case 4:
    case 5: tables = {kSysVarsPlus3, kSysVars48K, nullptr}; break;
    // This machine and the two below stand alone: their variables are not an extension of the 48K
    // set, so one slot is enough. The other two keep the null from the reset at the top, and the
    // peripheral mask has no effect.
    case 6: tables[0] = kSysVarsZX80; break;
    // Must not be merged with the case above although both tables start at 0x4000, because the
    // same address means different things: 0x4010 is DF_END in the ZX80 table and VARS in this
    // one.
    case 7: tables[0] = kSysVarsZX81; break;
    // The highest model number with a table. A machine added after it needs its own case here, or
    // it falls to the default and shows no variables.
    case 8: tables[0] = kSysVarsJupiterAce; break;
    // Any other number, negative ones included, leaves all three slots null. Callers get no error,
    // so they must accept an empty first slot as meaning that no variables are known for the
    // machine.
    default: break;
  }
}

}  // namespace sysvars
