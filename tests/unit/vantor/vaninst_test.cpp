// vaninst's pieces called directly, where the e2e tests cannot see: what
// setmasteruserpw leaves in the argument vector, the run-time library
// object, and the memory walk over a data manager of the test's own.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "argline.hpp"
#include "captured.hpp"
#include "proc.hpp"
#include "vaninst.hpp"

namespace {

// ---- setmasteruserpw ----

class MasterPassword : public ::testing::Test {
protected:
    // The state directory is the test's own, so the requests.log read at the end holds just this
    // test's requests.
    void SetUp() override { setenv("KIVSIM_STATE", state_.path().c_str(), 1); }
    void TearDown() override { unsetenv("KIVSIM_STATE"); }

    s32 RunLine(Line& line) { return RunHandler(CmdSetMasterUserPw, line, cap_.out); }

    testsupport::TempDir state_;
    Captured cap_;
};

TEST_F(MasterPassword, PasswordsLeaveTheArgumentVectorOnceCopied) {
    // The encoded flag carries no secret, so its word must survive while both passwords are wiped.
    Line ok({"vaninst", "command=setmasteruserpw", "newpw=0x4e6577", "oldpw=0x4f6c64", "encoded=TRUE"});
    EXPECT_EQ(RunLine(ok), 0);
    EXPECT_TRUE(Wiped(ok.raw(2), "newpw"));
    EXPECT_TRUE(Wiped(ok.raw(3), "oldpw"));
    EXPECT_EQ(ok.raw(4), "encoded=TRUE");

    // Refused words and the help's line are wiped as well.
    Line tooLong({"vaninst", "command=setmasteruserpw", "newpw=" + std::string(300, 'L'), "oldpw=Other1"});
    // 300 characters exceed the maximum of 255. The old password is wiped too, although the new
    // one is what got the line refused.
    EXPECT_EQ(RunLine(tooLong), SM_STATUS_BAD_PARAMETER);
    EXPECT_TRUE(Wiped(tooLong.raw(2), "newpw"));
    EXPECT_TRUE(Wiped(tooLong.raw(3), "oldpw"));
    Line malformed({"vaninst", "command=setmasteruserpw", "NEWPW==Other2", "oldpwx=Other3"});
    // Wiping ignores letter case and matches the start of the name, so mistyped password words are
    // covered as well.
    EXPECT_EQ(RunLine(malformed), SM_STATUS_BAD_PARAMETER);
    EXPECT_TRUE(Wiped(malformed.raw(2), "NEWPW"));
    EXPECT_TRUE(Wiped(malformed.raw(3), "oldpwx"));
    // Asking for help succeeds without a password change, but the password on that line must go
    // all the same.
    Line help({"vaninst", "command=setmasteruserpw", "newpw=Other4", "-?"});
    EXPECT_EQ(RunLine(help), 0);
    EXPECT_TRUE(Wiped(help.raw(2), "newpw"));
    const std::string printed = Captured::Read(cap_.out);
    // Finding the help text shows that the searches below look through real output and don't pass
    // on an empty capture.
    EXPECT_NE(printed.find("newpw=STRING        new password (required); maximum length is 255\n"), std::string::npos);
    EXPECT_EQ(printed.find("LLLL"), std::string::npos);
    EXPECT_EQ(printed.find("Other"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(state_.file("requests.log")).find("Other"), std::string::npos);
}

// ---- DynamicLibraryObj ----

TEST(DynamicLibrary, LinksAllNamesOrNone) {
    const std::string lib = testsupport::LibDir() + "/libmiscore.so";
    const astring* const names[] = {"SMILFreeGeneric", "SMILGetObjByOID"};
    DynamicLibraryObj* dlo = DynamicLibraryObjCreate(lib.c_str(), names, 2);
    ASSERT_NE(dlo, nullptr);
    // RTLD_NOLOAD gives a handle only if the library is already loaded, which shows that creating
    // the object loaded it. The handle holds a reference of its own, dropped by dlclose below.
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    // The lookup ignores letter case and must give the same address as dlsym with the exact name.
    EXPECT_EQ(DLOGetSymbolHandle(dlo, "smilgetobjbyoid"), dlsym(h, "SMILGetObjByOID"));
    EXPECT_EQ(DLOGetSymbolHandle(dlo, "SMILListChildOIDByType"), nullptr) << "not in the list";
    dlclose(h);
    DynamicLibraryObjDestroy(dlo);
    DynamicLibraryObjDestroy(nullptr);

    // The first name exists, but one missing name is enough to make the whole creation fail.
    const astring* const withMissing[] = {"SMILFreeGeneric", "SMILNoSuchCall"};
    EXPECT_EQ(DynamicLibraryObjCreate(lib.c_str(), withMissing, 2), nullptr);
    EXPECT_EQ(DynamicLibraryObjCreate((testsupport::LibDir() + "/libnone.so").c_str(), names, 2), nullptr);
}

// ---- data-manager objects ----

std::vector<u8> Object(u32 size, u32 oid, u16 type) {
    // The buffer has at least 16 bytes so that the header fits, while the size word keeps the
    // value asked for. Object(15, ...) is thus a 16-byte buffer that claims 15.
    std::vector<u8> b(size < 16 ? 16 : size, 0);
    std::memcpy(b.data(), &size, 4);
    std::memcpy(b.data() + 4, &oid, 4);
    std::memcpy(b.data() + 8, &type, 2);
    return b;
}

void Put32(std::vector<u8>& b, size_t at, u32 v) {
    // Grows the buffer with zeros if needed but leaves the object's size word alone, so the
    // claimed size can differ from the real one.
    if (b.size() < at + 4) b.resize(at + 4);
    std::memcpy(b.data() + at, &v, 4);
}

TEST(DMObject, WordsOnlyInsideTheObject) {
    struct Case {
        u32 size;
        u32 offset;
        bool read;
    };
    // A word is readable if it starts at or after the 16-byte header and ends within the size: 28
    // + 4 fits 32 but not 31. Offset 12 lies in the header, and 0xFFFFFFFE + 4 would wrap to 2 in
    // 32 bits and seem to fit.
    const Case cases[] = {
        {32, 28, true},   {31, 28, false}, {80, 76, true},          {79, 76, false},
        {15, 12, false},  {32, 12, false}, {32, 0xFFFFFFFE, false}, {16, 16, false},
    };
    for (const Case& c : cases) {
        std::vector<u8> obj = Object(c.size, 9, 0xC5);
        // The buffer is made longer than the claimed size, so the words at 28 and 76 exist in
        // memory and a refusal can come only from the size word.
        obj.resize(std::max<size_t>(obj.size(), 96));
        Put32(obj, 76, 0x1234);
        Put32(obj, 28, 0x5678);
        u32 v = 0;
        EXPECT_EQ(vaninst::DMObjWord(obj.data(), c.offset, &v), c.read) << c.size << " " << c.offset;
    }
    std::vector<u8> list;
    // A list is a count followed by that many OIDs.
    Put32(list, 0, 2);
    Put32(list, 4, 7);
    Put32(list, 8, 8);
    EXPECT_EQ(vaninst::DMOIDList(list.data()), (std::vector<u32>{7, 8}));
    // The buffer still holds two OIDs, so the count has to be refused before the entries are read.
    Put32(list, 0, vaninst::kMaxOIDListCount + 1);
    EXPECT_TRUE(vaninst::DMOIDList(list.data()).empty());
    EXPECT_TRUE(vaninst::DMOIDList(nullptr).empty());
}

// A data manager of the test's own: objects by OID, children lists, and a
// count of the blocks it hands out and gets back.
struct FakeDM {
    std::map<u32, std::vector<u8>> objects;
    std::map<std::pair<u32, u16>, std::vector<u32>> children;
    std::map<u32, s32> clearStatus;
    // OID and mask of each clear call, in call order.
    std::vector<std::pair<u32, u32>> cleared;
    int outstanding = 0;
};
// The client's callbacks are plain functions with no context argument, so they find the fake here.
// It must be set before a walk starts.
FakeDM* gDM = nullptr;

void* Hand(const void* data, size_t len) {
    // Every block given out is a fresh copy owned by the receiver, which has to return it through
    // Free to bring the count back to zero.
    ++gDM->outstanding;
    void* p = std::malloc(len);
    std::memcpy(p, data, len);
    return p;
}
booln Ready() { return TRUE; }
void Free(void* p) {
    --gDM->outstanding;
    std::free(p);
}
astring* GetStr(const void* pObj, u32 offset) {
    const auto* o = static_cast<const char*>(pObj);
    u32 at;
    // The word at offset is itself an offset from the start of the object. With 32 stored at 28,
    // the string is read from byte 32.
    std::memcpy(&at, o + offset, 4);
    return static_cast<astring*>(Hand(o + at, std::strlen(o + at) + 1));
}
void* GetObj(const u32* pOID) {
    const auto it = gDM->objects.find(*pOID);
    return it == gDM->objects.end() ? nullptr : Hand(it->second.data(), it->second.size());
}
void* List(const u32* pOID, u16 type) {
    const auto it = gDM->children.find({*pOID, type});
    if (it == gDM->children.end()) return nullptr;
    // The count goes first, so one child 11 becomes the words 1 and 11.
    std::vector<u32> l{static_cast<u32>(it->second.size())};
    l.insert(l.end(), it->second.begin(), it->second.end());
    return Hand(l.data(), l.size() * 4);
}
s32 Clear(const u32* pOID, u32 mask) {
    // Recorded before the status is chosen, so a refused call shows up in cleared too.
    gDM->cleared.emplace_back(*pOID, mask);
    return gDM->clearStatus.count(*pOID) ? gDM->clearStatus[*pOID] : 0;
}

class MemWalk : public ::testing::Test {
protected:
    void SetUp() override { gDM = &dm_; }
    void TearDown() override {
        // Checked after each walk test, so blocks taken on failing and skipping paths count as
        // well.
        EXPECT_EQ(dm_.outstanding, 0) << "every block goes back to the data manager";
        gDM = nullptr;
    }
    // A connector (of size bytes, its name at 32) with one device.
    void AddDimm(u32 connector, const std::string& name, u32 mode, u32 connectorSize = 0, u32 deviceSize = 80) {
        // The size isn't known yet, so 0 stands in until the name is added. Writing at 28 grows
        // the object to 32 bytes, which puts the name at 32; DIMM_A then gives 32 + 6 + 1 = 39.
        std::vector<u8> c = Object(0, connector, 0xC5);
        Put32(c, 28, 32);
        c.insert(c.end(), name.begin(), name.end());
        c.push_back(0);
        // A given size replaces only the claimed one; the name's bytes stay in the buffer.
        const u32 size = connectorSize != 0 ? connectorSize : static_cast<u32>(c.size());
        std::memcpy(c.data(), &size, 4);
        dm_.objects[connector] = c;
        // The device's OID is the connector's plus one. At the default size of 80 the failure mode
        // at 76 is the last word; at 79 it is cut by one byte.
        std::vector<u8> d = Object(deviceSize, connector + 1, 0xE1);
        Put32(d, 76, mode);
        dm_.objects[connector + 1] = d;
        dm_.children[{3, 0xC5}].push_back(connector);
        dm_.children[{connector, 0xE1}] = {connector + 1};
    }
    // Names is a run of NUL-ended strings closed by an empty one; the literal's own NUL supplies
    // that end.
    s32 Walk(bool listOnly, const char* names, u32 mask = 0x1F) {
        VNCmdControl ctl{};
        ctl.pOutStream = cap_.out;
        ctl.pErrStream = cap_.err;
        const vaninst::MemFailClient client{Ready, Free, GetStr, GetObj, List, Clear};
        return vaninst::ClearMemFailuresWalk(&ctl, client, listOnly, names, mask);
    }

    FakeDM dm_;
    Captured cap_;
};

TEST_F(MemWalk, SelectsByNameAndStopsAtTheFirstRefusal) {
    // The walk begins at OID 2, and this gives it one memory array, OID 3, under which AddDimm
    // hangs the connectors.
    dm_.children[{2, 0xE0}] = {3};
    AddDimm(10, "DIMM_A", 1);
    AddDimm(20, "DIMM_B", 2);
    AddDimm(30, "DIMM_C", 4);
    // Names match in any letter case, and the devices are cleared in connector order, not in the
    // order named. Mask 0x11 is printed as decimal 17.
    EXPECT_EQ(Walk(false, "dimm_c\0DIMM_A\0", 0x11), 0);
    EXPECT_EQ(dm_.cleared, (std::vector<std::pair<u32, u32>>{{11, 0x11}, {31, 0x11}}));
    EXPECT_EQ(Captured::Read(cap_.out), "Clearing failures using mask: 17\nDIMM_A: ok\nDIMM_C: ok\n");

    dm_.cleared.clear();
    // 0x10F is the 271 in the message. DIMM_B's device refuses, so 31 is not tried.
    dm_.clearStatus[21] = 0x10F;
    EXPECT_EQ(Walk(false, "ALL\0"), 0x10F);
    EXPECT_EQ(dm_.cleared, (std::vector<std::pair<u32, u32>>{{11, 0x1F}, {21, 0x1F}}));
    EXPECT_EQ(Captured::Read(cap_.err), "failed status: 271\n");
}

TEST_F(MemWalk, SkipsObjectsTooShortForTheirWords) {
    dm_.children[{2, 0xE0}] = {3};
    AddDimm(10, "DIMM_A", 7, 31);       // its name offset word is cut
    AddDimm(20, "DIMM_B", 8, 0, 79);    // its device's failure mode is cut
    AddDimm(30, "DIMM_C", 9);
    // The short objects are left out without an error, and the walk still succeeds with the one
    // that remains.
    EXPECT_EQ(Walk(true, "all\0"), 0);
    EXPECT_EQ(Captured::Read(cap_.out), "List of occupied memory connectors:\nDIMM_C failure mode: 9\n");
}

TEST_F(MemWalk, NoneHandled) {
    // No memory array; then an array whose connector list is too long.
    EXPECT_EQ(Walk(true, "all\0"), 256);
    dm_.children[{2, 0xE0}] = {3};
    // One entry over the limit makes the list count as empty, so this walk ends with the same 256
    // as the one without an array, but with another message.
    dm_.children[{3, 0xC5}] = std::vector<u32>(vaninst::kMaxOIDListCount + 1, 10);
    EXPECT_EQ(Walk(false, "all\0"), 256);
    EXPECT_EQ(Captured::Read(cap_.err),
              "none found\nfailed to find any memory connector based on the names provided\n");
}

}  // namespace
