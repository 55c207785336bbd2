/*
 * Defines the two marks, both 0 until other code sets them.
 */
#include "configflags.h"

uint8_t file_flag = 0;
uint8_t file_flag_getconfig = 0;
