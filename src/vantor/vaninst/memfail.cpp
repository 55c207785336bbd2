// clearmemfailures: lists the occupied memory connectors, or clears failure
// modes of their memory devices, through the data manager (libmiscore) and
// the hardware probe (libhwprobe), both loaded at run time by name.
#include <strings.h>

#include <iterator>
#include <memory>
#include <string>

#include "vaninst.hpp"

namespace {

// Walks from the main chassis through memory arrays and connectors to a memory device, and either
// prints its failure mode or clears the bits of a mask. CmdClearMemFailures turns the parameters
// into a mask and a name list, loads both libraries, links their functions into a MemFailClient
// and asks whether the data manager is ready before it starts ClearMemFailuresWalk. The walk calls
// the libraries only through that client. Blocks returned by the data manager are held in DMBlock
// objects, so an early return or continue frees them too.
constexpr u32 kAllFailures = 0x1F;
// Start value of the walk's status; it reaches the caller only when no connector was listed or
// cleared.
constexpr s32 kNoneHandled = 256;

// Each name that CmdClearMemFailures links must also stand in these lists, since only listed names
// are linked when the library loads.
const astring* const pGSymListMISCORE[] = {"SMILIsDataManagerReady", "SMILFreeGeneric", "SMILDOGetByOffsetUTF8Str",
                                           "SMILGetObjByOID", "SMILListChildOIDByType"};
const astring* const pGSymListHWPROBE[] = {"HIPSetObjMemDevFailModeClear"};

struct FailureType {
    SMEnumNVPair pair;
    const char* help;  // none: not shown
};
// The five single bits add up to kAllFailures: 1 + 2 + 4 + 8 + 16 = 31. A new bit must be added to
// that constant as well, or "all" and the default would leave it out. Rows without help are still
// given to the parameter parser.
const FailureType kFailureTypes[] = {
    {{"invalid", 0}, nullptr},
    {{"default", kAllFailures}, nullptr},
    {{"all", kAllFailures}, "select all failures defined below"},
    {{"sbwe", 0x01}, "single bit warning error rate exceeded"},
    {{"sbfe", 0x02}, "single bit failure error rate exceeded"},
    {{"mbee", 0x04}, "multi bit error encountered"},
    {{"sbel", 0x08}, "single bit error logging disabled"},
    {{"ddvs", 0x10}, "DIMM disabled via spare memory activation"},
};

// Built on the first call and kept static, so the pointer from c_str() in the help record stays
// valid. The failure types come from the table, which keeps the help in step with it.
const std::string& Comments() {
    static const std::string text = [] {
        std::string s =
            "If connectors is not specified, all memory device connectors will be scanned\n"
            "to clear errors (same as specifying \"all\"). Example of connectors is \"DIMM_A\".\n"
            "Failure types (comma-separated):";
        for (const FailureType& t : kFailureTypes)
            if (t.help != nullptr) s += std::string("\n  ") + t.pair.pName + " - " + t.help;
        return s;
    }();
    return text;
}

const VNCmdParamRow kRows[] = {
    {"listonly", SM_VT_BOOLN, "(opt.) list all occupied memory connectors"},
    {"connectors", SM_VT_ASTRING, "(opt.) memory device connector name (default=all)"},
    {"failures", SM_VT_ASTRING, "(opt.) failure type to clear (default=all)"},
};

// Blocks the data manager handed back, freed through it.
struct DMFree {
    // The function comes from a library loaded at run time, so each block carries its own pointer;
    // a block must be gone before that library is unloaded.
    decltype(&SMILFreeGeneric) pfn;
    void operator()(void* p) const {
        if (p != nullptr) pfn(p);
    }
};
using DMBlock = std::unique_ptr<void, DMFree>;

struct DLODestroy {
    void operator()(DynamicLibraryObj* p) const { DynamicLibraryObjDestroy(p); }
};
using DLOPtr = std::unique_ptr<DynamicLibraryObj, DLODestroy>;

// Fn is deduced from the client's field, so the cast takes the type declared in the library's
// header.
template <typename Fn>
void Link(DynamicLibraryObj* dlo, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(DLOGetSymbolHandle(dlo, name));
}

// The OIDs are copied into a vector and the library's list is freed on return, so the nested loops
// of the walk hold no library memory.
std::vector<u32> Children(const vaninst::MemFailClient& c, u32 oid, u16 type) {
    const DMBlock list(c.pfnListChildOIDByType(&oid, type), DMFree{c.pfnFreeGeneric});
    return vaninst::DMOIDList(list.get());
}

// The connector's name, when its object holds the name's offset.
bool ConnectorName(const vaninst::MemFailClient& c, u32 oid, std::string& name) {
    const DMBlock obj(c.pfnGetObjByOID(&oid), DMFree{c.pfnFreeGeneric});
    u32 offset = 0;
    // The value read is not used: the call proves that the object reaches byte 32 (28 + 4), so
    // that the library can follow the offset stored there.
    if (!vaninst::DMObjWord(obj.get(), vaninst::kConnectorNameOffsetAt, &offset)) return false;
    const DMBlock text(c.pfnGetByOffsetUTF8Str(obj.get(), vaninst::kConnectorNameOffsetAt), DMFree{c.pfnFreeGeneric});
    if (text == nullptr) return false;
    // Copied, because text is freed when the function returns.
    name = static_cast<const char*>(text.get());
    return true;
}

// False when the object ends before byte 80 (76 + 4); mode is then not to be used.
bool DeviceFailMode(const vaninst::MemFailClient& c, u32 oid, u32& mode) {
    const DMBlock obj(c.pfnGetObjByOID(&oid), DMFree{c.pfnFreeGeneric});
    return vaninst::DMObjWord(obj.get(), vaninst::kDeviceFailModeAt, &mode);
}

}  // namespace

