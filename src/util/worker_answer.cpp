#include "util/worker_answer.h"

#include <QVariant>
#include <atomic>

namespace worker_answer {
namespace {
std::atomic<int> waiting{0};
const char* const ended_property = "vantor_answers_ended";
}  // namespace

int in_flight() { return waiting.load(); }

void end_for(QObject* owner) { owner->setProperty(ended_property, true); }

bool ended_for(const QObject* owner) { return owner->property(ended_property).toBool(); }

void detail::count(int change) { waiting += change; }

}  // namespace worker_answer
