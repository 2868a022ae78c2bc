#include "my_pyqt/MyQLabel.h"

MyQLabel::MyQLabel(QWidget* parent) : QLabel(parent) {}
void MyQLabel::mousePressEvent(QMouseEvent*) { emit clicked(); }
void MyQLabel::mouseDoubleClickEvent(QMouseEvent*) { emit DoubleClicked(); }
