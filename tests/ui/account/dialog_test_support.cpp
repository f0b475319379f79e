/*
 * Routes http and https links opened through QDesktopServices to Open, which records them in
 * opened instead of starting a browser, until the catcher is destroyed.
 */
#include "dialog_test_support.h"

#include <QDesktopServices>

UrlCatcher::UrlCatcher() {
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "Open");
}

UrlCatcher::~UrlCatcher() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void UrlCatcher::Open(const QUrl& url) {
    opened << url;
}
