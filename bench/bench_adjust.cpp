// The keyboard adjustment mode: CPU time while no key is pressed, and passes per second while
// an arrow key is held.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "bench_support.h"
#include "window/form1.h"

using namespace ordelux;

namespace {

// Runs the adjustment mode offscreen on a plain picture and measures it from timers that fire
// while the click handler is still at work. The chain goes 300 ms to settle, 3 s idle, then 2 s
// with the right arrow down, each timer starting the next. It has to be armed before
// Command5_Click, since the figures are printed as soon as that call returns. CPU time is user
// plus system time of the whole process, so several busy threads can add up to more than 100 % of
// one core.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    NoDialog dialog;
    Form1 form(dialog);
    form.show();
    WorkState& state = form.workState();
    state.img = QImage(800, 600, QImage::Format_RGB32);
    state.img.fill(Qt::darkGreen);
    state.img_w = 800;
    state.img_h = 600;

    double idleCpu = 0, idleWall = 0, heldSeconds = 0;
    int heldMoves = 0;
    QElapsedTimer wall;
    double cpuAtStart = 0;
    QTimer::singleShot(300, &form, [&] {  // in the mode, settled
        wall.start();
        cpuAtStart = cpuSeconds();
        QTimer::singleShot(3000, &form, [&] {
            idleCpu = cpuSeconds() - cpuAtStart;
            idleWall = double(wall.nsecsElapsed()) / 1e9;
            const int before = form.workState().pos_x;
            QTest::keyPress(&form, Qt::Key_Right);
            wall.restart();
            QTimer::singleShot(2000, &form, [&, before] {
                heldSeconds = double(wall.nsecsElapsed()) / 1e9;
                heldMoves = form.workState().pos_x - before;
                QTest::keyRelease(&form, Qt::Key_Right);
                QTest::keyClick(&form, Qt::Key_Escape);
                // The mode's next pass leaves it.
                QTimer::singleShot(200, &app, &QCoreApplication::quit);
            });
        });
    });
    // The mode runs on in the event loop once the handler has returned.
    form.Command5_Click();
    app.exec();

    std::printf("idle in the mode: %.3f s CPU over %.2f s = %.1f %% of one core (goal < 5 %%)\n",
                idleCpu, idleWall, 100.0 * idleCpu / idleWall);
    std::printf("right arrow held at step 1: %d passes in %.2f s = %.1f passes a second\n",
                heldMoves, heldSeconds, heldMoves / heldSeconds);
    return 0;
}
