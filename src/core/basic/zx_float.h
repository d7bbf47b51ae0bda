#pragma once

// The five-byte number form of the Spectrum and the ZX81, and the 16-bit
// integers of the ZX80.
//
// Integer form (byte 0 is 0, Spectrum only): byte 1 the sign (0 positive),
// bytes 2-3 the value, little-endian. Floating form: byte 0 the exponent e,
// bytes 1-4 the mantissa, most significant first, whose top bit stands for the
// sign in place of the implied leading one: value = 1.m * 2^(e-129).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/memview.h"

// Text of the number in the first five bytes of the view ("%f" for the
// floating form, a plain integer for the integer form); the value too when
// value is given. A view shorter than five bytes gives an empty text and 0.
std::string ZXFloatToDouble(memview bytes, double* value = nullptr);

// The floating form of a positive value, rounded to nearest; an empty result
// for zero, negative values, NaN, infinities and values outside the range the
// form can hold.
std::vector<uint8_t> DoubleToZXFloat(double value);

// The form a Spectrum stores for a number literal: the integer form for whole
// numbers 0..65535, else the floating form; empty when it cannot be stored.
std::vector<uint8_t> SpectrumNumberBytes(double value);
// The form a ZX81 stores: the floating form, five zero bytes for 0 (and for
// values too small to hold); empty when the value cannot be stored.
std::vector<uint8_t> ZX81NumberBytes(double value);

// The text a listing appends for the hidden number whose five bytes start at
// offset in area; lineStart is where the current line's content starts. Empty
// when onlyWhenDifferent is set and the literal before the number tells the
// same value.
std::string ZXFloatToText(memview area, size_t lineStart, size_t offset, bool onlyWhenDifferent);
std::string ZX81FloatToText(memview area, size_t lineStart, size_t offset, bool onlyWhenDifferent);

// The signed 16-bit little-endian number at the start of the view, in decimal;
// the view moves on by two bytes when it holds them.
std::string ZXInt16ToText(memview& view);
