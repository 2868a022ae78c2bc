#include "output_capture.h"

#include <unistd.h>
#include <QBuffer>
#include <cstdio>
#include <iostream>

namespace {
void flush_streams()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}
}  // namespace

OutputCapture::OutputCapture(int fd) : fd_(fd)
{
    file_.open();
    flush_streams();
    saved_ = dup(fd_);
    dup2(file_.handle(), fd_);
}

OutputCapture::~OutputCapture() { restore(); }

void OutputCapture::restore()
{
    if (saved_ < 0)
        return;
    flush_streams();
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
}

QByteArray OutputCapture::bytes()
{
    restore();
    file_.seek(0);
    return file_.readAll();
}

QByteArray png_bytes(int width, int height, const QColor& color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
