// The message-log, log-record and sensor providers: read-mostly objects
// built from the log and sensor accessors. A GetProperty builds the whole
// instance and picks one value from it.
#include "log_providers.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "base_provider.h"
#include "instance.h"
#include "logs.h"
#include "objpath.h"
#include "sel.h"
#include "sensor.h"
#include "strlib.h"
#include "tracelog.h"

namespace {

// Turns object paths into instances for message logs, single log records and sensors. Each
// get-instance function checks the read right, parses the path into a stack buffer, validates its
// keys, fetches the data and adds it to the caller's instance as text properties. The get-property
// functions run that same build through the record's getInstance pointer and copy one value out,
// so reading one property costs as much as reading the whole object. Clearing a log is the one
// operation that changes anything, and it needs a right of its own. No state is kept here between
// calls.
constexpr uint16_t kLogPathArea = 256;
constexpr uint16_t kSensorPathArea = 1024;
constexpr uint32_t kLogInstanceSize = 256;
// PickProperty sizes its stack buffer by this constant, so an instance size handed to it must not
// be larger.
constexpr uint32_t kSensorInstanceSize = 1024;
// This is searched for as plain text anywhere in the path, not looked up as a parsed key, so
// spelling and case must match exactly.
constexpr std::string_view kRawStampKey = "TimestampFormat=YYYYMMDDHHMMSS";
constexpr size_t kStampDigits = 14;   // YYYYMMDDHHMMSS before any fraction
// The decoder's stamp of a record that carries none (OEM records 0xE0 to 0xFF).
constexpr std::string_view kNoStamp = "Not Applicable";

// Other covers both a null name and an unknown one, so callers need a single branch to refuse
// them.
enum class LogName { Sel, Kivlog, Tracelog, Other };

// The comparison is exact and case-sensitive: "SEL" is found, while "sel" gives Other.
LogName LogOf(const char* name)
{
    if (name == nullptr) {
        return LogName::Other;
    }
    if (strcmp(name, "SEL") == 0) {
        return LogName::Sel;
    }
    if (strcmp(name, "KIVLOG") == 0) {
        return LogName::Kivlog;
    }
    if (strcmp(name, "TRACELOG") == 0) {
        return LogName::Tracelog;
    }
    return LogName::Other;
}

// The record, its authority and the provider table: the checks that open
// every operation here (assert line and 4), then the read right (2).
CIM_STATUS OpenRead(const ProviderRecord* record, const void* required)
{
    // The required pointer is only tested for null here; the callers pass the instance they are
    // about to fill.
    if (record == nullptr || record->authContext == nullptr || required == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (CIM_STATUS status = MeCheckRights(record, AUTH_READ); status != CIM_OK) {
        return status;
    }
    // AddAll calls through this table without testing it, so a get-instance function must pass
    // this check before it adds properties.
    if (ObjMgrGetProviderInterface() == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    return CIM_OK;
}

// A message-log path: one key, "Name". 0 with the log's name, or the answer.
CIM_STATUS MessageLogName(const char* path, unsigned char (&area)[kLogPathArea], const char** name)
{
    // The caller owns the area because the name goes back as a pointer and is used after this
    // function returns. Taking the array by reference keeps sizeof at the full 256 bytes instead
    // of the size of a pointer.
    if (CIM_STATUS status = ObjectPathInit(area, sizeof area, path); status != CIM_OK) {
        return status;
    }
    const auto* parsed = reinterpret_cast<const ObjectPath*>(area);
    if (ObjectPathGetKeyCount(parsed) != 1) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid number of keys in object path\n", TRACE_FILE,
                        __LINE__);
        return CIM_INVALID_PARAMETER;
    }
    const char* key = ObjectPathGetKeyName(parsed, 0);
    // A null key name is refused together with a wrong one, and is traced as an empty text because
    // %s must not be given a null pointer.
    if (key == nullptr || strcmp(key, "Name") != 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid keyname specified: %s\n", TRACE_FILE, __LINE__,
                        key != nullptr ? key : "");
        return CIM_INVALID_PARAMETER;
    }
    *name = ObjectPathGetKeyValue(parsed, 0);
    return *name != nullptr ? CIM_OK : CIM_INVALID_PARAMETER;
}

