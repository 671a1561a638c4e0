#include "kestova/model/JsonWriter.h"

#include <QLocale>

namespace kestova {

namespace {

void appendEscaped(QByteArray &text, QStringView s)
{
    static constexpr char hex[] = "0123456789abcdef";
    text.append('"');
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i].unicode();
        if (c < 0x80) {
            switch (c) {
            case '"':
                text.append("\\\"");
                break;
            case '\\':
                text.append("\\\\");
                break;
            case '\n':
                text.append("\\n");
                break;
            case '\r':
                text.append("\\r");
                break;
            case '\t':
                text.append("\\t");
                break;
            case '\b':
                text.append("\\b");
                break;
            case '\f':
                text.append("\\f");
                break;
            default:
                if (c < 0x20) {
                    const char esc[] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xF], hex[c & 0xF]};
                    text.append(esc, 6);
                } else {
                    text.append(static_cast<char>(c));
                }
            }
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), s[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate has no UTF-8 form; the escape keeps it intact.
            const char esc[] = {
                '\\', 'u', hex[(c >> 12) & 0xF], hex[(c >> 8) & 0xF], hex[(c >> 4) & 0xF], hex[c & 0xF]};
            text.append(esc, 6);
            continue;
        }
        if (c < 0x800) {
            text.append(static_cast<char>(0xC0 | (c >> 6)));
            text.append(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            text.append(static_cast<char>(0xE0 | (c >> 12)));
            text.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            text.append(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            text.append(static_cast<char>(0xF0 | (c >> 18)));
            text.append(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            text.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            text.append(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    text.append('"');
}

} // namespace

void JsonWriter::beginKey(QStringView key)
{
    if (!m_first)
        m_text->append(',');
    m_first = false;
    appendEscaped(*m_text, key);
    m_text->append(':');
}

void JsonWriter::appendValue(QByteArray &text, const QString &s)
{
    appendEscaped(text, s);
}

void JsonWriter::appendValue(QByteArray &text, double d)
{
    // Same check and the same shortest round-trip form as the object path.
    (void)JsonCodec<double>::encode(d);
    text.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
}

void JsonWriter::appendValue(QByteArray &text, qint64 i)
{
    text.append(QByteArray::number(i));
}

void JsonWriter::appendValue(QByteArray &text, const QByteArray &bytes)
{
    text.append('"');
    text.append(bytes.toBase64());
    text.append('"');
}

} // namespace kestova
