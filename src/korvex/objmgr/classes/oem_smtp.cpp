// OEM_QARN_SMTP: the mail server of the e-mail alerts.
#include "oem_rows.h"
#include "smtp.h"

namespace {

constexpr QualifierEntry kServer[] = {OEM_MAXLEN("256"), OEM_END_QUALIFIERS};

}  // namespace

const ClassPropertyEntry oemSmtpClassProperties[] = {
    OEM_PROPERTY("ServerIpAddress", CIM_TYPE_STRING, kServer),
    OEM_END_PROPERTIES,
};

const ProviderPropertyEntry oemSmtpPropertyTable[] = {
    {"ServerIpAddress", SmtpGetServerIpAddress, SmtpSetServerIpAddress},
    {nullptr},
};
