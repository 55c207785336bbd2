/*
 * Converts IPv4 addresses between text and four bytes, checks boolean texts and splits strings
 * into separately allocated tokens. TokenizeString counts the tokens first and then copies them,
 * and the resulting list belongs to the caller until FreeTokens releases it. Allocation failures
 * are reported as a status, not as an exception.
 */
#include "util.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "strlib.h"
#include "tracelog.h"

SyscoreStatus SscanfIPaddress(const char* text, uint8_t* address)
{
    // Scanned wide: a number beyond 32 bits saturates instead of wrapping
    // to its low bits, so it is refused like any other above 255.
    unsigned long long parts[4] = {};
    if (text == nullptr || address == nullptr ||
        std::sscanf(text, "%llu.%llu.%llu.%llu", &parts[0], &parts[1], &parts[2], &parts[3]) != 4) {
        TRACE_ASSERT_FAILED();
        return SYSCORE_CONVERSION;
    }
    for (unsigned long long part : parts) {
        if (part > 255) {
            TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: Invalid IP address specified: %s\n",
                            TRACE_FILE, __LINE__, text);
            TRACE_ASSERT_FAILED();
            return SYSCORE_BAD_ARGUMENT;
        }
    }
    for (int i = 0; i < 4; ++i) {
        address[i] = static_cast<uint8_t>(parts[i]);
    }
    return SYSCORE_OK;
}

SyscoreStatus SprintfIPaddress(char* out, const uint8_t* address)
{
    constexpr size_t kAddressText = 16;
    if (out == nullptr || address == nullptr ||
        !StrFormatBounded(out, kAddressText, "%u.%u.%u.%u", address[0], address[1], address[2],
                          address[3])) {
        TRACE_ASSERT_FAILED();
        return SYSCORE_CONVERSION;
    }
    return SYSCORE_OK;
}

uint32_t ValidateBooleanValue(const char* text)
{
    // The whole text is compared, so "01" and "true" are refused along with null.
    return text != nullptr && (strcmp(text, "0") == 0 || strcmp(text, "1") == 0) ? 1 : 0;
}

namespace {

// Tokens up to the first empty one.
uint32_t CountTokens(std::string_view text, char delimiter)
{
    uint32_t count = 0;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find(delimiter, position);
        size_t length = (end == std::string_view::npos ? text.size() : end) - position;
        // An empty token ends the count: with a comma, "a,b,,c" gives 2 and ",a" gives 0. A single
        // trailing delimiter adds nothing, so "a,b," also gives 2.
        if (length == 0) {
            break;
        }
        ++count;
        position += length + 1;
    }
    return count;
}

template <typename T>
T* AllocateZeroed(size_t count)
{
    try {
        return std::make_unique<T[]>(count).release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

SyscoreStatus TokenizeString(const char* text, char delimiter, SyscoreTokenList* list)
{
    if (text == nullptr || delimiter == '\0' || list == nullptr) {
        TRACE_ASSERT_FAILED();
        return SYSCORE_BAD_ARGUMENT;
    }
    std::string_view whole(text);
    list->count = CountTokens(whole, delimiter);
    // At least one slot is allocated, so an empty text succeeds with count 0 and a non-null array,
    // and null can only mean that memory ran out.
    list->tokens = AllocateZeroed<char*>(list->count == 0 ? 1 : list->count);
    if (list->tokens == nullptr) {
        list->count = 0;
        TRACE_ASSERT_FAILED();
        return SYSCORE_NO_MEMORY;
    }
    size_t position = 0;
    for (uint32_t i = 0; i < list->count; ++i) {
        size_t end = whole.find(delimiter, position);
        std::string_view token =
            whole.substr(position, (end == std::string_view::npos ? whole.size() : end) - position);
        // The extra zeroed byte becomes the token's terminator.
        list->tokens[i] = AllocateZeroed<char>(token.size() + 1);
        if (list->tokens[i] == nullptr) {
            TRACE_ASSERT_FAILED();
            // The tokens copied so far stay in the list and the remaining slots are null, so the
            // caller can still release it all with FreeTokens.
            return SYSCORE_NO_MEMORY;
        }
        memcpy(list->tokens[i], token.data(), token.size());
        position += token.size() + 1;
    }
    return SYSCORE_OK;
}

void FreeTokens(SyscoreTokenList* list)
{
    if (list == nullptr || list->tokens == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < list->count; ++i) {
        // Taking ownership for one pass of the loop frees the token with delete[], matching its
        // array allocation; a null slot is skipped.
        std::unique_ptr<char[]> token(list->tokens[i]);
    }
    std::unique_ptr<char*[]> tokens(list->tokens);
    // Resetting the list makes a second call on it do nothing.
    list->tokens = nullptr;
    list->count = 0;
}
