// The object tree viewers: listparentoid, listchildoid and oidview.
#include <cstring>
#include <string>
#include <vector>

#include "vantest.hpp"

namespace {

// Returned when the Data Manager is not ready before a command starts its queries. If it goes away
// during a walk, the walk returns VNCMD_STATUS_FAILURE instead.
constexpr s32 kNotReady = 3;
// The result of RecurseGetChildrenByType when its list can't be read; the other walks give
// VNCMD_STATUS_FAILURE for that.
constexpr s32 kNoTypedList = 256;
constexpr u32 kXmlBufSize = 256;
constexpr u32 kDumpLineRoom = 82;
constexpr u16 kTypeRedundancy = 2;
constexpr u32 kRedundancySize = 24;  // header, status, reserved, count, text offset
// The four bytes at 20 hold an offset and end at 24, which is kRedundancySize. An offset below 24
// would point into the fixed part and is taken to mean no text.
constexpr u32 kRedundancyTextAt = 20;
constexpr char kNotReadyText[] = "Failed to connect to Data Manager, try later\n";

// oidview's flags
constexpr u16 kRecurse = 0x2, kGetChildren = 0x4, kObjType = 0x8, kOIDGiven = 0x10, kInstance = 0x20,
              kShowHeader = 0x40, kShowBody = 0x80, kShowParents = 0x100, kXmlBody = 0x200;

// ---- level flags: bit n set while the ancestor line at level n has more siblings ----
using LevelFlags = u64;
LevelFlags LevelFlagsInit() { return 0; }
// Levels of 64 and more leave the flags unchanged, since shifting a 64-bit value that far is
// undefined. Flags 0x1 with level 2 switched on give 0x5.
LevelFlags LevelFlagsLevelOn(LevelFlags f, u32 level) { return level < 64 ? f | (u64{1} << level) : f; }
LevelFlags LevelFlagsLevelOff(LevelFlags f, u32 level) { return level < 64 ? f & ~(u64{1} << level) : f; }
bool LevelFlagsIsOn(LevelFlags f, u32 level) { return level < 64 && (f >> level) & 1; }

// Where a line stands in the drawn tree. levelFlags speaks of the levels above the line, more of
// the line itself; level 0 is the starting object, which is drawn without connectors.
struct TreeNodePosition {
    u32 oid;
    LevelFlags levelFlags;
    u32 level;
    u16 more;
};

// Zeroed and filled by CMDOIDView, then passed by reference through the walk. Its cleanup releases
// pNDX, pDump, pXml and pAttr; pXmlOut is closed separately, after the closing XML tag is written.
struct OIDViewContext {
    VNCmdControl* pCtl;
    NDXFunctionTable* pNDX;
    BinObjDumpIO* pDump;
    SMXGBuf* pXml;
    SMXGBuf* pAttr;
    FILE* pXmlOut;
    SMXGValOpts opts;
    u32 startOID;
    // Counts from 1 among the objects of the wanted type, so 0 matches nothing. It has an effect
    // only together with objtype.
    u32 instance;
    // Counts objects whose header could be read and whose line was printed. The bare parent lines
    // of RecurseGetParentsTree are not counted.
    u32 nodeCount;
    u16 objType;
    u16 flags;
};

// Gives four columns to each level from 1 up to the one above, then four for the node's own
// branch. At level 3 with bit 1 set, bit 2 clear and more at 0, that is a bar column, a blank
// column and the closing branch.
std::string DisplayTreeConnectors(const TreeNodePosition& pos) {
    std::string s;
    if (pos.level == 0) return s;
    for (u32 i = 1; i < pos.level; ++i) s += LevelFlagsIsOn(pos.levelFlags, i) ? "|   " : "    ";
    s += pos.more ? '+' : '`';
    return s + "---";
}

// Builds the position for the list beneath a node at pos.level. That level's bit is cleared and
// set again only if the node has siblings to come: level 2 with more gives bit 2 set and level 3.
TreeNodePosition Child(const TreeNodePosition& pos, u32 oid, bool more) {
    LevelFlags f = LevelFlagsLevelOff(pos.levelFlags, pos.level);
    if (more) f = LevelFlagsLevelOn(f, pos.level);
    return {oid, f, pos.level + 1, static_cast<u16>(more ? 1 : 0)};
}

// The depth limit also ends a walk in which an object turns up again among its own descendants or
// ancestors, which would otherwise recurse without end.
s32 TooDeep(OIDViewContext& c, u32 oid) {
    VNCmdOutf(c.pCtl, "Error! object tree deeper than %u levels at OID(0x%08X)\n", vantest::kMaxTreeLevel, oid);
    return VNCMD_STATUS_FAILURE;
}

// Asks with zero timeout and ping, so the check before each listed object does not wait for the
// Data Manager to come back.
bool Ready() { return VTModIsDataManagerReady(0, 0) != 0; }

// For a status outside the table the result points into other, so the caller must keep other alive
// while using it. Status 2 gives OK, status 9 gives the text 9.
const char* DataObjStatusToUTF8(u8 status, std::string& other) {
    static const char* const kNames[] = {"Other", "Unknown", "OK", "NonCritical", "Critical", "NonRecoverable"};
    if (status < std::size(kNames)) return kNames[status];
    other = std::to_string(status);
    return other.c_str();
}

// The low four bits become digits after a T: 0x5 gives T02. The upper bits are ignored, and the
// leading comma is there because the text is joined straight onto the object flags.
std::string RefreshText(u8 bits) {
    if ((bits & 0xF) == 0) return ", 0";
    std::string s = ", T";
    for (int i = 0; i < 4; ++i)
        if (bits & (1 << i)) s += static_cast<char>('0' + i);
    return s;
}

// Sends one line per call with its newline kept; a last line without a newline goes out as it is.
// The text is passed as an argument, so percent signs in it are not read as formats.
void PrintLines(OIDViewContext& c, const std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        nl = nl == std::string::npos ? text.size() : nl + 1;
        VNCmdOutf(c.pCtl, "%s", text.substr(pos, nl - pos).c_str());
        pos = nl;
    }
}

