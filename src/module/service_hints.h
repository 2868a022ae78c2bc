#pragma once
// The content buttons whose service address is empty say so in their tooltip, before a click.
class MyPyQtForm;

namespace service_hints {

// Sets, on each content button that cannot work because a service address it needs is empty, a
// tooltip naming what is missing and where to set it; clears it on the others. Reads the settings
// anew, so a file edited by hand counts from the next call.
void refresh(MyPyQtForm* main_object);

}  // namespace service_hints
