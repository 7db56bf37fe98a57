#pragma once
// Time-stamp texts of the date extensions: compact stamp, log-entry stamp, serialized stamp and its parser.
#include <string>
#include <string_view>

#include "BaseFrame/Common/DateTime.h"

namespace Tarvik {

class TimeExtensions {
public:
    // "yyMMddHHmm".
    static std::string ToShortTimeStamp(const DateTime& date);
    // "{0}-{1}-{2}-{3}h{4}m{5}s": year, month, day, hour, minute, second without padding.
    static std::string SafeTimeStamp(const DateTime& date);
    // "{0}-{1}-{2}-{3}-{4}-{5}" of the same six numbers.
    static std::string SerializeDateTime(const DateTime& time);
    // The date of a serialized stamp, or the minimum date for anything else.
    static DateTime DeserializeDateTime(std::string_view time);
};

}  // namespace Tarvik
