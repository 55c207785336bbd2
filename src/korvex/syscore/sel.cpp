/*
 * Reads the Kiv's event log entry by entry, counts its entries and clears it. Callers number
 * entries from 1 while the layer below counts from 0, so the number is lowered by one before a
 * fetch. SelGet fetches the raw record and then converts it to text; SelGetData stops after the
 * fetch.
 */
#include "sel.h"

#include "groupfield.h"

SyscoreStatus SelGetNumberOfEntries(uint16_t* count)
{
    if (count == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    if (SYSCORE_KIV_CALL(getNumbOfSelEntries, count) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus SelGet(uint16_t number, uint16_t* next, char* description, uint16_t descriptionSize, char* timestamp,
                     uint16_t timestampSize, uint8_t* severity, uint8_t* record)
{
    // The record buffer is required even when only the text is wanted, because the conversion
    // works from it.
    if (next == nullptr || description == nullptr || timestamp == nullptr || severity == nullptr ||
        record == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // Entry 0 becomes 65535 here, which the layer below refuses.
    const uint16_t index = static_cast<uint16_t>(number - 1u);
    // Must run before the conversion, which reads the record filled here. The value in next is
    // passed on as the layer below gives it.
    if (SYSCORE_KIV_CALL(getSel, index, record, next) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    // If this fails, record and next already hold the fetched entry, although the call returns
    // SYSCORE_FAILED.
    if (SYSCORE_KIV_CALL(convertSelToString, record, description, descriptionSize, timestamp, timestampSize,
                         severity) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus SelGetTextByIndex(uint16_t number, char* description, uint16_t descriptionSize, char* timestamp,
                                uint16_t timestampSize, uint8_t* severity, uint8_t* record)
{
    // SelGet refuses a null next, so a local takes the value and is dropped.
    uint16_t next = 0;
    return SelGet(number, &next, description, descriptionSize, timestamp, timestampSize, severity, record);
}

SyscoreStatus SelGetData(uint16_t number, uint8_t* record, uint16_t* next)
{
    if (record == nullptr || next == nullptr) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_BAD_ARGUMENT);
    }
    // The same shift as in SelGet: number 1 asks for index 0.
    if (SYSCORE_KIV_CALL(getSel, static_cast<uint16_t>(number - 1u), record, next) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}

SyscoreStatus SelClear()
{
    // The slot's generic pointer is cast to the declared type of clearSel. An empty slot is a
    // failure, just like a non-zero result.
    auto clear = reinterpret_cast<decltype(&::clearSel)>(SyscoreSlot(KIVIPMI_SLOT_clearSel));
    if (clear == nullptr || clear(g_pKivIpmi) != 0) {
        return SyscoreFail(SYSCORE_SITE, SYSCORE_FAILED);
    }
    return SYSCORE_OK;
}
