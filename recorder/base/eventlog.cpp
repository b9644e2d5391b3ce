#include "recorder/base/eventlog.h"

#include "shared/clock.h"
#include "shared/formatdt.h"
#include "shared/translationstore.h"

#include <QDateTime>

EventLog::EventLog(const Clock& clock, const TranslationStore* translations, QObject* parent)
    : QObject(parent), m_clock(clock), m_translations(translations)
{}

QString EventLog::text(const QString& id, const QString& untranslated,
                       const QStringList& values) const
{
    // Before the translation table is read (a repair while the main database opens) the event
    // keeps its untranslated words rather than being written empty.
    return m_translations && m_translations->isOpen() ? m_translations->GetTranslation(id, values)
                                                      : fillMarkers(untranslated, values);
}

QString EventLog::formatLine(const QDateTime& when, const QString& s)
{
    // A moment of exactly 00:00:00.000 is written as the date alone, as the date-and-time
    // text of the recorder always has been.
    QString stamp = FormatDT::date(when.date());
    if (when.time() != QTime(0, 0))
        stamp += u' ' + FormatDT::time(when.time());
    // One event is one line: line breaks inside the text would split it and upset the bound.
    QString event = s;
    event.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(u'\n', u' ')
        .replace(u'\r', u' ');
    return u'[' + stamp + QStringLiteral("] = ") + event;
}

void EventLog::Evenimente(const QString& s)
{
    m_lines.append(formatLine(m_clock.now(), s));
    if (m_lines.size() >= kTrimAtLines)
        m_lines.remove(0, m_lines.size() - kKeepLines);
    Q_EMIT changed();
}

void EventLog::carryOver(const QStringList& lines)
{
    for (QString line : lines) {
        line.replace(u'\r', u' ').replace(u'\n', u' ');
        m_lines.append(line);
    }
    if (m_lines.size() >= kTrimAtLines)
        m_lines.remove(0, m_lines.size() - kKeepLines);
    Q_EMIT changed();
}

void EventLog::clear()
{
    if (m_lines.isEmpty())
        return;
    m_lines.clear();
    Q_EMIT changed();
}

QString EventLog::text() const
{
    return m_lines.join(u'\n');
}
