#include "recorder/browser/exportnames.h"

#include "shared/formatdt.h"

namespace {

bool isNameDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'_';
}

// `name` cut to at most kMaxNameBytes UTF-8 bytes, never inside a character (a surrogate pair
// stays whole).
QString capped(const QString& name)
{
    if (name.size() * 3 <= ExportNames::kMaxNameBytes)
        return name;
    int bytes = 0;
    qsizetype end = 0;
    while (end < name.size()) {
        const bool pair = name.at(end).isHighSurrogate() && end + 1 < name.size() &&
                          name.at(end + 1).isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const int size = int(name.mid(end, length).toUtf8().size());
        if (bytes + size > ExportNames::kMaxNameBytes)
            break;
        bytes += size;
        end += length;
    }
    return name.left(end);
}

} // namespace

namespace ExportNames {

QString Verificanume(const QString& s)
{
    QString result;
    result.reserve(s.size());
    for (const QChar c : s) {
        if (isNameDigit(c))
            result += c;
    }
    return result;
}

QString cleanCallType(const QString& c8)
{
    QString result;
    result.reserve(c8.size());
    for (qsizetype i = 0; i < c8.size(); ++i) {
        const QChar c = c8.at(i);
        if (isNameDigit(c) || c.isLetter()) {
            result += c;
        } else if (c.isHighSurrogate() && i + 1 < c8.size() && c8.at(i + 1).isLowSurrogate()) {
            // A letter outside the basic plane is kept whole, anything else there dropped.
            const char32_t code = QChar::surrogateToUcs4(c, c8.at(i + 1));
            if (QChar::isLetter(code))
                result += c8.mid(i, 2);
            ++i;
        }
    }
    return result;
}

QString exportFileName(const CallRecordRow& row)
{
    const QString u = QStringLiteral("_");
    return capped(Verificanume(FormatDT::date(row.c1) + u + FormatDT::time(row.c2) + u + row.c3 +
                               u + row.c4 + u + row.c5) +
                  u + cleanCallType(row.c8));
}

QString saveTarget(const QString& chosen)
{
    const QString extension = QStringLiteral(".wav");
    if (chosen.endsWith(extension, Qt::CaseInsensitive))
        return chosen;
    return chosen + extension;
}

} // namespace ExportNames

QString ExportNameSet::unique(const QString& name) const
{
    if (!m_written.contains(name))
        return name;
    for (int n = 2;; ++n) {
        const QString candidate = name + u'_' + QString::number(n);
        if (!m_written.contains(candidate))
            return candidate;
    }
}
