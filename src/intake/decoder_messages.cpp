// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/decoder_messages.h"

#include <QString>
#include <QtGlobal>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include <tiffio.h>

namespace intake {

namespace {

thread_local DecoderMessages *collecting = nullptr;
QtMessageHandler previousHandler = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (collecting && type != QtFatalMsg) {
        collecting->add(text.trimmed().toStdString());
        return;
    }
    if (previousHandler)
        previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

// libtiff writes its complaints to stderr itself unless given handlers; Qt's TIFF
// plugin gives none.
TIFFErrorHandler previousTiffWarning = nullptr;
TIFFErrorHandler previousTiffError = nullptr;

void collectTiff(const char *module, const char *format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    collecting->add(module && *module ? std::string(module) + ": " + text : std::string(text));
}

void handleTiffWarning(const char *module, const char *format, va_list arguments)
{
    if (collecting)
        collectTiff(module, format, arguments);
    else if (previousTiffWarning)
        previousTiffWarning(module, format, arguments);
}

void handleTiffError(const char *module, const char *format, va_list arguments)
{
    if (collecting)
        collectTiff(module, format, arguments);
    else if (previousTiffError)
        previousTiffError(module, format, arguments);
}

// Installed once and left in place, so that decodes on several threads never undo one
// another's handler; outside a decode it only passes messages on.
void installHandlerOnce()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        previousHandler = qInstallMessageHandler(handleMessage);
        previousTiffWarning = TIFFSetWarningHandler(handleTiffWarning);
        previousTiffError = TIFFSetErrorHandler(handleTiffError);
    });
}

} // namespace

DecoderMessages::DecoderMessages() : m_outer(collecting)
{
    installHandlerOnce();
    collecting = this;
}

DecoderMessages::~DecoderMessages()
{
    collecting = m_outer;
}

std::string DecoderMessages::joined() const
{
    std::string text;
    for (const std::string &line : m_lines)
        text += (text.empty() ? "" : "; ") + line;
    return text;
}

} // namespace intake
