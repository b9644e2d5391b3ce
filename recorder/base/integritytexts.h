#pragma once

#include "shared/translationstore.h"

#include <QString>

// The texts that the recording hashes and the export's checksum file show in the event
// monitor, by translation id, as the delivered translation table (data/translate.tsv) holds
// them: Romanian, then English.
namespace IntegrityTexts {

struct Row
{
    const char* id;
    const char* romanian;
    const char* english;
};

// %1 recording id, %2 line identifier.
inline constexpr const char* kAudioRefused = "ID0350";
// %1 folder.
inline constexpr const char* kChecksumsNotWritten = "ID0351";

inline constexpr Row kRows[] = {
    {kAudioRefused,
     "Înregistrarea %1 a liniei %2 nu mai corespunde amprentei SHA-256 păstrate la arhivare și "
     "a fost refuzată",
     "Recording %1 of line %2 no longer matches the SHA-256 stored when it was archived and was "
     "refused"},
    {kChecksumsNotWritten, "Fișierul SHA256SUMS nu a putut fi scris în %1",
     "The SHA256SUMS file could not be written in %1"},
};

// The text of `id` in the current language of `translations` with its markers filled by
// `values` (before a right-to-left text is reversed); the Romanian text, the interface's own,
// where the table has none (no table, or a table delivered before the id).
inline QString text(const TranslationStore* translations, const char* id,
                    const QStringList& values = {})
{
    if (translations) {
        const QString translated = translations->GetTranslation(QLatin1String(id), values);
        if (!translated.isEmpty())
            return translated;
    }
    for (const Row& row : kRows) {
        if (QLatin1String(row.id) == QLatin1String(id))
            return fillMarkers(QString::fromUtf8(row.romanian), values);
    }
    return {};
}

} // namespace IntegrityTexts
