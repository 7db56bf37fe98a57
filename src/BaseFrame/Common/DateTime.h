#pragma once
// A calendar date and time in 100 ns ticks from 0001-01-01 00:00:00, with a kind (UTC, local or unspecified).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Tarvik {

enum class DateTimeKind : int { Unspecified = 0, Utc = 1, Local = 2 };

// A signed duration in ticks.
struct TimeSpan {
    int64_t ticks = 0;
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerDay = TicksPerSecond * 86400;
    static TimeSpan FromSeconds(double seconds);
    double TotalSeconds() const { return static_cast<double>(ticks) / TicksPerSecond; }
    double TotalDays() const { return static_cast<double>(ticks) / TicksPerDay; }
    // Whole days, truncated toward zero.
    int Days() const { return static_cast<int>(ticks / TicksPerDay); }
    constexpr auto operator<=>(const TimeSpan&) const = default;
};

class DateTime {
public:
    static constexpr int64_t TicksPerSecond = TimeSpan::TicksPerSecond;
    static constexpr int64_t TicksPerDay = TimeSpan::TicksPerDay;
    static constexpr int64_t UnixEpochTicks = 621355968000000000LL;
    static constexpr int64_t MaxTicks = 3155378975999999999LL;  // 9999-12-31 23:59:59.9999999

    // The minimum date, 0001-01-01 00:00:00.
    constexpr DateTime() = default;
    // Throws std::out_of_range for a field outside the calendar.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);
    // Throws std::out_of_range outside the representable range.
    explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);

    static bool IsValid(int year, int month, int day, int hour, int minute, int second);
    static int DaysInMonth(int year, int month);
    static DateTime MinValue() { return DateTime(); }

    // The system clock (replaceable for tests).
    static DateTime UtcNow();
    static DateTime Now();
    // Local time of a UTC instant through the system zone (the offset valid at that instant).
    static DateTime LocalFromUnixSeconds(double seconds);
    // Replaces the clock behind UtcNow/Now with one returning Unix microseconds; an empty function restores it.
    static void SetClockForTests(std::function<int64_t()> unixMicros);

    int64_t Ticks() const { return mTicks; }
    DateTimeKind Kind() const { return mKind; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>((mTicks / (TicksPerSecond * 3600)) % 24); }
    int Minute() const { return static_cast<int>((mTicks / (TicksPerSecond * 60)) % 60); }
    int Second() const { return static_cast<int>((mTicks / TicksPerSecond) % 60); }
    int Millisecond() const { return static_cast<int>((mTicks / 10000) % 1000); }
    // 0 = Sunday.
    int DayOfWeek() const { return static_cast<int>((mTicks / TicksPerDay + 1) % 7); }
    DateTime Date() const { return DateTime(mTicks - mTicks % TicksPerDay, mKind); }

    // Throws std::out_of_range when the result leaves the calendar.
    DateTime AddSeconds(double seconds) const;
    DateTime AddTicks(int64_t ticks) const;
    TimeSpan operator-(const DateTime& o) const { return TimeSpan{mTicks - o.mTicks}; }
    // Compares the ticks only, as the kind is a label.
    bool operator==(const DateTime& o) const { return mTicks == o.mTicks; }
    auto operator<=>(const DateTime& o) const { return mTicks <=> o.mTicks; }

    // Custom pattern: y M d H h m s f t forms, ':' '/' and other characters as themselves, quoted and
    // backslash literals. Throws std::invalid_argument for a pattern it cannot format.
    std::string ToString(std::string_view pattern) const;

private:
    void Civil(int& y, int& m, int& d) const;
    int64_t mTicks = 0;
    DateTimeKind mKind = DateTimeKind::Unspecified;
};

}  // namespace Tarvik
