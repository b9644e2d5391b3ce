#include "recorder/base/storagetexts.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<StorageTexts::Row, 31> kRows{{
    {400, "Spaţiu liber pe disc: %1", "Free disk space: %1"},
    {401, "Disc aproape plin: %1 liberi", "Disk almost full: %1 free"},
    {402, "Spaţiul liber pe disc a scăzut sub pragul de avertizare: %1 liberi",
     "Free disk space is below the warning threshold: %1 free"},
    {403, "Spaţiul liber pe disc a scăzut sub pragul critic: %1 liberi; înregistrările aşteaptă",
     "Free disk space is below the hard threshold: %1 free; recordings are waiting"},
    {404, "Spaţiu liber pe disc suficient din nou: %1 liberi",
     "Enough free disk space again: %1 free"},
    {405, "Arhiva zilei %1 a fost ştearsă (se păstrează %2 zile)",
     "The archive of %1 was removed (%2 days are kept)"},
    {406, "Păstrează arhiva (zile, 0 = oprit):", "Keep the archive (days, 0 = off):"},
    {407, "Jurnal de audit", "Audit trail"},
    {408, "De la:", "From:"},
    {409, "Până la:", "To:"},
    {410, "Afişează", "Show"},
    {411, "Închide", "Close"},
    {412, "Data şi ora", "Date and time"},
    {413, "Utilizator", "User"},
    {414, "Acţiune", "Action"},
    {415, "Obiect", "Object"},
    {416, "Lanţul de control este intact (%1 rânduri)", "The hash chain is intact (%1 rows)"},
    {417, "Lanţul de control este întrerupt la rândul %1: %2",
     "The hash chain is broken at row %1: %2"},
    {418, "Autentificare", "Login"},
    {419, "Deconectare", "Logout"},
    {420, "Autentificare eşuată", "Failed login"},
    {421, "Redare", "Playback"},
    {422, "Salvare", "Save"},
    {423, "Export", "Export"},
    {424, "Modificare opţiuni", "Options changed"},
    {425, "Modificare utilizatori", "Users changed"},
    {426, "Ştergere arhivă", "Archive removed"},
    {427, "Modificare traduceri", "Translations changed"},
    {428, "Repornire", "Restart"},
    {429, "Arhiva zilei %1 nu a putut fi ştearsă", "The archive of %1 could not be removed"},
    {430, "Disc", "Disk"},
}};

} // namespace

QString StorageTexts::text(int id) const
{
    for (const Row& row : kRows) {
        if (row.id == id)
            return QString::fromUtf8(m_language == 1 ? row.english : row.romanian);
    }
    return {};
}

const StorageTexts::Row* StorageTexts::rows(int* count)
{
    if (count)
        *count = int(kRows.size());
    return kRows.data();
}

QString StorageTexts::sizeText(qint64 bytes)
{
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = kKiB * 1024;
    constexpr qint64 kGiB = kMiB * 1024;
    if (bytes >= kGiB)
        return QString::number(double(bytes) / double(kGiB), 'f', 1) + QStringLiteral(" GiB");
    if (bytes >= kMiB)
        return QString::number(bytes / kMiB) + QStringLiteral(" MiB");
    return QString::number(std::max<qint64>(bytes, 0) / kKiB) + QStringLiteral(" KiB");
}
