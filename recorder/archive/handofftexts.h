#pragma once

#include "shared/translationstore.h"

#include <QString>

// The texts of the events about hand-off files that the ingestion sets aside, by translation
// id, as the delivered translation table (data/translate.tsv) holds them: Romanian, then
// English.
namespace HandOffTexts {

struct Row
{
    const char* id;
    const char* romanian;
    const char* english;
};

// %1 the files moved (message file first), %2 why (one of the reasons below).
inline constexpr const char* kSetAside = "ID0620";
// The reasons; %1 is the file's name.
inline constexpr const char* kSymbolicLink = "ID0621";
inline constexpr const char* kNotARegularFile = "ID0622";
inline constexpr const char* kFolder = "ID0623";
inline constexpr const char* kNotAWave = "ID0624";
inline constexpr const char* kTooLarge = "ID0625";
inline constexpr const char* kNoDescription = "ID0626";

inline constexpr Row kRows[] = {
    {kSetAside, "Fișierele %1 au fost mutate în Messages/Rejected/ și nu au fost arhivate: %2",
     "The files %1 were moved to Messages/Rejected/ and were not archived: %2"},
    {kSymbolicLink, "%1 este o legătură simbolică", "%1 is a symbolic link"},
    {kNotARegularFile, "%1 nu este un fișier obișnuit (FIFO, socket sau dispozitiv)",
     "%1 is not a regular file (a FIFO, a socket or a device)"},
    {kFolder, "%1 este un dosar", "%1 is a folder"},
    {kNotAWave, "%1 nu este un fișier WAVE", "%1 is not a WAVE file"},
    {kTooLarge, "%1 este mai mare decât orice înregistrare", "%1 is larger than any recording"},
    {kNoDescription, "%1 nu descrie o înregistrare (gol, binar sau prea mare)",
     "%1 describes no recording (empty, binary or too large)"},
};

// The Romanian text of `id`, the interface's own, for a table delivered before the id.
inline QString romanian(const char* id)
{
    for (const Row& row : kRows) {
        if (QLatin1String(row.id) == QLatin1String(id))
            return QString::fromUtf8(row.romanian);
    }
    return {};
}

// The text of `id` in the current language of `translations`, its markers filled by `values`
// before a right-to-left text is reversed.
inline QString text(const TranslationStore& translations, const char* id, const QStringList& values)
{
    const QString translated = translations.GetTranslation(QLatin1String(id), values);
    return translated.isEmpty() ? fillMarkers(romanian(id), values) : translated;
}

// The text of `id` as stored, its markers filled, never reversed: for a text that is itself a
// value of another, so that the whole is reversed once.
inline QString plain(const TranslationStore& translations, const char* id,
                     const QStringList& values)
{
    const QString stored = translations.plainText(QLatin1String(id));
    return fillMarkers(stored.isEmpty() ? romanian(id) : stored, values);
}

} // namespace HandOffTexts
