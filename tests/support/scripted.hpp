// The answers a fake table scripts for the tests: a queue of replies per
// key, and the copy of a reply's text into the caller's output buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>

namespace testsupport {

// The next reply scripted for `key`: each call takes one, the last one
// repeats, and a key with none answers Reply{}.
template <class Reply>
Reply NextReply(std::map<std::string, std::deque<Reply>>& answers, const std::string& key)
{
    auto found = answers.find(key);
    if (found == answers.end() || found->second.empty()) return Reply{};
    Reply reply = found->second.front();
    if (found->second.size() > 1) found->second.pop_front();
    return reply;
}

// `text` into the `size` bytes at `out`, cut to leave room for the ending
// zero and zero-filled after it; nothing without a buffer.
inline void FillOut(char* out, uint32_t size, const std::string& text)
{
    if (out == nullptr || size == 0) return;
    std::memset(out, 0, size);
    std::memcpy(out, text.data(), std::min<size_t>(text.size(), size - 1));
}

}  // namespace testsupport
