#pragma once

// Readable failure messages for Qt values in GoogleTest assertions; included into every test.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "{" << list.join(QStringLiteral(", ")).toStdString() << "}";
}
inline void PrintTo(const QDate& d, std::ostream* os)
{
    *os << d.toString(Qt::ISODate).toStdString();
}
inline void PrintTo(const QTime& t, std::ostream* os)
{
    *os << t.toString(Qt::ISODateWithMs).toStdString();
}
inline void PrintTo(const QDateTime& dt, std::ostream* os)
{
    *os << dt.toString(Qt::ISODateWithMs).toStdString();
}
