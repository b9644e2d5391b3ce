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
    setWindowTitle(texts.text(407));
    setAccessibleName(texts.text(407));
    const auto dateEdit = [this](const QString& name) {
        auto* edit = new QDateEdit(this);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setAccessibleName(name);
        return edit;
    };
    auto* fromLabel = new QLabel(texts.text(408), this);
    auto* toLabel = new QLabel(texts.text(409), this);
    FromDate = dateEdit(fromLabel->text());
    ToDate = dateEdit(toLabel->text());
    fromLabel->setBuddy(FromDate);
    toLabel->setBuddy(ToDate);
    ShowButton = new QPushButton(texts.text(410), this);
    ShowButton->setAccessibleName(ShowButton->text());
    CloseButton = new QPushButton(texts.text(411), this);
    CloseButton->setAccessibleName(CloseButton->text());

    m_model = new AuditTrailModel(trail, texts, this);
    Grid = new QTableView(this);
    Grid->setAccessibleName(texts.text(407));
    Grid->setModel(m_model);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setStretchLastSection(true);
    ChainState = new QLabel(this);
    ChainState->setAccessibleName(QStringLiteral("Lanţ"));

    auto* filter = new QHBoxLayout;
    filter->addWidget(fromLabel);
    filter->addWidget(FromDate);
    filter->addWidget(toLabel);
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
}

int TAuditTrail::execMaximised()
{
    const QDate today = m_clock.now().date();
    ToDate->setDate(today);
    FromDate->setDate(today.addDays(-6));
    showRows();
    setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

void TAuditTrail::showRows()
{
    guarded("showing the audit trail", [this] {
        m_model->setRange(FromDate->date(), ToDate->date());
        Grid->resizeColumnsToContents();
        const AuditTrail::Verification check = m_trail.verify();
        ChainState->setText(check.intact ? m_texts.text(416).arg(check.rows)
                                         : m_texts.text(417).arg(check.brokenAt).arg(check.reason));
        ChainState->setStyleSheet(check.intact ? QString() : QStringLiteral("color: #c00000;"));
    });
}
