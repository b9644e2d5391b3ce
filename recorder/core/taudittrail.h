#pragma once

#include "recorder/base/audittrail.h"

#include <QDialog>
#include <optional>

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

    QLabel* FromLabel = nullptr;
    QLabel* ToLabel = nullptr;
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
    // Reads every text of the window again from the lookup (the language changed): title,
    // captions, accessible names, column titles, the actions listed and the chain's state.
    void SchimbaLimba();

private:
    void showChainState();

    const AuditTrail& m_trail;
    const StorageTexts& m_texts;
    const Clock& m_clock;
    AuditTrailModel* m_model = nullptr;
    // The last check of the chain, shown in the window's language.
    std::optional<AuditTrail::Verification> m_check;
};
