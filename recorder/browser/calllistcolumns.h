#pragma once

#include <QString>

// The columns of the call list, in the order of CallRecordRow::columns(): the first eight are
// shown, the rest are read by code only.
namespace CallListColumns {

enum Column
{
    C1,
    C2,
    C3,
    C4,
    C5,
    C6,
    C7,
    C8,
    C9,
    C10,
    C11,
    C12,
    CNP,
    Count
};

inline constexpr int kShownCount = 8;

// The field name of `column` ("C1" ... "CNP"); empty outside the columns.
QString fieldName(int column);
// The untranslated title of `column`; empty for the hidden record id and outside the columns.
QString untranslatedTitle(int column);
// The width of `column` in characters before any setting is read; 0 for the hidden columns
// without one.
int defaultWidth(int column);

// The text ids of the titles of C3 and C4: "ID0031" and "ID0032" when C5 and C6 are both shown,
// otherwise "ID0070" and "ID0071".
struct ExtensionTitleIds
{
    QString c3;
    QString c4;
};
ExtensionTitleIds extensionTitleIds(bool c5Visible, bool c6Visible);
// The text id of the title of C1 ... C8 as shown ("ID0029" ... "ID0036", C3 and C4 after the
// visibility of C5 and C6); empty for the code-only columns.
QString titleId(int column, bool c5Visible, bool c6Visible);
// Every text id a title of the list can take.
const QStringList& titleIds();

} // namespace CallListColumns
