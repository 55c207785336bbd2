// The legacy firmware update: send or have the Kiv fetch an image, program
// it and follow the update status to its end.
#pragma once

// 0 when the image file's name is the one the controller's platform
// requires, else 255 after a message.
int verifyFwupdFilename(const char* path);
// -S: not on this OS; 255 after a message.
int fwupdStatusPoll();

// A "d_fwupdate -s" answer: the hexadecimal state in front of its first
// blank. NoBlank and NoState carry no state.
enum class VavizFwupdAnswer { NoBlank, NoState, State };
VavizFwupdAnswer vavizFwupdParseState(const char* answer, unsigned long* state);

// The pause before each status poll (seconds); tests replace it. NULL
// restores the real one.
using VavizFwupdPause = void (*)(int seconds);
void vavizFwupdSetPause(VavizFwupdPause pause);

constexpr int VAVIZ_FWUPD_POLLS = 61;
constexpr int VAVIZ_FWUPD_POLL_SECONDS = 5;
constexpr int VAVIZ_FWUPD_RESET_SECONDS = 90;   // counted as 18 polls
constexpr int VAVIZ_FWUPD_MAX_MINUTES = 30;
