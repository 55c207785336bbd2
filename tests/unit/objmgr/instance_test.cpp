/*
 * Pins the byte layout and the refusal rules of instances, instance lists and name lists, which
 * live inside buffers owned by the caller and find their parts by offsets instead of pointers.
 * Instance tests format a buffer, may set the class name and then add properties, and that order
 * is enforced. List tests build most instances through AddToList, which works directly in the
 * list's free space and hands over the result. Several tests read or damage raw header words, so a
 * change of layout has to be carried into the offsets and byte sums used here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "instance.h"

namespace {

// Reads a 32-bit word in host byte order at a byte offset. The copy matters because records are
// packed without padding: the record checked below starts at offset 33, where a plain uint32_t
// load would be misaligned.
uint32_t WordAt(const void* base, uint32_t at)
{
    uint32_t value;
    memcpy(&value, static_cast<const uint8_t*>(base) + at, sizeof value);
    return value;
}

TEST(Instance, HeaderSizeAndRefusedBuffers)
{
    alignas(8) unsigned char buffer[64];
    EXPECT_EQ(ObjMgrInitInstance(buffer, 27), nullptr);
    EXPECT_EQ(ObjMgrInitInstance(nullptr, 64), nullptr);
    // 28 bytes hold the bare header. The instance is valid and reads as having an empty class
    // name, but even the smallest texts need a slot and a record, so the add below fails for lack
    // of room.
    ObjMgrInstance* instance = ObjMgrInitInstance(buffer, 28);
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(ObjMgrInstanceGetClassName(instance), "");
    EXPECT_EQ(ObjMgrInstanceAddProperty(instance, "a", "b"), CIM_BUFFER_TOO_SMALL);
}

TEST(Instance, PropertyNeedsItsTextsPlus22Bytes)
{
    // Header 28, empty class name 1, then "Name"="Kiv": 4 + 3 + 22 bytes.
    alignas(8) unsigned char buffer[128];
    ObjMgrInstance* instance = ObjMgrInitInstance(buffer, sizeof buffer);
    ASSERT_EQ(ObjMgrInstanceAddProperty(instance, "Name", "Kiv"), CIM_OK);
    // The 22 extra bytes are a 4-byte array slot, a 16-byte record and two terminators. Here the
    // slot sits at 29, the record at 33, "Name" at 49 and "Kiv" at 54, which puts the next free
    // byte at 58.
    EXPECT_EQ(WordAt(buffer, 24), 29u + 4 + 3 + 22);   // next free
    EXPECT_EQ(WordAt(buffer, 8), 1u);                  // count
    EXPECT_EQ(WordAt(buffer, 16), OBJMGR_INSTANCE_MAGIC);
    EXPECT_EQ(WordAt(buffer, 20), 128u);               // end
    // Two steps: word 12 of the header gives the offset of the slot array, and the first slot
    // gives the offset of the record. Both count from the start of the buffer.
    uint32_t record = WordAt(buffer, WordAt(buffer, 12));
    EXPECT_EQ(record, 33u);                            // behind one 4-byte slot
    EXPECT_EQ(WordAt(buffer, record), record + 16);    // name right behind the record
    EXPECT_STREQ(reinterpret_cast<char*>(buffer) + WordAt(buffer, record), "Name");
    EXPECT_STREQ(reinterpret_cast<char*>(buffer) + WordAt(buffer, record + 4), "Kiv");
    EXPECT_EQ(WordAt(buffer, record + 8), 0u);
    EXPECT_EQ(WordAt(buffer, record + 12), 0u);
}

TEST(Instance, FillingUpKeepsEarlierPropertiesReadable)
{
    // Room for exactly two properties "pN"="vN" (26 bytes each) and not a third.
    alignas(8) unsigned char buffer[29 + 26 + 26 + 26];
    ObjMgrInstance* instance = ObjMgrInitInstance(buffer, sizeof buffer);
    // Replacing the empty name by "X" moves the next free byte from 29 to 30. Two properties bring
    // it to 82 of 107, so 25 bytes remain and the third property misses its 26 by one.
    ASSERT_EQ(ObjMgrInstanceSetClassName(instance, "X"), CIM_OK);   // costs one more byte
    EXPECT_EQ(ObjMgrInstanceAddProperty(instance, "p1", "v1"), CIM_OK);
    EXPECT_EQ(ObjMgrInstanceAddProperty(instance, "p2", "v2"), CIM_OK);
    // The refused add must leave no trace: the class name, both earlier properties and the count
    // of 2 are checked afterwards.
    EXPECT_EQ(ObjMgrInstanceAddProperty(instance, "p3", "v3"), CIM_BUFFER_TOO_SMALL);
    EXPECT_STREQ(ObjMgrInstanceGetClassName(instance), "X");
    EXPECT_STREQ(ObjMgrInstanceGetPropertyValue(instance, "p1"), "v1");
    EXPECT_STREQ(ObjMgrInstanceGetPropertyValue(instance, "p2"), "v2");
    EXPECT_EQ(ObjMgrInstanceGetPropertyValue(instance, "p3"), nullptr);
    // Property names are compared with case, so "P1" does not find "p1".
    EXPECT_EQ(ObjMgrInstanceGetPropertyValue(instance, "P1"), nullptr);
    EXPECT_EQ(ObjMgrInstanceGetPropertyCount(instance), 2u);
    const char* name = nullptr;
    const char* value = nullptr;
    ASSERT_TRUE(ObjMgrInstanceGetPropertyAt(instance, 1, &name, &value));
    EXPECT_STREQ(name, "p2");
    EXPECT_FALSE(ObjMgrInstanceGetPropertyAt(instance, 2, &name, &value));
}

TEST(Instance, ClassNameRules)
{
    alignas(8) unsigned char buffer[64];
    // 34 bytes are the 28-byte header plus six for the name and its terminator. "ABCDE" fills them
    // exactly, while "ABCDEF" needs 35. The refused calls before it leave the instance usable.
    ObjMgrInstance* instance = ObjMgrInitInstance(buffer, 34);
    EXPECT_EQ(ObjMgrInstanceSetClassName(instance, ""), CIM_INVALID_PARAMETER);
    EXPECT_EQ(ObjMgrInstanceSetClassName(instance, "ABCDEF"), CIM_BUFFER_TOO_SMALL);
    EXPECT_EQ(ObjMgrInstanceSetClassName(instance, "ABCDE"), CIM_OK);
    // Formatting the same buffer again discards the old name and content and takes the new, larger
    // size.
    instance = ObjMgrInitInstance(buffer, sizeof buffer);
    ASSERT_EQ(ObjMgrInstanceAddProperty(instance, "a", "1"), CIM_OK);
    // Setting the name now would overwrite the property.
    EXPECT_EQ(ObjMgrInstanceSetClassName(instance, "C"), CIM_INVALID_PARAMETER);
    EXPECT_STREQ(ObjMgrInstanceGetPropertyValue(instance, "a"), "1");
}

TEST(Instance, DamagedOrMissingInstances)
{
    alignas(8) unsigned char buffer[64] = {};
    // These bytes did not pass through ObjMgrInitInstance, so words 16 and 20 are zero where a
    // formatted instance has its magic and its end. Adding reports a bad parameter, looking up
    // answers null.
    auto* raw = reinterpret_cast<ObjMgrInstance*>(buffer);
    EXPECT_EQ(ObjMgrInstanceAddProperty(raw, "a", "1"), CIM_INVALID_PARAMETER);
    EXPECT_EQ(ObjMgrInstanceGetPropertyValue(raw, "a"), nullptr);
    EXPECT_EQ(ObjMgrInstanceGetPropertyValue(nullptr, "a"), nullptr);
    EXPECT_EQ(ObjMgrInstanceAddProperty(nullptr, "a", "1"), CIM_INVALID_PARAMETER);
}

// Found by fuzz_objpath: an offset array near the top of the 32-bit range
// wrapped the bound check and was read 4 GiB past the buffer.
TEST(Instance, OffsetsThatWrapAreRefused)
{
    alignas(8) unsigned char buffer[64] = {};
    ObjMgrInstance* instance = ObjMgrInitInstance(buffer, sizeof buffer);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(ObjMgrInstanceAddProperty(instance, "a", "1"), CIM_OK);
    // Adding the 4 bytes of one slot to 0xFFFFFFFC gives 0 in 32-bit arithmetic, which would pass
    // a test of the form "offset plus size is not beyond the end". The check has to be written so
    // that the sum cannot wrap.
    instance->properties = 0xFFFFFFFCu;
    const char* name = nullptr;
    const char* value = nullptr;
    EXPECT_FALSE(ObjMgrInstanceGetPropertyAt(instance, 0, &name, &value));
    EXPECT_EQ(ObjMgrInstanceGetPropertyValue(instance, "a"), nullptr);

    alignas(8) unsigned char listBuffer[256] = {};
    ObjMgrInstanceList* list = ObjMgrInitInstanceList(listBuffer, sizeof listBuffer);
    ASSERT_NE(list, nullptr);
    list->count = 1;
    // The list locates its slot array by an offset too, so the same value is tried on its own
    // bound check.
    list->instances = 0xFFFFFFFCu;
    EXPECT_EQ(ObjMgrInstanceListGetAt(list, 0), nullptr);
}

// Found by fuzz_objpath: a damaged count of a billion made every property
// lookup walk a billion slots. Only slots inside the buffer are counted.
TEST(Instance, CountsBeyondTheBufferAreBounded)
{
    alignas(8) unsigned char buffer[64] = {};
    ObjMgrInstance* instance = ObjMgrInitInstance(buffer, sizeof buffer);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(ObjMgrInstanceAddProperty(instance, "a", "1"), CIM_OK);
    instance->count = 0x50505050u;
    // For this buffer the bound is (64 - 28) / 4 = 9 slots, however large the stored count is.
    EXPECT_LE(ObjMgrInstanceGetPropertyCount(instance), (sizeof buffer - sizeof(ObjMgrInstance)) / 4);
    EXPECT_STREQ(ObjMgrInstanceGetPropertyValue(instance, "a"), "1");
    // A name that is absent makes the lookup visit the counted slots to the end. Those behind the
    // first overlay the record and its texts, so their contents are arbitrary offsets that must be
    // rejected one by one.
    EXPECT_EQ(ObjMgrInstanceGetPropertyValue(instance, "b"), nullptr);

    alignas(8) unsigned char listBuffer[256] = {};
    ObjMgrInstanceList* list = ObjMgrInitInstanceList(listBuffer, sizeof listBuffer);
    ASSERT_NE(list, nullptr);
    list->count = 0x50505050u;
    EXPECT_LE(ObjMgrInstanceListGetCount(list), (sizeof listBuffer - sizeof(ObjMgrInstanceList)) / 4);
}

// Builds an instance over the list's free space with the given properties.
CIM_STATUS AddToList(ObjMgrInstanceList* list, const char* className,
                     const std::vector<std::pair<const char*, const char*>>& properties)
{
    uint32_t room = 0;
    // The instance is built in place, so nothing is copied in from another buffer. Until
    // ObjMgrInstanceListAdd accepts it, the list does not count it, and an early return below
    // simply leaves the space to the next caller.
    void* space = ObjMgrInstanceListFreeSpace(list, &room);
    ObjMgrInstance* instance = ObjMgrInitInstance(space, room);
    if (instance == nullptr) {
        return CIM_BUFFER_TOO_SMALL;
    }
    if (CIM_STATUS status = ObjMgrInstanceSetClassName(instance, className); status != CIM_OK) {
        return status;
    }
    for (const auto& [name, value] : properties) {
        if (CIM_STATUS status = ObjMgrInstanceAddProperty(instance, name, value);
            status != CIM_OK) {
            return status;
        }
    }
    return ObjMgrInstanceListAdd(list, instance);
}

TEST(InstanceList, InstancesStayReadableAsTheListGrows)
{
    alignas(8) unsigned char buffer[512];
    EXPECT_EQ(ObjMgrInitInstanceList(buffer, 27), nullptr);
    ObjMgrInstanceList* list = ObjMgrInitInstanceList(buffer, sizeof buffer);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(WordAt(buffer, 8), 512u - 28);   // bytes free
    ASSERT_EQ(AddToList(list, "OEM_QARN_User", {{"UserID", "1"}, {"UserName", "root"}}), CIM_OK);
    ASSERT_EQ(AddToList(list, "OEM_QARN_User", {{"UserID", "2"}}), CIM_OK);
    ASSERT_EQ(AddToList(list, "OEM_QARN_User", {{"UserID", "3"}}), CIM_OK);
    ASSERT_EQ(ObjMgrInstanceListGetCount(list), 3u);
    // The instances are fetched after the last add, so the check does not depend on an instance
    // keeping its address while the list grows.
    for (uint32_t i = 0; i < 3; ++i) {
        const ObjMgrInstance* instance = ObjMgrInstanceListGetAt(list, i);
        ASSERT_NE(instance, nullptr);
        EXPECT_STREQ(ObjMgrInstanceGetClassName(instance), "OEM_QARN_User");
        // Comparing with a std::string compares the characters. EXPECT_EQ on two char pointers
        // would compare addresses.
        EXPECT_EQ(ObjMgrInstanceGetPropertyValue(instance, "UserID"), std::to_string(i + 1));
    }
    EXPECT_STREQ(ObjMgrInstanceGetPropertyValue(ObjMgrInstanceListGetAt(list, 0), "UserName"),
                 "root");
    EXPECT_EQ(ObjMgrInstanceListGetAt(list, 3), nullptr);
    // A listed instance is final.
    auto* first = const_cast<ObjMgrInstance*>(ObjMgrInstanceListGetAt(list, 0));
    // The answer is that of a full instance, although the three instances need just 105, 71 and 71
    // bytes plus their slots out of 512.
    EXPECT_EQ(ObjMgrInstanceAddProperty(first, "x", "y"), CIM_BUFFER_TOO_SMALL);
}

TEST(InstanceList, AddRefusesWhatWouldPassTheEnd)
{
    alignas(8) unsigned char buffer[96];
    ObjMgrInstanceList* list = ObjMgrInitInstanceList(buffer, sizeof buffer);
    // 68 bytes of room: the instance fits, its slot in the array would not.
    uint32_t room = 0;
    void* space = ObjMgrInstanceListFreeSpace(list, &room);
    ObjMgrInstance* instance = ObjMgrInitInstance(space, room);
    ASSERT_EQ(ObjMgrInstanceAddProperty(instance, "abcd", "efghi"), CIM_OK);   // 29+31 = 60
    // 60 of the 68 bytes are used, and this property would need 1 + 0 + 22 = 23 more.
    ASSERT_EQ(ObjMgrInstanceAddProperty(instance, "a", ""), CIM_BUFFER_TOO_SMALL);
    // The instance's 60 bytes and its 4-byte slot make 64, which leaves 4 of the 68. That is less
    // than an instance header, so the AddToList call below already fails at ObjMgrInitInstance.
    EXPECT_EQ(ObjMgrInstanceListAdd(list, instance), CIM_OK);
    EXPECT_EQ(AddToList(list, "C", {}), CIM_BUFFER_TOO_SMALL);
    EXPECT_EQ(ObjMgrInstanceListGetCount(list), 1u);

    alignas(8) unsigned char other[64];
    ObjMgrInstance* elsewhere = ObjMgrInitInstance(other, sizeof other);
    // An instance outside the list's own buffer is refused. It would not fit either, so the status
    // also shows that its place is judged before the room.
    EXPECT_EQ(ObjMgrInstanceListAdd(list, elsewhere), CIM_INVALID_PARAMETER);
    EXPECT_EQ(ObjMgrInstanceListAdd(nullptr, elsewhere), CIM_INVALID_PARAMETER);
}

TEST(NameList, HeaderOfTwentyBytes)
{
    alignas(8) unsigned char buffer[32];
    EXPECT_EQ(ObjMgrInitNameList(buffer, 19), nullptr);
    ObjMgrNameList* list = ObjMgrInitNameList(buffer, 20);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(WordAt(buffer, 0), 0u);
    // The size passed in equals the header size, so words 4 and 12 would read 20 both as a size
    // and as an offset just behind the header. A larger buffer would be needed to tell the two
    // apart.
    EXPECT_EQ(WordAt(buffer, 4), 20u);
    EXPECT_EQ(WordAt(buffer, 8), OBJMGR_NAME_LIST_MAGIC);
    EXPECT_EQ(WordAt(buffer, 12), 20u);
}

}  // namespace
