#pragma once
// Pictures that come from outside (a service's answer): checked before they are decoded, so that a
// small file declaring a huge canvas cannot take the memory and the time of the GUI thread.
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace picture {

// Limits on what is decoded: 40 megapixels, and 256 MiB once decoded.
constexpr qint64 max_pixels = 40'000'000;
constexpr qint64 max_decoded_bytes = 256LL * 1024 * 1024;

// The raster formats the services send, told by their first bytes: "png", "jpeg", "gif", "webp" or
// "bmp", the names Qt's readers go by; nullptr for anything else (SVG, XPM, PDF, a web page, ...), which
// is never handed to a decoder.
const char* format_of(const QByteArray& bytes);

// The declared size of a picture, read from its header without decoding it. Throws Failure,
// saying why, for no bytes, bytes of none of the formats above, a picture that does not declare its
// size, or one over the limits.
QSize checked_size(const QByteArray& bytes);

// The picture decoded, after checked_size(); throws as it does, and when the data does not decode.
QImage decode(const QByteArray& bytes);

// One of the program's own picture files, read in the format given. Telling the format keeps Qt
// from loading every picture plugin to ask each whether the file is its kind. A null image when the
// file is missing or unreadable.
QImage read_own(const QString& path, const char* format);

}  // namespace picture
