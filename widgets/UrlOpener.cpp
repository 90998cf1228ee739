#include "UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace widgets {
namespace {

class DesktopUrlOpener : public UrlOpener {
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

UrlOpener* g_replacement = nullptr;

} // namespace

UrlOpener& UrlOpener::instance() {
    static DesktopUrlOpener desktopOpener;
    return g_replacement ? *g_replacement : desktopOpener;
}

void UrlOpener::setInstance(UrlOpener* opener) {
    g_replacement = opener;
}

} // namespace widgets
