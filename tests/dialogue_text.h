// The program's own texts, as the tests expect them, and the white-space
// rule that splits words, written independently of the program's.
#pragma once

#include <string>

namespace support {

inline const std::string kShapeQ = "Enter what shape you want to calc: \n";
inline const std::string kAttrQ = "Enter what attribute you want to calc: \n";
inline const std::string kWords = kShapeQ + kAttrQ;
inline const std::string kRadiusQ = "Enter radius of the circle: \n";
inline const std::string kWidthQ = "Enter width of the square: \n";
inline const std::string kCuboidWidthQ = "Enter width of the cuboid: \n";
inline const std::string kCuboidLengthQ = "Enter length of the cuboid: \n";
inline const std::string kCuboidHeightQ = "Enter height of the cuboid: \n";
inline const std::string kCuboidQs =
    kCuboidWidthQ + kCuboidLengthQ + kCuboidHeightQ;

// The six white-space bytes that separate words: blank, \t \n \v \f \r.
constexpr bool is_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

}  // namespace support
