#include "recorder/core/taudittrail.h"

#include "recorder/base/storagetexts.h"
#include "recorder/core/audittrailmodel.h"
#include "shared/clock.h"
#include "shared/guarded.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TAuditTrail::TAuditTrail(const AuditTrail& trail, const StorageTexts& texts, const Clock& clock,
                         QWidget* parent)
    : QDialog(parent), m_trail(trail), m_texts(texts), m_clock(clock)
{
    const auto dateEdit = [this] {
        auto* edit = new QDateEdit(this);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return edit;
    };
    FromLabel = new QLabel(this);
    ToLabel = new QLabel(this);
    FromDate = dateEdit();
    ToDate = dateEdit();
    FromLabel->setBuddy(FromDate);
    ToLabel->setBuddy(ToDate);
    ShowButton = new QPushButton(this);
    CloseButton = new QPushButton(this);

    m_model = new AuditTrailModel(trail, texts, this);
    Grid = new QTableView(this);
    Grid->setModel(m_model);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    ChainState = new QLabel(this);

    auto* filter = new QHBoxLayout;
    filter->addWidget(FromLabel);
    filter->addWidget(FromDate);
    filter->addWidget(ToLabel);
    filter->addWidget(ToDate);
    filter->addWidget(ShowButton);
    filter->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ChainState, 1);
    bottom->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(Grid, 1);
    layout->addLayout(bottom);

    connect(ShowButton, &QPushButton::clicked, this, &TAuditTrail::showRows);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    SchimbaLimba();
}

void TAuditTrail::SchimbaLimba()
{
    const QString title = m_texts.text(407);
    setWindowTitle(title);
    setAccessibleName(title);
    FromLabel->setText(m_texts.text(408));
    ToLabel->setText(m_texts.text(409));
    FromDate->setAccessibleName(FromLabel->text());
    ToDate->setAccessibleName(ToLabel->text());
    ShowButton->setText(m_texts.text(410));
    ShowButton->setAccessibleName(ShowButton->text());
    CloseButton->setText(m_texts.text(411));
    CloseButton->setAccessibleName(CloseButton->text());
    Grid->setAccessibleName(title);
    ChainState->setAccessibleName(m_texts.text(431));
    m_model->textsChanged();
    Grid->resizeColumnsToContents();
    showChainState();
}

int TAuditTrail::execMaximised()
{
    const QDate today = m_clock.now().date();
    ToDate->setDate(today);
    FromDate->setDate(today.addDays(-6));
    showRows();
    // The list is what the window is opened for.
    Grid->setFocus();
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

void TAuditTrail::showRows()
{
    guarded("showing the audit trail", [this] {
        m_model->setRange(FromDate->date(), ToDate->date());
        Grid->resizeColumnsToContents();
        m_check = m_trail.verify();
        showChainState();
    });
}

void TAuditTrail::showChainState()
{
    if (!m_check) {
        ChainState->clear();
        return;
    }
    const AuditTrail::Verification& check = *m_check;
    if (check.intact) {
        ChainState->setText(m_texts.message(416, {QString::number(check.rows)}));
        ChainState->setStyleSheet(QString());
        return;
    }
    QString reason;
    switch (check.kind) {
    case AuditTrail::Break::Missing:
        reason = m_texts.message(432, {check.detail});
        break;
    case AuditTrail::Break::OutOfOrder:
        reason = m_texts.text(433);
        break;
    case AuditTrail::Break::EndRemoved:
        reason = m_texts.message(435, {check.detail});
        break;
    case AuditTrail::Break::Changed:
    case AuditTrail::Break::None:
        reason = m_texts.text(434);
        break;
    }
    ChainState->setText(m_texts.message(417, {QString::number(check.brokenAt), reason}));
    ChainState->setStyleSheet(QStringLiteral("color: #c00000;"));
}
