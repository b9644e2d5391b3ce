#pragma once

#include <QDateEdit>
#include <QTimeEdit>

// Date and time fields that take typed digits wherever their cursor stands. Qt's own field
// refuses a digit typed into a section that is already full (the cursor at the end of "00:00:00",
// or all of "2024-03-14" selected); here the first digit typed after the cursor moved types the
// section under the cursor over from its start, and the digits after it go on in that section
// as usual. With more than one section selected, the typing starts in the first one. A field
// moves on to the next section by itself once one is full: a separator typed right after that
// is taken as that move, so that "2023-12-24" typed whole lands in its three sections.
class SectionTyping
{
public:
    // Before the field handles `event`: selects the section to type over when it should. True
    // when the key is taken here (a separator after a move the field made by itself).
    bool beforeKey(QDateTimeEdit& field, const QKeyEvent& event);
    // After it: where the typing left the cursor.
    void afterKey(const QDateTimeEdit& field, const QKeyEvent& event);

private:
    // The cursor position after the last digit taken; -1 when the cursor moved since.
    int m_typedAt = -1;
    int m_sectionBefore = -1;
    // The last digit filled its section and the field moved on to the next one.
    bool m_movedOn = false;
};

// A date field in the fixed form "yyyy-MM-dd".
class DateField : public QDateEdit
{
public:
    explicit DateField(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    SectionTyping m_typing;
};

// A time field in the form "HH:mm:ss".
class TimeField : public QTimeEdit
{
public:
    explicit TimeField(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    SectionTyping m_typing;
};