void HexDump(OIDViewContext& c, const void* data, u32 len) { PrintLines(c, vantest::HexDumpText(data, len, kDumpLineRoom)); }

const char* SDOTypeName(u8 attr) {
    static const char* const kNames[] = {"Unknown", "booln", "s8",  "s16",     "s32",     "s64",      "u8",
                                         "u16",     "u32",   "u64", "astring", "ustring", "SDOBinary"};
    // The low four bits are the type, an index into the names: 0x2A gives 10, astring. Values 13
    // to 15 have no name and show as Unknown.
    const u8 t = attr & 0xF;
    return t < std::size(kNames) ? kNames[t] : "Unknown";
}

s32 DisplaySDOBinaryObj(OIDViewContext& c, const void* bin, u32 size, u32 depth);

// Prints a field's heading, then its value as a nested object or a hex dump. For attr 0x5C the
// heading shows fmt=1, prv=0, arr=1 and type SDOBinary.
s32 DisplaySDOBinaryObjEntry(OIDViewContext& c, u16 fid, u8 attr, const std::vector<unsigned char>& value,
                             u32 depth) {
    VNCmdOutf(c.pCtl, "  (fid=%u, size=%u, fmt=%u, prv=%u, arr=%u, type=%s)\n", fid, static_cast<u32>(value.size()),
              (attr >> 6) & 3u, (attr >> 5) & 1u, (attr >> 4) & 1u, SDOTypeName(attr));
    if ((attr & 0xF) == 12) {
        // The size is read only if a whole header is present, and it must then fit in the bytes
        // held; otherwise the nested walk would be told a size beyond the end of value.
        const u32 inner = value.size() >= SM_SDOB_HEADER_SIZE ? SMSDOBinaryGetSize(value.data(), 0) : 0;
        if (inner == 0 || inner > value.size()) return SM_STATUS_BAD_PARAMETER;
        return DisplaySDOBinaryObj(c, value.data(), inner, depth + 1);
    }
    if (!value.empty()) HexDump(c, value.data(), static_cast<u32>(value.size()));
    return SM_STATUS_SUCCESS;
}

// Walks the elements by index and stops at the first failure. It calls itself for array elements,
// and through DisplaySDOBinaryObjEntry for nested fields, with depth one higher each time; the
// limit bounds that recursion.
s32 DisplaySDOBinaryObj(OIDViewContext& c, const void* bin, u32 size, u32 depth) {
    if (depth > vantest::kMaxTreeLevel) return SM_STATUS_BAD_PARAMETER;
    booln isArray = FALSE;
    const u32 count = SMSDOBinaryGetCount(bin, &isArray);
    if (count == 0) return SM_STATUS_BAD_PARAMETER;
    VNCmdOutf(c.pCtl, "SDOBinary(count=%u, size=%u, isarray=%s)\n", count, size, isArray ? "true" : "false");
    for (u32 i = 0; i < count; ++i) {
        u16 fid = 0;
        u8 attr = 0;
        u32 need = 0;
        // The first call passes no buffer and is expected to answer SM_STATUS_DATA_OVERRUN with
        // the size in need. Success here is turned into an error, and an element larger than its
        // container is refused before memory is taken for it.
        const s32 ask = isArray ? SMSDOBinaryArrayGetByIndex(bin, size, i, nullptr, &need)
                                : SMSDOBinaryGetDataByIndex(bin, i, &fid, &attr, nullptr, &need);
        if (ask != SM_STATUS_DATA_OVERRUN || need > size) return ask == SM_STATUS_SUCCESS ? SM_STATUS_BAD_PARAMETER : ask;
        std::vector<unsigned char> value(need);
        // A zero-length element needs no second call. As a plain field it prints just its heading,
        // but as an array element or nested object it fails the header check further on.
        if (need != 0) {
            const s32 st = isArray ? SMSDOBinaryArrayGetByIndex(bin, size, i, value.data(), &need)
                                   : SMSDOBinaryGetDataByIndex(bin, i, &fid, &attr, value.data(), &need);
            // The second call must deliver exactly the size announced by the first; a good status
            // with another length is still an error.
            if (st != SM_STATUS_SUCCESS || need != value.size()) return st != 0 ? st : SM_STATUS_BAD_PARAMETER;
        }
        s32 st;
        // Array elements carry no field id or attribute and are objects themselves, so they skip
        // the field heading and are displayed directly.
        if (isArray) {
            const u32 inner = need >= SM_SDOB_HEADER_SIZE ? SMSDOBinaryGetSize(value.data(), 0) : 0;
            st = (inner == 0 || inner > need) ? SM_STATUS_BAD_PARAMETER
                                              : DisplaySDOBinaryObj(c, value.data(), inner, depth + 1);
        } else {
            st = DisplaySDOBinaryObjEntry(c, fid, attr, value, depth);
        }
        if (st != SM_STATUS_SUCCESS) return st;
    }
    return SM_STATUS_SUCCESS;
}

