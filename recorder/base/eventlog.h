#pragma once

#include <QObject>
#include <QStringList>

class Clock;
class TranslationStore;

// The event monitor log: a short, in-memory list of noteworthy events (a recording stored or
// not, a call matched to a line or not), one time-stamped line per event, oldest first. It is
// the recorder's only log; it is never written to a file and starts empty at every start. The
// event window shows it; events are collected while the window is closed.
class EventLog : public QObject
{
    Q_OBJECT

public:
    // When the log reaches kTrimAtLines lines, the oldest are dropped until kKeepLines remain,
    // so a filled log holds between 200 and 249 lines.
    static constexpr int kTrimAtLines = 250;
    static constexpr int kKeepLines = 200;

    // `translations` gives the texts of the events that parts of the recorder write by text
    // id; without it they are written in their untranslated words.
    explicit EventLog(const Clock& clock, const TranslationStore* translations = nullptr,
                      QObject* parent = nullptr);

    // The event text of `id` in the current language; `untranslated` while no translation
    // table is read. Its markers %1 … %9 are filled by `values` before a right-to-left text is
    // reversed.
    QString text(const QString& id, const QString& untranslated,
                 const QStringList& values = {}) const;

    // Appends the event text `s` as one line: "[" + date and time + "] = " + s.
    void Evenimente(const QString& s);
    // Lines written by an earlier run of the recorder, appended as they stand (each one line).
    void carryOver(const QStringList& lines);
    // "Şterge": empties the log.
    void clear();

    const QStringList& lines() const { return m_lines; }
    // The lines joined with "\n", as the event window shows them.
    QString text() const;

    // "[2024-03-14 10:00:05] = s"; at exactly midnight only the date: "[2024-03-15] = s".
    static QString formatLine(const QDateTime& when, const QString& s);

Q_SIGNALS:
    // The lines changed (an event appended, old lines dropped, or the log emptied).
    void changed();

private:
    const Clock& m_clock;
    const TranslationStore* m_translations = nullptr;
    QStringList m_lines;
};
