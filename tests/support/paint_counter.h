#pragma once
// Counts the paint events one widget receives while the object lives, so a
// test can tell that a change asked for a repaint through the event loop
// alone (a grab of the window would paint everything anyway).
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace vxl::testing {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) : widget_(w) { w->installEventFilter(this); }
    ~PaintCounter() override { widget_->removeEventFilter(this); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }

private:
    QWidget* widget_;
};

}  // namespace vxl::testing