// The number of records of a log; false when the log refused the count. The
// controller and trace logs count the records a listing shows.
bool RecordCount(LogName log, uint32_t* count)
{
    *count = 0;
    switch (log) {
    case LogName::Sel: {
        // The SEL accessor fills a 16-bit count, so it needs a local of that width before the
        // value is widened into the 32-bit result.
        uint16_t entries = 0;
        if (SelGetNumberOfEntries(&entries) != SYSCORE_OK) {
            return false;
        }
        *count = entries;
        return true;
    }
    case LogName::Kivlog:
        return LogGetNumListed(SYSCORE_LOG_KIVLOG, count) == SYSCORE_OK;
    case LogName::Tracelog:
        return LogGetNumListed(SYSCORE_LOG_TRACELOG, count) == SYSCORE_OK;
    case LogName::Other:
        break;
    }
    return false;
}

// The GetProperty shape of these providers: the whole instance into a
// buffer of `size`, then one value of it.
CIM_STATUS PickProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size, char* out,
                        uint32_t instanceSize, const char* filter)
{
    if (record == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (record->authContext == nullptr || path == nullptr || propertyName == nullptr || size == 0 ||
        out == nullptr) {
        return CIM_INVALID_PARAMETER;
    }
    if (CIM_STATUS status = MeCheckRights(record, AUTH_READ); status != CIM_OK) {
        return status;
    }
    // The instance is built in this stack buffer and ends with the call, which is why the value is
    // copied to the caller instead of being returned by pointer. The instance size limits how much
    // of it is used: a message log gets 256 of the 1024 bytes. The alignment is there because the
    // raw bytes are used as an instance structure.
    alignas(4) unsigned char buffer[kSensorInstanceSize];
    ObjMgrInstance* instance = ObjMgrInitInstance(buffer, instanceSize);
    if (instance == nullptr) {
        return CIM_MEMMGR_FAILED;
    }
    // The build goes through the pointer in the record, not straight to a function here, so a
    // record that has no getInstance can serve no single property either.
    if (record->getInstance == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_NOT_SUPPORTED;
    }
    if (CIM_STATUS status = record->getInstance(record, path, filter, instance); status != CIM_OK) {
        return status;
    }
    // A getInstance that answered CIM_OK may still have left the instance unmarked or without
    // properties. Both cases are answered as a missing property before the lookup by name.
    if (instance->magic != OBJMGR_INSTANCE_MAGIC || ObjMgrInstanceGetPropertyCount(instance) == 0) {
        return CIM_NO_SUCH_PROPERTY;
    }
    const char* value = ObjMgrInstanceGetPropertyValue(instance, propertyName);
    if (value == nullptr) {
        return CIM_NO_SUCH_PROPERTY;
    }
    const size_t length = strlen(value);
    // The terminator must fit too: a value of four characters needs a size of 5, and with a size
    // of 4 it is refused. The output is then left untouched, never filled with a shortened value.
    if (length >= size) {
        return CIM_BUFFER_TOO_SMALL;
    }
    memcpy(out, value, length + 1);
    return CIM_OK;
}

// Adds the properties in order; the first failure is the answer.
CIM_STATUS AddAll(ObjMgrInstance* instance, std::initializer_list<std::pair<const char*, const char*>> properties)
{
    const ProviderInterfaceTable* api = ObjMgrGetProviderInterface();
    for (const auto& [name, value] : properties) {
        // Properties added before a failure stay in the instance, so a caller must not use its
        // content unless the answer is CIM_OK.
        if (CIM_STATUS status = api->instanceAddProperty(instance, name, value); status != CIM_OK) {
            TRACE_ASSERT_FAILED();
            return status;
        }
    }
    return CIM_OK;
}

// A record number of the path: decimal 1 to 65535. A larger number would
// otherwise be read in 16 bits and serve another record under its name.
bool RecordNumber(const char* text, uint16_t* number)
{
    // The limit of five characters also keeps the sum below from overflowing, as it can reach
    // 99999 at most. Leading zeros count towards it: "00012" is read as 12, but "000012" is
    // refused.
    if (text == nullptr || *text == '\0' || strlen(text) > 5) {
        return false;
    }
    uint32_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint32_t>(*c - '0');
    }
    // Five digits can still exceed 16 bits. "70000" passes the loop and is stopped here; the cast
    // alone would turn it into 4464 and pick that record.
    if (value == 0 || value > 0xFFFF) {
        return false;
    }
    *number = static_cast<uint16_t>(value);
    return true;
}