// Reads fixed positions up to byte 23, so the caller must have checked that the object has at
// least kRedundancySize bytes; DisplayBody does.
void DisplayRedundancyObj(OIDViewContext& c, const void* obj, u32 size) {
    static const char* const kNames[] = {"Other", "Unknown", "N/A", "Offline", "Full", "Degreded", "Lost"};
    const auto* b = static_cast<const unsigned char*>(obj);
    const u8 status = b[16];
    // Low byte first: bytes 0x02 and 0x01 give 258.
    const u16 count = static_cast<u16>(b[18] | b[19] << 8);
    u32 textAt = 0;
    std::memcpy(&textAt, b + kRedundancyTextAt, sizeof textAt);
    std::string line = std::string("DataObjRedundancy(") + (status < std::size(kNames) ? kNames[status] : "Undefined") +
                       ", " + std::to_string(count);
    if (textAt >= kRedundancySize && textAt < size) {
        // The call takes the position of the offset field, not the offset read from it; textAt
        // serves just for the range check.
        const vantest::SMILText text(SMILDOGetByOffsetUTF8Str(obj, kRedundancyTextAt));
        if (text != nullptr) line += std::string(", ") + text.get();
    }
    VNCmdOutf(c.pCtl, "%s)\n", line.c_str());
}

void DisplayXmlBody(OIDViewContext& c, const void* obj, const vantest::DMObjHeader& h) {
    NDXFunctionTable& t = *c.pNDX;
    // Both buffers are shared by all nodes, so they are renewed here; otherwise the previous
    // object's XML would be put out again with this one.
    SMXGBufReAllocContent(c.pXml, kXmlBufSize);
    SMXGBufReAllocContent(c.pAttr, kXmlBufSize);
    c.opts.valueFormat = SM_VT_MOD_HEX;
    c.opts.flags = 0;
    SMXGBufCatAttribute(c.pAttr, "objID", &h.oid, sizeof h.oid, SM_VT_U32, &c.opts);
    SMXGBufCatAttribute(c.pAttr, "objType", &h.type, sizeof h.type, SM_VT_U16, &c.opts);
    // The namespace is optional. It is freed only after its text has been added to the attributes.
    if (NDXNamespace* ns = t.fpNDXchangeOIDToONS(h.oid)) {
        if (ns->pText != nullptr) SMXGBufCatAttribute(c.pAttr, "namespace", ns->pText, ns->length, SM_VT_ASTRING, &c.opts);
        t.fpNDXNamespaceFree(ns);
    }
    SMXGBufCatBeginNode(c.pXml, "object", c.pAttr);
    const s32 st = t.fpNDXchangeDOHToXML(obj, h.size, 0, 0, c.pXml, c.pAttr);
    SMXGBufCatEndNode(c.pXml, "object");
    // On a failed conversion the whole element is dropped, so the output file gets no
    // half-converted object. The failure is printed but does not reach the command's status.
    if (st != SM_STATUS_SUCCESS) {
        VNCmdErrf(c.pCtl, "ERROR: no XML generated\n");
        return;
    }
    if (c.pXmlOut != nullptr) std::fwrite(c.pXml->pContent, 1, c.pXml->length, c.pXmlOut);
    else VNCmdOutf(c.pCtl, "%s\n", c.pXml->pContent);
}

