#pragma once
// The wait cursor over the program's windows while the GUI thread is blocked (a fetch from the
// network): a pause is then never taken for a hang. The window system is told at once, since the
// event loop that would pass the change on is the one that is blocked.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // How many are in force right now; read from any thread (tests look from a server thread).
    static int active();

private:
    bool shown_ = false;
};