// Gathers the texts of one record, whichever log it comes from, so that the instance is built in
// one place. The initial values stand where a log supplies nothing: SelTexts leaves the source at
// "system", and LineTexts leaves logData empty.
struct RecordTexts {
    char timestamp[SEL_TIMESTAMP_SIZE] = "";
    char source[sizeof(SyscoreLogRecord::source)] = "system";
    char severity[sizeof(SyscoreLogRecord::severity)] = "0";
    char description[SEL_DESCRIPTION_SIZE] = "";
    // Five characters for each raw byte are exactly enough. The first byte takes four, as in
    // "0x1f", and each later one takes five with its leading space, so n bytes need 5n - 1
    // characters plus the terminator.
    char logData[SEL_RECORD_SIZE * 5] = "";
};

// The SEL's entry `number` as texts: 0, 1 for a failed read or conversion,
// 4 for a number beyond the log.
CIM_STATUS SelTexts(const char* path, uint16_t number, RecordTexts& texts)
{
    uint16_t entries = 0;
    if (SelGetNumberOfEntries(&entries) != SYSCORE_OK) {
        return CIM_FAILED;
    }
    // The count is compared before the read so that a number past the end is told apart from a
    // failed read. Numbers start at 1, so one equal to the count is the last record.
    if (number > entries) {
        return CIM_INVALID_PARAMETER;
    }
    char stamp[SEL_TIMESTAMP_SIZE] = "";
    uint8_t severity = 0;
    uint8_t raw[SEL_RECORD_SIZE] = {};
    if (SelGetTextByIndex(number, texts.description, sizeof texts.description, stamp, sizeof stamp, &severity, raw) !=
        SYSCORE_OK) {
        return CIM_FAILED;
    }
    // The last byte of both buffers is forced to zero because they are used as C strings from here
    // on, even if the decoder filled them completely.
    stamp[sizeof stamp - 1] = '\0';
    texts.description[sizeof texts.description - 1] = '\0';
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: SEL Timestamp from Common SEL API: %s\n", TRACE_FILE,
                    __LINE__, stamp);
    const std::string_view pathText(path);
    const std::string_view stampText(stamp);
    // This test comes first, so a caller asking for the raw form gets each stamp as decoded,
    // including those the next branch would replace. The key may stand anywhere in the path, while
    // the text for a missing stamp must match as a whole.
    if (pathText.find(kRawStampKey) != std::string_view::npos || stampText == kNoStamp) {
        // The raw form, or no date at all: the text as it stands.
        StrCopyBounded(texts.timestamp, stampText);
    } else if (stampText.find("1970") != std::string_view::npos ||
               stampText.find("System Boot") != std::string_view::npos) {
        StrCopyBounded(texts.timestamp, "<System Boot>");
    } else {
        // The decoder adds a fraction of a second that the display form
        // does not show.
        char digits[kStampDigits + 1] = "";
        StrCopyBounded(digits, stampText.substr(0, kStampDigits));
        // After the 14 digits, only a dot may follow. "20240131120000.25" is cut to
        // "20240131120000" and converted, while "202401311200009" has its digits dropped, so the
        // start of a longer text is not passed off as a valid date.
        if (stampText.size() > kStampDigits && stampText[kStampDigits] != '.') {
            digits[0] = '\0';
        }
        // Zero means the conversion failed. The whole record is then refused, although its
        // description has already been read.
        if (StrToDisplayTime(digits, texts.timestamp, sizeof texts.timestamp) == 0) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unable to convert timestamp to display format\n",
                            TRACE_FILE, __LINE__);
            return CIM_FAILED;
        }
    }
    size_t at = 0;
    for (size_t i = 0; i < sizeof raw; ++i) {
        // The offset is advanced by hand to match the two formats, giving 0, 4, 9, 14 and so on.
        // Each write starts on the terminator left by the one before, which joins the pieces into
        // one string; a change to either format needs the same change in the step below.
        std::snprintf(texts.logData + at, sizeof texts.logData - at, i == 0 ? "0x%02x" : " 0x%02x", raw[i]);
        at += i == 0 ? 4 : 5;
    }
    std::snprintf(texts.severity, sizeof texts.severity, "%u", severity);
    return CIM_OK;
}

