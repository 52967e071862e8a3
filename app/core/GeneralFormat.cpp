/*
 * Turns a double into short text by letting snprintf round it in scientific notation, then laying
 * out the digits again in fixed or exponent form.
 */
#include "app/core/GeneralFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velmora {

std::string FormatGeneral(double value, int digits) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0.0) return "0";
    if (digits < 1) digits = 1;
    if (digits > 17) digits = 17;

    // "d.ddde±x": the rounded significant digits and the decimal exponent.
    char buffer[40];
    // Rounding comes before the choice of notation, so a carry counts: 999.9 at 3 digits becomes
    // 1.00e+03, and exponent 3 is no longer below 3, giving "1E3".
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, std::fabs(value));
    std::string mantissa;
    const char* p = buffer;
    for (; *p != 'e'; ++p)
        if (*p != '.') mantissa += *p;
    const int exponent = std::atoi(p + 1);
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

    std::string text = value < 0 ? "-" : "";
    if (exponent < digits && exponent >= -5) {
        if (exponent < 0) {
            // 0.01 has exponent -2 and mantissa "1": one zero after the point, then the digit.
            text += "0." + std::string(size_t(-exponent - 1), '0') + mantissa;
        } else {
            const size_t whole = size_t(exponent) + 1;
            if (mantissa.size() <= whole) {
                // Puts back zeros stripped from the integer part: 100 arrives as "1" and needs
                // three digits.
                text += mantissa + std::string(whole - mantissa.size(), '0');
            } else {
                text += mantissa.substr(0, whole) + "." + mantissa.substr(whole);
            }
        }
        return text;
    }
    text += mantissa.substr(0, 1);
    if (mantissa.size() > 1) text += "." + mantissa.substr(1);
    return text + "E" + std::to_string(exponent);
}

} // namespace velmora
