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

    // While one lives, the cursor is left alone: before any window is on screen (start-up) there is no
    // cursor of ours to change, and fetching the cursor theme would only slow the start.
    class NothingShown {
    public:
        NothingShown();
        ~NothingShown();
        NothingShown(const NothingShown&) = delete;
        NothingShown& operator=(const NothingShown&) = delete;
    };

private:
    bool shown_ = false;
};
