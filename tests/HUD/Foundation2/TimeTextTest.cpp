/*
 * Checks the conversions between timestamps, dates, durations and text in DateTime, TimeExtensions
 * and TimeUtil. Results that depend on the machine are made repeatable by two scope guards: one
 * sets the process time zone, the other replaces the clock behind the "now" functions. Both act on
 * global state, so a guard has to live as long as the calls that rely on it. Most tests walk a
 * table of inputs and expected texts, with the edge cases as rows.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

#include "BaseFrame/Common/DateTime.h"
#include "BaseFrame/Common/TimeExtensions.h"
#include "HUD/Common/Utils/TimeUtil.h"
#include "platform/core/Debug.h"

namespace {

using Tarvik::DateTime;
using Tarvik::TimeExtensions;
using Tarvik::TimeUtil;

// Sets TZ for one test and restores it.
class ZoneGuard {
public:
    // The old value is copied, because the pointer from getenv may become invalid once setenv
    // runs. tzset then makes the C library take up the new zone.
    explicit ZoneGuard(const char* tz) {
        if (const char* old = std::getenv("TZ")) mOld = old, mHad = true;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ZoneGuard() {
        if (mHad) ::setenv("TZ", mOld.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string mOld;
    // Tells a TZ that was unset from one that was set to an empty text, so that the destructor
    // restores the right state.
    bool mHad = false;
};

// A fixed UTC clock for one test.
class ClockGuard {
public:
    explicit ClockGuard(int64_t unixMicros) {
        DateTime::SetClockForTests([unixMicros] { return unixMicros; });
    }
    // This clears the clock and does not bring back an earlier one, so these guards must not be
    // nested.
    ~ClockGuard() { DateTime::SetClockForTests({}); }
};

TEST(TimeExtensionsTest, StampTexts) {
    const DateTime t(2026, 3, 4, 5, 6, 7);
    EXPECT_EQ(TimeExtensions::SafeTimeStamp(t), "2026-3-4-5h6m7s");
    EXPECT_EQ(TimeExtensions::SerializeDateTime(t), "2026-3-4-5-6-7");
    // Two digits per field and no seconds: 26 03 04 05 06. The forms above do not pad their
    // numbers.
    EXPECT_EQ(TimeExtensions::ToShortTimeStamp(t), "2603040506");
    EXPECT_EQ(TimeExtensions::DeserializeDateTime("2026-3-4-5-6-7"), t);
    EXPECT_EQ(TimeExtensions::SerializeDateTime(DateTime::MinValue()), "1-1-1-0-0-0");
}

TEST(TimeExtensionsTest, DeserializeFallsBackToMinimum) {
    // There must be exactly six parts, each a number that may have spaces around it or a plus
    // sign. The date must exist as well: 30 February and hour 24 fail, while 29 February passes in
    // the leap year 2024. A year too large for an int gives the minimum instead of an overflow.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"2026-3-4-5-6-7", true},   {" 2026- +3-4 -5-6-7 ", true}, {"2026-13-4-5-6-7", false},
        {"2026-3-4-5-6", false},    {"2026-3-4-5-6-7-8", false},   {"", false},
        {"   ", false},             {"2026-2-30-0-0-0", false},    {"2026-3-4-24-0-0", false},
        {"2026-3-4-5-6-x", false},  {"2026--4-5-6-7", false},      {"99999999999-1-1-0-0-0", false},
        {"2024-2-29-23-59-59", true},
    };
    for (const Case& c : cases) {
        DateTime d = TimeExtensions::DeserializeDateTime(c.text);
        // The minimum date doubles as the failure result, so a valid text for that very date could
        // not be told from a bad one.
        EXPECT_EQ(d != DateTime::MinValue(), c.valid) << '"' << c.text << '"';
    }
}

TEST(DateTimeTest, PatternFormats) {
    // An afternoon hour shows the difference between HH (15) and hh (03).
    const DateTime t(2026, 3, 4, 15, 6, 7);
    // Quotes and a backslash mark literal text, and % lets a single letter stand as a pattern of
    // its own. The number of letters sets the padding, so yyyyy turns 2026 into 02026.
    struct Case {
        const char* pattern;
        const char* text;
    } cases[] = {
        {TimeUtil::LongDateFormat, "2026/03/04 - 15:06:07"},
        {TimeUtil::ShortDateFormat, "03/04 - 15:06"},
        {TimeUtil::DateFormat, "2026/03/04"},
        {TimeUtil::LongTimeFormat, "15:06:07"},
        {TimeUtil::ShortTimeFormat, "15:06"},
        {"yy M d H m s", "26 3 4 15 6 7"},
        {"hh:mm tt", "03:06 PM"},
        {"ddd dddd MMM MMMM", "Wed Wednesday Mar March"},
        {"'at' HH\\h", "at 15h"},
        {"%d", "4"},
        {"yyyyy", "02026"},
    };
    for (const Case& c : cases) EXPECT_EQ(t.ToString(c.pattern), c.text) << c.pattern;
    for (const char* bad : {"'unterminated", "x\\", "%", "q", "ffffffff"})
        EXPECT_THROW((void)t.ToString(bad), std::invalid_argument) << bad;
}

TEST(TimeUtilTest, DurationTexts) {
    // A started day counts as a full one: 86401 s gives 2, while exactly 86400 s gives 1. Negative
    // input gives 0.
    struct DayCase {
        float seconds;
        int days;
    } days[] = {{0, 0}, {86399, 0}, {86400, 1}, {86401, 2}, {172800, 2}, {-5, 0}};
    for (const DayCase& c : days) EXPECT_EQ(TimeUtil::Seconds2Day(c.seconds), c.days) << c.seconds;

    EXPECT_EQ(TimeUtil::Seconds2Hour(3725), 1);
    // Whole days are left out: 93600 s is 26 h, which leaves 2.
    EXPECT_EQ(TimeUtil::Seconds2Hour(86400 + 7200), 2);

    // The largest unit is not wrapped, so 360000 s shows as 100 hours or 6000 minutes. Negative
    // input is shown as zero, and the separator may be empty or longer than one character.
    struct TextCase {
        int seconds;
        const char* sep;
        const char* hms;
        const char* mmss;
    } texts[] = {
        {3725, ":", "01:02:05", "62:05"},   {360000, ":", "100:00:00", "6000:00"}, {0, "-", "00-00-00", "00-00"},
        {-10, ":", "00:00:00", "00:00"},    {59, "", "000059", "0059"},            {600, " : ", "00 : 10 : 00", "10 : 00"},
    };
    for (const TextCase& c : texts) {
        EXPECT_EQ(TimeUtil::TimeFormatForSeconds(c.seconds, c.sep), c.hms) << c.seconds;
        EXPECT_EQ(TimeUtil::Seconds2MMSS(c.seconds, c.sep), c.mmss) << c.seconds;
    }
}

TEST(TimeUtilTest, PastSpan) {
    Engine::LogCapture capture;
    // An end before the start gives a zero span silently; only a negative stamp is also logged as
    // an error.
    EXPECT_EQ(TimeUtil::GetPastSpan(10, 5).ticks, 0);
    EXPECT_EQ(capture.Count(Engine::LogType::Error), 0u);
    EXPECT_EQ(TimeUtil::GetPastSpan(-1, 5).ticks, 0);
    EXPECT_TRUE(capture.Contains("negative timp stamp!", Engine::LogType::Error));
    EXPECT_EQ(TimeUtil::GetPastSpan(5, 65).TotalSeconds(), 60.0);
    EXPECT_EQ(TimeUtil::GetPastDays(0, 86399), 0);
    // Only completed days count here, so the 5 extra seconds do not add a day.
    EXPECT_EQ(TimeUtil::GetPastDays(0, 2 * 86400 + 5), 2);
}

// Exact halves go to the even neighbour: 1.5 s and 2.5 s both become 2, and 2498.5 ms becomes
// 2498. One microsecond above the half, 2.500001 s, gives 3. Seconds are rounded from the full
// value, as are milliseconds.
TEST(TimeUtilTest, NowRoundsHalfToEven) {
    struct Case {
        int64_t micros;
        int64_t seconds, millis;
    } cases[] = {{1'500'000, 2, 1500}, {2'500'000, 2, 2500}, {2'500'001, 3, 2500}, {2'499'500, 2, 2500},
                 {2'498'500, 2, 2498}, {1'700'000'000'400'000, 1'700'000'000, 1'700'000'000'400}};
    for (const Case& c : cases) {
        ClockGuard clock(c.micros);
        EXPECT_EQ(TimeUtil::UnixSecondsOfUtcNow(), c.seconds) << c.micros;
        EXPECT_EQ(TimeUtil::UnixMilliSecondsOfUtcNow(), c.millis) << c.micros;
    }
}

TEST(TimeUtilTest, SecondsOfUtcDay) {
    // Ticks are 100 ns long, so dividing the ticks since the Unix epoch by 10 gives the
    // microseconds that the clock expects.
    ClockGuard clock((DateTime(2026, 3, 4, 5, 6, 7).Ticks() - DateTime::UnixEpochTicks) / 10);
    EXPECT_EQ(TimeUtil::GetUtcSecondsForDay(), 5 * 3600 + 6 * 60 + 7);
    EXPECT_EQ(TimeUtil::GetLastUtcSecondsForDay(), 86400 - (5 * 3600 + 6 * 60 + 7));
    EXPECT_EQ(TimeUtil::UtcDateTimeOfUnixStart(), DateTime(1970, 1, 1));
    EXPECT_EQ(TimeUtil::UtcDateTimeOfUnixSeconds(86400.5).ToString("yyyy-MM-dd HH:mm:ss.fff"),
              "1970-01-02 00:00:00.500");
}

TEST(TimeUtilTest, LocalTimeFollowsDaylightSaving) {
    // Egypt's summer time: the offset of the instant, not of the epoch.
    for (const char* tz : {"Africa/Cairo", "EET-2EEST,M4.5.5/0,M10.5.4/24"}) {
        ZoneGuard zone(tz);
        // Both stamps are 12:00 UTC. July is 3 hours ahead and January 2, so one fixed offset
        // could not satisfy both lines. The second zone text spells out its own rules and does not
        // need a zone database entry.
        EXPECT_EQ(TimeUtil::FormatUtcSecondTimestamp(1719835200, "yyyy-MM-dd HH:mm"), "2024-07-01 15:00") << tz;
        EXPECT_EQ(TimeUtil::FormatUtcSecondTimestamp(1704110400, "yyyy-MM-dd HH:mm"), "2024-01-01 14:00") << tz;
        EXPECT_EQ(TimeUtil::LocalDateTimeOfUnixSeconds(0.25).ToString("HH:mm:ss.fff"), "02:00:00.250") << tz;
    }
}

TEST(TimeUtilTest, LocalToday) {
    ZoneGuard zone("EET-2EEST,M4.5.5/0,M10.5.4/24");
    // 2024-07-01 22:30 UTC is already 2024-07-02 locally.
    ClockGuard clock(1719873000LL * 1'000'000);
    // Local time is 01:30 on 2 July. One hour earlier is 00:30 on the same day; three hours
    // earlier is 22:30 on 1 July.
    EXPECT_TRUE(TimeUtil::IsUnixSecondsLocalToday(1719873000 - 3600));
    EXPECT_FALSE(TimeUtil::IsUnixSecondsLocalToday(1719873000 - 3 * 3600));
    EXPECT_TRUE(TimeUtil::IsDateTimeLocalToday(DateTime(2024, 7, 2, 0, 30, 0)));
}

}  // namespace
