// suptsdotest: a fixed script over the support library's self-describing
// objects. Each step is one step line; object contents go to a result file.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vantest.hpp"

namespace {

// The result file cannot be created.
constexpr s32 kStatusCannotCreate = 17;

// Carries what the display functions and the script share. It owns nothing: the stream belongs to
// CMDSuptSDOTest, which keeps it open until the last step has ended. Object contents go to fp,
// step lines go through ftd, and pCtl takes error text.
struct SDODisplayContext {
    VNCmdControl* pCtl;
    FILE* fp;
    FTestData ftd;
};

// Lets Config release its object on every exit path, including the unwinding after a thrown
// StepFailed.
struct ConfigFree {
    void operator()(SMSDOConfig* p) const { SMSDOConfigFree(p); }
};
using Config = std::unique_ptr<SMSDOConfig, ConfigFree>;

// A failing step: its status, the step line still open.
struct StepFailed {
    // Becomes the command's return value once CMDSuptSDOTest has caught the exception.
    s32 status;
};

// UStr0 searches this text for "(ASTR)". If that marker were removed, find would return npos and
// replace would throw std::out_of_range.
const char kAStr0[] = "Now is the time for the quick brown fox to (ASTR) jump over the lazy old dog.";

// Widens each byte to one unit, which is correct only for ASCII text. The terminator is part of
// the vector, so size() * 2 is the full byte length to store.
std::vector<ustring> UStr(std::string_view s) {
    std::vector<ustring> u(s.begin(), s.end());
    u.push_back(0);
    return u;
}
// Swaps one six-character marker for another, so the wide text has as many units as kAStr0 has
// bytes, terminator included.
std::vector<ustring> UStr0() {
    std::string s = kAStr0;
    s.replace(s.find("(ASTR)"), 6, "(USTR)");
    return UStr(s);
}

// n goes in as the capacity of buf. A failed conversion returns an empty string, so the element
// shows as blank and the display carries on.
std::string ValueText(const void* v, u32 size, u32 type) {
    char buf[64];
    u32 n = sizeof buf;
    if (SMXLTTypeValueToUTF8(v, size, buf, &n, type) != SM_STATUS_SUCCESS) return {};
    return buf;
}

// Joins the elements of a packed array with commas and no leading separator. The loop condition
// drops trailing bytes that do not fill a whole T, and an empty value gives an empty string.
template <typename T, typename F>
std::string Elements(const u8* p, u32 size, F each) {
    std::string out;
    for (u32 i = 0; i + sizeof(T) <= size; i += sizeof(T)) {
        T v;
        // Copied rather than cast, because p is a byte pointer with no promise of alignment for T.
        std::memcpy(&v, p + i, sizeof v);
        out += each(i == 0 ? "" : ",", v);
    }
    return out;
}

// Declared early because the display is recursive: DisplayValue calls DisplayConfig for nested
// pointers, which returns to DisplayValue through DisplayFields.
s32 DisplayConfig(SDODisplayContext& d, const SMSDOConfig* c, u32* pCount, u32* pSizeCheck);

// One value by type; -1 for a type it does not know.
s32 DisplayValue(SDODisplayContext& d, u8 attr, const u8* p, u32 size) {
    FILE* fp = d.fp;
    // The upper bits of attr are flags, which DisplayFields prints. They must be masked off here
    // or an array value would match no case.
    const u32 type = attr & SM_SDO_TYPE_MASK;
    // Prints the frame around a list of numbers. The width must equal the size of the element type
    // given to Elements, or cnt would disagree with the number of values listed.
    auto ints = [&](const char* name, u32 width, auto each) {
        std::fprintf(fp, "type(%s) cnt(%u) val(", name, size / width);
        std::fputs(each().c_str(), fp);
        std::fputs(")", fp);
    };
    // Taking long long makes s8 elements print as numbers rather than characters. The unsigned
    // twin below keeps large u32 values from turning negative.
    auto fmt = [](const char* sep, long long v) { return std::string(sep) + std::to_string(v); };
    auto ufmt = [](const char* sep, unsigned long long v) { return std::string(sep) + std::to_string(v); };
    switch (type) {
    case SM_SDO_TYPE_BOOLN:
        // Booleans are two bytes wide and only the exact value 1 counts as true, so {0, 1} prints
        // as val(false,true).
        ints("booln", 2, [&] { return Elements<u16>(p, size, [](const char* s, u16 v) { return std::string(s) + (v == 1 ? "true" : "false"); }); });
        return 0;
    case SM_SDO_TYPE_S8: ints("s8", 1, [&] { return Elements<s8>(p, size, fmt); }); return 0;
    case SM_SDO_TYPE_S16: ints("s16", 2, [&] { return Elements<s16>(p, size, fmt); }); return 0;
    case SM_SDO_TYPE_S32: ints("s32", 4, [&] { return Elements<s32>(p, size, fmt); }); return 0;
    case SM_SDO_TYPE_U8: ints("u8", 1, [&] { return Elements<u8>(p, size, ufmt); }); return 0;
    case SM_SDO_TYPE_U16: ints("u16", 2, [&] { return Elements<u16>(p, size, ufmt); }); return 0;
    case SM_SDO_TYPE_U32: ints("u32", 4, [&] { return Elements<u32>(p, size, ufmt); }); return 0;
    case SM_SDO_TYPE_S64:
    case SM_SDO_TYPE_U64: {
        const bool sgn = type == SM_SDO_TYPE_S64;
        ints(sgn ? "s64" : "u64", 8, [&] {
            // Both 64-bit types are read as raw u64 bits. The value type handed to ValueText
            // decides whether they are shown as signed.
            return Elements<u64>(p, size, [&](const char* s, u64 v) {
                return std::string(s) + ValueText(&v, 8, sgn ? SM_VT_S64 : SM_VT_U64);
            });
        });
        return 0;
    }
    case SM_SDO_TYPE_ASTRING:
        // cnt is the stored size with its terminator, while the text stops at the first zero byte
        // or at size. "A" stored in 2 bytes prints as cnt(2) val(A), and a value with no
        // terminator is not read past its end.
        std::fprintf(fp, "type(astring) cnt(%u) val(%.*s)", size, static_cast<int>(strnlen(reinterpret_cast<const char*>(p), size)),
                     reinterpret_cast<const char*>(p));
        return 0;
    case SM_SDO_TYPE_USTRING: {
        // The extra zero unit guarantees a terminator even when the stored value has none. An odd
        // last byte is left out of the copy.
        std::vector<ustring> u(size / 2 + 1, 0);
        if (size) std::memcpy(u.data(), p, size / 2 * 2);
        // One UCS-2 unit needs at most three UTF-8 bytes and this allows four, plus 8 so that an
        // empty value still has room. A 4-byte value gets 16 bytes.
        std::vector<char> text(size * 2 + 8);
        u32 n = static_cast<u32>(text.size());
        if (SMUCS2StrToUTF8Str(text.data(), &n, u.data()) != SM_STATUS_SUCCESS) {
            VNCmdErrf(d.pCtl, "DisplaySDODataTypeValue: SMUCS2StrToUTF8Str failed\n");
            return VNCMD_STATUS_FAILURE;
        }
        std::fprintf(fp, "type(ustring) cnt(%u) val(%s)", size / 2, text.data());
        return 0;
    }
    case SM_SDO_TYPE_BINARY:
        // Only an address is printed, and it is that of the temporary copy made by DisplayFields,
        // so it can differ from run to run.
        std::fprintf(fp, "type(SDOBinary) cnt() val(%p)", static_cast<const void*>(p));
        return 0;
    case SM_SDO_TYPE_CONFIG_PTR:
        // Whole native pointers, displayed in turn.
        for (u32 i = 0; i + sizeof(void*) <= size; i += sizeof(void*)) {
            // The value holds addresses of live objects, not their contents, so the configurations
            // pointed to must still exist whenever their parent is displayed.
            const SMSDOConfig* inner = nullptr;
            std::memcpy(&inner, p + i, sizeof inner);
            // Closes the step that is open now, because DisplayConfig opens a new one. With three
            // pointers the parent's step and the first two nested ones are closed here, and the
            // third is left for the caller, so begins and ends stay paired.
            FTestEndOutf(&d.ftd, 0);
            std::fputs("\n", fp);
            u32 count = 0, check = 0;
            // Its step line is closed by the next pointer or the caller.
            if (const s32 st = DisplayConfig(d, inner, &count, &check); st != 0) return st;
        }
        return 0;
    default:
        VNCmdErrf(d.pCtl, "DisplaySDODataTypeValue: unknown data type(%x)\n", attr);
        return VNCMD_STATUS_FAILURE;
    }
}

// The fields of a configuration or binary, by index.
template <typename GetByIndex>
s32 DisplayFields(SDODisplayContext& d, u32 count, GetByIndex get, u32* pSizeCheck) {
    // Adds up value bytes only, without field headers. A nested pointer counts as its own width,
    // not as the size of the object behind it.
    u32 sum = 0;
    for (u32 i = 0; i < count; ++i) {
        u16 fid = 0;
        u8 attr = 0;
        u32 size = 0;
        // Size query with no buffer and a size of 0. A field with data must answer with an overrun
        // and its size. Any other status is let through only when the size is 0, and the second
        // call then decides whether the field is readable.
        if (get(i, &fid, &attr, nullptr, &size) != SM_STATUS_DATA_OVERRUN && size != 0) return VNCMD_STATUS_FAILURE;
        // At least one byte is allocated, so data() is a usable pointer even for an empty field.
        std::vector<u8> v(size ? size : 1);
        u32 got = size;
        if (const s32 st = get(i, &fid, &attr, v.data(), &got); st != SM_STATUS_SUCCESS) return st;
        // The three fha figures are bits 7-6, bit 5 and bit 4 of the attribute. A value of 168 is
        // 10101000 in binary and prints as fha(2,1,0), while 17 prints as fha(0,0,1).
        std::fprintf(d.fp, "fid(%u) sz(%u) idx(%d) fha(%u,%u,%u) ", fid, got, static_cast<int>(i), (attr >> 6) & 3u,
                     (attr >> 5) & 1u, (attr >> 4) & 1u);
        if (const s32 st = DisplayValue(d, attr, v.data(), got); st != 0) return st;
        std::fputs("\n", d.fp);
        sum += got;
    }
    *pSizeCheck = sum;
    return SM_STATUS_SUCCESS;
}

// Opens a step line and leaves it open on success and on failure alike. ShowConfig closes it after
// a good display, and the handler in CMDSuptSDOTest closes it after a bad one. pSizeCheck is
// written only on success.
s32 DisplayConfig(SDODisplayContext& d, const SMSDOConfig* c, u32* pCount, u32* pSizeCheck) {
    FTestBeginOutf(&d.ftd, "Dumping SDOConfig(%p) contents:", static_cast<const void*>(c));
    const u32 count = SMSDOConfigGetCount(c);
    std::fprintf(d.fp, "SDOConfig(%p) count(%d)\n", static_cast<const void*>(c), static_cast<int>(count));
    *pCount = count;
    return DisplayFields(
        d, count,
        [c](u32 i, u16* f, u8* a, void* v, u32* s) { return SMSDOConfigGetDataByIndex(c, i, f, a, v, s); },
        pSizeCheck);
}

// Mirrors DisplayConfig for the flat form, with the same rule that the caller closes the step.
// Both share DisplayFields, so the two listings of one object can be compared line by line.
s32 DisplayBinary(SDODisplayContext& d, const void* b, u32* pCount, u32* pSizeCheck) {
    FTestBeginOutf(&d.ftd, "Dumping SDOBinary(%p) contents:", b);
    const u32 count = SMSDOBinaryGetCount(b, nullptr);
    std::fprintf(d.fp, "SDOBinary(%p) count(%d) size(%u)\n", b, static_cast<int>(count), SMSDOBinaryGetSize(b, 0));
    *pCount = count;
    return DisplayFields(
        d, count,
        [b](u32 i, u16* f, u8* a, void* v, u32* s) { return SMSDOBinaryGetDataByIndex(b, i, f, a, v, s); },
        pSizeCheck);
}

// The script's steps; each throws StepFailed with the step still open.
struct Script {
    SDODisplayContext& d;

