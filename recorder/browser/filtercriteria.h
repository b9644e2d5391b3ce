#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// What the filter dialog asks for: a range from time T1 on day S to time T2 on day E, and the
// conditions on extension, number, trunk and kind. Texts are used exactly as typed.
struct FilterCriteria
{
    QDate S;                      // "De la data"
    QDate E;                      // "La data"
    QTime T1 = QTime(0, 0, 0);    // "De la ora"
    QTime T2 = QTime(23, 59, 59); // "La ora"
    QString extension;            // "Interior" (C3 equals it when not empty)
    QString number;               // "Numar format / CLIP" (inside C4)
    QString trunk;                // "Trunchi" (C5 equals it)
    bool incoming = true;         // "Apeluri intrare": kind "1"
    bool outgoing = true;         // "Apeluri iesire": kind "2"
    bool internal = true;         // "Apeluri interne": kind "3"
    bool messages = true;         // "Mesaje": kinds "0", "6", "7", "8"
    bool voiceRecordings = true;  // "Înregistrari apeluri": voice flag true
    bool soundRecordings = true;  // "Înregistrare sunet": voice flag false
    // The annotations (annotationfilter.h): a text inside the row's note, in any letter case
    // (empty: no condition), and only rows under an evidence hold.
    QString noteText;
    bool heldOnly = false;

    friend bool operator==(const FilterCriteria&, const FilterCriteria&) = default;
};
