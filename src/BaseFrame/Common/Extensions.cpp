/*
 * Builds numeric platform and agent ids from the channel and build nation, and makes random number
 * text. GetAgentId reads the nation from AppSettings and extends the id that GetPlatformIdId
 * picks.
 */
#include "BaseFrame/Common/Extensions.h"

#include <chrono>
#include <random>
#include <stdexcept>

#include "BaseFrame/Common/AppSettings.h"

namespace Tarvik {

int Extensions::GetPlatformIdId(EAppChannel channel, EAppNation nation) {
    // The nation matters only for the Official channel; the others have one fixed id.
    switch (channel) {
        case EAppChannel::Google: return 10000;
        case EAppChannel::Official:
            switch (nation) {
                case EAppNation::SA: return 15000;
                case EAppNation::IQ: return 210000;
                case EAppNation::MAR: return 13000;
                case EAppNation::KWT: return 11000;
                case EAppNation::BHR: return 12000;
                case EAppNation::ARE: return 16000;
                case EAppNation::QAT: return 17000;
                case EAppNation::OMN: return 18000;
                default: return 110000;  // EG, US, CN and any other value
            }
        case EAppChannel::Apple: return 120000;
        case EAppChannel::HM: return 130000;
        case EAppChannel::Windows: return 640000;
        default: return 110000;
    }
}

int Extensions::GetAgentId(EAppChannel channel) {
    std::string text = AppSettings::GetBuildNation();
    // Parsed for every channel, so a bad build nation throws even where the nation has no effect.
    auto nation = EnumParse<EAppNation>(text, false);
    if (!nation) throw std::invalid_argument("Requested value '" + text + "' was not found in EAppNation");
    // Official with IQ gives 210000 * 1000 + 4 = 210000004. A platform id above 2147483 would
    // overflow int here.
    return GetPlatformIdId(channel, *nation) * 1000 + (channel == EAppChannel::Official ? 4 : 3);
}

std::string Extensions::GetRandomIntString() {
    // Seeded once, on the first call; later calls advance the same state without a lock.
    static std::mt19937 sRandom(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> dist(0, 999999998);
    // No leading zeros are added, so the text has one to nine digits.
    return std::to_string(dist(sRandom));
}

}  // namespace Tarvik