    // The title is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    void Begin(const char* title) { FTestBeginOutf(&d.ftd, "%s", title); }
    void Ok() { FTestEndOutf(&d.ftd, 0); }
    static void Check(s32 st) {
        if (st != SM_STATUS_SUCCESS) throw StepFailed{st};
    }
    // For expectations that have no library status of their own, such as a size that must match.
    // They are reported as VNCMD_STATUS_FAILURE.
    static void Require(bool ok) {
        if (!ok) throw StepFailed{VNCMD_STATUS_FAILURE};
    }
    Config Alloc(const char* title) {
        Begin(title);
        Config c(SMSDOConfigAlloc());
        if (!c) throw StepFailed{VNCMD_STATUS_FAILURE};
        Ok();
        return c;
    }
    // code is the whole attribute byte, flags included, and size is in bytes, not elements.
    void Add(SMSDOConfig* c, const char* titleType, u16 fid, u8 code, const void* v, u32 size, bool replace = false) {
        FTestBeginOutf(&d.ftd, "Testing SMSDOConfigAddData on %s", titleType);
        Check(SMSDOConfigAddData(c, fid, code, v, size, replace ? TRUE : FALSE));
        Ok();
    }
    void ShowConfig(const SMSDOConfig* c) {
        u32 count = 0, check = 0;
        Check(DisplayConfig(d, c, &count, &check));
        std::fprintf(d.fp, "sizeCheck(%u)\n\n", check);
        // The count is read again after the walk, so a display that altered the object would fail
        // the step. The size check is only written to the file and not compared.
        Require(count == SMSDOConfigGetCount(c));
        Ok();
    }
    void ShowBinary(const void* b) {
        u32 count = 0, check = 0;
        Check(DisplayBinary(d, b, &count, &check));
        std::fprintf(d.fp, "sizeCheck(%u)\n\n", check);
        Require(count == SMSDOBinaryGetCount(b, nullptr));
        Ok();
    }
    // Asks for the size first and then converts into a buffer of exactly that size. A null
    // sizeTitle runs the query without a step line of its own. The returned vector keeps the
    // queried length, which callers use as the length of the binary.
    std::vector<u8> ToBinary(const SMSDOConfig* c, const char* sizeTitle, const char* convTitle) {
        u32 size = 0;
        if (sizeTitle != nullptr) {
            Begin(sizeTitle);
            Check(SMSDOConfigGetBinarySize(c, &size));
            FTestOutf(&d.ftd, "\nRESULT= size(%d)", static_cast<int>(size));
            Ok();
        } else {
            Check(SMSDOConfigGetBinarySize(c, &size));
        }
        Begin(convTitle);
        std::vector<u8> b(size);
        Check(SMSDOConfigToBinary(c, b.data(), &size));
        FTestOutf(&d.ftd, "\nRESULT= size(%d)", static_cast<int>(size));
        Ok();
        return b;
    }
    // room is the capacity for the text, not for the data. A hex dump is several times longer than
    // its input, so room must grow with the objects dumped.
    void HexDump(const char* title, const void* data, u32 size, u32 room) {
        Begin(title);
        std::vector<char> text(room);
        u32 n = room;
        Check(SMXLTTypeValueToUTF8(data, size, text.data(), &n, SM_VT_BINARY_HEXDUMP));
        d.ftd.flags |= FTEST_FLAG_UNWRAPPED;
        FTestOutf(&d.ftd, "\n%s\n", text.data());
        Ok();
    }
};

// Follows one configuration through its life: filled with every type, displayed, flattened, looked
// up, changed by replacement, then edited in its binary form. It ends with an array of three
// separate binaries.
void Basic(Script& s) {
    SDODisplayContext& d = s.d;
    FTestOutf(&d.ftd, "********TEST GROUP: Basic SDO Test\n");
    Config c1 = s.Alloc("Testing SMSDOConfigAlloc");
    SMSDOConfig* C1 = c1.get();
    const u16 b0 = 0;
    const u8 u8v = 8;
    const u16 u16v = 16;
    const u32 u32v = 32;
    const u64 u64v = 64;
    const s8 s8v = -8;
    const s16 s16v = -16;
    const s32 s32v = -32;
    const s64 s64v = -64;
    // An empty string is still stored with its terminator, so the empty wide string takes 2 bytes
    // and the empty narrow one takes 1.
    const ustring uempty = 0;
    const u16 b2[] = {0, 1};
    const u8 u8a[] = {'Q', 'R'};
    const u16 u16a[] = {161, 162};
    const u32 u32a[] = {321, 322};
    const u64 u64a[] = {641, 642};
    const s8 s8a[] = {-81, -82};
    const s16 s16a[] = {-161, -162};
    const s32 s32a[] = {-321, -322};
    const s64 s64a[] = {-641, -642};
    const ustring ua[] = {'U', 0};
    s.Add(C1, "booln", 100, 1, &b0, 2);
    // Replace is requested although field 101 does not exist yet, so this also covers replacing an
    // absent field.
    s.Add(C1, "u8", 101, 6, &u8v, 1, true);
    s.Add(C1, "u16", 102, 7, &u16v, 2);
    // 168 is the u32 code 8 with 160 added in the flag bits, which gives this field a different
    // fha display from its neighbours.
    s.Add(C1, "u32", 103, 168, &u32v, 4);
    s.Add(C1, "u64", 104, 9, &u64v, 8);
    s.Add(C1, "s8", 105, 2, &s8v, 1);
    s.Add(C1, "s16", 106, 3, &s16v, 2);
    s.Add(C1, "s32", 107, 4, &s32v, 4);
    s.Add(C1, "s64", 108, 5, &s64v, 8);
    s.Add(C1, "astring", 109, 10, "", 1);
    s.Add(C1, "ustring", 110, 11, &uempty, 2);
    // Array codes are the single-value code plus 16, the flag in bit 4: 1 becomes 17 for booln and
    // 6 becomes 22 for u8.
    s.Add(C1, "booln[2]", 111, 17, b2, 4);
    s.Add(C1, "u8[2]", 112, 22, u8a, 2);
    s.Add(C1, "u16[2]", 113, 23, u16a, 4);
    s.Add(C1, "u32[2]", 114, 24, u32a, 8);
    s.Add(C1, "u64[2]", 115, 25, u64a, 16);
    s.Add(C1, "s8[2]", 116, 18, s8a, 2);
    s.Add(C1, "s16[2]", 117, 19, s16a, 4);
    s.Add(C1, "s32[2]", 118, 20, s32a, 8);
    s.Add(C1, "s64[2]", 119, 21, s64a, 16);
    s.Add(C1, "astring[2]", 120, 26, "A", 2);
    s.Add(C1, "ustring[2]", 121, 27, ua, 4);

    constexpr size_t N = 256;
    FTestOutf(&d.ftd, "********TEST GROUP: SDO test on arrays size %lu\n", static_cast<unsigned long>(N));
    std::vector<u16> bA(N);
    std::vector<u8> u8A(N);
    std::vector<u16> u16A(N);
    std::vector<u32> u32A(N);
    std::vector<u64> u64A(N);
    std::vector<s8> s8A(N);
    std::vector<s16> s16A(N);
    std::vector<s32> s32A(N);
    std::vector<s64> s64A(N);
    for (size_t i = 0; i < N; ++i) {
        bA[i] = (i % 2 == 0) ? 1 : 0;
        // Index 0 is set apart so that no numeric array starts with zero. The largest index, 255,
        // still fits in a u8.
        u8A[i] = static_cast<u8>(i == 0 ? 1 : i);
        u16A[i] = static_cast<u16>(i == 0 ? 1 : 16 * i);
        u32A[i] = static_cast<u32>(i == 0 ? 1 : 32 * i);
        u64A[i] = i == 0 ? 1 : 64 * i;
        // Indexes from 128 up do not fit in an s8 and wrap to negative values: 128 is stored as
        // -128 and 255 as -1.
        s8A[i] = static_cast<s8>(i == 0 ? -1 : static_cast<int>(i));
        s16A[i] = static_cast<s16>(i == 0 ? -1 : static_cast<int>(16 * i));
        s32A[i] = static_cast<s32>(i == 0 ? -1 : static_cast<s32>(32 * i));
        s64A[i] = i == 0 ? -1 : static_cast<s64>(64 * i);
    }
    const auto u0 = UStr0();
    // The sizes here are literal byte counts, N times the element width: 256 * 2 is 512 and 256 *
    // 8 is 2048. They have to be changed together with N.
    s.Add(C1, "booln[]", 122, 17, bA.data(), 512);
    s.Add(C1, "u8[]", 123, 22, u8A.data(), 256);
    s.Add(C1, "u16[]", 124, 23, u16A.data(), 512);
    s.Add(C1, "u32[]", 125, 24, u32A.data(), 1024);
    s.Add(C1, "u64[]", 126, 25, u64A.data(), 2048);
    s.Add(C1, "s8[]", 127, 18, s8A.data(), 256);
    s.Add(C1, "s16[]", 128, 19, s16A.data(), 512);
    s.Add(C1, "s32[]", 129, 20, s32A.data(), 1024);
    s.Add(C1, "s64[]", 130, 21, s64A.data(), 2048);
    s.Add(C1, "astring[]", 131, 26, kAStr0, sizeof kAStr0);
    s.Add(C1, "ustring[]", 132, 27, u0.data(), static_cast<u32>(u0.size() * 2));
    s.ShowConfig(C1);

    std::vector<u8> bin = s.ToBinary(C1, "Testing SMSDOConfigGetBinarySize on pSDC1", "Testing SMSDOConfigToBinary on pSDC1 (1)");
    s.ShowBinary(bin.data());

    // Must hold the largest value fetched below, which is the 2048 bytes of field 130. It is used
    // again for the lookup in the binary.
    std::vector<u8> buf(4096);
    for (u16 fid : {130, 100, 116}) {
        FTestBeginOutf(&d.ftd, "Testing SMSDOConfigGetDataByID find fid(%u)", fid);
        u32 size = static_cast<u32>(buf.size());
        u8 attr = 0;
        Script::Check(SMSDOConfigGetDataByID(C1, fid, &attr, buf.data(), &size));
        s.Ok();
    }
    // Same type and same length as the stored value. The next replacement changes the length
    // instead, from 78 bytes of text to 52.
    const u8 e = 101;
    FTestBeginOutf(&d.ftd, "Testing SMSDOConfigAddData with replace fid(%u)", 101u);
    Script::Check(SMSDOConfigAddData(C1, 101, 6, &e, 1, TRUE));
    s.Ok();
    static const char kModified[] = "This is a modified version of fid 131 type astring.";
    FTestBeginOutf(&d.ftd, "Testing SMSDOConfigAddData with replace fid(%u)", 131u);
    Script::Check(SMSDOConfigAddData(C1, 131, 26, kModified, sizeof kModified, TRUE));
    s.Ok();
    s.ShowConfig(C1);
    bin = s.ToBinary(C1, "Testing SMSDOConfigGetBinarySize on pSDC1", "Testing SMSDOConfigToBinary on pSDC1 (2)");

    s.Begin("Allocating pSDB4 and filling it with pSDC1");
    // Far larger than the binary, because the edits below make it grow in place and the capacity
    // passed to them is B.size().
    std::vector<u8> B(16384);
    u32 bsize = static_cast<u32>(B.size());
    Script::Check(SMSDOConfigToBinary(C1, B.data(), &bsize));
    s.Ok();

    s.Begin("Testing SMSDOBinaryGetDataByID on pSDB4");
    u8 attr = 0;
    u32 vs = static_cast<u32>(buf.size());
    Script::Check(SMSDOBinaryGetDataByID(B.data(), 119, &attr, buf.data(), &vs));
    // Field 119 was added as two s64 values, so 16 bytes must come back. The mask removes the
    // array flag before the type is compared.
    Script::Require((attr & SM_SDO_TYPE_MASK) == SM_SDO_TYPE_S64 && vs == 16);
    s.Ok();

    s.Begin("Testing SMSDOBinarySetData on pSDB4");
    const u32 before = SMSDOBinaryGetSize(B.data(), 0);
    const s8 nine = 9;
    // Capacity on the way in, total size of the binary on the way out. An s8 replaces an s8 here,
    // so the total must stay as it was.
    u32 room = static_cast<u32>(B.size());
    Script::Check(SMSDOBinarySetData(B.data(), &room, 105, SM_SDO_TYPE_S8, &nine, 1));
    Script::Require(room == before);
    s.Ok();

    // Rewrites field 120 and checks that the total size of the binary moves by exactly delta. The
    // displayed binary then shows whether the fields after it survived the move.
    auto setText = [&](const char* title, const std::string& text, s64 delta) {
        s.Begin(title);
        const u32 old = SMSDOBinaryGetSize(B.data(), 0);
        u32 r = static_cast<u32>(B.size());
        Script::Check(SMSDOBinarySetData(B.data(), &r, 120, 26, text.c_str(), static_cast<u32>(text.size() + 1)));
        // Compared as signed 64-bit values because delta is negative when the text shrinks.
        Script::Require(static_cast<s64>(r) == static_cast<s64>(old) + delta);
        s.Ok();
        s.ShowBinary(B.data());
    };
    // Builds 38 runs of 35 letters: one of 'a', six rounds of 'b' to 'g', and a closing 'a'. That
    // is 1330 characters, or 1331 bytes with the terminator.
    std::string big(35, 'a');
    for (int k = 0; k < 6; ++k)
        for (char ch = 'b'; ch <= 'g'; ++ch) big.append(35, ch);
    big.append(35, 'a');
    setText("Testing SMSDOBinarySetData on pSDB4 with larger new data size", big, 1331);
    // Eight runs of 35 letters make 280 characters, or 281 bytes stored. Replacing the 1331-byte
    // text must shrink the binary by 1050 bytes.
    std::string small;
    for (char ch = 'a'; ch <= 'g'; ++ch) small.append(35, ch);
    small.append(35, 'a');
    setText("Testing SMSDOBinarySetData on pSDB4 now with smaller data size", small, 281 - 1331);

    // Arrays of binaries.
    Config c41 = s.Alloc("SDBArray Test: allocating config41");
    Config c42 = s.Alloc("SDBArray Test: allocating config42");
    Config c43 = s.Alloc("SDBArray Test: allocating config43");
    // Plain pointers for the loops below. Ownership stays with c41, c42 and c43.
    SMSDOConfig* cs[] = {c41.get(), c42.get(), c43.get()};
    for (int k = 0; k < 3; ++k) {
        FTestBeginOutf(&d.ftd, "Populating config4%d", k + 1);
        // Values and field IDs are derived from k so that no two configurations share any. For k =
        // 1 they are -421, -422 and "42astr" in fields 137 to 140.
        const s32 a = -(411 + 10 * k);
        const s64 b = -(412 + 10 * k);
        const std::string at = vantest::Format("4%dastr", k + 1);
        const auto ut = UStr(at);
        const u16 base = static_cast<u16>(133 + 4 * k);
        Script::Check(SMSDOConfigAddData(cs[k], base, SM_SDO_TYPE_S32, &a, 4, TRUE));
        Script::Check(SMSDOConfigAddData(cs[k], base + 1, SM_SDO_TYPE_S64, &b, 8, TRUE));
        Script::Check(SMSDOConfigAddData(cs[k], base + 2, 26, at.c_str(), static_cast<u32>(at.size() + 1), TRUE));
        Script::Check(SMSDOConfigAddData(cs[k], base + 3, 27, ut.data(), static_cast<u32>(ut.size() * 2), TRUE));
        s.Ok();
    }
    std::vector<u8> sb[3];
    for (int k = 0; k < 3; ++k)
        sb[k] = s.ToBinary(cs[k], nullptr, vantest::Format("Converting config4%d to SDOBinary", k + 1).c_str());
    s.Begin("Allocating and init SDOBinary Array pSDB4");
    // The binaries and the array's own header and entries.
    const u32 asize = static_cast<u32>(sb[0].size() + sb[1].size() + sb[2].size()) + SM_SDOB_ARRAY_OVERHEAD(3);
    // Equality would mean that all three binaries came out empty.
    Script::Require(asize > SM_SDOB_ARRAY_OVERHEAD(3));
    std::vector<u8> arr(asize);
    Script::Check(SMSDOBinaryArrayInitHeader(arr.data(), asize));
    s.Ok();
    for (int k = 0; k < 3; ++k) {
        FTestBeginOutf(&d.ftd, "Adding pSDB4%d to pSDB4", k + 1);
        // Set back to the full capacity on each pass, because the call receives its address and
        // may change it.
        u32 r = asize;
        Script::Check(SMSDOBinaryArrayAddData(arr.data(), &r, sb[k].data(), static_cast<u32>(sb[k].size())));
        s.Ok();
    }
    s.Begin("Deallocating the 3 SDOBinary added to the array");
    // Swapping with an empty vector releases the storage, which clear() would not do. The reads
    // that follow therefore depend on the array holding its own copies.
    for (auto& v : sb) std::vector<u8>().swap(v);
    s.Ok();
    s.Begin("Testing SMSDOBinaryArrayGetByIndex");
    std::vector<u8> one(65535);
    // Runs one index past the end on purpose: 0 to 2 must succeed and 3 must fail.
    for (u32 i = 0; i < 4; ++i) {
        u32 r = static_cast<u32>(one.size());
        const s32 st = SMSDOBinaryArrayGetByIndex(arr.data(), asize, i, one.data(), &r);
        Script::Require(i < 3 ? st == SM_STATUS_SUCCESS : st != SM_STATUS_SUCCESS);
    }
    // Fetched again because the last pass of the loop was the failing one, so the contents of the
    // buffer cannot be relied on for the display.
    u32 r = static_cast<u32>(one.size());
    Script::Check(SMSDOBinaryArrayGetByIndex(arr.data(), asize, 1, one.data(), &r));
    s.Ok();
    s.ShowBinary(one.data());
}

// Stores lists of configuration pointers in a master object and swaps one list for another. Both
// lists must stay alive as long as the master is displayed, since DisplayValue follows the stored
// addresses.
void PointerGroup(Script& s) {
    SDODisplayContext& d = s.d;
    FTestOutf(&d.ftd, "********TEST GROUP: SDOConfig pointer type Test\n");
    s.Begin("Allocating buffers");
    std::vector<u8> bin(512);
    Config master(SMSDOConfigAlloc());
    Config A[3] = {Config(SMSDOConfigAlloc()), Config(SMSDOConfigAlloc()), Config(SMSDOConfigAlloc())};
    Config B[3] = {Config(SMSDOConfigAlloc()), Config(SMSDOConfigAlloc()), Config(SMSDOConfigAlloc())};
    // All seven allocations are checked at once. If any failed, the others are freed as the
    // exception unwinds.
    Script::Require(master && A[0] && A[1] && A[2] && B[0] && B[1] && B[2]);
    s.Ok();
    const u16 fids[] = {170, 187, 204};
    auto fill = [&](const char* title, Config* cs, u32 first) {
        s.Begin(title);
        // The three members of a list get the same values under different field IDs. The first
        // list holds 1, 2, 3 and the second 7, 8, 9, and this is what tells them apart in the
        // result file.
        const u32 v[] = {first, first + 1, first + 2};
        for (int k = 0; k < 3; ++k) Script::Check(SMSDOConfigAddData(cs[k].get(), fids[k], 24, v, sizeof v, TRUE));
        s.Ok();
    };
    fill("Adding u32 array into SDA1,SDA2,SDA3", A, 1);
    fill("Adding u32 array into SDB1,SDB2,SDB3", B, 7);
    // Both calls write field 221 with replace set, so the second list takes the place of the
    // first.
    auto list = [&](const char* title, Config* cs) {
        s.Begin(title);
        // The field value is the pointer array itself, so its size is three pointer widths, or 24
        // bytes on a 64-bit build.
        const SMSDOConfig* ptrs[] = {cs[0].get(), cs[1].get(), cs[2].get()};
        Script::Check(SMSDOConfigAddData(master.get(), 221, 29, ptrs, sizeof ptrs, TRUE));
        s.Ok();
        s.ShowConfig(master.get());
        s.Begin("Converting SDCmaster to binary");
        // Goes in as the capacity of bin and comes out as the length used, which limits the hex
        // dump below.
        u32 size = static_cast<u32>(bin.size());
        Script::Check(SMSDOConfigToBinary(master.get(), bin.data(), &size));
        s.Ok();
        s.HexDump("Dumping binary to string buffer\n", bin.data(), size, 1024);
        // Displayed a second time to show that the conversion left the master and its nested
        // objects readable.
        s.ShowConfig(master.get());
    };
    list("Adding sdcListA into SDCmaster", A);
    list("Adding sdcListB into SDCmaster", B);
}

// Replaces a field twice over, first with an embedded binary and then with a configuration
// pointer. sc1 and sc2 have to outlive each display of the master that follows their pointers.
void ReplaceGroup(Script& s) {
    SDODisplayContext& d = s.d;
    FTestOutf(&d.ftd, "********TEST GROUP: SDO Config replace Binary Test\n");
    s.Begin("Allocating strbuf pSC1 pSC2 pSCmaster");
    Config sc1(SMSDOConfigAlloc()), sc2(SMSDOConfigAlloc()), master(SMSDOConfigAlloc());
    Script::Require(sc1 && sc2 && master);
    s.Ok();
    auto make = [&](SMSDOConfig* c, u16 fid, const char* text, int k) {
        FTestBeginOutf(&d.ftd, "Allocating populating SC%d", k);
        // The terminator is stored with the text, so "Hello, from pSC1" takes 17 bytes.
        Script::Check(SMSDOConfigAddData(c, fid, SM_SDO_TYPE_ASTRING, text, static_cast<u32>(std::strlen(text) + 1), TRUE));
        s.Ok();
        // The formatted title is a temporary that lives until the end of the full statement, so
        // its c_str() stays valid during the call.
        std::vector<u8> b = s.ToBinary(c, nullptr, vantest::Format("Allocating converting SC%d to binary", k).c_str());
        s.HexDump(vantest::Format("Dumping SB%d\n", k).c_str(), b.data(), static_cast<u32>(b.size()), 512);
        return b;
    };
    const std::vector<u8> sb1 = make(sc1.get(), 11, "Hello, from pSC1", 1);
    const std::vector<u8> sb2 = make(sc2.get(), 21, "Hello, from pSC2", 2);
    auto add = [&](const char* title, u16 fid, u8 code, const void* v, u32 size) {
        s.Begin(title);
        Script::Check(SMSDOConfigAddData(master.get(), fid, code, v, size, TRUE));
        s.Ok();
        s.ShowConfig(master.get());
    };
    add("Adding SB1 into SCmaster", 31, SM_SDO_TYPE_BINARY, sb1.data(), static_cast<u32>(sb1.size()));
    add("Adding SB2 into SCmaster replacing SB1", 31, SM_SDO_TYPE_BINARY, sb2.data(), static_cast<u32>(sb2.size()));
    const SMSDOConfig* p1 = sc1.get();
    const SMSDOConfig* p2 = sc2.get();
    // The address of the pointer variable is passed, because the stored value is the pointer
    // itself and not the object it points to.
    add("Adding SC1 into SCmaster", 32, SM_SDO_TYPE_CONFIG_PTR, &p1, sizeof p1);
    add("Adding SC2 into SCmaster replacing SC1", 32, SM_SDO_TYPE_CONFIG_PTR, &p2, sizeof p2);
}

// Closes the result file on every return from the command, which also flushes what the display
// functions wrote.
struct FileClose {
    void operator()(FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};

}  // namespace

// Runs the three groups in order and stops at the first failing step, whose status it returns. The
// groups share only the display context and build their own objects, so none depends on data from
// an earlier one.
s32 CMDSuptSDOTest(VNCmdControl* pCtl, s32 n, astring** pp) {
    static const VNCmdParamRow kRows[] = {{"tmpfilepfn", SM_VT_ASTRING, "(req.) temp file to output result"}};
    static const VNCmdHelpRecord kHelp = vantest::Help("Basal tests for Self-Describing Objects (SDO) API", nullptr, kRows);
    s32 status = 0;
    // A false return means the command is already settled, and status holds what to return.
    if (!vantest::Preamble(pCtl, n, pp, kHelp, &status)) return status;
    const astring* path = SMNVPGetUTF8ParamValueByUTF8Name(n, pp, "tmpfilepfn", TRUE);
    // Without the parameter, the result goes to a file of this name in the current directory.
    if (path == nullptr) path = "sdotest.out";
    std::unique_ptr<FILE, FileClose> fp(vncmdfile::OpenStream(path, vncmdfile::Use::Write));
    if (!fp) {
        VNCmdErrf(pCtl, "CMDSuptSDOTest: failed to open file %s for writing\n", path);
        return kStatusCannotCreate;
    }
    SDODisplayContext d{pCtl, fp.get(), {}};
    FTestDataInit(&d.ftd, pCtl);
    Script s{d};
    try {
        Basic(s);
        PointerGroup(s);
        ReplaceGroup(s);
    } catch (const StepFailed& f) {
        // Closes the step that was open when the exception was thrown, passing 1 where a good step
        // passes 0. The group's objects are already freed by then, but the result file is still
        // open.
        FTestEndOutf(&d.ftd, 1);
        return f.status;
    }
    return SM_STATUS_SUCCESS;
}
