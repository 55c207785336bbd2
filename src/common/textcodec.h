// Text codecs: HTML/XML entity escaping and the extraction of one tag's
// content from an XML text.
#pragma once

#include <cstdint>

// "&lt;" "&gt;" "&amp;" "&quot;" "&apos;" back to their characters; other
// ampersands stay. 0 for null arguments or an input of size or more characters.
uint32_t HttpDecodeSpecialCharacters(const char* input, char* output, uint32_t size);
// The five characters to their entities. 0 for null arguments, or when the
// encoded text would not fit in output[size] (output is then left empty).
uint32_t HttpEncodeSpecialCharacters(const char* input, char* output, uint32_t size);
// Content between the first "<tag>" and the "</tag>" after it; 0 when a tag is
// missing, the tag is longer than 253 characters or the content does not fit.
uint32_t XmlParseTag(const char* tag, const char* xml, char* output, uint32_t size);
