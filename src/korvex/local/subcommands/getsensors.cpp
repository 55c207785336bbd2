// getsensors: lists the server's sensors, one block of lines per sensor,
// walking the sensor instances by index until the Kiv has no more. No
// command-table row reaches it.
#include <cstdint>
#include <iterator>

#include "kivmethod.h"
#include "output.h"
#include "strlib.h"
#include "subcommands.h"
#include "tracelog.h"

namespace {

constexpr uint32_t kInstanceSize = 1024;
constexpr const char* kSensorClass = "OEM_QARN_Sensor";
// The interface that keeps its output buffer until the end of the command.
constexpr uint32_t kInterfaceKeepsBuffer = 2;

// The numbers the Format property carries. 0 is not among them: ShowSensor uses it for a missing
// property, which then fails like an unknown format.
enum SensorFormat : uint8_t {
    SENSOR_THRESHOLD = 1,
    SENSOR_DISCRETE = 2,
    SENSOR_REDUNDANCY = 3,
};

// Null stands for an unknown format. ShowSensor uses that as its validity check, so a new format
// needs a case here before its sensors can be shown.
const char* FormatText(uint8_t format)
{
    switch (format) {
    case SENSOR_THRESHOLD: return "Threshold";
    case SENSOR_DISCRETE: return "Discrete";
    case SENSOR_REDUNDANCY: return "Redundent";
    default: return nullptr;
    }
}

struct ThresholdLine {
    const char* label;
    const char* property;
};

// Row order is print order, and the labels hold their own padding to line up with those in
// ShowSensor. The loops take their length from std::size, so a new row needs no other change.
constexpr ThresholdLine kThresholdLines[] = {
    {"Reading            : ", "Reading"},
    {"Warn Threshold Min : ", "WarningThresholdMin"},
    {"Warn Threshold Max : ", "WarningThresholdMax"},
    {"Fail Threshold Min : ", "FailThresholdMin"},
    {"Fail Threshold Max : ", "FailThresholdMax"},
};

// Prints one sensor's block. A missing value or an unknown format is a
// failure (1): nothing the Kiv did not say is printed as its answer.
int ShowSensor(const ClientInterfaceTable* client, const ObjMgrInstance* instance, uint16_t number)
{
    const char* name = client->instanceGetPropertyValue(instance, "Name");
    const char* type = client->instanceGetPropertyValue(instance, "TypeText");
    const char* status = client->instanceGetPropertyValue(instance, "StatusText");
    const char* formatValue = client->instanceGetPropertyValue(instance, "Format");
    // A Format of "2" becomes 2 and then "Discrete"; a missing one becomes 0, for which FormatText
    // returns null.
    const uint8_t format = formatValue != nullptr ? StrToUINT8(formatValue) : 0;
    const char* formatText = FormatText(format);
    if (formatText == nullptr) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unknown sensor format: %u\n", TRACE_FILE, __LINE__,
                        static_cast<unsigned>(format));
        return KORVEX_FAILURE;
    }
    if (name == nullptr || type == nullptr || status == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_FAILURE;
    }
    KorvexPrint("Number             : %u", static_cast<unsigned>(number));
    KorvexPrint("Name               : %s", name);
    KorvexPrint("Type               : %s", type);
    KorvexPrint("Status             : %s", status);
    KorvexPrint("Format             : %s", formatText);
    // Discrete and redundancy sensors show a state in place of readings and end here; what follows
    // is for threshold sensors alone.
    if (format != SENSOR_THRESHOLD) {
        const char* state = client->instanceGetPropertyValue(instance, "State");
        if (state == nullptr) {
            TRACE_ASSERT_FAILED();
            return KORVEX_FAILURE;
        }
        KorvexPrint("State              : %s", state);
        return KORVEX_SUCCESS;
    }
    // The values are collected in one loop and printed in a second, so that a missing one stops
    // the sensor before any of these five lines is shown.
    const char* values[std::size(kThresholdLines)] = {};
    for (size_t k = 0; k < std::size(kThresholdLines); ++k) {
        values[k] = client->instanceGetPropertyValue(instance, kThresholdLines[k].property);
        if (values[k] == nullptr) {
            TRACE_ASSERT_FAILED();
            return KORVEX_FAILURE;
        }
    }
    for (size_t k = 0; k < std::size(kThresholdLines); ++k) {
        KorvexPrint("%s%s", kThresholdLines[k].label, values[k]);
    }
    return KORVEX_SUCCESS;
}

}  // namespace

// Asks for sensors 1, 2, 3 and so on, one getInstance call each, and prints each before asking for
// the next. A failure at sensor 5 therefore leaves the first four on display. If index 1 is
// already unknown, the command succeeds with no sensor lines.
int KorvexGetsensors(KorvexExecutionContext* context, int argc, char** /*argv*/)
{
    if (context == nullptr) {
        TRACE_ASSERT_FAILED();
        return KORVEX_SYNTAX_ERROR;
    }
    if (argc >= 2) {
        KorvexError("%s", KORVEX_MSG_NO_OPTIONS);
        return KORVEX_SYNTAX_ERROR;
    }
    const ClientInterfaceTable* client = context->clientInterface;
    // One buffer serves the whole walk. initInstance sets it up anew each turn, so no value of a
    // sensor may be used after its turn ends.
    alignas(8) char buffer[kInstanceSize];
    // The walk ends at the Kiv's "no such sensor" at the latest after the
    // last 16-bit index.
    for (uint32_t n = 1; n <= UINT16_MAX; ++n) {
        // n is 32 bits wide so that it can pass 65535 and end the loop; a 16-bit counter would
        // wrap to 0 and go on. For n = 7 the path is OEM_QARN_Sensor.Index=7, and the longest path
        // takes 27 of the 64 characters.
        char path[64] = {};
        StrFormatBounded(path, sizeof path, "%s.%s=%u", kSensorClass, "Index", n);
        ObjMgrInstance* instance = client->initInstance(buffer, sizeof buffer);
        if (instance == nullptr) {
            KorvexError("Insufficient resources to perform operation.");
            return KORVEX_FAILURE;
        }
        CIM_STATUS status = client->getInstance(context->handle, path, nullptr, instance);
        // This status marks the end of the list. It has to be tested before the general failure
        // below, which would otherwise turn a complete listing into an error.
        if (status == CIM_NO_SUCH_PROPERTY) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Done with sensor enumeration\n", TRACE_FILE,
                            __LINE__);
            return KORVEX_SUCCESS;
        }
        if (status == CIM_ACCESS_DENIED) {
            KorvexError("%s", KORVEX_MSG_PRIVILEGES);
            return KORVEX_INSUFFICIENT_PRIVILEGES;
        }
        if (status != CIM_OK) {
            TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: GetInstance failed, cimstatus = %u\n", TRACE_FILE,
                            __LINE__, status);
            return KORVEX_FAILURE;
        }
        // The cast loses nothing, as the loop keeps n at or below 65535.
        if (int rc = ShowSensor(client, instance, static_cast<uint16_t>(n)); rc != KORVEX_SUCCESS) {
            return rc;
        }
        KorvexPrint("%s", "");
        if (context->interfaceId != kInterfaceKeepsBuffer) {
            KorvexFlushOutputBuffer();
        }
    }
    // Reached when index 65535 was read without an end mark; that too counts as a full listing.
    return KORVEX_SUCCESS;
}

int KorvexGetsensorsHelp(KorvexExecutionContext* /*context*/)
{
    KorvexPrint("getsensors -- %s", "display system sensors");
    KorvexPrint("\nUsage:\n");
    KorvexPrint("korvex getsensors\n");
    return 0;
}
