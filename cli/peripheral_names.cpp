/*
 * Pairs each script name with its number in a table built at compile time and hands it out as a
 * read-only view, without copying. The view covers the closing entry too, so a loop over it must
 * stop at the empty name.
 */
#include "peripheral_names.h"

#include <array>

namespace {

// The closing entry's value equals that of the first name, 0, so the value cannot mark the end.
constexpr std::array<PeripheralScriptName, 33> kNames{{
    {"kempston_joystick", 0},
    {"kempston_mouse", 1},
    {"fuller_box", 2},
    {"fuller_orator", 3},
    {"zx_if1", 4},
    {"zx_if2", 5},
    {"zx_printer", 6},
    {"currah_uspeech", 7},
    {"currah_usource", 8},
    {"qsboard", 9},
    {"eme_soundbox", 10},
    {"eti_colorvideo", 11},
    {"didaktic_melodik", 12},
    {"multiface", 13},
    {"cheetah_specdrum", 14},
    {"boldfield_joystick", 15},
    {"dk_speech_synth", 16},
    {"dk_3channel_sound", 17},
    {"chroma_80", 18},
    {"chroma_81", 19},
    {"big_mouth", 20},
    {"zx_128_ay", 21},
    {"kempston_55_joystick", 22},
    {"lex_van_ay", 23},
    {"zon_x81", 24},
    {"specmate", 25},
    {"cheetah_sweet_talker", 26},
    {"datel_vox_box", 27},
    {"mikrogen_analogue_joystick", 28},
    {"mikrogen_digital_joystick", 29},
    {"zebra_joystick", 30},
    {"none", 31},
    {"", 0},
}};

}  // namespace

std::span<const PeripheralScriptName> PeripheralScriptNames() { return kNames; }