// Connectors whose name cannot be read or that hold no device are passed over without a message.
// Success therefore means that at least one connector was handled, not that each one was.
s32 vaninst::ClearMemFailuresWalk(VNCmdControl* pCtl, const MemFailClient& c, bool listOnly,
                                  const astring* pConnectors, u32 mask) {
    if (listOnly) VNCmdOutf(pCtl, "List of occupied memory connectors:\n");
    else VNCmdOutf(pCtl, "Clearing failures using mask: %u\n", mask);
    // The list is NUL-separated, so this compares its first name only: "all" followed by other
    // names still selects everything.
    const bool all = pConnectors != nullptr && strcasecmp(pConnectors, "all") == 0;
    s32 status = kNoneHandled;
    for (const u32 array : Children(c, kOIDMainChassis, kTypeMemArray)) {
        for (const u32 connector : Children(c, array, kTypeMemConnector)) {
            std::string name;
            if (!ConnectorName(c, connector, name)) continue;
            // Listing ignores the names: each connector with a readable name goes on to the device
            // step.
            if (!listOnly && !all && !NNSVContainsString(pConnectors, name.c_str(), TRUE)) continue;
            const std::vector<u32> devices = Children(c, connector, kTypeMemDevice);
            if (devices.empty()) continue;
            // The first device stands for the connector; further ones are neither read nor
            // cleared.
            u32 device = devices.front();
            if (listOnly) {
                u32 mode = 0;
                if (!DeviceFailMode(c, device, mode)) continue;
                VNCmdOutf(pCtl, "%s failure mode: %u\n", name.c_str(), mode);
                status = SM_STATUS_SUCCESS;
                continue;
            }
            VNCmdOutf(pCtl, "%s: ", name.c_str());
            const s32 st = c.pfnSetObjMemDevFailModeClear(&device, mask);
            // The first failure ends the walk with the library's status. Connectors cleared before
            // it stay cleared, and later ones are not touched.
            if (st != SM_STATUS_SUCCESS) {
                VNCmdErrf(pCtl, "failed status: %d\n", st);
                return st;
            }
            VNCmdOutf(pCtl, "ok\n");
            status = SM_STATUS_SUCCESS;
        }
    }
    if (status == kNoneHandled) {
        if (listOnly) VNCmdErrf(pCtl, "none found\n");
        else VNCmdErrf(pCtl, "failed to find any memory connector based on the names provided\n");
    }
    return status;
}

