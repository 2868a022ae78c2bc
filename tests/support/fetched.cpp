#include "fetched.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <exception>
#include <optional>
#include <stdexcept>

http_client::Result fetched(const http_client::Request& request)
{
    QObject owner;
    QEventLoop loop;
    std::optional<http_client::Result> outcome;
    http_client::start(request, &owner, [&](const http_client::Result& result) {
        outcome = result;
        loop.quit();
    });
    // The client calls back at the latest after the request's time-outs and a grace; a test that would
    // otherwise hang says so instead.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(60000);
    if (!outcome)
        loop.exec();
    if (!outcome)
        throw std::logic_error("the request was not called back within 60 s");
    return *outcome;
}

http_client::Result fetched(const std::function<http_client::Request()>& build)
{
    http_client::Request request;
    try {
        request = build();
    } catch (...) {
        return http_client::Result::failed(std::current_exception());
    }
    return fetched(request);
}
