#pragma once

class QUrl;

namespace widgets {

// Opens a web address with the desktop's "open" service (the user's default browser). Tests
// replace it (setInstance) to see what would have been opened without starting a browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // True when the desktop accepted the request; callers may ignore it.
    virtual bool open(const QUrl& url) = 0;

    static UrlOpener& instance();
    // Replaces the opener (a test's fake); nullptr puts the desktop's back.
    static void setInstance(UrlOpener* opener);
};

} // namespace widgets