s32 CmdClearMemFailures(VNCmdControl* pCtl, s32 n, astring** pp) {
    const VNCmdHelpRecord help = {"Clear memory device failure mode", Comments().c_str(), kRows,
                                  static_cast<u32>(std::size(kRows))};
    if (VNCmdPrintHelpCmdParamList(pCtl, &help)) return SM_STATUS_SUCCESS;
    if (!VNCmdValidateInputParameter(pCtl, n, pp, &help)) return SM_STATUS_BAD_PARAMETER;

    booln listOnlyParam = FALSE;
    if (!vncmdutil::BoolParam(pCtl, n, pp, "listonly", FALSE, &listOnlyParam)) return SM_STATUS_BAD_PARAMETER;
    const bool listOnly = listOnlyParam != 0;
    // The parser takes plain name and value pairs, so they are copied out of the table that also
    // holds the help texts.
    SMEnumNVPair table[std::size(kFailureTypes)];
    for (size_t i = 0; i < std::size(kFailureTypes); ++i) table[i] = kFailureTypes[i].pair;
    u32 mask = kAllFailures;
    const s32 enumStatus =
        SMNVPGetEnums32Value(n, pp, "failures", TRUE, table, static_cast<u32>(std::size(table)), &mask);
    // A missing parameter selects all failures. The mask is set again so that it does not depend
    // on what the call left in it.
    if (enumStatus == SM_STATUS_NOT_FOUND) {
        mask = kAllFailures;
    } else if (enumStatus != SM_STATUS_SUCCESS) {
        VNCmdControlAddErrorMssgf(pCtl, "invalid parameter: %s", "failures");
        return SM_STATUS_BAD_PARAMETER;
    }
    const astring* connectors = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "connectors", TRUE);
    u32 count = 0;
    // A missing parameter becomes "all", which the walk recognises as the first name. The list
    // must live until the walk returns.
    const std::unique_ptr<astring, void (*)(astring*)> list(SMUTF8CSVToUTF8List(connectors != nullptr ? connectors : "all", &count),
                                                            [](astring* p) { SMFreeGeneric(p); });
    if (list == nullptr) return SM_STATUS_NO_MEMORY;

    // Both libraries are unloaded when their pointers go out of scope, so the function pointers in
    // client are usable only inside this function.
    const DLOPtr miscore(DynamicLibraryObjCreate("libmiscore.so", pGSymListMISCORE,
                                                 static_cast<u32>(std::size(pGSymListMISCORE))));
    if (miscore == nullptr) {
        VNCmdErrf(pCtl, "failed to load libmiscore.so\n");
        return VNCMD_STATUS_FAILURE;
    }
    const DLOPtr hwprobe(DynamicLibraryObjCreate("libhwprobe.so", pGSymListHWPROBE,
                                                 static_cast<u32>(std::size(pGSymListHWPROBE))));
    if (hwprobe == nullptr) {
        VNCmdErrf(pCtl, "failed to load libhwprobe.so\n");
        return VNCMD_STATUS_FAILURE;
    }
    vaninst::MemFailClient client{};
    Link(miscore.get(), "SMILIsDataManagerReady", client.pfnIsDataManagerReady);
    Link(miscore.get(), "SMILFreeGeneric", client.pfnFreeGeneric);
    Link(miscore.get(), "SMILDOGetByOffsetUTF8Str", client.pfnGetByOffsetUTF8Str);
    Link(miscore.get(), "SMILGetObjByOID", client.pfnGetObjByOID);
    Link(miscore.get(), "SMILListChildOIDByType", client.pfnListChildOIDByType);
    Link(hwprobe.get(), "HIPSetObjMemDevFailModeClear", client.pfnSetObjMemDevFailModeClear);

    if (client.pfnIsDataManagerReady() == 0) {
        VNCmdErrf(pCtl, "failed to connect to Data Manager, try later\n");
        return VNCMD_STATUS_FAILURE;
    }
    return vaninst::ClearMemFailuresWalk(pCtl, client, listOnly, list.get(), mask);
}