// Record `number` of the controller log or the trace log as texts, counted
// as the listing counts them: a line that does not parse is passed over.
CIM_STATUS LineTexts(LogName log, uint16_t number, RecordTexts& texts)
{
    SyscoreLogRecord line{};
    const SyscoreStatus status =
        LogGetListedRecord(log == LogName::Kivlog ? SYSCORE_LOG_KIVLOG : SYSCORE_LOG_TRACELOG, number, &line);
    if (status == SYSCORE_NOT_SUPPORTED) {
        return CIM_INVALID_PARAMETER;   // beyond the log
    }
    if (status != SYSCORE_OK) {
        return CIM_FAILED;
    }
    // Each field is measured with strnlen inside its own array, so a field that fills its array
    // without a terminator is not read past its end.
    StrCopyBounded(texts.timestamp, std::string_view(line.timestamp, strnlen(line.timestamp, sizeof line.timestamp)));
    StrCopyBounded(texts.source, std::string_view(line.source, strnlen(line.source, sizeof line.source)));
    StrCopyBounded(texts.severity, std::string_view(line.severity, strnlen(line.severity, sizeof line.severity)));
    StrCopyBounded(texts.description,
                   std::string_view(line.description, strnlen(line.description, sizeof line.description)));
    return CIM_OK;
}

}  // namespace

CIM_STATUS MeMessageLogGetInstance(ProviderRecord* record, const char* path, const char* /*filter*/,
                                   ObjMgrInstance* instance)
{
    if (CIM_STATUS status = OpenRead(record, instance); status != CIM_OK) {
        return status;
    }
    // The area has to stay in scope until the properties are added, because the name taken from
    // the path is used again there.
    unsigned char area[kLogPathArea];
    const char* name = nullptr;
    if (CIM_STATUS status = MessageLogName(path, area, &name); status != CIM_OK) {
        return status;
    }
    const LogName log = LogOf(name);
    if (log == LogName::Other) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid Log Name specified in object path: %s\n",
                        TRACE_FILE, __LINE__, name);
        // An unknown log name is answered with CIM_FAILED here, whereas the clear operation
        // answers the same name with CIM_INVALID_PARAMETER.
        return CIM_FAILED;
    }
    uint32_t count = 0;
    if (!RecordCount(log, &count)) {
        return CIM_FAILED;
    }
    // Sixteen bytes hold any 32-bit count, which has at most ten digits plus the terminator.
    char number[16];
    std::snprintf(number, sizeof number, "%u", count);
    return AddAll(instance, {{"Name", name}, {"NumRecords", number}});
}

CIM_STATUS MeMessageLogGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                                   char* out)
{
    // No filter is passed, since MeMessageLogGetInstance leaves that argument unused.
    return PickProperty(record, path, propertyName, size, out, kLogInstanceSize, nullptr);
}