// Tries the forms in turn: XML if asked for and the library is loaded, then an SDO body, then a
// redundancy object, and last a hex dump of the whole object with its header.
void DisplayBody(OIDViewContext& c, const void* obj, const vantest::DMObjHeader& h) {
    if ((c.flags & kXmlBody) && c.pNDX != nullptr) return DisplayXmlBody(c, obj, h);
    // The subtraction is unsigned, so h.size must be at least SMIL_OBJ_HEADER_SIZE or the length
    // would wrap to a huge value.
    const u32 bodyLen = h.size - SMIL_OBJ_HEADER_SIZE;
    const void* body = SMILDOGetObjBody(obj, 0);
    const u32 sdo = (body != nullptr && bodyLen >= SM_SDOB_HEADER_SIZE) ? SMSDOBinaryGetSize(body, 0) : 0;
    // A body is taken for an SDO by its own size field, which must be non-zero and fit. In a body
    // of 100 bytes a size of 80 is accepted, while 120 moves on to the other forms.
    if (sdo != 0 && sdo <= bodyLen) {
        DisplaySDOBinaryObj(c, body, sdo, 0);
    } else if (h.type == kTypeRedundancy && h.size >= kRedundancySize) {
        DisplayRedundancyObj(c, obj, h.size);
    } else {
        HexDump(c, obj, h.size);
    }
}

s32 RecurseGetParentsTree(OIDViewContext& c, const TreeNodePosition& pos);

// One node line; the object is fetched here when none is given.
s32 DisplayNodeData(OIDViewContext& c, const TreeNodePosition& pos, const void* pGiven) {
    // Owns just an object fetched here. One handed in by the caller stays the caller's to free.
    vantest::SMILBlock fetched;
    if (pGiven == nullptr) {
        u32 oid = pos.oid;
        fetched.reset(SMILGetObjByOID(&oid));
    }
    const void* obj = pGiven != nullptr ? pGiven : fetched.get();
    vantest::DMObjHeader h{};
    if (!vantest::DMHeader(obj, &h)) {
        VNCmdOutf(c.pCtl, "ERR: can't get object from OID(%#x)\n", pos.oid);
        return VNCMD_STATUS_FAILURE;
    }
    std::string line = DisplayTreeConnectors(pos);
    if (h.oid == vantest::kOIDRoot) line += "[ROOT] ";
    else if (h.oid == vantest::kOIDMainChassis) line += "[Main System Chassis] ";
    else if (pos.level == 0) line += "[] ";
    u32 oid = h.oid;
    const vantest::SMILText alias(SMILDOGetCreatorAliasNameByOID(&oid));
    // Must outlive the Format call below, as the status text may point into it.
    std::string other;
    line += vantest::Format("0x%08X, 0x%04X, %s", h.oid, h.type, DataObjStatusToUTF8(h.status, other));
    if (c.flags & kShowHeader)
        line += vantest::Format(", %u, 0x%02X%s, %s", h.size, h.flags, RefreshText(h.refresh).c_str(),
                                alias != nullptr ? alias.get() : "?");
    VNCmdOutf(c.pCtl, "%s\n", line.c_str());
    s32 status = SM_STATUS_SUCCESS;
    // Parents are left out if recurse is set without objtype. With recurse and objtype together,
    // or without recurse, they are shown.
    if ((c.flags & kShowParents) && (c.flags & (kRecurse | kObjType)) != kRecurse) {
        // If siblings follow, this node's own bit is set so that the bar towards them runs on
        // beside the parent lines printed in between.
        LevelFlags f = pos.more ? LevelFlagsLevelOn(pos.levelFlags, pos.level) : pos.levelFlags;
        status = RecurseGetParentsTree(c, {h.oid, f, pos.level + 1, pos.more});
    }
    // The dump gets the whole object, header included, whether or not the body is displayed.
    if (c.pDump != nullptr) BinObjDumpIOWrite(c.pDump, VNBINOBJDUMP_OBJECT_NAME, h.type, obj, h.size);
    if (c.flags & kShowBody) DisplayBody(c, obj, h);
    ++c.nodeCount;
    return status;
}

// Takes over the raw block and frees it on return, leaving the OIDs in the vector. The walks
// therefore hold no list blocks while they recurse.
bool List(void* raw, std::vector<u32>& oids) {
    const vantest::SMILBlock list(raw);
    return vantest::DMOIDList(list.get(), oids);
}

// Prints bare OIDs upwards, depth first, without fetching the objects. An empty list ends a branch
// with success; unlike the walk over children, the first failure stops it all.
s32 RecurseGetParentsTree(OIDViewContext& c, const TreeNodePosition& pos) {
    if (pos.level > vantest::kMaxTreeLevel) return TooDeep(c, pos.oid);
    u32 oid = pos.oid;
    std::vector<u32> parents;
    if (!List(SMILListParentOID(&oid), parents)) return VNCMD_STATUS_FAILURE;
    for (size_t i = 0; i < parents.size(); ++i) {
        if (!Ready()) return VNCMD_STATUS_FAILURE;
        const bool more = i + 1 < parents.size();
        // pos describes the list being walked, so the siblings share its level and flags and
        // differ in more; Child then goes one level up the ancestry.
        TreeNodePosition here{parents[i], pos.levelFlags, pos.level, static_cast<u16>(more ? 1 : 0)};
        VNCmdOutf(c.pCtl, "%s(0x%08X)\n", DisplayTreeConnectors(here).c_str(), parents[i]);
        if (const s32 st = RecurseGetParentsTree(c, Child(pos, parents[i], more)); st != SM_STATUS_SUCCESS) return st;
    }
    return SM_STATUS_SUCCESS;
}

