// Entity escaping and tag extraction for the HTTP and XML texts.
#include "textcodec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "strlib.h"
#include "tracelog.h"

namespace {

// Converts text between its plain and its entity-escaped form, and cuts the content of one tag out
// of an XML text by plain substring search. Both converters walk the input from left to right,
// look up each position in one shared table of five pairs and collect the result in a std::string,
// which goes to the caller's buffer in a single bounded copy. Tag content comes out still escaped,
// so a caller that wants plain characters runs the decoder on it afterwards. No state is kept
// between calls.
struct Entity {
    char character;
    std::string_view text;
};

constexpr std::array<Entity, 5> kEntities{{
    {'<', "&lt;"},
    {'>', "&gt;"},
    {'&', "&amp;"},
    {'"', "&quot;"},
    {'\'', "&apos;"},
}};

}  // namespace

// Decoded characters are not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
uint32_t HttpDecodeSpecialCharacters(const char* input, char* output, uint32_t size)
{
    // A size of 0 is refused here too, because strnlen then gives 0, which is not below size.
    if (input == nullptr || output == nullptr || strnlen(input, size) >= size) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    std::string decoded;
    std::string_view rest(input);
    while (!rest.empty()) {
        const auto entity = std::find_if(kEntities.begin(), kEntities.end(),
                                         [&](const Entity& e) { return rest.starts_with(e.text); });
        if (entity != kEntities.end()) {
            decoded.push_back(entity->character);
            rest.remove_prefix(entity->text.size());
        } else {
            decoded.push_back(rest.front());
            rest.remove_prefix(1);
        }
    }
    // Decoding never lengthens the text, so it fits where the input did.
    return StrCopyBounded(output, size, decoded) ? 1 : 0;
}

uint32_t HttpEncodeSpecialCharacters(const char* input, char* output, uint32_t size)
{
    if (input == nullptr || output == nullptr || size == 0 || strnlen(input, size + 1) > size) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    std::string encoded;
    for (const char* p = input; *p != '\0'; ++p) {
        const auto entity = std::find_if(kEntities.begin(), kEntities.end(),
                                         [&](const Entity& e) { return e.character == *p; });
        if (entity != kEntities.end()) {
            encoded.append(entity->text);
        } else {
            encoded.push_back(*p);
        }
    }
    // The room needed depends on the encoded length: "a<b" has 3 characters but becomes "a&lt;b",
    // which takes 7 bytes with its NUL.
    if (!StrCopyBounded(output, size, encoded)) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    return 1;
}

// With tag "id" and xml "<r><id>42</id></r>", the start tag is found at 3, the content begins at 7
// and the end tag is at 9, so "42" is copied. The start tag must match literally; one that carries
// attributes is not found.
uint32_t XmlParseTag(const char* tag, const char* xml, char* output, uint32_t size)
{
    if (tag == nullptr || xml == nullptr || output == nullptr || size == 0) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    if (strnlen(tag, 254) > 253) {
        TRACE_ASSERT_FAILED();
        return 0;
    }
    // The XML text is not traced: replies can carry session ids.
    std::string start(1, '<');
    start.append(tag).append(1, '>');
    const std::string end = "</" + std::string(tag) + ">";
    const std::string_view text(xml);
    const size_t open = text.find(start);
    if (open == std::string_view::npos) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Failed to find XML start tag: %s\n", TRACE_FILE,
                        __LINE__, start.c_str());
        return 0;
    }
    const size_t contentAt = open + start.size();
    const size_t close = text.find(end, contentAt);
    if (close == std::string_view::npos) {
        TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: Failed to find XML end tag: %s\n", TRACE_FILE,
                        __LINE__, end.c_str());
        return 0;
    }
    const std::string_view content = text.substr(contentAt, close - contentAt);
    // Equality is refused as well, since the NUL needs a byte of its own.
    if (content.size() >= size) {
        TraceLogMessage(TRACE_LEVEL_ERROR,
                        "ERROR: %s [%d]: buffer for XML data is too small to hold XML data value!\n", TRACE_FILE,
                        __LINE__);
        return 0;
    }
    // Clears the whole buffer, not just the byte after the content. The content is still a view
    // into xml, so output must not overlap it.
    std::fill_n(output, size, '\0');
    return StrCopyBounded(output, size, content) ? 1 : 0;
}
