#pragma once

// Stands in for the desktop's opener: handed a URL scheme with
// QDesktopServices::setUrlHandler(scheme, &catcher, "Open"), it keeps what the window asks
// the desktop to open instead of starting a browser or file manager.
#include <QList>
#include <QObject>
#include <QUrl>

namespace cw::test {

class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl& url) { Urls.append(url); }
};

} // namespace cw::test
