#pragma once
// The system's log lines and the terminal's own lines.
//
// Log lines are plain one-line texts, each under its subsystem's logging
// category; Qt's message handling takes them to the log file (LogFile) or, when
// none is open, to standard error. Safe from any thread.
//
// Terminal lines (printLine, setStatusLine) are what the silent mode shows on
// standard output: progress, phases, the result. Nothing else writes there.

#include <QLoggingCategory>
#include <QString>
#include <cstdio>
#include <functional>

// One category per subsystem ("lumadoc.<name>").
Q_DECLARE_LOGGING_CATEGORY(lcApp)      // application shell, command line
Q_DECLARE_LOGGING_CATEGORY(lcFlow)     // install flow
Q_DECLARE_LOGGING_CATEGORY(lcDownload) // package download
Q_DECLARE_LOGGING_CATEGORY(lcInstall)  // disk image, replacement, processes
Q_DECLARE_LOGGING_CATEGORY(lcSettings) // settings file, installation record
Q_DECLARE_LOGGING_CATEGORY(lcRekol)    // telemetry
Q_DECLARE_LOGGING_CATEGORY(lcUi)       // window, images, language

// text with the user information of every address in it ("user:secret@" in
// "http://user:secret@host/") masked as "***@": no log line carries credentials.
QString withoutCredentials(const QString& text);

// One log line (an info message) under `category`; newlines become blanks and
// credentials are masked.
void logLine(const QLoggingCategory& category, const QString& message);
// The same under lcApp.
void logLine(const QString& message);

// Tests may observe every logLine() text; the sink runs under the logger's
// lock, so it must not log itself. Pass an empty function to remove it.
void setLogSink(std::function<void(const QString&)> sink);

// One whole line on standard output, above the status line if one is shown:
// how a line reaches the silent mode's user (a phase, a wait, the result).
void printLine(const QString& text);

// A line kept at the bottom of a terminal (a progress bar): redrawn in place,
// moved below every line written meanwhile. An empty text removes it.
void setStatusLine(const QString& text);

// Writes `line` (ending in '\n') to `stream` as one whole line, keeping a
// shown status line below it. For the log's copy on standard error.
void writeTerminalLine(std::FILE* stream, const QByteArray& line);
