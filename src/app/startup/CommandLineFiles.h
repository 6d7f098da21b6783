#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace cw {

// The files named by the window program's arguments, as the URLs a drop of them would carry.
// An argument is a file:// URL (a file manager's "Open with" passes these) or a path, taken
// relative to workingDir when it is not absolute. Remote URLs are left out: the list holds
// local files only. Names that do not exist are kept, so that adding them reports them.
QList<QUrl> CommandLineUrls(const QStringList& arguments, const QString& workingDir);

} // namespace cw
