#pragma once

#include "shared/formatdt.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantList>

// One call record, the row shared by "Records" and every day call archive: C1 date, C2 time,
// C3 extension, C4 number, C5 trunk, C6 call duration, C7 recording duration, C8 call-type
// text, C9 recording id, C10 kind, C11 voice flag, C12 line identifier, CNP record id.
struct CallRecordRow
{
    QDate c1;
    QTime c2;
    QString c3, c4, c5, c6, c7, c8, c9, c10;
    bool c11 = false;
    QString c12, cnp;

    // The column names, in the order of values().
    static const QStringList& columns();
    // A row read back in the order of columns().
    static CallRecordRow fromValues(const QVariantList& v);
    QVariantList values() const { return {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, cnp}; }
};

inline const QStringList& CallRecordRow::columns()
{
    static const QStringList kColumns = {
        QStringLiteral("C1"), QStringLiteral("C2"),  QStringLiteral("C3"),  QStringLiteral("C4"),
        QStringLiteral("C5"), QStringLiteral("C6"),  QStringLiteral("C7"),  QStringLiteral("C8"),
        QStringLiteral("C9"), QStringLiteral("C10"), QStringLiteral("C11"), QStringLiteral("C12"),
        QStringLiteral("CNP")};
    return kColumns;
}

inline CallRecordRow CallRecordRow::fromValues(const QVariantList& v)
{
    CallRecordRow row;
    row.c1 = FormatDT::parseDate(v.value(0).toString()).value_or(QDate());
    row.c2 = FormatDT::parseTime(v.value(1).toString()).value_or(QTime());
    row.c3 = v.value(2).toString();
    row.c4 = v.value(3).toString();
    row.c5 = v.value(4).toString();
    row.c6 = v.value(5).toString();
    row.c7 = v.value(6).toString();
    row.c8 = v.value(7).toString();
    row.c9 = v.value(8).toString();
    row.c10 = v.value(9).toString();
    row.c11 = v.value(10).toInt() != 0;
    row.c12 = v.value(11).toString();
    row.cnp = v.value(12).toString();
    return row;
}
