#pragma once
// Conversions between Unix seconds and dates on the device clock, day tests, duration and date texts.
#include <cstdint>
#include <string>

#include "BaseFrame/Common/DateTime.h"

namespace Tarvik {

class TimeUtil {
public:
    static constexpr const char* LongDateFormat = "yyyy/MM/dd - HH:mm:ss";
    static constexpr const char* ShortDateFormat = "MM/dd - HH:mm";
    static constexpr const char* DateFormat = "yyyy/MM/dd";
    static constexpr const char* LongTimeFormat = "HH:mm:ss";
    static constexpr const char* ShortTimeFormat = "HH:mm";
    static constexpr int DaySeconds = 86400;
    static constexpr int WeekSeconds = 604800;
    static constexpr int HourSeconds = 3600;

    static bool IsDateTimeLocalToday(const DateTime& dt);
    static bool IsUnixSecondsLocalToday(double num);
    // Local time of the instant, with the zone offset valid at that instant.
    static DateTime LocalDateTimeOfUnixSeconds(double sec);
    static DateTime UtcDateTimeOfUnixSeconds(double sec);
    static int64_t UnixSecondsOfUtcNow();
    static int64_t UnixMilliSecondsOfUtcNow();
    static DateTime UtcDateTimeOfUnixStart();
    static DateTime GetUnixStartTime() { return UtcDateTimeOfUnixStart(); }

    static int Seconds2Day(float seconds);
    static int Seconds2Hour(int seconds);
    static std::string TimeFormatForSeconds(int seconds, const std::string& sep);
    static std::string Seconds2MMSS(int seconds, const std::string& sep);
    // Throws std::invalid_argument for a pattern that cannot be formatted.
    static std::string TimeFormatForDateTime(const DateTime& dt, const std::string& format);
    static std::string FormatUtcSecondTimestamp(int64_t timestamp, const std::string& format);

    static TimeSpan GetPastSpan(int lastSeconds, int curSeconds);
    static int GetPastDays(int lastSeconds, int curSeconds);
    static int GetUtcSecondsForDay();
    static int GetLastUtcSecondsForDay() { return DaySeconds - GetUtcSecondsForDay(); }
};

}  // namespace Tarvik
