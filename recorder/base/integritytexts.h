#pragma once

#include <QString>

// The texts that the recording hashes and the export's checksum file show in the event
// monitor, by translation id: Romanian, then English. Shown
// in Romanian, the interface's own language, until the translation table carries them.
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

// The Romanian text of `id`; empty for an id not in the table.
inline QString text(const char* id)
{
    for (const Row& row : kRows) {
        if (QLatin1String(row.id) == QLatin1String(id))
            return QString::fromUtf8(row.romanian);
    }
    return {};
}

} // namespace IntegrityTexts
