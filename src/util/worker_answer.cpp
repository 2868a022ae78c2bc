#include "util/worker_answer.h"

#include <malloc.h>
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

// A preparation frees much in small blocks (the nodes of a parsed page: a million of them for the
// largest), which the C library keeps in its heaps unmerged, until some thread frees a large block in
// the same heap and so merges them all: that was the GUI thread, letting go of an answer, for 90 to 110
// ms (seen under bench/stalls.sh with perf; gone with the C library's small-block cache turned off).
// Trimming the heaps here merges them on the worker thread, and gives what is free back to the system.
void detail::tidy_thread_heap() { malloc_trim(0); }

}  // namespace worker_answer
