// The two program-wide marks of the configuration-file commands, read by
// the SD-card providers: file_flag is 1 while config -f works on a
// section, file_flag_getconfig 1 while getconfig -f writes a slot.
#pragma once

#include <cstdint>

extern uint8_t file_flag;
extern uint8_t file_flag_getconfig;
