#!/usr/bin/env python3
"""The changing scenes of the real-speed benchmarks (bench/gui_realtime.sh,
bench/saver_run.sh): 48K .sna files whose program, woken by each frame's
interrupt, adds one to every attribute byte ("busy": 33 000 T-states a frame,
a whole new picture each frame), or to the 16 pixel bytes of a 16 x 8 pixel
block in the middle of the screen ("sprite": a little to draw, as a game's
sprite makes).

usage: scene_snapshots.py BUSY.sna SPRITE.sna
"""
import sys
sna = bytearray(27 + 49152)
sna[15:17] = (0x5C3A).to_bytes(2, "little")  # IY as the ROM keeps it
sna[23:25] = (0xFF00).to_bytes(2, "little")  # SP: the return address below
sna[25] = 1                                  # IM 1
sna[26] = 1                                  # blue border
ram = memoryview(sna)[27:]
for line in range(192):
    address = ((line & 0xC0) << 5) | ((line & 7) << 8) | ((line & 0x38) << 2)
    for column in range(32):
        ram[address + column] = 0x55 if (line + column) & 1 else 0xAA
for cell in range(768):
    ram[0x1800 + cell] = cell & 0xFF
program = bytes([0xFB, 0x76,              # 8000: EI; HALT
                 0x21, 0x00, 0x58,        #       LD HL,5800
                 0x01, 0x00, 0x03,        #       LD BC,0300
                 0x34, 0x23, 0x0B,        # 8008: INC (HL); INC HL; DEC BC
                 0x78, 0xB1, 0x20, 0xF9,  #       LD A,B; OR C; JR NZ,8008
                 0x18, 0xEF])             #       JR 8000
ram[0x4000:0x4000 + len(program)] = program
ram[0xBF00:0xBF02] = (0x8000).to_bytes(2, "little")
open(sys.argv[1], "wb").write(sna)
sprite = bytes([0xFB, 0x76,              # 8000: EI; HALT
                0x21, 0x8F, 0x48,        #       LD HL,488F (the middle)
                0x06, 0x08,              #       LD B,8
                0x34, 0x2C, 0x34, 0x2D,  # 8007: INC (HL); INC L; INC (HL); DEC L
                0x24, 0x10, 0xF9,        #       INC H; DJNZ 8007
                0x18, 0xF0])             #       JR 8000
ram[0x4000:0x4000 + len(program)] = bytes(len(program))
ram[0x4000:0x4000 + len(sprite)] = sprite
for cell in range(768):
    ram[0x1800 + cell] = cell & 0x7F  # no FLASH: nothing else changes
open(sys.argv[2], "wb").write(sna)
