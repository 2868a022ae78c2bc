#pragma once
class MyPyQtForm;
// The start-up sequence that brings every subsystem to its first state: the log, the threads, the date
// block and the parked panel in its look on its monitor at once; then the yearly holiday files, the
// weather strip and the holiday list with their requests, the buttons, the drinking state and the
// tooltips of unset services. With in_pieces (the program) that
// rest comes one step a turn of the event loop once it runs, each step a few milliseconds, so that the
// panel and its tray icon are up first and start-up never holds them for a frame; without (tests), all
// of it now.
void init_module(MyPyQtForm* main_object, bool in_pieces = false);
