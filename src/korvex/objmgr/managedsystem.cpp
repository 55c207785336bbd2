/*
 * Walks one table of classes to define each class and register its provider, or to undo both, for
 * the whole table or for a single name. The class comes before its provider on the way up, and the
 * provider goes first on the way down. One flag records that the whole table was set up; the
 * functions for a single class neither read nor change it.
 */
#include "managedsystem.h"

#include <cstring>

uint32_t bAllClassesCreated = 0;

// Row 45 becomes OemLocalConfigurityInit with MeLocalConfigInit: the two words may differ. The row
// number is dropped.
#define OBJMGR_MANAGED_ROW(row, name, oem, me) \
    {name, Oem##oem##Init, Oem##oem##Uninit, Me##me##Init, Me##me##Uninit},
const ManagedSystemEntry managedSystemTable[OBJMGR_MANAGED_CLASS_COUNT + 1] = {
    OBJMGR_MANAGED_CLASSES(OBJMGR_MANAGED_ROW){nullptr, nullptr, nullptr, nullptr, nullptr},
};
#undef OBJMGR_MANAGED_ROW

namespace {

// Case-sensitive exact match; a null name finds nothing.
const ManagedSystemEntry* FindRow(const char* className)
{
    if (className == nullptr) {
        return nullptr;
    }
    for (const ManagedSystemEntry* row = managedSystemTable; row->className != nullptr; ++row) {
        if (strcmp(row->className, className) == 0) {
            return row;
        }
    }
    return nullptr;
}

}  // namespace

// Stops at the first failure, with the flag still 0.
CIM_STATUS ManagedSystemInit()
{
    for (const ManagedSystemEntry* row = managedSystemTable; row->className != nullptr; ++row) {
        if (CIM_STATUS status = row->oemInit(); status != CIM_OK) {
            return status;
        }
        if (CIM_STATUS status = row->meInit(); status != CIM_OK) {
            return status;
        }
    }
    bAllClassesCreated = 1;
    return CIM_OK;
}

CIM_STATUS ManagedSystemUninit()
{
    if (bAllClassesCreated == 0) {
        return CIM_OK;
    }
    for (const ManagedSystemEntry* row = managedSystemTable; row->className != nullptr; ++row) {
        row->meUninit();
        row->oemUninit();
    }
    bAllClassesCreated = 0;
    return CIM_OK;
}

CIM_STATUS ManagedSystemInitClassAndProvider(const char* className)
{
    const ManagedSystemEntry* row = FindRow(className);
    if (row == nullptr) {
        return CIM_NO_SUCH_PROPERTY;
    }
    if (CIM_STATUS status = row->oemInit(); status != CIM_OK) {
        return status;
    }
    return row->meInit();
}

// If unregistering fails, the class stays defined.
CIM_STATUS ManagedSystemUninitClassAndProvider(const char* className)
{
    const ManagedSystemEntry* row = FindRow(className);
    if (row == nullptr) {
        return CIM_NO_SUCH_PROPERTY;
    }
    if (CIM_STATUS status = row->meUninit(); status != CIM_OK) {
        return status;
    }
    return row->oemUninit();
}
