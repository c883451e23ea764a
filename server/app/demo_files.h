#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small real files for the demo exchange, made when the seed needs them: each
// opens in an ordinary viewer or player.
namespace DemoFiles {

// A one-page PDF: a heading and paragraphs of plain ASCII text, wrapped.
QByteArray pdf(const QString &heading, const QStringList &paragraphs);
// A width x height PNG of a soft diagonal gradient.
QByteArray png(int width, int height);
// A mono 16-bit WAV of a short rising chime, seconds long.
QByteArray wav(double seconds);

} // namespace DemoFiles
