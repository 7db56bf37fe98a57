#pragma once
// Money texts of the slot games.
#include <string>

namespace Tarvik {

class KolvoTools {
public:
    // iType 0: short form with up to two decimals (1.23K), 2: short form (1K), 1 and 4: digit groups with "," or
    // ".", any other: plain digits. A negative amount gets "-", otherwise bShowPlusFlag gives "+". NaN reads as 0;
    // amounts beyond 64 bits are clamped.
    static std::string GetMonyString(double JQ, int iType, bool bShowPlusFlag);
};

}  // namespace Tarvik
