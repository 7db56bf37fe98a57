/*
 * Checks two lookups that fall back or fail in different ways: finding static functions by module,
 * type and method name, and choosing a machine address. The first works on a global registry that
 * the test clears before and after use. The second reads a replaceable list of network interfaces
 * and, when that yields no address, keeps a generated id in PlayerPrefs and hands out the same one
 * later.
 */
#include <gtest/gtest.h>

#include <regex>

#include "BaseFrame/Common/BaseUtil.h"
#include "platform/core/Debug.h"
#include "platform/shell/NetworkInterfaces.h"
#include "platform/storage/PlayerPrefs.h"
#include "support/EngineFixture.h"

using namespace Tarvik;

namespace {

// Failures differ by level. An unregistered module or an unknown type throws runtime_error, an
// unknown method gives an empty delegate, and a known method with another signature throws
// invalid_argument. GetHUDType is milder and returns null for an unknown type.
TEST(BaseUtilLookup, ReachesHUDStaticsByName) {
    BaseUtil::ResetModules();
    EXPECT_THROW(BaseUtil::GetAssembly(EAssemblyName::HUD), std::runtime_error);
    EXPECT_THROW((BaseUtil::GetHUDStaticDelegate<std::string(const std::string&)>("EasyLua.EasyLuaGlobal", "SLoadClass")),
                 std::runtime_error);
    EXPECT_EQ(BaseUtil::GetAssembly(EAssemblyName::BaseFrame).name, "TarvikBaseFrame-Runtime");

    BaseUtil::RegisterStatic<std::string(const std::string&)>(
        EAssemblyName::HUD, "EasyLua.EasyLuaGlobal", "SLoadClass",
        [](const std::string& text) { return "class:" + text; });
    auto load = BaseUtil::GetHUDStaticDelegate<std::string(const std::string&)>("EasyLua.EasyLuaGlobal", "SLoadClass");
    ASSERT_TRUE(load);
    EXPECT_EQ(load("Login"), "class:Login");

    EXPECT_FALSE((BaseUtil::GetHUDStaticDelegate<std::string(const std::string&)>("EasyLua.EasyLuaGlobal", "Nope")));
    EXPECT_THROW((BaseUtil::GetHUDStaticDelegate<void()>("No.Such.Type", "SLoadClass")), std::runtime_error);
    EXPECT_THROW((BaseUtil::GetHUDStaticDelegate<int(int)>("EasyLua.EasyLuaGlobal", "SLoadClass")), std::invalid_argument);
    ASSERT_NE(BaseUtil::GetHUDType("EasyLua.EasyLuaGlobal"), nullptr);
    EXPECT_EQ(BaseUtil::GetHUDType("Missing"), nullptr);
    BaseUtil::ResetModules();
}

class MacAddressTest : public TestSupport::EngineFixture {
protected:
    // The provider is global, so leaving it set would feed made-up interfaces to later tests.
    void TearDown() override {
        Engine::NetworkInterfaces::SetProvider(nullptr);
        EngineFixture::TearDown();
    }
    void Interfaces(std::vector<Engine::NetworkInterfaceInfo> list) {
        // The list is captured by value because the provider is called after this function has
        // returned.
        Engine::NetworkInterfaces::SetProvider([list] { return list; });
    }
};

TEST_F(MacAddressTest, FirstUpInterfaceWins) {
    // eth9 has an address but is down, so it is passed over; eth0 is taken and eth1 is not
    // considered. No generated id is stored on this path.
    Interfaces({{"eth9", false, "AABBCCDDEEFF"}, {"eth0", true, "0A1B2C3D4E5F"}, {"eth1", true, "111111111111"}});
    EXPECT_EQ(BaseUtil::GetMacAddress(), "0A1B2C3D4E5F");
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey(BaseUtil::kFakeMacKey));
}

TEST_F(MacAddressTest, LoopbackFirstGetsTheStoredGuid) {
    // The search stops at the first interface that is up, even when its address is empty. Here
    // that is lo, so eth0's address goes unused and a generated id takes its place.
    Interfaces({{"lo", true, ""}, {"eth0", true, "0A1B2C3D4E5F"}});
    Engine::LogCapture log;
    std::string mac = BaseUtil::GetMacAddress();
    EXPECT_TRUE(std::regex_match(mac, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"))) << mac;
    EXPECT_TRUE(log.Contains("WindowsUtil Get Mac Empty, Use Fake MacAddress " + mac));
    EXPECT_EQ(Engine::PlayerPrefs::GetString(BaseUtil::kFakeMacKey), mac);
    Interfaces({});
    EXPECT_EQ(BaseUtil::GetMacAddress(), mac);  // stored once, reused
}

// With no provider set, the machine's real interfaces are used. The generated id covers hosts that
// offer no address, so the result is not empty.
TEST_F(MacAddressTest, SystemListGivesSomething) {
    EXPECT_FALSE(BaseUtil::GetMacAddress().empty());
}

}  // namespace
