#pragma once
class MyPyQtForm;
// The start-up sequence that brings every subsystem to its first state.
void init_module(MyPyQtForm* main_object);
