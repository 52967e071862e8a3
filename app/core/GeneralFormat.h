// Numbers as the brush window's caption shows them.
#pragma once

#include <string>

namespace velmora {

// The shortest text of value rounded to `digits` significant digits: fixed
// notation while the integer part has at most `digits` digits and the value is
// at least 0.00001 ("75", "1.5", "0.01"), otherwise a mantissa and a decimal
// exponent without leading zeros ("7.45E-9", "1.23E4"). Trailing zeros and a
// bare decimal point are dropped.
std::string FormatGeneral(double value, int digits = 3);

} // namespace velmora
