/*
 * Defines the logging categories, each passing only warnings and worse until rules enable more.
 */
#include "Diagnostics.h"

Q_LOGGING_CATEGORY(lcStatus, "corvisk.status", QtWarningMsg)
Q_LOGGING_CATEGORY(lcChannel, "corvisk.channel", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTiming, "corvisk.timing", QtWarningMsg)