s32 RecurseGetChildren(OIDViewContext& c, const TreeNodePosition& pos) {
    // The start is printed once, then the function enters itself at level 1 for the children. Bit
    // 0 of the flags passed is never drawn, as the connectors begin at level 1. Both steps run,
    // and a failure of the first takes precedence.
    if (pos.level == 0) {
        const s32 st = DisplayNodeData(c, pos, nullptr);
        const s32 rest = RecurseGetChildren(c, {pos.oid, 1, 1, 0});
        return st != SM_STATUS_SUCCESS ? st : rest;
    }
    if (pos.level > vantest::kMaxTreeLevel) return TooDeep(c, pos.oid);
    u32 oid = pos.oid;
    std::vector<u32> children;
    if (!List(SMILListChildOID(&oid), children)) return VNCMD_STATUS_FAILURE;
    s32 first = SM_STATUS_SUCCESS;
    for (size_t i = 0; i < children.size(); ++i) {
        // A Data Manager that has gone ends this list at once, but an earlier failure is still the
        // one returned.
        if (!Ready()) return first != SM_STATUS_SUCCESS ? first : VNCMD_STATUS_FAILURE;
        const bool more = i + 1 < children.size();
        const TreeNodePosition here{children[i], pos.levelFlags, pos.level, static_cast<u16>(more ? 1 : 0)};
        s32 st = DisplayNodeData(c, here, nullptr);
        // Descends even if the child's own line failed, since its OID is enough to ask for its
        // children.
        const s32 below = RecurseGetChildren(c, Child(pos, children[i], more));
        if (st == SM_STATUS_SUCCESS) st = below;
        // The walk goes on after a failing child; the first failure is the result.
        if (first == SM_STATUS_SUCCESS) first = st;
    }
    return first;
}

s32 RecurseGetChildrenByType(OIDViewContext& c, const TreeNodePosition& pos) {
    VNCmdOutf(c.pCtl, "[query by type]\n");
    // The matches are drawn as one flat list, one level below the start, however they were found.
    const TreeNodePosition at{pos.oid, pos.levelFlags, pos.level + 1, 0};
    u32 oid = pos.oid;
    std::vector<u32> found;
    if (!List(SMILListChildOIDByType(&oid, c.objType), found)) return kNoTypedList;
    s32 status = SM_STATUS_SUCCESS;
    for (size_t i = 0; i < found.size(); ++i) {
        if (!Ready()) return VNCMD_STATUS_FAILURE;
        // instance counts from 1, as in the one-level list.
        if ((c.flags & kInstance) && i + 1 != c.instance) continue;
        u32 entry = found[i];
        const vantest::SMILBlock obj(SMILGetObjByOID(&entry));
        if (obj == nullptr) {
            // The walk goes on; the command still fails.
            VNCmdOutf(c.pCtl, "ERR: can't get object from OID(%#x)\n", entry);
            if (status == SM_STATUS_SUCCESS) status = VNCMD_STATUS_FAILURE;
            // The one wanted instance can't be read, so no later entry could match and the loop
            // ends.
            if (c.flags & kInstance) break;
            continue;
        }
        // With an instance given, a single line is printed, so it gets the closing branch whatever
        // follows in the list.
        const bool more = !(c.flags & kInstance) && i + 1 < found.size();
        const s32 st = DisplayNodeData(c, {entry, at.levelFlags, at.level, static_cast<u16>(more ? 1 : 0)}, obj.get());
        if (status == SM_STATUS_SUCCESS) status = st;
        if (c.flags & kInstance) break;
    }
    return status;
}

