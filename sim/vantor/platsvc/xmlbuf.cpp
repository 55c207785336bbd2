// XML buffers and the reference clock.
#include <time.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "internal.hpp"

namespace {

// Builds XML text in a growable, zero-terminated heap buffer and supplies a millisecond clock. The
// Cat functions check their arguments, form a piece of markup and hand it to Append, which makes
// room, moves length and restores the terminator. Attributes are gathered in a buffer of their
// own, and the node functions copy that buffer into the opening tag, so attributes must be added
// before the node that carries them. Failures come back as status codes.
constexpr u64 kMaxXmlBuf = 0x7FFFFFFFu;

s32 Append(SMXGBuf* b, std::string_view text) {
    if (b == nullptr || b->pContent == nullptr) return SM_STATUS_BAD_PARAMETER;
    // Summed in 64 bits so that it cannot wrap before the limit is checked; the extra 1 is the
    // terminator, which length does not count.
    const u64 need = static_cast<u64>(b->length) + text.size() + 1;
    if (need > kMaxXmlBuf) return SM_STATUS_BAD_PARAMETER;
    if (need > b->capacity) {
        // Doubles until the text fits: with capacity 64, length 60 and 10 new bytes, need is 71
        // and cap becomes 128. Starting from at least 1 keeps the loop from spinning on zero.
        u64 cap = b->capacity ? b->capacity : 1;
        while (cap < need) cap *= 2;
        // Doubling can pass the limit although need does not; the exact size is taken then.
        if (cap > kMaxXmlBuf) cap = need;
        auto* grown = static_cast<astring*>(std::realloc(b->pContent, static_cast<size_t>(cap)));
        // A failed realloc leaves the old block valid, so pContent is replaced only after this
        // check and the buffer keeps its text.
        if (grown == nullptr) return SM_STATUS_NO_MEMORY;
        b->pContent = grown;
        b->capacity = static_cast<u32>(cap);
    }
    if (!text.empty()) std::memcpy(b->pContent + b->length, text.data(), text.size());
    b->length += static_cast<u32>(text.size());
    b->pContent[b->length] = '\0';
    return SM_STATUS_SUCCESS;
}

// Names are written unescaped, so characters that would end the name or the tag early are refused,
// as are null and empty names.
bool ValidName(const astring* p) {
    if (p == nullptr || *p == '\0') return false;
    for (; *p; ++p)
        if (*p == '<' || *p == '>' || *p == '&' || *p == '"' || *p == ' ' || *p == '/' || *p == '=') return false;
    return true;
}

std::string Escaped(std::string_view v) {
    std::string out;
    for (char c : v) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

extern "C" {

u64 SMRefTicksGet(void) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds: 5 s and 250000000 ns give 5250.
    return static_cast<u64>(ts.tv_sec) * 1000u + static_cast<u64>(ts.tv_nsec) / 1000000u;
}

u64 SMRefTicksDiffCheckTimer(u64 startTicks) {
    const u64 now = SMRefTicksGet();
    // A start later than now yields 0 instead of wrapping to a huge unsigned difference.
    return now >= startTicks ? now - startTicks : 0;
}

SMXGBuf* SMXGBufAlloc(u32 capacity, booln escape) {
    auto* b = static_cast<SMXGBuf*>(std::calloc(1, sizeof(SMXGBuf)));
    if (b == nullptr) return nullptr;
    // At least one zeroed byte is allocated, so a new buffer already holds a terminated empty
    // string.
    b->capacity = capacity ? capacity : 1;
    b->pContent = static_cast<astring*>(std::calloc(b->capacity, 1));
    if (b->pContent == nullptr) {
        std::free(b);
        return nullptr;
    }
    b->escape = escape;
    return b;
}

s32 SMXGBufReAllocContent(SMXGBuf* pBuf, u32 capacity) {
    if (pBuf == nullptr) return SM_STATUS_BAD_PARAMETER;
    if (capacity == 0) capacity = 1;
    // The new block is obtained before the old one is freed, so running out of memory leaves the
    // buffer as it was. On success the old text is dropped, not copied.
    auto* fresh = static_cast<astring*>(std::calloc(capacity, 1));
    if (fresh == nullptr) return SM_STATUS_NO_MEMORY;
    std::free(pBuf->pContent);
    pBuf->pContent = fresh;
    pBuf->capacity = capacity;
    pBuf->length = 0;
    return SM_STATUS_SUCCESS;
}

s32 SMXGBufCatAttribute(SMXGBuf* pAttrBuf, const astring* pName, const void* pValue, u32 valueSize,
                        u32 valueType, const SMXGValOpts* pOpts) {
    if (pAttrBuf == nullptr || !ValidName(pName) || pValue == nullptr) return SM_STATUS_BAD_PARAMETER;
    u32 type = valueType;
    // The format applies to the integer types only.
    const u32 base = valueType & SM_VT_BASE_MASK;
    // For integers the options' format replaces whatever modifier valueType carried; without
    // options, or for other types, valueType is used unchanged.
    if (pOpts != nullptr && base >= SM_VT_S8 && base <= SM_VT_U64) type = base | (pOpts->valueFormat & SM_VT_MOD_MASK);
    u32 size = 0;
    // The first call has no output buffer and only asks for the size, so DATA_OVERRUN is the
    // expected answer and success counts as a failure.
    s32 st = SMXLTTypeValueToUTF8(pValue, valueSize, nullptr, &size, type);
    if (st != SM_STATUS_DATA_OVERRUN) return st == SM_STATUS_SUCCESS ? SM_STATUS_GENERIC_FAILURE : st;
    std::vector<char> text(size);
    st = SMXLTTypeValueToUTF8(pValue, valueSize, text.data(), &size, type);
    if (st != SM_STATUS_SUCCESS) return st;
    // Cuts at the first zero byte, or at the end of the vector if there is none.
    const std::string_view value(text.data(), strnlen(text.data(), text.size()));
    return Append(pAttrBuf, std::string(" ") + pName + "=\"" + Escaped(value) + "\"");
}

s32 SMXGBufCatBeginNode(SMXGBuf* pBuf, const astring* pName, const SMXGBuf* pAttrBuf) {
    if (!ValidName(pName)) return SM_STATUS_BAD_PARAMETER;
    std::string t = std::string("<") + pName;
    // Each attribute was written with a leading space, so the text can follow the name directly.
    if (pAttrBuf != nullptr && pAttrBuf->pContent != nullptr) t.append(pAttrBuf->pContent, pAttrBuf->length);
    return Append(pBuf, t + ">");
}

s32 SMXGBufCatEndNode(SMXGBuf* pBuf, const astring* pName) {
    if (!ValidName(pName)) return SM_STATUS_BAD_PARAMETER;
    return Append(pBuf, std::string("</") + pName + ">");
}

s32 SMXGBufCatText(SMXGBuf* pBuf, const astring* pText, u32 length) {
    if (pText == nullptr && length != 0) return SM_STATUS_BAD_PARAMETER;
    // The text is appended as given, without escaping, whatever the buffer's escape flag says.
    return Append(pBuf, std::string_view(pText != nullptr ? pText : "", length));
}

void SMXGBufFree(SMXGBuf* pBuf) {
    if (pBuf == nullptr) return;
    std::free(pBuf->pContent);
    std::free(pBuf);
}

}  // extern "C"

namespace {

// A value as text, converted with the options' format and escaped as the
// buffer asks.
s32 ValueText(const SMXGBuf* pBuf, const void* pValue, u32 valueSize, u32 valueType, const SMXGValOpts* pOpts,
              std::string& out) {
    if (pValue == nullptr) return SM_STATUS_BAD_PARAMETER;
    u32 type = valueType;
    const u32 base = valueType & SM_VT_BASE_MASK;
    if (pOpts != nullptr && base >= SM_VT_S8 && base <= SM_VT_U64) type = base | (pOpts->valueFormat & SM_VT_MOD_MASK);
    u32 size = 0;
    s32 st = SMXLTTypeValueToUTF8(pValue, valueSize, nullptr, &size, type);
    if (st != SM_STATUS_DATA_OVERRUN) return st == SM_STATUS_SUCCESS ? SM_STATUS_GENERIC_FAILURE : st;
    std::vector<char> text(size);
    st = SMXLTTypeValueToUTF8(pValue, valueSize, text.data(), &size, type);
    if (st != SM_STATUS_SUCCESS) return st;
    const std::string_view v(text.data(), strnlen(text.data(), text.size()));
    // Unlike attribute values, which are always escaped, node values follow the buffer's flag.
    out = pBuf->escape ? Escaped(v) : std::string(v);
    return SM_STATUS_SUCCESS;
}

}  // namespace

extern "C" {

s32 SMXGBufCatNodeValue(SMXGBuf* pBuf, const void* pValue, u32 valueSize, u32 valueType, const SMXGValOpts* pOpts) {
    // Must come before ValueText, which reads the escape flag through pBuf.
    if (pBuf == nullptr) return SM_STATUS_BAD_PARAMETER;
    std::string v;
    if (const s32 st = ValueText(pBuf, pValue, valueSize, valueType, pOpts, v); st != SM_STATUS_SUCCESS) return st;
    return Append(pBuf, v);
}

s32 SMXGBufCatNode(SMXGBuf* pBuf, const astring* pName, const SMXGBuf* pAttrBuf, const void* pValue,
                   u32 valueSize, u32 valueType, const SMXGValOpts* pOpts) {
    if (pBuf == nullptr || !ValidName(pName)) return SM_STATUS_BAD_PARAMETER;
    std::string v;
    // The value is converted before anything is appended, and the node goes out in a single
    // Append, so a failure leaves no half-written node.
    if (const s32 st = ValueText(pBuf, pValue, valueSize, valueType, pOpts, v); st != SM_STATUS_SUCCESS) return st;
    std::string t = std::string("<") + pName;
    if (pAttrBuf != nullptr && pAttrBuf->pContent != nullptr) t.append(pAttrBuf->pContent, pAttrBuf->length);
    return Append(pBuf, t + ">" + v + "</" + pName + ">");
}

s32 SMXGBufCatEmptyNode(SMXGBuf* pBuf, const astring* pName, const SMXGBuf* pAttrBuf) {
    if (pBuf == nullptr || !ValidName(pName)) return SM_STATUS_BAD_PARAMETER;
    std::string t = std::string("<") + pName;
    if (pAttrBuf != nullptr && pAttrBuf->pContent != nullptr) t.append(pAttrBuf->pContent, pAttrBuf->length);
    return Append(pBuf, t + "/>");
}

}  // extern "C"
