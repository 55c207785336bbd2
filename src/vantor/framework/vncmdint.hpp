// Pieces of the framework shared between its source files.
#pragma once

#include <cstdarg>
#include <span>
#include <string>
#include <string_view>

#include "vncmd.h"

namespace vncmd {

// The whole formatted text, however long.
std::string FormatV(const char* pFormat, va_list args) __attribute__((format(printf, 1, 0)));
std::string Format(const char* pFormat, ...) __attribute__((format(printf, 1, 2)));

// Copies text and its NUL into dst; false (dst emptied) when it does not fit.
bool CopyText(std::span<char> dst, std::string_view src);

// Writes text as data on the control block's output or error stream, with
// the time stamp the mask asks for; the count of characters written.
s32 WriteText(VNCmdControl* pCtl, bool toError, u32 mask, std::string_view text);

// Sorts the tool's table by name, once per process; false without a table.
bool SortDispatchTable();

// The row of a command in the sorted table, or none.
const CDTEntry* FindCommand(const char* name);

// True in a worker thread whose group is being stopped.
bool ThreadGroupStopping();

}  // namespace vncmd
