// Web server accessors (class OEM_QARN_Webserver): one field of the web
// server group each.
#pragma once

#include "syscore.h"

SyscoreStatus WebserverEnabled(char* out, uint16_t size);
SyscoreStatus WebserverEnable(const char* value);
SyscoreStatus WebserverGetMaxConnections(char* out, uint16_t size);
SyscoreStatus WebserverSetMaxConnections(const char* value);
SyscoreStatus WebserverGetActiveConnections(char* out, uint16_t size);
SyscoreStatus WebserverGetIdleTimeout(char* out, uint16_t size);
SyscoreStatus WebserverSetIdleTimeout(const char* value);
// The two port getters also serve the service-port comparison.
SyscoreStatus WebserverGetHttpPortNumber(char* out, uint16_t size);
SyscoreStatus WebserverSetHttpPortNumber(const char* value);
SyscoreStatus WebserverGetHttpsPortNumber(char* out, uint16_t size);
SyscoreStatus WebserverSetHttpsPortNumber(const char* value);