s32 ListGetChildren(OIDViewContext& c, const TreeNodePosition& pos) {
    // A failure on the start is kept as the status while its children are still listed.
    s32 status = DisplayNodeData(c, {pos.oid, pos.levelFlags, pos.level, 1}, nullptr);
    const u32 level = pos.level + 1;
    u32 oid = pos.oid;
    std::vector<u32> children;
    if (!List(SMILListChildOID(&oid), children)) return VNCMD_STATUS_FAILURE;
    const bool typed = (c.flags & kObjType) != 0;
    u32 matching = 0;
    // Counts the matches beforehand so that the last one can be drawn with the closing branch. For
    // types A, B, A and objtype A, matching is 2: the first match has rank 1 and more set, the
    // second has rank 2 and closes the list. The price is a second fetch of the children.
    if (typed) {
        for (u32 child : children) {
            const vantest::SMILBlock obj(SMILGetObjByOID(&child));
            vantest::DMObjHeader h{};
            if (vantest::DMHeader(obj.get(), &h) && h.type == c.objType) ++matching;
        }
    }
    u32 rank = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        if (!Ready()) return VNCMD_STATUS_FAILURE;
        u32 child = children[i];
        const vantest::SMILBlock obj(SMILGetObjByOID(&child));
        vantest::DMObjHeader h{};
        if (!vantest::DMHeader(obj.get(), &h)) {
            // The walk goes on; the command still fails.
            VNCmdOutf(c.pCtl, "ERR: can't get object from OID(%#x)\n", child);
            if (status == SM_STATUS_SUCCESS) status = VNCMD_STATUS_FAILURE;
            continue;
        }
        bool more = i + 1 < children.size();
        if (typed) {
            if (h.type != c.objType) continue;
            ++rank;
            if ((c.flags & kInstance) && rank != c.instance) continue;
            // Replaces the value based on the position among all children, which would leave an
            // open branch if only other types follow.
            more = !(c.flags & kInstance) && rank < matching;
        }
        const s32 st = DisplayNodeData(c, {child, pos.levelFlags, level, static_cast<u16>(more ? 1 : 0)}, obj.get());
        if (status == SM_STATUS_SUCCESS) status = st;
        // Ends the loop after the last match or the chosen instance, so the children behind it are
        // not fetched again.
        if (typed && (!more)) break;
    }
    return status;
}

// ---- the list commands ----

struct ListKind {
    const char* brief;
    const char* comments;
    const char* objtypeHelp;
    const char* targetCaption;  // the given object
    const char* listCaption;    // the listed objects
    // Both functions must return a block that List can take over and free. The names further down
    // are used in the message when a list can't be had, so they have to be kept in step with the
    // pointers.
    void* (*pfnList)(const u32*);
    void* (*pfnListByType)(const u32*, u16);
    const char* listName;
    const char* listByTypeName;
};

// The shared body of listparentoid and listchildoid, which differ just in their ListKind. The OIDs
// are printed flat in the order received, with no tree and no object fetched.
s32 ListOIDs(VNCmdControl* pCtl, s32 n, astring** pp, const ListKind& k) {
    const VNCmdParamRow rows[] = {
        {"oid", SM_VT_U32, "(opt.) target OID (default: ROOT)"},
        {"objtype", SM_VT_U16, k.objtypeHelp},
        {"smiltimeout", SM_VT_S32, "(opt.) wait in msecs for Data Manager, -1 for infinite"},
        {"smilping", SM_VT_S32, "(opt.) ping in msecs while timeout, < smiltimeout"},
    };
    // Built on each call, unlike the static help of the other commands, because the objtype row
    // depends on k.
    const VNCmdHelpRecord help = vantest::Help(k.brief, k.comments, rows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, help, &status)) return status;
    u32 oid = vantest::kOIDRoot;
    const s32 ost = vantest::ParamOID(n, pp, "oid", &oid);
    // A missing oid is no error and leaves the root as the target; any other failure is reported
    // as an invalid value.
    if (ost != SM_STATUS_SUCCESS && ost != SM_STATUS_NVP_NOT_FOUND) {
        VNCmdErrf(pCtl, "Error! Invalid oid value specified\n");
        return SM_STATUS_BAD_PARAMETER;
    }
    u16 objType = 0;
    const s32 tst = vantest::ParamObjType(n, pp, "objtype", &objType);
    if (tst == SM_STATUS_BAD_PARAMETER) {
        VNCmdErrf(pCtl, "Error! Invalid objtype value specified\n");
        return SM_STATUS_BAD_PARAMETER;
    }
    if (tst != SM_STATUS_SUCCESS && tst != SM_STATUS_NVP_NOT_FOUND) {
        VNCmdErrf(pCtl, "Error! GetNVPTVal for objtype failed with status: %d\n", tst);
        return tst;
    }
    if (VTModIsDataManagerReady(vantest::ParamS32(n, pp, "smiltimeout", 0), vantest::ParamS32(n, pp, "smilping", 0)) ==
        0) {
        VNCmdErrf(pCtl, "%s", kNotReadyText);
        return kNotReady;
    }
    VNCmdOutf(pCtl, "%s OID: 0x%08X\n", k.targetCaption, oid);
    std::vector<u32> oids;
    bool ok;
    // The status tells whether objtype was given, not its value, so an explicit type of 0 still
    // asks for the typed list.
    if (tst == SM_STATUS_SUCCESS) {
        VNCmdOutf(pCtl, "%s objType: 0x%04X\n", k.listCaption, objType);
        ok = List(k.pfnListByType(&oid, objType), oids);
        if (!ok) VNCmdOutf(pCtl, "%s returned NULL\n", k.listByTypeName);
    } else {
        ok = List(k.pfnList(&oid), oids);
        if (!ok) VNCmdOutf(pCtl, "%s returned NULL\n", k.listName);
    }
    if (!ok) return VNCMD_STATUS_FAILURE;
    VNCmdOutf(pCtl, "%s objCount: %u\n", k.listCaption, static_cast<u32>(oids.size()));
    for (size_t i = 0; i < oids.size(); ++i)
        VNCmdOutf(pCtl, "%s OID %u: 0x%08X\n", k.listCaption, static_cast<u32>(i + 1), oids[i]);
    return SM_STATUS_SUCCESS;
}

