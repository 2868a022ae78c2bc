#pragma once
// The content buttons whose service address is empty say so in their tooltip, before a click.
#include <QStringList>

class MyPyQtForm;

namespace service_hints {

// Sets, on each content button that cannot work because a service address it needs is empty, a
// tooltip naming what is missing and where to set it; clears it on the others. Reads the settings
// anew, so a file edited by hand counts from the next call.
void refresh(MyPyQtForm* main_object);

// The log's lines at start-up about the service addresses left empty, one an address: which, what it
// means, and where to set it (the visitor tokens are no addresses and are not told).
QStringList empty_address_lines();

}  // namespace service_hints
