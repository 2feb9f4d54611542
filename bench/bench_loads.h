// What the decoding benchmarks share: running a tool that makes their files, and timing loads.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

#include "imageio/picture_loader.h"

namespace ordelux {

inline bool runTool(const QString& folder, QStringList command) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = command.takeFirst();
    process.start(program, command);
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

// The median of nine loads of each file, in milliseconds, the two taken in turn so that a
// machine busy with other work slows both alike; -1 each where a load fails.
inline std::pair<double, double> loadMs(const QString& first, const QString& second) {
    std::vector<double> ms[2];
    for (int i = 0; i < 9; ++i) {
        for (int which = 0; which < 2; ++which) {
            QElapsedTimer timer;
            timer.start();
            const Result<QImage> loaded = LoadPicture(which == 0 ? first : second);
            ms[which].push_back(double(timer.nsecsElapsed()) / 1e6);
            if (!loaded.ok()) return {-1, -1};
        }
    }
    for (std::vector<double>& m : ms) std::sort(m.begin(), m.end());
    return {ms[0][4], ms[1][4]};
}

}  // namespace ordelux
