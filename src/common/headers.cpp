// Every public header compiles on its own and together.
#include "inifile.h"
#include "list.h"
#include "mempool.h"
#include "oslib.h"
#include "strlib.h"
#include "textcodec.h"
#include "tracelog.h"
