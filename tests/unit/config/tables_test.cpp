// The group and mapping tables, their lookups and the slot operations.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config_fixture.h"

namespace {

using configtest::ConfigTest;

// The two loops check both directions: a row's group must be in the group table, and a listed
// group must have at least one row.
TEST(ConfigTables, EveryGroupHasItsRowsTogetherAndIndexedRowsAreConsistent)
{
    std::set<std::string> seen;
    const char* last = nullptr;
    for (const KorvexConfigMappingEntry* row = korvexConfigMappingTable; row->group != nullptr; ++row) {
        ASSERT_NE(KorvexConfigFindGroup(row->group), nullptr) << row->group;
        // A name is inserted when it differs from the row before. For rows of groups A, A, B, A
        // the fourth row inserts A a second time, which fails and shows that the group is split.
        if (last == nullptr || strcmp(last, row->group) != 0) {
            EXPECT_TRUE(seen.insert(row->group).second) << row->group << " is split";
            last = row->group;
        }
    }
    int groups = 0;
    for (const KorvexConfigGroupEntry* g = korvexConfigGroupTable; g->group != nullptr; ++g, ++groups) {
        EXPECT_TRUE(seen.count(g->group)) << g->group;
        EXPECT_LT(strlen(g->group), 64u);
        // A group with a key property is one of numbered entries, so it needs a highest index
        // other than 0.
        if (g->keyProperty != nullptr) {
            EXPECT_STREQ(g->keyProperty, g->indexProperty);
            EXPECT_NE(g->maxIndex, 0);
            // The index object is found by its property, as the loader does.
            EXPECT_NE(KorvexObjTableGetObjectNameFromPropertyName(g->group, g->keyProperty), nullptr) << g->group;
        }
    }
    // Fixed on purpose: adding or removing a group means changing this number too.
    EXPECT_EQ(groups, 34);
}

TEST(ConfigTables, LookupsIgnoreCaseExceptTheExactOnes)
{
    EXPECT_STREQ(KorvexGetConfigGetClassName("cfglannetworking", "cfgnicipaddress"), "OEM_QARN_NIC");
    EXPECT_STREQ(KorvexGetConfigGetClassName("CFGLANNETWORKING", "CFGNICIPADDRESS"), "OEM_QARN_NIC");
    EXPECT_STREQ(KorvexGetConfigGetPropertyName("cfgLanNetworking", "cfgDNSServer1"), "Server1");
    // This lookup is one of the exact ones, so the lower-case name finds nothing.
    EXPECT_EQ(KorvexObjTableGetClassNameFromGroupName("cfglannetworking"), nullptr);
    EXPECT_STREQ(KorvexObjTableGetClassNameFromGroupName("cfgKivTuning"), "OEM_QARN_Korvex");
    // An unknown group gives 0xFFFF here but 0 for the highest index below, so the two lookups
    // signal failure differently.
    EXPECT_EQ(KorvexGetGroupSupportMask("cfgNoSuchGroup"), 0xFFFF);
    EXPECT_EQ(KorvexGetGroupSupportMask("cfglogging"), 0x8003);
    EXPECT_EQ(KorvexGetConfigGetSupportMask("cfgKivVirtual", "cfgVirMediaKeyEnable"), 0x1000);
    EXPECT_EQ(KorvexObjTableGetMaxGroupIndex("CFGUSERADMIN"), 16);
    EXPECT_EQ(KorvexObjTableGetMaxGroupIndex("cfgNoSuchGroup"), 0);
    EXPECT_STREQ(KorvexGetConfigGetEmptyValue("cfgIpmiPet"), "0.0.0.0");
    EXPECT_STREQ(KorvexGetConfigGetPropertyName("cfgRemoteHosts", "cfgRhostsSyslogServer1"), "Server 1");
}

// The results fit a mask whose bit number is the Kiv type: type 1 needs 0x2, which 0xFFF and
// 0x8003 contain and 0x1 does not, and type 0 needs 0x1.
TEST_F(ConfigTest, SupportTestsFollowTheKivType)
{
    objects.kivType = 1;
    EXPECT_TRUE(KorvexConfigGroupSupported(&context, 0xFFF));
    EXPECT_TRUE(KorvexConfigGroupSupported(&context, 0x8003));
    EXPECT_FALSE(KorvexConfigGroupSupported(&context, 0x1));
    objects.kivType = 0;
    EXPECT_TRUE(KorvexConfigGroupSupported(&context, 0x1));
    EXPECT_FALSE(KorvexConfigGroupSupported(&context, 0x2));
    // With interface 2 the same mask that was just refused for type 0 is supported.
    context.interfaceId = 2;
    EXPECT_TRUE(KorvexConfigGroupSupported(&context, 0x2));
    // Hiding needs both the middleware and the mask's top bit: 0x8003 has 0x8000 set and 0xFFF
    // does not.
    objects.middleware = 1;
    EXPECT_TRUE(KorvexConfigGroupHidden(0x8003));
    EXPECT_FALSE(KorvexConfigGroupHidden(0xFFF));
    objects.middleware = 0;
    EXPECT_FALSE(KorvexConfigGroupHidden(0x8003));
}

TEST_F(ConfigTest, IndexSearchPrefersAMatchOverAFreeSlot)
{
    // Users: slot 1 is never searched; UserID reads as the slot number.
    for (int i = 2; i <= 16; ++i) {
        // Slot 5 holds an empty text and is the one free slot; the others hold their own number.
        Hold("OEM_QARN_User.UserID=" + std::to_string(i), "UserID", i == 5 ? "" : std::to_string(i));
    }
    EXPECT_EQ(KorvexConfigGetIndex(&context, "cfgUserAdmin", "cfgUserAdminIndex", "3"), 3);
    // "1" matches none of the slots searched, so the answer falls back to the free one, as it does
    // for "17".
    EXPECT_EQ(KorvexConfigGetIndex(&context, "cfgUserAdmin", "cfgUserAdminIndex", "1"), 5);   // the free slot
    EXPECT_EQ(KorvexConfigGetIndex(&context, "cfgUserAdmin", "cfgUserAdminIndex", "17"), 5);
    for (const std::string& read : objects.reads) {
        EXPECT_NE(read, "OEM_QARN_User.UserID=1#UserID");
    }
    objects.values["OEM_QARN_User.UserID=5#UserID"] = "5";
    // With neither a match nor a free slot the search answers 65535, which is not a usable index.
    EXPECT_EQ(KorvexConfigGetIndex(&context, "cfgUserAdmin", "cfgUserAdminIndex", "17"), 65535);
    // A failed read counts as an empty text: a free slot.
    objects.readStatus["OEM_QARN_User.UserID=9#UserID"] = CIM_FAILED;
    EXPECT_EQ(KorvexConfigGetIndex(&context, "cfgUserAdmin", "cfgUserAdminIndex", "17"), 9);
    EXPECT_EQ(KorvexConfigGetIndex(&context, "cfgLanNetworking", "cfgNicIpAddress", "1"), 0);
}

TEST_F(ConfigTest, EmptySlotsOfThreeGroupsStayOutOfFiles)
{
    Hold("OEM_QARN_PET.EventIndex=2", "EventIndex", "0.0.0.0");
    Hold("OEM_QARN_PEF.FilterIndex=2", "FilterIndex", "0");
    Hold("OEM_QARN_Alert.AlertID=1", "AlertID", "");
    EXPECT_EQ(KorvexGetConfigIsEmptyGroup(&context, "cfgIpmiPet", 2), 1u);
    EXPECT_EQ(KorvexGetConfigIsEmptyGroup(&context, "cfgEmailAlert", 1), 1u);
    EXPECT_EQ(KorvexGetConfigIsEmptyGroup(&context, "cfgIpmiPef", 2), 0u);   // written whatever it holds
    // Index 0 is answered without touching an object, which the unchanged number of reads proves.
    size_t reads = objects.reads.size();
    EXPECT_EQ(KorvexGetConfigIsEmptyGroup(&context, "cfgIpmiPet", 0), 0u);
    EXPECT_EQ(objects.reads.size(), reads);
}

}  // namespace
