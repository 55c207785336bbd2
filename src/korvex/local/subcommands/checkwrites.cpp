// The checks a subcommand makes of every value before its first write.
#include "checkwrites.h"

#include <memory>

#include "config.h"
#include "inifile.h"
#include "output.h"
#include "tracelog.h"

CIM_STATUS KorvexCheckWrites(const KorvexExecutionContext* context, std::initializer_list<KorvexPlannedWrite> writes,
                             size_t* refused)
{
    if (context == nullptr || context->clientInterface == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    size_t at = 0;
    for (const KorvexPlannedWrite& w : writes) {
        CIM_STATUS status = context->clientInterface->validateProperty(w.className, w.property, w.value);
        if (status != CIM_OK && status != w.lifted) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s->%s refused before any write, CIM_STATUS = %d\n",
                            TRACE_FILE, __LINE__, w.className, w.property, static_cast<int>(status));
            if (refused != nullptr) {
                *refused = at;
            }
            return status;
        }
        ++at;
    }
    return CIM_OK;
}

int KorvexCheckConfigWrites(KorvexExecutionContext* context, const char* group, uint16_t index,
                            std::initializer_list<KorvexPlannedObject> objects)
{
    // The guards between objects judge a switch the command turns off on
    // its way (written before what it guards) as off, as for a file section.
    std::unique_ptr<IniFile, decltype(&inifileClose)> planned(inifileCreate(), inifileClose);
    IniSection* section = planned != nullptr ? inifileAddNewSection(planned.get(), group) : nullptr;
    for (const KorvexPlannedObject& o : objects) {
        if (section == nullptr || inifileSetKeyValueByHandle(section, o.object, o.value) != 0) {
            KorvexError("Unable to allocate memory needed to perform operation.");
            return KORVEX_FAILURE;
        }
    }
    struct SectionScope {
        explicit SectionScope(IniSection* s) { KorvexConfigSetFileSection(s); }
        ~SectionScope() { KorvexConfigSetFileSection(nullptr); }
    } scope(section);
    for (const KorvexPlannedObject& o : objects) {
        int status = KorvexConfigSetObjectValue(context, group, o.object, index, o.value, 1);
        switch (status) {
        case KORVEX_SUCCESS:
            continue;
        case KORVEX_INVALID_OBJECT:
        case KORVEX_SYNTAX_ERROR:
            // The value the set would refuse (the callers name fixed objects
            // of a group without index, so no other check answers these):
            // the set's message and exit code.
            KorvexError("The specified object value is not valid.");
            return KORVEX_SYNTAX_ERROR;
        case KORVEX_NOT_SUPPORTED:
            KorvexError("This option is not supported on this type of TAMB.");
            return status;
        default:
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: %s.%s refused before any write, status = %d\n",
                            TRACE_FILE, __LINE__, group, o.object, status);
            return status;
        }
    }
    return KORVEX_SUCCESS;
}
