// The web session: login to the Kiv's pages, session token, redirection
// ports, logout.
#pragma once

#include <string>

#include "cmdline.hpp"

inline constexpr size_t kMaxAnswerBody = 1024;
inline constexpr size_t kMaxSessionCookie = 1024;
inline constexpr size_t kMaxToken = 16;

// True when the session answer carries no session but a failed status: the
// Kiv refused the user name or password.
bool LoginRefused(const std::string& body);
// Each returns 0, or the PrintErr type with its text.
int ParseSessionCookie(const std::string& body, std::string& value, std::string& errText);
int ParseSessionToken(const std::string& body, std::string& token, std::string& errText);
int ParseVmediaPort(const std::string& body, bool secure, int& port, std::string& errText);

// Runs the five requests; sets the token and the ports or ends the program.
void RunWebSession(RelaySettings& s);