const VNCmdParamRow kViewRows[] = {
    {"showheader", SM_VT_BOOLN, "(opt.) include object header info"},
    {"showbody", SM_VT_BOOLN, "(opt.) include object body data"},
    {"showparents", SM_VT_BOOLN, "(opt.) display parent tree (reversed)"},
    {"recurse", SM_VT_BOOLN, "(opt.) display object tree recursively"},
    {"getchildren", SM_VT_BOOLN, "(opt.) display object list (one level)"},
    {"objtype", SM_VT_U16, "(opt.) filter result by object type"},
    {"oid", SM_VT_U32, "(opt.) start search from this OID (default: ROOT)"},
    {"instance", SM_VT_U32, "(opt.) filter by instance on multiple result"},
    {"xmlbody", SM_VT_BOOLN, "(opt.) display object body in XML (default: hexdump)"},
    {"xmloutpfn", SM_VT_ASTRING, "(opt.) redirect XML output to file"},
    {"bindumppfn", SM_VT_ASTRING, "(opt.) generate object body binary dump to file"},
    {"smiltimeout", SM_VT_S32, "(opt.) wait in msecs for Data Manager, -1 for infinite"},
    {"smilping", SM_VT_S32, "(opt.) ping in msecs while timeout, < smiltimeout"},
};

// Picks the walk from the flags. getchildren wins over recurse, objtype chooses the typed form of
// either, and with none of the three just the start is shown. Recurse, getchildren and objtype
// together lead to the one-level list.
s32 DisplayAll(OIDViewContext& c) {
    const TreeNodePosition start{c.startOID, LevelFlagsInit(), 0, 0};
    if ((c.flags & (kRecurse | kGetChildren)) == kRecurse) {
        if (c.flags & kObjType) return RecurseGetChildrenByType(c, start);
        // The full tree is shown without parents, which would otherwise be repeated under each
        // node.
        c.flags &= static_cast<u16>(~kShowParents);
        return RecurseGetChildren(c, start);
    }
    if (c.flags & kObjType) return ListGetChildren(c, start);
    if (c.flags & kGetChildren) {
        // DisplayNodeData leaves out the parents while kRecurse is set without kObjType, so the
        // flag is cleared here for showparents to work in the one-level list.
        c.flags &= static_cast<u16>(~kRecurse);
        return ListGetChildren(c, start);
    }
    return DisplayNodeData(c, start, nullptr);
}

}  // namespace

s32 CMDListParentOID(VNCmdControl* pCtl, s32 n, astring** pp) {
    // The captions are the reverse of the listing: the given object is the Child and the listed
    // ones are the Parents.
    static const ListKind kKind{
        "List Parent OID",
        "This command lists parent OIDs for data object of given OID.\nIf no OID is specified, the parent OIDs of the "
        "ROOT data object\nare listed.  If objtype is specifed, parent and grandparent OIDs\nof specified object type "
        "are listed; else only parent OIDs of\nspecified object type are listed.",
        "(opt.) parent object type", "Child", "Parent", SMILListParentOID, SMILListParentOIDByType,
        "SMILListParentOID", "SMILListParentOIDByType"};
    return ListOIDs(pCtl, n, pp, kKind);
}

s32 CMDListChildOID(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const ListKind kKind{
        "List Child OID",
        "This command lists child OIDs for data object of given OID.\nIf no OID is specified, the child OIDs of the "
        "ROOT data object\nare listed.  If objtype is specifed, child and grandchild OIDs\nof specified object type "
        "are listed; else only child OIDs of\nspecified object type are listed.",
        "(opt.) child object type", "Parent", "Child", SMILListChildOID, SMILListChildOIDByType, "SMILListChildOID",
        "SMILListChildOIDByType"};
    return ListOIDs(pCtl, n, pp, kKind);
}

