// Setting a wallpaper (and lock screen) on any desktop, through the desktop's row of the table.
#include "desktops/desktop_wallpaper.h"

#include <QFile>
#include <QImage>
#include <QScopeGuard>

#include "desktops/applied_files.h"
#include "desktops/desktop_error.h"
#include "desktops/desktop_traits.h"
#include "desktops/wlroots_desktop.h"
#include "imageio/picture_writer.h"
#include "surface/surface.h"

namespace ordelux {

Status composeScreens(const ApplyRequest& request) {
    const QRect box = boundingBox(request.screens);
    Surface canvas(box.width(), box.height());
    if (canvas.Image().isNull()) {
        Failure noMemory(DesktopError::NoMemoryForComposition);
        noMemory.width = box.width();
        noMemory.height = box.height();
        return Status::failure(noMemory);
    }
    canvas.fillBox(0, 0, box.width(), box.height(), request.gapColour);
    for (qsizetype i = 0; i < request.screens.size(); ++i) {
        const QImage picture(request.screenFiles[i]);
        if (picture.isNull()) {
            Failure unread(DesktopError::CannotReadBack);
            unread.path = request.screenFiles[i];
            return Status::failure(unread);
        }
        const QPoint at = request.screens[i].rect.topLeft() - box.topLeft();
        canvas.PaintPicture(picture.copy(QRect(QPoint(0, 0), request.screens[i].rect.size())),
                            at.x(), at.y());
    }
    const Status saved =
        SavePicture(canvas.Image(), request.file, request.format.constData(), request.quality);
    if (!saved.ok()) {
        Failure unwritten(DesktopError::CompositionNotWritten);
        unwritten.path = request.file;
        return Status::failure(std::move(unwritten).because(saved.error));
    }
    return Status::success();
}

Result<QList<ScreenArea>> screensOf(DesktopKind desktop) {
    if (traitsOf(desktop).wayland) return compositorOutputs(desktop);
    return desktopScreens();
}

Result<DesktopApplied> setDesktopWallpaper(const ApplyRequest& given, DesktopKind desktop) {
    using R = Result<DesktopApplied>;
    const DesktopTraits& traits = traitsOf(desktop);
    ApplyRequest request = given;
    if (!request.screenFiles.isEmpty() && request.screenFiles.size() != request.screens.size()) {
        Failure mismatch(DesktopError::PicturesForScreens);
        mismatch.count = request.screenFiles.size();
        mismatch.limit = request.screens.size();
        return R::failure(mismatch);
    }
    if (request.span && request.screens.size() > 1 && !traits.canSpan) {
        Failure cannot(DesktopError::CannotSpan);
        cannot.detail = desktopOptionName(desktop);
        return R::failure(cannot);
    }
    // Racing applies follow each other, each whole: their background programs, settings and
    // files are never interleaved.
    ApplyLock lock;
    if (const Status taken = lock.take(); !taken.ok()) return R::failure(taken.error);
    if (!request.screenFiles.isEmpty() && traits.onePictureForAllScreens) {
        if (const Status composed = composeScreens(request); !composed.ok())
            return R::failure(composed.error);
        request.screenFiles.clear();
        request.span = true;
    }

    // The desktop is given names it has not seen: a file it names is never replaced, so that
    // it reads the new picture and a failed apply leaves it showing the old one.
    QStringList made;
    QStringList files =
        request.screenFiles.isEmpty() ? QStringList{request.file} : request.screenFiles;
    const auto removeMade = [&made] {
        for (const QString& file : made) QFile::remove(file);
    };
    if (traits.newNamePerChange) {
        for (QString& file : files) {
            if (isStampedAppliedFile(file)) continue;
            const Result<QString> fresh = freshAppliedName(file);
            if (!fresh.ok()) {
                removeMade();
                return R::failure(fresh.error);
            }
            made << fresh.value;
            file = fresh.value;
        }
        if (request.screenFiles.isEmpty())
            request.file = files[0];
        else
            request.screenFiles = files;
    }

    Result<DesktopApplied> applied = traits.apply(request, desktop);
    if (!applied.ok()) {
        removeMade();
        return applied;
    }
    // Once it shows them, the files the desktop was given before go, but any it still names
    // elsewhere (the lock screen's).
    const auto removeEarlier = qScopeGuard([&] {
        if (traits.newNamePerChange) removeEarlierAppliedFiles(files, desktop);
    });
    if (!request.lockScreen) return applied;
    if (!traits.hasLockScreen()) {
        Failure none(DesktopError::NoLockScreenPicture);
        none.detail = desktopOptionName(desktop);
        applied.value.notes << none;
        return applied;
    }
    // One picture for the lock screen: the spanned one, or the first screen's from the left.
    QString lockFile = request.file;
    if (!request.screenFiles.isEmpty()) {
        qsizetype first = 0;
        for (qsizetype i = 1; i < request.screens.size(); ++i)
            if (comesFirstLeftToRight(request.screens[i], request.screens[first])) first = i;
        lockFile = request.screenFiles[first];
    }
    const Status locked = traits.lockScreen(lockFile, request.span, applied.value.notes);
    if (!locked.ok())
        return R::failure(Failure(DesktopError::LockScreenNotSet).because(locked.error));
    return applied;
}

}  // namespace ordelux