CIM_STATUS MeMessageLogInvokeMethod(ProviderRecord* record, const char* path, const char* methodName,
                                    const char* /*input*/, uint32_t /*outSize*/, char* /*out*/,
                                    uint32_t* methodStatus, const ObjMgrMethodMemory* /*memory*/)
{
    if (record == nullptr || record->authContext == nullptr || methodStatus == nullptr || methodName == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    // Clearing asks for its own right, so the right to read a log is not enough. The status word
    // is not written until this check has passed.
    if (CIM_STATUS status = MeCheckRights(record, AUTH_CLEAR_LOGS); status != CIM_OK) {
        return status;
    }
    *methodStatus = 0;
    unsigned char area[kLogPathArea];
    const char* name = nullptr;
    if (CIM_STATUS status = MessageLogName(path, area, &name); status != CIM_OK) {
        return status;
    }
    // The method name is compared after the path has been parsed, so a bad path is reported first.
    // No log has been touched at this point.
    if (strcmp(methodName, "Clear") != 0) {
        return CIM_INVALID_PARAMETER;
    }
    // One request: a clear that went out is reported, never sent again.
    switch (LogOf(name)) {
    case LogName::Sel:
        *methodStatus = SelClear();
        // CIM_OK says only that the request was made. Whether the log was really cleared is in the
        // status word, which holds the result of the clear call, so a caller has to look at both.
        return CIM_OK;
    case LogName::Kivlog:
        *methodStatus = KivlogClear();
        return CIM_OK;
    case LogName::Tracelog:
        *methodStatus = TracelogClear();
        return CIM_OK;
    case LogName::Other:
        break;
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid log name in object path: %s\n", TRACE_FILE, __LINE__,
                    name);
    return CIM_INVALID_PARAMETER;
}

CIM_STATUS MeLogRecordGetInstance(ProviderRecord* record, const char* path, const char* /*filter*/,
                                  ObjMgrInstance* instance)
{
    if (CIM_STATUS status = OpenRead(record, instance); status != CIM_OK) {
        return status;
    }
    unsigned char area[kLogPathArea];
    if (CIM_STATUS status = ObjectPathInit(area, sizeof area, path); status != CIM_OK) {
        return status;
    }
    const auto* parsed = reinterpret_cast<const ObjectPath*>(area);
    const uint32_t keys = ObjectPathGetKeyCount(parsed);
    // Two keys name the log and the record. A third is accepted without a check of its name, which
    // leaves room for the timestamp format that SelTexts looks for in the path text.
    if (keys != 2 && keys != 3) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid number of keys in object path\n", TRACE_FILE,
                        __LINE__);
        return CIM_INVALID_PARAMETER;
    }
    // The keys are fetched by name, so their order in the path does not matter.
    const char* name = ObjectPathGetPropertyValue(parsed, "LogName");
    const char* numberText = ObjectPathGetPropertyValue(parsed, "RecordNum");
    uint16_t number = 0;
    if (name == nullptr || numberText == nullptr || !RecordNumber(numberText, &number)) {
        return CIM_INVALID_PARAMETER;
    }
    RecordTexts texts;
    const LogName log = LogOf(name);
    CIM_STATUS status = CIM_OK;
    if (log == LogName::Sel) {
        // The path goes along because the SEL branch searches it for the raw timestamp request.
        // The line logs return their timestamp as stored and do not need it.
        status = SelTexts(path, number, texts);
    } else if (log == LogName::Kivlog || log == LogName::Tracelog) {
        status = LineTexts(log, number, texts);
    } else {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid Log Name specified in object path: %s\n",
                        TRACE_FILE, __LINE__, name);
        return CIM_FAILED;
    }
    if (status != CIM_OK) {
        return status;
    }
    // The record number goes back as the text from the path, not as the parsed value, so a request
    // for "007" reads record 7 and still reports "007".
    status = AddAll(instance, {{"LogName", name},
                               {"RecordNum", numberText},
                               {"Timestamp", texts.timestamp},
                               {"Source", texts.source},
                               {"Severity", texts.severity},
                               {"Description", texts.description}});
    // Only SelTexts fills the raw bytes, so the property is left out for the line logs instead of
    // being shown empty.
    if (status == CIM_OK && log == LogName::Sel) {
        status = AddAll(instance, {{"LogData", texts.logData}});
    }
    return status;
}

