// getconfig: the list of groups, a group (or one slot of an indexed group),
// one object, the group of a named user, or the whole configuration saved
// to a file. Every value is read as text through the client table; nothing
// is written to the Kiv.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "argtable_scope.h"
#include "config.h"
#include "configtables.h"
#include "kivext.h"
#include "objpath.h"
#include "output.h"
#include "strlib.h"
#include "subcommands.h"
#include "tracelog.h"

namespace {

// Size of the buffers that hold a value as text. Callers pass sizeof of the buffer to the read, so
// the two stay in step; the cfgNorbalPartition and cfgNorbalSD probes ask for just 256 bytes into
// the same buffer.
constexpr uint16_t kValueSize = 1026;
// A group name must be shorter than this, so 63 characters still pass and 64 make the group list
// fail.
constexpr size_t kGroupNameLimit = 64;
constexpr const char* kWriteOnly = "******** (Write-Only)";
constexpr const char* kNotSupportedHere = "The specified option is not supported with the interface being used.";

// Option flag bits.
constexpr uint32_t kOptG = 1, kOptI = 2, kOptF = 4, kOptU = 8, kOptH = 16, kOptO = 32, kOptV = 64;

// Interfaces that cannot take a file.
constexpr uint32_t kNoFileInterfaces = 0x38;

// Tells whether a property is an address whose prefix length sits in the next mapping row. The
// match is exact and case sensitive, because a wrong yes would make the group display swallow the
// following row as a prefix length.
bool IsPrefixedAddress(const char* property)
{
    if (strcmp(property, "LinkLocalAddress") == 0) {
        return true;
    }
    constexpr std::string_view kExtended = "ExtendedAddress";
    std::string_view p(property);
    if (p.substr(0, kExtended.size()) != kExtended) {
        return false;
    }
    // The whole rest of the name must equal a number from 2 to 15. "ExtendedAddress12" leaves "12"
    // and matches at n = 12, while "ExtendedAddress1", "ExtendedAddress02" and "ExtendedAddress16"
    // match nothing.
    std::string_view number = p.substr(kExtended.size());
    for (int n = 2; n <= 15; ++n) {
        if (number == std::to_string(n)) {
            return true;
        }
    }
    return false;
}

// The local object tests of the displays: a modular Kiv skips a row whose
// mask lacks bit 0x2, a monolithic one a row whose mask is exactly 0x2.
bool RowShownHere(const KorvexExecutionContext* context, uint16_t mask)
{
    // The masks matter on the local interface alone; elsewhere each row passes here. Locally a
    // mask of 0x3 shows on both kinds of Kiv, 0x2 on a modular one only, and 0x1 on a monolithic
    // one only.
    if (context->interfaceId != KORVEX_INTERFACE_LOCAL) {
        return true;
    }
    if (korvexLocalBinding.getKivType() == 1) {
        return (mask & KORVEX_CFG_MODULAR) != 0;
    }
    return mask != KORVEX_CFG_MODULAR;
}

// A secret is never read: it shows as write only, provided its class
// defines it here at all.
bool SecretDefined(const KorvexExecutionContext* context, const KorvexConfigMappingEntry& row)
{
    // This looks up the class definition and does not ask for the value.
    return context->clientInterface->getPropertyObject(row.className, row.property) != nullptr;
}

// A line of a group display: to the open file, or to the screen.
void EmitLine(KorvexExecutionContext* context, const KorvexConfigMappingEntry& row, std::string line,
              const char* value, bool verbose)
{
    // An open scratchStream is what marks a save. The line then goes out without a descriptor,
    // even if verbose is set.
    if (context->scratchStream != nullptr) {
        KorvexConfigSaveLine(context, row.group, row.object, line);
        return;
    }
    if (verbose) {
        // 64 bytes is the smallest size KorvexGetConfigGetPropertyDescriptor accepts. A smaller
        // buffer would make it return 2, and the descriptions would vanish from the verbose
        // display without a message.
        char descriptor[64];
        if (KorvexGetConfigGetPropertyDescriptor(context, row.className, row.property, value, descriptor,
                                                 sizeof descriptor) == 0 &&
            descriptor[0] != '\0') {
            line += " (";
            line += descriptor;
            line += ")";
        }
    }
    KorvexPrint("%s", line.c_str());
}

// Checks an index against the kind of group, where 0 means that none was given. With a limit of
// 16, an indexed group takes 1 to 16 and refuses 0 and 17. An index on an unindexed group yields
// notIndexedStatus, since the group display and the object display answer that case with different
// codes.
int CheckIndex(const KorvexConfigGroupEntry& group, uint16_t index, uint16_t limit, int notIndexedStatus)
{
    if (KorvexConfigGroupIndexed(group)) {
        if (index == 0) {
            KorvexError("The indexed group specified requires -i <index>.");
            return KORVEX_SYNTAX_ERROR;
        }
        if (index > limit) {
            KorvexError("Invalid index value. Only index values %d - %d are permitted.", 1, limit);
            return KORVEX_SYNTAX_ERROR;
        }
    } else if (index != 0) {
        KorvexError("The specified group is not indexed and does not support -i.");
        return notIndexedStatus;
    }
    return KORVEX_SUCCESS;
}

}  // namespace

