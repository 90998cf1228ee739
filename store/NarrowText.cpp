#include "NarrowText.h"

#include <cerrno>
#include <memory>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace store {

namespace {

// The plain C locale names no character set of its own; like Qt, take UTF-8 for it.
QByteArray localeCodeset() {
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
    if (!locale)
        return QByteArrayLiteral("UTF-8");
    QByteArray codeset(nl_langinfo_l(CODESET, locale));
    freelocale(locale);
    if (codeset.isEmpty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII")
        return QByteArrayLiteral("UTF-8");
    return codeset;
}

bool isUtf8(const QByteArray& codeset) {
    return codeset.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
           codeset.compare("UTF8", Qt::CaseInsensitive) == 0;
}

int utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    return 4;
}

// One iconv conversion, reopened only when the character set changes.
class Converter {
public:
    Converter(const char* to, const char* from)
        : m_handle(iconv_open(to, from)) {}
    ~Converter() {
        if (valid())
            iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_handle != iconv_t(-1); }

    // Converts all of input; an input sequence the target lacks becomes "?" and is skipped.
    QByteArray convert(const QByteArray& input, bool inputIsUtf8) const {
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        QByteArray output(input.size() * 4 + 16, Qt::Uninitialized);
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = size_t(input.size());
        char* out = output.data();
        size_t outLeft = size_t(output.size());
        while (inLeft > 0) {
            if (iconv(m_handle, &in, &inLeft, &out, &outLeft) != size_t(-1))
                break;
            if (errno == E2BIG || outLeft == 0)
                break;
            const size_t skip = inputIsUtf8 ? size_t(utf8SequenceLength(uchar(*in))) : 1;
            const size_t skipped = std::min(skip, inLeft);
            in += skipped;
            inLeft -= skipped;
            *out++ = '?';
            --outLeft;
        }
        output.truncate(int(out - output.data()));
        return output;
    }

private:
    iconv_t m_handle;
};

struct Conversions {
    QByteArray codeset;
    std::unique_ptr<Converter> toNarrow;
    std::unique_ptr<Converter> fromNarrow;
};

struct Selection {
    QByteArray codeset;
    bool utf8 = true;
};

Selection& selection();

const Conversions& conversions() {
    thread_local Conversions current;
    const QByteArray& codeset = selection().codeset;
    if (current.codeset != codeset || !current.toNarrow) {
        current.codeset = codeset;
        current.toNarrow = std::make_unique<Converter>(codeset.constData(), "UTF-8");
        current.fromNarrow = std::make_unique<Converter>("UTF-8", codeset.constData());
    }
    return current;
}

Selection select(const QByteArray& codeset) {
    const QByteArray chosen = codeset.isEmpty() ? localeCodeset() : codeset;
    return {chosen, isUtf8(chosen)};
}

Selection& selection() {
    static Selection current = select({});
    return current;
}

// Every locale character set is a superset of ASCII, so ASCII text never changes.
bool isAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

QByteArray NarrowText::codeset() {
    return selection().codeset;
}

void NarrowText::setCodeset(const QByteArray& codeset) {
    selection() = select(codeset);
}

QByteArray NarrowText::encode(const QString& text) {
    if (selection().utf8)
        return text.toUtf8();
    const Conversions& c = conversions();
    if (!c.toNarrow->valid())
        return text.toUtf8();
    return c.toNarrow->convert(text.toUtf8(), true);
}

QString NarrowText::narrowed(const QString& text) {
    if (selection().utf8 || isAscii(text))
        return text;
    const Conversions& c = conversions();
    if (!c.toNarrow->valid() || !c.fromNarrow->valid())
        return text;
    return QString::fromUtf8(
        c.fromNarrow->convert(c.toNarrow->convert(text.toUtf8(), true), false));
}

} // namespace store
