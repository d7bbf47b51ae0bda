#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "basic_test_util.h"
#include "core/basic/zx_float.h"

namespace {

using basictest::Bytes;

TEST(ZXFloat, Decode) {
  struct Case {
    Bytes bytes;
    const char* text;
    double value;
  } cases[] = {
      {{0, 0, 1, 0, 0}, "1", 1},
      {{0, 0, 255, 255, 0}, "65535", 65535},
      {{0, 255, 255, 255, 0}, "-1", -1},
      {{0, 255, 0, 0, 0}, "-65536", -65536},
      {{0, 0, 0, 0, 0}, "0", 0},
      {{129, 0, 0, 0, 0}, "1.000000", 1},
      {{128, 0, 0, 0, 0}, "0.500000", 0.5},
      {{130, 128, 0, 0, 0}, "-2.000000", -2},
      {{0x7D, 0x4C, 0xCC, 0xCC, 0xCD}, "0.100000", 0.1},
      {{1, 0, 0, 0, 0}, "0.000000", std::ldexp(1.0, -128)},
  };
  for (const auto& c : cases) {
    double v = 99;
    EXPECT_EQ(ZXFloatToDouble(memview(c.bytes), &v), c.text);
    EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-9);
  }
  // The largest value prints all its integer digits.
  double v = 0;
  const std::string big = ZXFloatToDouble(memview(Bytes{255, 127, 255, 255, 255}), &v);
  EXPECT_EQ(big.substr(big.size() - 7), ".000000");
  EXPECT_EQ(big.size(), 39u + 7u);
  EXPECT_NEAR(v, 1.7014118e38, 1e31);
  EXPECT_EQ(ZXFloatToDouble(memview(Bytes{1, 2, 3}), &v), "");
}

TEST(ZXFloat, Encode) {
  struct Case {
    double value;
    Bytes bytes;
  } cases[] = {
      {1, {129, 0, 0, 0, 0}},
      {10, {132, 32, 0, 0, 0}},
      {16514, {143, 1, 4, 0, 0}},
      {0.5, {128, 0, 0, 0, 0}},
      {0.1, {0x7D, 0x4C, 0xCC, 0xCC, 0xCD}},  // rounded up in the last place
      {1.0 / 3.0, {0x7F, 0x2A, 0xAA, 0xAA, 0xAB}},
      {3.14159, {0x82, 0x49, 0x0F, 0xCF, 0x81}},
      {1e38, {0xFF, 0x16, 0x76, 0x99, 0x51}},
      {std::ldexp(1.0, -128), {1, 0, 0, 0, 0}},  // the smallest
      // Just below a power of two the mantissa rounds up into the exponent.
      {std::nextafter(2.0, 0.0), {130, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(DoubleToZXFloat(c.value), c.bytes) << c.value;

  for (double bad : {0.0, -1.0, std::ldexp(1.0, -129), std::ldexp(1.0, 127), std::nan(""),
                     std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(DoubleToZXFloat(bad).empty()) << bad;
  }
  // 2^-129 would need exponent byte 0, which reads back as the integer form.
  for (double v : {1.0, 2.5, 1e-30, 123456.789, 1.5e38}) {
    const Bytes b = DoubleToZXFloat(v);
    double back = 0;
    ZXFloatToDouble(memview(b), &back);
    EXPECT_NEAR(back, v, v * 1e-9) << v;
  }
}

TEST(ZXFloat, StoredForms) {
  EXPECT_EQ(SpectrumNumberBytes(0), (Bytes{0, 0, 0, 0, 0}));
  EXPECT_EQ(SpectrumNumberBytes(65535), (Bytes{0, 0, 255, 255, 0}));
  EXPECT_EQ(SpectrumNumberBytes(65536), (Bytes{0x91, 0, 0, 0, 0}));
  EXPECT_EQ(SpectrumNumberBytes(1.5), (Bytes{0x81, 0x40, 0, 0, 0}));
  EXPECT_TRUE(SpectrumNumberBytes(1e39).empty());
  EXPECT_EQ(ZX81NumberBytes(0), (Bytes{0, 0, 0, 0, 0}));
  EXPECT_EQ(ZX81NumberBytes(16514), (Bytes{143, 1, 4, 0, 0}));
}

TEST(ZXFloat, Int16) {
  const Bytes b{0xFF, 0xFF, 0x34, 0x12, 7};
  memview v(b);
  EXPECT_EQ(ZXInt16ToText(v), "-1");
  EXPECT_EQ(ZXInt16ToText(v), "4660");
  EXPECT_EQ(v.size, 1u);
  EXPECT_EQ(ZXInt16ToText(v), "");
  EXPECT_EQ(v.size, 1u);
}

// The bracketed text of a hidden number: area is one line's content, the
// literal then the prefix and five bytes.
// onlyWhenDifferent: the comparison with the literal is on.
std::string Hidden(const Bytes& literal, uint8_t prefix, const Bytes& five, bool onlyWhenDifferent, bool zx81 = false) {
  Bytes area = literal;
  area.push_back(prefix);
  area.insert(area.end(), five.begin(), five.end());
  const size_t offset = literal.size() + 1;
  return zx81 ? ZX81FloatToText(memview(area), 0, offset, onlyWhenDifferent)
              : ZXFloatToText(memview(area), 0, offset, onlyWhenDifferent);
}

TEST(ZXFloat, HiddenNumberText) {
  using basictest::Text;
  const Bytes one{0, 0, 1, 0, 0}, two{0, 0, 2, 0, 0}, five{0, 0, 5, 0, 0}, six{0, 0, 6, 0, 0};
  const Bytes pointOne = DoubleToZXFloat(0.1);
  EXPECT_EQ(Hidden(Text("1"), 14, one, true), "");
  EXPECT_EQ(Hidden(Text("1"), 14, two, true), "[2]");
  EXPECT_EQ(Hidden(Text("0.1"), 14, pointOne, true), "") << "the tolerance absorbs the rounding";
  EXPECT_EQ(Hidden(Bytes{196, ' ', '1', '0', '1'}, 14, five, true), "");
  EXPECT_EQ(Hidden(Bytes{196, '1', '0', '1'}, 14, six, true), "[6]");
  EXPECT_EQ(Hidden(Text("101"), 14, five, true), "[5]") << "without BIN the run is decimal";
  EXPECT_EQ(Hidden(Text("1e3"), 14, Bytes{0, 0, 0xE8, 3, 0}, true), "") << "the exponent is part of the literal";
  EXPECT_EQ(Hidden(Text("2.5E-1"), 14, DoubleToZXFloat(0.25), true), "");
  EXPECT_EQ(Hidden(Text("5-3"), 14, Bytes{0, 0, 3, 0, 0}, true), "") << "a minus sign is no part of it";
  EXPECT_EQ(Hidden(Text("a"), 14, one, true), "[1]") << "no literal at all";
  // ZX81: the literal is read through the ZX81 set and compared exactly.
  EXPECT_EQ(Hidden(Bytes{28, 27, 29}, 126, pointOne, true, true), "[0.100000]");
  EXPECT_EQ(Hidden(Bytes{29, 28}, 126, DoubleToZXFloat(10), true, true), "");
  // Without the comparison the number is always shown.
  EXPECT_EQ(Hidden(Text("1"), 14, one, false), "[1]");
  // Too few bytes after the prefix.
  const Bytes area{'1', 14, 0, 0};
  EXPECT_EQ(ZXFloatToText(memview(area), 0, 2, false), "[Not Enough FP Data]");
  EXPECT_EQ(ZX81FloatToText(memview(area), 0, 5, false), "[Not Enough FP Data]");
}

}  // namespace
