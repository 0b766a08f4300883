#pragma once
// Character-wise access to UTF-8 texts. The text routines count and address
// characters, not bytes, so a degree sign or a name with an accent is one
// position. A byte that does not start a well-formed sequence is carried as a
// character of its own (in the range U+DC80..U+DCFF) and written back as the
// same byte, so no text is altered by a round trip.
#include <string>
#include <string_view>

namespace vxl {

std::u32string ToCodePoints(std::string_view utf8);
std::string FromCodePoints(std::u32string_view chars);

// Number of characters of a UTF-8 text.
std::size_t CharCount(std::string_view utf8);

}  // namespace vxl
