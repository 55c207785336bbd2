// OEM_QARN_KMS_Profile: the key-management server profiles, each property a
// configuration command of the firmware middleware. Every "MaxLen" row of
// this class has type 0 (string).
#include "kmsprofile.h"
#include "oem_rows.h"

namespace {

// The index identifies the profile, so it can be read but not changed.
constexpr QualifierEntry kIndex[] = {OEM_READ, OEM_QUALIFIER("MaxLen", CIM_TYPE_STRING, "32"),
                                     OEM_END_QUALIFIERS};
// Shared by the four writable properties. It declares no MaxLen, so this class states no length
// limit for them, not even for the port number and the timeout, which are strings here.
constexpr QualifierEntry kFree[] = {OEM_VALUES(""), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemKmsProfileClassProperties[] = {
    OEM_PROPERTY("KmsProfileIndex", CIM_TYPE_STRING, kIndex),
    OEM_PROPERTY("KmsProfileIPAddress", CIM_TYPE_STRING, kFree),
    OEM_PROPERTY("KmsProfilePortNumber", CIM_TYPE_STRING, kFree),
    OEM_PROPERTY("KmsProfileTimeout", CIM_TYPE_STRING, kFree),
    OEM_PROPERTY("KmsProfileDevGroup", CIM_TYPE_STRING, kFree),
    OEM_END_PROPERTIES,
};

// The accessors sit in the fourth and fifth columns, which take an instance, since there are
// several profiles; the plain pair is null throughout.
const ProviderPropertyEntry oemKMSProfileTable[] = {
    {"KmsProfileIndex", nullptr, nullptr, KMSProfileGetIndex, nullptr},
    {"KmsProfileIPAddress", nullptr, nullptr, KMSProfileGetIPAddress, KMSProfileSetIPAddress},
    {"KmsProfilePortNumber", nullptr, nullptr, KMSProfileGetPortNumber, KMSProfileSetPortNumber},
    {"KmsProfileTimeout", nullptr, nullptr, KMSProfileGetTimeout, KMSProfileSetTimeout},
    {"KmsProfileDevGroup", nullptr, nullptr, KMSProfileGetDevGroup, KMSProfileSetDevGroup},
    {nullptr},
};