// Prints each supported, visible group once by walking the mapping table and comparing each row
// with the last name printed. This relies on the rows of a group standing together: a group split
// in two places would be listed twice.
int KorvexGetConfigDisplayGroupList(KorvexExecutionContext* context)
{
    const char* last = nullptr;
    for (const KorvexConfigMappingEntry* row = korvexConfigMappingTable; row->group != nullptr; ++row) {
        if (last != nullptr && strcmp(row->group, last) == 0) {
            continue;
        }
        // A group skipped here does not become last, so its remaining rows run through the same
        // tests again and are skipped in the same way.
        uint16_t mask = KorvexGetGroupSupportMask(row->group);
        if (KorvexConfigGroupHidden(mask) || !KorvexConfigGroupSupported(context, mask)) {
            continue;
        }
        size_t length = strlen(row->group);
        if (length >= kGroupNameLimit) {
            TRACE_ASSERT_FAILED();
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Buffer too small: length = %d, expected < %d\n",
                            TRACE_FILE, __LINE__, static_cast<int>(length), static_cast<int>(kGroupNameLimit));
            return KORVEX_FAILURE;
        }
        KorvexPrint("%s", row->group);
        last = row->group;
    }
    return KORVEX_SUCCESS;
}

// Shows one group by reading its mapping rows in table order and handing each finished line to
// EmitLine, which picks the screen or the open file. The group, its support and the index are
// checked before any read. Failures inside the row loop end the display after the lines already
// put out, so a caller can get an error status together with partial output.
int KorvexGetConfigDisplayGroup(KorvexExecutionContext* context, const char* group, uint16_t index, bool verbose)
{
    if (context == nullptr || group == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    const KorvexConfigGroupEntry* entry = KorvexConfigFindGroup(group);
    if (entry == nullptr) {
        KorvexError("Invalid group name specified.");
        return KORVEX_INVALID_GROUP;
    }
    if (!KorvexConfigGroupSupported(context, entry->supportMask)) {
        return KORVEX_NOT_SUPPORTED;
    }
    // A hidden group gets the same message and status as an unknown one, so the answer does not
    // reveal that the name exists.
    if (KorvexConfigGroupHidden(entry->supportMask)) {
        KorvexError("Invalid group name specified.");
        return KORVEX_INVALID_GROUP;
    }
    // The group table and the mapping table are separate, so a known group may still have no rows.
    // The negative result must be caught before it is used as a subscript below.
    int first = KorvexConfigFirstMappingRow(group);
    if (first < 0) {
        KorvexError("Invalid object name specified.");
        return KORVEX_INVALID_OBJECT;
    }
    bool indexed = KorvexConfigGroupIndexed(*entry);
    if (int status = CheckIndex(*entry, index, KorvexConfigIndexLimit(*entry), KORVEX_SYNTAX_ERROR); status != 0) {
        return status;
    }
    const KorvexConfigMappingEntry* row = &korvexConfigMappingTable[first];
    char path[KORVEX_CFG_PATH_SIZE];
    // For an indexed group this path is built once, from the class of its first row, and serves
    // each row that follows. The rows of an indexed group must therefore share one class. For
    // other groups the loop sets the path again at each row.
    if (!KorvexConfigObjectPath(path, sizeof path, row->className, indexed ? entry->indexProperty : nullptr,
                                index)) {
        TRACE_ASSERT_FAILED();
        return KORVEX_FAILURE;
    }
    char value[kValueSize];
    // strcmp is case sensitive, so the test uses the table's spelling of the group and not the
    // caller's, which the row loop matches without regard to case.
    if (strcmp(entry->group, "cfgNorbalPartition") == 0) {
        // A partition that does not exist shows nothing.
        char partitionPath[KORVEX_CFG_PATH_SIZE];
        KorvexConfigObjectPath(partitionPath, sizeof partitionPath, "OEM_QARN_NorbalPartition",
                               "NorbalPartitionIndex", index);
        CIM_STATUS status = KorvexConfigReadProperty(context, partitionPath, "OEM_QARN_NorbalPartition",
                                                     "NorbalPartitionSize", 256, value);
        if (status == KORVEX_ALREADY_REPORTED) {
            return KORVEX_SUCCESS;
        }
        if (status == CIM_NOT_SUPPORTED) {
            ++row;   // the group's first object stays out
        }
    }
    // Without a cap (the Kiv reads 65535) the cap has no value: its BTU and
    // percentage forms show nothing, and a saved file leaves all three out,
    // so that the group is shown and saved whole.
    bool noCap = false;
    // The value is compared as formatted text, unit included, so a change in how CapWatts is
    // written would stop the match. If the read fails, noCap stays false and the cap rows go
    // through the ordinary reads.
    if (strcmp(entry->group, "cfgServerPower") == 0) {
        noCap = KorvexConfigReadProperty(context, "OEM_QARN_POWER", "OEM_QARN_POWER", "CapWatts", sizeof value,
                                         value) == CIM_OK &&
                strcmp(value, "65535 AC W") == 0;
    }
    // A group none of whose objects can be read here is not supported
    // rather than empty.
    bool shown = false;
    // Remembers that at least one row answered as not supported. It counts only if nothing was
    // shown: one readable object is enough for the group to end in success.
    bool unsupported = false;
    // The walk stops at the first row of another group, so it too needs a group's rows to be
    // adjacent. StrEqualNoCase returns nonzero on a match.
    for (; row->group != nullptr && StrEqualNoCase(row->group, group) != 0; ++row) {
        // Hidden rows drop out before any read and do not count as unsupported.
        if (row->supportMask == KORVEX_CFG_HIDDEN) {
            continue;
        }
        bool skipRow = false;
        // The probe runs again for each row of this group. Its result in value is not used, and
        // the row's own read overwrites it; what counts is the status.
        if (strcmp(row->group, "cfgNorbalSD") == 0) {
            CIM_STATUS status = KorvexConfigReadProperty(context, "OEM_QARN_NorbalSD", "OEM_QARN_NorbalSD",
                                                         "NorbalSDAvailableSize", 256, value);
            if (status == KORVEX_ALREADY_REPORTED) {
                return KORVEX_SUCCESS;   // the card is not there; its message is out
            }
            skipRow = status == CIM_NOT_SUPPORTED;
        }
        // The order of the tests matters: mwCheckAvail is called only for the one PCIeAllocation
        // row, on the local interface, and only if its mask lets it show. A nonzero answer means
        // that the middleware cannot be used.
        if (context->interfaceId == KORVEX_INTERFACE_LOCAL && strcmp(row->group, "cfgServerPower") == 0 &&
            strcmp(row->property, "PCIeAllocation") == 0 && RowShownHere(context, row->supportMask) &&
            korvexLocalBinding.mwCheckAvail() != 0) {
            skipRow = true;   // the PCIe allocation exists only through the middleware
        }
        // These rows are left before they can set shown or unsupported. On the screen CapWatts
        // still appears, as "65535 AC W"; in a save it is dropped with the other two.
        if (noCap && strcmp(row->className, "OEM_QARN_POWER") == 0 &&
            (strcmp(row->property, "CapBtu") == 0 || strcmp(row->property, "CapPercent") == 0 ||
             (strcmp(row->property, "CapWatts") == 0 && context->scratchStream != nullptr))) {
            continue;
        }
        // An unindexed object is addressed by its class name alone, and the class may change from
        // row to row.
        if (!indexed) {
            StrCopyBounded(path, row->className);
        }
        // Secrets must be handled before the read below, or their value would reach the output.
        // The line carries the "# " mark that read-only objects also get, and a fixed text stands
        // in place of the value.
        if (KorvexConfigIsSecret(context, *row)) {
            if (SecretDefined(context, *row)) {
                EmitLine(context, *row, std::string("# ") + row->object + "=" + kWriteOnly, kWriteOnly, false);
                shown = true;
            } else if (RowShownHere(context, row->supportMask) && !skipRow) {
                unsupported = true;   // as a read of an undefined property answers
            }
            continue;
        }
        if (!RowShownHere(context, row->supportMask) || skipRow) {
            continue;
        }
        CIM_STATUS status = KorvexConfigReadProperty(context, path, row->className, row->property,
                                                     sizeof value, value);
        if (status == KORVEX_ALREADY_REPORTED) {
            // The card's state (not there, not initialised, disabled) shows
            // at the first read, the probe's answers no card state: its
            // message is out and the display ends as the probe's would.
            if (strcmp(row->group, "cfgNorbalSD") == 0 && !shown) {
                return KORVEX_SUCCESS;
            }
            return KORVEX_ALREADY_REPORTED;
        }
        // Both answers skip just this row and let the display go on, but only "not supported" is
        // remembered for the check after the loop.
        if (status == CIM_ACCESS_DENIED || status == CIM_NOT_SUPPORTED) {
            unsupported = unsupported || status == CIM_NOT_SUPPORTED;
            continue;
        }
        if (status == CIM_NO_SUCH_PROPERTY) {
            if (indexed) {
                KorvexError("The specified object at index %u does not exist.", index);
            } else {
                KorvexError("The specified object is not recognized by Pelta.");
            }
            return KORVEX_NOT_FOUND;
        }
        if (status != CIM_OK) {
            KorvexError("Failed to get object value.");
            return KORVEX_FAILURE;
        }
        // The prefix length is added to this copy. value stays as it was read, because the "::"
        // test and the descriptor lookup need it without the suffix.
        std::string text = value;
        const KorvexConfigMappingEntry* prefixRow = nullptr;
        // The prefix length must be the row right after its address in the table. An address
        // "fe80::1" followed by a row reading "64" becomes "fe80::1/64". If that read fails, or
        // the address is "::", the address stands alone, but the prefix row is still passed over.
        // The group test keeps an address at the end of its group from taking a row of the next
        // one.
        if (IsPrefixedAddress(row->property) && row[1].group != nullptr &&
            StrEqualNoCase(row[1].group, group) != 0) {
            prefixRow = row + 1;
            if (strcmp(value, "::") != 0) {
                char prefix[kValueSize];
                if (KorvexConfigReadProperty(context, path, prefixRow->className, prefixRow->property,
                                             sizeof prefix, prefix) == CIM_OK) {
                    text = text + "/" + prefix;
                }
            }
        }
        // A property with the "Read" qualifier gets "# " in front of its line, for example "#
        // name=value"; others start with the object name.
        bool readOnly = KorvexConfigHasQualifier(context, row->className, row->property, "Read");
        EmitLine(context, *row, (readOnly ? "# " : "") + std::string(row->object) + "=" + text, value, verbose);
        shown = true;
        if (prefixRow != nullptr) {
            ++row;   // the prefix length was shown with its address
        }
    }
    // During a save the message is held back and the status alone tells the caller that the group
    // gave nothing.
    if (!shown && unsupported) {
        if (context->scratchStream == nullptr) {
            KorvexError("%s", kNotSupportedHere);
        }
        return KORVEX_NOT_SUPPORTED;
    }
    return KORVEX_SUCCESS;
}

// Turns a raw value into its descriptive text. Booleans become TRUE or FALSE; other types use two
// parallel lists, where the position of the value in ValueMap selects the entry in Values. With
// the map entries 0, 1, 2 and the values Off, On, Auto, the value "1" is found at position 1 and
// gives "On". Returns 0 with the text, 1 if there is none, and 2 for bad arguments.
uint32_t KorvexGetConfigGetPropertyDescriptor(KorvexExecutionContext* context, const char* className,
                                              const char* property, const char* value, char* out, uint32_t size)
{
    if (context == nullptr || className == nullptr || property == nullptr || value == nullptr ||
        out == nullptr || size < 64) {
        return 2;
    }
    // Clearing comes after the argument checks: a return of 1 leaves an empty string in out, a
    // return of 2 leaves out untouched.
    memset(out, 0, size);
    const PropertyObject* object = context->clientInterface->getPropertyObject(className, property);
    if (object == nullptr) {
        return 1;
    }
    if (object->type == CIM_TYPE_BOOLEAN) {
        StrCopyBounded(out, size, StrToBoolean(value) != 0 ? "TRUE" : "FALSE");
        return 0;
    }
    const QualifierObject* valueMap = context->clientInterface->getPropertyQualifier(className, property, "ValueMap");
    if (valueMap == nullptr) {
        return 1;
    }
    uint16_t position = 0;
    // The loop has no bound of its own. It ends at a match, or when NvPairListGetName no longer
    // delivers an entry, which means that the value is not in the map.
    for (;; ++position) {
        char name[64];
        if (NvPairListGetName(valueMap->value, position, sizeof name, name) != NVPAIR_OK) {
            return 1;
        }
        if (StrEqualNoCase(name, value) != 0) {
            break;
        }
    }
    const QualifierObject* values = context->clientInterface->getPropertyQualifier(className, property, "Values");
    if (values == nullptr) {
        return 1;
    }
    char text[64];
    // Values may be shorter than ValueMap, so a position found in one can be missing from the
    // other. That counts as no description.
    if (NvPairListGetName(values->value, position, sizeof text, text) != NVPAIR_OK) {
        return 1;
    }
    StrCopyBounded(out, size, text);
    return 0;
}

namespace {

// Labels of getniccfg's IPv6 block: object, label, prefix object.
struct LabelRow {
    // Must be spelled exactly as in the mapping table, since PrintLabelled compares it with
    // strcmp.
    const char* object;
    // At most 18 characters, the width of the label column; "Link Local Address" fills it exactly,
    // and a longer label would push its equals sign out of line.
    const char* label;
    // The object whose value follows the address after a slash, or null if the line shows the
    // value alone.
    const char* prefixObject;
};

// cfgIPv6Address1 names no prefix object because its length has a row and a line of its own,
// "Prefix Length". The later addresses show theirs on the same line.
constexpr LabelRow kLabels[] = {
    {"cfgIPv6Enable", "IPv6 Enabled", nullptr},
    {"cfgIPv6AutoConfig", "DHCP6 Enabled", nullptr},
    {"cfgIPv6Address1", "IP Address 1", nullptr},
    {"cfgIPv6PrefixLength", "Prefix Length", nullptr},
    {"cfgIPv6Address2", "IP Address 2", "cfgIPv6PrefixLength2"},
    {"cfgIPv6Address3", "IP Address 3", "cfgIPv6PrefixLength3"},
    {"cfgIPv6Address4", "IP Address 4", "cfgIPv6PrefixLength4"},
    {"cfgIPv6Address5", "IP Address 5", "cfgIPv6PrefixLength5"},
    {"cfgIPv6Address6", "IP Address 6", "cfgIPv6PrefixLength6"},
    {"cfgIPv6Address7", "IP Address 7", "cfgIPv6PrefixLength7"},
    {"cfgIPv6Address8", "IP Address 8", "cfgIPv6PrefixLength8"},
    {"cfgIPv6Address9", "IP Address 9", "cfgIPv6PrefixLength9"},
    {"cfgIPv6Address10", "IP Address 10", "cfgIPv6PrefixLength10"},
    {"cfgIPv6Address11", "IP Address 11", "cfgIPv6PrefixLength11"},
    {"cfgIPv6Address12", "IP Address 12", "cfgIPv6PrefixLength12"},
    {"cfgIPv6Address13", "IP Address 13", "cfgIPv6PrefixLength13"},
    {"cfgIPv6Address14", "IP Address 14", "cfgIPv6PrefixLength14"},
    {"cfgIPv6Address15", "IP Address 15", "cfgIPv6PrefixLength15"},
    {"cfgIPv6LinkLocalAddress", "Link Local Address", "cfgIPv6LinkLocationPrefixLength"},
    {"cfgIPv6Gateway", "Gateway", nullptr},
};

// Prints one value with its label, for DisplayObject calls with a nonzero labelMode. An object
// without a row in kLabels prints nothing.
void PrintLabelled(KorvexExecutionContext* context, const char* group, const char* object, const char* path,
                   const char* value)
{
    for (const LabelRow& row : kLabels) {
        if (strcmp(row.object, object) != 0) {
            continue;
        }
        // The heading hangs on this one object, so a caller has to display cfgIPv6Enable before
        // the others for the heading to stand above the block.
        if (strcmp(object, "cfgIPv6Enable") == 0) {
            KorvexPrint("%s", "");
            KorvexPrint("IPv6 settings:");
        }
        // The prefix length is looked up in the same group and read through the path of the
        // address. For cfgIPv6Address2 with "fe80::2" and a length of "64", the line ends in "=
        // fe80::2/64". If the object is not found, its read fails or the address is "::", the line
        // ends after the address.
        const KorvexConfigMappingEntry* prefix =
            row.prefixObject != nullptr ? KorvexConfigFindMapping(group, row.prefixObject) : nullptr;
        char length[kValueSize] = {};
        if (prefix != nullptr && strcmp(value, "::") != 0 &&
            KorvexConfigReadProperty(context, path, prefix->className, prefix->property, sizeof length, length) ==
                CIM_OK) {
            KorvexPrint("%-18s = %s/%s", row.label, value, length);
        } else {
            KorvexPrint("%-18s = %s", row.label, value);
        }
        return;
    }
}

// The object part of the display and the IP test: the object, its index
// and its path. 0 with the row and the path, or the display's status.
int ResolveObject(const char* group, const char* object, uint16_t index, const KorvexConfigMappingEntry** rowOut,
                  char (&path)[KORVEX_CFG_PATH_SIZE])
{
    // The entry is used below without a null test: both callers make sure that the group exists
    // before they call.
    const KorvexConfigGroupEntry* entry = KorvexConfigFindGroup(group);
    const KorvexConfigMappingEntry* row = KorvexConfigFindMapping(group, object);
    if (row == nullptr) {
        KorvexPrint("Invalid object name specified.");
        return KORVEX_INVALID_OBJECT;
    }
    bool indexed = KorvexConfigGroupIndexed(*entry);
    // An indexed group with a maximum of 0 would refuse each index, so it is treated as an error
    // in the table and not in the user's input.
    if (indexed && entry->maxIndex == 0) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (int status = CheckIndex(*entry, index, entry->maxIndex, KORVEX_INDEX_NOT_ALLOWED); status != 0) {
        return status;
    }
    if (!KorvexConfigObjectPath(path, sizeof path, row->className, indexed ? entry->indexProperty : nullptr,
                                index)) {
        TRACE_ASSERT_FAILED();
        return KORVEX_FAILURE;
    }
    *rowOut = row;
    return KORVEX_SUCCESS;
}

}  // namespace

// Shows one object as a bare value (labelMode 0) or as a labelled line (any other mode).
// ResolveObject supplies the mapping row and the path; the mask, the secret test and the read
// follow in that order. Unlike the group display, which passes over objects that do not fit this
// Kiv, this one reports them as errors.
int KorvexGetConfigDisplayObject(KorvexExecutionContext* context, const char* group, const char* object,
                                 uint16_t index, uint16_t labelMode)
{
    if (context == nullptr || group == nullptr || object == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    const KorvexConfigGroupEntry* entry = KorvexConfigFindGroup(group);
    if (entry == nullptr || KorvexConfigGroupHidden(entry->supportMask)) {
        KorvexError("Invalid group name specified.");
        return KORVEX_INVALID_GROUP;
    }
    const KorvexConfigMappingEntry* row = nullptr;
    char path[KORVEX_CFG_PATH_SIZE];
    if (int status = ResolveObject(group, object, index, &row, path); status != 0) {
        return status;
    }
    // These tests differ from RowShownHere on purpose of the call: a hidden row, which the group
    // display leaves out, can still be shown here when asked for by name. On a modular Kiv the
    // mask must equal one of three values; on a monolithic one only the modular mask is refused.
    if (context->interfaceId == KORVEX_INTERFACE_LOCAL) {
        bool allowed = korvexLocalBinding.getKivType() == 1
                           ? row->supportMask == KORVEX_CFG_MODULAR || row->supportMask == KORVEX_CFG_EVERYWHERE ||
                                 row->supportMask == KORVEX_CFG_HIDDEN
                           : row->supportMask != KORVEX_CFG_MODULAR;
        if (!allowed) {
            KorvexError("%s", kNotSupportedHere);
            return KORVEX_NOT_SUPPORTED;
        }
    }
    if (KorvexConfigIsSecret(context, *row)) {
        // A secret is never read for a display.
        if (!SecretDefined(context, *row)) {
            KorvexError("%s", kNotSupportedHere);
            return KORVEX_NOT_SUPPORTED;
        }
        // The labelled form prints nothing for a secret and still returns success.
        if (labelMode == 0) {
            KorvexPrint("%s", kWriteOnly);
        }
        return KORVEX_SUCCESS;
    }
    char value[kValueSize];
    CIM_STATUS status = KorvexConfigReadProperty(context, path, row->className, row->property, sizeof value, value);
    switch (status) {
    case CIM_OK:
        break;
    // The read has already put out its message, so the status is passed on without a second one.
    case KORVEX_ALREADY_REPORTED:
        return KORVEX_ALREADY_REPORTED;
    case CIM_ACCESS_DENIED:
        KorvexError("Insufficient user privileges to perform operation.");
        return KORVEX_INSUFFICIENT_PRIVILEGES;
    case CIM_NOT_SUPPORTED:
        KorvexError("%s", kNotSupportedHere);
        return KORVEX_NOT_SUPPORTED;
    default:
        KorvexError("Failed to get object value.");
        return KORVEX_FAILURE;
    }
    if (labelMode == 0) {
        KorvexPrint("%s", value);
    } else {
        // The table's spelling of the object goes in, not the caller's, because the label search
        // is case sensitive.
        PrintLabelled(context, group, row->object, path, value);
    }
    return KORVEX_SUCCESS;
}

// Returns 1 if the object reads as "::", the unspecified IPv6 address, and 0 otherwise. Failures
// also return 0, so a caller cannot take 0 as proof that an address is set.
uint32_t KorvexGetConfigIPAddress(KorvexExecutionContext* context, const char* group, const char* object,
                                  uint16_t index)
{
    if (context == nullptr || group == nullptr || object == nullptr) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    if (KorvexConfigFindGroup(group) == nullptr) {
        KorvexError("Invalid group name specified.");
        return 0;
    }
    const KorvexConfigMappingEntry* row = nullptr;
    char path[KORVEX_CFG_PATH_SIZE];
    if (ResolveObject(group, object, index, &row, path) != 0) {
        return 0;
    }
    if (!RowShownHere(context, row->supportMask)) {
        KorvexError("%s", kNotSupportedHere);
        return 0;
    }
    char value[kValueSize];
    switch (KorvexConfigReadProperty(context, path, row->className, row->property, sizeof value, value)) {
    case CIM_OK:
        return strcmp(value, "::") == 0 ? 1 : 0;
    case CIM_ACCESS_DENIED:
        KorvexError("Insufficient user privileges to perform operation.");
        return 0;
    case CIM_NOT_SUPPORTED:
        KorvexError("%s", kNotSupportedHere);
        return 0;
    default:
        KorvexError("Failed to get object value.");
        return 0;
    }
}

// Finds the slot of a user by reading the names in slots 1 to 16, then shows that slot as group
// cfgUserAdmin. The comparison is case sensitive, and if two slots hold the same name the lower
// one is shown. An empty name is refused at the start, since it would match a slot whose name
// reads as empty.
int KorvexGetConfigDisplayUserInfo(KorvexExecutionContext* context, const char* user, bool verbose)
{
    if (context == nullptr || user == nullptr || user[0] == '\0') {
        return KORVEX_SYNTAX_ERROR;
    }
    constexpr uint16_t kUsers = 16;
    for (uint16_t i = 1; i <= kUsers; ++i) {
        char path[KORVEX_CFG_PATH_SIZE];
        KorvexConfigObjectPath(path, sizeof path, "OEM_QARN_User", "UserID", i);
        char name[kValueSize];
        CIM_STATUS status = KorvexConfigReadProperty(context, path, "OEM_QARN_User", "UserName", sizeof name, name);
        // A slot whose read failed is not shown: the search ends with the failure.
        if (status == CIM_ACCESS_DENIED) {
            KorvexError("Insufficient user privileges to perform operation.");
            return KORVEX_INSUFFICIENT_PRIVILEGES;
        }
        if (status == KORVEX_ALREADY_REPORTED) {
            return KORVEX_ALREADY_REPORTED;
        }
        if (status != CIM_OK) {
            KorvexError("Failed to get object value.");
            return KORVEX_FAILURE;
        }
        if (strcmp(name, user) == 0) {
            return KorvexGetConfigDisplayGroup(context, "cfgUserAdmin", i, verbose);
        }
    }
    KorvexError("The specified user does not exist.");
    return KORVEX_NOT_FOUND;
}

// Parses the options and hands over to one display or to the save. The modes are tried in a fixed
// order: -u, -h, -f, -g alone, then -g with -o. The first two accept no company, so their checks
// compare the whole flag word and not single bits.
int KorvexGetconfig(KorvexExecutionContext* context, int argc, char** argv)
{
    // The constructors ending in 0 make an option optional and allow it once; giving -g twice, for
    // example, is a parse error.
    arg_str* file = arg_str0("f", nullptr, "file", nullptr);
    arg_str* group = arg_str0("g", nullptr, "group", nullptr);
    arg_str* object = arg_str0("o", nullptr, "object", nullptr);
    arg_int* index = arg_int0("i", nullptr, "index", nullptr);
    arg_str* user = arg_str0("u", nullptr, "user", nullptr);
    arg_lit* help = arg_lit0("h", nullptr, nullptr);
    arg_lit* verbose = arg_lit0("v", nullptr, nullptr);
    // The word struct is needed because argtable uses arg_end both as a type and as a function,
    // and the function name hides the type. The end entry has to come last in the table; it keeps
    // up to 20 parse errors.
    struct arg_end* end = arg_end(20);
    KorvexArgTable table(file, group, object, index, user, help, verbose, end);

    if (context == nullptr || argv == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    // Since each option is optional, a bare command would parse without error and end in silent
    // success. It is refused here instead.
    if (argc == 1) {
        KorvexError("The syntax of the command specified is not correct.");
        return KORVEX_SYNTAX_ERROR;
    }
    if (!table.Built()) {
        return KORVEX_SYNTAX_ERROR;
    }
    if (table.Parse(argc, argv) != 0) {
        KorvexError("The syntax of the command specified is not correct.");
        return KORVEX_SYNTAX_ERROR;
    }

    uint32_t flags = (group->count > 0 ? kOptG : 0) | (index->count > 0 ? kOptI : 0) |
                     (file->count > 0 ? kOptF : 0) | (user->count > 0 ? kOptU : 0) |
                     (help->count > 0 ? kOptH : 0) | (object->count > 0 ? kOptO : 0) |
                     (verbose->count > 0 ? kOptV : 0);
    // 0 is kept for "no -i given". A number outside 1 to 65535 becomes 65534, so CheckIndex
    // reports it as out of range and does not ask for a missing -i. Without this, -i 70000 would
    // be cut to 16 bits and select slot 4464.
    uint16_t slot = 0;
    if (index->count > 0) {
        int given = index->ival[0];
        slot = given >= 1 && given <= 65535 ? static_cast<uint16_t>(given) : 65534;
    }

    if (flags & kOptU) {
        if (flags != kOptU) {
            KorvexError("Invalid syntax. The -u option is not valid with any other options.");
            return KORVEX_SYNTAX_ERROR;
        }
        return KorvexGetConfigDisplayUserInfo(context, user->sval[0], false);
    }
    if (flags & kOptH) {
        if (flags != kOptH) {
            KorvexError("Invalid syntax. The -h option is not valid with any other options.");
            return KORVEX_SYNTAX_ERROR;
        }
        return KorvexGetConfigDisplayGroupList(context);
    }
    if (flags & kOptF) {
        if (flags & kOptI) {
            KorvexError("Invalid syntax. The -f is not valid with the option specified.");
            return KORVEX_SYNTAX_ERROR;
        }
        // The interface id is tested by bits: 0x08, 0x10 or 0x20 rules out a file.
        if (context->interfaceId & kNoFileInterfaces) {
            KorvexPrint("%s", kNotSupportedHere);
            return KORVEX_NOT_SUPPORTED;
        }
        // With -g the save gets that group's name; null tells it that no group was named.
        return KorvexGetconfigToFile(context, file->sval[0], (flags & kOptG) ? group->sval[0] : nullptr);
    }
    if ((flags & kOptG) && !(flags & kOptO)) {
        return KorvexGetConfigDisplayGroup(context, group->sval[0], slot, (flags & kOptV) != 0);
    }
    if (!(flags & (kOptG | kOptO))) {
        return KORVEX_SUCCESS;
    }
    // At this point -o is known to be present, as the tests above have returned for the other
    // cases.
    if (!(flags & kOptG)) {
        KorvexError("The -o option requires that -g also be specified.");
        return KORVEX_SYNTAX_ERROR;
    }
    // Mode 0 prints the bare value, without a label.
    return KorvexGetConfigDisplayObject(context, group->sval[0], object->sval[0], slot, 0);
}

// Prints the help text from fixed lists and returns 0; the context is not used.
int KorvexGetconfigHelp(KorvexExecutionContext* /*context*/)
{
    const std::string rule(KORVEX_RULE_LENGTH, '-');
    KorvexPrint("%s", "");
    KorvexPrint("getconfig -- %s", "display KIV configuration properties");
    KorvexPrint("\nUsage:\n");
    const char* usage[] = {
        "korvex getconfig -g <group>",
        "korvex getconfig -g <group> -v",
        "korvex getconfig -g <group> -o <object>",
        "korvex getconfig -g <group> -i <index>",
        "korvex getconfig -u <username>",
        "korvex getconfig -h",
        "korvex getconfig -f <filename>",
    };
    // The lines go through "%s", so a percent sign in a help text would be printed and not taken
    // as a format.
    for (const char* line : usage) {
        KorvexPrint("%s", line);
    }
    KorvexPrint("%s", "");
    KorvexPrint("%s", rule.c_str());
    KorvexPrint("%s", "");
    KorvexPrint("Valid Options:\n");
    const char* options[] = {
        "-g : specifies the configuration group to display",
        "-o : specifies the configuration object to display (used with -g)",
        "-i : index of indexed group (used with -g)",
        "-u : display group associated with a specific user",
        "-h : display all available configuration groups",
        "-v : show detailed object value information",
        "-f : save KIV configuration to a file",
    };
    for (const char* line : options) {
        KorvexPrint("%s", line);
    }
    KorvexPrint("%s", "");
    KorvexPrint("%s", rule.c_str());
    KorvexPrint("%s", "");
    KorvexPrint("Usage Examples:\n");
    // The spacing between examples comes from the "\n" inside the texts, not from the loop, so a
    // new entry has to bring its own.
    const char* examples[] = {
        "- Display an entire group, in this case the serial configuration:",
        "  korvex getconfig -g cfgSerial\n",
        "- Display a single object from a particular group:",
        "  korvex getconfig -g cfgSerial -o cfgSerialBaudRate\n",
        "- Display an indexed group:",
        "  korvex getconfig -g cfgUserAdmin -o cfgUserAdminUserName -i 2\n",
        "- Display information about a particular user configuration:",
        "  korvex getconfig -u user55\n",
        "- Display detailed object value information for a group:",
        "  korvex getconfig -g cfgUserAdmin -i 2 -v",
        "- Save KIV configuration to a file:\n",
        "  korvex getconfig -f config.txt",
    };
    for (const char* line : examples) {
        KorvexPrint("%s", line);
    }
    KorvexPrint("%s", "");
    KorvexPrint("%s", rule.c_str());
    KorvexPrint("%s", "");
    return 0;
}