CIM_STATUS MeSensorGetInstance(ProviderRecord* record, const char* path, const char* /*filter*/,
                               ObjMgrInstance* instance)
{
    // OpenRead tests just one pointer beside the record, so the path is tested here, before the
    // parser and the trace lines below use it.
    if (record == nullptr || record->authContext == nullptr || path == nullptr || instance == nullptr) {
        TRACE_ASSERT_FAILED();
        return CIM_INVALID_PARAMETER;
    }
    if (CIM_STATUS status = OpenRead(record, instance); status != CIM_OK) {
        return status;
    }
    unsigned char area[kSensorPathArea];
    if (ObjectPathInit(area, sizeof area, path) != CIM_OK) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ObjectPathInit failed: %s\n", TRACE_FILE, __LINE__, path);
        return CIM_OUT_OF_MEMORY;
    }
    const auto* parsed = reinterpret_cast<const ObjectPath*>(area);
    if (ObjectPathGetKeyCount(parsed) != 1) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid number of keys in object path: %s\n", TRACE_FILE,
                        __LINE__, path);
        return CIM_INVALID_PARAMETER;
    }
    // Exactly one key is known to be present, so finding "Index" also proves that the path holds
    // no other key.
    const char* indexText = ObjectPathGetPropertyValue(parsed, "Index");
    if (indexText == nullptr) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid keyname specified in object path: %s\n",
                        TRACE_FILE, __LINE__, path);
        return CIM_INVALID_PARAMETER;
    }
    if (StrIsNumeric(indexText) == 0) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid key value specified in object path: %s\n",
                        TRACE_FILE, __LINE__, path);
        return CIM_INVALID_PARAMETER;
    }
    const uint16_t index = StrToUINT16(indexText);
    uint16_t sensors = 0;
    if (SensorGetNumSensors(&sensors) != SYSCORE_OK) {
        return CIM_NO_SUCH_PROPERTY;
    }
    // Sensor numbers start at 1. With 40 sensors, 1 to 40 are accepted, while 0 and 41 are
    // answered as a missing property.
    if (index == 0 || index > sensors) {
        TraceLogMessage(TRACE_LEVEL_WARNING, "WARN:  Sensor index is out of range. NumSensors = %u\n", sensors);
        return CIM_NO_SUCH_PROPERTY;
    }
    // The record starts zeroed, so a field the accessor does not fill reads as 0 or as an empty
    // text.
    SensorInfoRecord info{};
    if (SyscoreStatus status = SensorGetInfo(index, &info); status != SYSCORE_OK) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: SensorGetInfo() failed, status = %d\n", TRACE_FILE,
                        __LINE__, static_cast<int>(status));
        return CIM_FAILED;
    }
    // Copies a fixed-size field into a string of its own and stops at the field's end if it has no
    // terminator. The results are kept in named variables because AddAll receives only their
    // character pointers, which must stay valid during the call.
    auto text = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
    char indexValue[8], type[8], format[8], entity[8], state[8], stateValue[16];
    std::snprintf(indexValue, sizeof indexValue, "%u", index);
    std::snprintf(type, sizeof type, "%u", info.type);
    std::snprintf(format, sizeof format, "%u", info.format);
    std::snprintf(entity, sizeof entity, "%u", info.entityId);
    std::snprintf(state, sizeof state, "%u", info.status);
    const std::string name = text(info.name, sizeof info.name), statusText = text(info.statusText, sizeof info.statusText),
                      typeText = text(info.typeText, sizeof info.typeText);
    // These properties apply to each sensor whatever its format, so they are added before the
    // format is looked at. The values that depend on the format follow in a second AddAll call.
    CIM_STATUS status = AddAll(instance, {{"Index", indexValue},
                                          {"Name", name.c_str()},
                                          {"Type", type},
                                          {"Format", format},
                                          {"EntityID", entity},
                                          {"Status", state},
                                          {"StatusText", statusText.c_str()},
                                          {"TypeText", typeText.c_str()}});
    if (status != CIM_OK) {
        return status;
    }
    // Readings and limits are added only for threshold sensors; a discrete sensor has a state and
    // a state value in their place.
    if (info.format == SENSOR_FORMAT_THRESHOLD) {
        const std::string reading = text(info.reading, sizeof info.reading), units = text(info.units, sizeof info.units),
                          warnMin = text(info.warningMin, SENSOR_TEXT_SIZE),
                          warnMax = text(info.warningMax, SENSOR_TEXT_SIZE),
                          failMin = text(info.failMin, SENSOR_TEXT_SIZE), failMax = text(info.failMax, SENSOR_TEXT_SIZE),
                          nrMax = text(info.nonRecoverableMax, SENSOR_TEXT_SIZE),
                          nrMin = text(info.nonRecoverableMin, SENSOR_TEXT_SIZE);
        return AddAll(instance, {{"Reading", reading.c_str()},
                                 {"Units", units.c_str()},
                                 {"WarningThresholdMin", warnMin.c_str()},
                                 {"WarningThresholdMax", warnMax.c_str()},
                                 {"FailThresholdMin", failMin.c_str()},
                                 {"FailThresholdMax", failMax.c_str()},
                                 {"Non-RecoverableThresholdMax", nrMax.c_str()},
                                 {"Non-RecoverableThresholdMin", nrMin.c_str()}});
    }
    if (info.format == SENSOR_FORMAT_DISCRETE || info.format == SENSOR_FORMAT_DISCRETE_OEM) {
        const std::string stateText = text(info.discrete.stateText, sizeof info.discrete.stateText);
        std::snprintf(stateValue, sizeof stateValue, "%u", info.discrete.stateValue);
        return AddAll(instance, {{"State", stateText.c_str()}, {"StateValue", stateValue}});
    }
    TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Unknown sensor format: %u\n", TRACE_FILE, __LINE__,
                    info.format);
    TRACE_ASSERT_FAILED();
    // The status is still CIM_OK here, so a sensor of unknown format is served with the eight
    // common properties, and the trace is the only sign of it.
    return status;
}

CIM_STATUS MeSensorGetProperty(ProviderRecord* record, const char* path, const char* propertyName, uint16_t size,
                               char* out)
{
    // The property name is passed on as the filter, but MeSensorGetInstance leaves its filter
    // unused, so the full set of properties is built and the value is picked afterwards.
    return PickProperty(record, path, propertyName, size, out, kSensorInstanceSize, propertyName);
}
