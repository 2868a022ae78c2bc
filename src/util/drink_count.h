#pragma once
// Today's cup count as a component sees it: the cups counted today, the day's goal, and a way to count
// one more cup as ＋ counts it. The panel implements it (module/panel_drink_count); the drinking
// reminder, and any later component that needs the count, takes one of these and never the panel.
#include <QObject>

class DrinkCount : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The cups counted today (0 until today's count has been loaded).
    virtual int cups_today() const = 0;
    // The day's goal in cups.
    virtual int goal() const = 0;
    // Counts a cup as ＋ does (stored at once; a failed store is told as ＋ tells it).
    virtual void add_cup() = 0;

signals:
    // Today's count or the goal may have changed (a cup, an undo, 清零, a new day, the settings read).
    void changed();
    // A cup was counted, by ＋ or through add_cup.
    void cup_added();
};
