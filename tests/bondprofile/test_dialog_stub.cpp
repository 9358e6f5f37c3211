// The terminal-dialog tests link the dialog library without any platform;
// this stands in for the platform's dialog.
#include "platform/platform.hpp"

int platform::run_dialog(const DialogModel&) { return 1; }
