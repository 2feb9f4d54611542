// The window's shortcuts, in one place: the keys the window answers and the menu shows.
#pragma once

#include <QKeySequence>
#include <QList>

namespace ordelux::command_keys {

inline const QList<QKeySequence> kLoad{QKeySequence(Qt::CTRL | Qt::Key_O)};
inline const QList<QKeySequence> kSave{QKeySequence(Qt::CTRL | Qt::Key_S)};
inline const QList<QKeySequence> kUndo{QKeySequence(Qt::CTRL | Qt::Key_Z)};
inline const QList<QKeySequence> kRedo{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                       QKeySequence(Qt::CTRL | Qt::Key_Y)};
// The menu key itself comes from the window system as a context menu event, not as a key.
inline const QList<QKeySequence> kMenu{QKeySequence(Qt::SHIFT | Qt::Key_F10)};

}  // namespace ordelux::command_keys
