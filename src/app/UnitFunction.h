#pragma once

#include <QString>

class QWidget;

// Folder routines of the application.
namespace cw {

// The program's folder with a trailing '/'.
QString GetAppPath();

enum class TSpecialFolder { sfDesktop };

// The user's folder of that kind; it need not exist.
QString GetSpecialFolder(TSpecialFolder folder);

// True when a mount with this file system type and device is an optical disc: the disc
// file systems iso9660 and udf, or a CD/DVD drive device (/dev/sr0, /dev/scd0,
// /dev/cdrom, /dev/dvd ...), whatever it holds.
bool IsOpticalMount(const QByteArray& fileSystemType, const QByteArray& device);

// True when path lies on an optical disc (judged by the mount that holds it).
bool IsCdRomFolder(const QString& path);

// Shows the folder chooser titled title, starting at folder when it names an existing
// directory, else at root (ignored when empty). True when the user chose a folder;
// folder is then its absolute path with a trailing '/'. On cancel folder is left empty
// when it did not name a directory, else unchanged.
bool BrowseForFolder(QWidget* owner, const QString& title, const QString& root, QString& folder);

// A playing time in whole seconds as "hh:mm:ss", preceded by the number of days and a blank
// when it reaches a day ("1 01:01:01"). A negative time is written as its magnitude after
// a minus sign ("-00:00:05").
QString FormatDuration(qint64 seconds);

// A size in bytes as mebibytes with two decimals and the unit: "2.57 MB". The second
// decimal is rounded exactly, a half to the even neighbour; the point is always '.'.
QString FormatFileSize(qint64 bytes);

} // namespace cw
