#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

// The fixed text forms in which dates and times travel through the system: hand-off files,
// stored columns, call-detail lines and archive names. Dates are "yyyy-MM-dd", times
// "hh:mm:ss" (24 hours), date-times ISO-8601 "yyyy-MM-ddThh:mm:ss"; numbers use "." as the
// decimal separator. Because the forms are fixed, text comparisons order them in time.
namespace FormatDT {

QString date(const QDate& d);
QString time(const QTime& t);
QString dateTime(const QDateTime& dt);
// The compact day form used in archive names: "yyyyMMdd".
QString compactDate(const QDate& d);

std::optional<QDate> parseDate(const QString& text);
std::optional<QTime> parseTime(const QString& text);
std::optional<QDateTime> parseDateTime(const QString& text);

// The shortest text, with "." and an exponent where shorter, that parseNumber reads back as
// exactly `value`.
QString number(double value);
std::optional<double> parseNumber(const QString& text);

} // namespace FormatDT
