#pragma once

#include "recorder/base/runningconfig.h"
#include "recorder/browser/calllistcolumns.h"
#include "recorder/browser/rowlook.h"

#include <QHash>
#include <QString>
#include <array>

class SettingsStore;

// The width of a shown column in characters, as the options edit it and the start-up reads it;
// 0 leaves the column without width.
inline constexpr OptionRange kColumnWidthRange{0, 50};

// How the call list is shown: the four colour sets, the widths of the eight shown columns in
// characters, which of C4, C5 and C6 are shown, whether rows take their colour set ("Colors
// display") and whether titles are right-aligned. Built with the list's design values; the
// start-up reads each setting only when its key exists, and the options dialog replaces the
// values it edits.
struct CallListDisplay
{
    ColourSets colourSets;
    std::array<int, CallListColumns::kShownCount> widths{15, 12, 15, 32, 15, 22, 22, 15};
    bool c4Visible = true;
    bool c5Visible = true;
    bool c6Visible = true;
    bool coloursDisplay = true;
    bool rightAlignment = false;
    // The looked-up title texts by text id, once the interface texts are applied; until then
    // the titles are the design texts. An empty text is shown as it is.
    QHash<QString, QString> titleTexts;

    // Whether `column` is shown: C1 to C8 except a hidden C4, C5 or C6; never the code-only
    // columns.
    bool visible(int column) const;
    // The title of `column` as shown: the C3 and C4 titles follow the visibility of C5 and C6.
    QString title(int column) const;

    friend bool operator==(const CallListDisplay&, const CallListDisplay&) = default;
};

// Reads the colour sets, the widths ("Field1" ... "Field8") and the visibility ("Field4
// visible" ... "Field6 visible") from the settings, each only when its key exists; a key
// without a value of its type gives the value the settings table names, while a stored 0 stays
// 0. A width outside kColumnWidthRange is taken as the nearest end, so that a damaged setting
// does not fill the screen with one column.
void loadCallListDisplay(CallListDisplay& display, SettingsStore& settings);

// The design text of a title id of the call list ("ID0031", "ID0032", "ID0070", "ID0071"); the
// ids without a design text give the untranslated titles of C3 and C4.
QString callListTitleText(const QString& id);
