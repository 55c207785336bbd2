// The table-driven provider of single-instance classes: it finds a property
// by exact name in the record's property table, checks the caller's rights
// and calls the row's getter or setter. Classes with their own operations
// call these for the common part.
#pragma once

#include <cstdint>

#include "omapi.h"

// The rights test of every provider operation: 0 when the record's authority
// holds every bit of `rights`, else 2. A record without an authority is
// refused (with the assert line), never served as if it had every right.
CIM_STATUS MeCheckRights(const ProviderRecord* record, uint32_t rights);

// The row of exactly that name, or null.
const ProviderPropertyEntry* MeFindPropertyRow(const ProviderPropertyEntry* table,
                                               const char* propertyName);

// Provider operations 7, 8, 1 and 4.
CIM_STATUS MeGetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                         uint16_t size, char* out);
CIM_STATUS MeSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                         const char* value);
// GetProperty of the power class: MeGetProperty, but the PCIe allocation
// without the firmware middleware is 7 (not supported).
CIM_STATUS MePowerGetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                              uint16_t size, char* out);
CIM_STATUS MeGetInstance(ProviderRecord* record, const char* path, const char* filter,
                         ObjMgrInstance* instance);
CIM_STATUS MeModifyInstance(ProviderRecord* record, const char* path, const char* list);

// Operations 2, 3, 5 and 6: after their rights test, never supported.
CIM_STATUS MeCreateInstance(ProviderRecord* record, const char* path);
CIM_STATUS MeDeleteInstance(ProviderRecord* record, const char* path);
CIM_STATUS MeEnumerateInstances(ProviderRecord* record, const char* className, uint32_t flags,
                                ObjMgrInstanceList* list);
CIM_STATUS MeEnumerateInstanceNames(ProviderRecord* record, const char* className,
                                    ObjMgrNameList* list);

// The user class's enumerations: 7 always.
CIM_STATUS MeUserEnumerateInstances(ProviderRecord* record, const char* className, uint32_t flags,
                                    ObjMgrInstanceList* list);
CIM_STATUS MeUserEnumerateInstanceNames(ProviderRecord* record, const char* className,
                                        ObjMgrNameList* list);

// SetProperty of the virtual media class: the generic one under its lock;
// 507 when the lock cannot be had.
CIM_STATUS MeVirtMedSetProperty(ProviderRecord* record, const char* path, const char* propertyName,
                                const char* value);

CIM_STATUS MeInit();
CIM_STATUS MeUninit(ProviderRecord* record);
