#pragma once

#include <QString>
#include <array>

// The event texts of the restarts (the scheduled restart and the audio watchdog): id, Romanian,
// English. Until the translation table delivers them, the Romanian text is the one shown.
struct RestartText
{
    const char* id;
    const char* romanian;
    const char* english;
};

inline constexpr std::array<RestartText, 4> kRestartTexts{{
    {"ID0320", "Eroare dispozitiv audio pe linia %1: repornire aplicaţie prin %2",
     "Audio device error on line %1: the recorder restarts through %2"},
    {"ID0321",
     "Eroare dispozitiv audio pe linia %1: %2 nu poate fi pornit; aplicaţia rămâne "
     "pornită şi reîncearcă",
     "Audio device error on line %1: %2 cannot be started; the recorder stays up and tries again"},
    {"ID0322", "Repornire programată: aplicaţia se reporneşte prin %1 cu întârzierea de %2 s",
     "Scheduled restart: the recorder restarts through %1 with a delay of %2 s"},
    {"ID0323", "Repornire programată anulată: %1 nu poate fi pornit; aplicaţia rămâne pornită",
     "Scheduled restart skipped: %1 cannot be started; the recorder stays up"},
}};

// The shown text of `id`; empty for an id of no row.
inline QString restartText(const char* id)
{
    for (const RestartText& row : kRestartTexts) {
        if (qstrcmp(row.id, id) == 0)
            return QString::fromUtf8(row.romanian);
    }
    return {};
}
