#pragma once

#include <QString>

// The guard's own texts, by text id: the event texts of the recorder that stays and the
// program name and version caption of the splash screen (Romanian, the interface's own
// language; the English texts beside them are their translations).
namespace InstanceTexts {

struct Row
{
    const char* id;
    const char* romanian;
    const char* english;
};

// ID0340: the running recorder was asked to come to the front by a second one, which ends.
// ID0341: the guard could not be set up (followed by the reason).
// ID0342: the registered recorder did not answer; this one replaces its entry.
inline constexpr Row kRows[] = {
    {"ID0340",
     "Un al doilea înregistrator pornit pentru acest dosar de program s-a oprit; acesta a fost "
     "adus în față și continuă înregistrarea.",
     "A second recorder started for this program folder has ended; this one was brought to the "
     "front and goes on recording."},
    {"ID0341", "Verificarea unui al doilea înregistrator nu este disponibilă: ",
     "The check for a second recorder is not available: "},
    {"ID0342",
     "Înregistratorul înscris pentru acest dosar de program nu a răspuns; acesta îi ia locul.",
     "The recorder registered for this program folder did not answer; this one takes its place."},
    {"ID0024", "Calvetra", "Calvetra"},
    {"ID0037", "Versiunea", "Version"},
};

// The Romanian text of `id`; empty for an id not in the table.
inline QString text(const char* id)
{
    for (const Row& row : kRows)
        if (qstrcmp(row.id, id) == 0)
            return QString::fromUtf8(row.romanian);
    return {};
}

} // namespace InstanceTexts
