#include "recorder/localisation/messagetable.h"

#include "shared/translationstore.h"

const std::vector<std::pair<int, QString>>& messageTableIds()
{
    static const std::vector<std::pair<int, QString>> table = {
        {0, QStringLiteral("ID0129")},  // status panel 0, before the date
        {1, QStringLiteral("ID0130")},  // status panel 1, before the time
        {2, QStringLiteral("ID0131")},  // status panel 3 at the end of start-up
        {3, QStringLiteral("ID0133")},  // title of the export's folder selection
        {4, QStringLiteral("ID0012")},  // the export action while an export runs
        {5, QStringLiteral("ID0134")},  // connected to the call-accounting server
        {6, QStringLiteral("ID0135")},  // not connected
        {7, QStringLiteral("ID0136")},  // call-type texts of stored calls
        {8, QStringLiteral("ID0137")},  //
        {9, QStringLiteral("ID0138")},  //
        {10, QStringLiteral("ID0139")}, // call-type text of recordings; export progress
        {11, QStringLiteral("ID0140")}, // playback position
        {12, QStringLiteral("ID0141")}, // playback length
        {13, QStringLiteral("ID0142")}, // volume
        {14, QStringLiteral("ID0143")}, // status panel 2 after login
        {15, QStringLiteral("ID0132")}, // the export action when no export runs
        {16, QStringLiteral("ID0161")}, // event: a recording stored
        {17, QStringLiteral("ID0162")}, // event: a recording not stored
        {18, QStringLiteral("ID0163")}, // event: a call on an active line
        {19, QStringLiteral("ID0164")}, // event: a call on no active line
        {29, QStringLiteral("ID0049")}, // a line's pause button while paused
        {30, QStringLiteral("ID0019")}, // a line's pause button while playing
        {31, QStringLiteral("ID0114")}, // the word before a line number
        {32, QStringLiteral("ID0068")}, // suffix of a switched-off line
        {34, QStringLiteral("ID0072")}, // number column of recorder kinds 1 ... 5
        {35, QStringLiteral("ID0073")}, //
        {36, QStringLiteral("ID0074")}, //
        {37, QStringLiteral("ID0075")}, //
        {38, QStringLiteral("ID0076")}, //
    };
    return table;
}

void fillMessageTexts(MessageTexts& texts, const TranslationStore& translations)
{
    texts.fill(QString());
    for (const auto& [index, id] : messageTableIds())
        texts[size_t(index)] = translations.GetTranslation(id);
}
