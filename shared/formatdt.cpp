#include "shared/formatdt.h"

#include <QLocale>

namespace FormatDT {

namespace {
const QString kDate = QStringLiteral("yyyy-MM-dd");
const QString kTime = QStringLiteral("HH:mm:ss");
const QString kDateTime = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
} // namespace

QString date(const QDate& d)
{
    return d.toString(kDate);
}

QString time(const QTime& t)
{
    return t.toString(kTime);
}

QString dateTime(const QDateTime& dt)
{
    return dt.toString(kDateTime);
}

QString compactDate(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMMdd"));
}

std::optional<QDate> parseDate(const QString& text)
{
    const QDate d = QDate::fromString(text.trimmed(), kDate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QTime> parseTime(const QString& text)
{
    const QTime t = QTime::fromString(text.trimmed(), kTime);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

std::optional<QDateTime> parseDateTime(const QString& text)
{
    QDateTime dt = QDateTime::fromString(text.trimmed(), kDateTime);
    if (!dt.isValid())
        dt = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

QString number(double value)
{
    // The shortest text that reads back as the same double: 0.1 is "0.1", not
    // "0.10000000000000001".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace FormatDT
