#pragma once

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
