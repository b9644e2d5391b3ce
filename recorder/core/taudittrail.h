#pragma once

#include <QDialog>

class AuditTrail;
class AuditTrailModel;
class Clock;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class StorageTexts;

// The audit window for administrators: the trail of a range of days (the last seven days when
// it opens), oldest first, and whether its hash chain is intact.
class TAuditTrail : public QDialog
{
    Q_OBJECT

public:
    TAuditTrail(const AuditTrail& trail, const StorageTexts& texts, const Clock& clock,
                QWidget* parent = nullptr);

    QDateEdit* FromDate = nullptr;
    QDateEdit* ToDate = nullptr;
    QPushButton* ShowButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QTableView* Grid = nullptr;
    QLabel* ChainState = nullptr;

    AuditTrailModel& model() { return *m_model; }
    // Opens maximised and modally on the last seven days.
    int execMaximised();
    // "Afişează": the rows of the dates chosen, and the chain checked again.
    void showRows();

private:
    const AuditTrail& m_trail;
    const StorageTexts& m_texts;
    const Clock& m_clock;
    AuditTrailModel* m_model = nullptr;
};
