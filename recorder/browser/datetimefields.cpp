#include "recorder/browser/datetimefields.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

bool isDigit(const QKeyEvent& event)
{
    const QString typed = event.text();
    return typed.size() == 1 && typed.front().isDigit();
}

} // namespace

bool SectionTyping::beforeKey(QDateTimeEdit& field, const QKeyEvent& event)
{
    m_sectionBefore = field.currentSectionIndex();
    if (!isDigit(event)) {
        const QString typed = event.text();
        const bool separator = typed.size() == 1 && typed.front().isPunct();
        if (separator && m_movedOn) {
            m_movedOn = false;
            return true;
        }
        return false;
    }
    if (field.currentSection() == QDateTimeEdit::NoSection)
        return false;
    const QString selected = field.findChild<QLineEdit*>()->selectedText();
    const QString sectionText = field.sectionText(field.currentSection());
    if (selected.size() > sectionText.size()) {
        field.setCurrentSectionIndex(0);
        field.setSelectedSection(field.sectionAt(0));
        m_sectionBefore = 0;
        return false;
    }
    const int cursor = field.findChild<QLineEdit*>()->cursorPosition();
    if (selected.isEmpty() && cursor != m_typedAt)
        field.setSelectedSection(field.currentSection());
    return false;
}

void SectionTyping::afterKey(const QDateTimeEdit& field, const QKeyEvent& event)
{
    const bool digit = isDigit(event);
    m_typedAt = digit ? field.findChild<QLineEdit*>()->cursorPosition() : -1;
    m_movedOn = digit && field.currentSectionIndex() != m_sectionBefore;
}

DateField::DateField(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

void DateField::keyPressEvent(QKeyEvent* event)
{
    if (m_typing.beforeKey(*this, *event))
        return event->accept();
    QDateEdit::keyPressEvent(event);
    m_typing.afterKey(*this, *event);
}

TimeField::TimeField(QWidget* parent) : QTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("HH:mm:ss"));
}

void TimeField::keyPressEvent(QKeyEvent* event)
{
    if (m_typing.beforeKey(*this, *event))
        return event->accept();
    QTimeEdit::keyPressEvent(event);
    m_typing.afterKey(*this, *event);
}
