// Where the C library's strtof and the number grammar part ways on purpose:
// strtof also reads "nan(chars)", which is no part of the grammar. After a
// "nan" followed by "(" the byte counts differ and only NaN-ness is
// compared.
#pragma once

#include <cstddef>
#include <string_view>

namespace support {

inline bool nan_with_payload(std::string_view text, std::size_t consumed) {
  return consumed >= 3 && consumed < text.size() && text[consumed] == '(' &&
         (text[consumed - 1] | 0x20) == 'n';
}

}  // namespace support
