// What the controller's action subcommands share: one method of the object
// manager run with the context's handle, the checks every one of them begins
// with, and the two busy checks the resets and the update make before they
// act (the update's status and the SD card's partition operations).
#pragma once

#include <cstdint>

#include "korvex.h"

constexpr const char* KORVEX_KIV_CLASS = "OEM_QARN_KIV";
constexpr const char* KORVEX_SYSTEM_CLASS = "OEM_QARN_System";
constexpr const char* KORVEX_MSG_SYNTAX = "The syntax of the command specified is not correct.";
constexpr const char* KORVEX_MSG_NO_OPTIONS = "Invalid syntax. The specified subcommand does not require any options.";
constexpr const char* KORVEX_MSG_PRIVILEGES = "Insufficient user privileges to perform operation.";
constexpr const char* KORVEX_MSG_NO_MEMORY = "Unable to allocate memory needed to perform operation.";
constexpr const char* KORVEX_MSG_NO_FWSTATUS = "Unable to get firmware update status.";
constexpr const char* KORVEX_MSG_RESET_DONE =
    "KIV reset operation initiated successfully. It may take up to a minute \nfor the KIV to come back online again.";

// client slot 10 with the context's handle; *methodStatus is preset to 0.
CIM_STATUS KorvexInvoke(KorvexExecutionContext* context, const char* path, const char* method, const char* input,
                        uint32_t outSize, char* out, uint32_t* methodStatus,
                        const ObjMgrMethodMemory* memory = nullptr);

// Update states of "GetFirmwareUpdateStatus".
enum KorvexFwState : uint32_t {
    KORVEX_FW_PREPARING = 0,
    KORVEX_FW_UPDATING = 4,
    KORVEX_FW_COMPLETED = 5,
    KORVEX_FW_RESETTING = 9,
    KORVEX_FW_READY = 11,
};
constexpr uint32_t KORVEX_FW_TEXT_MIN = 64;

// The Kiv's update status: 0 with the state (and for state 4 the percent)
// and its status text, 1 when the query failed (also when the Kiv could not
// read it), 2 for bad arguments, 9 for privileges.
int KorvexFwupdateGetStatus(KorvexExecutionContext* context, uint32_t* state, uint32_t* percent, char* text,
                            uint32_t textSize);

// The SD card's partition operations before a reset: 0 with *busy set (a
// failed status query leaves it clear), or the exit code of a failure.
// `anywhere`: a state text holding "In Progress" counts, else only that text.
int KorvexNorbalBusy(KorvexExecutionContext* context, bool anywhere, bool* busy);

// coredumpdelete and clearasrscreen: a method of the Kiv without input whose
// status 0 or 5 (nothing to delete) is success.
int KorvexKivSimpleAction(KorvexExecutionContext* context, int argc, const char* method, const char* traceName,
                          const char* doneText);

// clrsel and clrkivlog: "Clear" of one message log. The SEL's failure goes to
// standard error, the KIV log's to standard output.
int KorvexClearMessageLog(KorvexExecutionContext* context, int argc, const char* logName, const char* doneText,
                          const char* failText, bool failToOutput);

// The rest of fwupdate's operations, for the pass-through table too.
int KorvexFwupdateStatus(KorvexExecutionContext* context);
int KorvexFwupdateRollback(KorvexExecutionContext* context);
int KorvexFwupdateClientUpdate(KorvexExecutionContext* context, const char* directory, uint32_t mask);
int KorvexFwupdateTftpUpdate(KorvexExecutionContext* context, const char* address, const char* path);
uint32_t KorvexStartLUServices();
uint32_t KorvexStopLUServices();
