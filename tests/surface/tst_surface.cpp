// The canvas: what is drawn on it stays, through resizing and snapshots.
#include <QTest>

#include "surface/surface.h"

using namespace ordelux;

class TestSurface : public QObject {
    Q_OBJECT
  private slots:
    void resizingKeepsWhatWasDrawn() {
        Surface surface(4, 3);
        surface.fillBox(0, 0, 4, 3, qRgb(1, 2, 3));
        surface.growTo(6, 2);
        QCOMPARE(surface.width(), 6);
        QCOMPARE(surface.height(), 3);
        QCOMPARE(surface.backing().pixel(3, 2), qRgb(1, 2, 3));
        QCOMPARE(surface.backing().pixel(5, 0), qRgb(0, 0, 0));
        QCOMPARE(surface.Point(3, 2), 0x030201u);  // red in the low byte
    }
    void snapshotStaysAsTaken() {
        Surface surface(3, 3);
        const QImage snapshot = surface.Image();
        surface.fillBox(0, 0, 3, 3, qRgb(255, 255, 255));
        QCOMPARE(snapshot.pixel(1, 1), qRgb(0, 0, 0));
    }
};

QTEST_GUILESS_MAIN(TestSurface)
#include "tst_surface.moc"
