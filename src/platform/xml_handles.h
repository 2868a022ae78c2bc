#pragma once
// Owners of libxml2's objects, so that a parse that throws half-way frees what it made.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <memory>

namespace xml_handles {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct ObjectFree {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
struct BufferFree {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};

using DocPtr = std::unique_ptr<xmlDoc, DocFree>;
using ContextPtr = std::unique_ptr<xmlXPathContext, ContextFree>;
using ObjectPtr = std::unique_ptr<xmlXPathObject, ObjectFree>;
using BufferPtr = std::unique_ptr<xmlBuffer, BufferFree>;

// libxml2 sets itself up on its first use, which is not safe from two threads at once: a program that
// parses on worker threads calls this on its main thread before any of them starts.
inline void prepare_for_threads() { xmlInitParser(); }

}  // namespace xml_handles