s32 CMDOIDView(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdHelpRecord kHelp = vantest::Help(
        "DataObject OID Viewer",
        "When no parameter is specified, a dump of the entire OID tree starting\nfrom root is displayed. By default, "
        "showheader is false; showbody is\nfalse showparents is false; recurse is true; getchildren is false;\nobjtype "
        "is undefined; oid is set to root; and instance is undefined.\nIf showbody is true it overrides recurse.\nThe "
        "order of a display entry has the following format:\nOID, ObjType, Status, ObjSize, ObjFlags, RefreshInt, "
        "PopAlias",
        kViewRows);
    s32 status = 0;
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    OIDViewContext c{};
    c.pCtl = pCtl;
    c.flags = kRecurse;
    c.startOID = vantest::kOIDRoot;
    // Returns past this point go through here, handing the status back unchanged. Fields not set
    // by then are still null from the zeroed context. pXmlOut is not covered: it is null on the
    // early returns and closed before the last one.
    const auto cleanup = [&c](s32 st) {
        SMXGBufFree(c.pXml);
        SMXGBufFree(c.pAttr);
        NDXLibraryFree(c.pNDX);
        BinObjDumpIOReadWriteClose(c.pDump);
        return st;
    };
    // Opened before the Data Manager is asked, so a bad path ends the command early.
    if (const astring* dump = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "bindumppfn", TRUE)) {
        c.pDump = BinObjDumpIOWriteOpen(dump, VNBINOBJDUMP_TAG);
        if (c.pDump == nullptr) {
            VNCmdErrf(pCtl, "Failed to open file: %s\n", dump);
            return cleanup(VNCMD_STATUS_FAILURE);
        }
    }
    if (vantest::ParamBool(n, pp, "showheader", false)) c.flags |= kShowHeader;
    if (vantest::ParamBool(n, pp, "showparents", false)) c.flags |= kShowParents;
    if (vantest::ParamOID(n, pp, "oid", &c.startOID) == SM_STATUS_SUCCESS) {
        c.flags |= kOIDGiven;
        // Naming an OID switches the default recursion off. The recurse parameter is read
        // afterwards so that it can switch it on again; in the other order it would be lost.
        c.flags &= static_cast<u16>(~kRecurse);
    }
    if (vantest::ParamBool(n, pp, "recurse", false)) c.flags |= kRecurse;
    if (vantest::ParamBool(n, pp, "showbody", false)) c.flags |= kShowBody;
    if (vantest::ParamBool(n, pp, "xmlbody", false)) {
        // xmlbody implies showbody, without which DisplayBody would not be called.
        c.flags |= kXmlBody | kShowBody;
        c.pNDX = NDXLibraryAlloc();
        // Just a warning: with pNDX null, DisplayBody falls back to the other forms of display.
        if (c.pNDX == nullptr) VNCmdErrf(pCtl, "Warning: Unable to load library: %s\n", NDX_LIBRARY_NAME);
    }
    if (vantest::ParamBool(n, pp, "getchildren", false)) c.flags |= kGetChildren;
    if (vantest::ParamObjType(n, pp, "objtype", &c.objType) == SM_STATUS_SUCCESS)
        c.flags |= kObjType;
    if (vantest::ParamU32(n, pp, "instance", &c.instance) == SM_STATUS_SUCCESS) c.flags |= kInstance;
    if (VTModIsDataManagerReady(vantest::ParamS32(n, pp, "smiltimeout", 0), vantest::ParamS32(n, pp, "smilping", 0)) ==
        0) {
        VNCmdErrf(pCtl, "%s", kNotReadyText);
        return cleanup(kNotReady);
    }
    c.pXml = SMXGBufAlloc(kXmlBufSize, TRUE);
    c.pAttr = SMXGBufAlloc(kXmlBufSize, TRUE);
    if (c.pXml == nullptr || c.pAttr == nullptr) return cleanup(SM_STATUS_NO_MEMORY);
    const astring* xmlOut = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "xmloutpfn", TRUE);
    // xmloutpfn without xmlbody is ignored, and no file is created.
    if (xmlOut != nullptr && (c.flags & kXmlBody)) {
        c.pXmlOut = vncmdfile::OpenStream(xmlOut, vncmdfile::Use::Write);
        if (c.pXmlOut == nullptr) {
            // Nothing is displayed, but the refusal is said.
            VNCmdErrf(pCtl, "Failed to open file: %s\n", xmlOut);
            return cleanup(VNCMD_STATUS_FAILURE);
        }
        // Opens the outer element around the object elements that DisplayXmlBody appends to the
        // file. pXml can be used for it because it is renewed for each object.
        SMXGBufCatBeginNode(c.pXml, VNBINOBJDUMP_TAG, nullptr);
        std::fwrite(c.pXml->pContent, 1, c.pXml->length, c.pXmlOut);
    }
    VNCmdOutf(pCtl, "LEGEND: OID, ObjType, Status, ObjSize, ObjFlags, RefreshInt, PopAlias\n");
    status = DisplayAll(c);
    VNCmdOutf(pCtl, "Node Count is %u\n", c.nodeCount);
    if (c.pXmlOut != nullptr) {
        // pXml may still hold the last object; without the renewal that text would be written a
        // second time before the closing tag.
        SMXGBufReAllocContent(c.pXml, kXmlBufSize);
        SMXGBufCatEndNode(c.pXml, VNBINOBJDUMP_TAG);
        std::fwrite(c.pXml->pContent, 1, c.pXml->length, c.pXmlOut);
        // A failed close counts as a failure since output may be lost there, but it does not
        // replace an earlier status from the walk.
        if (std::fclose(c.pXmlOut) != 0 && status == SM_STATUS_SUCCESS) status = VNCMD_STATUS_FAILURE;
        c.pXmlOut = nullptr;
    }
    return cleanup(status);
}
