#pragma once
// What the panel shows, as one widget that the panel's scroll area holds: the layout's widgets are its
// children, and it paints what the panel draws itself (the drinking card) beneath them. Where the work
// area is shorter than the layout, it scrolls; elsewhere it fills the panel.
#include <QWidget>
#include <functional>

class PanelContent : public QWidget {
    Q_OBJECT
public:
    explicit PanelContent(QWidget* parent = nullptr);
    // Drawn beneath the children at each paint.
    std::function<void(QPaintEvent*)> paint_beneath;

protected:
    void paintEvent(QPaintEvent* event) override;
};
